// The worker's time for waits, deadlines and due times: milliseconds on CLOCK_MONOTONIC, which
// neither a change of the box's date nor a time signal moves.
#pragma once
#include <cstdint>

int64_t MonotonicMs();
