// The worker's time for waits, deadlines and due times: milliseconds on CLOCK_MONOTONIC, which
// neither a change of the box's date nor a time signal moves. Tests may set it instead.
#pragma once
#include <cstdint>

int64_t MonotonicMs();

// A source of MonotonicMs in place of CLOCK_MONOTONIC, so that a test can tell a delay or a
// deadline passed without waiting for it.
typedef int64_t (*MonotonicClock)();
// Every thread's MonotonicMs reads `clock` from now on (nullptr: CLOCK_MONOTONIC again);
// returns the one it replaces, nullptr for CLOCK_MONOTONIC.
MonotonicClock ReplaceMonotonicClock(MonotonicClock clock);
