// The characters a subtitle page is drawn in: the receiver's own tables for its languages,
// what a page signals for every other one, and the conversion to code points.
#include "display/charset.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// The text of every replaceable position, in this order: # $ @ [ \ ] ^ _ ` { | } ~
const char kPositions[] = "#$@[\\]^_`{|}~";

// Tests the choice of teletext character set and the decoding of a page's bytes into code points.
// Decoded sizes its result to the byte count of codes and lets DecodeTeletextText fill it in
// place, so each byte yields one code point. Converted first resolves a set with
// ChooseCharacterSet from a language, the header's national option and the X/28 designation, then
// decodes. The cases check that languages with the receiver's own tables ignore what the page
// signals, that other languages follow the option and designation, what happens to bytes outside
// the set, and the designation code of each language.
std::u32string Decoded(int characterSet, const char* codes)
{
    std::u32string text(std::char_traits<char>::length(codes), U'\0');
    DecodeTeletextText(characterSet, codes, &text[0]);
    return text;
}

// Both signals default to kNotSignalled, so a call with a language alone shows what the receiver
// picks when the page says nothing.
std::u32string Converted(const char* language, const char* codes, int national = kNotSignalled,
                         int designation = kNotSignalled)
{
    return Decoded(ChooseCharacterSet(language, national, designation), codes);
}

TEST(NationalCharset, OwnTablesWhateverThePageSignals)
{
    struct Case {
        const char* language;
        const char32_t* expected;  // the thirteen positions after conversion
    };
    // Alternate three-letter codes of a language must give the same table, and Swedish and Finnish
    // share one, as do Norwegian and Danish.
    const Case cases[] = {
        {"swe", U"#$ÉÄÖÅÜ_éäöåü"}, {"fin", U"#$ÉÄÖÅÜ_éäöåü"}, {"nor", U"#$ÉÆØÅÜ_éæøåü"}, {"dan", U"#$ÉÆØÅÜ_éæøåü"},
        {"ger", U"#$§ÄÖÜ^_°äöüß"}, {"deu", U"#$§ÄÖÜ^_°äöüß"}, {"fra", U"éïàëêùî#èâôûç"}, {"fre", U"éïàëêùî#èâôûç"},
        {"esp", U"ç$¡áéíóú¿üñèà"}, {"esl", U"ç$¡áéíóú¿üñèà"}, {"spa", U"ç$¡áéíóú¿üñèà"}, {"est", U"#õSÄÖZÜÕsäözü"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        EXPECT_EQ(c.expected, Converted(c.language, kPositions));
        // Option 6 and designation 8 are decoded as well, and the result must not change: an own
        // table wins over anything the page signals.
        EXPECT_EQ(c.expected, Converted(c.language, kPositions, 6, 8)) << "a Polish page in Czech";
    }
    EXPECT_EQ(U"ÄÜ", Converted("germ", "[]")) << "only the first three letters count";
    EXPECT_EQ(U"ÄÜöäüÖyYjJ", Converted("ger", "[]|{}\\yYjJ")) << "the renderer's metric string";
}

TEST(NationalCharset, OtherLanguagesTakeWhatThePageSignals)
{
    struct Case {
        const char* name;
        const char* language;
        int national;
        int designation;
        const char* codes;
        const char32_t* expected;
    };
    // Traced, the Polish row "Bo`" gives "Boę" with option 0 and no designation because the
    // language picks its group, but option 3 yields the Western European é for "@". Option 6 means
    // Turkish only for "tur" and Czech otherwise. Designations 85 and 127 fall back to English, so
    // "#" becomes £.
    const Case cases[] = {
        {"Italian header", "ita", 3, kNotSignalled, "Perch@ } gi{ qui?", U"Perché è già qui?"},
        {"Italian header, unknown language", "und", 3, kNotSignalled, "Perch@", U"Perché"},
        {"Italian header, no language", nullptr, 3, kNotSignalled, "Perch@", U"Perché"},
        {"English header", "eng", 0, kNotSignalled, "#5 [", U"£5 ←"},
        {"nothing signalled: English", "und", kNotSignalled, kNotSignalled, "#", U"£"},
        {"Czech header", "cze", 6, kNotSignalled, "P_edem", U"Předem"},
        {"Polish subtitles, no designation: the language's group", "pol", 0, kNotSignalled, "Bo`", U"Boę"},
        {"Polish subtitles, header of another option: Western Europe", "pol", 3, kNotSignalled, "@", U"é"},
        {"Turkish subtitles, option 6 is Turkish, not Czech", "tur", 6, kNotSignalled, "`", U"ı"},
        {"Turkish option, unknown language: Czech", "und", 6, kNotSignalled, "`", U"é"},
        {"Romanian subtitles", "rum", 7, kNotSignalled, "]", U"Ă"},
        {"Latvian subtitles", "lav", 3, kNotSignalled, "[", U"ė"},
        {"Polish designation, English header option", "und", 0, 8, "Bo`", U"Boę"},
        {"Polish designation's group with the Swedish option", "und", 2, 8, "[", U"Ä"},
        {"designation group with an empty option: no subset", "und", 5, 8, "#[", U"#["},
        {"header option beats the designation's", "und", 3, 1, "@", U"é"},
        {"Croatian designation", "und", 5, 29, "]}", U"Đđ"},
        {"Estonian designation", "und", 2, 34, "@", U"Š"},
        {"Russian designation", "und", 4, 36, "Da&", U"Даы"},
        {"Russian subtitles, nothing signalled", "rus", kNotSignalled, kNotSignalled, "Da", U"Да"},
        {"Cyrillic group, empty option: the designation itself", "und", 7, 32, "Da", U"Да"},
        {"Greek designation", "und", 7, 55, "Aa<>", U"Αα«»"},
        {"Hebrew designation, not drawn: English", "und", 5, 85, "#", U"£"},
        {"designation beyond the table: English", "und", 0, 127, "#", U"£"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, Converted(c.language, c.codes, c.national, c.designation));
    }
}

TEST(NationalCharset, BytesOutsideTheSetPassAndBlockIsDrawnOnlyBySetsOfTheStandard)
{
    // The German set comes from the receiver's own tables and the English one from signalling.
    // kNotSignalled is passed as a set too.
    const int german = OwnCharacterSet("ger");
    const int english = ChooseCharacterSet("eng", 0, kNotSignalled);
    for (const int set : {german, english, kNotSignalled}) {
        SCOPED_TRACE(set);
        // Control bytes below 0x20 and bytes from 0x80 up come back as the same value in every
        // set, including none.
        for (int code : {0x00, 0x0D, 0x1F, 0x80, 0xC4, 0xFF})
            EXPECT_EQ(char32_t(code), TeletextCodePoint(set, uint8_t(code)));
    }
    // Only 0x7F differs: the German own table leaves it as it is, while the English set draws it
    // as a block.
    EXPECT_EQ(U'\x7F', TeletextCodePoint(german, 0x7F));
    EXPECT_EQ(U'■', TeletextCodePoint(english, 0x7F));
    // With no set at all, even the replaceable positions keep their ASCII characters.
    EXPECT_EQ(U"[]", Decoded(kNotSignalled, "[]"));
    EXPECT_EQ(kNotSignalled, OwnCharacterSet("ita"));
    EXPECT_EQ(kNotSignalled, OwnCharacterSet(nullptr));
}

// The slant markers of the font engine are characters like any other: a set that replaces
// the underscore (French: #) takes the toggle away, "<" and ">" stay in every Latin set.
TEST(NationalCharset, SlantMarkersSurviveWhereTheSetKeepsThem)
{
    EXPECT_EQ(U"#<>é", Converted("fre", "_<>#"));
    EXPECT_EQ(U"_<>", Converted("ger", "_<>"));
    // An unknown language with option 6 and no designation takes Czech, whose underscore position
    // holds ř.
    EXPECT_EQ(U"ř<>", Converted("und", "_<>", 6, kNotSignalled));
}

TEST(NationalCharset, LanguageDesignations)
{
    const struct {
        const char* language;
        int designation;
    } cases[] = {{"eng", 0},
                 {"nor", 2},
                 {"dan", 2},
                 {"ita", 3},
                 {"ces", 6},
                 {"pol", 8},
                 {"tur", 22},
                 {"hrv", 29},
                 {"ron", 31},
                 {"est", 34},
                 {"lit", 35},
                 {"rus", 36},
                 {"ell", 55},
                 {"und", kNotSignalled},
                 {nullptr, kNotSignalled}};
    // Nordic languages share designation 2, and ISO 639-2/T codes such as "ces" and "ron" are
    // recognised. "und" and null both give kNotSignalled.
    for (const auto& c : cases)
        EXPECT_EQ(c.designation, LanguageDesignation(c.language)) << (c.language ? c.language : "(null)");
}

}  // namespace
