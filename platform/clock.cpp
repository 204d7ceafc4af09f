// CLOCK_MONOTONIC in milliseconds.
#include "platform/clock.h"

#include <ctime>

int64_t MonotonicMs()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}
