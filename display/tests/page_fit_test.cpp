// Pages too wide for the screen: shrunk as one, broken at a blank where they must be, always
// clear of the safe margins and whole; and layouts from settings at the ends of the int range.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "daemon/enigma_status.h"
#include "daemon/settings.h"
#include "display/framebuffer.h"
#include "display/line_fit.h"
#include "display/tests/display_fixture.h"
#include "display/tests/renderer_fixture.h"
#include "display/utf8.h"
#include "tests/support/process.h"

namespace {

// The trace file is opened at the first line drawn in the process: name it before any test runs.
const std::string kTracePath = "/tmp/tezo-page-fit-trace-" + std::to_string(getpid()) + ".txt";
// The variable is set while static objects are built, so it is in place before main runs any test.
// The process id in the path keeps test processes running side by side from sharing one trace.
// SetUp checks kTraceNamed, so a failed setenv fails each test instead of leaving it to read a
// file that never appears.
const bool kTraceNamed = setenv("TEZO_TRACE_SUBTITLES", kTracePath.c_str(), 1) == 0;

// Removes the trace file once, after the last test has run.
class TraceRemoval : public testing::Environment {
public:
    void TearDown() override { remove(kTracePath.c_str()); }
};
// gtest owns the environment it is given; the pointer is kept only so that the registration runs
// during static initialisation.
testing::Environment* const kTraceRemoval = testing::AddGlobalTestEnvironment(new TraceRemoval);

// Lines of the French sample that run past both screen edges at the default sizes, in teletext
// bytes of the French national option ("#" is e acute) and as drawn.
const struct SampleLine {
    // The bytes as stored in the page's rows, with the national option's substitutions still in
    // place.
    const char* teletext;
    // The UTF-8 text the trace should hold. When a line is broken, its pieces joined by one blank
    // give this text back.
    const char* drawn;
} kSampleLines[] = {
    {"Le vieillard qui a entendu tomber", "Le vieillard qui a entendu tomber"},
    {"tomb# pendant le passage du train.", "tombé pendant le passage du train."},
    {"pour d#passer un point donn#.", "pour dépasser un point donné."},
};

// Runs of screen rows holding the background colour, top to bottom: one per drawn row.
struct RowRun {
    // Both ends are inclusive screen rows.
    int top;
    int bottom;
};

class PageFit : public Renderer {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(kTraceNamed);
        Renderer::SetUp();
        // "fre" makes "#" in the samples draw as e acute. Restart builds a new application object
        // for the changed setting.
        Settings.Language[0] = 'f';
        Settings.Language[1] = 'r';
        Settings.Language[2] = 'e';
        Settings.Language[3] = '\0';
        Restart();
    }

    // Shows a page of the given lines, the last on teletext row 22, each other two rows higher.
    std::vector<std::string> Show(const std::vector<std::string>& lines)
    {
        // Blanks every row, so that rows from an earlier page cannot reach this one.
        memset(rows_, ' ', sizeof rows_);
        const int count = static_cast<int>(lines.size());
        for (int i = 0; i < count; i++)
            SetRow(rows_, 22 - 2 * (count - 1 - i), "DSS" + lines[i] + "E");
        // The trace only grows during a run. Counting its lines before the render lets the return
        // hold just the lines this page drew.
        const size_t traced = TraceLines().size();
        EXPECT_EQ(ShowPage(), 1);
        const std::vector<std::string> all = TraceLines();
        // The min keeps the start iterator inside the vector if the trace now holds fewer lines
        // than before.
        return std::vector<std::string>(all.begin() + static_cast<long>(std::min(traced, all.size())), all.end());
    }

    static std::vector<std::string> TraceLines() { return SplitLines(ReadWholeFile(kTracePath)); }

    // Counts the pixels that are not colour 0 in the columns left of kSafeMargin or from
    // kScreenWidth - kSafeMargin on, over every screen row.
    int InkInMargins() const
    {
        int count = 0;
        for (int y = 0; y < kScreenHeight; y++)
            for (int x = 0; x < kScreenWidth; x++)
                count += (x < kSafeMargin || x >= kScreenWidth - kSafeMargin) && app_->display->ReadPixel(x, y) != 0;
        return count;
    }

    int Ink() const { return kScreenWidth * kScreenHeight - CountColour(0); }

    // A row holding any background-colour pixel extends the last run if it lies directly below it,
    // and otherwise opens a new run. For example, rows 480–530 and 540–560 give two runs. Boxes
    // with no gap between them would read as one run.
    std::vector<RowRun> BoxRows() const
    {
        std::vector<RowRun> runs;
        for (int y = 0; y < kScreenHeight; y++) {
            if (CountColour(Settings.BackgroundColor, y, y) == 0)
                continue;
            if (!runs.empty() && runs.back().bottom == y - 1)
                runs.back().bottom = y;
            else
                runs.push_back({y, y});
        }
        return runs;
    }
};

TEST_F(PageFit, SampleLinesAreWholeAndClearOfTheMargins)
{
    const struct {
        const char* name;
        int videoFormat;
        int centre;
        int startX;
        int baseline;
        bool shrinks;
    } cases[] = {
        {"4:3 centred", kPictureFormat4x3, 1, 60, 530, true},
        {"16:9 centred: the smaller wide size fits", kPictureFormat16x9, 1, 60, 480, false},
        {"4:3 from column 490", kPictureFormat4x3, 0, 400, 530, true},
        {"16:9 from column 490", kPictureFormat16x9, 0, 400, 480, true},
    };
    // Only the video format and the horizontal settings change between cases; the French language
    // from SetUp stays.
    for (const auto& c : cases) {
        app_->videoFormat = c.videoFormat;
        Settings.CenterText = c.centre;
        Settings.StartXPos = c.startX;
        // These are the metrics at the set size, so drawn heights can be compared with a line that
        // was not shrunk.
        const LineMetrics& specified = c.videoFormat == kPictureFormat4x3 ? app_->normalMetrics : app_->wideMetrics;
        for (const SampleLine& line : kSampleLines) {
            SCOPED_TRACE(std::string(c.name) + ": " + line.teletext);
            const std::vector<std::string> drawn = Show({line.teletext});
            EXPECT_EQ(InkInMargins(), 0);
            std::string joined;
            for (const std::string& piece : drawn)
                joined += (joined.empty() ? "" : " ") + piece;
            EXPECT_EQ(joined, line.drawn) << "every glyph drawn";
            // Only the centred cases demand a single row. When left aligned from a later column, a
            // sample may be broken.
            if (c.centre == 1) {
                EXPECT_EQ(drawn.size(), 1u) << "two thirds of the size is enough for a sample line";
            }
            const std::vector<RowRun> boxes = BoxRows();
            // There is one box run per drawn row. The ASSERT also guards the front() and back()
            // calls below.
            ASSERT_EQ(boxes.size(), drawn.size());
            // The lowest box reaches below the baseline by less than the set size's descent, so
            // shrinking keeps the baseline in place.
            EXPECT_GT(boxes.back().bottom, c.baseline) << "the lowest row keeps its baseline";
            EXPECT_LT(boxes.back().bottom, c.baseline + specified.descent);
            const int height = boxes.back().bottom - boxes.back().top + 1;
            // The box is shorter than the set line height exactly when the size was reduced. The
            // 16:9 centred case must keep its full size.
            EXPECT_EQ(height < specified.glyphHeight + specified.descent, c.shrinks);
            // The band must enclose every box, or erasing the band would leave ink behind.
            EXPECT_LE(app_->bandTop, boxes.front().top);
            EXPECT_GE(app_->bandBottom, boxes.back().bottom);
        }
    }
}

TEST_F(PageFit, LinesOfOnePageShareOneSize)
{
    // The full line height at the 4:3 set size, before any shrinking.
    const int specifiedHeight = app_->normalMetrics.glyphHeight + app_->normalMetrics.descent;
    const struct {
        const char* name;
        std::vector<std::string> lines;
        bool shrunk;
    } cases[] = {
        {"all fit: drawn as set", {"Oui.", "Non, pas encore."}, false},
        {"long above short", {kSampleLines[0].teletext, "Oui."}, true},
        {"short above long", {"Oui.", kSampleLines[1].teletext}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Show(c.lines).size(), 2u);
        const std::vector<RowRun> boxes = BoxRows();
        ASSERT_EQ(boxes.size(), 2u);
        const int upper = boxes[0].bottom - boxes[0].top + 1;
        const int lower = boxes[1].bottom - boxes[1].top + 1;
        EXPECT_EQ(upper, lower) << "one size for the page";
        EXPECT_EQ(lower < specifiedHeight, c.shrunk);
        // The gap between box tops is the drawn height plus RowSpace. The pitch therefore follows
        // the size actually drawn, not the set size.
        EXPECT_EQ(boxes[1].top - boxes[0].top, lower + Settings.RowSpace) << "pitch of the size drawn";
        EXPECT_GT(boxes[1].bottom, 530);
        EXPECT_LT(boxes[1].bottom, 530 + app_->normalMetrics.descent);
        EXPECT_EQ(InkInMargins(), 0);
    }
}

TEST_F(PageFit, LineTooLongAtTheSmallestSizeBreaksAtABlank)
{
    // Only runs of W and blanks, too wide even at the smallest size, so a break is forced.
    const std::string longLine = "WWWWWW WWWWWW WWWWWW WWWWWW WWWWW";
    const std::vector<std::string> drawn = Show({"Oui.", longLine});
    ASSERT_EQ(drawn.size(), 3u) << "the short line, then the long one on two rows";
    EXPECT_EQ(drawn[0], "Oui.");
    EXPECT_EQ(drawn[1] + " " + drawn[2], longLine);
    EXPECT_EQ(InkInMargins(), 0);

    const std::vector<RowRun> boxes = BoxRows();
    ASSERT_EQ(boxes.size(), 3u);
    // The pitch is measured between the two pieces of the broken line and then required of the row
    // above.
    const int pitch = boxes[2].top - boxes[1].top;
    EXPECT_EQ(boxes[1].top - boxes[0].top, pitch) << "the row above moved up by one pitch";
    EXPECT_GT(boxes[2].bottom, 530);
    EXPECT_LT(boxes[2].bottom, 530 + app_->normalMetrics.descent);

    // The next piece would not have fitted: the break is at the last blank that fits.
    const std::string longer = longLine.substr(0, longLine.find(' ', drawn[1].size() + 1));
    int width = 0, tallest = 0, deepest = 0;
    const int size = SmallestFittedSize(Settings.FontSize);
    app_->display->MeasureText(size, CodePointsFromUtf8(longer).c_str(), &width, &tallest, &deepest);
    const int depth = app_->MetricsAt(size).descent;
    // The room here is built from the smallest size's descent split into two halves. The wider
    // text must not fit in it.
    EXPECT_FALSE(LineFits({true, 0, depth / 2, depth - depth / 2}, width));

    // A blank page after the wrapped one must erase all three rows.
    memset(rows_, ' ', sizeof rows_);
    ASSERT_EQ(ShowPage(), 1);
    EXPECT_EQ(Ink(), 0) << "the erase covers the wrapped page";
}

// The project's font, measured by the font engine.
class FontWidths : public TextMeasure {
public:
    // Keeps the frame buffer without owning it.
    explicit FontWidths(FrameBuffer* display) : display_(display) {}

    int Width(int size, const char32_t* text) override
    {
        int width = 0, tallest = 0, deepest = 0;
        display_->MeasureText(size, text, &width, &tallest, &deepest);
        return width;
    }

    // Fails the test if FitSize ever asks for heights.
    LineMetrics Metrics(int) override
    {
        ADD_FAILURE() << "fitting a size measures widths only";
        return {0, 0};
    }

private:
    FrameBuffer* display_;
};

TEST(FitSize, LargestOfAFewSizesThatFits)
{
    OpenDisplay display;
    FontWidths widths(&display.fb);
    const LineRoom room = {true, 0, 5, 6};
    // These are the nearest whole numbers to each fraction; for example, 46 × 9 / 12 = 34.5 gives
    // 35.
    const int sizes[] = {46, 42, 38, 35, 31};  // the setting, then 11/12 to 8/12 of it
    const char* const texts[] = {
        "Oui.",
        kSampleLines[0].drawn,
        kSampleLines[1].drawn,
        kSampleLines[2].drawn,
        "WWWWWW WWWWWW WWWWWW WWWWWW WWWWW",
    };
    for (const char* utf8 : texts) {
        SCOPED_TRACE(utf8);
        const std::u32string codePoints = CodePointsFromUtf8(utf8);
        const char32_t* text = codePoints.c_str();
        // FitSize is given one line and the set size 46, and may move the text pointer it is
        // passed.
        const int size = FitSize(widths, 46, &text, 1, room);
        // Whatever size comes back must be one of the steps.
        const int* step = std::find(std::begin(sizes), std::end(sizes), size);
        ASSERT_NE(step, std::end(sizes)) << size;
        int width = 0, tallest = 0, deepest = 0;
        display.fb.MeasureText(size, text, &width, &tallest, &deepest);
        // The size fits, or it is the smallest step and no smaller size is tried.
        EXPECT_TRUE(LineFits(room, width) || size == SmallestFittedSize(46));
        // step[-1] is the next larger step, which must not fit: the chosen size is the largest
        // that fits.
        if (step != std::begin(sizes)) {
            display.fb.MeasureText(step[-1], text, &width, &tallest, &deepest);
            EXPECT_FALSE(LineFits(room, width)) << "the next larger size would have fitted";
        }
    }
}

// Settings at the ends of the int range (OutlineSize is read clamped to 0..3): the layout stays
// in 64 bits, the band on the screen.
TEST_F(PageFit, ExtremeSettingsKeepTheBandOnTheScreen)
{
    const struct {
        const char* name;
        void (*change)(SettingsRecord*);
        int videoFormat;
    } cases[] = {
        {"RowSpace max", [](SettingsRecord* s) { s->RowSpace = INT_MAX; }, kPictureFormat4x3},
        {"RowSpace min", [](SettingsRecord* s) { s->RowSpace = INT_MIN; }, kPictureFormat4x3},
        {"StartYPos max", [](SettingsRecord* s) { s->StartYPos = INT_MAX; }, kPictureFormat4x3},
        {"StartYPos min", [](SettingsRecord* s) { s->StartYPos = INT_MIN; }, kPictureFormat4x3},
        {"StartYPos far above", [](SettingsRecord* s) { s->StartYPos = -2000000000; }, kPictureFormat4x3},
        {"StartXPos max, left aligned",
         [](SettingsRecord* s) {
             s->StartXPos = INT_MAX;
             s->CenterText = 0;
         },
         kPictureFormat4x3},
        {"StartXPos min, left aligned",
         [](SettingsRecord* s) {
             s->StartXPos = INT_MIN;
             s->CenterText = 0;
         },
         kPictureFormat4x3},
        {"wide row space and start at the ends",
         [](SettingsRecord* s) {
             s->WideRowSpace = INT_MIN;
             s->WideStartYPos = INT_MAX;
         },
         kPictureFormat16x9},
        {"FontSize max", [](SettingsRecord* s) { s->FontSize = INT_MAX; }, kPictureFormat4x3},
        {"FontSize min", [](SettingsRecord* s) { s->FontSize = INT_MIN; }, kPictureFormat4x3},
    };
    // Each case starts again from the defaults with one setting at an end of the range. Restart
    // rebuilds the application object from those settings.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetDefaultSettings(&Settings);
        c.change(&Settings);
        Restart();
        app_->videoFormat = c.videoFormat;
        memset(rows_, ' ', sizeof rows_);
        rows_[0] = uint8_t(c.name[0]);
        // Lines on rows 2, 12 and 22 spread the layout across the top, middle and bottom slots.
        SetRow(rows_, 2, "DSSTout en hautE");
        SetRow(rows_, 12, "DSSAu milieuE");
        SetRow(rows_, 22, std::string("DSS") + kSampleLines[1].teletext + "E");
        ASSERT_EQ(ShowPage(), 1);
        // A top of 576 with a bottom of 0 is the empty band, as after an erase, so no range checks
        // apply.
        const bool empty = app_->bandTop == 576 && app_->bandBottom == 0;
        if (!empty) {
            EXPECT_GE(app_->bandTop, 0);
            EXPECT_LE(app_->bandTop, app_->bandBottom);
            EXPECT_LT(app_->bandBottom, kScreenHeight);
        }
        // Ink of zero after erasing the band shows that nothing was drawn outside it.
        app_->ClearSubtitleArea();
        EXPECT_EQ(Ink(), 0) << "the band held everything drawn";
    }
}

}  // namespace
