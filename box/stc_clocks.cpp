// The multiplexes' system time counters, set by the playout threads and read by the demux
// server and the web routes.
#include "box/stc_clocks.h"

#include <cerrno>

namespace {

// PCR base, PTS and the STC count 90 kHz over 33 bits.
const int64_t kStcModulus = int64_t(1) << 33;

}  // namespace

StcClocks::StcClocks(size_t multiplexes, bool answering) : answering_(answering), references_(multiplexes) {}

void StcClocks::OnReference(int mux, uint64_t value, TimePoint dueAt)
{
    std::lock_guard<std::mutex> guard(lock_);
    if (mux < 0 || size_t(mux) >= references_.size())
        return;
    references_[size_t(mux)] = {true, value, dueAt};
}

int StcClocks::Answer(int mux, TimePoint at, uint64_t* stc) const
{
    return answering_ ? Read(mux, at, stc) : -ENOTTY;
}

int StcClocks::Read(int mux, TimePoint at, uint64_t* stc) const
{
    std::lock_guard<std::mutex> guard(lock_);
    if (mux < 0 || size_t(mux) >= references_.size() || !references_[size_t(mux)].known)
        return -ENODATA;
    const Reference& r = references_[size_t(mux)];
    // A time taken before the playout set this reference lies before it: counted backwards.
    const int64_t micros = std::chrono::duration_cast<std::chrono::microseconds>(at - r.dueAt).count();
    const int64_t count = (int64_t(r.value) + micros * 9 / 100) % kStcModulus;
    *stc = uint64_t(count < 0 ? count + kStcModulus : count);
    return 0;
}

int64_t StcDifference(uint64_t a, uint64_t b)
{
    const int64_t d = int64_t((a - b) & uint64_t(kStcModulus - 1));
    return d >= kStcModulus / 2 ? d - kStcModulus : d;
}
