// A broadcast damaged on air (test-089: display sets cut short by lost TS packets), looped
// through the path the worker reads it by on the virtual receiver: the box's PES pieces, the
// PES assembly and the decoder. ffmpeg's decoder is the reference for what every pass brings.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dvbsub/dvbsub.h"
#include "dvbsub/pes_assembly.h"
#include "dvbsub/tests/ffmpeg_reference.h"
#include "tests/support/test_root.h"
#include "ts/pes_assembler.h"
#include "ts/ts_file.h"

namespace {

// ../shared/samples/README.md: DVB subtitles for the hard of hearing, composition page 1.
const int kPid = 0x154;
const int kPage = 1;
const int kPasses = 4;

struct ReceivedSet {
    int pass;
    std::unique_ptr<DvbSubDisplaySet> set;
};

// The sample played as the virtual receiver plays it: looped, the PES filter reset at every
// restart, each PES handed on in pieces that a continuity error cuts short.
std::vector<ReceivedSet> LoopThroughReadingPath(const std::string& path, int passes)
{
    std::unique_ptr<DvbSubPesAssembler> assembler(new DvbSubPesAssembler);
    std::unique_ptr<DvbSubDecoder> decoder(new DvbSubDecoder);
    DvbSubAssemblerReset(assembler.get());
    DvbSubReset(decoder.get(), kPage, kPage);
    std::vector<ReceivedSet> received;
    int pass = 0;
    PesAssembler demultiplexer(
        [&](const uint8_t* piece, size_t length, bool) {
            DvbSubAssemblerPush(assembler.get(), piece, length);
            const uint8_t* pes;
            size_t pesLength;
            while (DvbSubAssemblerNext(assembler.get(), &pes, &pesLength)) {
                const uint8_t* payload;
                size_t payloadLength;
                int64_t pts;
                if (!DvbSubPesPayload(pes, pesLength, &payload, &payloadLength, &pts))
                    continue;
                DvbSubFeedPes(decoder.get(), payload, payloadLength, pts);
                ReceivedSet set = {pass, std::unique_ptr<DvbSubDisplaySet>(new DvbSubDisplaySet)};
                if (DvbSubTakeDisplaySet(decoder.get(), set.set.get()) == DvbSubTake::kTaken)
                    received.push_back(std::move(set));
            }
        },
        [](const char*) {});
    TsFileReader reader;
    EXPECT_TRUE(reader.Open(path));
    uint8_t packet[kTsPacketSize];
    for (pass = 0; pass < passes; pass++) {
        reader.Rewind();
        demultiplexer.Reset();
        TsPacketInfo info;
        while (reader.Next(packet)) {
            if (ParseTsPacket(packet, &info) && info.pid == kPid)
                demultiplexer.Feed(info);
        }
    }
    return received;
}

// 90 kHz to microseconds, rounded as ffmpeg rounds.
int64_t PtsUs(int64_t pts)
{
    return (pts * 100 + 4) / 9;
}

std::vector<ReferenceSubtitle> OfPass(const std::vector<ReceivedSet>& received, int pass)
{
    std::vector<ReferenceSubtitle> sets;
    for (const ReceivedSet& r : received) {
        if (r.pass == pass)
            sets.push_back({PtsUs(r.set->pts), r.set->regionCount});
    }
    return sets;
}

class BroadcastLoss : public ::testing::Test {
protected:
    void SetUp() override
    {
        sample_ = SamplePath("test-089.ts");
        if (sample_.empty()) {
            if (IsContinuousIntegration())
                FAIL() << "sample test-089.ts missing under CI";
            GTEST_SKIP() << "skipped: broadcast sample test-089.ts not found in ../shared/samples";
        }
        if (!HaveFfmpeg()) {
            if (IsContinuousIntegration())
                FAIL() << "ffmpeg with its dvbsub decoder is missing under CI (tools/packages.txt)";
            GTEST_SKIP() << "ffmpeg with its dvbsub decoder is not installed: no reference to compare with";
        }
        ASSERT_TRUE(ReferenceSubtitles(sample_, kPid, root_.path(), &reference_, &startSeconds_));
        received_ = LoopThroughReadingPath(sample_, kPasses);
    }

    std::string sample_;
    TestRoot root_;
    std::vector<ReferenceSubtitle> reference_;
    double startSeconds_ = 0;
    std::vector<ReceivedSet> received_;
};

// ffmpeg decodes what arrived of every packet, also of those cut short on air; the sets that
// arrived whole are its empty ones, which clear the screen, and the last one. The first pass
// joins within a page: its empty sets are normal cases, which change nothing before the
// acquisition point of the last set starts the page.
TEST_F(BroadcastLoss, EveryPassBringsTheSetsThatArrivedWhole)
{
    std::vector<ReferenceSubtitle> whole;
    for (const ReferenceSubtitle& subtitle : reference_) {
        if (subtitle.regions == 0 || &subtitle == &reference_.back())
            whole.push_back(subtitle);
    }
    ASSERT_EQ(whole.size(), 5u) << "the sample's four empty sets and its last, of two lines";
    ASSERT_EQ(whole.back().regions, 2);
    EXPECT_EQ(OfPass(received_, 0), std::vector<ReferenceSubtitle>{whole.back()}) << "pass 1";
    for (int pass = 1; pass < kPasses; pass++)
        EXPECT_EQ(OfPass(received_, pass), whole) << "pass " << pass + 1;
}

// "Et qui habite / près des bords de Rance.": the same regions every pass, drawn as ffmpeg
// draws them half a second into the set.
TEST_F(BroadcastLoss, TheLastSetIsDrawnAsFfmpegDrawsIt)
{
    const double at = double(reference_.back().ptsUs) / 1e6 - startSeconds_ + 0.5;
    Picture theirs;
    ASSERT_TRUE(BurnWithFfmpeg(sample_, kPid, root_.path(), kDvbSubSdWidth, kDvbSubSdHeight, at, "black", &theirs))
        << ReadWholeFile(root_.path() + "/ffmpeg.log");
    const ReceivedSet* first = nullptr;
    int passes = 0;
    for (const ReceivedSet& r : received_) {
        if (PtsUs(r.set->pts) != reference_.back().ptsUs)
            continue;
        SCOPED_TRACE("pass " + std::to_string(r.pass + 1));
        const DvbSubDisplaySet& set = *r.set;
        ASSERT_EQ(set.regionCount, 2);
        EXPECT_EQ(set.displayWidth, kDvbSubSdWidth);
        EXPECT_EQ(set.displayHeight, kDvbSubSdHeight);
        const PictureDifference difference = Compare(LayOnBlack(set, kDvbSubSdWidth, kDvbSubSdHeight), theirs);
        EXPECT_GT(difference.lit, 3000u) << "ffmpeg drew no text";
        EXPECT_EQ(difference.differing, 0u);
        passes++;
        if (first == nullptr) {
            first = &r;
            continue;
        }
        for (int i = 0; i < 2; i++) {
            EXPECT_EQ(set.regions[i].x, first->set->regions[i].x);
            EXPECT_EQ(set.regions[i].y, first->set->regions[i].y);
            EXPECT_EQ(set.regions[i].pixels, first->set->regions[i].pixels);
        }
    }
    EXPECT_EQ(passes, kPasses);
}

}  // namespace
