// The choice among subtitle pages found on air when the stream's tables announce none for the
// wanted languages: subtitle flag, subtitle rows and the national option of the page header.
#pragma once

// What the search saw of one page.
struct OnAirPage {
    int page;
    bool subtitleFlag;     // C6 in the latest header
    bool nationalKnown;    // C12-C14 were readable
    int nationalOption;    // C12 << 2 | C13 << 1 | C14
    bool hasSubtitleText;  // a row holds double-height boxed text
};

enum OnAirChoice { kNoOnAirPage = 0, kOnAirFirstLanguage = 1, kOnAirSecondLanguage = 2 };

// The lowest qualifying page whose option is `firstOption`, else `secondOption` (the national
// options of Language and SecondLanguage, -1 for a language without one); *page is set only
// when one is found.
OnAirChoice ChooseOnAirPage(const OnAirPage* pages, int count, int firstOption, int secondOption, int* page);
