// Subtitle pages found on air: when the stream's tables name no page for the wanted languages,
// the reading thread files every page of enigma's teletext PID, and each supervision cycle
// looks among them for a subtitle page in a wanted language.
#include "daemon/settings.h"
#include "daemon/tezo_app.h"
#include "display/charset.h"
#include "display/subtitle_text.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "selection/on_air_choice.h"
#include "selection/output_choice.h"
#include "teletext/acquisition.h"
#include "teletext/page_store.h"

namespace {

// Services send a handful of subtitle pages; more than this many are not looked at.
const int kMaxOnAirPages = 32;
const int kQuietSeconds = 10;
// No page number has magazine 0, so the reading thread stores every page only at its next header.
const int kNoPageSelected = 0;

// The renderer's own extraction decides what counts as subtitle text.
bool HoldsSubtitleText(const PageRows rows)
{
    char text[kSubtitleTextBytes];
    for (int row = 0; row < 23; row++)
        if (ExtractSubtitleText(rows + row * kRowBytes, text) == kSubtitleRow)
            return true;
    return false;
}

OnAirPage Describe(const FlaggedPage& seen)
{
    OnAirPage page;
    page.page = seen.page;
    page.subtitleFlag = (seen.flags & kFlagSubtitle) != 0;
    page.nationalKnown = (seen.flags & kFlagNationalKnown) != 0;
    page.nationalOption = int(seen.flags >> kFlagNationalShift & 7);
    page.hasSubtitleText = HoldsSubtitleText(seen.rows);
    return page;
}

// The header option whose character set the language is written in, as the character tables
// know it; -1 for a language teletext has no subset for.
int NationalOptionOf(const char* language)
{
    const int designation = LanguageDesignation(language);
    return designation == kNotSignalled ? -1 : designation & 7;
}

bool QuietFor(int64_t sinceMs, int seconds)
{
    return MonotonicMs() - sinceMs >= int64_t(seconds) * 1000;
}

}  // namespace

// DVB subtitles in a wanted language may take over from a search that found nothing.
void TezoApp::FallBackToDvbSubtitles()
{
    DvbSubtitleChoice dvb;
    OutputQuery query = {};
    query.stage = kAfterOnAirSearch;
    query.useDvbSubtitles = Settings.UseDvbSubtitles;
    query.dvbSubtitleFound = FindDvbSubtitle(onAirServiceId, &dvb) != kNoDvbSubtitle;
    if (ChooseOutput(query) == kOutputDvbSubtitles)
        StartDvbSubtitles(onAirServiceId);
}

bool TezoApp::WantsOnAirSearch(int pid) const
{
    return OnAirSearchWanted(Settings.UseOnAirPages, pid);
}

void TezoApp::StartOnAirSearch(int pid, int service)
{
    if (!WantsOnAirSearch(pid))
        return;
    selectedPage = kNoPageSelected;
    teletextPid = pid;
    displayedSubPage = 0;
    StartTeletext(pid);
    output = kOutputOnAirSearch;
    onAirPid = pid;
    onAirServiceId = service;
    onAirReported = false;
    onAirSinceMs = MonotonicMs();
}

int TezoApp::FollowOnAirPages()
{
    if (output != kOutputOnAirSearch)
        return -1;
    static FlaggedPage seen[kMaxOnAirPages];  // main thread only
    OnAirPage pages[kMaxOnAirPages];
    const int count = LoadFlaggedPages(kFlagSubtitle, seen, kMaxOnAirPages);
    for (int i = 0; i < count; i++)
        pages[i] = Describe(seen[i]);
    int page = -1;
    const OnAirChoice choice = ChooseOnAirPage(pages, count, NationalOptionOf(Settings.Language),
                                               NationalOptionOf(Settings.SecondLanguage), &page);
    if (choice == kNoOnAirPage) {
        if (!onAirReported && QuietFor(onAirSinceMs, kQuietSeconds)) {
            LogPrintf("TezoApp: No subtitle page on air\n");
            onAirReported = true;
            FallBackToDvbSubtitles();
        }
        return -1;
    }
    subtitleLanguage = choice == kOnAirFirstLanguage ? Settings.Language : Settings.SecondLanguage;
    LogPrintf("TezoApp: Found subtitle page %x on air for %s\n", page, subtitleLanguage);
    RestartSubtitles(onAirPid, page);
    return page;
}
