// The clocked writer read back with the virtual receiver's parser (and ffprobe): PCR, audio and
// tables at their periods, the caller's packets between the PCRs of their send times.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/support/test_root.h"
#include "tests/support/ts_readback.h"
#include "tools/ttxgen/clocked.h"

namespace {

using namespace ttxgen;

const int kPmtPid = 0x100;
const int kAudioPid = 0x44;
const int kOwnPcrPid = 0x45;
const int kDataPid = 0x46;
const int kNoPid = -1;
const int64_t kEnd = 2000 * kTicksPerMs;
const int64_t kLead = 2500 * kTicksPerMs;

ClockPlan Plan(int pcrPid, int audioPid)
{
    std::vector<ElementaryStream> streams = {{0x06, kDataPid, {}}};
    if (audioPid >= 0)
        streams.insert(streams.begin(), {0x03, audioPid, {}});
    ClockPlan plan;
    plan.tables = {{0, MakeProgramAssociation({{1, kPmtPid}})},
                   {kPmtPid, MakeProgramMap(1, streams, {}, pcrPid >= 0 ? pcrPid : 0x1FFF)}};
    plan.pcrPid = pcrPid;
    plan.audioPid = audioPid;
    return plan;
}

// Times in 90 kHz; the packets' own PTS say when they were sent.
bool WriteClocked(const std::string& path, const ClockPlan& plan, const std::vector<int64_t>& sendTimes, bool stamp)
{
    FILE* out = fopen(path.c_str(), "wb");
    if (out == nullptr)
        return false;
    ClockedWriter clocked(out, plan);
    for (int64_t time : sendTimes) {
        clocked.SendAt(time);
        if (stamp)
            clocked.Stamp();
        clocked.writer().WritePes(kDataPid, MakeTeletextPes({}, time + kLead));
    }
    clocked.EndAt(kEnd);
    const bool written = clocked.writer().ok();
    return fclose(out) == 0 && written;
}

int CountSections(const std::vector<ReadPacket>& packets, int pid)
{
    int count = 0;
    for (const ReadPacket& packet : packets)
        count += packet.pid == pid && packet.unitStart;
    return count;
}

// A packet sent at `time` lies after the PCR of that time or the last before it, and before the
// next; -1 stands for no PCR after it.
void ExpectBetweenPcrs(const ReadPes& pes, int64_t time, const std::string& what)
{
    EXPECT_LE(pes.pcrBefore, time) << what;
    EXPECT_GT(pes.pcrBefore, time - ClockPlan().pcrPeriod) << what;
    if (pes.pcrAfter >= 0) {
        EXPECT_GT(pes.pcrAfter, time) << what;
    }
}

struct Layout {
    const char* name;
    int pcrPid;
    int audioPid;
};

TEST(ClockedWriter, PeriodicPacketsAndSentPacketsKeepTheirTimes)
{
    const Layout layouts[] = {
        {"PCR on the audio PID", kAudioPid, kAudioPid},
        {"PCR on a PID of its own, no audio", kOwnPcrPid, kNoPid},
        {"audio without PCR", kNoPid, kAudioPid},
    };
    // Off the PCR grid, on it, twice at one time.
    const std::vector<int64_t> sendTimes = {0, 12345, 45000, 100000, 100000, 171001};
    TestRoot root;
    for (const Layout& layout : layouts) {
        const std::string path = root.path() + "/clocked.ts";
        ASSERT_TRUE(WriteClocked(path, Plan(layout.pcrPid, layout.audioPid), sendTimes, false)) << layout.name;
        std::vector<ReadPacket> packets;
        ASSERT_TRUE(ReadTsPackets(path, &packets)) << layout.name;
        EXPECT_EQ(BrokenContinuity(packets), std::vector<int>()) << layout.name;
        EXPECT_EQ(CountSections(packets, 0), 4) << layout.name;  // every half second of two
        EXPECT_EQ(CountSections(packets, kPmtPid), 4) << layout.name;

        std::vector<int64_t> pcrs;
        for (int64_t pcr = 0; layout.pcrPid >= 0 && pcr < kEnd; pcr += 100 * kTicksPerMs)
            pcrs.push_back(pcr);
        EXPECT_EQ(ClockReferences(packets, layout.pcrPid), pcrs) << layout.name;
        if (layout.pcrPid < 0) {
            for (const ReadPacket& packet : packets)
                EXPECT_EQ(packet.pcr, -1) << layout.name << ": a PCR on PID " << packet.pid;
        }

        const std::vector<ReadPes> sent = PesPackets(packets, kDataPid, layout.pcrPid);
        ASSERT_EQ(sent.size(), sendTimes.size()) << layout.name;
        for (size_t i = 0; i < sent.size(); i++) {
            EXPECT_EQ(sent[i].pts, sendTimes[i] + kLead) << layout.name << ", packet " << i;
            if (layout.pcrPid >= 0)
                ExpectBetweenPcrs(sent[i], sendTimes[i], std::string(layout.name) + ", packet " + std::to_string(i));
        }

        const std::vector<ReadPes> audio = PesPackets(packets, layout.audioPid, layout.pcrPid);
        const size_t frames = layout.audioPid < 0 ? 0 : size_t((kEnd + kAudioFrameTicks - 1) / kAudioFrameTicks);
        ASSERT_EQ(audio.size(), frames) << layout.name;
        std::vector<int64_t> audioPts;
        for (size_t i = 0; i < audio.size(); i++) {
            const int64_t sentAt = int64_t(i) * kAudioFrameTicks;
            audioPts.push_back(audio[i].pts);
            EXPECT_EQ(audio[i].pts, sentAt + 60 * kTicksPerMs) << layout.name << ", frame " << i;
            EXPECT_EQ(audio[i].streamId, 0xC0) << layout.name;
            if (layout.pcrPid >= 0)
                ExpectBetweenPcrs(audio[i], sentAt, std::string(layout.name) + ", frame " + std::to_string(i));
        }
        if (layout.audioPid < 0 || !HaveFfprobe())
            continue;
        std::vector<int64_t> probed;
        ASSERT_TRUE(ProbePts(path, layout.audioPid, root.path(), &probed)) << layout.name;
        EXPECT_EQ(probed, audioPts) << layout.name << ": ffprobe reads other audio PTS";
    }
}

// Out of turn: tables and a PCR of a send time off the grid, none twice at a time they went out.
TEST(ClockedWriter, StampSendsTablesAndPcrOfThePresentTimeOnce)
{
    TestRoot root;
    const std::string path = root.path() + "/stamped.ts";
    ASSERT_TRUE(WriteClocked(path, Plan(kOwnPcrPid, kNoPid), {12345, 18000, 18000}, true));
    std::vector<ReadPacket> packets;
    ASSERT_TRUE(ReadTsPackets(path, &packets));
    std::vector<int64_t> pcrs = {0, 9000, 12345};
    for (int64_t pcr = 18000; pcr < kEnd; pcr += 9000)
        pcrs.push_back(pcr);
    EXPECT_EQ(ClockReferences(packets, kOwnPcrPid), pcrs);
    // At 0, 0.5, 1 and 1.5 s; stamped at 12345 and at 18000, once.
    EXPECT_EQ(CountSections(packets, 0), 6);
    const std::vector<ReadPes> sent = PesPackets(packets, kDataPid, kOwnPcrPid);
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].pcrBefore, 12345);
    EXPECT_EQ(sent[1].pcrBefore, 18000);
    EXPECT_EQ(sent[2].pcrBefore, 18000);
}

}  // namespace
