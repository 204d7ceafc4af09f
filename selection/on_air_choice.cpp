// Subtitle pages found on air: which page wins.
#include "selection/on_air_choice.h"

namespace {

bool Qualifies(const OnAirPage& page, int option)
{
    // A page counts only with its subtitle flag, subtitle text seen, readable national bits and an
    // option equal to the wanted one.
    return page.subtitleFlag && page.hasSubtitleText && page.nationalKnown && page.nationalOption == option;
}

// The lowest qualifying page number, or -1.
int LowestPageFor(const OnAirPage* pages, int count, int option)
{
    int lowest = -1;
    // An option of -1 never qualifies. With pages 0x888 and 0x777 both qualifying, 0x777 is
    // returned.
    for (int i = 0; i < count; i++)
        if (option >= 0 && Qualifies(pages[i], option) && (lowest == -1 || pages[i].page < lowest))
            lowest = pages[i].page;
    return lowest;
}

}  // namespace

OnAirChoice ChooseOnAirPage(const OnAirPage* pages, int count, int firstOption, int secondOption, int* page)
{
    const int first = LowestPageFor(pages, count, firstOption);
    if (first != -1) {
        *page = first;
        return kOnAirFirstLanguage;
    }
    // The second language is tried only when no page qualifies for the first.
    const int second = LowestPageFor(pages, count, secondOption);
    if (second != -1) {
        *page = second;
        return kOnAirSecondLanguage;
    }
    return kNoOnAirPage;
}
