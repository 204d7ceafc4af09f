// The subtitle languages the settings dialog offers, as list values and three-letter codes.
#pragma once

// List value (1 to 11) of a code; the first three bytes are compared, every unknown code is 1.
int getLangId(const char* code);
// The code of a list value; "swe" for every value outside 1 to 11.
const char* getLangText(int id);
// The English name of a list value ("Swedish" ...), for the choice labels.
const char* getLangWord(int id);

const int kLanguageCount = 11;
