// The teletext page cache: every page and subpage of the current stream, rows kept
// run-length packed, indexed directly by page number and subpage. One per process.
#pragma once
#include <cstdint>
#include <pthread.h>

const int kPageNumbers = 0x900;  // magazine 1-8 << 8 | tens << 4 | units; 0x000-0x0FF unused
const int kSubPages = 0x80;
const int kRowBytes = 40;
const int kPageRowsBytes = 920;   // rows 1-23
const int kChangeMapBytes = 115;  // one bit per cell of rows 1-23
const int kNameBytes = 13;
const uint8_t kNoSubPage = 0xFF;

// Rows 1-23 of a page, 40 bytes each, row r at (r - 1) * 40.
typedef uint8_t PageRows[kPageRowsBytes];

// PageRecord flags.
const uint32_t kFlagBoxed = 0x80000000u;     // C5 newsflash or C6 subtitle
const uint32_t kFlagSubtitle = 0x00800000u;  // C6 alone: subtitles, not newsflashes
const uint32_t kFlagNationalKnown = 0x40000000u;
const int kFlagNationalShift = 27;  // 3 bits
const int kFlagFunctionShift = 24;  // 3 bits
const uint32_t kFlagFunctionMask = 7u << kFlagFunctionShift;
const int kFunctionMagazineOrganisation = 6;

struct CompositionLink {
    uint16_t page;   // 0 = none
    uint16_t data;   // second triplet, bits 2-17
    uint16_t flags;  // bits 12-13 position in the packet, 14-15 first triplet bits 3 and 2
};
const int kCompositionLinks = 4;

struct EnhancementData {
    uint8_t* x26Packets[16];            // 13 triplets as received, indexed by designation
    CompositionLink* compositionLinks;  // kCompositionLinks entries
    uint16_t colourMap[16];             // 12-bit colours
    uint32_t pageFormat;
    uint32_t sidePanelColumns;  // bits 28-31
};
const int kX26PacketBytes = 39;

struct PageRecord {
    uint8_t (*extraRows)[kRowBytes];  // rows 24 and 25
    EnhancementData* enhancement;
    uint32_t flags;
    uint8_t headerText[24];  // header columns 8-31
    uint8_t* packedRows;     // one byte per bit set in changeMap
    uint8_t changeMap[kChangeMapBytes];
    // Bookkeeping of the memory budget: the record's place in the order of writing and
    // its own address, so the oldest can be dropped.
    uint16_t packedLength;  // bytes of packedRows (the map may have been erased)
    uint16_t page;
    uint8_t subPage;
    PageRecord* older;
    PageRecord* newer;
};

// What the store may hold: every record costs as much as it could ever grow to apart from
// its rows (header, rows 24-25, every enhancement part, allocation overhead), the rows cost
// their packed bytes. When a new record or a larger page would pass the budget, the records
// written least recently are dropped, except the selected page and each magazine's current
// page. Real services stay far below it; a corrupted stream cannot fill the box's memory.
const size_t kPageStoreBudgetBytes = 4u << 20;
const size_t kRecordCostBytes = sizeof(PageRecord) + 2 * kRowBytes + sizeof(EnhancementData) + 16 * kX26PacketBytes +
                                kCompositionLinks * sizeof(CompositionLink) + 21 * 16;

struct PageStoreUsage {
    int records;
    size_t bytes;  // records * kRecordCostBytes + packed bytes
};

struct PageStore {
    PageRecord* records[kPageNumbers * kSubPages];  // page * 0x80 + subpage
    uint8_t latestSubPage[kPageNumbers];
    EnhancementData* magazineEnhancement[9];  // X/29/0 of magazines 1-8
    uint16_t links[kPageNumbers][4];          // red, green, yellow, cyan
    uint8_t names[kPageNumbers][kNameBytes];
    uint8_t headerClock[8];
};

extern PageStore pageStore;
// Guards the record index and every record's changeMap and packedRows.
extern pthread_mutex_t pageStoreMutex;

// How often what the store holds for the selected page (any of its subpages) changed: a record
// made or dropped, rows stored that differ from those held, an erase. Moved under the store's
// lock; a reader that finds it as before, for the same page and subpage, would load the same
// rows as before.
uint32_t SelectedPageChanges();

// Record of (page, subpage) or null; no lock, so only a hint outside the reading thread.
PageRecord* FindPage(int page, int subPage);
bool HasPage(int page, int subPage);
// Subpage of the newest valid header of the page, kNoSubPage when none arrived.
int LatestSubPage(int page);
inline bool IsDecimalPage(int number)
{
    return (number & 0x0F) <= 9 && (number & 0xF0) <= 0x90;
}
// Whether the record holds rows as StorePage packed them: not new, not erased.
bool HoldsPackedRows(const PageRecord* record);

// The record of the magazine's current page and subpage, created when missing.
void AllocPage(int magazine);
void ErasePage(int page, int subPage);
// True when the record now holds the rows packed (false: no record, or no memory).
bool StorePage(int page, int subPage, const PageRows rows);
// A store of rows equal to those the record holds packed: the bytes stay as they are, only
// the record becomes the one written last. A missing record is logged as by StorePage.
void StoreUnchangedPage(int page, int subPage);
// True when the record holds exactly the rows loaded, packed, so that storing them
// unchanged would write what it holds already (false after an erase or before a store).
bool LoadPage(int page, int subPage, PageRows rows);
// Flags are written under the lock, so that another thread may read them with LoadFlaggedPages.
void SetPageFlags(PageRecord* record, uint32_t flags);

// A copy of a page with its flags, taken while the reading thread goes on.
struct FlaggedPage {
    int page;
    int subPage;
    uint32_t flags;
    PageRows rows;
};
// Copies the pages whose flags hold every bit of `flags`, at most `capacity` of them; returns
// how many were copied.
int LoadFlaggedPages(uint32_t flags, FlaggedPage* pages, int capacity);
void ClearPageStore();
void DumpRows(const PageRows rows);
void FreeEnhancement(EnhancementData* enhancement);
// Takes the store mutex.
PageStoreUsage GetPageStoreUsage();
