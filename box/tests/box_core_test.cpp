// The virtual receiver's playout: pacing clocks over reordered, jumping and wrapping stamps,
// and the services of the broadcast samples.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "box/service_table.h"
#include "box/ts_clock.h"
#include "tests/support/test_root.h"
#include "tools/dvbsubgen/stream.h"
#include "ts/tests/packet_bytes.h"
#include "ts/ts_file.h"
#include "ts/ts_packet.h"

namespace {

// The PES buffer is static, so info.payload stays valid after return. Each call overwrites the
// previous packet's bytes, which the tests use before the next call.
TsPacketInfo PtsPacket(int pid, uint64_t pts)
{
    static Bytes pes;
    pes = Pes(184, 0, 184);
    pes[6] = 0x80;
    pes[7] = 0x80;
    pes[8] = 5;
    // The 33-bit PTS is split into bits 32-30, 29-15 and 14-0. Each part is followed by a marker
    // bit, and the first byte carries the 0x2 prefix.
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

// Due is given in microseconds: 3600 ticks of 90 kHz is 40 ms, or 40000. Across the wrap, (2^33 -
// 1800) to 1800 is also 3600 ticks.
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
    // A packet of another PID leaves the time at the last value, 240000.
    EXPECT_EQ(240000, timeline.Due(PtsPacket(0x100, 3600))) << "other PIDs do not move the clock";
}

TEST(StreamTimeline, AClockThatStandsStillForAWholePassGivesWayToTheBitRate)
{
    // 1504000 bit/s divided by 1504 bits per packet is 1000 packets a second, or 1000 µs each.
    StreamTimeline still({ClockSource::kPts, 0x42C}, 1504000);  // 1000 packets a second
    // Two whole passes at one stamp leave the time at 0. StartOver then switches to the bit rate,
    // which paces 1000 and 2000 µs.
    for (int pass = 0; pass < 2; pass++)
        EXPECT_EQ(0, still.Due(PtsPacket(0x42C, 900000))) << "one stamp, over and over";
    EXPECT_TRUE(still.StartOver());
    EXPECT_EQ(ClockSource::kBitRate, still.source());
    EXPECT_EQ(1000, still.Due(PtsPacket(0x42C, 900000)));
    EXPECT_EQ(2000, still.Due(PtsPacket(0x42C, 900000)));
    EXPECT_FALSE(still.StartOver()) << "said once";

    // The stamp moved 40 ms in this pass, so the PTS clock is kept. 907200 is then 80 ms after
    // 900000.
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
    // Sets fall at 1 s, 4 s and 9.05 s (9*90000 + 4500 ticks), in a stream 12 s long.
    for (int64_t pts : {90000, 4 * 90000, 9 * 90000 + 4500})
        sets.push_back({pts, {dvbsubgen::EndOfDisplaySetSegment(1)}});
    FILE* out = fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, out);
    const bool written = dvbsubgen::WriteSubtitleStream(out, service, sets, 12 * 90000);
    ASSERT_EQ(0, fclose(out));
    ASSERT_TRUE(written);

    // The generator writes a PCR, so ChooseClock picks it over the PTS.
    const ClockChoice clock = ChooseClock(path);
    ASSERT_EQ(ClockSource::kPcr, clock.source);
    EXPECT_EQ(service.pcrPid, clock.pid);
    StreamTimeline timeline(clock, 1504000);
    TsFileReader reader;
    ASSERT_TRUE(reader.Open(path));
    std::vector<int64_t> setsDue;
    uint8_t packet[kTsPacketSize];
    TsPacketInfo info;
    // The clock moves in each pass, so StartOver stays false and the second pass runs on from the
    // first.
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
    // The second pass is the first plus the 12 s length: 1+12=13, 4+12=16 and 9.05+12=21.05 s.
    const std::vector<int64_t> expected = {1000000, 4000000, 9050000, 13000000, 16000000, 21050000};
    EXPECT_EQ(expected, setsDue);
}

// The French sample has one service with teletext on PID 1068. The Italian sample's two services
// share teletext PID 1619.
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

    // With no PCR in the file, pacing falls back to the PTS.
    EXPECT_EQ(ClockSource::kPts, ChooseClock(french).source) << "the French sample has no PCR";
    // A file that cannot be opened gives -1 before any table is read.
    EXPECT_EQ(-1, ReadMultiplex("/nonexistent.ts", &mux, &error));
}

}  // namespace
