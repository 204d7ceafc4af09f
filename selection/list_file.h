// The line syntax shared by the channel list file and the audio override file:
// "<service id> <number> <number> <language>", blank-separated hexadecimal numbers.
#pragma once
#include <cstdio>

// Both files are read line by line with a buffer of this size.
const int kListLineSize = 100;

struct ListLine {
    int serviceId;
    int second;  // teletext PID, or audio PID
    int third;   // teletext page, or audio channel
    char language[4];
};

// A usable line: not a comment, at least four blank-separated fields (a tab is part of a
// field), the first three hexadecimal numbers with an optional "0x". Fields after the fourth
// are ignored; the language keeps the first three characters of the fourth.
bool ParseListLine(const char* line, ListLine* parsed);

// Opens a receiver file for reading (under TEZO_ROOT when set).
FILE* OpenListFile(const char* receiverPath);

// How a channel list line was found: the values of the worker's channel list search.
enum ChannelLineMatch { kNoChannelLine = 0, kServiceLine = 1, kServiceAndLanguageLine = 2 };

// The first usable line of the channel list for the service, read on from where the open file
// stands: one in `wantedLanguage` as LanguageMatches has it, or in any language with
// `serviceOnly` (ExternalSearchMode 1).
ChannelLineMatch FindChannelLine(FILE* file, int serviceId, const char* wantedLanguage, bool serviceOnly,
                                 ListLine* found);
