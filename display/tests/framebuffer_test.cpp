// The framebuffer device: opening and its failures, the console switch, and the pixel
// operations with their clipping.
#include "display/framebuffer.h"
#include "display/tests/display_fixture.h"

#include <climits>
#include <gtest/gtest.h>

namespace {

// The 800 given to OpenDisplay comes back as lineLength while xres stays 720, so rows are 800
// bytes apart and the mapping is 800 x 576 = 460800 bytes.
TEST(FrameBufferOpen, MapsTheOsdFileWithItsLineLength)
{
    OpenDisplay display(800);
    ASSERT_NE(nullptr, display.fb.screen);
    EXPECT_EQ("", display.openLog);
    EXPECT_EQ(800, display.fb.lineLength);
    EXPECT_EQ(800u * 576, display.fb.mappedLength);
    EXPECT_EQ(720u, display.fb.varInfo.xres);
    EXPECT_STREQ(kFontPath, display.fb.fontPath);
}

// Each case builds a fresh root. The first two fail at the device and end with "framebuffer not
// available". The last two pass the device but fail at FreeType's face lookup, with its error code
// in the log.
TEST(FrameBufferOpen, FailuresLeaveNoScreenAndSayWhy)
{
    struct Case {
        const char* name;
        std::function<void(const TestRoot&)> prepare;
        const char* log;
    };
    const Case cases[] = {
        {"device missing", [](const TestRoot&) {},
         "/dev/fb/0: No such file or directory\nframebuffer not available.\n"},
        {"device is not a screen", [](const TestRoot& root) { root.WriteFile("/dev/fb/0", std::string(8192, 'x')); },
         "FBIOGET_VSCREENINFO: Invalid argument\nframebuffer not available.\n"},
        {"font file missing", [](const TestRoot& root) { PrepareDisplayRoot(root, 720, false); },
         " failed: cannot open resource[FONT] <FTC_Manager_Lookup_Face failed with Errorcode 0x01>\n"},
        {"font file is no font",
         [](const TestRoot& root) {
             PrepareDisplayRoot(root, 720, false);
             root.WriteFile(kFontPath, "not a font");
         },
         " failed: unknown file format[FONT] <FTC_Manager_Lookup_Face failed with Errorcode 0x02>\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestRoot root;
        c.prepare(root);
        // A new FrameBuffer per case, and the Close at the end of the loop, show that Close is
        // allowed after a failed Open.
        FrameBuffer fb;
        EXPECT_EQ(c.log, CaptureLog([&] { fb.Open(kFontPath); }));
        EXPECT_EQ(nullptr, fb.screen);
        EXPECT_EQ(nullptr, fb.library);

        // Without a screen every operation is harmless and silent.
        int width = -1, tallest = -1, deepest = -1;
        // The -1 start values make the later sum check show that MeasureText wrote its outputs
        // even without a screen. ReadPixel and RenderChar are both expected to return 0.
        EXPECT_EQ("", CaptureLog([&] {
                      fb.FillRect(0, 0, 720, 576, 5);
                      fb.ClearRow(10);
                      EXPECT_EQ(0, fb.ReadPixel(10, 10));
                      fb.MeasureText(20, U"Tezo", &width, &tallest, &deepest);
                      fb.DrawText(U"Tezo", 10, 100, 720, 20, 31);
                      EXPECT_EQ(0, fb.RenderChar('T', 10, 100, 720, 31));
                  }));
        EXPECT_EQ(0, width + tallest + deepest);
        fb.Close();
    }
}

TEST(FrameBufferOpen, ConsoleSwitchIsSilentWithoutConsoleAndLoggedWhenRefused)
{
    {
        OpenDisplay display;
        EXPECT_EQ("", display.openLog) << "no /dev/vc/0: nothing to say";
    }
    TestRoot root;
    PrepareDisplayRoot(root, 720);
    // An empty regular file stands where the console would be, so opening it works but the mode
    // switch fails.
    root.WriteFile("/dev/vc/0", "");  // not a console: KDSETMODE fails
    FrameBuffer fb;
    // This message is expected without a trailing newline, unlike the failure messages in the
    // previous test.
    EXPECT_EQ("FB: setting /dev/vc/0 status failed.", CaptureLog([&] { fb.Open(kFontPath); }));
    EXPECT_NE(nullptr, fb.screen) << "a refused console switch does not stop the display";
}

// After the second Close, fd must still be -1 and screen null.
TEST(FrameBufferOpen, CloseTwiceIsHarmless)
{
    OpenDisplay display;
    display.fb.Close();
    display.fb.Close();
    EXPECT_EQ(nullptr, display.fb.screen);
    EXPECT_EQ(-1, display.fb.fd);
}

TEST(FrameBufferPixels, RowsAreAddressedWithTheLineLength)
{
    OpenDisplay display(800);
    // The whole mapping gets 7, including columns 720 to 799 past the visible width.
    std::fill(display.fb.screen, display.fb.screen + display.fb.mappedLength, 7);
    display.fb.ClearRow(3);
    for (int x = 0; x < 800; x++) {
        // ClearRow zeroes only the 720 visible columns. Rows 2 and 4 keep 7, which shows that row
        // 3 starts at 3 * 800 and not 3 * 720.
        ASSERT_EQ(x < 720 ? 0 : 7, display.Pixel(x, 3)) << "column " << x;
        ASSERT_EQ(7, display.Pixel(x, 2));
        ASSERT_EQ(7, display.Pixel(x, 4));
    }
    // This covers columns 10 to 12 of rows 5 and 6. Offset 6 * 800 + 12 = 4812 is its last pixel,
    // and 4813 lies just outside.
    display.fb.FillRect(10, 5, 3, 2, 42);
    EXPECT_EQ(42, display.fb.screen[5 * 800 + 10]);
    EXPECT_EQ(42, display.fb.screen[6 * 800 + 12]);
    EXPECT_EQ(7, display.fb.screen[6 * 800 + 13]);
    EXPECT_EQ(42, display.fb.ReadPixel(12, 6));
    EXPECT_EQ(7, display.fb.ReadPixel(13, 6));
}

// Every case runs on an exactly sized heap screen, so a write outside it is a sanitizer error;
// the expected rectangle is what must change, nothing else may.
TEST(FrameBufferPixels, FillRectClipsAtEveryEdgeWithoutWrapping)
{
    struct Case {
        const char* name;
        int x, y, width, height;
        int left, top, right, bottom;  // expected change, right/bottom exclusive; empty if equal
    };
    const int W = 720, H = 576;
    const Case cases[] = {
        {"inside", 10, 20, 5, 3, 10, 20, 15, 23},
        {"zero width", 10, 20, 0, 3, 0, 0, 0, 0},
        {"zero height", 10, 20, 5, 0, 0, 0, 0, 0},
        {"negative sizes", 10, 20, -5, -3, 0, 0, 0, 0},
        {"left edge", -4, 30, 10, 2, 0, 30, 6, 32},
        {"right edge", W - 3, 30, 10, 2, W - 3, 30, W, 32},
        {"top edge", 100, -5, 4, 7, 100, 0, 104, 2},
        {"bottom edge", 100, H - 2, 4, 7, 100, H - 2, 104, H},
        {"all edges", -10, -10, W + 20, H + 20, 0, 0, W, H},
        {"far left", -50, 10, 20, 2, 0, 0, 0, 0},
        {"far below", 10, H + 10, 5, 5, 0, 0, 0, 0},
        {"sizes near the int range", INT_MAX - 1, INT_MAX - 1, INT_MAX, INT_MAX, 0, 0, 0, 0},
        {"from far negative", INT_MIN, INT_MIN, INT_MAX, INT_MAX, 0, 0, 0, 0},
    };
    OpenDisplay display;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh screen filled with 1 per case means any 9 found was written by this FillRect
        // alone.
        HeapScreen heap(&display.fb, W, H, 1);
        display.fb.FillRect(c.x, c.y, c.width, c.height, 9);
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++) {
                const bool inside = x >= c.left && x < c.right && y >= c.top && y < c.bottom;
                ASSERT_EQ(inside ? 9 : 1, heap.pixels[y * W + x]) << "pixel " << x << "," << y;
            }
    }
}

TEST(FrameBufferPixels, RowsOutsideTheScreenOrTheMappingAreSkipped)
{
    OpenDisplay display;
    {
        // A mapping shorter than the screen: only its rows exist.
        HeapScreen heap(&display.fb, 720, 10, 1);
        display.fb.FillRect(0, 0, 720, 576, 9);
        display.fb.ClearRow(9);
        display.fb.ClearRow(10);
        EXPECT_EQ(0, display.fb.ReadPixel(0, 10));
        EXPECT_EQ(9, heap.pixels[8 * 720]);
        EXPECT_EQ(0, heap.pixels[9 * 720 + 719]);
    }
    {
        // A line shorter than 720: ClearRow stops at the line's end.
        HeapScreen heap(&display.fb, 700, 576, 1);
        // The last row is cleared only up to column 699. The row above keeps its 1 in that column.
        display.fb.ClearRow(575);
        EXPECT_EQ(0, heap.pixels[575 * 700 + 699]);
        EXPECT_EQ(1, heap.pixels[574 * 700 + 699]);
    }
    HeapScreen heap(&display.fb, 720, 576, 1);
    // Rows just outside the screen and at both ends of the int range leave every pixel at its fill
    // of 1. Reads outside on each side return 0.
    for (int y : {-1, 576, INT_MIN, INT_MAX})
        display.fb.ClearRow(y);
    EXPECT_EQ(std::vector<uint8_t>(720 * 576, 1), heap.pixels);
    for (auto xy : {std::pair<int, int>{-1, 0}, {720, 0}, {0, -1}, {0, 576}})
        EXPECT_EQ(0, display.fb.ReadPixel(xy.first, xy.second));
}

TEST(FrameBufferPixels, GlyphsAreClippedAtEveryEdgeWithoutWrapping)
{
    OpenDisplay display;
    HeapScreen heap(&display.fb, 720, 576, 0);
    FrameBuffer& fb = display.fb;

    // Left: a text starting left of column 0 shows its right part, nothing wraps to row ends.
    fb.DrawText(U"WW", -20, 100, 720, 46, 31);
    bool leftInk = false;
    for (int y = 60; y < 110; y++) {
        leftInk = leftInk || FirstInk(fb, y, 0, 20) != -1;
        // Columns 600 to 719 are where pixels cut off at the left would land if they wrapped onto
        // the end of the previous row.
        ASSERT_EQ(-1, FirstInk(fb, y, 600, 720)) << "wrapped into the end of row " << y;
    }
    EXPECT_TRUE(leftInk);

    // Right: the limit lies beyond the line, so glyphs run over the edge and are cut there.
    fb.DrawText(U"WW", 700, 300, 1000, 46, 31);
    bool rightInk = false;
    for (int y = 260; y < 310; y++) {
        rightInk = rightInk || FirstInk(fb, y, 700, 720) != -1;
        ASSERT_EQ(-1, FirstInk(fb, y, 0, 100)) << "wrapped into the start of row " << y;
    }
    EXPECT_TRUE(rightInk);

    // Top and bottom: baselines that put rows above 0 and below 575.
    fb.DrawText(U"Wg", 300, 10, 720, 46, 31);
    fb.DrawText(U"Wg", 300, 580, 720, 46, 31);
    // Baselines 10 and 580 put part of each text on the screen. Baselines -200 and 2000 put all of
    // it off screen, and those calls must still write nothing out of range.
    fb.DrawText(U"Wg", 300, -200, 720, 46, 31);
    fb.DrawText(U"Wg", 300, 2000, 720, 46, 31);
    EXPECT_NE(-1, FirstInk(fb, 0, 300, 400));
    EXPECT_NE(-1, FirstInk(fb, 575, 300, 400));
}

}  // namespace
