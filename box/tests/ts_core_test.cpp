// Transport stream handling of the virtual receiver: CRC, section and PES reassembly over
// damaged input, pacing clocks, resync, and the services of the broadcast samples.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tools/ttxgen/crc32.h"
#include "box/pes_assembler.h"
#include "box/section_assembler.h"
#include "box/service_table.h"
#include "box/ts_clock.h"
#include "box/ts_file.h"
#include "box/ts_packet.h"
#include "tests/support/test_root.h"
#include "tools/dvbsubgen/stream.h"

namespace {

using Bytes = std::vector<uint8_t>;

// One packet of the PID; the payload is padded in front by an adaptation field of stuffing.
Bytes Packet(int pid, bool unitStart, int continuity, const Bytes& payload)
{
    Bytes packet(kTsPacketSize, 0xFF);
    packet[0] = kTsSync;
    packet[1] = uint8_t((unitStart ? 0x40 : 0) | pid >> 8);
    packet[2] = uint8_t(pid);
    const size_t room = kTsPacketSize - 4;
    if (payload.size() >= room) {
        packet[3] = uint8_t(0x10 | continuity);
        std::copy(payload.begin(), payload.begin() + room, packet.begin() + 4);
        return packet;
    }
    packet[3] = uint8_t(0x30 | continuity);
    packet[4] = uint8_t(room - payload.size() - 1);
    if (packet[4] > 0)
        packet[5] = 0;
    std::copy(payload.begin(), payload.end(), packet.end() - payload.size());
    return packet;
}

// A long-form section of the given total length with a correct CRC.
Bytes Section(uint8_t tableId, size_t total, uint8_t fill)
{
    Bytes s(total, fill);
    s[0] = tableId;
    s[1] = uint8_t(0xB0 | (total - 3) >> 8);
    s[2] = uint8_t(total - 3);
    const uint32_t crc = MpegCrc32(s.data(), total - 4);
    for (int i = 0; i < 4; i++)
        s[total - 4 + i] = uint8_t(crc >> (24 - 8 * i));
    return s;
}

Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

Bytes Slice(const Bytes& b, size_t from, size_t length)
{
    return Bytes(b.begin() + from, b.begin() + std::min(b.size(), from + length));
}

TEST(MpegCrc32, MatchesTheCheckValueAndValidatesWholeSections)
{
    const uint8_t check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(0x0376E6E7u, MpegCrc32(check, sizeof check));
    Bytes section = Section(0x02, 40, 0x11);
    EXPECT_EQ(0u, MpegCrc32(section.data(), section.size()));
    section[20] ^= 1;
    EXPECT_NE(0u, MpegCrc32(section.data(), section.size()));
}

struct SectionCase {
    const char* name;
    std::vector<Bytes> packets;
    std::vector<Bytes> sections;
    int errors;
};

class SectionAssemblerCases : public ::testing::TestWithParam<SectionCase> {};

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
    EXPECT_EQ(GetParam().sections, got);
    EXPECT_EQ(GetParam().errors, errors);
}

const Bytes kLong = Section(0x02, 300, 0x22);
const Bytes kShort = Section(0x00, 16, 0x33);
const Bytes kOther = Section(0x02, 20, 0x44);

INSTANTIATE_TEST_SUITE_P(
    Sections, SectionAssemblerCases,
    ::testing::Values(
        SectionCase{"SplitOverTwoPackets",
                    {Packet(0x100, true, 0, Join({{0}, Slice(kLong, 0, 183)})),
                     Packet(0x100, false, 1, Slice(kLong, 183, 200))},
                    {kLong}, 0},
        SectionCase{"TwoInOnePacketThenStuffing",
                    {Packet(0x100, true, 5, Join({{0}, kShort, kOther, Bytes(20, 0xFF)}))},
                    {kShort, kOther}, 0},
        SectionCase{"PointerFieldEndsThePreviousSection",
                    {Packet(0x100, true, 0, Join({{0}, Slice(kLong, 0, 183)})),
                     Packet(0x100, true, 1, Join({{uint8_t(kLong.size() - 183)}, Slice(kLong, 183, 200), kShort}))},
                    {kLong, kShort}, 0},
        SectionCase{"RepeatedPacketIsIgnored",
                    {Packet(0x100, true, 0, Join({{0}, Slice(kLong, 0, 183)})),
                     Packet(0x100, true, 0, Join({{0}, Slice(kLong, 0, 183)})),
                     Packet(0x100, false, 1, Slice(kLong, 183, 200))},
                    {kLong}, 0},
        SectionCase{"LostPacketDropsTheSectionUntilTheNextStart",
                    {Packet(0x100, true, 0, Join({{0}, Slice(kLong, 0, 183)})),
                     Packet(0x100, false, 2, Slice(kLong, 183, 200)),
                     Packet(0x100, true, 3, Join({{0}, kShort}))},
                    {kShort}, 1},
        SectionCase{"LengthThatLiesIsCutAtTheNextStart",
                    {Packet(0x100, true, 0, Join({{0}, Slice(kLong, 0, 100)})),
                     Packet(0x100, true, 1, Join({{0}, kShort}))},
                    {kShort}, 1},
        SectionCase{"PointerBeyondThePacket",
                    {Packet(0x100, true, 0, Join({{200}, kShort}))},
                    {}, 1},
        SectionCase{"LengthBeyondTheLargestSection",
                    {Packet(0x100, true, 0, Bytes{0, 0x02, 0xBF, 0xFF, 1, 2, 3})},
                    {}, 1},
        SectionCase{"RowsBeforeTheFirstStartAreIgnored",
                    {Packet(0x100, false, 7, Slice(kLong, 183, 117)),
                     Packet(0x100, true, 8, Join({{0}, kShort}))},
                    {kShort}, 0}),
    [](const ::testing::TestParamInfo<SectionCase>& testInfo) { return std::string(testInfo.param.name); });

// A PES packet of the given total length whose bytes count up, with a length field.
Bytes Pes(size_t total, uint8_t seed, size_t declared)
{
    Bytes pes(total);
    for (size_t i = 0; i < total; i++)
        pes[i] = uint8_t(seed + i);
    pes[0] = 0;
    pes[1] = 0;
    pes[2] = 1;
    pes[3] = 0xBD;
    pes[4] = uint8_t((declared - 6) >> 8);
    pes[5] = uint8_t(declared - 6);
    return pes;
}

struct Piece {
    size_t length;
    bool first;
    uint8_t byte0;
    bool operator==(const Piece& o) const { return length == o.length && first == o.first && byte0 == o.byte0; }
};

void PrintTo(const Piece& p, std::ostream* os)
{
    *os << "{" << p.length << (p.first ? " first " : " ") << int(p.byte0) << "}";
}

struct PesCase {
    const char* name;
    std::vector<Bytes> packets;
    std::vector<Piece> pieces;
    int errors;
};

class PesAssemblerCases : public ::testing::TestWithParam<PesCase> {};

TEST_P(PesAssemblerCases, CutsPiecesFromEachPacketStart)
{
    std::vector<Piece> got;
    int errors = 0;
    PesAssembler assembler([&](const uint8_t* p, size_t n, bool first) { got.push_back({n, first, p[0]}); },
                           [&](const char*) { errors++; });
    for (const Bytes& p : GetParam().packets) {
        TsPacketInfo info;
        ASSERT_TRUE(ParseTsPacket(p.data(), &info));
        assembler.Feed(info);
    }
    EXPECT_EQ(GetParam().pieces, got);
    EXPECT_EQ(GetParam().errors, errors);
}

const Bytes kTeletextPes = Pes(368, 0x40, 368);  // two pieces, as teletext is sent
const Bytes kNextPes = Pes(184, 0x80, 184);

INSTANTIATE_TEST_SUITE_P(
    Pes, PesAssemblerCases,
    ::testing::Values(
        // Payloads of 150 + 184 + 34 bytes still come out as 184 + 184 from the packet start.
        PesCase{"RealignedAcrossShortPayloads",
                {Packet(0x42C, true, 0, Slice(kTeletextPes, 0, 150)),
                 Packet(0x42C, false, 1, Slice(kTeletextPes, 150, 184)),
                 Packet(0x42C, false, 2, Slice(kTeletextPes, 334, 34))},
                {{184, true, 0}, {184, false, uint8_t(0x40 + 184)}}, 0},
        PesCase{"TruncatedPacketEndsShortAndTheNextStartsFresh",
                {Packet(0x42C, true, 0, Slice(kTeletextPes, 0, 184)),
                 Packet(0x42C, false, 1, Slice(kTeletextPes, 184, 100)),
                 Packet(0x42C, true, 2, kNextPes)},
                {{184, true, 0}, {100, false, uint8_t(0x40 + 184)}, {184, true, 0}}, 0},
        PesCase{"LengthFieldClaimingMoreIsCutAtTheNextStart",
                {Packet(0x42C, true, 0, Join({Slice(Pes(100, 0x10, 1000), 0, 100)})),
                 Packet(0x42C, true, 1, kNextPes)},
                {{100, true, 0}, {184, true, 0}}, 0},
        PesCase{"LostPacketDropsTheRestOfThePes",
                {Packet(0x42C, true, 0, Slice(kTeletextPes, 0, 150)),
                 Packet(0x42C, false, 2, Slice(kTeletextPes, 150, 184)),
                 Packet(0x42C, true, 3, kNextPes)},
                {{184, true, 0}}, 1},
        PesCase{"UnitStartWithoutStartCode",
                {Packet(0x42C, true, 0, Bytes(184, 0x55)), Packet(0x42C, true, 1, kNextPes)},
                {{184, true, 0}}, 1}),
    [](const ::testing::TestParamInfo<PesCase>& testInfo) { return std::string(testInfo.param.name); });

TEST(TsPacket, ReadsPcrAndRejectsBrokenHeaders)
{
    Bytes p(kTsPacketSize, 0);
    p[0] = kTsSync;
    p[1] = 0x01;
    p[2] = 0x00;
    p[3] = 0x20;  // adaptation field only
    p[4] = 183;
    p[5] = 0x10;  // PCR flag
    // base 0x1_0000_0001, extension 5
    p[6] = 0x80; p[7] = 0; p[8] = 0; p[9] = 0; p[10] = 0x80 | 0x7E; p[11] = 5;
    TsPacketInfo info;
    ASSERT_TRUE(ParseTsPacket(p.data(), &info));
    EXPECT_TRUE(info.hasPcr);
    EXPECT_EQ((0x100000001ull) * 300 + 5, info.pcr);
    EXPECT_EQ(nullptr, info.payload);

    p[3] = 0x30;  // with payload the field may take at most 182 bytes
    EXPECT_FALSE(ParseTsPacket(p.data(), &info));
    p[3] = 0x20;
    p[0] = 0x48;
    EXPECT_FALSE(ParseTsPacket(p.data(), &info));
}

TsPacketInfo PtsPacket(int pid, uint64_t pts)
{
    static Bytes pes;
    pes = Pes(184, 0, 184);
    pes[6] = 0x80;
    pes[7] = 0x80;
    pes[8] = 5;
    pes[9] = uint8_t(0x21 | (pts >> 29 & 0x0E));
    pes[10] = uint8_t(pts >> 22);
    pes[11] = uint8_t(pts >> 14 | 1);
    pes[12] = uint8_t(pts >> 7);
    pes[13] = uint8_t(pts << 1 | 1);
    TsPacketInfo info{};
    info.pid = pid;
    info.payloadStart = true;
    info.payload = pes.data();
    info.payloadLength = pes.size();
    return info;
}

TEST(StreamTimeline, PtsPacingBridgesReorderingJumpsAndWraps)
{
    StreamTimeline timeline({ClockSource::kPts, 0x42C}, 0);
    const uint64_t wrap = 1ull << 33;
    const struct {
        uint64_t pts;
        int64_t due;
        const char* why;
    } steps[] = {
        {900000, 0, "the first stamp starts the clock"},
        {903600, 40000, "40 ms later"},
        {901800, 40000, "a reordered stamp does not turn time back"},
        {907200, 80000, "on from the newest stamp"},
        {90000000, 120000, "a jump advances by the last gap"},
        {90003600, 160000, "regular again"},
        {wrap - 1800, 200000, "jump to just before the wrap"},
        {1800, 240000, "across the wrap of the 33-bit counter: 40 ms"},
    };
    for (const auto& s : steps)
        EXPECT_EQ(s.due, timeline.Due(PtsPacket(0x42C, s.pts))) << s.why;
    EXPECT_EQ(240000, timeline.Due(PtsPacket(0x100, 3600))) << "other PIDs do not move the clock";
}

TEST(StreamTimeline, AClockThatStandsStillForAWholePassGivesWayToTheBitRate)
{
    StreamTimeline still({ClockSource::kPts, 0x42C}, 1504000);  // 1000 packets a second
    for (int pass = 0; pass < 2; pass++)
        EXPECT_EQ(0, still.Due(PtsPacket(0x42C, 900000))) << "one stamp, over and over";
    EXPECT_TRUE(still.StartOver());
    EXPECT_EQ(ClockSource::kBitRate, still.source());
    EXPECT_EQ(1000, still.Due(PtsPacket(0x42C, 900000)));
    EXPECT_EQ(2000, still.Due(PtsPacket(0x42C, 900000)));
    EXPECT_FALSE(still.StartOver()) << "said once";

    StreamTimeline moving({ClockSource::kPts, 0x42C}, 1504000);
    moving.Due(PtsPacket(0x42C, 900000));
    moving.Due(PtsPacket(0x42C, 903600));
    EXPECT_FALSE(moving.StartOver());
    EXPECT_EQ(ClockSource::kPts, moving.source());
    EXPECT_EQ(80000, moving.Due(PtsPacket(0x42C, 907200)));
    EXPECT_FALSE(moving.StartOver()) << "time passed in the second pass too";
}

TEST(StreamTimeline, BitRatePacing)
{
    StreamTimeline timeline({ClockSource::kBitRate, -1}, 1504000);  // 1000 packets a second
    TsPacketInfo info{};
    EXPECT_EQ(1000, timeline.Due(info));
    EXPECT_EQ(2000, timeline.Due(info));
}

// Subtitle sets come seconds apart, further than the PTS clock bridges: the generator's clock
// reference lets the box play each set at its PTS, pass after pass.
TEST(StreamTimeline, TheSubtitleGeneratorsSetsArePlayedAtTheirTimes)
{
    TestRoot root;
    const std::string path = root.path() + "/subtitles.ts";
    dvbsubgen::SubtitleService service;
    std::vector<dvbsubgen::TimedSet> sets;
    for (int64_t pts : {90000, 4 * 90000, 9 * 90000 + 4500})
        sets.push_back({pts, {dvbsubgen::EndOfDisplaySetSegment(1)}});
    FILE* out = fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, out);
    const bool written = dvbsubgen::WriteSubtitleStream(out, service, sets, 12 * 90000);
    ASSERT_EQ(0, fclose(out));
    ASSERT_TRUE(written);

    const ClockChoice clock = ChooseClock(path);
    ASSERT_EQ(ClockSource::kPcr, clock.source);
    EXPECT_EQ(service.pcrPid, clock.pid);
    StreamTimeline timeline(clock, 1504000);
    TsFileReader reader;
    ASSERT_TRUE(reader.Open(path));
    std::vector<int64_t> setsDue;
    uint8_t packet[kTsPacketSize];
    TsPacketInfo info;
    for (int pass = 0; pass < 2; pass++) {
        while (reader.Next(packet)) {
            ASSERT_TRUE(ParseTsPacket(packet, &info));
            const int64_t due = timeline.Due(info);
            if (info.pid == service.pid && info.payloadStart)
                setsDue.push_back(due);
        }
        EXPECT_FALSE(timeline.StartOver());
        reader.Rewind();
    }
    const std::vector<int64_t> expected = {1000000, 4000000, 9050000, 13000000, 16000000, 21050000};
    EXPECT_EQ(expected, setsDue);
}

TEST(TsFileReader, FindsTheGridAgainAfterGarbageAndDropsACutOffEnd)
{
    TestRoot root;
    const std::string path = root.path() + "/damaged.ts";
    const Bytes a = Packet(0x10, true, 0, Bytes(184, 0xA1));
    const Bytes b = Packet(0x11, true, 0, Bytes(184, 0xB2));
    const Bytes all = Join({a, Bytes{0x47, 1, 2, 0x47, 5}, b, Slice(a, 0, 100)});
    FILE* f = fopen(path.c_str(), "wb");
    fwrite(all.data(), 1, all.size(), f);
    fclose(f);

    TsFileReader reader;
    ASSERT_TRUE(reader.Open(path));
    uint8_t packet[kTsPacketSize];
    ASSERT_TRUE(reader.Next(packet));
    EXPECT_EQ(a, Bytes(packet, packet + kTsPacketSize));
    ASSERT_TRUE(reader.Next(packet));
    EXPECT_EQ(b, Bytes(packet, packet + kTsPacketSize));
    EXPECT_EQ(5u, reader.TakeSkippedBytes());
    EXPECT_FALSE(reader.Next(packet));
    EXPECT_EQ(100u, reader.TakeSkippedBytes());
    reader.Rewind();
    ASSERT_TRUE(reader.Next(packet));
    EXPECT_EQ(a, Bytes(packet, packet + kTsPacketSize));
}

TEST(ServiceTable, ReadsTheServicesOfTheSamples)
{
    TEZO_REQUIRE_SAMPLE(french, "test-012.ts");
    TEZO_REQUIRE_SAMPLE(italian, "test-018.ts");
    MultiplexInfo mux;
    std::string error;
    ASSERT_EQ(0, ReadMultiplex(french, &mux, &error)) << error;
    ASSERT_EQ(1u, mux.services.size());
    EXPECT_EQ(4006, mux.services[0].serviceId);
    EXPECT_EQ(1068, mux.services[0].teletextPid);

    ASSERT_EQ(0, ReadMultiplex(italian, &mux, &error)) << error;
    ASSERT_EQ(2u, mux.services.size());
    for (const ServiceInfo& s : mux.services)
        EXPECT_EQ(1619, s.teletextPid) << "service " << s.serviceId;

    EXPECT_EQ(ClockSource::kPts, ChooseClock(french).source) << "the French sample has no PCR";
    EXPECT_EQ(-1, ReadMultiplex("/nonexistent.ts", &mux, &error));
}

} // namespace
