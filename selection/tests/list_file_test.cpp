// The line syntax of the channel list and audio override files, and the language comparison
// that both searches use.
#include "selection/list_file.h"

#include <gtest/gtest.h>

#include "selection/page_selection.h"

namespace {

struct LineCase {
    const char* name;
    const char* line;
    bool usable;
    ListLine expected;
};

TEST(ParseListLine, FieldsAndRejectedLines)
{
    // Going by these cases, the three numbers are hexadecimal with an optional `0x` in either
    // case, fields are separated by spaces only, and the language keeps at most three characters.
    // A number must fit in an int: `7fffffff` is accepted and `100000000` (2^32) is rejected.
    const LineCase cases[] = {
        {"plain hexadecimal fields", "fa6 42c 888 fra\n", true, {0xFA6, 0x42C, 0x888, "fra"}},
        {"0x prefixes and capitals", "0xFA6 0X42C 0x888 FRA\n", true, {0xFA6, 0x42C, 0x888, "FRA"}},
        {"a long language keeps three characters", "1 0 777 swedish\n", true, {1, 0, 0x777, "swe"}},
        {"a short language is kept whole", "1 0 777 de\n", true, {1, 0, 0x777, "de"}},
        {"fields after the fourth are ignored", "1 2 3 ita extra fields 7\n", true, {1, 2, 3, "ita"}},
        {"runs of blanks and leading blanks", "   1   2  3    eng\n", true, {1, 2, 3, "eng"}},
        {"carriage return before the newline", "1 2 3 swe\r\n", true, {1, 2, 3, "swe"}},
        {"no newline at the end of the file", "1 2 3 swe", true, {1, 2, 3, "swe"}},
        {"page 0", "fa6 0 0 fra\n", true, {0xFA6, 0, 0, "fra"}},
        {"comment", "#fa6 42c 888 fra\n", false, {}},
        {"tabs do not separate fields", "fa6\t42c\t888\tfra\n", false, {}},
        {"tab inside the third field", "fa6 42c 888\tfra extra\n", false, {}},
        {"three fields", "fa6 42c 888\n", false, {}},
        {"four fields only across the newline", "fa6 42c 888\nfra\n", false, {}},
        {"service id that is not a number", "zdf 42c 888 deu\n", false, {}},
        {"number with trailing letters", "fa6 42cg 888 deu\n", false, {}},
        {"bare 0x", "0x 42c 888 deu\n", false, {}},
        {"negative number", "-1 42c 888 deu\n", false, {}},
        {"number too large for an int", "100000000 42c 888 deu\n", false, {}},
        {"largest number", "7fffffff 0 1 deu\n", true, {0x7FFFFFFF, 0, 1, "deu"}},
        {"empty line", "\n", false, {}},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Every field starts at a value no case expects, so a field the parser leaves unset shows
        // up as a mismatch.
        ListLine parsed = {-5, -5, -5, "zzz"};
        // ASSERT stops at the first wrong verdict. The fields are only compared for lines that
        // should be usable.
        ASSERT_EQ(ParseListLine(c.line, &parsed), c.usable);
        if (!c.usable)
            continue;
        EXPECT_EQ(parsed.serviceId, c.expected.serviceId);
        EXPECT_EQ(parsed.second, c.expected.second);
        EXPECT_EQ(parsed.third, c.expected.third);
        EXPECT_STREQ(parsed.language, c.expected.language);
    }
}

// The candidate is the code found in a stream or list line, and the wanted one comes from the
// settings. Wanted `ger` accepts `deu` and `fre` accepts `fra`, but never the other way round.
// `esl` accepts both `esp` and `spa`, and an empty code matches nothing, not even another empty
// code.
TEST(LanguageMatches, SynonymsWorkOneWay)
{
    struct Case {
        const char* candidate;
        const char* wanted;
        bool matches;
    };
    const Case cases[] = {
        {"eng", "eng", true},  {"eng", "en", false},  {"en", "eng", false},  {"deu", "ger", true},
        {"ger", "ger", true},  {"ger", "deu", false}, {"deu", "deu", true},  {"fra", "fre", true},
        {"fre", "fre", true},  {"fre", "fra", false}, {"esp", "esl", true},  {"spa", "esl", true},
        {"esl", "esl", true},  {"esl", "spa", false}, {"esp", "spa", false}, {"spa", "spa", true},
        {"deu", "fre", false}, {"fra", "ger", false}, {"eng", "", false},    {"", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LanguageMatches(c.candidate, c.wanted), c.matches)
            << "candidate \"" << c.candidate << "\" wanted \"" << c.wanted << "\"";
}

}  // namespace
