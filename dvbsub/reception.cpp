// The DVB subtitle reading thread. It waits on its descriptor and a wake-up pipe, so that it
// sleeps until data comes and a stop is a flag, a wake-up and a join, never a cancellation:
// the decoder's buffers and the queue's lock are always left whole.
#include "dvbsub/reception.h"

#include <atomic>
#include <cerrno>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>
#include <vector>

#include "dvbsub/pes_assembly.h"
#include "dvbsub/segments.h"
#include "platform/demux.h"
#include "platform/log.h"
#include "platform/wake_pipe.h"

namespace {

const unsigned long kDemuxBufferSize = 65536;
const int kQueueSets = 12;
// Playback delays sets by seconds; what waits is bounded like one page's regions.
const size_t kQueuePixelBudget = kDvbSubPixelBudget;
const int64_t kLongestPtsStepMs = 10000;
const int kFailuresBeforePause = 10;
const useconds_t kFailedReadPauseUs = 100000;

struct ReaderState {
    DvbSubDecoder decoder;
    DvbSubPesAssembler assembler;
    DvbSubDisplaySet set;
    DvbSubTiming timing;
    uint8_t block[4096];
    int failedReads = 0;
};

struct QueuedSet {
    DvbSubDisplaySet set;
    int64_t dueMs = 0;
};

DvbSubStream stream;
int descriptor = -1;
WakePipe wakePipe;
pthread_t thread;
bool threadStarted = false;
std::atomic<bool> stopRequested{false};

std::mutex queueLock;  // guards the queue below
QueuedSet queue[kQueueSets];
int queueHead = 0;
std::atomic<int> queueCount{0};  // written under the lock, read without it by DisplaySetQueued

size_t PixelBytes(const DvbSubDisplaySet& set)
{
    size_t bytes = 0;
    for (int i = 0; i < set.regionCount; i++)
        bytes += set.regions[i].pixels.size();
    return bytes;
}

// The set's pixels are freed; what else it holds is overwritten when the slot is used again.
void DropOldest()
{
    DvbSubDisplaySet& dropped = queue[queueHead].set;
    for (int r = 0; r < dropped.regionCount; r++)
        dropped.regions[r].pixels = std::vector<uint8_t>();
    dropped.regionCount = 0;
    queueHead = (queueHead + 1) % kQueueSets;
    queueCount--;
}

// The oldest sets give way when the queue is full or holds too many pixels.
void Enqueue(DvbSubDisplaySet* set, int64_t dueMs)
{
    std::lock_guard<std::mutex> hold(queueLock);
    size_t queued = PixelBytes(*set);
    for (int i = 0; i < queueCount; i++)
        queued += PixelBytes(queue[(queueHead + i) % kQueueSets].set);
    while (queueCount > 0 && (queueCount == kQueueSets || queued > kQueuePixelBudget)) {
        queued -= PixelBytes(queue[queueHead].set);
        DropOldest();
        LogPrintf("TezoApp: DVB subtitle queue full, oldest display set dropped\n");
    }
    QueuedSet& slot = queue[(queueHead + queueCount) % kQueueSets];
    DvbSubSwapSets(&slot.set, set);
    slot.dueMs = dueMs;
    queueCount++;
}

void HandlePes(ReaderState* state, const uint8_t* pes, size_t length)
{
    const uint8_t* payload;
    size_t payloadLength;
    int64_t pts;
    if (!DvbSubPesPayload(pes, length, &payload, &payloadLength, &pts)) {
        if (DvbSubFirstDamage(&state->decoder, kDamagePesData))
            LogPrintf("TezoApp: DVB subtitle PES header broken, skipped\n");
        return;
    }
    const int64_t arrivalMs = MonotonicMs();
    DvbSubFeedPes(&state->decoder, payload, payloadLength, pts);
    if (DvbSubTakeDisplaySet(&state->decoder, &state->set) != DvbSubTake::kTaken)
        return;
    const int64_t stc = WorkerClock()->Now();
    const int64_t dueMs = DvbSubDueMs(&state->timing, arrivalMs, state->set.pts, stc, stream.recDelayMs);
    Enqueue(&state->set, dueMs + stream.subtitleDelayMs);
}

// One wait for data or the stop, and one read; a device that keeps failing is read no faster
// than ten times a second.
void ReadOnce(ReaderState* state)
{
    if (state->failedReads >= kFailuresBeforePause)
        usleep(kFailedReadPauseUs);
    pollfd waiting[2] = {{descriptor, POLLIN, 0}, {wakePipe.readEnd, POLLIN, 0}};
    const int ready = poll(waiting, 2, -1);
    // A signal to the worker (its stop) interrupts the wait; that is no failed read.
    if ((ready < 0 && errno == EINTR) || stopRequested)
        return;
    const ssize_t length = ready < 0 ? -1 : DemuxRead(descriptor, state->block, sizeof state->block);
    if (length <= 0) {
        if (state->failedReads++ == 0)
            LogPrintf("TezoApp: DVB subtitle readerror\n");
        return;
    }
    state->failedReads = 0;
    DvbSubAssemblerPush(&state->assembler, state->block, size_t(length));
    const uint8_t* pes;
    size_t pesLength;
    while (DvbSubAssemblerNext(&state->assembler, &pes, &pesLength))
        HandlePes(state, pes, pesLength);
}

void* ReadingThread(void* argument)
{
    ReaderState* state = static_cast<ReaderState*>(argument);
    if (nice(3) == -1) {
        // Staying at normal priority is harmless; nothing to report.
    }
    while (!stopRequested)
        ReadOnce(state);
    delete state;
    return nullptr;
}

void CloseFilter()
{
    if (descriptor >= 0)
        DemuxClose(descriptor);
    descriptor = -1;
    CloseWakePipe(&wakePipe);
}

bool OpenFilter(int pid)
{
    descriptor = DemuxOpen();
    if (descriptor < 0 || OpenWakePipe(&wakePipe) != 0) {
        LogPrintf("TezoApp: DVB subtitles: could not open the demultiplexer\n");
        CloseFilter();
        return false;
    }
    if (DemuxSetBufferSize(descriptor, kDemuxBufferSize) < 0 || DemuxSetPesFilter(descriptor, pid) < 0) {
        LogPrintf("TezoApp: DVB subtitles: could not filter pid %x\n", pid);
        CloseFilter();
        return false;
    }
    return true;
}

}  // namespace

int64_t DvbSubDueMs(DvbSubTiming* timing, int64_t arrivalMs, int64_t pts, int64_t stc, int recDelayMs)
{
    int64_t due = DueAtPts(pts, stc, arrivalMs);
    if (due < 0) {
        due = arrivalMs + (stc == kStcUnknown ? recDelayMs : 0);
        if (timing->dueMs >= 0 && timing->pts >= 0 && pts >= 0) {
            const int64_t stepMs = ((pts - timing->pts) % kPtsWrap + kPtsWrap) % kPtsWrap / kTicksPerMs;
            if (stepMs > 0 && stepMs <= kLongestPtsStepMs && timing->dueMs + stepMs > due)
                due = timing->dueMs + stepMs;
        }
    }
    timing->dueMs = due;
    timing->pts = pts;
    return due;
}

bool StartDvbSubtitleReader(const DvbSubStream& wanted)
{
    StopDvbSubtitleReader();
    if (!OpenFilter(wanted.pid))
        return false;
    stream = wanted;
    ReaderState* state = new ReaderState;
    DvbSubReset(&state->decoder, wanted.compositionPage, wanted.ancillaryPage);
    DvbSubAssemblerReset(&state->assembler);
    stopRequested = false;
    if (pthread_create(&thread, nullptr, ReadingThread, state) != 0) {
        LogPrintf("TezoApp: DVB subtitles: could not start the reading thread\n");
        delete state;
        CloseFilter();
        return false;
    }
    threadStarted = true;
    LogPrintf("TezoApp: DVB subtitles started %x, page %d\n", wanted.pid, wanted.compositionPage);
    return true;
}

void StopDvbSubtitleReader()
{
    if (threadStarted) {
        stopRequested = true;
        if (!Wake(wakePipe))
            LogPrintf("TezoApp: DVB subtitles: could not wake the reading thread\n");
        pthread_join(thread, nullptr);
        threadStarted = false;
        LogPrintf("TezoApp: DVB subtitles stopped %x\n", stream.pid);
    }
    if (descriptor != -1)
        DemuxStop(descriptor);
    CloseFilter();
    std::lock_guard<std::mutex> hold(queueLock);
    while (queueCount > 0)
        DropOldest();
}

bool DisplaySetQueued()
{
    return queueCount.load(std::memory_order_relaxed) > 0;
}

DvbSubTake TakeDueDisplaySet(int64_t nowMs, DvbSubDisplaySet* set)
{
    std::lock_guard<std::mutex> hold(queueLock);
    if (queueCount == 0 || queue[queueHead].dueMs > nowMs)
        return DvbSubTake::kNone;
    DvbSubSwapSets(set, &queue[queueHead].set);
    DropOldest();
    return DvbSubTake::kTaken;
}
