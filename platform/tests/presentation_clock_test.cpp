// The picture's clock: when a stamped subtitle is due by it, the audio PES headers it can be
// told by, however the reads cut them, and the STC an audio sample gives.
#include "platform/presentation_clock.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/audio_clock.h"
#include "platform/pes_header_scan.h"

namespace {

const int64_t kWrap = int64_t(1) << 33;

TEST(DueAtPts, PlausibleStampsAreDueWhenTheClockReachesThem)
{
    const struct {
        const char* what;
        int64_t pts, stc;
        int64_t due;  // at now 10000 ms; -1: show on arrival
    } cases[] = {
        {"2.5 s ahead", 1000000 + 225000, 1000000, 12500},
        {"5 s ahead, the latest believed", 1000000 + 450000, 1000000, 15000},
        {"just over 5 s ahead", 1000000 + 450090, 1000000, -1},
        {"1 s late, the latest believed", 1000000 - 90000, 1000000, 9000},
        {"just over 1 s late", 1000000 - 90090, 1000000, -1},
        {"across the wrap", 90000, kWrap - 90000, 12000},
        {"late across the wrap", kWrap - 45000, 45000, 9000},
        {"37 minutes off", 1000000 + 37 * 60 * 90000LL, 1000000, -1},
        {"no stamp", -1, 1000000, -1},
        {"no clock", 1000000, kStcUnknown, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DueAtPts(c.pts, c.stc, 10000), c.due);
    }
}

class FixedClock : public PresentationClock {
public:
    explicit FixedClock(int64_t stc) : stc_(stc) {}
    int64_t Now() override { return stc_; }

private:
    int64_t stc_;
};

TEST(SubtitleDueMs, PlaybackDelayOnlyWithoutAClockAndTheSubtitleDelayAlways)
{
    const struct {
        const char* what;
        int64_t stc, pts;
        int recDelayMs, subtitleDelayMs;
        int64_t due;  // at now 10000 ms
    } cases[] = {
        {"at its PTS", 900000, 900000 + 225000, 2000, 0, 12500},
        {"at its PTS, half a second later", 900000, 900000 + 225000, 2000, 500, 13000},
        {"at its PTS, a second earlier", 900000, 900000 + 225000, 0, -1000, 11500},
        {"an implausible stamp: on arrival, no playback delay", 900000, 90000, 2000, 0, 10000},
        {"no clock: on arrival with the playback delay", kStcUnknown, 900000, 2000, 300, 12300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FixedClock clock(c.stc);
        ReplaceWorkerClock(&clock);
        EXPECT_EQ(SubtitleDueMs(c.pts, 10000, c.recDelayMs, c.subtitleDelayMs), c.due);
        ReplaceWorkerClock(nullptr);
    }
}

TEST(StcFromAudioSample, TheStampLessTheLeadRunOnSinceItArrived)
{
    EXPECT_EQ(StcFromAudioSample(900000, 1000, 1000), 900000 - kAudioLeadMs * 90);
    EXPECT_EQ(StcFromAudioSample(900000, 1000, 1500), 900000 + (500 - kAudioLeadMs) * 90);
    EXPECT_EQ(StcFromAudioSample(kWrap - 90, 1000, 1000 + kAudioLeadMs + 2), 90);
    EXPECT_EQ(StcFromAudioSample(900000, 1000, 1000 + kAudioSampleLifeMs + 1), -1) << "the audio stopped";
    EXPECT_EQ(StcFromAudioSample(-1, 1000, 1000), -1);
}

TEST(StcFromAudioSamples, TheMostAdvancedOfTheSamplesThatAgreeWithTheNewest)
{
    const int64_t now = 20000;
    // Each sample's STC at `now`: its PTS less the lead, run on since it arrived.
    const auto sample = [](int64_t stcAtNow, int64_t arrivedMs) {
        const int64_t pts = stcAtNow + (kAudioLeadMs - (now - arrivedMs)) * 90;
        return AudioSample{(pts % kWrap + kWrap) % kWrap, arrivedMs};
    };
    const struct {
        const char* what;
        std::vector<AudioSample> kept;  // the newest last
        int64_t stc;
    } cases[] = {
        {"one sample", {sample(900000, 19000)}, 900000},
        {"one taken 200 ms late lags: the others tell", {sample(900000, 17000), sample(882000, 18000),
                                                         sample(900000, 19000)}, 900000},
        {"the newest taken late", {sample(900000, 18000), sample(891000, 19000)}, 900000},
        {"before a loop: 16 s further on, left", {sample(900000 + 16 * 90000, 17000), sample(900000, 19000)},
         900000},
        {"too old to count", {sample(990000, now - kAudioSampleLifeMs - 1), sample(900000, 19000)}, 900000},
        {"across the wrap", {sample(45000, 18000), sample(kWrap - 45000, 19000)}, 45000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(StcFromAudioSamples(c.kept.data(), int(c.kept.size()), int(c.kept.size()) - 1, now), c.stc);
    }
    const AudioSample none[2];
    EXPECT_EQ(StcFromAudioSamples(none, 2, 1, now), -1);
}

using Bytes = std::vector<uint8_t>;

// ISO/IEC 13818-1 2.4.3.6: an audio PES packet of `payload` bytes with a PTS.
Bytes AudioPes(int64_t pts, size_t payload, uint8_t streamId = 0xC0)
{
    const size_t length = 3 + 5 + payload;
    Bytes pes = {0, 0, 1, streamId, uint8_t(length >> 8), uint8_t(length), 0x80, 0x80, 5,
                 uint8_t(0x21 | (pts >> 29 & 0x0E)), uint8_t(pts >> 22), uint8_t(pts >> 14 | 1),
                 uint8_t(pts >> 7), uint8_t(pts << 1 | 1)};
    // A payload that looks like starts everywhere: the scan must pass over it by the length.
    for (size_t i = 0; i < payload; i++)
        pes.push_back(i % 4 == 3 ? 0xC0 : i % 4 == 2 ? 1 : 0);
    return pes;
}

// Every PTS the scan reports, reading the stream in pieces of `piece` bytes.
std::vector<int64_t> ScanInPieces(const Bytes& stream, size_t piece)
{
    PesHeaderScan scan;
    std::vector<int64_t> found;
    for (size_t at = 0; at < stream.size(); at += piece) {
        const size_t length = std::min(piece, stream.size() - at);
        // One piece per header at most, so the first PTS of a piece is every PTS.
        const int64_t pts = ScanPesHeaders(&scan, stream.data() + at, length);
        if (pts >= 0)
            found.push_back(pts);
    }
    return found;
}

TEST(PesHeaderScan, FindsEachHeaderHoweverTheReadsCutThem)
{
    Bytes stream = {0x47, 0x00, 0x00, 0x00};  // a read that begins inside a packet
    const std::vector<int64_t> stamps = {kWrap - 1, 0, 1234567, 0x1F0F0F0F0LL};
    for (int64_t pts : stamps) {
        const Bytes pes = AudioPes(pts, 300);
        stream.insert(stream.end(), pes.begin(), pes.end());
    }
    for (size_t piece : {1, 7, 184, 313}) {
        SCOPED_TRACE(piece);
        EXPECT_EQ(ScanInPieces(stream, piece), stamps);
    }
}

TEST(PesHeaderScan, ResynchronisesAfterDataLost)
{
    const Bytes first = AudioPes(1000, 300);
    const Bytes second = AudioPes(2000, 300);
    const Bytes third = AudioPes(3000, 300, 0xBD);
    Bytes stream(first.begin(), first.begin() + 100);  // the rest of it lost
    stream.insert(stream.end(), second.begin(), second.end());
    stream.insert(stream.end(), third.begin(), third.end());
    EXPECT_EQ(ScanInPieces(stream, 184).back(), 3000) << "found again by its start code";
    Bytes unbounded = AudioPes(4000, 10);
    unbounded[4] = unbounded[5] = 0;  // no length: the next start is searched
    const Bytes after = AudioPes(5000, 10);
    unbounded.insert(unbounded.end(), after.begin(), after.end());
    EXPECT_EQ(ScanInPieces(unbounded, 1), (std::vector<int64_t>{4000, 5000}));
}

}  // namespace
