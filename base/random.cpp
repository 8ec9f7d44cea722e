// The shared random state.
#include "random.h"

#include <atomic>

namespace {

constexpr u32 kRandomMul = 214013, kRandomAdd = 2531011;
constexpr u32 kRandomShift = 16;

// Written by every thread that draws; seeded by the scenario loader.
std::atomic<u32> RandomState{1};

} // namespace

void SeedRandom(u32 seed) { RandomState.store(seed); }

u32 DrawRandom()
{
    u32 old = RandomState.load(std::memory_order_relaxed);
    u32 next;
    do {
        next = old * kRandomMul + kRandomAdd;
    } while (!RandomState.compare_exchange_weak(old, next, std::memory_order_relaxed));
    return (next >> kRandomShift) & kRandomMax;
}
