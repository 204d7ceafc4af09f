// The tables' part of the teletext choice as plain functions of the table scan's records and the
// settings' values: which announced page a service's subtitles are on, whether the tables speak
// of subtitles in the wanted languages at all, and which program a played-back recording is.
#pragma once

#include "selection/table_parse.h"

enum StreamChoice { kNoStreamPage = 0, kStreamFirstLanguage = 1, kStreamSecondLanguage = 2 };

// The first entry of the service of type `subtileType` in `language`, over every record in scan
// order, then the same for `secondLanguage`. *page and *pid are set only when one is found.
StreamChoice ChooseStreamPage(const ProgramRecord* programs, int count, int serviceId, const char* language,
                              const char* secondLanguage, int subtileType, int* page, int* pid);

// True when a record of the service announces a subtitle page (EN 300 468 teletext types 2 and
// 5) in either language, whatever type the settings ask for.
bool AnnouncesSubtitlePage(const ProgramRecord* programs, int count, int serviceId, const char* language,
                           const char* secondLanguage);

// The program a played-back recording is: that of the first record on its teletext PID, else
// `serviceId` unchanged.
int ProgramOfTeletextPid(const ProgramRecord* programs, int count, int pid, int serviceId);
