// Reception of one DVB subtitle stream: a demultiplexer descriptor of its own with a PES
// filter, a reading thread that decodes every PES packet, and the completed display sets
// queued with the time each one is due.
#pragma once
#include <cstdint>

#include "dvbsub/dvbsub.h"
#include "platform/clock.h"
#include "platform/presentation_clock.h"

struct DvbSubStream {
    int pid;
    int compositionPage;
    int ancillaryPage;
    int recDelayMs;       // a recording played back, where the picture's clock is unknown
    int subtitleDelayMs;  // added to every set's time
};

// When a set is shown: at its PTS by the picture's clock (`stc`, kStcUnknown when unknown)
// where the stamp is plausible; else at its arrival, `recDelayMs` later when the clock is
// unknown, but no sooner after the previous set than their PTS differ, so that sets a
// multiplexer sent together keep their spacing.
struct DvbSubTiming {
    int64_t dueMs = -1;  // of the previous set, -1 before the first
    int64_t pts = -1;
};
int64_t DvbSubDueMs(DvbSubTiming* timing, int64_t arrivalMs, int64_t pts, int64_t stc, int recDelayMs);

// True when the descriptor is set up and the thread runs; false otherwise (logged). The
// previous stream, if any, is stopped first.
bool StartDvbSubtitleReader(const DvbSubStream& stream);
// Ends the thread (at once, or after the pause of a failed read, 100 ms), stops the filter,
// drops the queued sets.
void StopDvbSubtitleReader();
// Whether a set waits in the queue, without taking its lock: a render cycle with nothing queued
// and nothing on screen has nothing to do.
bool DisplaySetQueued();
// Moves the oldest queued set into `set` when it is due at `nowMs` (MonotonicMs); kNone when
// none is.
DvbSubTake TakeDueDisplaySet(int64_t nowMs, DvbSubDisplaySet* set);
