// The choice of a DVB subtitle service: settings against the subtitling entries of the scan.
#include "selection/dvb_selection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "daemon/enigma_status.h"
#include "daemon/settings.h"
#include "daemon/tezo_app.h"
#include "tests/support/test_root.h"

namespace {

// One subtitling entry of a stream: the language code, the subtitling type, and the composition
// and ancillary pages.
struct Entry {
    const char* language;
    int type;
    int compositionPage;
    int ancillaryPage;
};

// A subtitle PID with the program it belongs to. The same PID may appear twice under different
// programs.
struct Stream {
    int pid;
    int programNumber;
    std::vector<Entry> entries;
};

// The settings that ChooseDvbSubtitle receives. The cases use `subtileType` 2 to ask for normal
// subtitles and 5 to ask for hard of hearing ones.
struct Wanted {
    const char* language;
    const char* secondLanguage;
    int subtileType;
};

// The wanted result and choice. The choice fields are only compared when a result other than
// kNoDvbSubtitle is expected.
struct Expected {
    int result;
    int pid;
    int compositionPage;
    int ancillaryPage;
};

struct SelectionCase {
    const char* name;
    std::vector<Stream> streams;
    Wanted wanted;
    Expected expected;
};

// The program number that every case chooses for (4006). Streams listed under any other program
// must be ignored.
const int kService = 0x0FA6;
const Expected kNothing = {kNoDvbSubtitle, 0, 0, 0};

// Builds the fixed-size records that ChooseDvbSubtitle reads, one per stream, keeping the streams'
// order because the choice depends on scan order.
std::vector<SubtitleStreamRecord> Records(const std::vector<Stream>& streams)
{
    std::vector<SubtitleStreamRecord> records(streams.size());
    for (size_t r = 0; r < streams.size(); r++) {
        records[r].pid = streams[r].pid;
        records[r].programNumber = streams[r].programNumber;
        records[r].entryCount = int(streams[r].entries.size());
        for (size_t e = 0; e < streams[r].entries.size(); e++) {
            const Entry& entry = streams[r].entries[e];
            // A size of 4 keeps at most three characters of the language plus the terminator.
            snprintf(records[r].entries[e].language, 4, "%s", entry.language);
            records[r].entries[e].type = entry.type;
            records[r].entries[e].compositionPage = entry.compositionPage;
            records[r].entries[e].ancillaryPage = entry.ancillaryPage;
        }
    }
    return records;
}

// Going by these cases, types 0x10, 0x13 and 0x14 count as normal subtitles and 0x20, 0x21 and
// 0x24 as hard of hearing. The preferred kind in any stream of the service beats the other kind,
// and either kind in the first language beats the second language.
const SelectionCase kCases[] = {
    {"normal subtitles for the first language",
     {{0x500, kService, {{"eng", 0x10, 1, 1}}}},
     {"eng", "", 2},
     {kDvbFirstLanguage, 0x500, 1, 1}},
    {"the ancillary page comes with the entry",
     {{0x500, kService, {{"eng", 0x13, 3, 9}}}},
     {"eng", "", 2},
     {kDvbFirstLanguage, 0x500, 3, 9}},
    {"type 5 prefers the hard of hearing entry listed second",
     {{0x500, kService, {{"eng", 0x10, 1, 1}, {"eng", 0x20, 2, 1}}}},
     {"eng", "", 5},
     {kDvbFirstLanguage, 0x500, 2, 1}},
    {"type 2 prefers the normal entry listed second",
     {{0x500, kService, {{"eng", 0x21, 3, 3}, {"eng", 0x14, 4, 4}}}},
     {"eng", "", 2},
     {kDvbFirstLanguage, 0x500, 4, 4}},
    {"type 5 falls back to normal subtitles",
     {{0x500, kService, {{"eng", 0x10, 1, 1}}}},
     {"eng", "", 5},
     {kDvbFirstLanguage, 0x500, 1, 1}},
    {"type 2 falls back to hard of hearing subtitles",
     {{0x500, kService, {{"eng", 0x24, 5, 5}}}},
     {"eng", "", 2},
     {kDvbFirstLanguage, 0x500, 5, 5}},
    {"the preferred kind in a later stream beats the other kind in an earlier one",
     {{0x500, kService, {{"eng", 0x20, 1, 1}}}, {0x501, kService, {{"eng", 0x10, 2, 2}}}},
     {"eng", "", 2},
     {kDvbFirstLanguage, 0x501, 2, 2}},
    {"teletext, sign language and unknown types never count",
     {{0x500, kService, {{"eng", 0x01, 1, 1}, {"eng", 0x15, 2, 2}, {"eng", 0x1F, 3, 3}, {"eng", 0x30, 4, 4}}}},
     {"eng", "", 2},
     kNothing},
    {"ger accepts deu", {{0x500, kService, {{"deu", 0x10, 1, 1}}}}, {"ger", "", 2}, {kDvbFirstLanguage, 0x500, 1, 1}},
    {"deu does not accept ger", {{0x500, kService, {{"ger", 0x10, 1, 1}}}}, {"deu", "", 2}, kNothing},
    {"the second language when the first has none",
     {{0x500, kService, {{"swe", 0x10, 7, 7}}}},
     {"eng", "swe", 2},
     {kDvbSecondLanguage, 0x500, 7, 7}},
    {"the first language of the other kind beats the second language",
     {{0x500, kService, {{"swe", 0x10, 1, 1}, {"eng", 0x20, 2, 2}}}},
     {"eng", "swe", 2},
     {kDvbFirstLanguage, 0x500, 2, 2}},
    {"an empty second language matches nothing", {{0x500, kService, {{"fin", 0x10, 1, 1}}}}, {"eng", "", 2}, kNothing},
    {"another program's stream is not the service's", {{0x500, 1, {{"eng", 0x10, 1, 1}}}}, {"eng", "", 2}, kNothing},
    {"scan order among streams of the service",
     {{0x500, 1, {{"eng", 0x10, 9, 9}}},
      {0x501, kService, {{"eng", 0x10, 2, 2}}},
      {0x502, kService, {{"eng", 0x10, 3, 3}}}},
     {"eng", "", 2},
     {kDvbFirstLanguage, 0x501, 2, 2}},
    {"a shared stream gives each program its own page",
     {{0x500, 1, {{"fin", 0x10, 1, 9}}}, {0x500, kService, {{"fin", 0x10, 2, 9}}}},
     {"fin", "", 2},
     {kDvbFirstLanguage, 0x500, 2, 9}},
    {"no streams", {}, {"eng", "swe", 2}, kNothing},
};

TEST(ChooseDvbSubtitle, SettingsAgainstStreamEntries)
{
    for (const SelectionCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::vector<SubtitleStreamRecord> records = Records(c.streams);
        // The choice is zeroed so that fields the function leaves unset compare as 0.
        DvbSubtitleChoice choice = {};
        const int result = ChooseDvbSubtitle(records.data(), int(records.size()), kService, c.wanted.language,
                                             c.wanted.secondLanguage, c.wanted.subtileType, &choice);
        EXPECT_EQ(result, c.expected.result);
        if (result == kNoDvbSubtitle)
            continue;
        EXPECT_EQ(choice.pid, c.expected.pid);
        EXPECT_EQ(choice.compositionPage, c.expected.compositionPage);
        EXPECT_EQ(choice.ancillaryPage, c.expected.ancillaryPage);
        // EXPECT_EQ on `const char*` compares pointers, so the choice must hold the very settings
        // string that was passed in, not a copy.
        EXPECT_EQ(choice.language, result == kDvbFirstLanguage ? c.wanted.language : c.wanted.secondLanguage);
    }
}

// The worker's use of the choice: the log line, the language the renderer is given, and a
// played-back recording that reports no service id.
TEST(SelectDvbSubtitle, LogsAndKeepsTheChoice)
{
    struct WorkerCase {
        const char* name;
        int serviceId;
        int mode;
        int result;
        const char* log;
    };
    // The log shows the PID in decimal with its hex form in brackets (0x501 is 1281), followed by
    // the composition page, 2. Only playback mode turns a service id of 0 into the recording's
    // program.
    const WorkerCase cases[] = {
        {"the service's stream", kService, 0, kDvbSecondLanguage,
         "TezoApp: Match Language...found a DVB subtitle [pid: 1281(501), page: 2]\n"},
        {"playback without a service id takes the recording's program", 0, kModePlayback, kDvbSecondLanguage,
         "TezoApp: Match Language...found a DVB subtitle [pid: 1281(501), page: 2]\n"},
        {"live without a service id finds nothing", 0, 0, kNoDvbSubtitle, ""},
        {"another service finds nothing", 1, 0, kNoDvbSubtitle, ""},
    };
    TestRoot root;
    TezoApp app;
    SetDefaultSettings(&Settings);
    // The stream's only entry is `fin`. The default first language does not match it, so every
    // match comes through the second language.
    CopySettingText(Settings.SecondLanguage, sizeof Settings.SecondLanguage, "fin");
    const std::vector<SubtitleStreamRecord> records = Records({{0x501, kService, {{"fin", 0x10, 2, 3}}}});
    // A single stream of kService is planted directly in the app, standing in for a scan.
    app.subtitleStreamCount = 1;
    app.subtitleStreams[0] = records[0];
    for (const WorkerCase& c : cases) {
        SCOPED_TRACE(c.name);
        app.mode = c.mode;
        app.subtitleLanguage = Settings.Language;
        // A marker choice goes in before each call. The checks below then show that a found choice
        // overwrites it and that no match clears the PID to 0.
        app.dvbSubtitle = {0x999, 9, 9, nullptr};
        testing::internal::CaptureStderr();
        EXPECT_EQ(app.SelectDvbSubtitle(c.serviceId), c.result);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.log);
        const bool found = c.result != kNoDvbSubtitle;
        EXPECT_EQ(app.dvbSubtitle.pid, found ? 0x501 : 0);
        // This is a pointer comparison. A match must point `subtitleLanguage` at the settings
        // array of the language that matched; no match leaves it on Settings.Language.
        EXPECT_EQ(app.subtitleLanguage, found ? Settings.SecondLanguage : Settings.Language);
    }
}

}  // namespace
