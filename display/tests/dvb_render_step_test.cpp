// DVB subtitle display sets on a real OSD file: drawn in the colour map's entries, replacing
// the previous set, removed by an empty set or the time-out, and never over enigma's windows.
#include <gtest/gtest.h>

#include <memory>

#include "daemon/settings.h"
#include "daemon/tezo_app.h"
#include "display/framebuffer.h"
#include "display/tests/renderer_fixture.h"
#include "dvbsub/reception.h"
#include "tests/support/set_clock.h"

namespace {

// The virtual receiver's colour map holds a 6 x 6 x 6 cube: pure red is entry 212.
const int kRedEntry = 212;
const DvbSubColour kRed = 0xFF0000FF;

// One set of one region: a bar of opaque red with a transparent pixel in every other column,
// w x h at (x, y) on an SD display.
std::unique_ptr<DvbSubDisplaySet> Bar(int x, int y, int width, int height, int timeOut = 0)
{
    std::unique_ptr<DvbSubDisplaySet> set(new DvbSubDisplaySet);
    set->timeOut = timeOut;
    set->regionCount = 1;
    DvbSubShownRegion& region = set->regions[0];
    region.x = x;
    region.y = y;
    region.width = width;
    region.height = height;
    region.depth = 2;
    region.palette[0] = 0;
    region.palette[1] = kRed;
    for (int i = 0; i < width * height; i++)
        region.pixels.push_back(i % 2 == 0 ? 1 : 0);
    return set;
}

class DvbRenderStep : public Renderer {
protected:
    void Show(const DvbSubDisplaySet& set, int64_t nowMs = MonotonicMs()) { app_->ShowDvbDisplaySet(set, nowMs); }
    uint8_t Pixel(int x, int y) const { return app_->display->ReadPixel(x, y); }
};

TEST_F(DvbRenderStep, EachSetReplacesThePreviousAndAnEmptyOneClears)
{
    Show(*Bar(100, 480, 40, 10));
    EXPECT_EQ(Pixel(100, 480), kRedEntry);
    EXPECT_EQ(Pixel(101, 480), 0) << "transparent pixels are left alone";
    EXPECT_EQ(Pixel(139, 489), 0);
    EXPECT_EQ(Pixel(138, 489), kRedEntry);
    EXPECT_EQ(CountColour(kRedEntry), 20 * 10);

    Show(*Bar(300, 100, 10, 4));
    EXPECT_EQ(CountColour(kRedEntry, 470, 575), 0) << "the previous set is erased";
    EXPECT_EQ(CountColour(kRedEntry), 5 * 4);

    Show(DvbSubDisplaySet());
    EXPECT_EQ(CountColour(kRedEntry), 0);
}

TEST_F(DvbRenderStep, TheTimeOutRemovesTheSubtitle)
{
    SetClock clock(1000000);
    Show(*Bar(100, 480, 40, 10, 3), clock.Now());
    clock.Advance(2000);
    EXPECT_EQ(app_->DvbRenderStep(), 0) << "a second of its time-out is left";
    EXPECT_GT(CountColour(kRedEntry), 0);
    clock.Advance(1000);
    EXPECT_EQ(app_->DvbRenderStep(), 1);
    EXPECT_EQ(CountColour(kRedEntry), 0);
    EXPECT_EQ(app_->DvbRenderStep(), 0) << "removed once";
}

// Its own red at the probed column is no window of enigma's; a menu pixel is, even in the
// subtitle's own red when it lies outside the subtitle.
TEST_F(DvbRenderStep, StaysOffEnigmasWindowsButNotOffItsOwnColours)
{
    Show(*Bar(170, 290, 40, 20));
    ASSERT_EQ(Pixel(180, 300), kRedEntry);
    Show(*Bar(170, 290, 20, 20));
    EXPECT_EQ(CountColour(kRedEntry), 10 * 20) << "the next set replaces its own subtitle";

    FrameBuffer* fb = app_->display;
    uint8_t& menu = fb->screen[300 * fb->lineLength + 180];
    Show(*Bar(100, 480, 100, 10));
    ASSERT_EQ(Pixel(180, 480), kRedEntry);
    menu = kRedEntry;  // enigma's menu, in the same red
    Show(*Bar(100, 400, 40, 10));
    EXPECT_EQ(CountColour(kRedEntry), 50 * 10 + 1) << "nothing drawn while enigma's window is up";

    // A subtitle under a menu that opened over it is erased once the menu has gone.
    menu = 0;
    Show(*Bar(170, 290, 40, 20));
    menu = 5;
    Show(DvbSubDisplaySet());
    app_->DvbRenderStep();
    EXPECT_EQ(CountColour(kRedEntry), 20 * 20 - 1);
    menu = 0;
    app_->DvbRenderStep();
    EXPECT_EQ(CountColour(kRedEntry), 0);
}

TEST_F(DvbRenderStep, DisableFlagErasesButDrawsNothing)
{
    Show(*Bar(100, 480, 40, 10));
    root_.WriteFile("/tmp/.Tezo_Disable", "");
    Show(*Bar(100, 400, 40, 10));
    EXPECT_EQ(CountColour(kRedEntry), 0);
    EXPECT_EQ(app_->bandTop, 576) << "nothing drawn, nothing to erase later";
}

}  // namespace
