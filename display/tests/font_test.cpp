// The font engine: slant and its markers, the right-hand limit, missing glyphs, kerning and
// measuring, on the project's font drawn into an OSD file.
#include "display/charset.h"
#include "display/framebuffer.h"
#include "display/tests/display_fixture.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

int Width(FrameBuffer& fb, int size, const char32_t* text)
{
    int width, tallest, deepest;
    fb.MeasureText(size, text, &width, &tallest, &deepest);
    return width;
}

int Height(FrameBuffer& fb, int size, const char32_t* text)
{
    int width, tallest, deepest;
    fb.MeasureText(size, text, &width, &tallest, &deepest);
    return tallest;
}

std::vector<uint8_t> Drawn(OpenDisplay& display, const char32_t* text, int x, int y, int width, int size)
{
    display.Erase();
    display.fb.DrawText(text, x, y, width, size, 31);
    return display.Pixels();
}

const std::vector<int> kShifts10 = {2, 1, 1, 1, 1, 0, 0, 0, 0, 0};
const std::vector<int> kShifts20 = {4, 3, 3, 3, 3, 2, 2, 2, 2, 2, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0};

TEST(FontSlant, ShiftsStepDownInSinglePrecision)
{
    for (const std::vector<int>* expected : {&kShifts10, &kShifts20}) {
        std::vector<int> shifts(expected->size());
        SlantShifts(static_cast<unsigned>(shifts.size()), shifts.data());
        EXPECT_EQ(*expected, shifts);
    }
}

// A straight stem, upright after a space and slanted after "<", shows the shift of every row.
TEST(FontSlant, SlantedGlyphRowsAreShiftedRight)
{
    OpenDisplay display;
    FrameBuffer& fb = display.fb;
    for (const std::vector<int>* expected : {&kShifts10, &kShifts20}) {
        const int rows = static_cast<int>(expected->size());
        int size = 4;
        while (size < 80 && Height(fb, size, U"l") != rows)
            size++;
        ASSERT_EQ(rows, Height(fb, size, U"l")) << "no size draws l " << rows << " rows high";
        display.Erase();
        fb.DrawText(U" l", 100, 100, 720, size, 31);
        fb.DrawText(U"<l", 100, 200, 720, size, 31);
        std::vector<int> shifts;
        for (int r = 0; r < rows; r++) {
            const int upright = FirstInk(fb, 100 - rows + r, 90, 200);
            const int slanted = FirstInk(fb, 200 - rows + r, 90, 200);
            ASSERT_NE(-1, upright) << "row " << r;
            shifts.push_back(slanted - upright);
        }
        EXPECT_EQ(*expected, shifts) << "size " << size;
    }
}

TEST(FontSlant, MarkersTakeASpaceAndSwitchTheSlant)
{
    OpenDisplay display;
    FrameBuffer& fb = display.fb;
    const char32_t* pairs[][2] = {{U"<ab>", U" ab "}, {U"a_b_c", U"a b c"}, {U">a<", U" a "}};
    for (const auto& pair : pairs) {
        SCOPED_TRACE(testing::PrintToString(std::u32string(pair[0])));
        EXPECT_EQ(Width(fb, 30, pair[1]), Width(fb, 30, pair[0]));
    }

    // a, underscore, b, underscore, c: only the b between the underscores leans.
    const std::vector<uint8_t> marked = Drawn(display, U"a_b_c", 100, 100, 720, 30);
    const std::vector<uint8_t> spaced = Drawn(display, U"a b c", 100, 100, 720, 30);
    const int bStart = 100 + Width(fb, 30, U"a ");
    const int cStart = 100 + Width(fb, 30, U"a b ");
    int differentInB = 0;
    for (int y = 60; y < 110; y++)
        for (int x = 90; x < 300; x++) {
            const size_t i = static_cast<size_t>(y) * 720 + x;
            if (x < bStart || x >= cStart)
                ASSERT_EQ(spaced[i], marked[i]) << "outside the b at " << x << "," << y;
            else
                differentInB += spaced[i] != marked[i];
        }
    EXPECT_GT(differentInB, 0);
}

TEST(FontMeasure, MeasuringWritesNothingButFollowsTheMarkers)
{
    OpenDisplay display;
    FrameBuffer& fb = display.fb;
    int width, tallest, deepest;
    fb.MeasureText(30, U"Tezo<", &width, &tallest, &deepest);
    EXPECT_GT(width, 0);
    EXPECT_EQ(1, fb.italic);
    EXPECT_EQ(std::vector<uint8_t>(fb.mappedLength, 0), display.Pixels());
    // Letters whose low byte is a marker's (ļ, ľ, ş) are letters.
    fb.MeasureText(30, U"ļ", &width, &tallest, &deepest);
    EXPECT_EQ(0, fb.italic);
    fb.MeasureText(30, U"<ľş", &width, &tallest, &deepest);
    EXPECT_EQ(1, fb.italic);
}

TEST(FontMeasure, HeightAndDepthOfTheTallestAndDeepestGlyphs)
{
    OpenDisplay display;
    FrameBuffer& fb = display.fb;
    int width, tallest, deepest;
    fb.MeasureText(30, U"", &width, &tallest, &deepest);
    EXPECT_EQ(0, width + tallest + deepest);
    fb.MeasureText(30, U"xg", &width, &tallest, &deepest);
    const int gDepth = deepest;
    EXPECT_GT(gDepth, 0) << "g reaches below the baseline";
    fb.MeasureText(30, U"x", &width, &tallest, &deepest);
    const int xHeight = tallest;
    EXPECT_EQ(0, deepest);
    // Spaces and the depth of a glyph above the baseline never lower the maxima.
    fb.MeasureText(30, U"Xg '", &width, &tallest, &deepest);
    EXPECT_GT(tallest, xHeight);
    EXPECT_EQ(gDepth, deepest);
}

TEST(FontLimit, DrawingStopsAtTheFirstGlyphThatReachesTheLimit)
{
    OpenDisplay display;
    FrameBuffer& fb = display.fb;
    const int one = Width(fb, 30, U"H");
    const int three = Width(fb, 30, U"HHH");
    ASSERT_EQ(3 * one, three) << "the test needs a pair without kerning";
    struct Case {
        int width;
        const char32_t* drawn;
    };
    const Case cases[] = {
        {one - 1, U""},  {one, U""},          // a glyph ending exactly on the limit does not fit
        {one + 1, U"H"}, {three - 1, U"HH"},  // the width ends inside the third glyph
        {three, U"HH"},  {three + 1, U"HHH"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(Drawn(display, c.drawn, 50, 100, 720, 30), Drawn(display, U"HHH", 50, 100, c.width, 30));
    }
}

// A line that runs off the screen is cut exactly at its edges: each of its pixels that lands
// inside is drawn as where the whole line fits, and none lands outside (on the row before or
// after, or past the mapping, which the sanitizer build watches). The screen's line is longer
// than the 720 columns shown, as some drivers make it.
TEST(FontLimit, GlyphsAreCutAtTheEdgesOfTheScreen)
{
    OpenDisplay display(768);
    FrameBuffer& fb = display.fb;
    const int line = fb.lineLength;
    const char32_t* text = U"Wm<lj";
    const int size = 30;
    const int width = Width(fb, size, text);
    const int homeX = 300, homeY = 300;
    display.Erase();
    fb.DrawText(text, homeX, homeY, 10000, size, 31);
    const std::vector<uint8_t> whole = display.Pixels();
    // Cuts at every bit of a glyph's bytes on both sides, and through its rows at the top, at
    // the bottom and at the end of a mapping shorter than the screen.
    const struct {
        int x, y;
        int rows;  // mapped
    } places[] = {
        {-1, homeY, kScreenHeight},
        {-5, homeY, kScreenHeight},
        {-8, homeY, kScreenHeight},
        {-13, homeY, kScreenHeight},
        {3 - width, homeY, kScreenHeight},
        {line - 3, homeY, kScreenHeight},
        {line - 9, homeY, kScreenHeight},
        {line - 16, homeY, kScreenHeight},
        {line + 2 - width, homeY, kScreenHeight},
        {homeX, 5, kScreenHeight},
        {homeX, 20, kScreenHeight},
        {homeX, kScreenHeight - 10, kScreenHeight},
        {homeX, kScreenHeight + 3, kScreenHeight},
        {homeX, homeY + 5, homeY},
        {-6, homeY, homeY},
    };
    for (const auto& place : places) {
        SCOPED_TRACE(testing::Message() << place.x << ", " << place.y << " of " << place.rows << " rows");
        HeapScreen screen(&fb, line, place.rows, 0);
        fb.DrawText(text, place.x, place.y, 10000, size, 31);
        for (int y = 0; y < place.rows; y++)
            for (int x = 0; x < line; x++) {
                const int fromX = x - place.x + homeX, fromY = y - place.y + homeY;
                const bool inside = fromX >= 0 && fromX < line && fromY >= 0 && fromY < kScreenHeight;
                const uint8_t expected = inside ? whole[size_t(fromY) * line + fromX] : 0;
                ASSERT_EQ(screen.pixels[size_t(y) * line + x], expected) << "column " << x << ", row " << y;
            }
    }
}

TEST(FontGlyphs, MissingCharacterIsLoggedAndTakesNoRoom)
{
    OpenDisplay display;
    FrameBuffer& fb = display.fb;
    const std::vector<uint8_t> plain = Drawn(display, U"AB", 50, 100, 720, 30);
    std::vector<uint8_t> gap;
    const std::string log = CaptureLog([&] {
        gap = Drawn(display,
                    U"A\x81"
                    U"B",
                    50, 100, 720, 30);
    });
    EXPECT_EQ("FB: <FT_Get_Char_Index for Char \"0x81\" failed: \"undefined character code\">\n", log);
    EXPECT_EQ(plain, gap);
    int width = 0, tallest, deepest;
    EXPECT_EQ(log + log, CaptureLog([&] { fb.MeasureText(30, U"\x81", &width, &tallest, &deepest); }))
        << "logged again every time it is looked up: for its advance and for its height";
    EXPECT_EQ(0, width + tallest + deepest);
}

// The Latin-1 letters of the receiver's own national tables all exist in the project's font.
TEST(FontGlyphs, EveryLatin1LetterIsDrawn)
{
    OpenDisplay display;
    FrameBuffer& fb = display.fb;
    std::u32string all;
    for (char32_t ch = 0x20; ch < 0x100; ch++)
        if (ch < 0x7F || ch >= 0xA0)
            all += ch;
    int width, tallest, deepest;
    EXPECT_EQ("", CaptureLog([&] { fb.MeasureText(30, all.c_str(), &width, &tallest, &deepest); }));
}

// So are the letters of every character set a page can signal.
TEST(FontGlyphs, EveryLetterOfTheSignalledSetsIsDrawn)
{
    OpenDisplay display;
    FrameBuffer& fb = display.fb;
    std::u32string all;
    for (int designation = 0; designation < 88; designation++)
        for (int code = 0x20; code < 0x80; code++)
            all += TeletextCodePoint(ChooseCharacterSet("und", designation & 7, designation), uint8_t(code));
    int width, tallest, deepest;
    EXPECT_EQ("", CaptureLog([&] { fb.MeasureText(30, all.c_str(), &width, &tallest, &deepest); }));
}

// A pair the face kerns closer at that size, with its kerning in 26.6.
struct KernedPair {
    const char32_t* text;
    int size;
    FT_Pos kern;
};

KernedPair FindKernedPair(FrameBuffer& fb)
{
    for (const char32_t* text : {U"AV", U"AT", U"To", U"Ty", U"LT", U"P.", U"Yo", U"Av"})
        for (int size = 12; size < 60; size++) {
            Width(fb, size, text);  // selects the size
            FT_Vector delta;
            FT_Get_Kerning(fb.face, FT_Get_Char_Index(fb.face, text[0]), FT_Get_Char_Index(fb.face, text[1]),
                           FT_KERNING_DEFAULT, &delta);
            if (delta.x < 0)
                return {text, size, delta.x};
        }
    return {nullptr, 0, 0};
}

TEST(FontKerning, PairsAreKernedWithinOneTextOnlyAtTheTextsSize)
{
    OpenDisplay display;
    FrameBuffer& fb = display.fb;
    ASSERT_NE(0u, fb.useKerning) << "the project's font has a kerning table";
    const KernedPair pair = FindKernedPair(fb);
    ASSERT_NE(nullptr, pair.text);
    SCOPED_TRACE(testing::PrintToString(std::u32string(pair.text)));
    const char32_t first[2] = {pair.text[0], 0};
    const char32_t second[2] = {pair.text[1], 0};
    const int together = Width(fb, pair.size, pair.text);
    const int apart = Width(fb, pair.size, first) + Width(fb, pair.size, second);
    EXPECT_EQ(static_cast<int>(std::floor(pair.kern / 64.0)), together - apart);
    EXPECT_LT(together, apart);

    // The second text starts without the first one's last glyph.
    const int alone = Width(fb, pair.size, second);
    Width(fb, pair.size, first);
    EXPECT_EQ(alone, Width(fb, pair.size, second));

    // Every size kerns at its own scale, also when all its glyphs come from the cache.
    const int otherSize = pair.size * 2;
    Width(fb, otherSize, pair.text);
    EXPECT_EQ(together, Width(fb, pair.size, pair.text));
}

// Counts FreeType's allocations through the library's memory object while it lives.
class AllocationCounter {
public:
    explicit AllocationCounter(FT_Memory memory) : memory_(memory), saved_(*memory)
    {
        active_ = this;
        memory->alloc = [](FT_Memory m, long size) {
            active_->count++;
            return active_->saved_.alloc(m, size);
        };
        memory->realloc = [](FT_Memory m, long current, long size, void* block) {
            active_->count++;
            return active_->saved_.realloc(m, current, size, block);
        };
    }
    ~AllocationCounter() { *memory_ = saved_; }

    int count = 0;

private:
    static AllocationCounter* active_;
    FT_Memory memory_;
    FT_MemoryRec_ saved_;
};

AllocationCounter* AllocationCounter::active_ = nullptr;

TEST(FontCache, CachedGlyphsAreDrawnWithoutAllocating)
{
#ifdef __SANITIZE_ADDRESS__
    // Under AddressSanitizer FreeType's small-bitmap cache misses on every lookup (seen with a
    // plain C program too); the ordinary build checks this.
    GTEST_SKIP() << "FreeType's cache does not keep glyphs under AddressSanitizer";
#endif
    OpenDisplay display;
    FrameBuffer& fb = display.fb;
    const char32_t* line = U"Il est parti sans rien dire a Pierre.";
    int width, tallest, deepest;
    fb.MeasureText(46, line, &width, &tallest, &deepest);
    fb.DrawText(line, 40, 530, 720, 46, 24);
    {
        AllocationCounter counter(fb.face->memory);
        for (int pass = 0; pass < 9; pass++) {
            fb.MeasureText(46, line, &width, &tallest, &deepest);
            fb.DrawText(line, 40 + pass, 530, 720, 46, 31);
        }
        EXPECT_EQ(0, counter.count);
    }
    AllocationCounter counter(fb.face->memory);
    fb.DrawText(line, 40, 300, 720, 33, 31);
    EXPECT_GT(counter.count, 0) << "a new size renders its glyphs once";
}

}  // namespace
