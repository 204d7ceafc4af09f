// The choice between the subtitle outputs at each point of the worker's decision: what the
// tables or the channel list say stands, and DVB subtitles come where the settings put them.
#include "selection/output_choice.h"

#include <gtest/gtest.h>

namespace {

// The decision is asked at three stages: before the teletext choice, after it, and after an on-air
// search found nothing. Going by these cases, kDvbSubtitlesFirst acts only at the first stage and
// kDvbSubtitlesFallback only after teletext. A teletext page always wins at the second stage, and
// a PID spoken for without a page gives nothing.
TEST(ChooseOutput, DvbSubtitlesWhereTheSettingsPutThem)
{
    struct Case {
        const char* name;
        OutputQuery query;
        SubtitleOutput output;
    };
    // stage, UseDvbSubtitles, DVB subtitles found, teletext page, spoken for, search wanted
    const Case cases[] = {
        {"first, and there are some: before teletext",
         {kBeforeTeletextChoice, kDvbSubtitlesFirst, true, false, false, false},
         kOutputDvbSubtitles},
        {"first, but none: the teletext choice",
         {kBeforeTeletextChoice, kDvbSubtitlesFirst, false, false, false, false},
         kOutputTeletextPage},
        {"after teletext: not before it",
         {kBeforeTeletextChoice, kDvbSubtitlesFallback, true, false, false, false},
         kOutputTeletextPage},
        {"off: not before teletext",
         {kBeforeTeletextChoice, kDvbSubtitlesOff, true, false, false, false},
         kOutputTeletextPage},
        {"a page beats DVB subtitles after teletext",
         {kAfterTeletextChoice, kDvbSubtitlesFallback, true, true, true, true},
         kOutputTeletextPage},
        {"a page, once DVB subtitles first could not start",
         {kAfterTeletextChoice, kDvbSubtitlesFirst, true, true, true, false},
         kOutputTeletextPage},
        {"announced of another type: no search",
         {kAfterTeletextChoice, kDvbSubtitlesFallback, true, false, true, true},
         kOutputNothing},
        {"announced of another type: no DVB either",
         {kAfterTeletextChoice, kDvbSubtitlesFallback, true, false, true, false},
         kOutputNothing},
        {"nothing announced: the search on air, DVB after it",
         {kAfterTeletextChoice, kDvbSubtitlesFallback, true, false, false, true},
         kOutputOnAirSearch},
        {"nothing announced, no search: DVB",
         {kAfterTeletextChoice, kDvbSubtitlesFallback, true, false, false, false},
         kOutputDvbSubtitles},
        {"nothing announced, no search, no DVB subtitles",
         {kAfterTeletextChoice, kDvbSubtitlesFallback, false, false, false, false},
         kOutputNothing},
        {"DVB before teletext found none: search",
         {kAfterTeletextChoice, kDvbSubtitlesFirst, false, false, false, true},
         kOutputOnAirSearch},
        {"DVB before teletext found none, no search",
         {kAfterTeletextChoice, kDvbSubtitlesFirst, false, false, false, false},
         kOutputNothing},
        {"DVB off, no search", {kAfterTeletextChoice, kDvbSubtitlesOff, true, false, false, false}, kOutputNothing},
        {"search found nothing: DVB after teletext takes over",
         {kAfterOnAirSearch, kDvbSubtitlesFallback, true, false, false, true},
         kOutputDvbSubtitles},
        {"search found nothing, no DVB subtitles: it goes on",
         {kAfterOnAirSearch, kDvbSubtitlesFallback, false, false, false, true},
         kOutputOnAirSearch},
        {"search found nothing: DVB first had its turn before teletext",
         {kAfterOnAirSearch, kDvbSubtitlesFirst, true, false, false, true},
         kOutputOnAirSearch},
        {"search found nothing, DVB off: it goes on",
         {kAfterOnAirSearch, kDvbSubtitlesOff, true, false, false, true},
         kOutputOnAirSearch},
    };
    // ChooseOutput depends on nothing but the query, so each case stands alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ChooseOutput(c.query), c.output);
    }
}

// The search is wanted only with a nonzero setting and a positive PID. Both 0 and -1 count as no
// PID reported.
TEST(OnAirSearchWanted, OnlyWithTheSettingOnAReportedPid)
{
    EXPECT_TRUE(OnAirSearchWanted(1, 0x42C));
    EXPECT_FALSE(OnAirSearchWanted(1, -1));
    EXPECT_FALSE(OnAirSearchWanted(1, 0));
    EXPECT_FALSE(OnAirSearchWanted(0, 0x42C));
}

}  // namespace
