// Global memory.
//
// Blocks are plain heap allocations that never move while they are locked,
// so a locked pointer stays valid for the block's life (code keeps blocks
// locked from allocation to free). An index by address answers GlobalHandle
// for any pointer inside a live block.
#include "kernel/internal.h"
#include "kernel/objects.h"
#include "kernel/process_wide.h"
#include "kernel/scheduler.h"

#include <win16/kernel.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>
#include <vector>

namespace win16::kernel {

namespace {

// Far larger than anything a Win16 program could ask for, small enough that
// a corrupt size fails cleanly.
constexpr DWORD kMaxBlock = 256u * 1024 * 1024;

struct FreeStorage {
    void operator()(unsigned char* p) const { std::free(p); }
};
using Storage = std::unique_ptr<unsigned char[], FreeStorage>;

} // namespace

struct Block {
    Storage data; // null: discarded (size 0)
    DWORD size = 0;
    DWORD capacity = 0;
    UINT flags = 0;
    int lock_count = 0;
    Task* owner_task = nullptr; // freed when this task ends
    HMODULE owner_module;       // resources: freed with the module
    // Last, so that it goes first: no one finds the block once its storage
    // is going.
    KernelHandle handle{this};
};

namespace {

struct Memory {
    std::mutex mutex;
    std::map<uintptr_t, Block*> by_address;                   // data start -> block
    std::unordered_map<uint16_t, std::unique_ptr<Block>> all; // also discarded blocks
};

Memory& memory() {
    return process_wide<Memory>();
}

Block* find_block(HGLOBAL h) {
    return find_as<Block>(h.value);
}

Storage allocate_storage(DWORD bytes, bool zeroed) {
    // Storage is 16-byte aligned like the heap's, and never of size 0. A
    // zeroed block comes from calloc, which takes fresh pages as they are
    // (already zero) instead of writing every byte of a large block.
    static_assert(alignof(std::max_align_t) >= 16);
    const size_t size = (size_t{bytes} + 15) & ~size_t{15};
    void* p = zeroed ? std::calloc(1, size) : std::aligned_alloc(16, size);
    return Storage(static_cast<unsigned char*>(p));
}

HGLOBAL alloc_block(UINT flags, DWORD bytes, Task* task, HMODULE module) {
    if (bytes > kMaxBlock)
        return HGLOBAL();
    if (bytes == 0 && !(flags & GMEM_MOVEABLE))
        return HGLOBAL();
    Storage data;
    if (bytes > 0) {
        data = allocate_storage(bytes, (flags & GMEM_ZEROINIT) != 0);
        if (!data)
            return HGLOBAL();
    }
    std::unique_ptr<Block> block;
    try {
        block = std::make_unique<Block>();
    } catch (const std::bad_alloc&) {
        return HGLOBAL();
    }
    if (!block->handle)
        return HGLOBAL();
    block->data = std::move(data);
    block->size = bytes;
    block->capacity = bytes;
    block->flags = flags & (GMEM_MOVEABLE | GMEM_DISCARDABLE | GMEM_DDESHARE | GMEM_NOT_BANKED);
    block->owner_task = (flags & GMEM_DDESHARE) ? nullptr : task;
    block->owner_module = module;
    const HGLOBAL handle = block->handle.get();
    {
        std::lock_guard lock(memory().mutex);
        if (block->data)
            memory().by_address[reinterpret_cast<uintptr_t>(block->data.get())] = block.get();
        memory().all[handle.value] = std::move(block);
    }
    return handle;
}

void destroy_block(Block* block) {
    std::unique_ptr<Block> gone;
    {
        std::lock_guard lock(memory().mutex);
        if (block->data)
            memory().by_address.erase(reinterpret_cast<uintptr_t>(block->data.get()));
        const auto it = memory().all.find(block->handle.value());
        gone = std::move(it->second);
        memory().all.erase(it);
    }
    // Destroyed here, outside the lock: its handle first, then its storage.
}

void discard_storage(Block* block) {
    if (!block->data)
        return;
    {
        std::lock_guard lock(memory().mutex);
        memory().by_address.erase(reinterpret_cast<uintptr_t>(block->data.get()));
    }
    block->data.reset();
    block->size = 0;
    block->capacity = 0;
}

template <class Pred> void free_blocks_where(Pred pred) {
    std::vector<Block*> doomed;
    {
        std::lock_guard lock(memory().mutex);
        for (const auto& [handle, block] : memory().all) {
            if (pred(*block))
                doomed.push_back(block.get());
        }
    }
    for (Block* b : doomed)
        destroy_block(b);
}

} // namespace

void free_task_blocks(Task* task) {
    free_blocks_where([task](const Block& b) { return b.owner_task == task; });
}

HGLOBAL alloc_module_block(HMODULE owner, UINT flags, DWORD bytes) {
    return alloc_block(flags | GMEM_DDESHARE, bytes, nullptr, owner);
}

void free_module_blocks(HMODULE owner) {
    free_blocks_where(
        [owner](const Block& b) { return b.owner_module && b.owner_module == owner; });
}

} // namespace win16::kernel

using namespace win16::kernel;

HGLOBAL GlobalAlloc(UINT flags, DWORD bytes) {
    return alloc_block(flags, bytes, current_task(), HMODULE());
}

HGLOBAL GlobalReAlloc(HGLOBAL h, DWORD bytes, UINT flags) {
    Block* block = find_block(h);
    if (!block)
        return HGLOBAL();
    if (flags & GMEM_MODIFY) {
        if (flags & GMEM_DISCARDABLE)
            block->flags |= GMEM_DISCARDABLE;
        else
            block->flags &= ~UINT(GMEM_DISCARDABLE);
        return h;
    }
    if (bytes == 0 && (flags & GMEM_MOVEABLE)) {
        // Size 0 with GMEM_MOVEABLE asks for a discard, which only an
        // unlocked, moveable, discardable block allows; emptying any other
        // block in its place would lose its data behind a valid handle.
        const UINT discardable = GMEM_MOVEABLE | GMEM_DISCARDABLE;
        if ((block->flags & discardable) != discardable || block->lock_count > 0)
            return HGLOBAL();
        discard_storage(block);
        return h;
    }
    if (bytes > kMaxBlock)
        return HGLOBAL();
    if (bytes <= block->capacity && block->data) {
        if (bytes > block->size && (flags & GMEM_ZEROINIT))
            std::memset(block->data.get() + block->size, 0, bytes - block->size);
        block->size = bytes;
        return h;
    }
    // Growing needs new storage. A locked block keeps its place, and a fixed
    // one moves only when the caller allows it.
    const bool may_move =
        block->lock_count == 0 && ((block->flags & GMEM_MOVEABLE) || (flags & GMEM_MOVEABLE));
    if (!may_move && block->data)
        return HGLOBAL();
    Storage fresh = allocate_storage(bytes, false);
    if (!fresh)
        return HGLOBAL();
    if (block->data)
        std::memcpy(fresh.get(), block->data.get(), block->size);
    if (flags & GMEM_ZEROINIT)
        std::memset(fresh.get() + block->size, 0, bytes - block->size);
    {
        std::lock_guard lock(memory().mutex);
        if (block->data)
            memory().by_address.erase(reinterpret_cast<uintptr_t>(block->data.get()));
        memory().by_address[reinterpret_cast<uintptr_t>(fresh.get())] = block;
    }
    block->data = std::move(fresh);
    block->size = bytes;
    block->capacity = bytes;
    return h;
}

void* GlobalLock(HGLOBAL h) {
    Block* block = find_block(h);
    if (!block || !block->data)
        return nullptr;
    if (block->lock_count < GMEM_LOCKCOUNT)
        ++block->lock_count;
    return block->data.get();
}

BOOL GlobalUnlock(HGLOBAL h) {
    Block* block = find_block(h);
    if (!block)
        return FALSE;
    if (block->lock_count > 0)
        --block->lock_count;
    return block->lock_count > 0 ? TRUE : FALSE;
}

HGLOBAL GlobalFree(HGLOBAL h) {
    Block* block = find_block(h);
    if (!block)
        return h;
    destroy_block(block);
    return HGLOBAL();
}

DWORD GlobalSize(HGLOBAL h) {
    Block* block = find_block(h);
    return block ? block->size : 0;
}

UINT GlobalFlags(HGLOBAL h) {
    Block* block = find_block(h);
    if (!block)
        return 0;
    UINT flags = static_cast<UINT>(block->lock_count) & GMEM_LOCKCOUNT;
    if (block->flags & GMEM_DISCARDABLE)
        flags |= GMEM_DISCARDABLE;
    if (block->flags & GMEM_DDESHARE)
        flags |= GMEM_DDESHARE;
    if (!block->data)
        flags |= GMEM_DISCARDED;
    return flags;
}

HGLOBAL GlobalHandle(const void* pointer) {
    if (!pointer)
        return HGLOBAL();
    const auto p = reinterpret_cast<uintptr_t>(pointer);
    std::lock_guard lock(memory().mutex);
    auto& index = memory().by_address;
    auto it = index.upper_bound(p);
    if (it == index.begin())
        return HGLOBAL();
    --it;
    const Block* block = it->second;
    if (p - it->first >= block->size)
        return HGLOBAL();
    return block->handle.get();
}

void UnlockSegment(UINT) {}
