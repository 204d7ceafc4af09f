// Whole display sets through the decoder: page, regions, CLUTs, objects, map tables, fields,
// page states, ancillary pages, damaged segments and the memory budget.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "dvbsub/dvbsub.h"
#include "tools/dvbsubgen/segments.h"

namespace {

using dvbsubgen::Bytes;
using dvbsubgen::ClutEntry;
using dvbsubgen::RegionSpec;

// Segments are built for kPage; kAncillary is a second page, used only where a decoder is reset
// with it as the ancillary page.
const int kPage = 3;
const int kAncillary = 7;

// Each Decoder owns a heap-allocated decoder reset at construction; by default the ancillary page
// equals the composition page, so segments of any other page are not used.
struct Decoder {
    std::unique_ptr<DvbSubDecoder> decoder{new DvbSubDecoder};
    Decoder(int page = kPage, int ancillary = kPage) { DvbSubReset(decoder.get(), page, ancillary); }

    // The generated PES is parsed back through DvbSubPesPayload, so each feed also checks the PES
    // header and hands the decoder the PTS read back from it. The default 900 is 10 ms in 90 kHz
    // ticks.
    DvbSubFeed Feed(const std::vector<Bytes>& segments, int64_t pts = 900)
    {
        const Bytes pes = dvbsubgen::SubtitlePes(segments, pts);
        const uint8_t* payload;
        size_t length;
        int64_t readPts;
        EXPECT_TRUE(DvbSubPesPayload(pes.data(), pes.size(), &payload, &length, &readPts));
        return DvbSubFeedPes(decoder.get(), payload, length, readPts);
    }

    // The completed set, or one with regionCount -1 when none completed.
    std::unique_ptr<DvbSubDisplaySet> Take()
    {
        // A new set per call, so a regionCount of -1 can only come from this call finding nothing
        // completed.
        std::unique_ptr<DvbSubDisplaySet> set(new DvbSubDisplaySet);
        if (DvbSubTakeDisplaySet(decoder.get(), set.get()) != DvbSubTake::kTaken)
            set->regionCount = -1;
        return set;
    }
};

// Pixels are row-major, `width` per row, `height` rows.
dvbsubgen::Bitmap Picture(int width, int height, std::vector<uint8_t> pixels)
{
    return {width, height, pixels};
}

// An object of both fields from a bitmap, in codes of `bits`.
Bytes Object(int id, const dvbsubgen::Bitmap& bitmap, int bits, const Bytes& map = {}, bool keepOne = false)
{
    // Field 0 carries the even rows and field 1 the odd rows; version 0, and `map` and `keepOne`
    // pass through to the generated segment.
    return dvbsubgen::ObjectDataSegment(kPage, id, 0, dvbsubgen::EncodeField(bitmap, 0, bits, map),
                                        dvbsubgen::EncodeField(bitmap, 1, bits, map), keepOne);
}

// Fill is always set, so every region starts at `background` before objects are drawn.
RegionSpec Region(int id, int width, int height, int depth, std::vector<dvbsubgen::RegionObject> objects,
                  int background = 0)
{
    RegionSpec region;
    region.id = id;
    region.width = width;
    region.height = height;
    region.depth = depth;
    region.fill = true;
    region.background = background;
    region.objects = objects;
    return region;
}

// The default state, a mode change, starts a page anew, so a single feed is a whole display set.
Bytes Page(std::vector<dvbsubgen::PagePlace> places, int state = kDvbSubModeChange, int timeOut = 5)
{
    return dvbsubgen::PageCompositionSegment(kPage, timeOut, 0, state, places);
}

// The 2-bit region is 4 wide and the 3x2 object sits one column in, so column 0 keeps background
// 0: rows 0,1,2,3 and 0,3,2,1.
TEST(DvbSubDisplaySet, RegionsOfEachDepthAtTheirPlaces)
{
    Decoder d;
    const auto bitmap = Picture(3, 2, {1, 2, 3, 3, 2, 1});
    EXPECT_EQ(d.Feed({Page({{1, 100, 400}, {2, 60, 500}}, kDvbSubModeChange, 9),
                      dvbsubgen::RegionCompositionSegment(kPage, Region(1, 4, 2, 2, {{10, 1, 0}})),
                      dvbsubgen::RegionCompositionSegment(kPage, Region(2, 3, 2, 8, {{11, 0, 0}}, 0x40)),
                      Object(10, bitmap, 2), Object(11, Picture(2, 1, {0xC0, 0x21}), 8),
                      dvbsubgen::EndOfDisplaySetSegment(kPage)},
                     1234),
              DvbSubFeed::kWhole);
    const auto set = d.Take();
    ASSERT_EQ(set->regionCount, 2);
    EXPECT_EQ(set->pts, 1234);
    EXPECT_EQ(set->timeOut, 9);
    // No display definition was sent, so the set is standard definition, 720x576.
    EXPECT_EQ(set->displayWidth, 720);
    EXPECT_EQ(set->displayHeight, 576);
    const DvbSubShownRegion& small = set->regions[0];
    EXPECT_EQ(small.x, 100);
    EXPECT_EQ(small.y, 400);
    EXPECT_EQ(small.depth, 2);
    EXPECT_EQ(small.pixels, (std::vector<uint8_t>{0, 1, 2, 3, 0, 3, 2, 1}));
    EXPECT_EQ(small.palette[1], 0xFFFFFFFFu);  // default 2-bit CLUT: white
    const DvbSubShownRegion& deep = set->regions[1];
    EXPECT_EQ(deep.x, 60);
    EXPECT_EQ(deep.depth, 8);
    // Only the top field's line is in the object; the bottom field repeats it.
    EXPECT_EQ(deep.pixels, (std::vector<uint8_t>{0xC0, 0x21, 0x40, 0xC0, 0x21, 0x40}));
    EXPECT_EQ(d.Take()->regionCount, -1) << "a set is handed out once";
}

// Colours are packed as 0xRRGGBBAA, red in the top byte, as the black entry 0x000000FF shows.
struct ColourCase {
    const char* name;
    int depth;
    int entry;
    DvbSubColour colour;
};

// Default CLUT entries, worked out by hand from the standard's bit rules.
TEST(DvbSubClut, Defaults)
{
    const ColourCase cases[] = {
        {"2-bit 0 transparent", 2, 0, 0x00000000},
        {"2-bit 2 black", 2, 2, 0x000000FF},
        {"2-bit 3 half grey", 2, 3, 0x7F7F7FFF},
        {"4-bit 6 cyan", 4, 6, 0x00FFFFFF},
        {"4-bit 9 half red", 4, 9, 0x7F0000FF},
        {"4-bit 8 black", 4, 8, 0x000000FF},
        {"8-bit 1 red, 75 % transparent", 8, 1, 0xFF000040},
        {"8-bit 0x11 red from both thirds", 8, 0x11, 0xFF0000FF},
        {"8-bit 0x0A green third, half transparent", 8, 0x0A, 0x005500 << 8 | 0x80},
        {"8-bit 0x80 mid grey", 8, 0x80, 0x7F7F7FFF},
        {"8-bit 0xFF dark grey", 8, 0xFF, 0x808080FF},
    };
    // One default table per depth is filled, and each case reads the table of its own depth.
    DvbSubClut clut;
    DvbSubDefaultClut(&clut);
    for (const ColourCase& c : cases) {
        const DvbSubColour* table = c.depth == 2 ? clut.entries2 : c.depth == 4 ? clut.entries4 : clut.entries8;
        EXPECT_EQ(table[c.entry], c.colour) << c.name;
    }
}

TEST(DvbSubClut, SentEntriesFullAndReducedRange)
{
    // Fields per entry: id, table flags (0xE0 all three tables, 0x20 the 8-bit table, 0x80 the
    // 2-bit table only), full range, Y, Cr, Cb, T.
    const ClutEntry entries[] = {
        {1, 0xE0, true, 235, 128, 128, 0},      // white in every table
        {2, 0x20, true, 16, 128, 128, 0x80},    // black, half transparent
        {3, 0x20, false, 0x80, 0xC0, 0x80, 0},  // reduced range: Y 32, Cr 12, Cb 8 of 6/4/4 bits
        {4, 0x20, true, 0, 128, 128, 0},        // Y 0: transparent whatever T says
        {5, 0x80, true, 235, 128, 128, 0},      // 2-bit table only
    };
    Decoder d;
    // Region 1 is 8-bit and region 2 is 2-bit, both 1x1 without objects; they are there only so
    // that each table's palette is handed out in the set.
    std::vector<Bytes> segments = {Page({{1, 0, 0}, {2, 0, 10}}),
                                   dvbsubgen::RegionCompositionSegment(kPage, Region(1, 1, 1, 8, {})),
                                   dvbsubgen::RegionCompositionSegment(kPage, Region(2, 1, 1, 2, {}))};
    segments.push_back(dvbsubgen::ClutDefinitionSegment(kPage, 0, 0, std::vector<ClutEntry>(entries, entries + 5)));
    segments.push_back(dvbsubgen::EndOfDisplaySetSegment(kPage));
    d.Feed(segments);
    const auto set = d.Take();
    ASSERT_EQ(set->regionCount, 2);
    const DvbSubColour* p = set->regions[0].palette;
    EXPECT_EQ(p[1], 0xFFFFFFFFu);
    // T 0x80 becomes alpha 0xFF - 0x80 = 0x7F.
    EXPECT_EQ(p[2], 0x0000007Fu);
    // Y 128, Cr 192, Cb 128 in BT.601: red 233, green 78, blue 130, opaque.
    const int expected[4] = {233, 78, 130, 255};
    for (int c = 0; c < 4; c++)
        EXPECT_NEAR(int(p[3] >> (24 - 8 * c) & 0xFF), expected[c], 2) << "channel " << c;
    // Entry 4 had Y 0, which gives full transparency even with T 0.
    EXPECT_EQ(p[4], 0u);
    EXPECT_EQ(p[5], 0xFF00FF40u) << "the 8-bit default stays: entry 5 is magenta";
    EXPECT_EQ(set->regions[1].palette[1], 0xFFFFFFFFu);
    EXPECT_EQ(set->regions[1].palette[2], 0x000000FFu) << "unsent entries keep their defaults";
}

struct MapCase {
    const char* name;
    int depth;
    int bits;
    Bytes map;
    std::vector<uint8_t> expected;  // entries of codes 0, 1, 2, 3
};

// Strings shallower than their region go through the map tables; deeper ones are not drawn.
TEST(DvbSubObjects, MapTables)
{
    // The default 4-to-8 map gives code i the entry i * 0x11, so codes 0 to 3 become 0x00, 0x11,
    // 0x22, 0x33; the sent 2-to-4 map bytes 0x12, 0x3C hold the four entries 1, 2, 3, 0xC as
    // nibbles in code order. The cases that are not drawn leave background 0.
    const MapCase cases[] = {
        {"2 to 4 default", 4, 2, {}, {0x0, 0x7, 0x8, 0xF}},
        {"2 to 8 default", 8, 2, {}, {0x00, 0x77, 0x88, 0xFF}},
        {"4 to 8 default", 8, 4, {}, {0x00, 0x11, 0x22, 0x33}},
        {"2 to 4 sent", 4, 2, {0x12, 0x3C}, {0x1, 0x2, 0x3, 0xC}},
        {"2 to 8 sent", 8, 2, {0x05, 0x40, 0x41, 0x42}, {0x05, 0x40, 0x41, 0x42}},
        {"4 to 8 sent", 8, 4, {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6}, {9, 8, 7, 6}},
        {"2 in 2 as coded", 2, 2, {}, {0, 1, 2, 3}},
        {"4-bit string in a 2-bit region not drawn", 2, 4, {}, {0, 0, 0, 0}},
        {"8-bit string in a 4-bit region not drawn", 4, 8, {}, {0, 0, 0, 0}},
    };
    for (const MapCase& c : cases) {
        Decoder d;
        // The object fills the 4x1 region with codes 0 to 3 at the string depth `c.bits`, whatever
        // the region's depth.
        d.Feed({Page({{1, 0, 0}}), dvbsubgen::RegionCompositionSegment(kPage, Region(1, 4, 1, c.depth, {{1, 0, 0}})),
                Object(1, Picture(4, 1, {0, 1, 2, 3}), c.bits, c.map), dvbsubgen::EndOfDisplaySetSegment(kPage)});
        const auto set = d.Take();
        ASSERT_EQ(set->regionCount, 1) << c.name;
        EXPECT_EQ(set->regions[0].pixels, c.expected) << c.name;
    }
}

TEST(DvbSubObjects, FieldsAndNonModifyingColour)
{
    Decoder d;
    // Rows are 1,2 / 3,1 / 2,3 / 1,2; the top field carries rows 0 and 2.
    const auto bitmap = Picture(2, 4, {1, 2, 3, 1, 2, 3, 1, 2});
    // Only the top field is sent; the empty bottom field makes the decoder repeat each top line
    // below it.
    const Bytes topOnly = dvbsubgen::ObjectDataSegment(kPage, 1, 0, dvbsubgen::EncodeField(bitmap, 0, 4), {});
    d.Feed({Page({{1, 0, 0}, {2, 0, 100}, {3, 0, 200}}),
            dvbsubgen::RegionCompositionSegment(kPage, Region(1, 2, 4, 4, {{1, 0, 0}})),
            dvbsubgen::RegionCompositionSegment(kPage, Region(2, 3, 4, 4, {{2, 1, 0}}, 5)),
            dvbsubgen::RegionCompositionSegment(kPage, Region(3, 2, 4, 4, {{3, 0, 0}}, 5)), topOnly,
            Object(2, bitmap, 4), Object(3, bitmap, 4, {}, true), dvbsubgen::EndOfDisplaySetSegment(kPage)});
    const auto set = d.Take();
    ASSERT_EQ(set->regionCount, 3);
    EXPECT_EQ(set->regions[0].pixels, (std::vector<uint8_t>{1, 2, 1, 2, 2, 3, 2, 3})) << "bottom repeats top";
    EXPECT_EQ(set->regions[1].pixels, (std::vector<uint8_t>{5, 1, 2, 5, 3, 1, 5, 2, 3, 5, 1, 2}))
        << "both fields, one column in";
    // With keepOne, code 1 is skipped: rows become 5,2 / 3,5 / 2,3 / 5,2, each 5 the background
    // left standing.
    EXPECT_EQ(set->regions[2].pixels, (std::vector<uint8_t>{5, 2, 3, 5, 2, 3, 5, 2})) << "code 1 leaves the background";
}

// Page states: a decoder joining within a page waits for its start; a mode change or an
// acquisition point forgets every region; a normal case keeps them and redraws only what it
// sends, also after sets were lost.
TEST(DvbSubPage, StatesAndEpochs)
{
    Decoder d;
    const Bytes region = dvbsubgen::RegionCompositionSegment(kPage, Region(1, 2, 1, 8, {{1, 0, 0}}));
    const Bytes end = dvbsubgen::EndOfDisplaySetSegment(kPage);
    d.Feed({Page({{1, 0, 0}}, kDvbSubNormalCase), region, Object(1, Picture(2, 1, {9, 9}), 8), end});
    // A normal case before any acquisition point or mode change makes no set at all.
    EXPECT_EQ(d.Take()->regionCount, -1) << "normal case before any start";

    d.Feed({Page({{1, 0, 0}}, kDvbSubAcquisitionPoint), region, Object(1, Picture(2, 1, {7, 8}), 8), end});
    EXPECT_EQ(d.Take()->regions[0].pixels, (std::vector<uint8_t>{7, 8}));

    // Only the page composition is sent: the region keeps its pixels and is placed anew at 4,4.
    d.Feed({Page({{1, 4, 4}}, kDvbSubNormalCase), end});
    auto set = d.Take();
    ASSERT_EQ(set->regionCount, 1) << "the region lives on";
    EXPECT_EQ(set->regions[0].pixels, (std::vector<uint8_t>{7, 8}));
    EXPECT_EQ(set->regions[0].x, 4);

    // The page places region 1 but no region segment follows the acquisition point, so the
    // placement finds no region and the set is empty.
    d.Feed({Page({{1, 0, 0}}, kDvbSubAcquisitionPoint), end});
    EXPECT_EQ(d.Take()->regionCount, 0) << "an acquisition point rebuilt the page without the region";

    d.Feed({Page({{1, 0, 0}}, kDvbSubAcquisitionPoint), region, Object(1, Picture(2, 1, {5, 6}), 8), end});
    EXPECT_EQ(d.Take()->regions[0].pixels, (std::vector<uint8_t>{5, 6}));
    d.Feed({Page({{1, 0, 0}}, kDvbSubModeChange), end});
    EXPECT_EQ(d.Take()->regionCount, 0) << "a mode change forgot the region";

    d.Feed({Page({}, kDvbSubNormalCase, 0), end});
    set = d.Take();
    EXPECT_EQ(set->regionCount, 0) << "an empty page clears the screen";
    EXPECT_EQ(set->timeOut, 0);
}

TEST(DvbSubPage, DisplayDefinitionAppliesToItsSet)
{
    Decoder d;
    // A display window shifts region positions by minX and minY: 100 + 240 = 340 and 900 + 60 =
    // 960.
    dvbsubgen::DisplaySpec hd;
    hd.width = 1920;
    hd.height = 1080;
    hd.window = true;
    hd.minX = 240;
    hd.maxX = 1679;
    hd.minY = 60;
    hd.maxY = 1019;
    const Bytes region = dvbsubgen::RegionCompositionSegment(kPage, Region(1, 2, 1, 8, {}));
    d.Feed({dvbsubgen::DisplayDefinitionSegment(kPage, hd), Page({{1, 100, 900}}), region,
            dvbsubgen::EndOfDisplaySetSegment(kPage)});
    auto set = d.Take();
    EXPECT_EQ(set->displayWidth, 1920);
    EXPECT_EQ(set->displayHeight, 1080);
    EXPECT_EQ(set->regions[0].x, 340);
    EXPECT_EQ(set->regions[0].y, 960);
    // A normal case keeps region 1 and moves it to 100,500; without a display definition in this
    // set the window offset no longer applies.
    d.Feed({Page({{1, 100, 500}}, kDvbSubNormalCase), dvbsubgen::EndOfDisplaySetSegment(kPage)}, 1800);
    set = d.Take();
    EXPECT_EQ(set->displayWidth, 720) << "a set without a display definition is standard definition";
    EXPECT_EQ(set->regions[0].x, 100);
}

// The ancillary page lends CLUTs and objects; its page compositions and regions, and any
// other page, are ignored.
TEST(DvbSubPage, AncillaryPage)
{
    Decoder d(kPage, kAncillary);
    const auto ancillary = [](Bytes segment) {
        // Byte 3 of a segment header is the low byte of its page id, so this moves a generated
        // segment to page kAncillary.
        segment[3] = kAncillary;
        return segment;
    };
    RegionSpec region = Region(1, 2, 1, 8, {{1, 0, 0}});
    // CLUT 4 is defined only on the ancillary page, so white at entry 6 shows that its CLUT was
    // lent.
    region.clut = 4;
    // The ancillary region 1 is 9x9 2-bit; width 2 below shows it was ignored. The object on kPage
    // + 1 (pixels 3,3) is ignored, and the ancillary page composition and end do not end the set.
    d.Feed({Page({{1, 0, 0}}), dvbsubgen::RegionCompositionSegment(kPage, region),
            ancillary(dvbsubgen::RegionCompositionSegment(kPage, Region(1, 9, 9, 2, {}))),
            ancillary(dvbsubgen::ClutDefinitionSegment(kPage, 4, 0, {{6, 0x20, true, 235, 128, 128, 0}})),
            ancillary(Object(1, Picture(2, 1, {6, 6}), 8)),
            dvbsubgen::ObjectDataSegment(kPage + 1, 1, 0, dvbsubgen::EncodeField(Picture(2, 1, {3, 3}), 0, 8), {}),
            ancillary(Page({})), ancillary(dvbsubgen::EndOfDisplaySetSegment(kPage)),
            dvbsubgen::EndOfDisplaySetSegment(kPage)});
    const auto set = d.Take();
    ASSERT_EQ(set->regionCount, 1);
    EXPECT_EQ(set->regions[0].width, 2);
    EXPECT_EQ(set->regions[0].pixels, (std::vector<uint8_t>{6, 6}));
    EXPECT_EQ(set->regions[0].palette[6], 0xFFFFFFFFu);
}

struct DamageCase {
    const char* name;
    Bytes object;  // replaces the good object segment
    DvbSubFeed feedResult;
};

// A damaged segment is skipped whole: the region keeps its background, nothing half drawn,
// and the segments after it in the PES still count where the damage leaves their framing.
TEST(DvbSubDamage, BadSegmentsAreNotDrawn)
{
    const auto bitmap = Picture(4, 2, {1, 1, 2, 2, 3, 3, 1, 1});
    const Bytes good = Object(1, bitmap, 4);
    // Offsets are the 6-byte segment header plus a place in the object body; the body's top field
    // data start at byte 7.
    Bytes fieldPastSegment = good;
    fieldPastSegment[6 + 4] = 0x40;  // top field length far past the segment
    Bytes unknownBlock = good;
    unknownBlock[6 + 7 + 4] = 0x33;  // a data type in the second line's place
    Bytes cutString = good;
    cutString[6 + 7 + 3] = 0x11;  // the first line's end code lost: runs past the field
    Bytes characters = good;
    // 0x05 sets bits 3 to 2 of the coding byte to 01, character coding.
    characters[6 + 2] = 0x05;  // coding method 1: character codes
    Bytes lengthPastPes = good;
    // Byte 4 is the high byte of segment_length, so the segment claims far more bytes than the PES
    // holds.
    lengthPastPes[4] = 0x7F;
    // Damage inside the object leaves the segment framing whole, so the feed reports kWhole; only
    // broken framing reports kDamaged.
    const DamageCase cases[] = {
        {"field length past the segment", fieldPastSegment, DvbSubFeed::kWhole},
        {"unknown data type", unknownBlock, DvbSubFeed::kWhole},
        {"pixel string past its field", cutString, DvbSubFeed::kWhole},
        {"character coded object", characters, DvbSubFeed::kWhole},
        {"segment length past the PES", lengthPastPes, DvbSubFeed::kDamaged},
        {"wrong sync byte", Bytes{0x0E, 0x13, 0x00, kPage, 0x00, 0x00}, DvbSubFeed::kDamaged},
    };
    for (const DamageCase& c : cases) {
        Decoder d;
        EXPECT_EQ(
            d.Feed({Page({{1, 0, 0}}), dvbsubgen::RegionCompositionSegment(kPage, Region(1, 4, 2, 4, {{1, 0, 0}}, 9)),
                    c.object, dvbsubgen::EndOfDisplaySetSegment(kPage)}),
            c.feedResult)
            << c.name;
        // A lost end of display set is made up by the next page composition.
        d.Feed({Page({{1, 0, 0}}, kDvbSubNormalCase)}, 1800);
        const auto set = d.Take();
        ASSERT_EQ(set->regionCount, 1) << c.name;
        // 4x2 pixels, all the background 9: nothing of the damaged object is drawn.
        EXPECT_EQ(set->regions[0].pixels, std::vector<uint8_t>(8, 9)) << c.name;
    }
}

struct FramingCase {
    const char* name;
    void (*damage)(Bytes* segment);
    bool stillDrawn;  // the object's own fields came through whole
};

// A segment whose sync byte or length is broken costs that segment only: decoding goes on at
// the next one, so the other object is drawn and the set ends within its PES.
TEST(DvbSubDamage, BrokenFramingCostsOnlyItsSegment)
{
    // Every case expects kDamaged and object 2 drawn; only when the object's own bytes stay whole
    // (the long length) is object 1 drawn too.
    const FramingCase cases[] = {
        {"wrong sync byte", [](Bytes* s) { (*s)[0] = 0x0E; }, false},
        {"length past the PES", [](Bytes* s) { (*s)[4] = 0xFF; }, false},
        {"length three bytes short", [](Bytes* s) { (*s)[5] -= 3; }, false},
        {"length three bytes long, hiding the next header", [](Bytes* s) { (*s)[5] += 3; }, true},
        {"header cut after its type", [](Bytes* s) { s->erase(s->begin() + 2, s->end()); }, false},
    };
    const auto bitmap = Picture(4, 2, {1, 1, 2, 2, 3, 3, 1, 1});
    for (const FramingCase& c : cases) {
        // Erasing from index 2 leaves only the sync byte and the type of the object segment.
        Bytes broken = Object(1, bitmap, 4);
        c.damage(&broken);
        Decoder d;
        EXPECT_EQ(d.Feed({Page({{1, 0, 0}, {2, 0, 10}}),
                          dvbsubgen::RegionCompositionSegment(kPage, Region(1, 4, 2, 4, {{1, 0, 0}}, 9)),
                          dvbsubgen::RegionCompositionSegment(kPage, Region(2, 4, 2, 4, {{2, 0, 0}}, 9)), broken,
                          Object(2, bitmap, 4), dvbsubgen::EndOfDisplaySetSegment(kPage)}),
                  DvbSubFeed::kDamaged)
            << c.name;
        const auto set = d.Take();
        ASSERT_EQ(set->regionCount, 2) << c.name;
        EXPECT_EQ(set->regions[0].pixels, c.stillDrawn ? bitmap.pixels : std::vector<uint8_t>(8, 9)) << c.name;
        EXPECT_EQ(set->regions[1].pixels, bitmap.pixels) << c.name;
    }
}

struct LookAlikeCase {
    const char* name;
    int type;
    int page;
};

// The search after a break takes up the first real segment, not something before it that
// merely starts with a sync byte and whose length would hide the real one.
TEST(DvbSubDamage, NoFalseSegmentAfterABreak)
{
    // The CLUT segment sets entry 9 of the 4-bit table (flag 0x40) to white; white at palette[9]
    // proves that the real segment was applied.
    const Bytes white = dvbsubgen::ClutDefinitionSegment(kPage, 0, 0, {{9, 0x40, true, 235, 128, 128, 0}});
    const LookAlikeCase cases[] = {{"of another page", 0x12, kPage + 1}, {"of an unknown type", 0x42, kPage}};
    for (const LookAlikeCase& c : cases) {
        // A header with a wrong sync byte, then a look-alike header with sync byte 0x0F and a
        // length equal to the real CLUT segment's size, so taking it as a segment would swallow
        // the real one.
        Bytes damaged = {0x0E,
                         0x12,
                         0x00,
                         kPage,
                         0x00,
                         0x00,
                         0x0F,
                         uint8_t(c.type),
                         uint8_t(c.page >> 8),
                         uint8_t(c.page),
                         uint8_t(white.size() >> 8),
                         uint8_t(white.size())};
        damaged.insert(damaged.end(), white.begin(), white.end());
        Decoder d;
        d.Feed({Page({{1, 0, 0}}), dvbsubgen::RegionCompositionSegment(kPage, Region(1, 1, 1, 4, {}, 9)), damaged,
                dvbsubgen::EndOfDisplaySetSegment(kPage)});
        const auto set = d.Take();
        ASSERT_EQ(set->regionCount, 1) << c.name;
        EXPECT_EQ(set->regions[0].palette[9], 0xFFFFFFFFu) << c.name;
    }
}

// A stream damaged in every set logs each kind of damage once, and again after a reset.
TEST(DvbSubDamage, EachKindLoggedOncePerStream)
{
    Bytes brokenObject = Object(1, Picture(2, 1, {1, 2}), 4);
    brokenObject[6 + 4] = 0x40;  // top field far past the segment
    // Each set holds three damages: a wrong sync byte, an object whose top field runs past its
    // segment, and a placement of region 5, which is never defined.
    const std::vector<Bytes> set = {Page({{1, 0, 0}, {5, 0, 0}}), Bytes{0x0E, 0x13, 0x00, kPage, 0x00, 0x00},
                                    dvbsubgen::RegionCompositionSegment(kPage, Region(1, 2, 1, 4, {{1, 0, 0}})),
                                    brokenObject, dvbsubgen::EndOfDisplaySetSegment(kPage)};
    testing::internal::CaptureStderr();
    // Two decoders, five sets each: a message that shows twice was logged once per reset.
    for (int start = 0; start < 2; start++) {
        Decoder d;
        for (int pts = 0; pts < 5; pts++)
            d.Feed(set, 900 * pts);
    }
    const std::string log = testing::internal::GetCapturedStderr();
    for (const char* line : {"segment at byte", "object 1 fields run past", "places region 5 that is not defined"}) {
        size_t count = 0;
        for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1))
            count++;
        EXPECT_EQ(count, 2u) << line << " in\n" << log;
    }
}

TEST(DvbSubDamage, RegionSegmentsOutOfShape)
{
    RegionSpec zeroWide = Region(1, 0, 2, 8, {});
    Bytes badDepth = dvbsubgen::RegionCompositionSegment(kPage, Region(1, 2, 2, 8, {}));
    // 0x13 gives depth code 0x13 >> 2 & 7 = 4, outside 1 to 3.
    badDepth[6 + 6] = 0x13;  // depth code 4
    Bytes cutObjects = dvbsubgen::RegionCompositionSegment(kPage, Region(1, 2, 2, 8, {{1, 0, 0}}));
    // The segment and its length both lose 2 bytes, leaving a 4-byte object list of a 6-byte
    // object.
    cutObjects[5] -= 2;
    cutObjects.resize(cutObjects.size() - 2);
    Bytes shortPage = Page({{1, 0, 0}});
    shortPage[5] -= 1;
    shortPage.pop_back();
    const Bytes cases[] = {dvbsubgen::RegionCompositionSegment(kPage, zeroWide), badDepth};
    for (const Bytes& region : cases) {
        Decoder d;
        d.Feed({Page({{1, 0, 0}}), region, dvbsubgen::EndOfDisplaySetSegment(kPage)});
        // The refused region leaves the page placing an undefined region, so the set holds none.
        EXPECT_EQ(d.Take()->regionCount, 0);
    }
    Decoder d;
    d.Feed({Page({{1, 0, 0}}), cutObjects, dvbsubgen::EndOfDisplaySetSegment(kPage)});
    EXPECT_EQ(d.Take()->regions[0].width, 2) << "the region stands, its cut object list is dropped";
    d.Feed({shortPage, dvbsubgen::EndOfDisplaySetSegment(kPage)}, 1800);
    EXPECT_EQ(d.Take()->regionCount, -1) << "a page composition of a wrong length makes no set";
}

// Region pixels of a page stay within the budget: regions beyond it are refused, the others
// are kept, and a mode change frees them all.
TEST(DvbSubBudget, RegionsBeyondTheBudgetAreRefused)
{
    Decoder d;
    // Each region is 720 * 576 = 414720 bytes at 8 bits; the expectation of two regions shows that
    // the third is refused.
    d.Feed({Page({{1, 0, 0}, {2, 0, 0}, {3, 0, 0}}),
            dvbsubgen::RegionCompositionSegment(kPage, Region(1, 720, 576, 8, {})),
            dvbsubgen::RegionCompositionSegment(kPage, Region(2, 720, 576, 8, {})),
            dvbsubgen::RegionCompositionSegment(kPage, Region(3, 720, 576, 8, {})),
            dvbsubgen::EndOfDisplaySetSegment(kPage)});
    EXPECT_EQ(d.Take()->regionCount, 2);
    size_t held = 0;
    // Capacity is summed, so bytes kept allocated but not in use also count against the budget.
    for (const DvbSubRegion& region : d.decoder->regions)
        held += region.pixels.capacity();
    EXPECT_LE(held, kDvbSubPixelBudget);

    // 1920 * 1080 = 2073600 bytes is refused even with the other regions freed by this set's mode
    // change.
    d.Feed({Page({{4, 0, 0}}), dvbsubgen::RegionCompositionSegment(kPage, Region(4, 1920, 1080, 8, {})),
            dvbsubgen::EndOfDisplaySetSegment(kPage)},
           1800);
    EXPECT_EQ(d.Take()->regionCount, 0) << "one region larger than the budget";
    // 1000 * 1000 = 1000000 bytes fits once the mode change has freed the earlier regions.
    d.Feed({Page({{4, 0, 0}}), dvbsubgen::RegionCompositionSegment(kPage, Region(4, 1000, 1000, 8, {})),
            dvbsubgen::EndOfDisplaySetSegment(kPage)},
           2700);
    EXPECT_EQ(d.Take()->regionCount, 1) << "after the mode change the budget is free again";
}

}  // namespace
