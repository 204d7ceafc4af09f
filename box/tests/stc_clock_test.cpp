// The virtual receiver's system time counter as pure steps: which packets carry the clock,
// how the counter runs on from a reference, wraps and jumps, differences on its circle, and
// an OSD change measured from the subtitle PTS delivered before it.
#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

#include "box/presentation_watch.h"
#include "box/stc_clocks.h"
#include "box/ts_clock.h"
#include "tools/ttxgen/transport.h"

namespace {

const uint64_t kWrap = uint64_t(1) << 33;

// An adaptation-field-only packet with a PCR (ISO/IEC 13818-1 2.4.3.4).
std::vector<uint8_t> PcrPacket(int pid, uint64_t base, unsigned extension)
{
    std::vector<uint8_t> p(188, 0xFF);
    p[0] = 0x47;
    p[1] = uint8_t(pid >> 8);
    p[2] = uint8_t(pid);
    p[3] = 0x20;
    p[4] = 183;
    p[5] = 0x10;
    p[6] = uint8_t(base >> 25);
    p[7] = uint8_t(base >> 17);
    p[8] = uint8_t(base >> 9);
    p[9] = uint8_t(base >> 1);
    p[10] = uint8_t((base & 1) << 7 | 0x7E | (extension >> 8));
    p[11] = uint8_t(extension);
    return p;
}

// A payload packet of a PES packet's start (or, with start false, of its middle).
std::vector<uint8_t> PesPacket(int pid, int64_t pts, bool start)
{
    std::vector<uint8_t> p = {0x47, uint8_t((start ? 0x40 : 0) | pid >> 8), uint8_t(pid), 0x10};
    const std::vector<uint8_t> pes = ttxgen::MakeAudioPes(pts);
    p.insert(p.end(), pes.begin(), pes.begin() + 184);
    return p;
}

TEST(ClockReference, ThePcrBaseOrThePtsOfTheClocksPidOnly)
{
    const ClockChoice pcr = {ClockSource::kPcr, 0x100};
    const ClockChoice pts = {ClockSource::kPts, 0x200};
    const ClockChoice none = {ClockSource::kBitRate, -1};
    const struct {
        const char* what;
        ClockChoice choice;
        std::vector<uint8_t> packet;
        bool carries;
        uint64_t value;
    } cases[] = {
        {"PCR base, extension dropped", pcr, PcrPacket(0x100, kWrap - 1, 299), true, kWrap - 1},
        {"PCR of another PID", pcr, PcrPacket(0x101, 1234, 0), false, 0},
        {"PTS where the file has no PCR", pts, PesPacket(0x200, 4500, true), true, 4500},
        {"PES packet's middle", pts, PesPacket(0x200, 4500, false), false, 0},
        {"PTS of another PID", pts, PesPacket(0x201, 4500, true), false, 0},
        {"PES packet where the PCR is the clock", pcr, PesPacket(0x100, 4500, true), false, 0},
        {"no clock at all", none, PcrPacket(0x100, 1234, 0), false, 0},
    };
    for (const auto& c : cases) {
        TsPacketInfo info;
        ASSERT_TRUE(ParseTsPacket(c.packet.data(), &info)) << c.what;
        uint64_t value = 0;
        EXPECT_EQ(c.carries, ClockReference(c.choice, info, &value)) << c.what;
        EXPECT_EQ(c.value, c.carries ? value : 0) << c.what;
    }
}

TEST(StcClocks, RunsOnFromTheLastReferenceAtNinetyKilohertz)
{
    const StcClocks::TimePoint t0 = StcClocks::TimePoint() + std::chrono::hours(1);
    const auto ms = [](int n) { return std::chrono::milliseconds(n); };
    StcClocks clocks(2, true);
    uint64_t stc = 0;
    EXPECT_EQ(-ENODATA, clocks.Read(0, t0, &stc)) << "before the first reference";

    clocks.OnReference(0, 90000, t0);
    const struct {
        StcClocks::TimePoint at;
        uint64_t stc;
    } readings[] = {{t0, 90000}, {t0 + ms(10), 90900}, {t0 + ms(1000), 180000}, {t0 - ms(1), 89910}};
    for (const auto& r : readings) {
        ASSERT_EQ(0, clocks.Read(0, r.at, &stc));
        EXPECT_EQ(r.stc, stc);
    }
    EXPECT_EQ(-ENODATA, clocks.Read(1, t0, &stc)) << "each multiplex has a clock of its own";
    EXPECT_EQ(-ENODATA, clocks.Read(2, t0, &stc)) << "no such multiplex";
    EXPECT_EQ(-ENODATA, clocks.Read(-1, t0, &stc));

    // The file starts over: the count jumps back with its PCR, as at a discontinuity.
    clocks.OnReference(0, 0, t0 + ms(6000));
    ASSERT_EQ(0, clocks.Read(0, t0 + ms(6500), &stc));
    EXPECT_EQ(45000u, stc);

    clocks.OnReference(1, kWrap - 45000, t0);
    ASSERT_EQ(0, clocks.Read(1, t0 + ms(1000), &stc));
    EXPECT_EQ(45000u, stc) << "33 bits wrap round";
}

// The driver answers no request, but the picture still has its clock: checks read it.
TEST(StcClocks, ABoxWithoutTheRequestAnswersNoneButKeepsItsClock)
{
    StcClocks clocks(1, false);
    clocks.OnReference(0, 90000, StcClocks::TimePoint());
    uint64_t stc;
    EXPECT_EQ(-ENOTTY, clocks.Answer(0, StcClocks::TimePoint(), &stc));
    ASSERT_EQ(0, clocks.Read(0, StcClocks::TimePoint(), &stc));
    EXPECT_EQ(90000u, stc);
    EXPECT_EQ(-ENODATA, StcClocks(1, true).Answer(0, StcClocks::TimePoint(), &stc)) << "no reference played yet";
}

TEST(StcDifference, TakesTheShorterWayRoundTheCircle)
{
    const struct {
        uint64_t a, b;
        int64_t difference;
    } cases[] = {
        {100, 50, 50},
        {50, 100, -50},
        {10, kWrap - 10, 20},
        {kWrap - 10, 10, -20},
        {kWrap / 2 - 1, 0, int64_t(kWrap / 2 - 1)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.difference, StcDifference(c.a, c.b)) << c.a << " - " << c.b;
}

// One service with a DVB subtitle stream and an audio stream.
MultiplexInfo Multiplex(int subtitlePid, int audioPid)
{
    MultiplexInfo mux;
    ServiceInfo service{
        1, 0x100, 0x501, {{subtitlePid, 0x06, StreamKind::kSubtitle}, {audioPid, 0x03, StreamKind::kAudio}}, -1};
    mux.services.push_back(service);
    return mux;
}

class PresentationWatchTest : public ::testing::Test {
protected:
    // Both clocks count from 0 at t0: a change n ms after it is at STC 90 n.
    StcClocks::TimePoint At(int ms) const { return t0_ + std::chrono::milliseconds(ms); }

    const StcClocks::TimePoint t0_ = StcClocks::TimePoint() + std::chrono::hours(1);
    Receiver receiver_{{Multiplex(0x500, 0x502), Multiplex(0x600, 0x602)}, [](int) {}};
};

TEST_F(PresentationWatchTest, AChangeIsMeasuredFromTheNearestSubtitlePtsOfTheTunedMultiplex)
{
    StcClocks clocks(2, true);
    clocks.OnReference(0, 0, t0_);
    clocks.OnReference(1, 0, t0_);
    PresentationWatch watch(&receiver_, &clocks);
    PresentationReport report = watch.Report(At(500));
    EXPECT_EQ(45000, report.stc);
    EXPECT_EQ(-1, report.osdChangeStc) << "no change yet";

    watch.NoteOsdChange(At(900));
    report = watch.Report(At(950));
    EXPECT_EQ(81000, report.osdChangeStc);
    EXPECT_FALSE(report.offsetKnown) << "no subtitle delivered yet";

    watch.NotePts(0, 0x500, 90000);
    watch.NotePts(0, 0x502, 92700);  // audio: no subtitle
    watch.NotePts(1, 0x600, 93150);  // a subtitle of a multiplex not tuned
    watch.NotePts(0, 0x500, 270000);
    const struct {
        int changeMs;
        int64_t offsetMs;
    } changes[] = {{1040, 40}, {1990, 990}, {2010, -990}, {2980, -20}};
    for (const auto& c : changes) {
        watch.NoteOsdChange(At(c.changeMs));
        report = watch.Report(At(c.changeMs));
        EXPECT_EQ(c.changeMs * 90, report.osdChangeStc);
        EXPECT_TRUE(report.offsetKnown);
        EXPECT_EQ(c.offsetMs, report.osdChangeOffsetMs) << "change at " << c.changeMs << " ms";
    }
}

TEST_F(PresentationWatchTest, AcrossTheWrapAndWithoutAClock)
{
    StcClocks clocks(2, true);
    clocks.OnReference(0, kWrap - 90, t0_);
    PresentationWatch watch(&receiver_, &clocks);
    watch.NotePts(0, 0x500, kWrap - 900);
    watch.NoteOsdChange(At(20));
    PresentationReport report = watch.Report(At(20));
    EXPECT_EQ(1710, report.osdChangeStc);
    EXPECT_TRUE(report.offsetKnown);
    EXPECT_EQ(29, report.osdChangeOffsetMs) << "2610 counts after the PTS, on the other side of the wrap";

    StcClocks none(2, false);
    PresentationWatch unclocked(&receiver_, &none);
    unclocked.NotePts(0, 0x500, 0);
    unclocked.NoteOsdChange(At(20));
    report = unclocked.Report(At(20));
    EXPECT_EQ(-1, report.stc);
    EXPECT_EQ(-1, report.osdChangeStc);
    EXPECT_FALSE(report.offsetKnown);
}

}  // namespace
