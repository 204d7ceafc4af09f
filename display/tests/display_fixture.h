// Test fixtures for the display: a receiver root with the project's font and an OSD file,
// an opened FrameBuffer on it, and a heap screen that lets the sanitizer watch every access.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "display/framebuffer.h"
#include "tests/support/test_root.h"

extern const char* const kFontPath;

// Prepares the root: the font at kFontPath (unless withFont is false) and an OSD file of
// the given line length at /dev/fb/0.
void PrepareDisplayRoot(const TestRoot& root, int lineLength, bool withFont = true);

// Runs action and returns what it wrote to standard error.
std::string CaptureLog(const std::function<void()>& action);

// A FrameBuffer opened on a fresh root; openLog holds what Open logged.
struct OpenDisplay {
    explicit OpenDisplay(int lineLength = kScreenWidth);
    uint8_t Pixel(int x, int y) const { return fb.screen[y * fb.lineLength + x]; }
    std::vector<uint8_t> Pixels() const { return std::vector<uint8_t>(fb.screen, fb.screen + fb.mappedLength); }
    void Erase() { std::fill(fb.screen, fb.screen + fb.mappedLength, 0); }

    TestRoot root;
    FrameBuffer fb;
    std::string openLog;
};

// Puts an exactly sized heap buffer of `rows` rows in place of the mapping while it lives.
class HeapScreen {
public:
    HeapScreen(FrameBuffer* fb, int lineLength, int rows, uint8_t fill);
    ~HeapScreen();
    HeapScreen(const HeapScreen&) = delete;
    HeapScreen& operator=(const HeapScreen&) = delete;

    std::vector<uint8_t> pixels;

private:
    FrameBuffer* fb_;
    unsigned char* savedScreen_;
    int savedLineLength_;
    unsigned savedMappedLength_;
};

// Columns of row y between x0 and x1 (exclusive) that hold a non-zero pixel: first and last,
// or -1 when there are none.
int FirstInk(const FrameBuffer& fb, int y, int x0, int x1);
int LastInk(const FrameBuffer& fb, int y, int x0, int x1);
