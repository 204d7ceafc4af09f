// The picture's clock as the worker learns it: the receiver's system time counter (STC: 90 kHz,
// the decoder's clock, which follows the PCR), so that a subtitle is shown when the picture
// reaches its PTS. One clock serves the whole worker; tests put one of their own in place.
#pragma once
#include <cstdint>

const int64_t kStcUnknown = -1;
// PTS and STC run in 33 bits (ISO/IEC 13818-1 2.4.3.7).
const int64_t kPtsWrap = int64_t(1) << 33;
const int kTicksPerMs = 90;

// Where the clock comes from, tried in this order at each start of the output.
enum class ClockSource { DemuxStc, AudioPts, None };

class PresentationClock {
public:
    virtual ~PresentationClock() = default;
    // The STC now (0 .. 2^33 - 1), or kStcUnknown.
    virtual int64_t Now() = 0;
};

// The clock the worker reads: the receiver's, unless a test replaced it (nullptr puts the
// receiver's back).
PresentationClock* WorkerClock();
void ReplaceWorkerClock(PresentationClock* clock);

// At each start of the output: the demultiplexer's STC when the driver answers for it, else
// the PTS of the audio PES on `audioPid` (-1 for none), else none; logged once. Stopping ends
// the audio reading. Main thread only, while no reader of the clock runs.
ClockSource StartPresentationClock(int audioPid);
void StopPresentationClock();

// When a subtitle stamped `pts` is due (CLOCK_MONOTONIC ms): when the clock, reading `stc` at
// `nowMs`, reaches the stamp. -1 when either is unknown or the stamp lies further than
// -1 s .. +5 s from the clock: a jump, a loop, a wrap or a stamp that means nothing.
int64_t DueAtPts(int64_t pts, int64_t stc, int64_t nowMs);

// A subtitle's due time by the worker's clock: at its PTS where the clock knows it, else on
// arrival (`nowMs`), `recDelayMs` later when the clock is unknown (a recording played back);
// then `subtitleDelayMs` later still.
int64_t SubtitleDueMs(int64_t pts, int64_t nowMs, int recDelayMs, int subtitleDelayMs);
