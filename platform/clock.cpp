// CLOCK_MONOTONIC in milliseconds, or the clock a test put in its place.
#include "platform/clock.h"

#include <atomic>
#include <ctime>

namespace {

std::atomic<MonotonicClock> replacement{nullptr};

}  // namespace

int64_t MonotonicMs()
{
    const MonotonicClock clock = replacement.load(std::memory_order_acquire);
    if (clock != nullptr)
        return clock();
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

MonotonicClock ReplaceMonotonicClock(MonotonicClock clock)
{
    return replacement.exchange(clock, std::memory_order_acq_rel);
}
