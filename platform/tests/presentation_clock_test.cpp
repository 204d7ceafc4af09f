// The picture's clock: when a stamped subtitle is due by it, and the STC an audio sample gives.
#include "platform/presentation_clock.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/audio_clock.h"

namespace {

// 2^33, the same value as kPtsWrap.
const int64_t kWrap = int64_t(1) << 33;

// Worked numbers: 225000 ticks / 90 = 2500 ms, due at 12500. 450090 ticks is 5001 ms, past the
// 5000 ms limit, so -1. Across the wrap, pts 90000 against stc kWrap - 90000 is 180000 ticks
// ahead, i.e. 2000 ms, due at 12000.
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

// Now always returns the value it was built with, so kStcUnknown makes it a clock that knows
// nothing.
class FixedClock : public PresentationClock {
public:
    explicit FixedClock(int64_t stc) : stc_(stc) {}
    int64_t Now() override { return stc_; }

private:
    int64_t stc_;
};

// The implausible stamp is 810000 ticks (9000 ms) behind, beyond the 1 s allowed. It is shown on
// arrival with no playback delay, because the clock is known. Without a clock the due time is
// 10000 + 2000 + 300 = 12300.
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
        // Restored on every iteration, since clock is destroyed at the end of it; EXPECT_EQ does
        // not leave the loop on failure.
        ReplaceWorkerClock(nullptr);
    }
}

// Expectations: the PTS less kAudioLeadMs in ticks, plus 90 ticks per ms since arrival. For kWrap
// - 90 read lead + 2 ms later: kWrap - 90 + 180 wraps to 90.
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
    // 882000 and 891000 lag by 200 ms and 100 ms. A sample 16 s ahead disagrees and is left out.
    // Across the wrap, 45000 is 1 s ahead of kWrap - 45000 and wins.
    const struct {
        const char* what;
        std::vector<AudioSample> kept;  // the newest last
        int64_t stc;
    } cases[] = {
        {"one sample", {sample(900000, 19000)}, 900000},
        {"one taken 200 ms late lags: the others tell",
         {sample(900000, 17000), sample(882000, 18000), sample(900000, 19000)},
         900000},
        {"the newest taken late", {sample(900000, 18000), sample(891000, 19000)}, 900000},
        {"before a loop: 16 s further on, left", {sample(900000 + 16 * 90000, 17000), sample(900000, 19000)}, 900000},
        {"too old to count", {sample(990000, now - kAudioSampleLifeMs - 1), sample(900000, 19000)}, 900000},
        {"across the wrap", {sample(45000, 18000), sample(kWrap - 45000, 19000)}, 45000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The third argument marks the newest sample, here the last one.
        EXPECT_EQ(StcFromAudioSamples(c.kept.data(), int(c.kept.size()), int(c.kept.size()) - 1, now), c.stc);
    }
    // Two default-constructed samples give no STC.
    const AudioSample none[2];
    EXPECT_EQ(StcFromAudioSamples(none, 2, 1, now), -1);
}

}  // namespace
