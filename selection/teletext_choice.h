// The teletext page choice for a service as one plain function of the table scan's records, what
// enigma reports, the settings' values and the channel list's line for the service.
#pragma once

#include "selection/list_file.h"
#include "selection/table_parse.h"

// The values of the UseExternalChannels setting.
enum { kChannelListOff = 0, kChannelListFallback = 1, kChannelListOverride = 2 };

// The channel list's line for the service: the first found for the first language, else for the
// second. A PID or page of 0 is kept as 0.
struct ChannelListAnswer {
    ChannelLineMatch match;  // kNoChannelLine: no line, no file, or not read
    ListLine line;
};

struct TeletextQuery {
    const ProgramRecord* programs;
    int programCount;
    int serviceId;    // as enigma reports it: 0 or -1 while it plays back a recording
    int teletextPid;  // as enigma reports it, -1 for none
    bool playback;    // enigma's mode is kModePlayback
    const char* language;
    const char* secondLanguage;
    int subtileType;
    int useExternalChannels;
    ChannelListAnswer channelList;  // counts only where the plan reads the list
};

// When the channel list is read: not at all, before the tables' entries (it overrides them), or
// after them once they gave no page (it is their fallback).
enum ChannelListTurn { kChannelListNotRead = 0, kChannelListBeforeTables = 1, kChannelListAfterTables = 2 };

// What is known before the channel list is read: the program the choice goes by and when the
// list is read. The worker reads and logs the list in its turn, so the plan comes first.
struct TeletextPlan {
    int serviceId;
    // A played-back recording reports no service id; the record on enigma's teletext PID was
    // looked for (serviceId stays as reported when there is none).
    bool programFromPid;
    ChannelListTurn channelListTurn;
};

// Where the page comes from; the values are SelectSubtitle's results. The language shown is
// Language, SecondLanguage or the line's.
enum TeletextSource { kNoTeletextPage = 0, kTablesFirstLanguage = 1, kTablesSecondLanguage = 2, kChannelListLine = 3 };

struct TeletextChoice {
    TeletextPlan plan;
    TeletextSource source;
    int page;  // -1: none, also after a line with page 0, which says to show nothing
    int pid;   // the reported PID unless the record or the line names another
    // The tables announce the service's subtitles in a wanted language (of any type), or a line
    // applies to it: what the service has is known, page or not, and nothing else overrules it.
    bool spokenFor;
};

TeletextPlan PlanTeletextChoice(const TeletextQuery& query);

// With the channel list, first language then second: override line; the tables' entries of
// SubtileType, every record for the first language before any for the second; fallback line.
TeletextChoice ChooseTeletextPage(const TeletextQuery& query);
