// A clock the test sets and moves on by hand: while one lives, MonotonicMs reads it in every
// thread, so a delay or a deadline can pass without real time going by.
#pragma once
#include <cstdint>

#include "platform/clock.h"

class SetClock {
public:
    // One at a time: the clock it replaces comes back when it ends.
    explicit SetClock(int64_t nowMs);
    ~SetClock();
    SetClock(const SetClock&) = delete;
    SetClock& operator=(const SetClock&) = delete;

    void Advance(int64_t ms);
    // Its time, without counting as a read.
    int64_t Now() const;
    // How often MonotonicMs has read it: a thread that stamps what it receives has received
    // that many things.
    int Reads() const;

private:
    MonotonicClock previous_;
};
