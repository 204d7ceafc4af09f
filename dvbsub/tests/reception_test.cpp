// The DVB subtitle reading thread on the stand-in demultiplexer: display sets decoded from PES
// pieces as the PES filter delivers them, their times, playback delay and stopping; and the
// rule that keeps the spacing of sets a multiplexer sent together.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <vector>

#include "dvbsub/reception.h"
#include "platform/demux_protocol.h"
#include "tests/support/fake_demux.h"
#include "tests/support/process.h"
#include "tests/support/set_clock.h"
#include "tests/support/test_root.h"
#include "tools/dvbsubgen/segments.h"

namespace {

using dvbsubgen::Bytes;

const int kPid = 0x321;
const int kPage = 5;
const int64_t kFarFuture = INT64_MAX / 2;
const int64_t kClockStartMs = 1000000;

struct DueCase {
    const char* what;
    int64_t previousDue, previousPts;  // -1: no previous set
    int64_t arrival, pts;
    int64_t stc;  // the picture's clock at the arrival
    int delayMs;
    int64_t due;
};

TEST(DvbSubTiming, SetsAreDueAtTheirPtsElseOnArrivalUnlessTheirPtsKeepThemApart)
{
    const int64_t wrap = int64_t(1) << 33;
    const int64_t unknown = kStcUnknown;
    const DueCase cases[] = {
        {"the first set", -1, -1, 5000, 90000, unknown, 0, 5000},
        {"playback delay", -1, -1, 5000, 90000, unknown, 2000, 7000},
        {"sent 2 s apart, arrived together", 5000, 90000, 5010, 270000, unknown, 0, 7000},
        {"arrived later than its PTS spacing", 5000, 90000, 9000, 270000, unknown, 0, 9000},
        {"spacing across the PTS wrap", 5000, wrap - 45000, 5000, 45000, unknown, 0, 6000},
        {"a PTS step back (a loop)", 5000, 900000, 5100, 90000, unknown, 0, 5100},
        {"a jump of more than 10 s", 5000, 90000, 5100, 90000 + 11 * 90000, unknown, 0, 5100},
        {"no PTS", 5000, 90000, 5100, -1, unknown, 0, 5100},
        {"delay and spacing", 7000, 90000, 5010, 270000, unknown, 2000, 9000},
        {"at its PTS, 2.5 s ahead of the clock", -1, -1, 5000, 1000000 + 225000, 1000000, 0, 7500},
        {"at its PTS, whatever the set before", 9000, 900000, 5000, 1000000 + 225000, 1000000, 0, 7500},
        {"the clock knows: no playback delay", -1, -1, 5000, 1000000 + 45000, 1000000, 2000, 5500},
        {"a little late: at once", -1, -1, 5000, 1000000 - 45000, 1000000, 0, 4500},
        {"across the wrap", -1, -1, 5000, 90000, wrap - 90000, 0, 7000},
        {"far ahead of the clock: on arrival, no playback delay", -1, -1, 5000, 1000000 + 900000, 1000000, 2000, 5000},
        {"far behind (the clock jumped): on arrival", -1, -1, 5000, 90000, 90000 + 900000, 0, 5000},
    };
    for (const DueCase& c : cases) {
        SCOPED_TRACE(c.what);
        DvbSubTiming timing;
        timing.dueMs = c.previousDue;
        timing.pts = c.previousPts;
        EXPECT_EQ(DvbSubDueMs(&timing, c.arrival, c.pts, c.stc, c.delayMs), c.due);
        EXPECT_EQ(timing.dueMs, c.due);
    }
}

std::vector<Bytes> DisplaySetSegments(bool empty)
{
    dvbsubgen::RegionSpec region;
    region.id = 1;
    region.width = 8;
    region.height = 2;
    region.depth = 2;
    region.objects = {{10, 0, 0}};
    const dvbsubgen::Bitmap bitmap = {4, 2, {1, 1, 2, 2, 3, 3, 1, 1}};
    std::vector<Bytes> segments = {dvbsubgen::PageCompositionSegment(
        kPage, 4, empty ? 1 : 0, kDvbSubModeChange,
        empty ? std::vector<dvbsubgen::PagePlace>{} : std::vector<dvbsubgen::PagePlace>{{1, 100, 480}})};
    if (!empty) {
        segments.push_back(dvbsubgen::RegionCompositionSegment(kPage, region));
        segments.push_back(dvbsubgen::ObjectDataSegment(kPage, 10, 0, dvbsubgen::EncodeField(bitmap, 0, 2),
                                                        dvbsubgen::EncodeField(bitmap, 1, 2), false));
    }
    segments.push_back(dvbsubgen::EndOfDisplaySetSegment(kPage));
    return segments;
}

// The PES cut into pieces of at most 184 bytes, as the PES filter delivers them.
std::vector<Bytes> Pieces(const Bytes& pes)
{
    std::vector<Bytes> pieces;
    for (size_t at = 0; at < pes.size(); at += 184)
        pieces.emplace_back(pes.begin() + at, pes.begin() + std::min(pes.size(), at + 184));
    return pieces;
}

class DvbSubReception : public testing::Test {
protected:
    void TearDown() override { StopDvbSubtitleReader(); }

    // Plays a subtitle and the set that clears it, 2 s of PTS apart, and starts reading.
    bool Start(FakeDemux* demux, int delayMs)
    {
        std::vector<Bytes> pieces = Pieces(dvbsubgen::SubtitlePes(DisplaySetSegments(false), 90000));
        for (const Bytes& piece : Pieces(dvbsubgen::SubtitlePes(DisplaySetSegments(true), 270000)))
            pieces.push_back(piece);
        demux->PlayOnPesFilter(pieces);
        return StartDvbSubtitleReader({kPid, kPage, kPage, delayMs, 0});
    }

    // The next set due by `nowMs`, waiting for the thread to queue one; regionCount -1 for none.
    std::unique_ptr<DvbSubDisplaySet> Next(int64_t nowMs)
    {
        std::unique_ptr<DvbSubDisplaySet> set(new DvbSubDisplaySet);
        if (!WaitUntil([&] { return TakeDueDisplaySet(nowMs, set.get()) == DvbSubTake::kTaken; }, 10000))
            set->regionCount = -1;
        return set;
    }

    TestRoot root_;
};

TEST_F(DvbSubReception, DecodesThePiecesOfItsPidIntoDisplaySets)
{
    FakeDemux demux(root_, {});
    ASSERT_TRUE(Start(&demux, 0));
    const auto shown = Next(kFarFuture);
    ASSERT_EQ(shown->regionCount, 1);
    EXPECT_EQ(shown->pts, 90000);
    EXPECT_EQ(shown->timeOut, 4);
    EXPECT_EQ(shown->regions[0].x, 100);
    EXPECT_EQ(shown->regions[0].pixels, (std::vector<uint8_t>{1, 1, 2, 2, 0, 0, 0, 0, 3, 3, 1, 1, 0, 0, 0, 0}));
    const auto cleared = Next(kFarFuture);
    EXPECT_EQ(cleared->regionCount, 0);
    EXPECT_EQ(cleared->pts, 270000);

    bool filtered = false;
    for (const SeenRequest& seen : demux.Requests())
        filtered |= seen.request.op == kDemuxOpSetPesFilter && seen.request.pid == uint32_t(kPid);
    EXPECT_TRUE(filtered);
}

// In playback a set waits RecDelay; the clearing set keeps its 2 s of PTS after it. The clock
// stands still until both packets are stamped on arrival, then moves on in 100 ms steps; only
// lower bounds are checked, as a set that reached the queue late is taken at a later step.
TEST_F(DvbSubReception, PlaybackDelaysEverySet)
{
    FakeDemux demux(root_, {});
    SetClock clock(kClockStartMs);
    const int64_t started = clock.Now();
    ASSERT_TRUE(Start(&demux, 3000));
    ASSERT_TRUE(WaitUntil([&] { return clock.Reads() >= 2; }, 10000)) << "both packets arrived";
    std::unique_ptr<DvbSubDisplaySet> set(new DvbSubDisplaySet);
    const auto taken = [&] { return TakeDueDisplaySet(MonotonicMs(), set.get()) == DvbSubTake::kTaken; };
    const auto takeWhenDue = [&] {
        for (; clock.Now() - started < 20000; clock.Advance(100))
            if (taken())
                return true;
        return WaitUntil(taken, 10000);
    };
    ASSERT_TRUE(takeWhenDue());
    EXPECT_EQ(set->regionCount, 1);
    EXPECT_GE(clock.Now() - started, 3000);
    ASSERT_TRUE(takeWhenDue());
    EXPECT_EQ(set->regionCount, 0);
    EXPECT_GE(clock.Now() - started, 5000);
}

TEST_F(DvbSubReception, StoppingDropsWhatIsQueuedAndAFailedFilterStartsNothing)
{
    {
        FakeDemux demux(root_, {});
        ASSERT_TRUE(Start(&demux, 100000));
        // The thread has queued the sets (the clearing one is due even later).
        std::unique_ptr<DvbSubDisplaySet> set(new DvbSubDisplaySet);
        ASSERT_TRUE(WaitUntil([&] { return TakeDueDisplaySet(kFarFuture, set.get()) == DvbSubTake::kTaken; }, 10000));
        StopDvbSubtitleReader();
        EXPECT_EQ(TakeDueDisplaySet(kFarFuture, set.get()), DvbSubTake::kNone);
    }
    FakeDemux refusing(root_, {}, {kDemuxOpSetPesFilter});
    testing::internal::CaptureStderr();
    EXPECT_FALSE(StartDvbSubtitleReader({kPid, kPage, kPage, 0, 0}));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("TezoApp: DVB subtitles: could not filter pid 321\n"),
              std::string::npos);
}

}  // namespace
