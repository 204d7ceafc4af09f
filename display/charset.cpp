// The G0 sets of EN 300 706 (tables 33, 35 and 36) as Unicode, the receiver's own tables for
// the languages its viewers pick, and the choice between them.
#include "display/charset.h"

#include <cstring>

namespace {

// The thirteen G0 positions a national subset may replace, in the order of the rows below.
const uint8_t kNationalPositions[13] = {0x23, 0x24, 0x40, 0x5B, 0x5C, 0x5D, 0x5E, 0x5F, 0x60, 0x7B, 0x7C, 0x7D, 0x7E};

// 0 keeps the ASCII character. The receiver's own tables first: the Swedish one leaves the
// dollar sign, the Danish one is the Swedish one with Æ Ø æ ø, and the Estonian one draws
// the caron letters as plain S Z s z.
const char16_t kOwnSwedish[13] = {0, 0, 0xC9, 0xC4, 0xD6, 0xC5, 0xDC, 0, 0xE9, 0xE4, 0xF6, 0xE5, 0xFC};
const char16_t kOwnDanish[13] = {0, 0, 0xC9, 0xC6, 0xD8, 0xC5, 0xDC, 0, 0xE9, 0xE6, 0xF8, 0xE5, 0xFC};
const char16_t kOwnEstonian[13] = {0, 0xF5, 0x53, 0xC4, 0xD6, 0x5A, 0xDC, 0xD5, 0x73, 0xE4, 0xF6, 0x7A, 0xFC};

// The national option subsets of the standard.
const char16_t kEnglish[13] = {0xA3, 0, 0, 0x2190, 0xBD, 0x2192, 0x2191, 0x23, 0x2014, 0xBC, 0x2016, 0xBE, 0xF7};
const char16_t kGerman[13] = {0, 0, 0xA7, 0xC4, 0xD6, 0xDC, 0, 0, 0xB0, 0xE4, 0xF6, 0xFC, 0xDF};
const char16_t kSwedishFinnishHungarian[13] = {0, 0xA4, 0xC9, 0xC4, 0xD6, 0xC5, 0xDC, 0, 0xE9, 0xE4, 0xF6, 0xE5, 0xFC};
const char16_t kItalian[13] = {0xA3, 0, 0xE9, 0xB0, 0xE7, 0x2192, 0x2191, 0x23, 0xF9, 0xE0, 0xF2, 0xE8, 0xEC};
const char16_t kFrench[13] = {0xE9, 0xEF, 0xE0, 0xEB, 0xEA, 0xF9, 0xEE, 0x23, 0xE8, 0xE2, 0xF4, 0xFB, 0xE7};
const char16_t kPortugueseSpanish[13] = {0xE7, 0, 0xA1, 0xE1, 0xE9, 0xED, 0xF3, 0xFA, 0xBF, 0xFC, 0xF1, 0xE8, 0xE0};
const char16_t kCzechSlovak[13] = {0, 0x16F, 0x10D, 0x165, 0x17E, 0xFD, 0xED, 0x159, 0xE9, 0xE1, 0x11B, 0xFA, 0x161};
const char16_t kPolish[13] = {0, 0x144, 0x105, 0x17B, 0x15A, 0x141, 0x107, 0xF3, 0x119, 0x17C, 0x15B, 0x142, 0x17A};
const char16_t kTurkish[13] = {0x20BA, 0x11F, 0x130, 0x15E, 0xD6, 0xC7, 0xDC, 0x11E, 0x131, 0x15F, 0xF6, 0xE7, 0xFC};
const char16_t kSerbianCroatianSlovenian[13] = {0,    0xCB,  0x10C, 0x106, 0x17D, 0x110, 0x160,
                                                0xEB, 0x10D, 0x107, 0x17E, 0x111, 0x161};
const char16_t kRomanian[13] = {0, 0xA4, 0x162, 0xC2, 0x15E, 0x102, 0xCE, 0x131, 0x163, 0xE2, 0x15F, 0x103, 0xEE};
const char16_t kEstonian[13] = {0, 0xF5, 0x160, 0xC4, 0xD6, 0x17D, 0xDC, 0xD5, 0x161, 0xE4, 0xF6, 0x17E, 0xFC};
const char16_t kLettishLithuanian[13] = {0,     0,     0x160, 0x117, 0x119, 0x17D, 0x10D,
                                         0x16B, 0x161, 0x105, 0x173, 0x17E, 0x12F};
// The Latin G0 set itself, where the standard puts no national option.
const char16_t kNoSubset[13] = {0, 0xA4, 0, 0, 0, 0, 0, 0, 0, 0, 0xA6, 0, 0};

// The non-Latin G0 sets from 0x40 on; below it they are ASCII but for the few listed with them.
const char16_t kCyrillicSerbianCroatian[64] = {
    0x427, 0x410, 0x411, 0x426, 0x414, 0x415, 0x424, 0x413, 0x425, 0x418, 0x408, 0x41A, 0x41B, 0x41C, 0x41D, 0x41E,
    0x41F, 0x40C, 0x420, 0x421, 0x422, 0x423, 0x412, 0x403, 0x409, 0x40A, 0x417, 0x40B, 0x416, 0x402, 0x428, 0x40F,
    0x447, 0x430, 0x431, 0x446, 0x434, 0x435, 0x444, 0x433, 0x445, 0x438, 0x458, 0x43A, 0x43B, 0x43C, 0x43D, 0x43E,
    0x43F, 0x45C, 0x440, 0x441, 0x442, 0x443, 0x432, 0x453, 0x459, 0x45A, 0x437, 0x45B, 0x436, 0x452, 0x448, 0x25A0,
};
const char16_t kCyrillicRussianBulgarian[64] = {
    0x42E, 0x410, 0x411, 0x426, 0x414, 0x415, 0x424, 0x413, 0x425, 0x418, 0x40D, 0x41A, 0x41B, 0x41C, 0x41D, 0x41E,
    0x41F, 0x42F, 0x420, 0x421, 0x422, 0x423, 0x416, 0x412, 0x42C, 0x42A, 0x417, 0x428, 0x42D, 0x429, 0x427, 0x42B,
    0x44E, 0x430, 0x431, 0x446, 0x434, 0x435, 0x444, 0x433, 0x445, 0x438, 0x45D, 0x43A, 0x43B, 0x43C, 0x43D, 0x43E,
    0x43F, 0x44F, 0x440, 0x441, 0x442, 0x443, 0x436, 0x432, 0x44C, 0x44A, 0x437, 0x448, 0x44D, 0x449, 0x447, 0x25A0,
};
const char16_t kCyrillicUkrainian[64] = {
    0x42E, 0x410, 0x411, 0x426, 0x414, 0x415, 0x424, 0x413, 0x425, 0x418, 0x40D, 0x41A, 0x41B, 0x41C, 0x41D, 0x41E,
    0x41F, 0x42F, 0x420, 0x421, 0x422, 0x423, 0x416, 0x412, 0x42C, 0x406, 0x417, 0x428, 0x404, 0x429, 0x427, 0x407,
    0x44E, 0x430, 0x431, 0x446, 0x434, 0x435, 0x444, 0x433, 0x445, 0x438, 0x45D, 0x43A, 0x43B, 0x43C, 0x43D, 0x43E,
    0x43F, 0x44F, 0x440, 0x441, 0x442, 0x443, 0x436, 0x432, 0x44C, 0x456, 0x437, 0x448, 0x454, 0x449, 0x447, 0x25A0,
};
const char16_t kGreek[64] = {
    0x390, 0x391, 0x392, 0x393, 0x394, 0x395, 0x396, 0x397, 0x398, 0x399, 0x39A, 0x39B, 0x39C, 0x39D, 0x39E, 0x39F,
    0x3A0, 0x3A1, 0x374, 0x3A3, 0x3A4, 0x3A5, 0x3A6, 0x3A7, 0x3A8, 0x3A9, 0x3AA, 0x3AB, 0x3AC, 0x3AD, 0x3AE, 0x3AF,
    0x3B0, 0x3B1, 0x3B2, 0x3B3, 0x3B4, 0x3B5, 0x3B6, 0x3B7, 0x3B8, 0x3B9, 0x3BA, 0x3BB, 0x3BC, 0x3BD, 0x3BE, 0x3BF,
    0x3C0, 0x3C1, 0x3C2, 0x3C3, 0x3C4, 0x3C5, 0x3C6, 0x3C7, 0x3C8, 0x3C9, 0x3CA, 0x3CB, 0x3CC, 0x3CD, 0x3CE, 0x25A0,
};

struct Substitution {
    uint8_t code;
    char16_t character;
};

struct G0Set {
    const char16_t* national;  // Latin: the thirteen national positions
    const char16_t* letters;   // other sets: 0x40-0x7F
    Substitution below[2];     // other sets: positions under 0x40 that differ from ASCII
    bool standard;             // a set of the standard, which draws 0x7F as a full block
};

enum CharacterSetId {
    kOwnSwedishSet,
    kOwnDanishSet,
    kOwnGermanSet,
    kOwnFrenchSet,
    kOwnSpanishSet,
    kOwnEstonianSet,
    kNoSubsetSet,
    kEnglishSet,
    kGermanSet,
    kSwedishSet,
    kItalianSet,
    kFrenchSet,
    kPortugueseSpanishSet,
    kCzechSlovakSet,
    kPolishSet,
    kTurkishSet,
    kSerbianCroatianSet,
    kRomanianSet,
    kEstonianSet,
    kLettishLithuanianSet,
    kCyrillicSerbianCroatianSet,
    kCyrillicRussianSet,
    kCyrillicUkrainianSet,
    kGreekSet,
    kSetCount
};

const G0Set kSets[kSetCount] = {
    {kOwnSwedish, nullptr, {}, false},
    {kOwnDanish, nullptr, {}, false},
    {kGerman, nullptr, {}, false},
    {kFrench, nullptr, {}, false},
    {kPortugueseSpanish, nullptr, {}, false},
    {kOwnEstonian, nullptr, {}, false},
    {kNoSubset, nullptr, {}, true},
    {kEnglish, nullptr, {}, true},
    {kGerman, nullptr, {}, true},
    {kSwedishFinnishHungarian, nullptr, {}, true},
    {kItalian, nullptr, {}, true},
    {kFrench, nullptr, {}, true},
    {kPortugueseSpanish, nullptr, {}, true},
    {kCzechSlovak, nullptr, {}, true},
    {kPolish, nullptr, {}, true},
    {kTurkish, nullptr, {}, true},
    {kSerbianCroatianSlovenian, nullptr, {}, true},
    {kRomanian, nullptr, {}, true},
    {kEstonian, nullptr, {}, true},
    {kLettishLithuanian, nullptr, {}, true},
    {nullptr, kCyrillicSerbianCroatian, {}, true},
    {nullptr, kCyrillicRussianBulgarian, {{0x26, 0x44B}}, true},
    {nullptr, kCyrillicUkrainian, {{0x26, 0x457}}, true},
    {nullptr, kGreek, {{0x3C, 0xAB}, {0x3E, 0xBB}}, true},
};

const int kDesignations = 88;
const int kNone = -1;

// EN 300 706 table 33: the set of each designation code, group << 3 | national option; codes
// of Arabic and Hebrew (not drawn here) and unassigned ones are kNone.
const int8_t kDesignatedSet[kDesignations] = {
    // 0: Western Europe
    kEnglishSet,
    kGermanSet,
    kSwedishSet,
    kItalianSet,
    kFrenchSet,
    kPortugueseSpanishSet,
    kCzechSlovakSet,
    kNoSubsetSet,
    // 8: Eastern Europe
    kPolishSet,
    kGermanSet,
    kSwedishSet,
    kItalianSet,
    kFrenchSet,
    kNoSubsetSet,
    kCzechSlovakSet,
    kNoSubsetSet,
    // 16: Western Europe and Turkey
    kEnglishSet,
    kGermanSet,
    kSwedishSet,
    kItalianSet,
    kFrenchSet,
    kPortugueseSpanishSet,
    kTurkishSet,
    kNoSubsetSet,
    // 24: Central and Southeast Europe
    kNoSubsetSet,
    kNoSubsetSet,
    kNoSubsetSet,
    kNoSubsetSet,
    kNoSubsetSet,
    kSerbianCroatianSet,
    kNoSubsetSet,
    kRomanianSet,
    // 32: Cyrillic
    kCyrillicSerbianCroatianSet,
    kGermanSet,
    kEstonianSet,
    kLettishLithuanianSet,
    kCyrillicRussianSet,
    kCyrillicUkrainianSet,
    kCzechSlovakSet,
    kNone,
    // 40-47
    kNone,
    kNone,
    kNone,
    kNone,
    kNone,
    kNone,
    kNone,
    kNone,
    // 48: Greek and Turkish
    kNone,
    kNone,
    kNone,
    kNone,
    kNone,
    kNone,
    kTurkishSet,
    kGreekSet,
    // 56-63
    kNone,
    kNone,
    kNone,
    kNone,
    kNone,
    kNone,
    kNone,
    kNone,
    // 64: Arabic with English and French
    kEnglishSet,
    kNone,
    kNone,
    kNone,
    kFrenchSet,
    kNone,
    kNone,
    kNone,
    // 72-87
    kNone,
    kNone,
    kNone,
    kNone,
    kNone,
    kNone,
    kNone,
    kNone,
    kNone,
    kNone,
    kNone,
    kNone,
    kNone,
    kNone,
    kNone,
    kNone,
};

struct LanguageSet {
    const char* language;
    int set;  // a CharacterSetId for the receiver's own tables, a designation code otherwise
};

const LanguageSet kOwnTables[] = {
    {"swe", kOwnSwedishSet}, {"nor", kOwnDanishSet},  {"dan", kOwnDanishSet},  {"fin", kOwnSwedishSet},
    {"ger", kOwnGermanSet},  {"deu", kOwnGermanSet},  {"fra", kOwnFrenchSet},  {"fre", kOwnFrenchSet},
    {"esp", kOwnSpanishSet}, {"esl", kOwnSpanishSet}, {"spa", kOwnSpanishSet}, {"est", kOwnEstonianSet},
};

const LanguageSet kLanguageDesignations[] = {
    {"eng", 0},
    {"ger", 1},
    {"deu", 1},
    {"swe", 2},
    {"fin", 2},
    {"hun", 2},
    // Danish and Norwegian pages are sent with the Swedish option; the receiver's own table
    // turns its letters into Æ and Ø.
    {"dan", 2},
    {"nor", 2},
    {"ita", 3},
    {"fra", 4},
    {"fre", 4},
    {"por", 5},
    {"spa", 5},
    {"esl", 5},
    {"esp", 5},
    {"cze", 6},
    {"ces", 6},
    {"slo", 6},
    {"slk", 6},
    {"pol", 8},
    {"tur", 22},
    {"hrv", 29},
    {"scr", 29},
    {"srp", 29},
    {"bos", 29},
    {"slv", 29},
    {"rum", 31},
    {"ron", 31},
    {"est", 34},
    {"lav", 35},
    {"lit", 35},
    {"rus", 36},
    {"bul", 36},
    {"ukr", 37},
    {"gre", 55},
    {"ell", 55},
};

template <size_t N>
int FindLanguage(const LanguageSet (&table)[N], const char* language)
{
    if (language == nullptr)
        return kNone;
    for (const LanguageSet& entry : table)
        if (std::strncmp(language, entry.language, 3) == 0)
            return entry.set;
    return kNone;
}

int DesignatedSet(int code)
{
    return code >= 0 && code < kDesignations ? kDesignatedSet[code] : kNone;
}

// As receivers combine them: the group from the designation, the option from the header;
// a combination the standard leaves empty falls back to the designation, then to English.
int SignalledSet(int national, int designation)
{
    const int combined = DesignatedSet((designation & ~7) | national);
    if (combined != kNone)
        return combined;
    const int designated = DesignatedSet(designation);
    return designated != kNone ? designated : kEnglishSet;
}

}  // namespace

int OwnCharacterSet(const char* language)
{
    return FindLanguage(kOwnTables, language);
}

int LanguageDesignation(const char* language)
{
    return FindLanguage(kLanguageDesignations, language);
}

int ChooseCharacterSet(const char* language, int national, int designation)
{
    const int own = OwnCharacterSet(language);
    if (own != kNone)
        return own;
    if (designation == kNotSignalled) {
        // A page without designation: the group of the subtitle language when the header's
        // option is the language's own, else Western Europe.
        const int wanted = LanguageDesignation(language);
        const bool fits = wanted != kNone && (national == kNotSignalled || (wanted & 7) == national);
        designation = fits ? wanted : 0;
    }
    if (national == kNotSignalled)
        national = designation & 7;
    return SignalledSet(national, designation);
}

char32_t TeletextCodePoint(int characterSet, uint8_t code)
{
    if (code < 0x20 || code > 0x7F || characterSet < 0 || characterSet >= kSetCount)
        return code;
    const G0Set& set = kSets[characterSet];
    if (set.letters != nullptr && code >= 0x40)
        return set.letters[code - 0x40];
    for (const Substitution& s : set.below)
        if (s.character != 0 && s.code == code)
            return s.character;
    if (set.national != nullptr) {
        const void* found = std::memchr(kNationalPositions, code, sizeof kNationalPositions);
        if (found != nullptr) {
            const char16_t c = set.national[static_cast<const uint8_t*>(found) - kNationalPositions];
            if (c != 0)
                return c;
        }
    }
    return code == 0x7F && set.standard ? 0x25A0 : code;
}

void DecodeTeletextText(int characterSet, const char* codes, char32_t* text)
{
    size_t i = 0;
    for (; codes[i] != '\0'; i++)
        text[i] = TeletextCodePoint(characterSet, uint8_t(codes[i]));
    text[i] = 0;
}
