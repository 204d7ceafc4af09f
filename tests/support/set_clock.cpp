// The set clock's time, behind a lock: a 64-bit atomic is no plain load on the receiver's
// 32-bit processor.
#include "tests/support/set_clock.h"

#include <mutex>

namespace {

std::mutex lock;  // guards the two below
int64_t setMs = 0;
int reads = 0;

int64_t ReadSetClock()
{
    std::lock_guard<std::mutex> hold(lock);
    reads++;
    return setMs;
}

}  // namespace

SetClock::SetClock(int64_t nowMs)
{
    {
        std::lock_guard<std::mutex> hold(lock);
        setMs = nowMs;
        reads = 0;
    }
    previous_ = ReplaceMonotonicClock(ReadSetClock);
}

SetClock::~SetClock()
{
    ReplaceMonotonicClock(previous_);
}

void SetClock::Advance(int64_t ms)
{
    std::lock_guard<std::mutex> hold(lock);
    setMs += ms;
}

int64_t SetClock::Now() const
{
    std::lock_guard<std::mutex> hold(lock);
    return setMs;
}

int SetClock::Reads() const
{
    std::lock_guard<std::mutex> hold(lock);
    return reads;
}
