// Which subtitle output the worker runs for a service: a teletext page, DVB subtitles, the search
// of the pages on air, or none, decided from the settings and what each choice found.
#pragma once

// The values of the UseDvbSubtitles setting.
enum { kDvbSubtitlesOff = 0, kDvbSubtitlesFallback = 1, kDvbSubtitlesFirst = 2 };

enum SubtitleOutput { kOutputNothing = 0, kOutputTeletextPage = 1, kOutputDvbSubtitles = 2, kOutputOnAirSearch = 3 };

// How far the worker has got with a service: DVB subtitles may come before the teletext choice,
// after it, or after the search on air was told to have found nothing.
enum OutputStage { kBeforeTeletextChoice = 0, kAfterTeletextChoice = 1, kAfterOnAirSearch = 2 };

struct OutputQuery {
    OutputStage stage;
    int useDvbSubtitles;
    bool dvbSubtitleFound;  // ChooseDvbSubtitle found subtitles for the service
    // Known after the teletext choice:
    bool teletextPage;       // it gave a page
    bool spokenFor;          // TeletextChoice::spokenFor
    bool onAirSearchWanted;  // OnAirSearchWanted
};

// Before the teletext choice: DVB subtitles when they come first and there are some, else the
// teletext output, whose page the choice is then to find. After it: its page; nothing where the
// tables or the channel list speak for the service; the search on air where wanted; DVB
// subtitles where they come after teletext. After the search found nothing: DVB subtitles where
// they come after teletext, else the search goes on.
SubtitleOutput ChooseOutput(const OutputQuery& query);

// The pages on air are searched with UseOnAirPages 1, on the teletext PID enigma reports.
bool OnAirSearchWanted(int useOnAirPages, int teletextPid);
