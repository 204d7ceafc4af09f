// Reception of the teletext PID: the demultiplexer's PES filter and the reading thread
// that feeds every 184-byte block through the packet steps.
#include "teletext/acquisition.h"

#include <cstdio>
#include <cstdlib>
#include <pthread.h>
#include <unistd.h>

#include "platform/demux.h"
#include "platform/log.h"
#include "teletext/bit_error_log.h"
#include "teletext/packet_steps.h"
#include "teletext/page_store.h"

namespace {

const unsigned long kDemuxBufferSize = 65536;
// What piled up while the thread waited is taken in one read, up to this many blocks.
const int kBlocksPerRead = 16;
// A device that keeps failing (the demultiplexer went away) must not be read, and logged,
// as fast as the processor goes; a single failure such as an overflow is retried at once.
const int kFailuresBeforePause = 10;
const useconds_t kFailedReadPauseUs = 100000;
const int kFirstSelectedPage = 0x199;
int initialised = 0;

// Cancellation may only strike in the blocking read or at the loop top: everything else
// runs with it switched off, so the thread can never die holding the store mutex.
void SetCancellation(int state)
{
    int previous;
    pthread_setcancelstate(state, &previous);
}

// The reading thread's working memory: the page each magazine is sending and the last read.
// It lives on the heap and is freed by the cancellation handler, because a cancelled
// thread's frames are unwound without their epilogues, which leaves stack arrays marked
// unusable for the address sanitizer.
struct ReaderState {
    MagazineBuffers buffers;
    uint8_t blocks[kBlocksPerRead * kBlockBytes];
    int failedReads;  // in a row that returned nothing
};

void ReadAndHandleBlocks(ReaderState* state)
{
    SetCancellation(PTHREAD_CANCEL_ENABLE);
    if (state->failedReads >= kFailuresBeforePause)
        usleep(kFailedReadPauseUs);
    const ssize_t length = DemuxRead(demuxFd, state->blocks, sizeof state->blocks);
    SetCancellation(PTHREAD_CANCEL_DISABLE);
    state->failedReads = length > 0 ? 0 : state->failedReads + 1;
    if (length <= 0)
        demuxReadFailed = 1;
    HandleTeletextRead(state->blocks, length, &state->buffers);
}

}  // namespace

void ResetReception()
{
    ClearPageStore();
    ForgetBitErrors();
    selectedPagePts = kNoPagePts;
    teletextPid = -1;
    lastHeaderPage = -1;
    for (int magazine = 0; magazine <= 8; magazine++)
        currentPage[magazine] = currentSubPage[magazine] = -1;
}

int InitTeletext()
{
    if (initialised)
        return 0;
    initialised = 1;
    // The record index and magazine slots are static and so start zeroed; writing them
    // again would only make the whole index resident.
    ResetReception();
    demuxFd = -1;
    teletextPid = -1;
    readerThreadStarted = false;
    receiving = 0;
    starting = 0;
    return 1;
}

int OpenDemux()
{
    demuxFd = DemuxOpen();
    if (demuxFd < 0) {
        demuxFd = -1;
        perror("TezoApp: <open DMX>");
        return 0;
    }
    if (DemuxSetBufferSize(demuxFd, kDemuxBufferSize) < 0) {
        perror("TezoApp: <DMX_SET_BUFFERSIZE>");
        return 0;
    }
    LogPrintf("TezoApp: initialized\n");
    return 1;
}

int StartReader()
{
    if (teletextPid == -1)
        return 0;
    starting = 1;
    // A device that failed reads may have gone away (a driver reload, a restarted receiver):
    // its descriptor would never deliver again, so the restart opens it afresh.
    if (demuxFd != -1 && demuxReadFailed) {
        DemuxClose(demuxFd);
        demuxFd = -1;
    }
    demuxReadFailed = 0;
    if (demuxFd == -1)
        OpenDemux();
    if (DemuxSetPesFilter(demuxFd, teletextPid) < 0) {
        LogPrintf("TezoApp: <DMX_SET_PES_FILTER>");
        starting = 0;
        return 0;
    }
    // Set before the thread exists: a stop that comes before the thread first runs must
    // find it set, and must leave it cleared.
    receiving = 1;
    if (pthread_create(&readerThread, nullptr, TeletextThread, nullptr) != 0) {
        LogPrintf("TezoApp: <pthread_create>");
        receiving = 0;
        starting = 0;
        return 0;
    }
    readerThreadStarted = true;
    LogPrintf("TezoApp: service started %x\n", teletextPid.load());
    starting = 0;
    return 1;
}

int StopReader()
{
    if (readerThreadStarted) {
        if (pthread_cancel(readerThread) != 0) {
            LogPrintf("TezoApp: <pthread_cancel>");
            return 0;
        }
        if (pthread_join(readerThread, nullptr) != 0) {
            LogPrintf("TezoApp: <pthread_join>");
            return 0;
        }
        // A joined thread must never be cancelled or joined again.
        readerThreadStarted = false;
    }
    if (demuxFd != -1)
        DemuxStop(demuxFd);
    LogPrintf("TezoApp: stopped service %x\n", teletextPid.load());
    return 1;
}

int StopTeletext()
{
    if (receiving == 0)
        return 1;
    receiving = 0;
    return StopReader();
}

void StartTeletext(int pid)
{
    if (pid == teletextPid) {
        if (!starting && !receiving)
            StartReader();
        return;
    }
    StopTeletext();
    ResetReception();
    teletextPid = pid;
    selectedPage = kFirstSelectedPage;
    StartReader();
}

void* TeletextThread(void*)
{
    SetCancellation(PTHREAD_CANCEL_DISABLE);
    LogPrintf("TezoApp: running thread...(%03x)\n", teletextPid.load());
    if (nice(3) == -1) {
        // Staying at normal priority is harmless; nothing to report.
    }
    ReaderState* state = static_cast<ReaderState*>(calloc(1, sizeof(ReaderState)));
    if (!state)
        return nullptr;
    pthread_cleanup_push(free, state);
    while (true) {
        SetCancellation(PTHREAD_CANCEL_ENABLE);
        pthread_testcancel();
        SetCancellation(PTHREAD_CANCEL_DISABLE);
        if (receiving == 0)
            continue;
        ReadAndHandleBlocks(state);
    }
    pthread_cleanup_pop(1);
    return nullptr;
}
