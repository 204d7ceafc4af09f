// The teletext choice among the scan's records.
#include "selection/stream_choice.h"

#include "selection/page_selection.h"

namespace {

// EN 300 468 6.2.43, teletext_type.
const int kSubtitlePageType = 2;
const int kHearingImpairedPageType = 5;

// The first entry of the service in `language` that `accepts`, in scan order.
template <typename Accepts>
const TeletextEntry* FindEntry(const ProgramRecord* programs, int count, int serviceId, const char* language,
                               Accepts accepts, int* pid)
{
    for (int r = 0; r < count; r++) {
        if (programs[r].programNumber != serviceId)
            continue;
        for (int e = 0; e < programs[r].entryCount; e++) {
            const TeletextEntry& entry = programs[r].entries[e];
            if (accepts(entry.type) && LanguageMatches(entry.language, language)) {
                *pid = programs[r].pid;
                return &entry;
            }
        }
    }
    return nullptr;
}

}  // namespace

StreamChoice ChooseStreamPage(const ProgramRecord* programs, int count, int serviceId, const char* language,
                              const char* secondLanguage, int subtileType, int* page, int* pid)
{
    const auto ofType = [subtileType](int type) { return type == subtileType; };
    const StreamChoice ranks[] = {kStreamFirstLanguage, kStreamSecondLanguage};
    const char* languages[] = {language, secondLanguage};
    for (int rank = 0; rank < 2; rank++) {
        int found = -1;
        const TeletextEntry* entry = FindEntry(programs, count, serviceId, languages[rank], ofType, &found);
        if (entry != nullptr) {
            *page = entry->page;
            *pid = found;
            return ranks[rank];
        }
    }
    return kNoStreamPage;
}

bool AnnouncesSubtitlePage(const ProgramRecord* programs, int count, int serviceId, const char* language,
                           const char* secondLanguage)
{
    const auto subtitles = [](int type) { return type == kSubtitlePageType || type == kHearingImpairedPageType; };
    int pid;
    return FindEntry(programs, count, serviceId, language, subtitles, &pid) != nullptr ||
           FindEntry(programs, count, serviceId, secondLanguage, subtitles, &pid) != nullptr;
}

int ProgramOfTeletextPid(const ProgramRecord* programs, int count, int pid, int serviceId)
{
    for (int r = 0; r < count; r++)
        if (programs[r].pid == pid)
            return programs[r].programNumber;
    return serviceId;
}
