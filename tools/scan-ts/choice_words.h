// How tezo-scan-ts words numbers, types and languages for a viewer or an installer.
#pragma once
#include <string>

#include "daemon/settings.h"

// SubtileType's value for subtitles for the hard of hearing.
const int kHearingImpairedSubtileType = 5;

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// "1068 (0x42c)": PIDs and service ids as enigma's decimal and the channel list's hexadecimal.
std::string Numbered(int number);

// EN 300 468 6.2.43 teletext_type, and 6.2.41 subtitling_type, as words.
const char* TeletextTypeWords(int type);
const char* SubtitlingTypeWords(int type);
// The kind of DVB subtitles SubtileType asks for.
const char* WantedSubtitlingWords(int subtileType);

// "fra", or "fra or deu" with a second language; "no language" when both are empty.
std::string WantedLanguages(const SettingsRecord& settings);
// "the first language (Language fra)" for rank 1, "the second language (SecondLanguage deu)" for 2.
std::string LanguageRank(int rank, const SettingsRecord& settings);
