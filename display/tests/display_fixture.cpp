// Test fixtures for the display.
#include "display/tests/display_fixture.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

#include "platform/osd_file.h"

// Builds a throwaway receiver root for display tests, holding an OSD file at /dev/fb/0 and,
// optionally, a font, then opens a FrameBuffer on it while capturing standard error. HeapScreen
// temporarily points that FrameBuffer at a heap vector and restores the saved mapping fields on
// destruction. FirstInk and LastInk scan one row for non-zero pixels. kFontPath is relative to the
// test root, not to the host.
const char* const kFontPath = "/share/fonts/pakenham.ttf";

namespace {
// The font is a symbolic link to the host's DejaVu Sans, so tests that draw text need that file
// installed.
const char* const kDebianFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
}

void PrepareDisplayRoot(const TestRoot& root, int lineLength, bool withFont)
{
    root.MakeDirs("/dev/fb");
    ASSERT_EQ(0, CreateOsdFile(root.Path("/dev/fb/0").c_str(), lineLength));
    if (withFont) {
        root.MakeDirs("/share/fonts");
        std::filesystem::create_symlink(kDebianFont, root.Path(kFontPath));
    }
}

std::string CaptureLog(const std::function<void()>& action)
{
    testing::internal::CaptureStderr();
    action();
    return testing::internal::GetCapturedStderr();
}

OpenDisplay::OpenDisplay(int lineLength)
{
    PrepareDisplayRoot(root, lineLength);
    // Open's stderr output is kept in openLog so a failed open can be reported with its reason.
    openLog = CaptureLog([this] { fb.Open(kFontPath); });
    if (fb.screen == nullptr)
        ADD_FAILURE() << "display did not open: " << openLog;
}

// The three mapping fields are saved before they are overwritten. The HeapScreen must not outlive
// the FrameBuffer it points at.
HeapScreen::HeapScreen(FrameBuffer* fb, int lineLength, int rows, uint8_t fill)
    : pixels(static_cast<size_t>(lineLength) * rows, fill),
      fb_(fb),
      savedScreen_(fb->screen),
      savedLineLength_(fb->lineLength),
      savedMappedLength_(fb->mappedLength)
{
    fb->screen = pixels.data();
    fb->lineLength = lineLength;
    fb->mappedLength = static_cast<unsigned>(pixels.size());
}

HeapScreen::~HeapScreen()
{
    fb_->screen = savedScreen_;
    fb_->lineLength = savedLineLength_;
    fb_->mappedLength = savedMappedLength_;
}

int FirstInk(const FrameBuffer& fb, int y, int x0, int x1)
{
    // There are no bounds checks, so y, x0 and x1 must lie within the screen and line length.
    for (int x = x0; x < x1; x++)
        if (fb.screen[y * fb.lineLength + x] != 0)
            return x;
    return -1;
}

int LastInk(const FrameBuffer& fb, int y, int x0, int x1)
{
    for (int x = x1 - 1; x >= x0; x--)
        if (fb.screen[y * fb.lineLength + x] != 0)
            return x;
    return -1;
}
