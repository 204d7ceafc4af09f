// Teletext reception: the demultiplexer filter, the reading thread and the variables
// through which the display chooses its page and learns the subpage on air.
#pragma once
#include <atomic>
#include <cstdint>
#include <pthread.h>

// Single words read across threads without a lock.
extern std::atomic<int> teletextPid;       // -1 when none
extern std::atomic<int> selectedPage;      // the page the display shows
extern std::atomic<int> displayedSubPage;  // its subpage on air, written by the reading thread
extern std::atomic<int> receiving;         // 1 while the reading thread runs
extern std::atomic<int> demuxReadFailed;   // a read failed since the device was last set up

// The PTS of the PES packet that last brought the selected page, as PTS / 4 (44 us steps) so
// that the render thread reads it as one word; kNoPagePts without one.
extern std::atomic<uint32_t> selectedPagePts;
const uint32_t kNoPagePts = 0xFFFFFFFF;
inline uint32_t PackPagePts(bool has, int64_t pts)
{
    return has ? uint32_t(pts >> 2) : kNoPagePts;
}
inline int64_t UnpackPagePts(uint32_t packed)
{
    return packed == kNoPagePts ? -1 : int64_t(packed) << 2;
}

// Owned by the main thread.
extern int demuxFd;
extern int starting;
extern pthread_t readerThread;
extern bool readerThreadStarted;

// Written by the reading thread only (and reset by ResetReception once it is joined).
extern int lastHeaderPage;
extern int currentPage[9];     // per magazine 1-8, -1 when none
extern int currentSubPage[9];  // -1 when none or not to be stored

int InitTeletext();
// Empties the page store and forgets the stream: PID, last header, current pages and the kinds
// of bit error told. Only while the reading thread is stopped.
void ResetReception();
int OpenDemux();
int StartReader();
int StopReader();
int StopTeletext();
void StartTeletext(int pid);
void* TeletextThread(void* unused);
