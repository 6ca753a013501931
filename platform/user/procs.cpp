// Window procedures through 32-bit longs.
//
// GetWindowLong(GWL_WNDPROC) must fit a procedure into a LONG, but native
// procedures are 64-bit addresses. The long handed out is a token naming
// an entry of this table; CallWindowProc and SetWindowLong take tokens
// back. SetWindowLong also takes a procedure address cast to LONG, which
// keeps only its low half: the upper half is found among the procedures
// this table has seen (procedures of one module share it), and the address
// is accepted only when it lies in the code of a loaded module.
#include "user/procs.h"

#include <link.h>

#include <vector>

#include "kernel/process_wide.h"

namespace win16::user {
namespace {

constexpr uint32_t kTokenBase = 0xFFFF0000u;

std::vector<WNDPROC>& procs() {
    struct Procs;
    return kernel::process_wide<std::vector<WNDPROC>, Procs>();
}

bool in_loaded_code(uintptr_t address) {
    struct Probe {
        uintptr_t address;
        bool found;
    } probe{address, false};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto* p = static_cast<Probe*>(data);
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                const auto& ph = info->dlpi_phdr[i];
                if (ph.p_type != PT_LOAD || !(ph.p_flags & PF_X))
                    continue;
                uintptr_t start = info->dlpi_addr + ph.p_vaddr;
                if (p->address >= start && p->address < start + ph.p_memsz) {
                    p->found = true;
                    return 1;
                }
            }
            return 0;
        },
        &probe);
    return probe.found;
}

uint32_t high_of(WNDPROC p) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p) >> 32);
}

} // namespace

LONG proc_token(WNDPROC proc) {
    if (!proc)
        return 0;
    auto& v = procs();
    for (size_t i = 0; i < v.size(); ++i)
        if (v[i] == proc)
            return static_cast<LONG>(kTokenBase + i);
    if (v.size() >= 0xFFFF)
        return 0;
    v.push_back(proc);
    return static_cast<LONG>(kTokenBase + (v.size() - 1));
}

WNDPROC proc_from_long(LONG value) {
    if (value == 0)
        return nullptr;
    uint32_t u = static_cast<uint32_t>(value);
    auto& v = procs();
    if (u >= kTokenBase && u - kTokenBase < v.size())
        return v[u - kTokenBase];
    // A pointer cast to LONG: rebuild its upper half from procedures seen.
    std::vector<uint32_t> highs{0};
    for (WNDPROC p : v) {
        uint32_t h = high_of(p);
        bool seen = false;
        for (uint32_t x : highs)
            seen = seen || x == h;
        if (!seen)
            highs.push_back(h);
    }
    for (uint32_t h : highs) {
        uintptr_t candidate = (static_cast<uintptr_t>(h) << 32) | u;
        if (in_loaded_code(candidate)) {
            auto p = reinterpret_cast<WNDPROC>(candidate);
            proc_token(p);
            return p;
        }
    }
    return nullptr;
}

WNDPROC proc_from_pointer(WNDPROC proc) {
    // A token cast back to a procedure pointer (sign-extended or not).
    uintptr_t raw = reinterpret_cast<uintptr_t>(proc);
    uint32_t low = static_cast<uint32_t>(raw);
    uint32_t high = static_cast<uint32_t>(raw >> 32);
    if (low >= kTokenBase && (high == 0 || high == 0xFFFFFFFFu))
        return proc_from_long(static_cast<LONG>(low));
    return proc;
}

} // namespace win16::user
