// libzvbi as an oracle for the character sets: every designation code both draw, every
// character 0x20-0x7F, against libzvbi's own national tables.
#include "display/charset.h"

#include <gtest/gtest.h>
#include <libzvbi.h>

#include <cstring>

// libzvbi exports its tables without declaring them in its header; the layout is that of its
// lang.h (0.2): the G0 and G2 sets and the national subset of each designation code.
struct ZvbiFontDescriptor {
    int g0;
    int g2;
    int subset;
    const char* label;
};
extern "C" ZvbiFontDescriptor vbi_font_descriptors[];
extern "C" unsigned int vbi_teletext_unicode(int set, int subset, unsigned int code);

namespace {

const int kLatinG0 = 1;
const int kCyrillic1G0 = 3, kCyrillic2G0 = 4, kCyrillic3G0 = 5, kGreekG0 = 7;
const int kPolish = 8, kRomanian = 10, kSerbianCroatian = 11, kTurkish = 13, kLettish = 7;

// Where this receiver draws the letter of the language rather than libzvbi's stand-in.
struct Deviation {
    int g0;
    int subset;
    uint8_t code;
    char32_t drawn;
    const char* why;
};
const Deviation kDeviations[] = {
    {kLatinG0, kPolish, 0x5B, U'Ż', "libzvbi has the glyph's shape, Z with stroke"},
    {kLatinG0, kTurkish, 0x23, U'₺', "libzvbi has a private-use code for the lira sign"},
    {kLatinG0, kSerbianCroatian, 0x5D, U'Đ', "libzvbi has the Icelandic eth"},
    {kLatinG0, kSerbianCroatian, 0x7D, U'đ', "libzvbi has the Icelandic eth"},
    {kLatinG0, kRomanian, 0x5D, U'Ă', "libzvbi has A with caron, which Romanian does not use"},
    {kLatinG0, kRomanian, 0x7D, U'ă', "libzvbi has a with caron, which Romanian does not use"},
    {kLatinG0, kRomanian, 0x5E, U'Î', "libzvbi has I with acute; the small letter at 0x7E is î"},
    {kLatinG0, kLettish, 0x5C, U'ę', "libzvbi has e with cedilla, which Lithuanian does not use"},
    {kCyrillic3G0, 0, 0x26, U'ї', "libzvbi has the Latin i with diaeresis"},
};

const Deviation* FindDeviation(const ZvbiFontDescriptor& font, uint8_t code)
{
    for (const Deviation& d : kDeviations)
        if (d.g0 == font.g0 && (font.g0 != kLatinG0 || d.subset == font.subset) && d.code == code)
            return &d;
    return nullptr;
}

bool IsDrawnHere(const ZvbiFontDescriptor& font)
{
    return font.g0 == kLatinG0 || font.g0 == kCyrillic1G0 || font.g0 == kCyrillic2G0 || font.g0 == kCyrillic3G0 ||
           font.g0 == kGreekG0;
}

TEST(CharsetOracle, TheDescriptorTableIsTheOneThisTestReads)
{
    ASSERT_EQ(kLatinG0, vbi_font_descriptors[1].g0);
    EXPECT_STREQ("Deutsch", vbi_font_descriptors[1].label);
    EXPECT_EQ(kCyrillic2G0, vbi_font_descriptors[36].g0);
}

// One table per subset: the designation code selects it as a page's X/28/0 would.
TEST(CharsetOracle, EverySubsetAgreesWithLibzvbi)
{
    int compared = 0;
    for (int designation = 0; designation < 88; designation++) {
        const ZvbiFontDescriptor& font = vbi_font_descriptors[designation];
        if (!IsDrawnHere(font))
            continue;
        SCOPED_TRACE(testing::Message() << "designation " << designation << " (" << (font.label ? font.label : "none")
                                        << ")");
        const int set = ChooseCharacterSet("und", designation & 7, designation);
        for (int code = 0x20; code <= 0x7F; code++) {
            const Deviation* deviation = FindDeviation(font, uint8_t(code));
            const char32_t expected =
                deviation ? deviation->drawn : char32_t(vbi_teletext_unicode(font.g0, font.subset, unsigned(code)));
            EXPECT_EQ(expected, TeletextCodePoint(set, uint8_t(code)))
                << "code 0x" << std::hex << code << (deviation ? deviation->why : "");
        }
        compared++;
    }
    EXPECT_GE(compared, 40) << "designations of Latin, Cyrillic and Greek sets";
}

}  // namespace
