// The plain decisions of the tables' part of the teletext choice: whether a service's tables
// speak of subtitles in the wanted languages, and which program a played-back recording is.
#include "selection/stream_choice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "selection/tests/program_records.h"

namespace {

// Tests two lookups over ProgramRecord arrays built with the Record helper. AnnouncesSubtitlePage,
// asked about service 7, must be true when a record of that program has a type 2 or type 5 entry
// in either wanted language, a synonym included. It must be false for type 1, other languages,
// other services or no records. ProgramOfTeletextPid gives the program of the first record on a
// PID, or the supplied default when none is on it.
TEST(AnnouncesSubtitlePage, AnyTypeOfSubtitlesInEitherLanguage)
{
    struct Case {
        const char* name;
        std::vector<ProgramRecord> records;
        const char* language;
        const char* secondLanguage;
        bool announced;
    };
    const Case cases[] = {
        {"subtitles", {Record(0x42C, 7, {{"fra", 2, 0x889}})}, "fra", "", true},
        {"hard of hearing subtitles", {Record(0x42C, 7, {{"fra", 5, 0x888}})}, "fra", "", true},
        {"second language, through its synonym", {Record(0x42C, 7, {{"deu", 2, 0x150}})}, "eng", "ger", true},
        {"an index page is no subtitle page", {Record(0x42C, 7, {{"fra", 1, 0x100}})}, "fra", "eng", false},
        {"another language", {Record(0x42C, 7, {{"eng", 2, 0x888}})}, "fra", "", false},
        {"another service", {Record(0x42C, 8, {{"fra", 2, 0x889}})}, "fra", "", false},
        {"the second of two records",
         {Record(0x42C, 7, {{"eng", 2, 0x888}}), Record(0x42D, 7, {{"fra", 5, 0x801}})},
         "fra",
         "",
         true},
        {"no records", {}, "fra", "eng", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AnnouncesSubtitlePage(c.records.data(), int(c.records.size()), 7, c.language, c.secondLanguage),
                  c.announced);
    }
}

TEST(ProgramOfTeletextPid, FirstRecordOnThePid)
{
    const std::vector<ProgramRecord> records = {Record(0x42C, 7, {}), Record(0x653, 1, {}), Record(0x653, 2, {})};
    // PID 0x653 is carried by programs 1 and 2; the earlier record wins. On 0x654 nothing matches,
    // so the -1 passed in comes back.
    EXPECT_EQ(ProgramOfTeletextPid(records.data(), 3, 0x653, 0), 1);
    EXPECT_EQ(ProgramOfTeletextPid(records.data(), 3, 0x654, -1), -1);
}

}  // namespace
