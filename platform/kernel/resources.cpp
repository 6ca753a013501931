// Resources: each module's table of entries, between the bounds its
// descriptor hands over.
#include "kernel/internal.h"
#include "kernel/modules.h"
#include "kernel/objects.h"
#include "kernel/registry.h"
#include "kernel/scheduler.h"

#include <win16/kernel.h>

#include <cstdlib>
#include <cstring>
#include <map>

namespace win16::kernel {

namespace {

// An integer id or type, given as MAKEINTRESOURCE(n) or as the text "#n".
bool as_integer(LPCSTR text, uint16_t& id) {
    if (IS_INTRESOURCE(text)) {
        id = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(text));
        return true;
    }
    if (text[0] != '#')
        return false;
    char* end = nullptr;
    const unsigned long n = std::strtoul(text + 1, &end, 10);
    if (end == text + 1 || *end || n > 0xFFFF)
        return false;
    id = static_cast<uint16_t>(n);
    return true;
}

bool matches(uint16_t entry_id, const char* entry_name, LPCSTR wanted) {
    if (!wanted)
        return false;
    uint16_t id = 0;
    if (as_integer(wanted, id))
        return !entry_name && entry_id == id;
    return entry_name && names_equal(entry_name, wanted);
}

const Win16ResourceEntry* find_entry(Module* m, LPCSTR name, LPCSTR type) {
    if (!m)
        return nullptr;
    const Win16ModuleDescriptor* d = m->descriptor;
    if (!d->resources_begin)
        return nullptr;
    for (const Win16ResourceEntry* e = d->resources_begin; e < d->resources_end; ++e) {
        if (matches(e->type, e->type_name, type) && matches(e->id, e->name, name))
            return e;
    }
    return nullptr;
}

Resource* resource_of(HRSRC h) {
    return find_as<Resource>(h.value);
}

} // namespace

const Win16ResourceEntry* find_resource_entry(HINSTANCE module, LPCSTR name, LPCSTR type) {
    SystemLockGuard lock;
    return find_entry(module_from_handle(module), name, type);
}

} // namespace win16::kernel

using namespace win16::kernel;

HRSRC FindResource(HINSTANCE module, LPCSTR name, LPCSTR type) {
    SystemLockGuard lock;
    Module* m = module_from_handle(module);
    const Win16ResourceEntry* e = find_entry(m, name, type);
    if (!e)
        return HRSRC();
    if (auto it = m->resources.find(e); it != m->resources.end())
        return it->second->handle.get();
    auto r = std::make_unique<Resource>(e);
    if (!r->handle)
        return HRSRC();
    const HRSRC handle = r->handle.get();
    m->resources[e] = std::move(r);
    return handle;
}

HGLOBAL LoadResource(HINSTANCE module, HRSRC resource) {
    SystemLockGuard lock;
    Module* m = module_from_handle(module);
    Resource* r = resource_of(resource);
    if (!m || !r || m->resources.count(r->entry) == 0)
        return HGLOBAL();
    if (r->loaded && GlobalSize(r->loaded) == r->entry->size) {
        ++r->load_count;
        return r->loaded;
    }
    // A copy in a global block of the module: code may write to what it
    // loaded (as Win16 allows), and GlobalHandle finds the block from a
    // pointer into it like any other.
    const HGLOBAL block = alloc_module_block(m->handle.get(), GMEM_MOVEABLE, r->entry->size);
    if (!block)
        return HGLOBAL();
    if (r->entry->size) {
        void* p = GlobalLock(block);
        std::memcpy(p, r->entry->data, r->entry->size);
        GlobalUnlock(block);
    }
    r->loaded = block;
    r->load_count = 1;
    return block;
}

void* LockResource(HGLOBAL resource) {
    return GlobalLock(resource);
}

DWORD SizeofResource(HINSTANCE module, HRSRC resource) {
    SystemLockGuard lock;
    Module* m = module_from_handle(module);
    Resource* r = resource_of(resource);
    if (!m || !r || m->resources.count(r->entry) == 0)
        return 0;
    return r->entry->size;
}

BOOL FreeResource(HGLOBAL resource) {
    if (!resource)
        return TRUE;
    SystemLockGuard lock;
    for (const auto& m : registered_modules()) {
        for (auto& [entry, r] : m->resources) {
            if (r->loaded != resource)
                continue;
            if (--r->load_count > 0)
                return FALSE;
            GlobalFree(r->loaded);
            r->loaded = HGLOBAL();
            return FALSE;
        }
    }
    return TRUE;
}

int LoadString(HINSTANCE module, UINT id, LPSTR buffer, int size) {
    if (!buffer || size <= 0)
        return 0;
    buffer[0] = '\0';
    SystemLockGuard lock;
    Module* m = module_from_handle(module);
    if (!m || !m->descriptor->resources_begin)
        return 0;
    const Win16ModuleDescriptor* d = m->descriptor;
    for (const Win16ResourceEntry* e = d->resources_begin; e < d->resources_end; ++e) {
        if (e->type != RT_STRING || e->type_name || !e->data)
            continue;
        const auto* table = static_cast<const Win16String*>(e->data);
        const size_t count = e->size / sizeof(Win16String);
        for (size_t i = 0; i < count; ++i) {
            if (table[i].id == id && table[i].text) {
                lstrcpyn(buffer, table[i].text, size);
                return lstrlen(buffer);
            }
        }
    }
    return 0;
}
