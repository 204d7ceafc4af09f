// The reference model of the page store and packet steps: the straightforward first
// implementation (every row marks its page changed, every store repacks, every header
// unpacks), kept to check the faster one against. Same record layout, state of its own; it
// logs like the production code, each kind of bit error once per reception.
#pragma once
#include <atomic>
#include <cstdint>
#include <pthread.h>

#include "teletext/page_store.h"

namespace reference_model {

struct MagazineBuffers {
    PageRows rows[9];
    bool changed[9];  // rows arrived since the page was loaded
};

extern PageStore pageStore;
extern pthread_mutex_t pageStoreMutex;
extern std::atomic<int> teletextPid;
extern std::atomic<int> selectedPage;
extern std::atomic<int> displayedSubPage;
extern int lastHeaderPage;
extern int currentPage[9];
extern int currentSubPage[9];
// Every function of the copies that works on the model's state is declared here first, so
// that none of their calls reaches the production function of the same name. Freeing an
// enhancement block, decoding a page format and setting a record's flags work on what they
// are given: the model uses the production functions.
PageRecord* FindPage(int page, int subPage);
bool HasPage(int page, int subPage);
bool IsDecimalPage(int number);
void AllocPage(int magazine);
void ErasePage(int page, int subPage);
void StorePage(int page, int subPage, const PageRows rows);
void LoadPage(int page, int subPage, PageRows rows);
void ClearPageStore();
PageStoreUsage GetPageStoreUsage();
// The record written least recently; the others follow through `newer`.
const PageRecord* OldestRecord();

int HandlePacket26(const uint8_t* packet, int magazine);
int HandlePacket27(const uint8_t* packet, int magazine);
int HandlePacket28(const uint8_t* packet, int magazine);

void LogBitError(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ForgetBitErrors();
void LogPageFormatDamage(int damage, int stop, int pending);

void HandleTeletextBlock(const uint8_t* block, MagazineBuffers* buffers);
void HandleTeletextSlot(const uint8_t* slot, MagazineBuffers* buffers);

}  // namespace reference_model
