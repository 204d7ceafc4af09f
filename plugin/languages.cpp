// The language table: codes accepted per list value, the code written back, the label word.
#include "plugin/languages.h"

#include <cstring>

namespace {

struct Language {
    const char* code;     // written back
    const char* synonym;  // also accepted, or nullptr
    const char* word;
};

// ISO 639-2 codes; the bibliographic and terminology forms both count for French and German.
const Language kLanguages[kLanguageCount] = {
    {"swe", nullptr, "Swedish"}, {"nor", nullptr, "Norwegian"}, {"dan", nullptr, "Danish"},
    {"fin", nullptr, "Finnish"}, {"eng", nullptr, "English"},   {"fre", "fra", "French"},
    {"ger", "deu", "German"},    {"dut", nullptr, "Dutch"},     {"esl", "esp", "Spanish"},
    {"ita", nullptr, "Italian"}, {"est", nullptr, "Estonian"},
};

}  // namespace

int getLangId(const char* code)
{
    for (int i = 0; i < kLanguageCount; i++) {
        const Language& l = kLanguages[i];
        if (strncmp(code, l.code, 3) == 0 || (l.synonym != nullptr && strncmp(code, l.synonym, 3) == 0))
            return i + 1;
    }
    return 1;
}

const char* getLangText(int id)
{
    if (id < 1 || id > kLanguageCount)
        return kLanguages[0].code;
    return kLanguages[id - 1].code;
}

const char* getLangWord(int id)
{
    if (id < 1 || id > kLanguageCount)
        return kLanguages[0].word;
    return kLanguages[id - 1].word;
}
