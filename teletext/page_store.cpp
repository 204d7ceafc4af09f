// The page store: direct index of page records, run-length packing of rows, and the
// one mutex that lets the render thread load a page while the reading thread stores it.
#include "teletext/page_store.h"

#include <cstdlib>
#include <cstring>

#include "daemon/log.h"
#include "teletext/acquisition.h"

PageStore pageStore;
pthread_mutex_t pageStoreMutex = PTHREAD_MUTEX_INITIALIZER;

namespace {

class StoreLock {
public:
    StoreLock() { pthread_mutex_lock(&pageStoreMutex); }
    ~StoreLock() { pthread_mutex_unlock(&pageStoreMutex); }
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;
};

bool IsValidAddress(int page, int subPage)
{
    return page >= 0 && page < kPageNumbers && subPage >= 0 && subPage < kSubPages;
}

PageRecord*& IndexEntry(int page, int subPage)
{
    return pageStore.records[page * kSubPages + subPage];
}

// Eight cells that all repeat the cell before them: the common case of blank runs, tested
// a group at a time.
bool RepeatsPrevious(const uint8_t* cells, uint8_t previous)
{
    uint64_t group, same;
    memcpy(&group, cells, sizeof group);
    memset(&same, previous, sizeof same);
    return group == same;
}

// Marks every cell that differs from the one before it (and cell 0) and appends it to
// packed; returns the number appended.
int PackRows(const PageRows rows, uint8_t* changeMap, uint8_t* packed)
{
    int count = 0;
    memset(changeMap, 0, kChangeMapBytes);
    for (int group = 0; group < kChangeMapBytes; group++) {
        const int first = group * 8;
        if (first > 0 && RepeatsPrevious(rows + first, rows[first - 1]))
            continue;
        for (int cell = first; cell < first + 8; cell++)
            if (cell == 0 || rows[cell] != rows[cell - 1]) {
                changeMap[group] |= uint8_t(0x80 >> (cell & 7));
                packed[count++] = rows[cell];
            }
    }
    return count;
}

void UnpackRows(const PageRecord* record, PageRows rows)
{
    uint8_t c = ' ';
    int k = 0;
    for (int group = 0; group < kChangeMapBytes; group++) {
        const uint8_t marks = record->changeMap[group];
        uint8_t* cells = rows + group * 8;
        if (marks == 0) {
            memset(cells, c, 8);
            continue;
        }
        for (int bit = 0; bit < 8; bit++) {
            if (marks & (0x80 >> bit))
                c = record->packedRows[k++];
            cells[bit] = c;
        }
    }
}

void InitialiseRecord(PageRecord* record)
{
    record->extraRows = nullptr;
    record->enhancement = nullptr;
    record->flags = 0;
    memset(record->headerText, ' ', sizeof record->headerText);
    memset(record->changeMap, 0, sizeof record->changeMap);
}

void FreeRecord(PageRecord* record)
{
    free(record->extraRows);
    FreeEnhancement(record->enhancement);
    free(record->packedRows);
    free(record);
}

bool HasMagazinePage(int magazine)
{
    return magazine >= 1 && magazine <= 8 && IsValidAddress(currentPage[magazine], currentSubPage[magazine]);
}

}  // namespace

PageRecord* FindPage(int page, int subPage)
{
    return IsValidAddress(page, subPage) ? IndexEntry(page, subPage) : nullptr;
}

bool HasPage(int page, int subPage)
{
    return FindPage(page, subPage) != nullptr;
}

int LatestSubPage(int page)
{
    return page >= 0 && page < kPageNumbers ? pageStore.latestSubPage[page] : kNoSubPage;
}

bool IsDecimalPage(int number)
{
    return (number & 0x0F) <= 9 && (number & 0xF0) <= 0x90;
}

void AllocPage(int magazine)
{
    if (!HasMagazinePage(magazine) || HasPage(currentPage[magazine], currentSubPage[magazine]))
        return;
    PageRecord* record = static_cast<PageRecord*>(malloc(sizeof(PageRecord)));
    if (!record)
        return;
    record->packedRows = nullptr;
    StoreLock lock;
    InitialiseRecord(record);
    IndexEntry(currentPage[magazine], currentSubPage[magazine]) = record;
}

void ResetPage(int magazine)
{
    if (!HasMagazinePage(magazine))
        return;
    StoreLock lock;
    PageRecord* record = IndexEntry(currentPage[magazine], currentSubPage[magazine]);
    if (record)
        InitialiseRecord(record);
}

void ErasePage(int page, int subPage)
{
    if (!IsValidAddress(page, subPage))
        return;
    StoreLock lock;
    PageRecord* record = IndexEntry(page, subPage);
    if (record)
        memset(record->changeMap, 0, sizeof record->changeMap);
}

void StorePage(int page, int subPage, const PageRows rows)
{
    StoreLock lock;
    PageRecord* record = FindPage(page, subPage);
    if (!record) {
        LogPrintf("TezoApp: Trying to compress a not allocated page!!\n");
        return;
    }
    uint8_t packed[kPageRowsBytes];
    const int count = PackRows(rows, record->changeMap, packed);
    free(record->packedRows);
    record->packedRows = static_cast<uint8_t*>(malloc(count));
    if (record->packedRows)
        memcpy(record->packedRows, packed, count);
    else
        memset(record->changeMap, 0, sizeof record->changeMap);
}

void LoadPage(int page, int subPage, PageRows rows)
{
    StoreLock lock;
    memset(rows, ' ', kPageRowsBytes);
    const PageRecord* record = FindPage(page, subPage);
    if (!record) {
        LogPrintf("TezoApp: trying to decompress a not allocated page!!\n");
        return;
    }
    if (!record->packedRows)
        return;
    UnpackRows(record, rows);
}

void FreeEnhancement(EnhancementData* enhancement)
{
    if (!enhancement)
        return;
    free(enhancement->compositionLinks);
    for (uint8_t* packet : enhancement->x26Packets)
        free(packet);
    free(enhancement);
}

void ClearPageStore()
{
    StoreLock lock;
    teletextPid = -1;
    lastHeaderPage = -1;
    memset(pageStore.latestSubPage, kNoSubPage, sizeof pageStore.latestSubPage);
    memset(pageStore.names, 0, sizeof pageStore.names);
    memset(pageStore.links, 0, sizeof pageStore.links);
    memset(pageStore.headerClock, ' ', sizeof pageStore.headerClock);
    for (int magazine = 0; magazine <= 8; magazine++)
        currentPage[magazine] = currentSubPage[magazine] = -1;
    // Only entries in use are written, so the untouched part of the large index never
    // becomes resident memory.
    for (PageRecord*& entry : pageStore.records)
        if (entry) {
            FreeRecord(entry);
            entry = nullptr;
        }
    for (EnhancementData*& slot : pageStore.magazineEnhancement) {
        FreeEnhancement(slot);
        slot = nullptr;
    }
    LogPrintf("TezoApp: cache cleared\n");
}

void DumpRows(const PageRows rows)
{
    for (int row = 0; row < 23; row++) {
        LogPrintf("r=%d[", row);
        for (int column = 0; column < kRowBytes; column++)
            LogPrintf("%c", rows[row * kRowBytes + column]);
        LogPrintf("]\n");
    }
}
