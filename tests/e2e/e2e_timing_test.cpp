// Subtitles in time with the picture: streams whose subtitles are sent 2.5 s before their PTS,
// as on air. Each change of the OSD is related to the PTS of what it shows through the box's
// STC at that change (the box compares its screen every 20 ms): at the PTS by the box's STC, by
// the audio's PTS when the box has no STC request, on arrival with neither or where the stamps
// mean nothing; through a loop of the file and a zap.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "tests/e2e/box_harness.h"
#include "tests/e2e/dvb_ink.h"
#include "tests/e2e/dvb_streams.h"
#include "tests/e2e/streams.h"
#include "tests/support/process.h"

namespace {

const int64_t kWrap = int64_t(1) << 33;
const int kTicksPerMs = 90;
// White's first entry in the box's colour map, as the DVB bitmaps are drawn.
const int kDvbWhite = 15;
const char kStcSource[] = "TezoApp: presentation clock from the demultiplexer's STC\n";
const char kAudioSource[] = "TezoApp: presentation clock from the audio PTS\n";
const char kNoSource[] = "TezoApp: presentation clock from nothing (subtitles on arrival)\n";

// Milliseconds from `pts` to `stc`, the nearer way round the 33-bit circle.
int64_t MsFrom(int64_t pts, int64_t stc)
{
    int64_t ticks = ((stc - pts) % kWrap + kWrap) % kWrap;
    if (ticks >= kWrap / 2)
        ticks -= kWrap;
    return ticks / kTicksPerMs;
}

// A stream's subtitles in the order they come round, each told on the screen.
struct Subtitles {
    int count;
    std::function<bool(const BoxHarness&, int)> shown;
    std::function<int64_t(int)> due;  // 90 kHz, as the PCR reads it then
    std::function<bool(int)> empty;   // a blank screen, as at the start
};

// The box's STC now and at its recent OSD changes, oldest first.
struct BoxClock {
    int64_t now = -1;
    std::vector<int64_t> changes;
};

BoxClock ReadBoxClock(const BoxHarness& box)
{
    BoxClock clock;
    const std::string state = box.State();
    const size_t stc = state.find("\"stc\":");
    if (stc != std::string::npos)
        clock.now = strtoll(state.c_str() + stc + 6, nullptr, 10);
    const size_t at = state.find("\"osdChangeStcs\":[");
    if (at == std::string::npos)
        return clock;
    const char* text = state.c_str() + at + 17;
    for (char* end = nullptr;; text = end + 1) {
        const int64_t change = strtoll(text, &end, 10);
        if (end == text)
            break;
        clock.changes.push_back(change);
        if (*end != ',')
            break;
    }
    return clock;
}

// The change that put on screen what is there now: the last change the box noted after
// `previous` (the change of the picture before), shortly before it was seen here (this side
// looks every 20 ms; subtitles change a second apart at the least). The box notes a change
// within its own 20 ms look at the screen, which may come after this one, so it is waited for
// a little and may be noted a little later.
const int kNotedLateMs = 100;
const int kSeenLateMs = 600;
bool ChangeOnScreen(const BoxHarness& box, int64_t previous, int64_t* change)
{
    const int64_t seenAt = ReadBoxClock(box).now;
    return WaitUntil(
        [&] {
            const BoxClock clock = ReadBoxClock(box);
            size_t first = 0;
            for (size_t i = 0; i < clock.changes.size(); i++)
                if (clock.changes[i] == previous)
                    first = i + 1;
            bool found = false;
            for (size_t i = first; i < clock.changes.size(); i++) {
                const int64_t before = MsFrom(clock.changes[i], seenAt);
                if (before >= -kNotedLateMs && before <= kSeenLateMs) {
                    *change = clock.changes[i];
                    found = true;
                }
            }
            return found;
        },
        1000);
}

// Follows the subtitles after the first one seen until `events` that are not empty have come:
// how far each came after the time it was due, by the box's STC at the change of the screen
// that showed it. (A blank screen is no measure: a set's time-out may blank it first.)
std::vector<int64_t> FollowChanges(const BoxHarness& box, const Subtitles& subtitles, int events, int timeoutMs)
{
    std::vector<int64_t> lateness;
    int shown = -1;
    WaitUntil(
        [&] {
            for (int i = 0; i < subtitles.count && shown < 0; i++)
                if (!subtitles.empty(i) && subtitles.shown(box, i))
                    shown = i;
            return shown >= 0;
        },
        timeoutMs);
    int64_t change = -1;
    if (shown < 0 || !ChangeOnScreen(box, -1, &change))
        return lateness;
    while (int(lateness.size()) < events) {
        const int next = (shown + 1) % subtitles.count;
        if (!WaitUntil([&] { return subtitles.shown(box, next); }, timeoutMs) || !ChangeOnScreen(box, change, &change))
            break;
        shown = next;
        if (!subtitles.empty(next))
            lateness.push_back(MsFrom(subtitles.due(next), change));
    }
    return lateness;
}

std::string Describe(const std::vector<int64_t>& lateness)
{
    std::string text;
    for (int64_t ms : lateness)
        text += std::to_string(ms) + " ms ";
    return text;
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text = "drawn:\n";
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

struct ClockCase {
    const char* what;
    std::vector<std::string> boxOptions;
    bool audio;
    const char* source;
    int64_t earliestMs, latestMs;  // of each change, against the PTS
};

// DVB: the sets of the timed stream, the empty ones as a blank screen.
Subtitles BitmapSets(const BitmapStream& stream)
{
    std::vector<InkExpectation> inks;
    for (const TimedSpec& set : stream.sets)
        inks.push_back(ExpectInk(set.spec));
    const auto shown = [stream, inks](const BoxHarness& box, int i) {
        const OsdPicture picture = box.Osd();
        return stream.sets[size_t(i)].spec.regions.empty() ? picture.IsBlank()
                                                           : CheckInk(picture, inks[size_t(i)], kDvbWhite).empty();
    };
    const auto due = [stream](int i) { return int64_t(stream.sets[size_t(i)].second) * 90000; };
    const auto empty = [stream](int i) { return stream.sets[size_t(i)].spec.regions.empty(); };
    return {int(stream.sets.size()), shown, due, empty};
}

TEST(SubtitleTiming, DvbSetsAtTheirPtsByTheBestClockTheBoxHas)
{
    const ClockCase cases[] = {
        {"the STC", {}, true, kStcSource, -100, 100},
        {"the audio PTS", {"--no-stc"}, true, kAudioSource, -300, 300},
        {"no clock: on arrival, 2.5 s early", {"--no-stc"}, false, kNoSource, -2900, -2100},
    };
    for (const ClockCase& c : cases) {
        SCOPED_TRACE(c.what);
        BoxHarness box;
        TEZO_REQUIRE_HARNESS(box);
        const BitmapStream stream = TimedBitmapStream({2500, 100, c.audio});
        ASSERT_TRUE(WriteBitmapStream(box.HostPath("timed.ts"), stream));
        box.WriteSettings("Language ger\n");
        ASSERT_TRUE(box.StartBox({box.HostPath("timed.ts")}, c.boxOptions)) << box.BoxLog();
        box.StartWorker();
        ASSERT_TRUE(box.WaitForLog(c.source, kBootMs)) << box.Log();
        const Subtitles sets = BitmapSets(stream);
        // Past the file's loop: the sets of the next pass come at their time too.
        const int events = 4;
        const std::vector<int64_t> lateness = FollowChanges(box, sets, events, 20000);
        ASSERT_EQ(int(lateness.size()), events) << Describe(lateness) << box.Log();
        for (int64_t ms : lateness) {
            EXPECT_GE(ms, c.earliestMs) << Describe(lateness);
            EXPECT_LE(ms, c.latestMs) << Describe(lateness);
        }
    }
}

// Teletext: the subtitles by the line the worker drew last, the empty page as a blank screen.
Subtitles TeletextSubtitles(const TimedTeletextStream& stream)
{
    const auto shown = [stream](const BoxHarness& box, int i) {
        const std::vector<std::string>& lines = stream.subtitles[size_t(i)].lines;
        if (lines.empty())
            return box.Osd().IsBlank();
        const std::vector<std::string> trace = box.Trace();
        return !trace.empty() && trace.back().find(lines.back()) != std::string::npos;
    };
    const auto due = [stream](int i) { return stream.subtitles[size_t(i)].due; };
    const auto empty = [stream](int i) { return stream.subtitles[size_t(i)].lines.empty(); };
    return {int(stream.subtitles.size()), shown, due, empty};
}

TEST(SubtitleTiming, TeletextPagesAtTheirPtsWhereTheStampsMeanSomething)
{
    struct TeletextCase {
        const char* what;
        int ptsSkewMinutes;
        int64_t earliestMs, latestMs;  // against the PTS, or the sending where they mean nothing
    };
    const TeletextCase cases[] = {
        {"stamps 2.5 s ahead of the picture", 0, -100, 100},
        {"stamps 37 minutes off: on arrival", 37, -100, 400},
    };
    for (const TeletextCase& c : cases) {
        SCOPED_TRACE(c.what);
        BoxHarness box;
        TEZO_REQUIRE_HARNESS(box);
        TimedTeletextOptions options;
        options.ptsSkewMinutes = c.ptsSkewMinutes;
        const TimedTeletextStream stream = TimedTeletext(options);
        ASSERT_TRUE(WriteTimedTeletextStream(box.HostPath("timed.ts"), stream));
        box.WriteSettings("Language ger\n");
        ASSERT_TRUE(box.StartBox({box.HostPath("timed.ts")})) << box.BoxLog();
        box.StartWorker();
        ASSERT_TRUE(box.WaitForLog(kStcSource, kBootMs)) << box.Log();
        const std::vector<int64_t> lateness = FollowChanges(box, TeletextSubtitles(stream), 3, 20000);
        ASSERT_EQ(lateness.size(), 3u) << Describe(lateness) << box.Log() << Joined(box.Trace());
        for (int64_t ms : lateness) {
            EXPECT_GE(ms, c.earliestMs) << Describe(lateness);
            EXPECT_LE(ms, c.latestMs) << Describe(lateness);
        }
    }
}

// A zap away and back starts the clock again; the new service's subtitles are not held back.
TEST(SubtitleTiming, AZapDoesNotHoldSubtitlesBack)
{
    BoxHarness box;
    TEZO_REQUIRE_HARNESS(box);
    const BitmapStream bitmaps = TimedBitmapStream();
    const TimedTeletextStream teletext = TimedTeletext();
    ASSERT_TRUE(WriteBitmapStream(box.HostPath("bitmaps.ts"), bitmaps));
    ASSERT_TRUE(WriteTimedTeletextStream(box.HostPath("teletext.ts"), teletext));
    box.WriteSettings("Language ger\n");
    ASSERT_TRUE(box.StartBox({box.HostPath("bitmaps.ts"), box.HostPath("teletext.ts")})) << box.BoxLog();
    box.StartWorker();
    ASSERT_TRUE(box.WaitForLog(kStcSource, kBootMs)) << box.Log();

    ASSERT_EQ(box.Control(ZapTo(kTimedTeletextService, 1)), 200);
    ASSERT_TRUE(box.WaitForLog(kStcSource, kCycleMs, 2)) << box.Log();
    const std::vector<int64_t> onTeletext = FollowChanges(box, TeletextSubtitles(teletext), 1, 20000);

    ASSERT_EQ(box.Control(ZapTo(kTimedBitmapService, 0)), 200);
    ASSERT_TRUE(box.WaitForLog(kStcSource, kCycleMs, 3)) << box.Log();
    const std::vector<int64_t> back = FollowChanges(box, BitmapSets(bitmaps), 2, 20000);

    for (const std::vector<int64_t>* lateness : {&onTeletext, &back}) {
        ASSERT_FALSE(lateness->empty()) << box.Log();
        for (int64_t ms : *lateness) {
            EXPECT_GE(ms, -100) << Describe(*lateness);
            EXPECT_LE(ms, 100) << Describe(*lateness);
        }
    }
}

}  // namespace
