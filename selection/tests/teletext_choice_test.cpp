// The teletext page choice as a plain function: when the channel list is read, which of it and
// the tables' entries wins, and what a line or a played-back recording changes.
#include "selection/teletext_choice.h"

#include <gtest/gtest.h>

#include <vector>

#include "selection/tests/program_records.h"

namespace {

// The service id that every live case reports and that the shared records carry; the case that
// reports 0xFA7 instead finds none of those records.
const int kService = 0xFA6;
// The PID the report carries; the expected pid falls back to it whenever neither a table entry nor
// a line supplies one.
const int kReportedPid = 0x100;

// The viewer's settings, copied into the query's language, second-language, type and channel-list
// fields.
struct Wanted {
    const char* language;
    const char* secondLanguage;
    // The cases use 2, the type the records announce, or 5, which no record carries; with 5
    // nothing is shown, yet the entries still count as spoken for.
    int subtileType;
    // Takes kChannelListOff, kChannelListOverride or kChannelListFallback; the value 3, beyond
    // those, behaves like off and never reads the list.
    int useExternalChannels;
};

// What enigma reported. With playback set and a pid given, the record on that PID supplies the
// program's service id; with pid -1 nothing is looked up.
struct Report {
    int serviceId;
    int pid;
    bool playback;
};

// The first three fields are checked against both functions' plan, the rest against the choice
// alone.
struct Expected {
    ChannelListTurn turn;
    bool programFromPid;
    int serviceId;
    TeletextSource source;
    // -1 when nothing is to be shown, including a line whose page is 0.
    int page;
    int pid;
    // True when a wanted language has an entry or line of any type, even if no page results; false
    // only when nothing matches at all.
    bool spokenFor;
};

struct ChoiceCase {
    const char* name;
    Wanted wanted;
    std::vector<ProgramRecord> records;
    Report report;
    ChannelListAnswer line;  // what the list holds, wherever the plan reads it
    Expected expected;
};

// A list that holds nothing for the service, so override and fallback must fall through to the
// tables.
const ChannelListAnswer kNoLine = {kNoChannelLine, {}};
// Its PID 0x42D and page 0x889 differ from the tables' 0x42C and 0x888, so each case shows which
// source won.
const ChannelListAnswer kSwedishLine = {kServiceAndLanguageLine, {kService, 0x42D, 0x889, "swe"}};
// Page 0 yields page -1 while the line's PID is still taken and the language counts as spoken for.
const ChannelListAnswer kPageZeroLine = {kServiceAndLanguageLine, {kService, 0x42D, 0, "eng"}};
// PID 0 makes the choice keep the reported PID while the line's page 0x801 is still used.
const ChannelListAnswer kPidZeroLine = {kServiceLine, {kService, 0, 0x801, "xyz"}};
// Reading the expected values, a record's first argument is the PID that ends up in the choice and
// its second the service id; each entry gives language, type and page.
const std::vector<ProgramRecord> kGermanAndEnglish = {Record(0x42C, kService, {{"deu", 2, 0x150}, {"eng", 2, 0x888}})};
const Report kLive = {kService, kReportedPid, false};

const ChoiceCase kCases[] = {
    {"the first language's entry",
     {"eng", "deu", 2, kChannelListOff},
     kGermanAndEnglish,
     kLive,
     kNoLine,
     {kChannelListNotRead, false, kService, kTablesFirstLanguage, 0x888, 0x42C, true}},
    {"the second language when the first has no entry",
     {"swe", "ger", 2, kChannelListOff},
     kGermanAndEnglish,
     kLive,
     kNoLine,
     {kChannelListNotRead, false, kService, kTablesSecondLanguage, 0x150, 0x42C, true}},
    {"announced of another type: no page, but spoken for",
     {"eng", "", 5, kChannelListOff},
     kGermanAndEnglish,
     kLive,
     kNoLine,
     {kChannelListNotRead, false, kService, kNoTeletextPage, -1, kReportedPid, true}},
    {"nothing in the wanted languages",
     {"swe", "", 2, kChannelListOff},
     kGermanAndEnglish,
     kLive,
     kNoLine,
     {kChannelListNotRead, false, kService, kNoTeletextPage, -1, kReportedPid, false}},
    {"another service's records",
     {"eng", "", 2, kChannelListOff},
     kGermanAndEnglish,
     {0xFA7, kReportedPid, false},
     kNoLine,
     {kChannelListNotRead, false, 0xFA7, kNoTeletextPage, -1, kReportedPid, false}},
    {"a line is no answer while the list is off",
     {"swe", "", 2, kChannelListOff},
     kGermanAndEnglish,
     kLive,
     kSwedishLine,
     {kChannelListNotRead, false, kService, kNoTeletextPage, -1, kReportedPid, false}},
    {"a setting past the known ones reads no list",
     {"swe", "", 2, 3},
     kGermanAndEnglish,
     kLive,
     kSwedishLine,
     {kChannelListNotRead, false, kService, kNoTeletextPage, -1, kReportedPid, false}},
    {"override: the line beats a matching entry",
     {"eng", "", 2, kChannelListOverride},
     kGermanAndEnglish,
     kLive,
     kSwedishLine,
     {kChannelListBeforeTables, false, kService, kChannelListLine, 0x889, 0x42D, true}},
    {"override without a line: the tables",
     {"eng", "", 2, kChannelListOverride},
     kGermanAndEnglish,
     kLive,
     kNoLine,
     {kChannelListBeforeTables, false, kService, kTablesFirstLanguage, 0x888, 0x42C, true}},
    {"override line with page 0: nothing shown, its PID taken, spoken for",
     {"eng", "", 2, kChannelListOverride},
     kGermanAndEnglish,
     kLive,
     kPageZeroLine,
     {kChannelListBeforeTables, false, kService, kChannelListLine, -1, 0x42D, true}},
    {"fallback: not read when the tables give a page",
     {"eng", "", 2, kChannelListFallback},
     kGermanAndEnglish,
     kLive,
     kSwedishLine,
     {kChannelListNotRead, false, kService, kTablesFirstLanguage, 0x888, 0x42C, true}},
    {"fallback: read after the tables gave none",
     {"swe", "", 2, kChannelListFallback},
     kGermanAndEnglish,
     kLive,
     kSwedishLine,
     {kChannelListAfterTables, false, kService, kChannelListLine, 0x889, 0x42D, true}},
    {"fallback: read after entries of another type",
     {"eng", "", 5, kChannelListFallback},
     kGermanAndEnglish,
     kLive,
     kNoLine,
     {kChannelListAfterTables, false, kService, kNoTeletextPage, -1, kReportedPid, true}},
    {"fallback line with PID 0 keeps enigma's PID",
     {"swe", "", 2, kChannelListFallback},
     {},
     kLive,
     kPidZeroLine,
     {kChannelListAfterTables, false, kService, kChannelListLine, 0x801, kReportedPid, true}},
    {"playback: the record on enigma's PID gives the program",
     {"eng", "", 2, kChannelListFallback},
     {Record(0x42C, 0xFA7, {{"eng", 2, 0x801}}), Record(0x653, 1, {{"eng", 2, 0x802}})},
     {0, 0x653, true},
     kNoLine,
     {kChannelListNotRead, true, 1, kTablesFirstLanguage, 0x802, 0x653, true}},
    {"playback: no record on the PID leaves the reported id",
     {"eng", "", 2, kChannelListFallback},
     {Record(0x42C, 0xFA7, {{"eng", 2, 0x801}})},
     {-1, 0x653, true},
     kNoLine,
     {kChannelListAfterTables, true, -1, kNoTeletextPage, -1, 0x653, false}},
    {"playback without a teletext PID looks nothing up",
     {"eng", "", 2, kChannelListOff},
     {Record(0x653, 1, {{"eng", 2, 0x802}})},
     {0, -1, true},
     kNoLine,
     {kChannelListNotRead, false, 0, kNoTeletextPage, -1, -1, false}},
    {"live service id 0 is not looked up",
     {"eng", "", 2, kChannelListOff},
     {Record(0x653, 1, {{"eng", 2, 0x802}})},
     {0, 0x653, false},
     kNoLine,
     {kChannelListNotRead, false, 0, kNoTeletextPage, -1, 0x653, false}},
};

TEST(ChooseTeletextPage, TablesAndChannelListInTheirTurns)
{
    for (const ChoiceCase& c : kCases) {
        SCOPED_TRACE(c.name);
        // The records pointer refers into c.records, which outlives both calls below.
        const TeletextQuery query = {c.records.data(),
                                     int(c.records.size()),
                                     c.report.serviceId,
                                     c.report.pid,
                                     c.report.playback,
                                     c.wanted.language,
                                     c.wanted.secondLanguage,
                                     c.wanted.subtileType,
                                     c.wanted.useExternalChannels,
                                     c.line};
        const TeletextChoice choice = ChooseTeletextPage(query);
        const Expected& e = c.expected;
        // In the playback case that finds a record, the service id becomes 1, taken from the
        // record on PID 0x653 rather than the reported 0.
        EXPECT_EQ(choice.plan.channelListTurn, e.turn);
        EXPECT_EQ(choice.plan.programFromPid, e.programFromPid);
        EXPECT_EQ(choice.plan.serviceId, e.serviceId);
        EXPECT_EQ(choice.source, e.source);
        EXPECT_EQ(choice.page, e.page);
        EXPECT_EQ(choice.pid, e.pid);
        EXPECT_EQ(choice.spokenFor, e.spokenFor);
        // The worker reads the list in the plan's turn, before it has the choice.
        const TeletextPlan plan = PlanTeletextChoice(query);
        // The plan built alone must agree on the turn and the service id, including the playback
        // lookup, or the worker would read the list at the wrong time or for the wrong service.
        EXPECT_EQ(plan.channelListTurn, e.turn);
        EXPECT_EQ(plan.serviceId, e.serviceId);
    }
}

}  // namespace
