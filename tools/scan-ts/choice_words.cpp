// The words of tezo-scan-ts's listing and reasons.
#include "tools/scan-ts/choice_words.h"

#include <cstdarg>
#include <cstdio>

#include "selection/dvb_selection.h"

// The first vsnprintf on a null buffer only measures. It uses up its va_list, so the copy made
// with va_copy does the writing. Writing size + 1 bytes puts vsnprintf's terminating zero in the
// string's own terminator place. A negative length from a formatting error gives an empty string.
std::string Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int length = vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text(length > 0 ? size_t(length) : 0, '\0');
    vsnprintf(&text[0], text.size() + 1, format, again);
    va_end(again);
    return text;
}

std::string Numbered(int number)
{
    return Format("%d (0x%x)", number, number);
}

const char* TeletextTypeWords(int type)
{
    switch (type) {
    case 1:
        return "initial page";
    case 2:
        return "subtitles";
    case 3:
        return "additional information";
    case 4:
        return "programme schedule";
    case 5:
        return "subtitles for the hard of hearing";
    default:
        return "reserved type";
    }
}

const char* SubtitlingTypeWords(int type)
{
    // Normal subtitles are tried first. A type that is neither kind gets the last words.
    if (IsSubtitlingKind(type, false))
        return "normal subtitles";
    if (IsSubtitlingKind(type, true))
        return "subtitles for the hard of hearing";
    return "not bitmap subtitles for the viewer";
}

const char* WantedSubtitlingWords(int subtileType)
{
    return subtileType == kHearingImpairedSubtileType ? "subtitles for the hard of hearing" : "normal subtitles";
}

std::string WantedLanguages(const SettingsRecord& settings)
{
    std::string languages;
    // Empty languages are skipped. Language "fra" with an empty SecondLanguage gives "fra", and
    // with "deu" it gives "fra or deu".
    for (const char* language : {settings.Language, settings.SecondLanguage})
        if (language[0] != '\0')
            languages += (languages.empty() ? "" : " or ") + std::string(language);
    return languages.empty() ? "no language" : languages;
}

std::string LanguageRank(int rank, const SettingsRecord& settings)
{
    // Any rank other than 1 is worded as the second language.
    if (rank == 1)
        return Format("the first language (Language %s)", settings.Language);
    return Format("the second language (SecondLanguage %s)", settings.SecondLanguage);
}
