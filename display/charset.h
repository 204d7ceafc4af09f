// Teletext characters as the font engine draws them: which G0 set and national option a
// subtitle page is shown in, and the Unicode code point of each of its 7-bit characters.
#pragma once
#include <cstdint>

// What a page does not signal: no national option in its header, no designation.
const int kNotSignalled = -1;

// The set a subtitle page is drawn in. The languages with a table of their own (swe, nor, dan,
// fin, ger/deu, fra/fre, esp/esl/spa, est; the first three letters count) always get it.
// Every other language, also a null one, gets what the page signals: its header's national
// option (C12 C13 C14 as 0-7, C12 the highest bit) within the group of the default G0
// designation of X/28/0 or M/29/0 (0-127, EN 300 706 15.2). Without a designation the group is
// the one the language is written in, when the header's option fits it, else Western Europe.
int ChooseCharacterSet(const char* language, int national, int designation);
// The receiver's own table of language, or kNotSignalled when it has none; text in it reads
// as the language's letters whatever a page signals.
int OwnCharacterSet(const char* language);
// The character set designation that language is written in (EN 300 706 table 33), or
// kNotSignalled for a language teletext has no subset for. First three letters count.
int LanguageDesignation(const char* language);

// One character of the set; bytes outside 0x20-0x7F, and every byte when the set is
// kNotSignalled, are returned as they are.
char32_t TeletextCodePoint(int characterSet, uint8_t code);
// Converts zero-terminated teletext text into zero-terminated code points; `text` has room
// for as many characters as `codes`.
void DecodeTeletextText(int characterSet, const char* codes, char32_t* text);
