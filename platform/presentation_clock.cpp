// The receiver's presentation clock: the demultiplexer's STC on a descriptor of its own, or
// the audio clock; and the due time of a subtitle by its PTS.
#include "platform/presentation_clock.h"

#include <mutex>

#include "platform/audio_clock.h"
#include "platform/demux.h"
#include "platform/log.h"

namespace {

// A stamp is believed this far before and after the clock: subtitles come up to a few seconds
// ahead of their picture; further off is a jump, a loop, a wrap or a stamp that means nothing.
const int64_t kEarliestMs = -1000;
const int64_t kLatestMs = 5000;

ClockSource source = ClockSource::None;
std::mutex stcLock;  // a request and its answer are one exchange on the descriptor
int stcFd = -1;

int64_t DemuxStcNow()
{
    std::lock_guard<std::mutex> hold(stcLock);
    uint64_t stc = 0;
    if (stcFd < 0 || DemuxGetStc(stcFd, &stc) != 0)
        return kStcUnknown;
    return int64_t(stc % uint64_t(kPtsWrap));
}

class ReceiverClock : public PresentationClock {
public:
    int64_t Now() override
    {
        switch (source) {
        case ClockSource::DemuxStc:
            return DemuxStcNow();
        case ClockSource::AudioPts:
            return AudioClockNow();
        default:
            return kStcUnknown;
        }
    }
};

ReceiverClock receiverClock;
PresentationClock* workerClock = &receiverClock;

// The driver answers the request or it does not; asked once per start.
bool OpenDemuxStc()
{
    stcFd = DemuxOpen();
    uint64_t stc = 0;
    if (stcFd >= 0 && DemuxGetStc(stcFd, &stc) == 0)
        return true;
    if (stcFd >= 0)
        DemuxClose(stcFd);
    stcFd = -1;
    return false;
}

const char* SourceName(ClockSource s)
{
    switch (s) {
    case ClockSource::DemuxStc:
        return "the demultiplexer's STC";
    case ClockSource::AudioPts:
        return "the audio PTS";
    default:
        return "nothing (subtitles on arrival)";
    }
}

}  // namespace

PresentationClock* WorkerClock()
{
    return workerClock;
}

void ReplaceWorkerClock(PresentationClock* replacement)
{
    workerClock = replacement != nullptr ? replacement : &receiverClock;
}

ClockSource StartPresentationClock(int audioPid)
{
    StopPresentationClock();
    if (OpenDemuxStc())
        source = ClockSource::DemuxStc;
    else if (StartAudioClock(audioPid) == 1)
        source = ClockSource::AudioPts;
    LogPrintf("TezoApp: presentation clock from %s\n", SourceName(source));
    return source;
}

void StopPresentationClock()
{
    StopAudioClock();
    if (stcFd >= 0)
        DemuxClose(stcFd);
    stcFd = -1;
    source = ClockSource::None;
}

int64_t DueAtPts(int64_t pts, int64_t stc, int64_t nowMs)
{
    if (pts < 0 || stc < 0)
        return -1;
    // The nearer way round the 33-bit circle.
    int64_t ahead = ((pts - stc) % kPtsWrap + kPtsWrap) % kPtsWrap;
    if (ahead >= kPtsWrap / 2)
        ahead -= kPtsWrap;
    const int64_t aheadMs = ahead / kTicksPerMs;
    if (aheadMs < kEarliestMs || aheadMs > kLatestMs)
        return -1;
    return nowMs + aheadMs;
}

int64_t SubtitleDueMs(int64_t pts, int64_t nowMs, int recDelayMs, int subtitleDelayMs)
{
    const int64_t stc = WorkerClock()->Now();
    int64_t due = DueAtPts(pts, stc, nowMs);
    if (due < 0)
        due = nowMs + (stc == kStcUnknown ? recDelayMs : 0);
    return due + subtitleDelayMs;
}
