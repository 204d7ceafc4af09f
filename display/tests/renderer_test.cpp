// The renderer on a real OSD file: capture, layout, erase, and staying off enigma's windows.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "daemon/enigma_status.h"
#include "daemon/settings.h"
#include "daemon/tezo_app.h"
#include "display/framebuffer.h"
#include "display/tests/renderer_fixture.h"
#include "platform/clock.h"
#include "platform/osd_file.h"
#include "platform/presentation_clock.h"
#include "teletext/acquisition.h"
#include "teletext/page_store.h"
#include "tests/support/process.h"

namespace {

const int kPage = kRendererPage;

// The virtual receiver's colour map holds a 6 x 6 x 6 cube: pure yellow and cyan are there.
const int kYellowEntry = 242;
const int kCyanEntry = 67;

TEST_F(Renderer, TeletextColoursDrawEachSpeakerInTheNearestPaletteEntry)
{
    SetRow(rows_, 20, "DSS\x03Yellow words");
    SetRow(rows_, 22,
           std::string("DSS\x06"
                       "Cyan \x07"
                       "white \0"
                       "black",
                       22));
    const struct {
        int setting;
        std::set<int> colours;
    } cases[] = {
        {0, {0, 26, 31}},
        {1, {0, 26, 31, kYellowEntry, kCyanEntry}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        Settings.UseTeletextColors = c.setting;
        Restart();
        ASSERT_EQ(ShowPage(), 1);
        EXPECT_EQ(Colours(), c.colours);
        const int row20 = 530 - Pitch();
        EXPECT_EQ(CountColour(kYellowEntry, row20 - 40, row20) > 0, c.setting == 1);
        EXPECT_EQ(CountColour(kCyanEntry, 530 - 40, 530) > 0, c.setting == 1);
    }
    EXPECT_NE(std::string::npos, log_.find("TezoApp: teletext colours red 212 green 62 yellow 242 blue 37 "
                                           "magenta 217 cyan 67\n"))
        << log_;
}

TEST_F(Renderer, PageThatOnlyChangesColourIsDrawnAgain)
{
    Settings.UseTeletextColors = 1;
    Restart();
    SetRow(rows_, 22, "DSS\x03Hello");
    ASSERT_EQ(ShowPage(), 1);
    SetRow(rows_, 22, "DSS\x06Hello");
    ASSERT_EQ(ShowPage(), 1);
    EXPECT_EQ(CountColour(kYellowEntry), 0);
    EXPECT_GT(CountColour(kCyanEntry), 0);

    // Its own colours at the probed column are no enigma window.
    FrameBuffer* fb = app_->display;
    fb->screen[300 * fb->lineLength + 180] = kYellowEntry;
    SetRow(rows_, 22, "DSS\x03Hello");
    EXPECT_EQ(ShowPage(), 1);
}

// A row that opens a box twice before its double height is no subtitle row: told with a dump
// of the page the first time only, so a weak signal does not fill the box's RAM log.
TEST_F(Renderer, BrokenRowsAreToldOncePerStart)
{
    const auto brokenPage = [this](const char* words) {
        SetRow(rows_, 20, std::string("SSD") + words);
        SetRow(rows_, 22, "DSSHello");
        testing::internal::CaptureStderr();
        EXPECT_EQ(ShowPage(), 1);
        return testing::internal::GetCapturedStderr();
    };
    const std::string first = brokenPage("broken");
    EXPECT_EQ(first.rfind("TezoApp: Argh...not a sub???\n", 0), 0u) << first;
    EXPECT_NE(first.find("r=22["), std::string::npos) << "the page's rows follow";
    EXPECT_EQ(brokenPage("again"), "");
    app_->brokenRowTold = false;  // as a new start of the render thread sets it
    EXPECT_NE(brokenPage("once more").find("Argh"), std::string::npos);
}

TEST_F(Renderer, UnchangedPageIsCapturedAndDrawnOnce)
{
    SetRow(rows_, 22, "DSSHello worldE");
    EXPECT_EQ(ShowPage(), 1);
    EXPECT_GT(CountColour(Settings.TextColor, 530 - 60, 545), 0);
    EXPECT_GT(CountColour(Settings.BackgroundColor, 530 - 60, 545), 0);
    EXPECT_EQ(app_->CaptureSubtitlePage(), -1) << "same content";
    EXPECT_EQ(app_->RenderStep(), 0);
}

// Most cycles find the selected page as it was: they neither load nor compare it, and draw
// nothing; every change the store counts, or of the page or subpage shown, is taken and drawn.
TEST_F(Renderer, OnlyACountedChangeIsLoadedAndDrawn)
{
    PageRows other;
    memset(other, ' ', sizeof other);
    SetRow(other, 22, "DSSOther wordsE");
    const struct {
        const char* what;
        std::function<void()> change;
        bool taken;
        bool textOnScreen;
    } cases[] = {
        {"nothing", [] {}, false, true},
        // What only a load would see: the cycle does not load.
        {"the record's bytes behind the store's back", [] { FindPage(kPage, 0)->packedRows[1] ^= 1; }, false, true},
        {"another page's rows", [&] { PutPage(0x777, 0, other); }, false, true},
        {"the same rows stored again", [&] { PutPage(kPage, 0, rows_); }, false, true},
        {"other rows", [&] { PutPage(kPage, 0, other); }, true, true},
        {"an erase", [] { ErasePage(kPage, 0); }, true, false},
        {"another subpage on air",
         [&] {
             PutPage(kPage, 1, other);
             displayedSubPage = 1;
         },
         true, true},
        {"another page chosen",
         [&] {
             PutPage(0x777, 0, other);
             selectedPage = 0x777;
         },
         true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Restart();
        SetRow(rows_, 22, "DSSHello worldE");
        ASSERT_EQ(ShowPage(), 1);
        c.change();
        EXPECT_EQ(app_->CaptureSubtitlePage(), c.taken ? 1 : -1);
        EXPECT_EQ(app_->RenderStep(), c.taken ? 1 : 0);
        EXPECT_EQ(CountColour(Settings.TextColor) > 0, c.textOnScreen);
    }
}

// The same rows under another national option are other letters: drawn again.
TEST_F(Renderer, PageWhoseNationalOptionChangesIsCapturedAgain)
{
    SetRow(rows_, 22, "DSSPerch@E");
    ASSERT_EQ(ShowPage(), 1);
    FindPage(kPage, 0)->flags = kFlagNationalKnown | 3u << kFlagNationalShift;  // Italian
    EXPECT_EQ(app_->CaptureSubtitlePage(), 1);
    EXPECT_EQ(app_->CaptureSubtitlePage(), -1);
}

TEST_F(Renderer, BlankPageErasesTheSubtitle)
{
    SetRow(rows_, 22, "DSSHelloE");
    ASSERT_EQ(ShowPage(), 1);
    memset(rows_, ' ', sizeof rows_);
    EXPECT_EQ(ShowPage(), 1);
    EXPECT_EQ(CountColour(Settings.TextColor) + CountColour(Settings.BackgroundColor), 0);
    EXPECT_EQ(app_->bandTop, 576);
    EXPECT_EQ(app_->bandBottom, 0);
}

TEST_F(Renderer, RowsSharePairsOfBaselines)
{
    const struct {
        int firstRow, secondRow, pitches;
    } cases[] = {
        {20, 22, 2},  // slots -1 and 0: one pitch apart
        {21, 22, 1},  // both slot 0
        {23, 23, 1},
    };
    for (const auto& c : cases) {
        memset(rows_, ' ', sizeof rows_);
        SetRow(rows_, c.firstRow, "DSSupperE");
        SetRow(rows_, c.secondRow, "DSSlowerE");
        rows_[0] = uint8_t('0' + c.firstRow % 10);  // a different page every time
        ASSERT_EQ(ShowPage(), 1);
        EXPECT_EQ(app_->bandTop, 530 - c.pitches * Pitch() - 1) << c.firstRow;
        EXPECT_EQ(app_->bandBottom, 530 + Settings.FontSize / 3 + 1) << c.firstRow;
    }
}

TEST_F(Renderer, WidePictureUsesTheWideLayoutButTheNormalMargin)
{
    app_->videoFormat = kPictureFormat16x9;
    SetRow(rows_, 22, "DSSwideE");
    ASSERT_EQ(ShowPage(), 1);
    const int pitch = app_->wideMetrics.glyphHeight + app_->wideMetrics.descent + Settings.WideRowSpace;
    EXPECT_EQ(app_->bandTop, 480 - pitch - 1);
    EXPECT_EQ(app_->bandBottom, 480 + Settings.FontSize / 3 + 1);
}

TEST_F(Renderer, EnigmaWindowKeepsTheScreenUntouched)
{
    FrameBuffer* fb = app_->display;
    fb->screen[300 * fb->lineLength + 180] = 5;  // a pixel of an enigma menu
    SetRow(rows_, 22, "DSSHiddenE");
    EXPECT_EQ(ShowPage(), 0);
    EXPECT_EQ(app_->readIndex, app_->writeIndex) << "the page is dropped for good";
    EXPECT_EQ(CountColour(Settings.TextColor), 0);

    fb->screen[300 * fb->lineLength + 180] = 0;
    SetRow(rows_, 22, "DSSShownE");
    ASSERT_EQ(ShowPage(), 1);
    fb->screen[(app_->bandTop + 5) * fb->lineLength + 180] = 5;
    app_->ClearSubtitleArea();
    EXPECT_GT(CountColour(Settings.TextColor), 0) << "a window over the band keeps it";
    fb->screen[(app_->bandTop + 5) * fb->lineLength + 180] = 0;
    app_->ClearSubtitleArea();
    EXPECT_EQ(CountColour(Settings.TextColor), 0);
    EXPECT_EQ(app_->bandTop, 576);
}

TEST_F(Renderer, ScreenFileCutShortIsNotTouchedUntilItIsWholeAgain)
{
    SetRow(rows_, 22, "DSSFirstE");
    ASSERT_EQ(ShowPage(), 1);
    const std::string osd = root_.Path("/dev/fb/0");
    struct stat whole;
    ASSERT_EQ(stat(osd.c_str(), &whole), 0);
    // Cut inside the pixels: a touch of the lost pages would end the worker with SIGBUS.
    ASSERT_EQ(truncate(osd.c_str(), off_t(kOsdHeaderSize + 4096)), 0);

    SetRow(rows_, 22, "DSSSecondE");
    testing::internal::CaptureStderr();
    EXPECT_EQ(ShowPage(), 0);
    app_->ClearSubtitleArea();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("TezoApp: the screen's file is cut short, nothing drawn\n"),
              std::string::npos);
    EXPECT_EQ(app_->readIndex, app_->writeIndex) << "the page is dropped";

    ASSERT_EQ(truncate(osd.c_str(), whole.st_size), 0);
    SetRow(rows_, 22, "DSSThirdE");
    EXPECT_EQ(ShowPage(), 1);
    EXPECT_GT(CountColour(Settings.TextColor), 0);
}

TEST_F(Renderer, DisableFlagErasesButDrawsNothing)
{
    SetRow(rows_, 22, "DSSFirstE");
    ASSERT_EQ(ShowPage(), 1);
    root_.WriteFile("/tmp/.Tezo_Disable", "");
    SetRow(rows_, 22, "DSSSecondE");
    EXPECT_EQ(ShowPage(), 1);
    EXPECT_EQ(CountColour(Settings.TextColor), 0);
    EXPECT_EQ(app_->bandTop, 576) << "nothing drawn, nothing to erase later";
}

TEST_F(Renderer, OutlinePassesFollowTheOutlineSize)
{
    Settings.UseBackground = 0;
    const struct {
        int size;
        bool outlineVisible;
    } cases[] = {{0, false}, {1, true}, {3, true}};
    for (const auto& c : cases) {
        Settings.OutlineSize = c.size;
        SetRow(rows_, 22, std::string("DSSOutline") + char('0' + c.size) + "E");
        ASSERT_EQ(ShowPage(), 1);
        EXPECT_EQ(CountColour(Settings.OutlineColor) > 0, c.outlineVisible) << c.size;
        EXPECT_EQ(CountColour(Settings.BackgroundColor), 0);
    }
}

TEST_F(Renderer, PlaybackDelaysThePageByRecDelay)
{
    app_->mode = kModePlayback;
    Settings.RecDelay = 2;
    SetRow(rows_, 22, "DSSLaterE");
    EXPECT_EQ(ShowPage(), 0) << "not due yet";
    app_->ring[app_->readIndex].dueMs -= 2000;
    EXPECT_EQ(app_->RenderStep(), 1);
}

class FixedClock : public PresentationClock {
public:
    explicit FixedClock(int64_t stc) : stc_(stc) {}
    int64_t Now() override { return stc_; }

private:
    int64_t stc_;
};

// A page is due when the picture's clock reaches the PTS of the PES that brought it, where that
// stamp is plausible; else on arrival (in playback RecDelay later, if the clock is unknown), and
// SubtitleDelay later in every case.
TEST_F(Renderer, PagesAreDueAtTheirPtsByThePictureClock)
{
    const int64_t stc = 1000000;
    const struct {
        const char* what;
        int64_t clock;  // kStcUnknown: none
        int64_t pts;    // -1: the PES had none
        int mode, recDelay, subtitleDelay;
        int64_t dueAfterMs;  // from the capture
    } cases[] = {
        {"2.5 s ahead of the clock", stc, stc + 225000, 0, 2, 0, 2500},
        {"and half a second later", stc, stc + 225000, 0, 2, 5, 3000},
        {"a stamp 37 minutes off: on arrival", stc, stc + 37 * 60 * 90000LL, 0, 2, 0, 0},
        {"no stamp: on arrival", stc, -1, 0, 2, 0, 0},
        {"playback with a clock: at the stamp, no RecDelay", stc, stc + 90000, kModePlayback, 2, 0, 1000},
        {"playback without a clock: RecDelay", kStcUnknown, stc + 90000, kModePlayback, 2, 0, 2000},
        {"a delay past its range is cut to 5 s", stc, -1, 0, 2, 99, 5000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FixedClock clock(c.clock);
        ReplaceWorkerClock(&clock);
        app_->mode = c.mode;
        Settings.RecDelay = c.recDelay;
        Settings.SubtitleDelay = c.subtitleDelay;
        rows_[0] = uint8_t(rows_[0] + 1);  // another page each time
        PutPage(kPage, 0, rows_);
        selectedPagePts = PackPagePts(c.pts >= 0, c.pts);
        const int64_t before = MonotonicMs();
        ASSERT_EQ(app_->CaptureSubtitlePage(), 1);
        const int64_t after = MonotonicMs();
        const SubtitleEntry& entry = app_->ring[(app_->writeIndex + kSubtitleRingSize - 1) % kSubtitleRingSize];
        EXPECT_GE(entry.dueMs, before + c.dueAfterMs - 1);  // the PTS's 44 us steps
        EXPECT_LE(entry.dueMs, after + c.dueAfterMs);
        ReplaceWorkerClock(nullptr);
    }
}

TEST_F(Renderer, FullRingDropsOnlyTheOldestPage)
{
    Settings.RecDelay = 100;
    app_->mode = kModePlayback;  // nothing becomes due while the ring fills
    for (int i = 0; i < 10; i++) {
        rows_[0] = uint8_t('A' + i);
        PutPage(kPage, 0, rows_);
        ASSERT_EQ(app_->CaptureSubtitlePage(), 1);
    }
    EXPECT_NE(app_->readIndex, app_->writeIndex) << "pending pages must not read as an empty ring";
    EXPECT_EQ(app_->ring[app_->readIndex].text[0], 'B') << "the oldest page gave way";
}

TEST_F(Renderer, RenderThreadShowsThePageAndStopsCleanly)
{
    SetRow(rows_, 22, "DSSThreadE");
    testing::internal::CaptureStderr();
    app_->StartRenderThread(0x42c, kPage);  // no demultiplexer here: reception fails, rendering runs
    PutPage(kPage, 0, rows_);
    EXPECT_TRUE(app_->renderRunning);
    EXPECT_TRUE(WaitUntil([&] { return app_->bandTop < 576; }, 5000));
    app_->StopRenderThread();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("TezoApp: RenderThread started!\n"), std::string::npos) << log;
    EXPECT_FALSE(app_->renderRunning);
    EXPECT_EQ(app_->renderThread, pthread_t(0));
    EXPECT_FALSE(HasPage(kPage, 0)) << "stopping empties the store";

    testing::internal::CaptureStderr();
    app_->StopRenderThread();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "TezoApp: cache cleared\n") << "no cancel, no join";
}

}  // namespace
