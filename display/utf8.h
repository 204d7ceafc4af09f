// UTF-8 for the code points the font engine draws: the subtitle trace, the command line of
// tezo-render-text and the tools that print subtitles.
#pragma once
#include <string>

std::string Utf8FromCodePoints(const char32_t* text);
// Zero-terminated teletext text in a character set of display/charset.h, as UTF-8.
std::string Utf8FromTeletext(int characterSet, const char* codes);
// A byte that starts no well-formed sequence stands for itself (Latin-1), so nothing is lost.
std::u32string CodePointsFromUtf8(const std::string& utf8);
