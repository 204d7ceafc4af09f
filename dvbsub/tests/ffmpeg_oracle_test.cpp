// ffmpeg's own DVB subtitle decoder as an oracle: the generator's streams, burnt by ffmpeg
// into a black picture, must match the decoder's regions laid on black, for every depth,
// map table, CLUT range, field arrangement and an HD display.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "dvbsub/dvbsub.h"
#include "dvbsub/tests/ffmpeg_reference.h"
#include "tests/support/test_root.h"
#include "tools/dvbsubgen/display_set.h"
#include "tools/dvbsubgen/stream.h"
#include "ts/pes_assembler.h"
#include "ts/ts_file.h"

namespace {

// Font every generated display set is drawn with; both tests stop at their ASSERT when it cannot
// be opened.
const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// PID the generator writes the subtitle stream on, and the one that ReadPes and ffmpeg read back.
const int kPid = 0x500;

// The whole PES packets of one PID of a transport stream file, each as its pieces joined.
std::vector<std::vector<uint8_t>> ReadPes(const std::string& path, int pid)
{
    // A piece flagged first opens a new packet, and every piece is appended to the last one, so
    // each packet holds its pieces in arrival order. The assembler's error messages are dropped.
    std::vector<std::vector<uint8_t>> packets;
    PesAssembler assembler(
        [&packets](const uint8_t* piece, size_t length, bool first) {
            if (first)
                packets.emplace_back();
            packets.back().insert(packets.back().end(), piece, piece + length);
        },
        [](const char*) {});
    TsFileReader reader;
    // EXPECT rather than ASSERT, so a failed open is reported but the function still returns
    // whatever it gathered.
    EXPECT_TRUE(reader.Open(path));
    uint8_t packet[kTsPacketSize];
    TsPacketInfo info;
    // Only packets that parse and carry the requested PID reach the assembler.
    while (reader.Next(packet))
        if (ParseTsPacket(packet, &info) && info.pid == pid)
            assembler.Feed(info);
    return packets;
}

// The decoder's first display set on black.
Picture DecodeAndLay(const std::string& tsPath, int width, int height, int* regions)
{
    std::unique_ptr<DvbSubDecoder> decoder(new DvbSubDecoder);
    std::unique_ptr<DvbSubDisplaySet> set(new DvbSubDisplaySet);
    DvbSubReset(decoder.get(), 1, 1);
    *regions = -1;
    // regions starts at -1 to mark that no display set has been taken yet. After the first set is
    // taken, later packets are still fed, but no further set is taken, so set keeps the first one.
    for (const std::vector<uint8_t>& pes : ReadPes(tsPath, kPid)) {
        const uint8_t* payload;
        size_t length;
        int64_t pts;
        EXPECT_TRUE(DvbSubPesPayload(pes.data(), pes.size(), &payload, &length, &pts));
        // Each PES payload must be consumed whole by the decoder.
        EXPECT_EQ(DvbSubFeedPes(decoder.get(), payload, length, pts), DvbSubFeed::kWhole);
        if (*regions < 0 && DvbSubTakeDisplaySet(decoder.get(), set.get()) == DvbSubTake::kTaken)
            *regions = set->regionCount;
    }
    return LayOnBlack(*set, width, height);
}

// Deleter that lets FontHandle close the font with CloseFont when the handle goes out of scope.
struct FontCloser {
    void operator()(dvbsubgen::Font* font) const { dvbsubgen::CloseFont(font); }
};
typedef std::unique_ptr<dvbsubgen::Font, FontCloser> FontHandle;

// One oracle run. depth is the region depth. stringBits 0 means strings at the region depth,
// otherwise the narrower string width carried through a sent map. fullRange false gives the
// reduced range CLUT, bottomField false the repeated top field, and hd the 1920x1080 display.
struct OracleCase {
    const char* name;
    int depth;
    int stringBits;
    bool fullRange;
    bool bottomField;
    bool hd;
};

TEST(DvbSubFfmpegOracle, GeneratedDisplaySetsMatch)
{
    // A missing ffmpeg fails the test under CI and only skips it elsewhere.
    if (!HaveFfmpeg()) {
        if (IsContinuousIntegration())
            FAIL() << "ffmpeg with its dvbsub decoder is missing under CI (tools/packages.txt)";
        GTEST_SKIP() << "ffmpeg with its dvbsub decoder is not installed: the oracle comparison is skipped";
    }
    const FontHandle font(dvbsubgen::OpenFont(kFont));
    ASSERT_NE(font, nullptr) << kFont;
    const OracleCase cases[] = {
        {"2-bit regions", 2, 0, true, true, false},
        {"4-bit regions, reduced range CLUT", 4, 0, false, true, false},
        {"8-bit regions", 8, 0, true, true, false},
        {"2-bit strings through a sent 2-to-4 map", 4, 2, true, true, false},
        {"2-bit strings through a sent 2-to-8 map", 8, 2, true, true, false},
        {"4-bit strings through a sent 4-to-8 map", 8, 4, true, true, false},
        {"top field only, repeated", 4, 0, true, false, false},
        {"HD display definition", 8, 0, true, true, true},
    };
    TestRoot root;
    // Every case overwrites the same oracle.ts in the test root.
    for (const OracleCase& c : cases) {
        dvbsubgen::DisplaySetSpec spec;
        spec.depth = c.depth;
        spec.stringBits = c.stringBits;
        spec.fullRange = c.fullRange;
        spec.bottomField = c.bottomField;
        spec.hd = c.hd;
        // For example, SD gives 720x576 with text rows at y 436 and 486, and HD gives 1920x1080
        // with rows at 940 and 990.
        const int width = c.hd ? 1920 : 720, height = c.hd ? 1080 : 576;
        spec.regions = {{"Wolkig, 17 Grad", -1, height - 140}, {"mixed CASE 0123 ~ @", 60, height - 90}};
        dvbsubgen::SubtitleService service;
        service.pid = kPid;
        service.entries = {{"deu", 0x10, 1, 1}};
        const std::string ts = root.path() + "/oracle.ts";
        FILE* out = fopen(ts.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        ASSERT_TRUE(
            dvbsubgen::WriteSubtitleStream(out, service, {{90000, dvbsubgen::MakeDisplaySet(font.get(), spec)}}));
        fclose(out);

        int regions = 0;
        const Picture ours = DecodeAndLay(ts, width, height, &regions);
        // DecodeAndLay leaves -1 when no set was taken, so this also checks that a set arrived.
        EXPECT_EQ(regions, 2) << c.name;
        // Half a second into the subtitle.
        Picture theirs;
        // On failure, ffmpeg's log is printed with the case name.
        ASSERT_TRUE(BurnWithFfmpeg(ts, kPid, root.path(), width, height, 0.5, "black", &theirs))
            << c.name << ": " << ReadWholeFile(root.path() + "/ffmpeg.log");
        const PictureDifference difference = Compare(ours, theirs);
        // Guards against passing on two blank pictures: more than 3000 bytes of ffmpeg's picture
        // must exceed 128.
        EXPECT_GT(difference.lit, 3000u) << c.name << ": ffmpeg drew no text";
        EXPECT_EQ(difference.differing, 0u) << c.name;
    }
}

// The generator's damaged objects: the decoder keeps the regions and draws none of them.
TEST(DvbSubGeneratorDamage, DamagedObjectsDrawNothing)
{
    const FontHandle font(dvbsubgen::OpenFont(kFont));
    ASSERT_NE(font, nullptr) << kFont;
    // Each depth runs the same three regions through the damage step.
    for (int depth : {2, 4, 8}) {
        dvbsubgen::DisplaySetSpec spec;
        spec.depth = depth;
        spec.regions = {{"one", 10, 400}, {"two", 10, 450}, {"three", 10, 500}};
        std::vector<dvbsubgen::Bytes> segments = dvbsubgen::MakeDisplaySet(font.get(), spec);
        dvbsubgen::DamageObjects(&segments);
        std::unique_ptr<DvbSubDecoder> decoder(new DvbSubDecoder);
        DvbSubReset(decoder.get(), 1, 1);
        const dvbsubgen::Bytes pes = dvbsubgen::SubtitlePes(segments, 0);
        // Feeds everything after the first 14 bytes of the packet with PTS 0, bypassing
        // DvbSubPesPayload.
        DvbSubFeedPes(decoder.get(), pes.data() + 14, pes.size() - 14, 0);
        std::unique_ptr<DvbSubDisplaySet> set(new DvbSubDisplaySet);
        ASSERT_EQ(DvbSubTakeDisplaySet(decoder.get(), set.get()), DvbSubTake::kTaken);
        // Damage to the objects must not drop any of the three regions.
        ASSERT_EQ(set->regionCount, 3);
        // Each pixel index in every region must be 0.
        for (int r = 0; r < 3; r++)
            EXPECT_EQ(std::count(set->regions[r].pixels.begin(), set->regions[r].pixels.end(), 0),
                      long(set->regions[r].pixels.size()))
                << "depth " << depth << " region " << r;
    }
}

}  // namespace
