// The reception variables shared by the reading thread, the render thread and the main thread.
#include <atomic>

#include "teletext/acquisition.h"

std::atomic<int> teletextPid{-1};
std::atomic<int> selectedPage{0};
std::atomic<int> displayedSubPage{0};
std::atomic<int> receiving{0};
std::atomic<int> demuxReadFailed{0};
std::atomic<uint32_t> selectedPagePts{kNoPagePts};

int demuxFd = -1;
int starting = 0;
pthread_t readerThread;
bool readerThreadStarted = false;

int lastHeaderPage = -1;
int currentPage[9] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};
int currentSubPage[9] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};
