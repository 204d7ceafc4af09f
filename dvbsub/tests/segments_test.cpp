// The PES and segment parsers and the pixel strings of every depth, case by case.
#include <gtest/gtest.h>

#include <vector>

#include "dvbsub/segments.h"
#include "tools/dvbsubgen/segments.h"

namespace {

using Bytes = std::vector<uint8_t>;

// One parsing case: pts and payloadLength are checked only when parsed is true.
struct PesCase {
    const char* name;
    Bytes pes;
    bool parsed;
    int64_t pts;
    size_t payloadLength;
};

// The PTS 0x1ABCDEF01 needs all 33 bits, so a parser that drops the top bit fails the first case.
TEST(DvbSubPes, PayloadAndPts)
{
    const Bytes good = dvbsubgen::SubtitlePes({dvbsubgen::EndOfDisplaySetSegment(1)}, 0x1ABCDEF01LL);
    // Length 6 counts the six bytes after the length field, the PTS flags are clear and the header
    // length is 0, so the payload is just 0x20 0x00 0xFF.
    Bytes noPts = {0x00, 0x00, 0x01, 0xBD, 0x00, 0x06, 0x81, 0x00, 0x00, 0x20, 0x00, 0xFF};
    Bytes video = good;
    video[3] = 0xE0;
    Bytes longHeader = good;
    // Byte 8 is the header data length; 0xF0 sends the payload start far past the packet's end.
    longHeader[8] = 0xF0;
    Bytes shortPtsField = noPts;
    // Flags byte 0x80 announces a PTS, but the header length of 0 leaves no room for its five
    // bytes.
    shortPtsField[7] = 0x80;
    Bytes cut = good;
    // Twelve bytes stop short of the nine fixed header bytes plus the five PTS bytes.
    cut.resize(12);
    const PesCase cases[] = {
        {"subtitle PES with a 33-bit PTS", good, true, 0x1ABCDEF01LL, 2 + 6 + 1},
        {"without PTS", noPts, true, -1, 3},
        {"video stream id", video, false, 0, 0},
        {"header length past the packet", longHeader, false, 0, 0},
        {"PTS flag with a header too short for it", shortPtsField, false, 0, 0},
        {"cut within the header", cut, false, 0, 0},
        {"too short for a header", Bytes{0x00, 0x00, 0x01}, false, 0, 0},
    };
    for (const PesCase& c : cases) {
        const uint8_t* payload = nullptr;
        size_t length = 0;
        int64_t pts = 0;
        // pts starts at 0 in every case, so the -1 expected without a PTS must come from the
        // parser itself.
        EXPECT_EQ(DvbSubPesPayload(c.pes.data(), c.pes.size(), &payload, &length, &pts), c.parsed) << c.name;
        if (c.parsed) {
            EXPECT_EQ(pts, c.pts) << c.name;
            EXPECT_EQ(length, c.payloadLength) << c.name;
            // The payload begins at the data identifier 0x20, not past it: for the good packet, 2
            // identifier bytes, a 6-byte segment header with an empty body and the 0xFF end marker
            // make 9.
            EXPECT_EQ(payload[0], 0x20) << c.name;
        }
    }
}

struct SegmentCase {
    const char* name;
    Bytes data;
    DvbSubSegmentRead result;
    int type;
    int page;
    size_t length;
};

// A segment header is sync 0x0F, type, a 16-bit page and a 16-bit body length; the parser moves
// offset past header and body only when it returns kSegment.
TEST(DvbSubSegments, HeaderAndLength)
{
    const DvbSubSegmentRead found = DvbSubSegmentRead::kSegment, end = DvbSubSegmentRead::kEnd,
                            broken = DvbSubSegmentRead::kBroken;
    const SegmentCase cases[] = {
        {"page composition of page 0x123", {0x0F, 0x10, 0x01, 0x23, 0x00, 0x02, 0x05, 0x10}, found, 0x10, 0x123, 2},
        {"end of display set, empty body", {0x0F, 0x80, 0x00, 0x01, 0x00, 0x00}, found, 0x80, 1, 0},
        {"end of PES data marker", {0xFF, 0x0F}, end, 0, 0, 0},
        {"no data left", {}, end, 0, 0, 0},
        {"wrong sync byte", {0x0E, 0x10, 0x00, 0x01, 0x00, 0x00}, broken, 0, 0, 0},
        {"header cut", {0x0F, 0x10, 0x00, 0x01, 0x00}, broken, 0, 0, 0},
        {"length past the data", {0x0F, 0x10, 0x00, 0x01, 0x00, 0x03, 0x05, 0x10}, broken, 0, 0, 0},
        {"length of 65535 past the data", {0x0F, 0x13, 0x00, 0x01, 0xFF, 0xFF, 0x00}, broken, 0, 0, 0},
    };
    for (const SegmentCase& c : cases) {
        size_t offset = 0;
        DvbSubSegment segment = {};
        // segment starts zeroed so that fields the parser leaves alone do not carry over between
        // cases.
        EXPECT_EQ(DvbSubNextSegment(c.data.data(), c.data.size(), &offset, &segment), c.result) << c.name;
        if (c.result == DvbSubSegmentRead::kSegment) {
            EXPECT_EQ(segment.type, c.type) << c.name;
            EXPECT_EQ(segment.page, c.page) << c.name;
            EXPECT_EQ(segment.length, c.length) << c.name;
            // For page 0x123 this is 6 + 2 = 8, the whole input.
            EXPECT_EQ(offset, 6 + c.length) << c.name;
        } else {
            // Both the end marker and every broken case leave offset where it was.
            EXPECT_EQ(offset, 0u) << c.name;
        }
    }
}

// bytesUsed 0 marks strings that must not report their end.
struct StringCase {
    const char* name;
    int bits;
    Bytes coded;
    std::vector<uint8_t> pixels;
    size_t bytesUsed;
};

// Codes written bit by bit from the standard's tables, independent of the generator.
TEST(DvbSubPixelStrings, HandCodedForms)
{
    std::vector<uint8_t> zeroForms = {0, 0, 0};
    zeroForms.insert(zeroForms.end(), 29, 1);
    std::vector<uint8_t> switch3 = {0, 0, 0};
    switch3.insert(switch3.end(), 9, 7);
    const StringCase cases[] = {
        // 2-bit: '01' '11', '00 1 000 10' (3 x code 2), end '00 0 0 00'; the 0xFF is not read
        {"2-bit single codes and run 3-10", 2, {0x72, 0x20, 0x00, 0xFF}, {1, 3, 2, 2, 2}, 3},
        // '00 0 1' one zero, '00 0 0 01' two zeros, '00 0 0 11 00000000 01' 29 x 1, end
        {"2-bit zero forms and run 29-284", 2, {0x10, 0x43, 0x00, 0x40}, zeroForms, 4},
        // 4-bit: '0001', '0000 0 010' (4 zeros), '0000 1 0 01 0011' (5 x 3), end '0000 0 000'
        {"4-bit code, zero run 3-9, run 4-7", 4, {0x10, 0x20, 0x93, 0x00}, {1, 0, 0, 0, 0, 3, 3, 3, 3, 3}, 4},
        // '0000 11 00' one zero, '0000 11 01' two zeros, '0000 11 10 0000 0111' 9 x 7, end
        {"4-bit switch_3 forms", 4, {0x0C, 0x0D, 0x0E, 0x07, 0x00}, switch3, 5},
        // 8-bit: 0x05, '00000000 1 0000011 11111111' (3 x 255), '00000000 0 0000010' (2 zeros), end
        {"8-bit code, code run, zero run",
         8,
         {0x05, 0x00, 0x83, 0xFF, 0x00, 0x02, 0x00, 0x00},
         {5, 255, 255, 255, 0, 0},
         8},
        {"2-bit string cut before its end", 2, {0x55}, {}, 0},
        {"4-bit run 25-280 cut after its switches", 4, {0x0F}, {}, 0},
        {"8-bit string without its end", 8, {0x05, 0x06}, {}, 0},
    };
    for (const StringCase& c : cases) {
        std::vector<uint8_t> expected = c.pixels;
        if (std::string(c.name) == "2-bit zero forms and run 29-284")
            expected = zeroForms;
        if (std::string(c.name) == "4-bit switch_3 forms")
            expected = switch3;
        // Each pixel starts as the sentinel 0xEE, so a write past the decoded pixels shows at
        // row[x].
        std::vector<uint8_t> row(64, 0xEE);
        int x = 0;
        size_t bit = 0;
        const bool ended = DvbSubPixelString(c.bits, c.coded.data(), c.coded.size(), &bit, nullptr, false, row.data(),
                                             int(row.size()), &x);
        // For strings without an end only the result is checked, not what was written.
        if (c.bytesUsed == 0) {
            EXPECT_FALSE(ended) << c.name;
            continue;
        }
        ASSERT_TRUE(ended) << c.name;
        // bit counts bits read; the end code finishes on a byte boundary, so the first case stops
        // after 3 bytes (24 bits) and never reads its 0xFF.
        EXPECT_EQ(bit, c.bytesUsed * 8) << c.name;
        EXPECT_EQ(std::vector<uint8_t>(row.begin(), row.begin() + x), c.pixels) << c.name;
        EXPECT_EQ(row[size_t(x)], 0xEE) << c.name;
    }
}

// The generator's strings come back as written, for rows that take every run form, and a
// row longer than the region is cut at the region's edge.
TEST(DvbSubPixelStrings, GeneratorRoundTripPerDepth)
{
    // top - 1 is the highest code of each depth: 3, 15 or 255.
    for (int bits : {2, 4, 8}) {
        std::vector<uint8_t> codes;
        const int top = 1 << bits;
        // Lengths sit on both sides of the run-form limits named above (3-10, 29-284, 3-9, 4-7,
        // 25-280), and 300 exceeds the longest form, so it needs more than one code.
        for (int run : {1, 2, 3, 4, 7, 9, 10, 12, 24, 25, 27, 29, 127, 128, 284, 300})
            for (int code : {0, 1, top - 1})
                codes.insert(codes.end(), size_t(run), uint8_t(code));
        const Bytes coded = dvbsubgen::EncodePixelString(codes, bits);
        // The row is exactly as wide as the pixels, so every decoded pixel lands and none is cut.
        std::vector<uint8_t> row(codes.size(), 0xEE);
        int x = 0;
        size_t bit = 0;
        ASSERT_TRUE(
            DvbSubPixelString(bits, coded.data(), coded.size(), &bit, nullptr, false, row.data(), int(row.size()), &x))
            << bits;
        EXPECT_EQ(row, codes) << bits;
        // The decoder must read every byte the generator wrote, the end code included.
        EXPECT_EQ(bit, coded.size() * 8) << bits;

        std::vector<uint8_t> narrow(10, 0xEE);
        narrow.push_back(0xAB);  // past the region: must stay
        x = 0;
        bit = 0;
        // A 10-pixel region still ends the string, and x stops at the edge instead of running on.
        ASSERT_TRUE(DvbSubPixelString(bits, coded.data(), coded.size(), &bit, nullptr, false, narrow.data(), 10, &x))
            << bits;
        EXPECT_EQ(x, 10) << bits;
        EXPECT_EQ(narrow[10], 0xAB) << bits;
    }
}

}  // namespace
