// The page store: direct index of page records, run-length packing of rows, and the
// one mutex that lets the render thread load a page while the reading thread stores it.
#include "teletext/page_store.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "platform/log.h"
#include "teletext/acquisition.h"

PageStore pageStore;
pthread_mutex_t pageStoreMutex = PTHREAD_MUTEX_INITIALIZER;

namespace {

// Records in the order they were last written (allocated or stored), and what they cost;
// guarded by the store mutex like the index.
struct WriteOrder {
    PageRecord* oldest;
    PageRecord* newest;
    int records;
    size_t packedBytes;
    bool budgetReported;
};
WriteOrder writeOrder;
std::atomic<uint32_t> selectedPageChanges{0};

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

// For each pattern of marks of a group of eight cells, where each cell's character is, counted
// from the group's first packed character: the marked cells up to the cell, less one (-1 for the
// character before the group, which unmarked leading cells repeat).
struct MarkOffsets {
    int8_t of[256][8];
};

constexpr MarkOffsets CountMarkOffsets()
{
    MarkOffsets offsets = {};
    for (int marks = 0; marks < 256; marks++) {
        int count = 0;
        for (int bit = 0; bit < 8; bit++) {
            count += (marks >> (7 - bit)) & 1;
            offsets.of[marks][bit] = int8_t(count - 1);
        }
    }
    return offsets;
}

constexpr MarkOffsets kMarkOffsets = CountMarkOffsets();

// A group of mixed cells is eight table lookups, no branch for each cell. Leading unmarked cells
// take the packed character before the group: there is one, since a map that marks anything
// marks cell 0 (PackRows does; an erase clears the whole map).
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
        if (marks == 0xFF) {  // text: every cell differs from the one before
            memcpy(cells, record->packedRows + k, 8);
            k += 8;
            c = cells[7];
            continue;
        }
        const uint8_t* from = record->packedRows + k;
        const int8_t* offsets = kMarkOffsets.of[marks];
        for (int bit = 0; bit < 8; bit++)
            cells[bit] = from[offsets[bit]];
        k += offsets[7] + 1;
        c = cells[7];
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

void Unlink(PageRecord* record)
{
    (record->older ? record->older->newer : writeOrder.oldest) = record->newer;
    (record->newer ? record->newer->older : writeOrder.newest) = record->older;
    record->older = record->newer = nullptr;
}

void LinkNewest(PageRecord* record)
{
    record->older = writeOrder.newest;
    record->newer = nullptr;
    (writeOrder.newest ? writeOrder.newest->newer : writeOrder.oldest) = record;
    writeOrder.newest = record;
}

size_t UsedBytes()
{
    return size_t(writeOrder.records) * kRecordCostBytes + writeOrder.packedBytes;
}

// The display's page and the pages the magazines are filling stay: the reading thread goes
// on writing into the latter, the render thread reads the former.
bool IsInUse(const PageRecord* record)
{
    if (record->page == selectedPage.load(std::memory_order_relaxed))
        return true;
    for (int magazine = 1; magazine <= 8; magazine++)
        if (record->page == currentPage[magazine] && record->subPage == currentSubPage[magazine])
            return true;
    return false;
}

// Called with the mutex held, for a change of what the record reads as.
void CountChange(const PageRecord* record)
{
    if (record->page == selectedPage.load(std::memory_order_relaxed))
        selectedPageChanges.fetch_add(1, std::memory_order_release);
}

void FreeRecord(PageRecord* record)
{
    free(record->extraRows);
    FreeEnhancement(record->enhancement);
    free(record->packedRows);
    free(record);
}

void DropRecord(PageRecord* record)
{
    CountChange(record);
    Unlink(record);
    IndexEntry(record->page, record->subPage) = nullptr;
    writeOrder.records--;
    writeOrder.packedBytes -= record->packedLength;
    FreeRecord(record);
}

// Called with the mutex held, after a record was added or grew.
void KeepWithinBudget()
{
    PageRecord* candidate = writeOrder.oldest;
    while (UsedBytes() > kPageStoreBudgetBytes && candidate != nullptr) {
        PageRecord* next = candidate->newer;
        if (!IsInUse(candidate)) {
            if (!writeOrder.budgetReported) {
                LogPrintf("TezoApp: page cache full, dropping the oldest pages\n");
                writeOrder.budgetReported = true;
            }
            DropRecord(candidate);
        }
        candidate = next;
    }
}

void MarkWritten(PageRecord* record)
{
    Unlink(record);
    LinkNewest(record);
    KeepWithinBudget();
}

bool HasMagazinePage(int magazine)
{
    return magazine >= 1 && magazine <= 8 && IsValidAddress(currentPage[magazine], currentSubPage[magazine]);
}

}  // namespace

uint32_t SelectedPageChanges()
{
    return selectedPageChanges.load(std::memory_order_acquire);
}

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

bool HoldsPackedRows(const PageRecord* record)
{
    // Packing always marks cell 0: a map without it is new or erased.
    return record->packedRows != nullptr && (record->changeMap[0] & 0x80) != 0;
}

void AllocPage(int magazine)
{
    if (!HasMagazinePage(magazine) || HasPage(currentPage[magazine], currentSubPage[magazine]))
        return;
    PageRecord* record = static_cast<PageRecord*>(malloc(sizeof(PageRecord)));
    if (!record)
        return;
    record->packedRows = nullptr;
    record->packedLength = 0;
    record->page = uint16_t(currentPage[magazine]);
    record->subPage = uint8_t(currentSubPage[magazine]);
    StoreLock lock;
    InitialiseRecord(record);
    IndexEntry(currentPage[magazine], currentSubPage[magazine]) = record;
    CountChange(record);
    LinkNewest(record);
    writeOrder.records++;
    KeepWithinBudget();
}

void ErasePage(int page, int subPage)
{
    if (!IsValidAddress(page, subPage))
        return;
    StoreLock lock;
    PageRecord* record = IndexEntry(page, subPage);
    if (!record || !HoldsPackedRows(record))
        return;
    memset(record->changeMap, 0, sizeof record->changeMap);
    CountChange(record);
}

bool StorePage(int page, int subPage, const PageRows rows)
{
    StoreLock lock;
    PageRecord* record = FindPage(page, subPage);
    if (!record) {
        LogPrintf("TezoApp: Trying to compress a not allocated page!!\n");
        return false;
    }
    uint8_t changeMap[kChangeMapBytes];
    uint8_t packed[kPageRowsBytes];
    const int count = PackRows(rows, changeMap, packed);
    // The rows it holds already: nothing a reader would see changes, and the bytes stay.
    if (HoldsPackedRows(record) && count == record->packedLength &&
        memcmp(changeMap, record->changeMap, kChangeMapBytes) == 0 && memcmp(packed, record->packedRows, count) == 0) {
        MarkWritten(record);
        return true;
    }
    CountChange(record);
    memcpy(record->changeMap, changeMap, kChangeMapBytes);
    free(record->packedRows);
    writeOrder.packedBytes -= record->packedLength;
    record->packedRows = static_cast<uint8_t*>(malloc(count));
    if (record->packedRows) {
        memcpy(record->packedRows, packed, count);
        record->packedLength = uint16_t(count);
    } else {
        memset(record->changeMap, 0, sizeof record->changeMap);
        record->packedLength = 0;
    }
    writeOrder.packedBytes += record->packedLength;
    MarkWritten(record);
    return record->packedRows != nullptr;
}

void StoreUnchangedPage(int page, int subPage)
{
    StoreLock lock;
    PageRecord* record = FindPage(page, subPage);
    if (!record) {
        LogPrintf("TezoApp: Trying to compress a not allocated page!!\n");
        return;
    }
    MarkWritten(record);
}

bool LoadPage(int page, int subPage, PageRows rows)
{
    StoreLock lock;
    const PageRecord* record = FindPage(page, subPage);
    if (!record) {
        memset(rows, ' ', kPageRowsBytes);
        LogPrintf("TezoApp: trying to decompress a not allocated page!!\n");
        return false;
    }
    if (!HoldsPackedRows(record)) {  // new, or erased: blank
        memset(rows, ' ', kPageRowsBytes);
        return false;
    }
    UnpackRows(record, rows);
    return true;
}

void SetPageFlags(PageRecord* record, uint32_t flags)
{
    StoreLock lock;
    record->flags = flags;
}

int LoadFlaggedPages(uint32_t flags, FlaggedPage* pages, int capacity)
{
    StoreLock lock;
    int count = 0;
    for (const PageRecord* record = writeOrder.oldest; record != nullptr && count < capacity; record = record->newer) {
        if ((record->flags & flags) != flags)
            continue;
        FlaggedPage& copy = pages[count++];
        copy.page = record->page;
        copy.subPage = record->subPage;
        copy.flags = record->flags;
        if (record->packedRows)
            UnpackRows(record, copy.rows);
        else
            memset(copy.rows, ' ', kPageRowsBytes);
    }
    return count;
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
    memset(pageStore.latestSubPage, kNoSubPage, sizeof pageStore.latestSubPage);
    memset(pageStore.names, 0, sizeof pageStore.names);
    memset(pageStore.links, 0, sizeof pageStore.links);
    memset(pageStore.headerClock, ' ', sizeof pageStore.headerClock);
    // Every record is in the write order: only the index entries in use are touched, so the
    // untouched part of the large index never becomes resident memory.
    while (writeOrder.oldest != nullptr)
        DropRecord(writeOrder.oldest);
    for (EnhancementData*& slot : pageStore.magazineEnhancement) {
        FreeEnhancement(slot);
        slot = nullptr;
    }
    writeOrder = WriteOrder();
    LogPrintf("TezoApp: cache cleared\n");
}

PageStoreUsage GetPageStoreUsage()
{
    StoreLock lock;
    return {writeOrder.records, UsedBytes()};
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
