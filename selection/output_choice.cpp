// The choice between the subtitle outputs.
#include "selection/output_choice.h"

namespace {

bool DvbSubtitlesIn(const OutputQuery& q, int place)
{
    // kDvbSubtitlesOff equals neither place, so with it DVB subtitles are never chosen.
    return q.useDvbSubtitles == place && q.dvbSubtitleFound;
}

SubtitleOutput AfterTeletextChoice(const OutputQuery& q)
{
    // Checked in this order: a teletext page wins, then a service the tables or list speak for
    // gets nothing, and only then come the search on air and the DVB fallback.
    if (q.teletextPage)
        return kOutputTeletextPage;
    if (q.spokenFor)
        return kOutputNothing;
    if (q.onAirSearchWanted)
        return kOutputOnAirSearch;
    return DvbSubtitlesIn(q, kDvbSubtitlesFallback) ? kOutputDvbSubtitles : kOutputNothing;
}

}  // namespace

SubtitleOutput ChooseOutput(const OutputQuery& q)
{
    switch (q.stage) {
    case kBeforeTeletextChoice:
        return DvbSubtitlesIn(q, kDvbSubtitlesFirst) ? kOutputDvbSubtitles : kOutputTeletextPage;
    case kAfterTeletextChoice:
        return AfterTeletextChoice(q);
    case kAfterOnAirSearch:
        return DvbSubtitlesIn(q, kDvbSubtitlesFallback) ? kOutputDvbSubtitles : kOutputOnAirSearch;
    }
    return kOutputNothing;
}

bool OnAirSearchWanted(int useOnAirPages, int teletextPid)
{
    // A PID of 0 or below gives no search, whatever the setting.
    return useOnAirPages == 1 && teletextPid > 0;
}
