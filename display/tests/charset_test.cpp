// The national character subsets, position by position and language by language.
#include "display/charset.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// The text of every replaceable position, in this order: # $ @ [ \ ] ^ _ ` { | } ~
const char kPositions[] = "#$@[\\]^_`{|}~";

std::string Converted(const char* language, const std::string& text)
{
    std::string copy = text;
    ApplyNationalCharset(language, &copy[0]);
    return copy;
}

TEST(NationalCharset, EachLanguageReplacesItsPositions)
{
    struct Case {
        const char* language;
        const char* expected;  // the thirteen positions after conversion, as Latin-1
    };
    const Case cases[] = {
        {"swe", "#$\xC9\xC4\xD6\xC5\xDC_\xE9\xE4\xF6\xE5\xFC"},
        {"fin", "#$\xC9\xC4\xD6\xC5\xDC_\xE9\xE4\xF6\xE5\xFC"},
        {"nor", "#$\xC9\xC6\xD8\xC5\xDC_\xE9\xE6\xF8\xE5\xFC"},
        {"dan", "#$\xC9\xC6\xD8\xC5\xDC_\xE9\xE6\xF8\xE5\xFC"},
        {"ger", "#$\xA7\xC4\xD6\xDC^_\xB0\xE4\xF6\xFC\xDF"},
        {"deu", "#$\xA7\xC4\xD6\xDC^_\xB0\xE4\xF6\xFC\xDF"},
        {"fra", "\xE9\xEF\xE0\xEB\xEA\xF9\xEE#\xE8\xE2\xF4\xFB\xE7"},
        {"fre", "\xE9\xEF\xE0\xEB\xEA\xF9\xEE#\xE8\xE2\xF4\xFB\xE7"},
        {"esp", "\xE7$\xA1\xE1\xE9\xED\xF3\xFA\xBF\xFC\xF1\xE8\xE0"},
        {"esl", "\xE7$\xA1\xE1\xE9\xED\xF3\xFA\xBF\xFC\xF1\xE8\xE0"},
        {"spa", "\xE7$\xA1\xE1\xE9\xED\xF3\xFA\xBF\xFC\xF1\xE8\xE0"},
        {"est", "#\xF5S\xC4\xD6Z\xDC\xD5s\xE4\xF6z\xFC"},
        {"eng", kPositions},
        {"ita", kPositions},
        {"", kPositions},
        {"ge", kPositions},
        {nullptr, kPositions},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language ? c.language : "(null)");
        EXPECT_EQ(c.expected, Converted(c.language, kPositions));
    }
}

TEST(NationalCharset, OnlyTheFirstThreeLettersCount)
{
    EXPECT_EQ("\xC4\xDC", Converted("germ", "[]"));
    EXPECT_EQ("\xC4\xDC", Converted("ger\n", "[]"));
    EXPECT_EQ("[]", Converted("eng", "[]"));
}

TEST(NationalCharset, OtherBytesPassAndReplacementsAreNotReplacedAgain)
{
    std::string everything;
    for (int ch = 1; ch < 0x100; ch++)
        if (std::string(kPositions).find(static_cast<char>(ch)) == std::string::npos)
            everything += static_cast<char>(ch);
    for (const char* language : {"swe", "nor", "ger", "fre", "spa", "est"})
        EXPECT_EQ(everything, Converted(language, everything)) << language;

    // French turns "_" into "#", which it would turn into é if it looked twice; the marker
    // characters < and > are never touched.
    EXPECT_EQ("#<>\xE9", Converted("fre", "_<>#"));
    // Estonian maps @ to S, which is no position; Spanish maps ] to í, beyond every position.
    EXPECT_EQ("S\xED", Converted("est", "@") + Converted("spa", "]"));
}

TEST(NationalCharset, MetricStringOfTheRenderer)
{
    EXPECT_EQ("\xC4\xDC\xF6\xE4\xFC\xD6yYjJ", Converted("ger", "[]|{}\\yYjJ"));
}

} // namespace
