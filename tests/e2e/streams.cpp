// The test streams: the generator's demo, and multiplexes of one service without teletext.
#include "tests/e2e/streams.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/ttxgen/clocked.h"
#include "tools/ttxgen/demo.h"
#include "tools/ttxgen/script.h"
#include "tools/ttxgen/subtitle_page.h"
#include "tools/ttxgen/transport.h"

namespace {

const int kRadioPmtPid = 0x300;
const int kRadioAudioPid = 0x301;
// PMT stream_type values; 0x06 is the private-data type under which teletext and DVB subtitles are
// listed.
const uint8_t kMpegAudio = 0x03;  // stream_type
const uint8_t kPrivateData = 0x06;
const int kDvbPmtPid = 0x320;
const int kDvbAudioPid = 0x322;

// MPEG-TS null packets: sync byte, then PID 0x1FFF with payload only, then 0xFF stuffing.
// Demultiplexers discard them, so they only pad the file and space out the tables in time.
void WriteNullPackets(FILE* out, int count)
{
    uint8_t packet[188];
    packet[0] = 0x47;
    packet[1] = 0x1F;
    packet[2] = 0xFF;
    packet[3] = 0x10;
    for (int i = 4; i < 188; i++)
        packet[i] = 0xFF;
    for (int i = 0; i < count; i++)
        fwrite(packet, 1, sizeof packet, out);
}

// Each page again every second: the box loops the file with its time running on.
const char kNationalScript[] =
    "service 201 0x100 0x300\nteletext ita 2 888\n"
    "service 202 0x110 0x310\nteletext cze 2 777\n";
// Appended once per second by WriteNationalStream after a "time" line, so each page is sent again
// every second.
const char kNationalSecond[] =
    "tables\npid 0x300\nheader 888 subtitle national 3\n"
    "row 8 20 box \"\\x03Perch@ } gi{ qui?\"\nrow 8 22 box \"\\x06Arrivo subito.\"\n"
    "pid 0x310\nheader 777 subtitle national 6\nrow 7 22 box \"Dob_e, d|kuji.\"\n";

// MPEG system clock for PTS and PCR: 90 kHz.
const int64_t kTicksPerSecond = 90000;

// One subtitle page, erased when it changes.
std::vector<uint8_t> SubtitlePes(int page, int national, const ttxgen::DemoSubtitle& subtitle, bool change, int64_t pts)
{
    return ttxgen::MakeTeletextPes(ttxgen::SubtitlePageUnits(page, national, subtitle.lines, change), pts);
}

}  // namespace

bool WriteNationalStream(const std::string& path)
{
    // The services are declared once; then seconds 1 to 4 each repeat the same page block.
    std::string script = kNationalScript;
    for (int second = 1; second <= 4; second++)
        script += "time " + std::to_string(second) + "\n" + kNationalSecond;
    FILE* out = fopen(path.c_str(), "wb");
    if (out == nullptr)
        return false;
    std::string error;
    const bool written = ttxgen::RunScript(script, out, &error);
    // fclose is evaluated first, so the file is closed even when the script failed.
    return fclose(out) == 0 && written;
}

bool WriteDemoStream(const std::string& path, int seconds)
{
    FILE* out = fopen(path.c_str(), "wb");
    if (out == nullptr)
        return false;
    const bool written = ttxgen::WriteDemoStream(out, seconds);
    return fclose(out) == 0 && written;
}

namespace {

// One service and its PMT, with the given streams and no PCR, paced by the box's fallback bit
// rate: tables about every 40 ms, a loop of a few tenths of a second.
bool WriteTablesOnlyStream(const std::string& path, int serviceId, int pmtPid,
                           const std::vector<ttxgen::ElementaryStream>& streams)
{
    FILE* out = fopen(path.c_str(), "wb");
    if (out == nullptr)
        return false;
    ttxgen::Service service;
    service.number = serviceId;
    service.pmtPid = pmtPid;
    ttxgen::TsWriter writer(out);
    // Ten rounds of PAT, PMT and 50 null packets make one loop; the PMT names the first stream's
    // PID as PCR PID, so `streams` must not be empty.
    for (int i = 0; i < 10; i++) {
        writer.WriteSection(0, ttxgen::MakePatSection({service}, 9));
        writer.WriteSection(pmtPid, ttxgen::MakeProgramMap(serviceId, streams, {}, streams.front().pid));
        WriteNullPackets(out, 50);
    }
    return fclose(out) == 0 && writer.ok();
}

}  // namespace

bool WriteRadioStream(const std::string& path)
{
    return WriteTablesOnlyStream(path, kRadioService, kRadioPmtPid, {{kMpegAudio, kRadioAudioPid, {}}});
}

bool WriteDvbSubtitleTablesStream(const std::string& path)
{
    // Three subtitling entries, matching the pages 2, 4 and 5 that the header comment lists.
    const std::vector<uint8_t> subtitling =
        ttxgen::MakeSubtitlingDescriptor({{"fin", 0x10, 2, 3}, {"deu", 0x20, 4, 3}, {"deu", 0x10, 5, 3}});
    return WriteTablesOnlyStream(path, kDvbSubtitleService, kDvbPmtPid,
                                 {{kMpegAudio, kDvbAudioPid, {}}, {kPrivateData, kDvbSubtitlePid, subtitling}});
}

bool WriteOnAirStream(const std::string& path, int seconds, int serviceId, const char* announced)
{
    FILE* out = fopen(path.c_str(), "wb");
    if (out == nullptr)
        return false;
    ttxgen::Service service;
    service.number = serviceId;
    service.pmtPid = 0x180;
    service.teletextPid = kOnAirTeletextPid;
    // Only this page is announced; the subtitles themselves go out on kOnAirGermanPage and
    // kOnAirSwedishPage.
    service.entries.push_back({announced, 2, 0x888});
    const std::vector<ttxgen::DemoService> demo = ttxgen::DemoServices();
    // The first and second demo services supply the German and Swedish subtitles and their
    // national options.
    const ttxgen::DemoService& german = demo[0];
    const ttxgen::DemoService& swedish = demo[1];
    ttxgen::TsWriter writer(out);
    // Tables every half second, the subtitles on air repeated every second, a new one every 4.
    for (int tick = 0; tick < seconds * 2; tick++) {
        // Ticks are half seconds and the PTS start at 1 s: tick 0 gives 90000, tick 3 gives 90000
        // + 3 * 45000 = 225000.
        const int64_t pts = kTicksPerSecond + tick * kTicksPerSecond / 2;
        writer.WriteTables({service});
        // Odd ticks carry tables only, so the subtitles repeat once per second.
        if (tick % 2 != 0)
            continue;
        // A change every 8 ticks (4 s); shown steps at the same time and wraps over each list.
        // Tick 10 gives change false, shown 1: subtitle 1 again without erasing.
        const bool change = tick % 8 == 0;
        const size_t shown = size_t(tick / 8);
        writer.WritePes(kOnAirTeletextPid, SubtitlePes(kOnAirGermanPage, german.national,
                                                       german.subtitles[shown % german.subtitles.size()], change, pts));
        writer.WritePes(kOnAirTeletextPid,
                        SubtitlePes(kOnAirSwedishPage, swedish.national,
                                    swedish.subtitles[shown % swedish.subtitles.size()], change, pts));
    }
    return fclose(out) == 0 && writer.ok();
}

namespace {

const int kTimedPmtPid = 0x1A0;
// PTS are 33-bit and wrap at 2^33.
const int64_t kPtsWrap = int64_t(1) << 33;
const int64_t kTicksPerMinute = 60 * kTicksPerSecond;

ttxgen::ClockPlan TimedTeletextPlan(const TimedTeletextOptions& o)
{
    std::vector<ttxgen::ElementaryStream> streams;
    if (o.audio)
        streams.push_back({kMpegAudio, kTimedAudioPid, {}});
    const std::vector<uint8_t> teletext =
        ttxgen::MakeTeletextDescriptor({{o.language, 2, o.page}, {o.language, 1, 0x100}});
    streams.push_back({kPrivateData, kTimedTeletextPid, teletext});
    // The PCR rides on the audio PID only when a period is set; otherwise the PMT names 0x1FFF,
    // the standard value for no PCR.
    const int pcrPid = o.pcrPeriodMs > 0 ? kTimedAudioPid : -1;
    ttxgen::ClockPlan plan;
    plan.tables = {
        {0, ttxgen::MakeProgramAssociation({{kTimedTeletextService, kTimedPmtPid}})},
        {kTimedPmtPid, ttxgen::MakeProgramMap(kTimedTeletextService, streams, {}, pcrPid >= 0 ? pcrPid : 0x1FFF)}};
    plan.pcrPid = pcrPid;
    plan.pcrPeriod = o.pcrPeriodMs * ttxgen::kTicksPerMs;
    plan.audioPid = o.audio ? kTimedAudioPid : -1;
    return plan;
}

}  // namespace

TimedTeletextStream TimedTeletext(const TimedTeletextOptions& options)
{
    TimedTeletextStream stream = {options, 0, {}};
    const int64_t lead = options.leadMs * ttxgen::kTicksPerMs;
    const int64_t skew = options.ptsSkewMinutes * kTicksPerMinute;
    // One more than `subtitles`: the last entry is the empty page that ends the sequence.
    for (int n = 1; n <= options.subtitles + 1; n++) {
        TimedTeletextSubtitle subtitle;
        // Defaults (first 1000 ms, spacing 4000 ms): n = 1 is sent at 90000, n = 5, the empty
        // page, at 17000 ms = 1530000.
        subtitle.sent = (options.firstMs + int64_t(n - 1) * options.spacingMs) * ttxgen::kTicksPerMs;
        // The double modulo keeps a negative sum inside 0..2^33-1. With a -37 minute skew the
        // first gives 90000 + 225000 - 199800000 = -199485000, which becomes 8390449592.
        subtitle.pts = ((subtitle.sent + lead + skew) % kPtsWrap + kPtsWrap) % kPtsWrap;
        // A skewed PTS says nothing about time, so the subtitle is due when it arrives; otherwise
        // it is due at its PTS.
        subtitle.due = subtitle.sent + (skew == 0 ? lead : 0);
        // The extra entry keeps no lines, so it becomes the empty page.
        if (n <= options.subtitles)
            subtitle.lines = {"Untertitel " + std::to_string(n)};
        stream.subtitles.push_back(subtitle);
    }
    const int64_t lastDue = stream.subtitles.back().due;
    // Rounds the last due time up to whole seconds and adds one. Defaults: due 1530000 + 225000 =
    // 1755000 (19.5 s), so 20 s + 1 s = 1890000.
    stream.length = ((lastDue + kTicksPerSecond - 1) / kTicksPerSecond + 1) * kTicksPerSecond;
    return stream;
}

bool WriteTimedTeletextStream(const std::string& path, const TimedTeletextStream& stream)
{
    FILE* out = fopen(path.c_str(), "wb");
    if (out == nullptr)
        return false;
    const TimedTeletextOptions& o = stream.options;
    ttxgen::ClockedWriter clocked(out, TimedTeletextPlan(o));
    for (const TimedTeletextSubtitle& subtitle : stream.subtitles) {
        // The PES is written right after the writer is brought to `sent`, so it follows the PCR of
        // that time; the tests check this through pcrBefore and pcrAfter.
        clocked.SendAt(subtitle.sent);
        // Every page carries the change flag, so each erases the one before, and the last, empty
        // one clears the screen.
        const auto units = ttxgen::SubtitlePageUnits(o.page, o.national, subtitle.lines, true, ttxgen::kUnitSubtitle);
        clocked.writer().WritePes(kTimedTeletextPid, ttxgen::MakeTeletextPes(units, subtitle.pts));
    }
    clocked.EndAt(stream.length);
    // The writer's state is read before fclose, which is checked first in the return.
    const bool written = clocked.writer().ok();
    return fclose(out) == 0 && written;
}
