#pragma once

#include <atomic>
#include <cstddef>
#include <memory>

// A fixed-size queue between exactly one thread that pushes and one that
// pops, neither of which ever waits, locks or allocates: the way work
// reaches a real-time thread. The slots are allocated once, on construction.
template <typename T>
class SpscQueue {
public:
    explicit SpscQueue(size_t capacity) : slots(std::make_unique<T[]>(capacity)), capacity(capacity) {}

    // From the pushing thread. Returns false, and keeps nothing, when full.
    bool push(const T& item)
    {
        const size_t at = written.load(std::memory_order_relaxed);
        if (at - taken.load(std::memory_order_acquire) == capacity)
            return false;
        slots[at % capacity] = item;
        written.store(at + 1, std::memory_order_release);
        return true;
    }

    // From the popping thread. Returns false, and leaves item, when empty.
    bool pop(T& item)
    {
        const size_t at = taken.load(std::memory_order_relaxed);
        if (at == written.load(std::memory_order_acquire))
            return false;
        item = slots[at % capacity];
        taken.store(at + 1, std::memory_order_release);
        return true;
    }

private:
    std::unique_ptr<T[]> slots;
    const size_t capacity;
    // Counts that only grow; apart, so that the two threads do not share
    // the cache line each writes.
    alignas(64) std::atomic<size_t> written{0};
    alignas(64) std::atomic<size_t> taken{0};
};
