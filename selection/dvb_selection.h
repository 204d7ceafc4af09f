// The choice of a DVB bitmap subtitle service for the current service among the subtitling
// descriptors' entries of the table scan.
#pragma once

#include "selection/table_parse.h"

// What the decoder needs for one subtitle service: its stream and its two pages.
struct DvbSubtitleChoice {
    int pid;  // 0: none chosen
    int compositionPage;
    int ancillaryPage;
    const char* language;  // the wanted code that matched
};

enum { kNoDvbSubtitle = 0, kDvbFirstLanguage = 1, kDvbSecondLanguage = 2 };

// Subtitling types 0x20-0x24 for the hard of hearing, or 0x10-0x14 normal subtitles.
bool IsSubtitlingKind(int type, bool hardOfHearing);

// The first language before the second; for each, the subtitling types of `subtileType`
// (5 hearing impaired, else normal) before the other kind; then scan order. Languages match
// as LanguageMatches has it.
int ChooseDvbSubtitle(const SubtitleStreamRecord* streams, int streamCount, int serviceId, const char* language,
                      const char* secondLanguage, int subtileType, DvbSubtitleChoice* choice);

// The program whose DVB subtitles are chosen: a played-back recording reports no service id (0
// or -1), and its streams are those of one program, the first record's.
int DvbProgramOf(const SubtitleStreamRecord* streams, int streamCount, int serviceId, bool playback);
