// The layout of a page on its own: columns, baselines, sizes and the band, from the settings'
// values and a font of fixed widths, without a screen or a font file.
#include "display/page_layout.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "daemon/enigma_status.h"

namespace {

// "W" is as wide as the size, a blank a quarter of it, every other character half of it; lines
// are three quarters of the size tall and a quarter deep.
class BlockFont : public TextMeasure {
public:
    // Adds up per-character widths. For example, "abcd" at 40 is 4 × 20 = 80, "W" is 40 and a
    // blank is 10.
    int Width(int size, const char32_t* text) override
    {
        int width = 0;
        for (; *text != 0; text++)
            width += *text == U'W' ? size : *text == U' ' ? size / 4 : size / 2;
        return width;
    }

    // The height comes first, then the descent: 40 gives 30 and 10, 33 gives 25 and 8, and 27
    // gives 21 and 6.
    LineMetrics Metrics(int size) override { return {size - size / 4, size / 4}; }
};

// At 40 in 4:3 a line is 30 high and 10 deep, pitch 45; at 32 in 16:9 24 and 8, pitch 35.
PageLayoutSettings Defaults()
{
    PageLayoutSettings settings;
    settings.FontSize = 40;
    settings.WideFontSize = 32;
    settings.RowSpace = 5;
    settings.WideRowSpace = 3;
    settings.StartYPos = 0;
    settings.WideStartYPos = -50;
    settings.StartXPos = 60;
    settings.CenterText = 1;
    settings.UseBackground = 1;
    settings.OutlineSize = 2;
    // This is 13. The band's bottom comes out at baseline + 13 + 1, for example 530 + 14 = 544.
    settings.bandMargin = 40 / 3;
    return settings;
}

struct Row {
    int rowIndex;  // teletext row minus 1
    const char* text;
};

// Each row's bytes go into the next text slot, and its row index is recorded. The zero-initialised
// page leaves the rest of the slot as 0, which ends the text.
SubtitlePage MakePage(const std::vector<Row>& rows)
{
    SubtitlePage page = {};
    for (const Row& row : rows) {
        const size_t length = strlen(row.text);
        for (size_t i = 0; i < length; i++)
            page.text[page.count][i] = static_cast<unsigned char>(row.text[i]);
        page.rowIndex[page.count++] = row.rowIndex;
    }
    return page;
}

// Starts from Defaults(), applies one change, and lays out the page with the fixed-width font.
PageLayout LayOut(void (*change)(PageLayoutSettings*), int pictureFormat, const std::vector<Row>& rows)
{
    PageLayoutSettings settings = Defaults();
    change(&settings);
    BlockFont font;
    return LayOutPage(MakePage(rows), settings, pictureFormat, font);
}

void Unchanged(PageLayoutSettings*) {}

TEST(PageLayout, WhereALineStarts)
{
    const struct {
        const char* name;
        void (*change)(PageLayoutSettings*);
        int pictureFormat;
        const char* text;
        int size;
        int x;
        int avail;
    } cases[] = {
        {"centred: (720 - 80) / 2 + 1", Unchanged, kPictureFormat4x3, "abcd", 40, 321, 399},
        {"centred in 16:9 at the wide size", Unchanged, kPictureFormat16x9, "abcd", 32, 329, 391},
        {"CenterText 0: StartXPos + 90", [](PageLayoutSettings* s) { s->CenterText = 0; }, kPictureFormat4x3, "abcd",
         40, 150, 570},
        {"only CenterText 1 centres", [](PageLayoutSettings* s) { s->CenterText = 2; }, kPictureFormat4x3, "abcd", 40,
         150, 570},
        {"StartXPos -200: the box's half depth from the left edge",
         [](PageLayoutSettings* s) {
             s->CenterText = 0;
             s->StartXPos = -200;
         },
         kPictureFormat4x3, "abcd", 40, 5, 715},
        {"StartXPos -200: the outline's width from the left edge",
         [](PageLayoutSettings* s) {
             s->CenterText = 0;
             s->StartXPos = -200;
             s->UseBackground = 0;
             s->OutlineSize = 3;
         },
         kPictureFormat4x3, "abcd", 40, 3, 717},
        {"StartXPos -200, box and outline: the further reaching",
         [](PageLayoutSettings* s) {
             s->CenterText = 0;
             s->StartXPos = -200;
             s->UseBackground = 2;
             s->OutlineSize = 7;
         },
         kPictureFormat4x3, "abcd", 40, 7, 713},
        {"StartXPos -90, nothing around the text: column 0",
         [](PageLayoutSettings* s) {
             s->CenterText = 0;
             s->StartXPos = -90;
             s->UseBackground = 0;
             s->OutlineSize = 0;
         },
         kPictureFormat4x3, "abcd", 40, 0, 720},
        {"StartXPos INT_MIN",
         [](PageLayoutSettings* s) {
             s->CenterText = 0;
             s->StartXPos = INT_MIN;
         },
         kPictureFormat4x3, "abcd", 40, 5, 715},
        {"StartXPos past the right edge: column 720, shrunk as far as it goes",
         [](PageLayoutSettings* s) {
             s->CenterText = 0;
             s->StartXPos = 700;
         },
         kPictureFormat4x3, "abcd", 27, 720, 0},
        {"left aligned past the right margin: shrunk until it ends inside",
         [](PageLayoutSettings* s) { s->CenterText = 0; }, kPictureFormat4x3, "WWWWWWWWWWWWWW", 37, 150, 570},
        {"centred, too long at the smallest size, no blank: starts inside the safe margin", Unchanged,
         kPictureFormat4x3, "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW", 27, 41, 679},
    };
    // Each case lays out one line on row index 21, which is teletext row 22. In every case avail
    // equals 720 - x. For example, centred "abcd" at 40 is 80 wide, giving (720 - 80) / 2 + 1 =
    // 321; from StartXPos 60 it is 60 + 90 = 150. StartXPos 700 puts the line at 790, which is
    // clamped to 720, and the size falls to the smallest step, 27.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PageLayout layout = LayOut(c.change, c.pictureFormat, {{21, c.text}});
        EXPECT_EQ(layout.layout.size, c.size);
        ASSERT_EQ(layout.count, 1);
        EXPECT_TRUE(layout.lines[0].visible);
        EXPECT_EQ(layout.lines[0].x, c.x);
        EXPECT_EQ(layout.lines[0].avail, c.avail);
    }
}

TEST(PageLayout, BaselinesAndTheBandOfRowsTouched)
{
    const struct {
        const char* name;
        void (*change)(PageLayoutSettings*);
        int pictureFormat;
        std::vector<int> rowIndexes;
        std::vector<long long> baselines;
        std::vector<bool> visible;
        ScreenBand band;
    } cases[] = {
        {"4:3: the lowest row on 530; band from a pitch above to the margin below",
         Unchanged,
         kPictureFormat4x3,
         {21},
         {530},
         {true},
         {484, 544}},
        {"16:9: WideStartYPos and the wide pitch; the margin still a third of FontSize",
         Unchanged,
         kPictureFormat16x9,
         {19, 21},
         {445, 480},
         {true, true},
         {409, 494}},
        {"a format other than 4:3 is laid out as 16:9", Unchanged, 0, {19, 21}, {445, 480}, {true, true}, {409, 494}},
        {"rows 20 and 22 one pitch apart",
         Unchanged,
         kPictureFormat4x3,
         {19, 21},
         {485, 530},
         {true, true},
         {439, 544}},
        {"rows 21 and 22 on one baseline",
         Unchanged,
         kPictureFormat4x3,
         {20, 21},
         {530, 530},
         {true, true},
         {484, 544}},
        {"row 2 alone: ten slots up", Unchanged, kPictureFormat4x3, {1}, {80}, {true}, {34, 94}},
        {"StartYPos moves every row",
         [](PageLayoutSettings* s) { s->StartYPos = -100; },
         kPictureFormat4x3,
         {19, 21},
         {385, 430},
         {true, true},
         {339, 444}},
        {"a row space that eats the pitch: the band still covers glyph and outline",
         [](PageLayoutSettings* s) { s->RowSpace = -40; },
         kPictureFormat4x3,
         {19, 21},
         {530, 530},
         {true, true},
         {497, 544}},
        {"band clamped to the top row",
         [](PageLayoutSettings* s) { s->StartYPos = -520; },
         kPictureFormat4x3,
         {21},
         {10},
         {true},
         {0, 24}},
        {"band clamped to the bottom row",
         [](PageLayoutSettings* s) { s->StartYPos = 40; },
         kPictureFormat4x3,
         {21},
         {570},
         {true},
         {524, 575}},
        {"a row just below the screen: drawn, clipped, no band",
         [](PageLayoutSettings* s) { s->StartYPos = 100; },
         kPictureFormat4x3,
         {21},
         {630},
         {true},
         kEmptyBand},
        {"StartYPos INT_MAX: nothing near the screen",
         [](PageLayoutSettings* s) { s->StartYPos = INT_MAX; },
         kPictureFormat4x3,
         {21},
         {530LL + INT_MAX},
         {false},
         kEmptyBand},
        {"StartYPos INT_MIN: nothing near the screen",
         [](PageLayoutSettings* s) { s->StartYPos = INT_MIN; },
         kPictureFormat4x3,
         {21},
         {530LL + INT_MIN},
         {false},
         kEmptyBand},
        {"RowSpace INT_MAX: the upper row far off, the lowest in place",
         [](PageLayoutSettings* s) { s->RowSpace = INT_MAX; },
         kPictureFormat4x3,
         {19, 21},
         {530 - (40LL + INT_MAX), 530},
         {false, true},
         {0, 544}},
        {"an empty page: no rows, no band", Unchanged, kPictureFormat4x3, {}, {}, {}, kEmptyBand},
    };
    // In 4:3 the pitch is 30 + 10 + 5 = 45, and the band runs from baseline - 45 - 1 to baseline +
    // 14. In 16:9, 32 gives 24 + 8 + 3 = 35; 480 - 35 = 445, and the band runs from 445 - 36 = 409
    // down to 480 + 14 = 494. With RowSpace -40 the pitch is 0, so the band's top comes from the
    // glyph and the outline instead: 530 - (30 + 2) - 1 = 497. With RowSpace INT_MAX the top of 0
    // comes from the lowest row reaching one huge pitch up, clamped to the screen.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Row> rows;
        for (int rowIndex : c.rowIndexes)
            rows.push_back({rowIndex, "abcd"});
        const PageLayout layout = LayOut(c.change, c.pictureFormat, rows);
        // Every row of "abcd" fits, so there is exactly one laid-out line per row.
        ASSERT_EQ(layout.count, static_cast<int>(c.baselines.size()));
        for (int i = 0; i < layout.count; i++) {
            EXPECT_EQ(layout.lines[i].baseline, c.baselines[i]) << "row " << i;
            EXPECT_EQ(layout.lines[i].visible, c.visible[i]) << "row " << i;
        }
        EXPECT_EQ(layout.band.top, c.band.top);
        EXPECT_EQ(layout.band.bottom, c.band.bottom);
    }
}

TEST(PageLayout, ATooWidePageShrinksAsOneAndBreaksAtABlank)
{
    struct Piece {
        int line;
        int start;
        int length;
        long long baseline;
    };
    const struct {
        const char* name;
        std::vector<Row> rows;
        int size;
        std::vector<Piece> pieces;
    } cases[] = {
        {"a page that fits keeps its size",
         {{19, "Oui."}, {21, "Non, pas encore."}},
         40,
         {{0, 0, 4, 485}, {1, 0, 16, 530}}},
        {"one line too wide: the whole page at 10/12, at that size's pitch",
         {{19, "ab"}, {21, "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"}},
         33,
         {{0, 0, 2, 492}, {1, 0, 36, 530}}},
        {"shrunk with its lowest row a slot up: that row stays where the set size puts it",
         {{17, "ab"}, {19, "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"}},
         33,
         {{0, 0, 2, 447}, {1, 0, 36, 485}}},
        {"too long at 8/12: broken at the last blank that fits, the rest below, the row above moved up",
         {{19, "Oui."}, {21, "WWWWW WWWWW WWWWW WWWWW WWWWW"}},
         27,
         {{0, 0, 4, 466}, {1, 0, 23, 498}, {1, 24, 5, 530}}},
        {"a run of blanks at the break is dropped",
         {{21, "WWWWW WWWWW WWWWW WWWWW   WWWWW"}},
         27,
         {{0, 0, 23, 498}, {0, 26, 5, 530}}},
        {"no blank to break at: the line stays whole",
         {{21, "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"}},
         27,
         {{0, 0, 37, 530}}},
    };
    // The steps at 40 are 40, 37, 33, 30 and 27. Thirty-six "a" at 33 are 36 × 16 = 576 wide. The
    // pitch at 33 is 25 + 8 + 5 = 38, so 530 - 38 = 492. At 27, five W words are 20 × 27 + 3 × 6 =
    // 558 wide. The full 29-character line is 699 wide and is broken at 23, and the pitch 21 + 6 +
    // 5 = 32 gives 498 and 466. In the blank-run case the blanks at 23 to 25 are skipped, and the
    // second piece starts at 26.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PageLayout layout = LayOut(Unchanged, kPictureFormat4x3, c.rows);
        EXPECT_EQ(layout.layout.size, c.size);
        ASSERT_EQ(layout.count, static_cast<int>(c.pieces.size()));
        for (int i = 0; i < layout.count; i++) {
            SCOPED_TRACE("piece " + std::to_string(i));
            EXPECT_EQ(layout.lines[i].line, c.pieces[i].line);
            EXPECT_EQ(layout.lines[i].start, c.pieces[i].start);
            EXPECT_EQ(layout.lines[i].length, c.pieces[i].length);
            EXPECT_EQ(layout.lines[i].baseline, c.pieces[i].baseline);
        }
    }
}

// The band the DVB step widens by each region it draws, too.
TEST(PageLayout, WidenedBandGrowsOnlyByRowsOnTheScreen)
{
    const struct {
        const char* name;
        ScreenBand band;
        long long top;
        long long bottom;
        ScreenBand widened;
    } cases[] = {
        {"an empty band takes the rows", kEmptyBand, 100, 200, {100, 200}},
        {"rows inside leave it as it is", {100, 200}, 120, 180, {100, 200}},
        {"rows above and below grow it", {100, 200}, 50, 250, {50, 250}},
        {"rows partly off the screen: clamped", kEmptyBand, -30, 600, {0, 575}},
        {"rows wholly above the screen: nothing", kEmptyBand, -30, -1, kEmptyBand},
        {"rows wholly below the screen: nothing", {100, 200}, 576, 700, {100, 200}},
        {"top below bottom: nothing", kEmptyBand, 300, 200, kEmptyBand},
        {"64-bit rows", kEmptyBand, LLONG_MIN, LLONG_MAX, {0, 575}},
    };
    // Spans off the screen are clamped to rows 0 to 575. Spans wholly off the screen, or with
    // their top below their bottom, leave the band as it was.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ScreenBand widened = WidenedBand(c.band, c.top, c.bottom);
        EXPECT_EQ(widened.top, c.widened.top);
        EXPECT_EQ(widened.bottom, c.widened.bottom);
    }
}

}  // namespace
