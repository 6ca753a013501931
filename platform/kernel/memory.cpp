// Global memory.
//
// Blocks are plain heap allocations that never move while they are locked,
// so a locked pointer stays valid for the block's life (code keeps blocks
// locked from allocation to free). An index by address answers GlobalHandle
// for any pointer inside a live block.
#include "kernel/internal.h"
#include "kernel/objects.h"
#include "kernel/scheduler.h"

#include <win16/kernel.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <unordered_set>
#include <vector>

namespace win16::kernel {

namespace {

// Far larger than anything a Win16 program could ask for, small enough that
// a corrupt size fails cleanly.
constexpr DWORD kMaxBlock = 256u * 1024 * 1024;

struct Block {
    uint16_t handle = 0;
    unsigned char* data = nullptr; // null: discarded (size 0)
    DWORD size = 0;
    DWORD capacity = 0;
    UINT flags = 0;
    int lock_count = 0;
    Task* owner_task = nullptr; // freed when this task ends
    HMODULE owner_module;       // resources: freed with the module
};

struct Memory {
    std::mutex mutex;
    std::map<uintptr_t, Block*> by_address; // data start -> block
    std::unordered_set<Block*> all;         // also discarded blocks
};

Memory& memory() {
    static auto* m = new Memory;
    return *m;
}

Block* find_block(HGLOBAL h) {
    return find_as<Block>(h.value, ObjectKind::Block);
}

unsigned char* allocate_storage(DWORD bytes, bool zeroed) {
    // Storage is 16-byte aligned like the heap's, and never of size 0. A
    // zeroed block comes from calloc, which takes fresh pages as they are
    // (already zero) instead of writing every byte of a large block.
    static_assert(alignof(std::max_align_t) >= 16);
    const size_t size = (size_t{bytes} + 15) & ~size_t{15};
    void* p = zeroed ? std::calloc(1, size) : std::aligned_alloc(16, size);
    return static_cast<unsigned char*>(p);
}

HGLOBAL alloc_block(UINT flags, DWORD bytes, Task* task, HMODULE module) {
    if (bytes > kMaxBlock)
        return HGLOBAL();
    if (bytes == 0 && !(flags & GMEM_MOVEABLE))
        return HGLOBAL();
    auto* block = new (std::nothrow) Block;
    if (!block)
        return HGLOBAL();
    if (bytes > 0) {
        block->data = allocate_storage(bytes, (flags & GMEM_ZEROINIT) != 0);
        if (!block->data) {
            delete block;
            return HGLOBAL();
        }
    }
    block->size = bytes;
    block->capacity = bytes;
    block->flags = flags & (GMEM_MOVEABLE | GMEM_DISCARDABLE | GMEM_DDESHARE | GMEM_NOT_BANKED);
    block->owner_task = (flags & GMEM_DDESHARE) ? nullptr : task;
    block->owner_module = module;
    block->handle = add_object(ObjectKind::Block, block);
    if (!block->handle) {
        std::free(block->data);
        delete block;
        return HGLOBAL();
    }
    {
        std::lock_guard lock(memory().mutex);
        memory().all.insert(block);
        if (block->data)
            memory().by_address[reinterpret_cast<uintptr_t>(block->data)] = block;
    }
    return HGLOBAL(block->handle);
}

void destroy_block(Block* block) {
    {
        std::lock_guard lock(memory().mutex);
        if (block->data)
            memory().by_address.erase(reinterpret_cast<uintptr_t>(block->data));
        memory().all.erase(block);
    }
    remove_object(block->handle);
    std::free(block->data);
    delete block;
}

void discard_storage(Block* block) {
    if (!block->data)
        return;
    {
        std::lock_guard lock(memory().mutex);
        memory().by_address.erase(reinterpret_cast<uintptr_t>(block->data));
    }
    std::free(block->data);
    block->data = nullptr;
    block->size = 0;
    block->capacity = 0;
}

template <class Pred> void free_blocks_where(Pred pred) {
    std::vector<Block*> doomed;
    {
        std::lock_guard lock(memory().mutex);
        for (Block* block : memory().all) {
            if (pred(*block))
                doomed.push_back(block);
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
            std::memset(block->data + block->size, 0, bytes - block->size);
        block->size = bytes;
        return h;
    }
    // Growing needs new storage. A locked block keeps its place, and a fixed
    // one moves only when the caller allows it.
    const bool may_move =
        block->lock_count == 0 && ((block->flags & GMEM_MOVEABLE) || (flags & GMEM_MOVEABLE));
    if (!may_move && block->data)
        return HGLOBAL();
    unsigned char* fresh = allocate_storage(bytes, false);
    if (!fresh)
        return HGLOBAL();
    if (block->data)
        std::memcpy(fresh, block->data, block->size);
    if (flags & GMEM_ZEROINIT)
        std::memset(fresh + block->size, 0, bytes - block->size);
    {
        std::lock_guard lock(memory().mutex);
        if (block->data)
            memory().by_address.erase(reinterpret_cast<uintptr_t>(block->data));
        memory().by_address[reinterpret_cast<uintptr_t>(fresh)] = block;
    }
    std::free(block->data);
    block->data = fresh;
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
    return block->data;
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
    return HGLOBAL(block->handle);
}

void UnlockSegment(UINT) {}
