// The audio clock's reading thread. Between samples the tap's data only piles up; each sample
// first reads what piled up (keeping the scan in step), then times the next header to arrive.
#include "platform/audio_clock.h"

#include <cerrno>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include "platform/clock.h"
#include "platform/demux.h"
#include "platform/log.h"
#include "platform/presentation_clock.h"
#include "platform/wake_pipe.h"
#include "ts/pes_header_scan.h"

namespace {

// A second of AC-3 at 448 kbit/s, so nothing is lost between samples.
const unsigned long kTapBufferSize = 65536;
// Often enough that a jump of the clock (a loop of a recording) is seen within a quarter second.
const int kSampleIntervalMs = 250;
// Audio frames come every 24 to 32 ms: a header is due well within this.
const int kHeaderWaitMs = 500;

int tapFd = -1;
WakePipe wakePipe;
pthread_t thread;
bool threadStarted = false;

std::mutex sampleLock;  // guards the samples
AudioSample samples[kAudioSamplesKept];
int newestSample = 0;

// Waits for the tap (or, with `tap` false, only for the stop) up to `timeoutMs`: true when the
// tap has data, false on time-out; a stop ends the thread's loop through `stopped`.
bool Wait(bool tap, int timeoutMs, bool* stopped)
{
    pollfd fds[2] = {{wakePipe.readEnd, POLLIN, 0}, {tapFd, POLLIN, 0}};
    const int ready = poll(fds, tap ? 2 : 1, timeoutMs);
    if (ready > 0 && fds[0].revents != 0)
        *stopped = true;
    return ready > 0 && tap && fds[1].revents != 0;
}

// One read scanned: the PTS of a header it completed, -1 for none, -2 when the read failed.
int64_t ReadAndScan(PesHeaderScan* scan)
{
    uint8_t data[4096];
    const ssize_t length = DemuxRead(tapFd, data, sizeof data);
    if (length <= 0) {
        ResetPesHeaderScan(scan);  // an overflow or a lost piece: find the next start
        return -2;
    }
    return ScanPesHeaders(scan, data, size_t(length));
}

void Record(int64_t pts)
{
    std::lock_guard<std::mutex> hold(sampleLock);
    newestSample = (newestSample + 1) % kAudioSamplesKept;
    samples[newestSample] = {pts, MonotonicMs()};
}

// What piled up since the last sample is old: read it to keep the scan in step.
void Drain(PesHeaderScan* scan, bool* stopped)
{
    while (!*stopped && Wait(true, 0, stopped))
        if (ReadAndScan(scan) == -2)
            return;
}

// The next header to arrive is timed now.
void Sample(PesHeaderScan* scan, bool* stopped)
{
    const int64_t giveUpMs = MonotonicMs() + kHeaderWaitMs;
    while (!*stopped && MonotonicMs() < giveUpMs && Wait(true, kHeaderWaitMs, stopped)) {
        const int64_t pts = ReadAndScan(scan);
        if (pts >= 0) {
            Record(pts);
            return;
        }
    }
}

// At normal priority: a sample timed late makes the clock lag.
void* AudioThread(void*)
{
    PesHeaderScan scan;
    bool stopped = false;
    while (!stopped) {
        Drain(&scan, &stopped);
        Sample(&scan, &stopped);
        Wait(false, kSampleIntervalMs, &stopped);
    }
    return nullptr;
}

void CloseAll()
{
    if (tapFd != -1) {
        DemuxStop(tapFd);
        DemuxClose(tapFd);
        tapFd = -1;
    }
    CloseWakePipe(&wakePipe);
}

}  // namespace

int64_t StcFromAudioSample(int64_t pts, int64_t arrivedMs, int64_t nowMs)
{
    if (pts < 0 || nowMs - arrivedMs > kAudioSampleLifeMs)
        return -1;
    const int64_t stc = pts + (nowMs - arrivedMs - kAudioLeadMs) * kTicksPerMs;
    return (stc % kPtsWrap + kPtsWrap) % kPtsWrap;
}

int StartAudioClock(int audioPid)
{
    StopAudioClock();
    if (audioPid <= 0 || audioPid >= 0x1FFF)
        return 0;
    tapFd = DemuxOpen();
    if (tapFd < 0 || OpenWakePipe(&wakePipe) != 0 || DemuxSetBufferSize(tapFd, kTapBufferSize) != 0 ||
        DemuxSetPesFilter(tapFd, audioPid) != 0) {
        CloseAll();
        return 0;
    }
    {
        std::lock_guard<std::mutex> hold(sampleLock);
        for (AudioSample& sample : samples)
            sample = AudioSample();
    }
    if (pthread_create(&thread, nullptr, AudioThread, nullptr) != 0) {
        CloseAll();
        return 0;
    }
    threadStarted = true;
    return 1;
}

void StopAudioClock()
{
    if (threadStarted) {
        if (!Wake(wakePipe))
            LogPrintf("TezoApp: audio clock: could not wake its thread\n");
        pthread_join(thread, nullptr);
        threadStarted = false;
    }
    CloseAll();
}

int64_t StcFromAudioSamples(const AudioSample* kept, int count, int newest, int64_t nowMs)
{
    const int64_t base = StcFromAudioSample(kept[newest].pts, kept[newest].arrivedMs, nowMs);
    if (base < 0)
        return -1;
    int64_t ahead = 0;
    for (int i = 0; i < count; i++) {
        const int64_t stc = StcFromAudioSample(kept[i].pts, kept[i].arrivedMs, nowMs);
        if (stc < 0)
            continue;
        int64_t step = ((stc - base) % kPtsWrap + kPtsWrap) % kPtsWrap;
        if (step >= kPtsWrap / 2)
            step -= kPtsWrap;
        if (step > ahead && step <= 1000 * kTicksPerMs)
            ahead = step;
    }
    return (base + ahead) % kPtsWrap;
}

int64_t AudioClockNow()
{
    std::lock_guard<std::mutex> hold(sampleLock);
    return StcFromAudioSamples(samples, kAudioSamplesKept, newestSample, MonotonicMs());
}
