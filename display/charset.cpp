// The national option subsets of EN 300 706 (table 36) for the languages the receiver's
// viewers pick, as Latin-1 bytes.
#include "display/charset.h"

#include <cstring>

namespace {

// The thirteen G0 positions a national subset may replace, in the order of the rows below.
const unsigned char kNationalPositions[13] = {0x23, 0x24, 0x40, 0x5B, 0x5C, 0x5D, 0x5E,
                                              0x5F, 0x60, 0x7B, 0x7C, 0x7D, 0x7E};

// 0 keeps the ASCII character.
const unsigned char kSwedish[13] = {0, 0, 0xC9, 0xC4, 0xD6, 0xC5, 0xDC, 0, 0xE9, 0xE4, 0xF6, 0xE5, 0xFC};
const unsigned char kDanish[13] = {0, 0, 0xC9, 0xC6, 0xD8, 0xC5, 0xDC, 0, 0xE9, 0xE6, 0xF8, 0xE5, 0xFC};
// 0x60 is the degree sign in the German subset and è in the French one, as broadcast.
const unsigned char kGerman[13] = {0, 0, 0xA7, 0xC4, 0xD6, 0xDC, 0, 0, 0xB0, 0xE4, 0xF6, 0xFC, 0xDF};
const unsigned char kFrench[13] = {0xE9, 0xEF, 0xE0, 0xEB, 0xEA, 0xF9, 0xEE, 0x23, 0xE8, 0xE2, 0xF4, 0xFB, 0xE7};
const unsigned char kSpanish[13] = {0xE7, 0, 0xA1, 0xE1, 0xE9, 0xED, 0xF3, 0xFA, 0xBF, 0xFC, 0xF1, 0xE8, 0xE0};
// S, Z, s, z with caron are outside Latin-1: the plain letters stand in for them.
const unsigned char kEstonian[13] = {0, 0xF5, 0x53, 0xC4, 0xD6, 0x5A, 0xDC, 0xD5, 0x73, 0xE4, 0xF6, 0x7A, 0xFC};

struct NationalSubset {
    const char* language;
    const unsigned char* characters;
};

const NationalSubset kSubsets[] = {
    {"swe", kSwedish}, {"nor", kDanish},  {"dan", kDanish},  {"fin", kSwedish},
    {"ger", kGerman},  {"deu", kGerman},  {"fra", kFrench},  {"fre", kFrench},
    {"esp", kSpanish}, {"esl", kSpanish}, {"spa", kSpanish}, {"est", kEstonian},
};

const unsigned char* FindSubset(const char* language)
{
    for (const NationalSubset& subset : kSubsets) {
        if (std::strncmp(language, subset.language, 3) == 0)
            return subset.characters;
    }
    return nullptr;
}

} // namespace

void ApplyNationalCharset(const char* language, char* text)
{
    if (language == nullptr || text == nullptr)
        return;
    const unsigned char* characters = FindSubset(language);
    if (characters == nullptr)
        return;
    for (unsigned char* p = reinterpret_cast<unsigned char*>(text); *p != '\0'; p++) {
        const void* found = std::memchr(kNationalPositions, *p, sizeof kNationalPositions);
        if (found == nullptr)
            continue;
        const unsigned char replacement = characters[static_cast<const unsigned char*>(found) - kNationalPositions];
        if (replacement != 0)
            *p = replacement;
    }
}
