// Wake-ups asked for during one stretch of interrupt-time work, made
// together when it is done. The timer thread opens a batch around each
// period's callback: a thread told several times in one period (a driver
// thread handed several messages, a task posted a beat and a refill) then
// wakes once, after the period's work, instead of once per message and
// each time to find that more is still coming.
//
// A batch belongs to the thread that opened it; batches nest, and the
// wake-ups are made when the outermost one ends. Recording takes no lock
// and allocates nothing; a batch that is full makes the wake-up at once.
#pragma once

namespace win16::kernel {

class WakeBatch {
public:
    WakeBatch();
    ~WakeBatch();
    WakeBatch(const WakeBatch&) = delete;
    WakeBatch& operator=(const WakeBatch&) = delete;
};

// Calls ring(target) when the outermost batch of this thread ends, once
// however often it was asked for in that batch; at once outside a batch.
// False when the batch has that call already (it will be made once).
bool ring_after_batch(void (*ring)(void*), void* target);
// Makes now the calls for target that this thread's batch still holds: for
// an object that ends inside the batch.
void ring_now_for(void* target);

} // namespace win16::kernel
