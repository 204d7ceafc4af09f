// The system time counter of each multiplex on air: what the decoder of a receiver tuned to
// it would read, locked to the multiplex's clock references and running on between them.
#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

class StcClocks {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    // One clock per multiplex; `answering` false is a driver without the request (--no-stc).
    StcClocks(size_t multiplexes, bool answering);

    // Multiplex `mux` played a clock reference of `value` (90 kHz) that was due at `dueAt`.
    void OnReference(int mux, uint64_t value, TimePoint dueAt);
    // 0 with the counter at `at` (33 bits of 90 kHz): the last reference, run on by the wall
    // time since it was due. -ENODATA while the multiplex has played no reference (a file paced
    // by its bit rate never does). The picture's clock, whatever the driver answers.
    int Read(int mux, TimePoint at, uint64_t* stc) const;
    // The demultiplexer's answer to the STC request: Read, or -ENOTTY from a driver without it.
    int Answer(int mux, TimePoint at, uint64_t* stc) const;

private:
    struct Reference {
        bool known = false;
        uint64_t value = 0;
        TimePoint dueAt;
    };

    const bool answering_;
    mutable std::mutex lock_;
    std::vector<Reference> references_;
};

// a - b on the 33-bit 90 kHz circle (ISO/IEC 13818-1 2.4.3.7): the shorter way round, so that
// stamps on either side of the wrap compare as close.
int64_t StcDifference(uint64_t a, uint64_t b);
