// Subtitle pages found on air: which national option serves a language, and which page wins.
#include "selection/on_air_choice.h"

#include <cstring>

namespace {

struct LanguageOption {
    const char* language;
    int option;
};

// The header's C12-C14 name a Latin subset of the default group of EN 300 706 table 32.
// Danish and Norwegian have no subset of their own and their broadcasters send the Swedish
// one; Estonian is the same option in the group its pages designate.
const LanguageOption kLanguageOptions[] = {
    {"eng", 0}, {"ger", 1}, {"deu", 1}, {"swe", 2}, {"fin", 2}, {"hun", 2}, {"dan", 2}, {"nor", 2},
    {"est", 2}, {"ita", 3}, {"fra", 4}, {"fre", 4}, {"spa", 5}, {"esp", 5}, {"esl", 5}, {"por", 5},
    {"cze", 6}, {"ces", 6}, {"slo", 6}, {"slk", 6},
};

bool Qualifies(const OnAirPage& page, int option)
{
    return page.subtitleFlag && page.hasSubtitleText && page.nationalKnown && page.nationalOption == option;
}

// The lowest qualifying page number, or -1.
int LowestPageFor(const OnAirPage* pages, int count, const char* language)
{
    const int option = NationalOptionOf(language);
    int lowest = -1;
    for (int i = 0; i < count; i++)
        if (option >= 0 && Qualifies(pages[i], option) && (lowest == -1 || pages[i].page < lowest))
            lowest = pages[i].page;
    return lowest;
}

}  // namespace

int NationalOptionOf(const char* language)
{
    for (const LanguageOption& entry : kLanguageOptions)
        if (strncmp(language, entry.language, 3) == 0)
            return entry.option;
    return -1;
}

OnAirChoice ChooseOnAirPage(const OnAirPage* pages, int count, const char* language, const char* secondLanguage,
                            int* page)
{
    const int first = LowestPageFor(pages, count, language);
    if (first != -1) {
        *page = first;
        return kOnAirFirstLanguage;
    }
    const int second = LowestPageFor(pages, count, secondLanguage);
    if (second != -1) {
        *page = second;
        return kOnAirSecondLanguage;
    }
    return kNoOnAirPage;
}
