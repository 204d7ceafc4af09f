// The worker's millisecond clock and the seam by which tests set it for every thread.
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

int64_t StandingAt42()
{
    return 42;
}

TEST(MonotonicClock, AReplacementServesEveryThreadUntilTheRealClockReturns)
{
    const int64_t before = MonotonicMs();
    EXPECT_EQ(ReplaceMonotonicClock(StandingAt42), nullptr) << "CLOCK_MONOTONIC was in place";
    int64_t elsewhere = 0;
    std::thread([&] { elsewhere = MonotonicMs(); }).join();
    EXPECT_EQ(elsewhere, 42) << "another thread reads the replacement too";
    EXPECT_EQ(MonotonicMs(), 42);

    EXPECT_EQ(ReplaceMonotonicClock(nullptr), &StandingAt42) << "the replaced clock is handed back";
    EXPECT_GE(MonotonicMs(), before) << "CLOCK_MONOTONIC again";
}

}  // namespace
