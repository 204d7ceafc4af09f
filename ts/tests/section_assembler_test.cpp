// Section reassembly over damaged input: split, packed and stuffed sections, repeated and
// lost packets, lengths and pointer fields that lie.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ts/section_assembler.h"
#include "ts/tests/packet_bytes.h"

namespace {

// Packets go in. The expected sections are listed in the order they are delivered, with the number
// of error callbacks.
struct SectionCase {
    const char* name;
    std::vector<Bytes> packets;
    std::vector<Bytes> sections;
    int errors;
};

class SectionAssemblerCases : public ::testing::TestWithParam<SectionCase> {};

// Each delivered section is copied before the next packet is fed. Any partial section must
// therefore be missing from `got`.
TEST_P(SectionAssemblerCases, DeliversWholeSectionsOnly)
{
    std::vector<Bytes> got;
    int errors = 0;
    SectionAssembler assembler([&](const uint8_t* s, size_t n) { got.emplace_back(s, s + n); },
                               [&](const char*) { errors++; });
    for (const Bytes& p : GetParam().packets) {
        TsPacketInfo info;
        ASSERT_TRUE(ParseTsPacket(p.data(), &info));
        assembler.Feed(info);
    }
    // Sections are compared byte for byte, so a section cut short or merged with the next one
    // fails here.
    EXPECT_EQ(GetParam().sections, got);
    EXPECT_EQ(GetParam().errors, errors);
}

// 300 bytes do not fit one packet. 183 follow the pointer field, and Slice(kLong, 183, 200) clamps
// to the remaining 117.
const Bytes kLong = Section(0x02, 300, 0x22);
// kShort and kOther fit one packet together with 20 bytes of 0xFF stuffing: 1 + 16 + 20 + 20 = 57
// bytes.
const Bytes kShort = Section(0x00, 16, 0x33);
const Bytes kOther = Section(0x02, 20, 0x44);

// Join({{0}, ...}) puts a pointer field of 0 ahead of a section start. In
// PointerFieldEndsThePreviousSection the pointer is 300 - 183 = 117, covering the rest of kLong
// before kShort begins. In PointerBeyondThePacket a pointer of 200 points past the packet's end.
// 0xBF, 0xFF reads as a section_length of 0xFFF. A packet without a unit start before any start is
// ignored without an error.
INSTANTIATE_TEST_SUITE_P(
    Sections, SectionAssemblerCases,
    ::testing::Values(
        SectionCase{"SplitOverTwoPackets",
                    {Packet(0x100, true, 0, Join({{0}, Slice(kLong, 0, 183)})),
                     Packet(0x100, false, 1, Slice(kLong, 183, 200))},
                    {kLong},
                    0},
        SectionCase{"TwoInOnePacketThenStuffing",
                    {Packet(0x100, true, 5, Join({{0}, kShort, kOther, Bytes(20, 0xFF)}))},
                    {kShort, kOther},
                    0},
        SectionCase{"PointerFieldEndsThePreviousSection",
                    {Packet(0x100, true, 0, Join({{0}, Slice(kLong, 0, 183)})),
                     Packet(0x100, true, 1, Join({{uint8_t(kLong.size() - 183)}, Slice(kLong, 183, 200), kShort}))},
                    {kLong, kShort},
                    0},
        SectionCase{"RepeatedPacketIsIgnored",
                    {Packet(0x100, true, 0, Join({{0}, Slice(kLong, 0, 183)})),
                     Packet(0x100, true, 0, Join({{0}, Slice(kLong, 0, 183)})),
                     Packet(0x100, false, 1, Slice(kLong, 183, 200))},
                    {kLong},
                    0},
        SectionCase{"LostPacketDropsTheSectionUntilTheNextStart",
                    {Packet(0x100, true, 0, Join({{0}, Slice(kLong, 0, 183)})),
                     Packet(0x100, false, 2, Slice(kLong, 183, 200)), Packet(0x100, true, 3, Join({{0}, kShort}))},
                    {kShort},
                    1},
        SectionCase{
            "LengthThatLiesIsCutAtTheNextStart",
            {Packet(0x100, true, 0, Join({{0}, Slice(kLong, 0, 100)})), Packet(0x100, true, 1, Join({{0}, kShort}))},
            {kShort},
            1},
        SectionCase{"PointerBeyondThePacket", {Packet(0x100, true, 0, Join({{200}, kShort}))}, {}, 1},
        SectionCase{
            "LengthBeyondTheLargestSection", {Packet(0x100, true, 0, Bytes{0, 0x02, 0xBF, 0xFF, 1, 2, 3})}, {}, 1},
        SectionCase{"RowsBeforeTheFirstStartAreIgnored",
                    {Packet(0x100, false, 7, Slice(kLong, 183, 117)), Packet(0x100, true, 8, Join({{0}, kShort}))},
                    {kShort},
                    0}),
    [](const ::testing::TestParamInfo<SectionCase>& testInfo) { return std::string(testInfo.param.name); });

}  // namespace
