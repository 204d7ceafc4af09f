// The timed test streams read back without a box: PMT, PCR, each subtitle's PTS against the
// PCR it went out at, the meaningless teletext PTS, and ffprobe's reading of the same PTS.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "box/service_table.h"
#include "tests/e2e/dvb_streams.h"
#include "tests/e2e/streams.h"
#include "tests/support/test_root.h"
#include "tests/support/ts_readback.h"

namespace {

// 90 kHz ticks per millisecond.
const int64_t kMs = 90;
const int64_t kAudioLead = 60 * kMs;
const int64_t kAudioFrame = 24 * kMs;

// The PMT of the file's one service: its PCR PID and which stream types it lists on the PIDs.
void ExpectProgramMap(const std::string& path, int service, int pcrPid, int subtitlePid, StreamKind kind, int audioPid,
                      const std::string& what)
{
    MultiplexInfo multiplex;
    std::string error;
    // ASSERT in a void helper ends only the helper; the calling test goes on to its later checks.
    ASSERT_EQ(ReadMultiplex(path, &multiplex, &error), 0) << what << ": " << error;
    ASSERT_EQ(multiplex.services.size(), 1u) << what;
    const ServiceInfo& info = multiplex.services[0];
    EXPECT_EQ(info.serviceId, service) << what;
    // A negative pcrPid stands for no PCR, which the PMT states as 0x1FFF.
    EXPECT_EQ(info.pcrPid, pcrPid < 0 ? 0x1FFF : pcrPid) << what;
    // Audio, when present, comes before the subtitle stream, in the order the writers list them.
    std::vector<std::pair<int, int>> listed, expected = {{subtitlePid, 0x06}};
    for (const ElementaryStream& stream : info.streams) {
        listed.push_back({stream.pid, stream.streamType});
        if (stream.pid == subtitlePid) {
            EXPECT_EQ(stream.kind, kind) << what;
        }
    }
    if (audioPid >= 0)
        expected.insert(expected.begin(), {audioPid, 0x03});
    EXPECT_EQ(listed, expected) << what;
}

// Every PCR period from 0 to the end of the pass; out-of-turn PCRs may sit between them.
void ExpectPcrEvery(const std::vector<ReadPacket>& packets, int pcrPid, int64_t period, int64_t length,
                    const std::string& what)
{
    // Without a PCR PID no packet on any PID may carry a PCR.
    if (pcrPid < 0) {
        for (const ReadPacket& packet : packets)
            ASSERT_EQ(packet.pcr, -1) << what << ": a PCR on PID " << packet.pid;
        return;
    }
    const std::vector<int64_t> pcrs = ClockReferences(packets, pcrPid);
    size_t at = 0;
    // Each multiple of the period from 0 must be present exactly; PCRs that fall between are
    // skipped. At 100 ms (9000 ticks) over 1890000 ticks that is 210 checks.
    for (int64_t due = 0; due < length; due += period) {
        while (at < pcrs.size() && pcrs[at] < due)
            at++;
        ASSERT_TRUE(at < pcrs.size() && pcrs[at] == due) << what << ": no PCR at " << due;
    }
    // pcrs is not empty here, since the loop above found at least the PCR at 0.
    EXPECT_LT(pcrs.back(), length) << what;
}

// Went out when the PCR read `sent`: after the PCR of that time or the last before it, before
// the next.
void ExpectSentAt(const ReadPes& pes, int64_t sent, int64_t period, const std::string& what)
{
    // The last PCR before the PES lies in (sent - period, sent]; a pcrAfter of -1 means none came
    // after it.
    EXPECT_LE(pes.pcrBefore, sent) << what;
    EXPECT_GT(pes.pcrBefore, sent - period) << what;
    if (pes.pcrAfter >= 0) {
        EXPECT_GT(pes.pcrAfter, sent) << what;
    }
}

// Audio PES every 24 ms from 0 on, each sent 60 ms before its PTS.
void ExpectAudio(const std::vector<ReadPacket>& packets, int audioPid, int pcrPid, int64_t period, int64_t length,
                 const std::string& what)
{
    const std::vector<ReadPes> audio = PesPackets(packets, audioPid, pcrPid);
    // One frame per 24 ms of the pass, rounded up: 1890000 / 2160 gives 875 frames.
    ASSERT_EQ(int64_t(audio.size()), audioPid < 0 ? 0 : (length + kAudioFrame - 1) / kAudioFrame) << what;
    for (size_t i = 0; i < audio.size(); i++) {
        const int64_t sent = int64_t(i) * kAudioFrame;
        // 0xC0 is the first MPEG audio stream id.
        ASSERT_EQ(audio[i].streamId, 0xC0) << what;
        ASSERT_EQ(audio[i].pts, sent + kAudioLead) << what << ", frame " << i;
        if (pcrPid >= 0)
            ExpectSentAt(audio[i], sent, period, what + ", frame " + std::to_string(i));
    }
}

// The text of a teletext PES: each byte turned back to transmission order (EN 300 472), parity
// stripped.
std::string TeletextCharacters(const std::vector<uint8_t>& pes)
{
    std::string text;
    for (uint8_t byte : pes) {
        uint8_t reversed = 0;
        // Mirrors the byte, e.g. 0x01 becomes 0x80; the top bit, parity, is then dropped.
        for (int bit = 0; bit < 8; bit++)
            reversed = uint8_t(reversed | ((byte >> bit & 1) << (7 - bit)));
        text += char(reversed & 0x7F);
    }
    return text;
}

// How far apart two 33-bit times are, either way round.
int64_t WrapDistance(int64_t a, int64_t b)
{
    const int64_t wrap = int64_t(1) << 33;
    // The difference mod 2^33, or its complement if shorter: a = 10, b = 2^33 - 10 gives 20.
    const int64_t d = ((a - b) % wrap + wrap) % wrap;
    return std::min(d, wrap - d);
}

struct TeletextCase {
    const char* name;
    TimedTeletextOptions options;
};

// Three subtitles with the given timing; the other options keep their defaults.
TimedTeletextOptions With(int firstMs, int spacingMs, int leadMs, int skewMinutes, int pcrPeriodMs, bool audio)
{
    TimedTeletextOptions o;
    o.subtitles = 3;
    o.firstMs = firstMs;
    o.spacingMs = spacingMs;
    o.leadMs = leadMs;
    o.ptsSkewMinutes = skewMinutes;
    o.pcrPeriodMs = pcrPeriodMs;
    o.audio = audio;
    return o;
}

TEST(TimedTeletextStream, SubtitlesGoOutTheirLeadBeforeTheirPts)
{
    // Off-grid send times, skew in both directions (the negative one wraps below 0), and streams
    // without audio or without PCR.
    const TeletextCase cases[] = {
        {"as on air", TimedTeletextOptions()},
        {"sent off the PCR grid", With(1230, 1530, 1800, 0, 100, true)},
        {"PTS 37 minutes ahead", With(1000, 3000, 2500, 37, 100, true)},
        {"PTS 37 minutes behind, across the wrap", With(1000, 3000, 2500, -37, 100, true)},
        {"no audio", With(1000, 3000, 2500, 0, 100, false)},
        {"no PCR", With(1000, 3000, 2500, 0, 0, true)},
    };
    TestRoot root;
    for (const TeletextCase& c : cases) {
        const TimedTeletextOptions& o = c.options;
        // One path for all cases; each case overwrites the file of the one before.
        const std::string path = root.path() + "/timed.ts";
        const TimedTeletextStream stream = TimedTeletext(o);
        ASSERT_TRUE(WriteTimedTeletextStream(path, stream)) << c.name;
        std::vector<ReadPacket> packets;
        ASSERT_TRUE(ReadTsPackets(path, &packets)) << c.name;
        // The same PID choices as the writer makes, so the reads and checks match its plan.
        const int pcrPid = o.pcrPeriodMs > 0 ? kTimedAudioPid : -1;
        const int audioPid = o.audio ? kTimedAudioPid : -1;
        const int64_t period = o.pcrPeriodMs * kMs;
        ExpectProgramMap(path, kTimedTeletextService, pcrPid, kTimedTeletextPid, StreamKind::kTeletext, audioPid,
                         c.name);
        EXPECT_EQ(BrokenContinuity(packets), std::vector<int>()) << c.name;
        ExpectPcrEvery(packets, pcrPid, period, stream.length, c.name);
        ExpectAudio(packets, audioPid, pcrPid, period, stream.length, c.name);

        const std::vector<ReadPes> sent = PesPackets(packets, kTimedTeletextPid, pcrPid);
        // The subtitles plus the closing empty page.
        ASSERT_EQ(sent.size(), size_t(o.subtitles) + 1) << c.name;
        ASSERT_EQ(stream.subtitles.size(), sent.size()) << c.name;
        for (size_t i = 0; i < sent.size(); i++) {
            const TimedTeletextSubtitle& subtitle = stream.subtitles[i];
            const std::string what = std::string(c.name) + ", subtitle " + std::to_string(i + 1);
            EXPECT_EQ(subtitle.sent, (o.firstMs + int64_t(i) * o.spacingMs) * kMs) << what;
            EXPECT_EQ(sent[i].pts, subtitle.pts) << what;
            if (pcrPid >= 0)
                ExpectSentAt(sent[i], subtitle.sent, period, what);
            if (o.ptsSkewMinutes == 0) {
                EXPECT_EQ(subtitle.pts, subtitle.sent + o.leadMs * kMs) << what;
                EXPECT_EQ(subtitle.due, subtitle.pts) << what;
            } else {
                // A 37-minute skew is 199800000 ticks; even less the 2.5 s lead it stays above 30
                // minutes (162000000 ticks).
                EXPECT_GT(WrapDistance(subtitle.pts, subtitle.sent), 30 * 60 * 90000LL) << what;
                EXPECT_EQ(subtitle.due, subtitle.sent) << what;
            }
            const bool last = i + 1 == sent.size();
            const std::string text = "Untertitel " + std::to_string(i + 1);
            EXPECT_EQ(subtitle.lines, last ? std::vector<std::string>() : std::vector<std::string>{text}) << what;
            const std::string characters = TeletextCharacters(sent[i].bytes);
            // The empty page may not hold "Untertitel" at all; the others must hold their own
            // text.
            EXPECT_EQ(characters.find(last ? "Untertitel" : text) != std::string::npos, !last) << what;
        }
        // Whole seconds, from one to two seconds past the last due time.
        EXPECT_EQ(stream.length % 90000, 0) << c.name;
        EXPECT_GE(stream.length, stream.subtitles.back().due + 90000) << c.name;
        EXPECT_LT(stream.length, stream.subtitles.back().due + 2 * 90000) << c.name;
    }
}

struct BitmapCase {
    const char* name;
    BitmapTiming timing;
};

TEST(TimedBitmapStream, SetsGoOutTheirLeadBeforeTheirPts)
{
    const BitmapCase cases[] = {
        {"as on air", {2500, 100, true}},
        {"as the older streams: at the PTS, PCR every half second", {0, 500, false}},
        {"lead without PCR, audio", {1800, 0, true}},
    };
    TestRoot root;
    for (const BitmapCase& c : cases) {
        const std::string path = root.path() + "/timed-bitmap.ts";
        const BitmapStream stream = TimedBitmapStream(c.timing);
        ASSERT_TRUE(WriteBitmapStream(path, stream)) << c.name;
        std::vector<ReadPacket> packets;
        ASSERT_TRUE(ReadTsPackets(path, &packets)) << c.name;
        const int pcrPid = PcrPidOf(stream);
        const int64_t period = c.timing.pcrPeriodMs * kMs;
        // The pass length in ticks, against which PCRs and audio frames are counted.
        const int64_t length = stream.loopSeconds * 90000LL;
        ExpectProgramMap(path, kTimedBitmapService, pcrPid, stream.pid, StreamKind::kSubtitle, AudioPidOf(stream),
                         c.name);
        EXPECT_EQ(BrokenContinuity(packets), std::vector<int>()) << c.name;
        ExpectPcrEvery(packets, pcrPid, period, length, c.name);
        ExpectAudio(packets, AudioPidOf(stream), pcrPid, period, length, c.name);

        const std::vector<ReadPes> sent = PesPackets(packets, stream.pid, pcrPid);
        ASSERT_EQ(sent.size(), stream.sets.size()) << c.name;
        for (size_t i = 0; i < sent.size(); i++) {
            const std::string what = std::string(c.name) + ", set " + std::to_string(i);
            // Each set's second, taken as seconds, is its PTS in ticks.
            const int64_t pts = stream.sets[i].second * 90000LL;
            // 0xBD is private_stream_1, the stream id DVB subtitles use.
            EXPECT_EQ(sent[i].streamId, 0xBD) << what;
            EXPECT_EQ(sent[i].pts, pts) << what;
            // A PCR of its own send time goes out just before each set.
            if (pcrPid >= 0) {
                EXPECT_EQ(sent[i].pcrBefore, pts - c.timing.leadMs * kMs) << what;
            }
        }
    }
}

// ffmpeg's demultiplexer reads the PTS the writers put there, on the DVB subtitles and the audio.
// Not on teletext: ffmpeg trusts no teletext PTS (EN 300 472 has teletext shown within 40 ms of
// arrival); it moves them to at most 140 ms past the last PCR, or drops them without a PCR.
TEST(TimedStreams, FfprobeReadsThePtsAsWritten)
{
    // A missing ffprobe fails under CI but only skips the test elsewhere.
    if (!HaveFfprobe()) {
        if (IsContinuousIntegration())
            FAIL() << "ffprobe is missing under CI (tools/packages.txt)";
        GTEST_SKIP() << "ffprobe is not installed: its reading of the timed streams is skipped";
    }
    TestRoot root;
    const std::string teletextPath = root.path() + "/timed.ts", bitmapPath = root.path() + "/timed-bitmap.ts";
    const TimedTeletextStream teletext = TimedTeletext();
    const BitmapStream bitmap = TimedBitmapStream();
    ASSERT_TRUE(WriteTimedTeletextStream(teletextPath, teletext));
    ASSERT_TRUE(WriteBitmapStream(bitmapPath, bitmap));

    std::vector<int64_t> expected, probed;
    for (const TimedSpec& set : bitmap.sets)
        expected.push_back(set.second * 90000LL);
    ASSERT_TRUE(ProbePts(bitmapPath, bitmap.pid, root.path(), &probed));
    EXPECT_EQ(probed, expected) << "DVB subtitles";

    // Both files' audio must read back frame i at i * 2160 + 5400 ticks.
    for (const auto& audio : {std::make_pair(teletextPath, kTimedAudioPid), {bitmapPath, AudioPidOf(bitmap)}}) {
        ASSERT_TRUE(ProbePts(audio.first, audio.second, root.path(), &probed)) << audio.first;
        ASSERT_FALSE(probed.empty()) << audio.first;
        for (size_t i = 0; i < probed.size(); i++)
            ASSERT_EQ(probed[i], int64_t(i) * kAudioFrame + kAudioLead) << audio.first << ", frame " << i;
    }
}

}  // namespace
