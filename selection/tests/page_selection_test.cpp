// The subtitle page choice: settings x teletext entries of the scan x channel list lines.
#include "selection/page_selection.h"

#include <gtest/gtest.h>

#include <cstring>

#include "daemon/enigma_status.h"
#include "daemon/settings.h"
#include "daemon/tezo_app.h"
#include "tests/support/test_root.h"

namespace {

// Table-driven tests for TezoApp::SelectSubtitle. Each SelectionCase resets the global Settings,
// writes or removes Tezo.channels under a TestRoot, and fills app_.programs from Record and Entry
// values. It then calls SelectSubtitle with a service id and enigma's reported PID, and checks the
// returned result, page and PID, and which language buffer app_.subtitleLanguage ends up pointing
// to. The cases cover matches in the stream's records by first or second language and by synonym,
// filtering by subtitle type, the channel list as override or fallback and how its lines are read,
// and playback, where the service comes from the record on enigma's PID. Two further tests check
// the pageSpokenFor flag and the exact stderr text.
struct Entry {
    const char* language;
    int type;
    int page;
};

struct Record {
    int pid;
    int programNumber;
    std::vector<Entry> entries;
};

// Says which buffer app_.subtitleLanguage must point to after the choice: Settings.Language,
// Settings.SecondLanguage, or app_.channelLanguage, which is filled from a channel list line. Run
// compares pointers, so kFirst is also the expectation whenever nothing is chosen and the pointer
// is left where Run set it.
enum ChosenLanguage { kFirst, kSecond, kChannelLine };

struct SelectionCase {
    const char* name;
    // Settings.
    const char* language;
    const char* secondLanguage;
    int subtileType;
    int useExternalChannels;
    int externalSearchMode;
    // What the scan found and what enigma reports.
    std::vector<Record> records;
    const char* channelsFile;  // nullptr: no file
    int serviceId;
    // 0 for a live service and kModePlayback for a recording; in playback the cases pass service
    // id 0 and expect the service to come from the record on reportedPid.
    int mode;
    // Goes in through *pid. Cases where nothing is found, or where the channel line's PID field is
    // 0, expect it back unchanged (0x100 in most cases).
    int reportedPid;
    // Expected choice.
    int result;
    // Run starts page at -1, so -1 here means no page was written. This holds both when nothing
    // matched and when a channel line carried page 0.
    int page;
    int pid;
    ChosenLanguage chosen;
    // Checked only when chosen is kChannelLine; it is the language text copied out of the matching
    // line.
    const char* channelLanguage;
};

// One record on PID 0x42C for service 0xFA6 with German on 0x150 and English on 0x888, both type
// 2. Asking for eng therefore gives 0x888, and asking for ger gives 0x150 through the synonym.
const std::vector<Record> kGermanAndEnglish = {{0x42C, 0xFA6, {{"deu", 2, 0x150}, {"eng", 2, 0x888}}}};
const std::vector<Record> kSwedishOnly = {{0x42C, 0xFA6, {{"swe", 2, 0x777}}}};

class PageSelectionTest : public testing::Test {
protected:
    // Builds the whole state the choice reads from one case, then runs it. app_ and the root
    // persist across the cases of one TEST_F loop, so every piece of that state is set again here.
    void Run(const SelectionCase& c)
    {
        SetDefaultSettings(&Settings);
        CopySettingText(Settings.Language, sizeof Settings.Language, c.language);
        CopySettingText(Settings.SecondLanguage, sizeof Settings.SecondLanguage, c.secondLanguage);
        Settings.SubtileType = c.subtileType;
        Settings.UseExternalChannels = c.useExternalChannels;
        Settings.ExternalSearchMode = c.externalSearchMode;
        // The path is computed even when no file is wanted, so that a file written by an earlier
        // case is unlinked; otherwise a "no file" case would read that case's lines.
        const std::string channelsPath = root_.Path("/var/tuxbox/config/Tezo/Tezo.channels");
        if (c.channelsFile != nullptr)
            root_.WriteFile("/var/tuxbox/config/Tezo/Tezo.channels", c.channelsFile);
        else
            unlink(channelsPath.c_str());

        // Reset because app_ keeps the records of the previous case in the same loop.
        app_.programCount = 0;
        for (const Record& r : c.records) {
            ProgramRecord& record = app_.programs[app_.programCount++];
            record.pid = r.pid;
            record.programNumber = r.programNumber;
            record.entryCount = int(r.entries.size());
            for (size_t k = 0; k < r.entries.size(); k++) {
                strcpy(record.entries[k].language, r.entries[k].language);
                record.entries[k].type = r.entries[k].type;
                record.entries[k].page = r.entries[k].page;
            }
        }
        app_.mode = c.mode;
        // Starting at Settings.Language is what lets cases that choose nothing expect kFirst.
        app_.subtitleLanguage = Settings.Language;
        // Cleared so that a language left by an earlier case cannot satisfy a later kChannelLine
        // check.
        memset(app_.channelLanguage, 0, sizeof app_.channelLanguage);

        int page = -1;
        // The reported PID is written into pid before the call, so the "keeps enigma's PID" cases
        // can see that it was left alone.
        int pid = c.reportedPid;
        // Each Run replaces log_, so the log tests compare one run's output at a time.
        testing::internal::CaptureStderr();
        const int result = app_.SelectSubtitle(c.serviceId, &page, &pid);
        log_ = testing::internal::GetCapturedStderr();
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(page, c.page);
        EXPECT_EQ(pid, c.pid);
        // These are const char* values, so EXPECT_EQ compares addresses and checks which buffer
        // was chosen; the text of the channel buffer is checked just below.
        const char* expectedLanguage = c.chosen == kFirst    ? Settings.Language
                                       : c.chosen == kSecond ? Settings.SecondLanguage
                                                             : app_.channelLanguage;
        EXPECT_EQ(app_.subtitleLanguage, expectedLanguage);
        if (c.chosen == kChannelLine) {
            EXPECT_STREQ(app_.channelLanguage, c.channelLanguage);
        }
    }

    TestRoot root_;
    TezoApp app_;
    std::string log_;
};

TEST_F(PageSelectionTest, ChoosesPageAndPid)
{
    // Fields in order: name, language, second language, subtitle type, UseExternalChannels (by the
    // case names 0 off, 1 fallback, 2 override), ExternalSearchMode (1 matches on service id
    // only), records, file, service id, mode, reported PID, then the expected result, page, PID,
    // chosen buffer and channel language.
    const SelectionCase cases[] = {
        {"first language in the stream", "eng", "", 2, 0, 0, kGermanAndEnglish, nullptr, 0xFA6, 0, 0x100, 1, 0x888,
         0x42C, kFirst, nullptr},
        {"wanted ger accepts an entry deu", "ger", "", 2, 0, 0, kGermanAndEnglish, nullptr, 0xFA6, 0, 0x100, 1, 0x150,
         0x42C, kFirst, nullptr},
        {"wanted deu does not accept an entry ger",
         "deu",
         "",
         2,
         0,
         0,
         {{0x42C, 0xFA6, {{"ger", 2, 0x150}}}},
         nullptr,
         0xFA6,
         0,
         0x100,
         0,
         -1,
         0x100,
         kFirst,
         nullptr},
        {"second language", "eng", "swe", 2, 0, 0, kSwedishOnly, nullptr, 0xFA6, 0, 0x100, 2, 0x777, 0x42C, kSecond,
         nullptr},
        {"only entries of the subtitle type count", "eng", "", 5, 0, 0, kGermanAndEnglish, nullptr, 0xFA6, 0, 0x100, 0,
         -1, 0x100, kFirst, nullptr},
        {"records of other services are passed over",
         "eng",
         "",
         2,
         0,
         0,
         {{0x42C, 0xFA7, {{"eng", 2, 0x801}}}, {0x42D, 0xFA6, {{"eng", 2, 0x802}}}},
         nullptr,
         0xFA6,
         0,
         0x100,
         1,
         0x802,
         0x42D,
         kFirst,
         nullptr},
        {"the first language in every record before the second",
         "eng",
         "swe",
         2,
         0,
         0,
         {{0x42C, 0xFA6, {{"swe", 2, 0x801}}}, {0x42D, 0xFA6, {{"eng", 2, 0x802}}}},
         nullptr,
         0xFA6,
         0,
         0x100,
         1,
         0x802,
         0x42D,
         kFirst,
         nullptr},
        {"override: the file wins over a matching stream entry", "eng", "", 2, 2, 0, kGermanAndEnglish,
         "fa6 42d 889 eng\n", 0xFA6, 0, 0x100, 3, 0x889, 0x42D, kChannelLine, "eng"},
        {"override: second language in the file",
         "eng",
         "fra",
         2,
         2,
         0,
         {},
         "fa6 42d 889 fra\n",
         0xFA6,
         0,
         0x100,
         3,
         0x889,
         0x42D,
         kChannelLine,
         "fra"},
        {"override without a line for the service falls to the stream", "eng", "", 2, 2, 0, kGermanAndEnglish,
         "fa7 42d 889 eng\n", 0xFA6, 0, 0x100, 1, 0x888, 0x42C, kFirst, nullptr},
        {"override without a file falls to the stream", "eng", "", 2, 2, 0, kGermanAndEnglish, nullptr, 0xFA6, 0, 0x100,
         1, 0x888, 0x42C, kFirst, nullptr},
        {"fallback: the stream wins when it matches", "eng", "", 2, 1, 0, kGermanAndEnglish, "fa6 42d 889 eng\n", 0xFA6,
         0, 0x100, 1, 0x888, 0x42C, kFirst, nullptr},
        {"fallback: the file when neither language is in the stream", "swe", "", 2, 1, 0, kGermanAndEnglish,
         "fa6 42d 889 swe\n", 0xFA6, 0, 0x100, 3, 0x889, 0x42D, kChannelLine, "swe"},
        {"file off: no file read", "swe", "", 2, 0, 0, kGermanAndEnglish, "fa6 42d 889 swe\n", 0xFA6, 0, 0x100, 0, -1,
         0x100, kFirst, nullptr},
        {"PID field 0 keeps enigma's PID",
         "swe",
         "",
         2,
         1,
         0,
         {},
         "fa6 0 889 swe\n",
         0xFA6,
         0,
         0x100,
         3,
         0x889,
         0x100,
         kChannelLine,
         "swe"},
        {"page field 0 succeeds without a page",
         "swe",
         "",
         2,
         1,
         0,
         {},
         "fa6 42d 0 swe\n",
         0xFA6,
         0,
         0x100,
         3,
         -1,
         0x42D,
         kChannelLine,
         "swe"},
        {"a tab-separated line is one field",
         "swe",
         "",
         2,
         1,
         0,
         {},
         "fa6\t42d\t889\tswe\n",
         0xFA6,
         0,
         0x100,
         0,
         -1,
         0x100,
         kFirst,
         nullptr},
        {"comments and lines that are not numbers are skipped",
         "swe",
         "",
         2,
         1,
         0,
         {},
         "# fa6 42d 801 swe\nfa6 xyz 802 swe\nfa6 42d 803 swe\n",
         0xFA6,
         0,
         0x100,
         3,
         0x803,
         0x42D,
         kChannelLine,
         "swe"},
        {"language and service id must both match",
         "swe",
         "",
         2,
         1,
         0,
         {},
         "fa6 42d 801 eng\nfa7 42d 802 swe\nfa6 42d 803 swe\n",
         0xFA6,
         0,
         0x100,
         3,
         0x803,
         0x42D,
         kChannelLine,
         "swe"},
        {"service id only: the first line of the service wins",
         "swe",
         "",
         2,
         1,
         1,
         {},
         "fa7 42d 801 swe\nfa6 42e 802 eng\nfa6 42d 803 swe\n",
         0xFA6,
         0,
         0x100,
         3,
         0x802,
         0x42E,
         kChannelLine,
         "eng"},
        {"playback: the record with enigma's PID gives the service",
         "eng",
         "",
         2,
         0,
         0,
         {{0x42C, 0xFA7, {{"eng", 2, 0x801}}}, {0x653, 1, {{"eng", 2, 0x802}}}},
         nullptr,
         0,
         kModePlayback,
         0x653,
         1,
         0x802,
         0x653,
         kFirst,
         nullptr},
        {"playback: no record with the PID leaves the service id",
         "eng",
         "",
         2,
         0,
         0,
         {{0x42C, 0xFA7, {{"eng", 2, 0x801}}}},
         nullptr,
         0,
         kModePlayback,
         0x653,
         0,
         -1,
         0x653,
         kFirst,
         nullptr},
        {"live service id 0 is not looked up",
         "eng",
         "",
         2,
         0,
         0,
         {{0x653, 1, {{"eng", 2, 0x802}}}},
         nullptr,
         0,
         0,
         0x653,
         0,
         -1,
         0x653,
         kFirst,
         nullptr},
    };
    // All cases share one test, so the trace names the one that failed.
    for (const SelectionCase& c : cases) {
        SCOPED_TRACE(c.name);
        Run(c);
    }
}

// Whether the choice found the service's subtitles spoken for, page or not: only then may
// nothing else (a search on air, DVB subtitles) take the place of what it chose.
TEST_F(PageSelectionTest, KnowsWhenTheServiceIsSpokenFor)
{
    // Pairs a selection case with the pageSpokenFor value expected after it.
    struct Case {
        SelectionCase selection;
        bool spokenFor;
    };
    // The hard-of-hearing case chooses nothing (result 0) and still expects true, because the
    // wanted language is announced under another subtitle type. The last case has no file and no
    // swe entry, so it expects false.
    const Case cases[] = {
        {{"a page found", "eng", "", 2, 0, 0, kGermanAndEnglish, nullptr, 0xFA6, 0, 0x100, 1, 0x888, 0x42C, kFirst,
          nullptr},
         true},
        {{"hard of hearing asked, only subtitles announced", "eng", "", 5, 0, 0, kGermanAndEnglish, nullptr, 0xFA6, 0,
          0x100, 0, -1, 0x100, kFirst, nullptr},
         true},
        {{"a channel list line with page 0",
          "swe",
          "",
          2,
          1,
          0,
          {},
          "fa6 42d 0 swe\n",
          0xFA6,
          0,
          0x100,
          3,
          -1,
          0x42D,
          kChannelLine,
          "swe"},
         true},
        {{"nothing in the wanted languages", "swe", "", 2, 1, 0, kGermanAndEnglish, nullptr, 0xFA6, 0, 0x100, 0, -1,
          0x100, kFirst, nullptr},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selection.name);
        // The flag is preset to the opposite of the expected value, so the check below proves that
        // SelectSubtitle set it and that nothing left over from the last case is being read.
        app_.pageSpokenFor = !c.spokenFor;
        Run(c.selection);
        EXPECT_EQ(app_.pageSpokenFor, c.spokenFor);
    }
}

TEST_F(PageSelectionTest, LogsOverrideSearch)
{
    // In override mode with eng then fra, the file is scanned for eng first, finds nothing, then
    // matches the fra line. The success line reads "Fallback success" even in override mode.
    Run({"override", "eng", "fra", 2, 2, 0, kGermanAndEnglish, "fa6 42d 889 fra\n", 0xFA6, 0, 0x100, 3, 0x889, 0x42D,
         kChannelLine, "fra"});
    EXPECT_EQ(log_,
              "TezoApp: Tezo.channels is Enabled as OVERRIDE solution.\n"
              "TezoApp::Scan through Tezo.channels Language: eng\n"
              "TezoApp::Nothing found in Tezo.channels\n"
              "TezoApp::Scan through Tezo.channels Language: fra\n"
              "TezoApp: LANG+SID MATCH: SID: fa6, PID: 42d, PAGE:889, LANG:fra\n"
              "TezoApp: Fallback success! Found info in Tezo.channels\n");
}

TEST_F(PageSelectionTest, LogsStreamMatchAndFallbackWithoutFile)
{
    Run({"stream", "eng", "", 2, 1, 0, kGermanAndEnglish, nullptr, 0xFA6, 0, 0x100, 1, 0x888, 0x42C, kFirst, nullptr});
    EXPECT_EQ(log_,
              "TezoApp: Search for subtitles in stream info...\n"
              "TezoApp: Match Language...found a subtitle [page: 888, pid: 1068(42c)]\n");
    // Fallback mode in playback with no records and no file: the expected text holds the no-file
    // warning twice, with no newline after either, exactly as written.
    Run({"nothing", "swe", "", 2, 1, 1, {}, nullptr, 0, kModePlayback, 0x653, 0, -1, 0x653, kFirst, nullptr});
    EXPECT_EQ(log_,
              "TezoApp: In file mode searching...\n"
              "TezoApp: Search for subtitles in stream info...\n"
              "TezoApp: Tezo.channels is Enabled as FALLBACK solution.\n"
              "TezoApp: WARNING...no external file."
              "TezoApp: WARNING...no external file."
              "TezoApp: No subs available...zzzzzz....zzz..\n");
    // Service-id-only search with PID field 0: the PID stays at the reported 0x100, and the line's
    // language xyz is taken although neither setting names it.
    Run({"sid only", "swe", "", 2, 1, 1, {}, "fa6 0 801 xyz\n", 0xFA6, 0, 0x100, 3, 0x801, 0x100, kChannelLine, "xyz"});
    EXPECT_NE(log_.find("TezoApp: SID Only MATCH: SID: fa6, PID: 0, PAGE:801\n"), std::string::npos) << log_;
}

}  // namespace
