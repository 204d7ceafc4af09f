// The framebuffer device: open and map the OSD, switch the console to graphics, and the
// pixel operations, each kept inside the mapped screen.
#include "display/framebuffer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/kd.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "platform/fbdev.h"
#include "platform/log.h"
#include "platform/paths.h"

// Null pointers and fd -1 let Close run on an object that was never opened: every release step
// checks for them first.
FrameBuffer::FrameBuffer()
    : library(nullptr),
      cacheManager(nullptr),
      sbitCache(nullptr),
      currentGlyph(nullptr),
      currentChar(-1),
      currentIndex(0),
      imageType(),
      face(nullptr),
      previousGlyph(0),
      useKerning(0),
      italic(0),
      fd(-1),
      lineLength(0),
      mappedLength(0),
      varInfo(),
      fontPath(),
      screen(nullptr)
{
}

FrameBuffer::~FrameBuffer()
{
    Close();
}

void FrameBuffer::Open(const char* fontFile)
{
    // A longer font path is cut to fit, and the copy always ends in a terminator.
    std::strncpy(fontPath, fontFile, sizeof fontPath - 1);
    fontPath[sizeof fontPath - 1] = '\0';
    mappedLength = 0;

    const char* failedStep = nullptr;
    fb_fix_screeninfo fixInfo;
    fd = FbOpen();
    if (fd < 0) {
        failedStep = TEZO_FB_PATH;
    } else if (FbGetVarInfo(fd, &varInfo) != 0) {
        failedStep = "FBIOGET_VSCREENINFO";
    } else if (FbGetFixInfo(fd, &fixInfo) != 0) {
        failedStep = "FBIOGET_FSCREENINFO";
    } else {
        lineLength = static_cast<int>(fixInfo.line_length);
        mappedLength = fixInfo.smem_len;
        void* mapping = FbMap(fd, mappedLength);
        if (mapping == MAP_FAILED)
            failedStep = "mmap";
        else
            screen = static_cast<unsigned char*>(mapping);
    }
    // After any failure, fd is -1 and screen is null, so every pixel operation returns without
    // touching memory.
    if (failedStep != nullptr) {
        std::perror(failedStep);
        if (fd >= 0)
            close(fd);
        fd = -1;
        screen = nullptr;
        LogPrintf("framebuffer not available.\n");
        return;
    }
    // On failure SetUpFont has already unmapped the screen, and the console keeps its mode.
    if (SetUpFont() != 0)
        return;
    SetConsoleGraphics();
}

void FrameBuffer::Close()
{
    ReleaseFont();
    ReleaseScreen();
    if (fd >= 0)
        close(fd);
    fd = -1;
}

bool FrameBuffer::ScreenCutShort()
{
    // This is false when nothing is mapped; otherwise it is true when FbMappingIntact rejects the
    // mapping for fd.
    return screen != nullptr && !FbMappingIntact(fd, mappedLength);
}

int FrameBuffer::ReadColourMap(ColourMapEntry map[256])
{
    return screen != nullptr ? FbGetColourMap(fd, map) : -1;
}

void FrameBuffer::ReleaseScreen()
{
    if (screen != nullptr)
        FbUnmap(screen, mappedLength);
    screen = nullptr;
}

// Leaves the console in graphics mode for good, so its text never shows through the OSD.
void FrameBuffer::SetConsoleGraphics()
{
    const int console = open(RootedPath(TEZO_VC_PATH).c_str(), O_RDWR);
    if (console < 0)
        return;
    if (ioctl(console, KDSETMODE, KD_GRAPHICS) < 0)
        LogPrintf("FB: setting /dev/vc/0 status failed.");
    close(console);
}

// The start of screen row y, or null when the row is off the screen or outside the mapping.
unsigned char* FrameBuffer::RowStart(int y)
{
    if (screen == nullptr || y < 0 || y >= kScreenHeight || lineLength <= 0)
        return nullptr;
    // A row that ends past the mapping counts as missing. With lineLength 720 and a 414000-byte
    // mapping, row 575 ends at 414720 and gets null.
    const unsigned long rowEnd = (static_cast<unsigned long>(y) + 1) * static_cast<unsigned>(lineLength);
    if (rowEnd > mappedLength)
        return nullptr;
    return screen + static_cast<unsigned long>(y) * static_cast<unsigned>(lineLength);
}

void FrameBuffer::FillRect(int x, int y, int width, int height, int colour)
{
    // Wide arithmetic: the layout can hand over sums near the int range.
    const long long left = std::max<long long>(x, 0);
    // Fills are clipped to lineLength, not kScreenWidth, so they can reach the whole line.
    const long long right = std::min<long long>(static_cast<long long>(x) + width, lineLength);
    if (left >= right)
        return;
    const long long bottom = static_cast<long long>(y) + height;
    // Rows are clipped to the screen height here; RowStart skips rows outside the mapping.
    for (long long row = std::max<long long>(y, 0); row < bottom && row < kScreenHeight; row++) {
        unsigned char* start = RowStart(static_cast<int>(row));
        if (start != nullptr)
            std::memset(start + left, static_cast<unsigned char>(colour), static_cast<size_t>(right - left));
    }
}

void FrameBuffer::ClearRow(int y)
{
    unsigned char* start = RowStart(y);
    if (start != nullptr)
        std::memset(start, 0, static_cast<size_t>(std::min(kScreenWidth, lineLength)));
}

void FrameBuffer::PutIndexedRow(int x, int y, const uint8_t* indices, const int16_t colours[256], int count)
{
    unsigned char* start = RowStart(y);
    if (start == nullptr)
        return;
    // Columns are clipped to the screen width and the line; columns left of 0 are skipped, and
    // indices are read at column - x.
    const long long right = std::min<long long>(static_cast<long long>(x) + count, std::min(kScreenWidth, lineLength));
    // Without a branch: subtitles mix see-through and drawn pixels too finely to predict.
    for (long long column = std::max(x, 0); column < right; column++) {
        const unsigned colour = static_cast<uint16_t>(colours[indices[column - x]]);
        const unsigned keep = (colour >> 8) & 0xFF;  // 0xFF for a colour below 0, else 0
        // Entry 5 gives keep 0, and the pixel becomes 5. kLeavePixel (-1) turns into 0xFFFF, which
        // gives keep 0xFF, so the pixel stays as it was.
        start[column] = static_cast<unsigned char>((start[column] & keep) | (colour & ~keep & 0xFF));
    }
}

unsigned char FrameBuffer::ReadPixel(int x, int y)
{
    const unsigned char* start = RowStart(y);
    // Reads outside the screen or the mapping return 0.
    if (start == nullptr || x < 0 || x >= lineLength)
        return 0;
    return start[x];
}
