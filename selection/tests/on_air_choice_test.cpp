// The choice among pages found on air: subtitle flag, subtitle rows, national option and
// language preference, lowest page first.
#include "selection/on_air_choice.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// National option numbers as the cases pass them. These four are the only ones used here.
const int kEnglish = 0, kGerman = 1, kSwedish = 2, kItalian = 3;

// A page that passes every check. The fields are, in order: the page, the subtitle flag, whether
// the national option could be read, the option, and whether subtitle rows were seen.
OnAirPage Subtitles(int page, int option)
{
    return {page, true, true, option, true};
}

// Stands for a language that has no national option. Such a language can never match a page.
const int kNone = -1;

struct ChoiceCase {
    const char* name;
    std::vector<OnAirPage> pages;
    int firstOption;
    int secondOption;
    OnAirChoice choice;
    int page;
};

TEST(OnAirChoice, PicksTheLowestPageOfTheWantedOption)
{
    // Only pages with all three flags set count. The first option's lowest page wins before the
    // second option is considered at all, so in one case 0x888 beats 0x691.
    const ChoiceCase cases[] = {
        {"Swedish wanted among German and Swedish",
         {Subtitles(0x691, kGerman), Subtitles(0x692, kSwedish)},
         kSwedish,
         kNone,
         kOnAirFirstLanguage,
         0x692},
        {"lowest number wins, whatever the order seen",
         {Subtitles(0x694, kSwedish), Subtitles(0x691, kSwedish), Subtitles(0x693, kSwedish)},
         kSwedish,
         kNone,
         kOnAirFirstLanguage,
         0x691},
        {"first language before a lower page of the second",
         {Subtitles(0x691, kGerman), Subtitles(0x888, kSwedish)},
         kSwedish,
         kGerman,
         kOnAirFirstLanguage,
         0x888},
        {"second language when the first is not on air",
         {Subtitles(0x691, kGerman)},
         kSwedish,
         kGerman,
         kOnAirSecondLanguage,
         0x691},
        {"a page in another language is not taken", {Subtitles(0x691, kGerman)}, kSwedish, kNone, kNoOnAirPage, -1},
        {"boxed text without the subtitle flag is not taken",
         {{0x691, false, true, kSwedish, true}},
         kSwedish,
         kNone,
         kNoOnAirPage,
         -1},
        {"a subtitle page without subtitle rows is not taken",
         {{0x691, true, true, kSwedish, false}},
         kSwedish,
         kNone,
         kNoOnAirPage,
         -1},
        {"an unreadable national option is not taken",
         {{0x691, true, false, kSwedish, true}},
         kSwedish,
         kNone,
         kNoOnAirPage,
         -1},
        {"English is option 0",
         {Subtitles(0x801, kGerman), Subtitles(0x888, kEnglish)},
         kEnglish,
         kNone,
         kOnAirFirstLanguage,
         0x888},
        {"Italian",
         {Subtitles(0x777, kEnglish), Subtitles(0x778, kItalian)},
         kItalian,
         kNone,
         kOnAirFirstLanguage,
         0x778},
        {"languages without an option take nothing", {Subtitles(0x888, kEnglish)}, kNone, kNone, kNoOnAirPage, -1},
        {"nothing on air", {}, kSwedish, kEnglish, kNoOnAirPage, -1},
    };
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The page starts at -1. The cases with no match expect it to still be -1 afterwards.
        int page = -1;
        EXPECT_EQ(ChooseOnAirPage(c.pages.data(), int(c.pages.size()), c.firstOption, c.secondOption, &page), c.choice);
        EXPECT_EQ(page, c.page);
    }
}

}  // namespace
