// The national option and designation of a stored page, read for the display. The reading
// thread writes the flags under the lock and the page format as a single word; the lock keeps
// the record from going while they are read.
#include "teletext/character_signal.h"

#include "teletext/page_store.h"

namespace {

const int kFormatValid = 1;
const int kDesignationShift = 25;  // bits 25-31 of the page format: default G0/G2 designation

int Designation(const EnhancementData* enhancement)
{
    if (enhancement == nullptr || !(enhancement->pageFormat & kFormatValid))
        return -1;
    return int(enhancement->pageFormat >> kDesignationShift);
}

}  // namespace

CharacterSignal PageCharacterSignal(int page, int subPage)
{
    CharacterSignal signal = {-1, -1};
    pthread_mutex_lock(&pageStoreMutex);
    const PageRecord* record = FindPage(page, subPage);
    if (record != nullptr) {
        const uint32_t flags = record->flags;
        if (flags & kFlagNationalKnown)
            signal.national = int(flags >> kFlagNationalShift & 7);
        signal.designation = Designation(record->enhancement);
        const int magazine = page >> 8 & 0xF;
        if (signal.designation < 0 && magazine >= 1 && magazine <= 8)
            signal.designation = Designation(pageStore.magazineEnhancement[magazine]);
    }
    pthread_mutex_unlock(&pageStoreMutex);
    return signal;
}
