#include "kernel/wake_batch.h"

namespace win16::kernel {

namespace {

struct Ring {
    void (*ring)(void*);
    void* target;
};

// A period's work tells a handful of threads at most: the driver threads of
// the open devices and the tasks it posts to.
constexpr int kBatchSize = 16;

struct Batch {
    int depth = 0;
    int count = 0;
    Ring rings[kBatchSize];
};

thread_local Batch t_batch;

} // namespace

WakeBatch::WakeBatch() {
    ++t_batch.depth;
}

WakeBatch::~WakeBatch() {
    Batch& b = t_batch;
    if (--b.depth > 0) {
        return;
    }
    // A ring may not ask for more (it only wakes), so the list holds still.
    for (int i = 0; i < b.count; ++i) {
        b.rings[i].ring(b.rings[i].target);
    }
    b.count = 0;
}

bool ring_after_batch(void (*ring)(void*), void* target) {
    Batch& b = t_batch;
    if (b.depth == 0) {
        ring(target);
        return true;
    }
    for (int i = 0; i < b.count; ++i) {
        if (b.rings[i].ring == ring && b.rings[i].target == target) {
            return false;
        }
    }
    if (b.count == kBatchSize) {
        ring(target);
        return true;
    }
    b.rings[b.count++] = Ring{ring, target};
    return true;
}

void ring_now_for(void* target) {
    Batch& b = t_batch;
    int kept = 0;
    for (int i = 0; i < b.count; ++i) {
        if (b.rings[i].target == target) {
            b.rings[i].ring(target);
        } else {
            b.rings[kept++] = b.rings[i];
        }
    }
    b.count = kept;
}

} // namespace win16::kernel
