// The choice among pages found on air: subtitle flag, subtitle rows, national option and
// language preference, lowest page first.
#include "selection/on_air_choice.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

const int kEnglish = 0, kGerman = 1, kSwedish = 2, kItalian = 3;

OnAirPage Subtitles(int page, int option)
{
    return {page, true, true, option, true};
}

struct ChoiceCase {
    const char* name;
    std::vector<OnAirPage> pages;
    const char* language;
    const char* secondLanguage;
    OnAirChoice choice;
    int page;
};

TEST(OnAirChoice, PicksTheLowestPageInTheWantedLanguage)
{
    const ChoiceCase cases[] = {
        {"Swedish wanted among German and Swedish", {Subtitles(0x691, kGerman), Subtitles(0x692, kSwedish)}, "swe",
         "", kOnAirFirstLanguage, 0x692},
        {"lowest number wins, whatever the order seen",
         {Subtitles(0x694, kSwedish), Subtitles(0x691, kSwedish), Subtitles(0x693, kSwedish)}, "swe", "",
         kOnAirFirstLanguage, 0x691},
        {"first language before a lower page of the second",
         {Subtitles(0x691, kGerman), Subtitles(0x888, kSwedish)}, "swe", "ger", kOnAirFirstLanguage, 0x888},
        {"second language when the first is not on air", {Subtitles(0x691, kGerman)}, "swe", "deu",
         kOnAirSecondLanguage, 0x691},
        {"a page in another language is not taken", {Subtitles(0x691, kGerman)}, "swe", "", kNoOnAirPage, -1},
        {"boxed text without the subtitle flag is not taken", {{0x691, false, true, kSwedish, true}}, "swe", "",
         kNoOnAirPage, -1},
        {"a subtitle page without subtitle rows is not taken", {{0x691, true, true, kSwedish, false}}, "swe", "",
         kNoOnAirPage, -1},
        {"an unreadable national option is not taken", {{0x691, true, false, kSwedish, true}}, "swe", "",
         kNoOnAirPage, -1},
        {"Danish and Norwegian pages come with the Swedish option", {Subtitles(0x777, kSwedish)}, "nor", "dan",
         kOnAirFirstLanguage, 0x777},
        {"a language without a table of its own: Italian", {Subtitles(0x777, kEnglish), Subtitles(0x778, kItalian)},
         "ita", "", kOnAirFirstLanguage, 0x778},
        {"English is option 0", {Subtitles(0x801, kGerman), Subtitles(0x888, kEnglish)}, "eng", "",
         kOnAirFirstLanguage, 0x888},
        {"a language the table does not know takes nothing", {Subtitles(0x888, kEnglish)}, "und", "", kNoOnAirPage,
         -1},
        {"nothing on air", {}, "swe", "eng", kNoOnAirPage, -1},
    };
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(c.name);
        int page = -1;
        EXPECT_EQ(ChooseOnAirPage(c.pages.data(), int(c.pages.size()), c.language, c.secondLanguage, &page), c.choice);
        EXPECT_EQ(page, c.page);
    }
}

TEST(OnAirChoice, LanguagesMapToTheOptionsOfTheStandard)
{
    const struct {
        const char* language;
        int option;
    } cases[] = {{"eng", 0}, {"ger", 1}, {"deu", 1}, {"swe", 2}, {"fin", 2}, {"ita", 3}, {"fre", 4}, {"fra", 4},
                 {"spa", 5}, {"esl", 5}, {"cze", 6}, {"und", -1}, {"", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(NationalOptionOf(c.language), c.option) << c.language;
}

}  // namespace
