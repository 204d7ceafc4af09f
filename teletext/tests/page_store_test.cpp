// The page store: run-length packing, loading, unchanged stores, erasing, clearing and the row dump.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

#include "teletext/acquisition.h"
#include "teletext/page_store.h"

namespace {

// The store and the reception state are shared globals. Each test therefore starts and ends with
// ResetReception, and begins with one allocated but never stored record, 0x150/3.
class PageStoreTest : public testing::Test {
protected:
    void SetUp() override
    {
        ResetReception();
        // AllocPage takes only a magazine and allocates the record named by that magazine's
        // currentPage and currentSubPage, so both must be set before the call.
        currentPage[1] = 0x150;
        currentSubPage[1] = 3;
        AllocPage(1);
        ASSERT_TRUE(HasPage(0x150, 3));
    }
    void TearDown() override { ResetReception(); }

    // Sums the set bits of the record's change map. The packing tests expect exactly one bit per
    // packed byte, with each bit marking a cell that starts a run.
    static int MarkedCells(int page, int subPage)
    {
        int count = 0;
        for (uint8_t byte : FindPage(page, subPage)->changeMap)
            count += __builtin_popcount(byte);
        return count;
    }
};

// Repeats the pattern cyclically over every cell, so "AB" gives ABAB… to the end. The pattern must
// not be empty, because its size is the modulus.
void Fill(PageRows rows, const std::string& pattern)
{
    for (int i = 0; i < kPageRowsBytes; i++)
        rows[i] = uint8_t(pattern[size_t(i) % pattern.size()]);
}

// Each case fills the rows with a repeating pattern, stores it and expects one change-map bit per
// run start. "AB" makes all 920 cells start a run. "XXXYYY" starts runs at cells 0, 3, … 918,
// which is 306 + 1 = 307. Loading must then give back the exact bytes that were stored.
TEST_F(PageStoreTest, StoresRunsAndLoadsThemBack)
{
    struct Case {
        const char* what;
        std::string pattern;
        // The number of change-map bits, and so of packed bytes, expected for this pattern.
        int packedBytes;
    } cases[] = {
        {"all spaces: one byte, cell 0 only", " ", 1},
        {"cell 0 marked even when not a space", "A", 1},
        {"every cell differs from the one before", "AB", 920},
        {"runs of three", "XXXYYY", 920 / 3 + 1},
    };
    for (const Case& c : cases) {
        PageRows in, out;
        Fill(in, c.pattern);
        EXPECT_TRUE(StorePage(0x150, 3, in)) << c.what;
        EXPECT_EQ(MarkedCells(0x150, 3), c.packedBytes) << c.what;
        EXPECT_TRUE(LoadPage(0x150, 3, out)) << c.what << ": the rows loaded are the record's, packed";
        EXPECT_EQ(0, memcmp(in, out, kPageRowsBytes)) << c.what;
    }
}

// Cells 900 to 919 form one run starting at 900 with no later change. The load must repeat '='
// through the last cell rather than padding the rest with spaces.
TEST_F(PageStoreTest, TrailingRepeatsLoadAsThemselvesNotSpaces)
{
    PageRows in, out;
    memset(in, ' ', sizeof in);
    memset(in + 900, '=', 20);  // the last cells equal the one before them
    StorePage(0x150, 3, in);
    LoadPage(0x150, 3, out);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out) + 900, 20), std::string(20, '='));
}

TEST_F(PageStoreTest, ErasedOrNeverStoredPagesLoadAsSpaces)
{
    PageRows in, out;
    const std::string spaces(kPageRowsBytes, ' ');
    // Pre-filling with 'x' proves that LoadPage writes every byte when it reports no rows.
    memset(out, 'x', sizeof out);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(LoadPage(0x150, 3, out));  // exists, never stored
    // A record that exists but was never stored is not an error, so nothing is logged.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), kPageRowsBytes), spaces);

    Fill(in, "Subtitle");
    StorePage(0x150, 3, in);
    ErasePage(0x150, 3);
    EXPECT_FALSE(LoadPage(0x150, 3, out)) << "storing spaces would change an erased record";
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), kPageRowsBytes), spaces);
}

// StoreUnchangedPage must keep the packed buffer and the byte count as they are, and only move the
// record to the newest end of the write-order list.
TEST_F(PageStoreTest, UnchangedStoreKeepsTheBytesAndMovesTheRecordToNewest)
{
    currentPage[2] = 0x250;
    currentSubPage[2] = 0;
    AllocPage(2);  // written after 0x150/3
    PageRows rows;
    Fill(rows, "Subtitle");
    ASSERT_TRUE(StorePage(0x150, 3, rows));
    ASSERT_TRUE(StorePage(0x250, 0, rows));
    // The record pointer is held across the call, so the record must stay where it is when it is
    // only moved in the list.
    const PageRecord* record = FindPage(0x150, 3);
    const uint8_t* packed = record->packedRows;
    const PageStoreUsage before = GetPageStoreUsage();
    StoreUnchangedPage(0x150, 3);
    EXPECT_EQ(record->packedRows, packed);
    EXPECT_EQ(record->newer, nullptr);
    EXPECT_EQ(record->older, FindPage(0x250, 0));
    EXPECT_EQ(GetPageStoreUsage().bytes, before.bytes);
}

// 0x151/0 was never allocated. Both store calls log the same compress message. The load logs a
// decompress message and still fills the rows with spaces. None of the three calls creates the
// record.
TEST_F(PageStoreTest, MissingRecordsAreLoggedAndLeftAlone)
{
    PageRows rows;
    Fill(rows, "abc");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(StorePage(0x151, 0, rows));
    StoreUnchangedPage(0x151, 0);
    EXPECT_FALSE(LoadPage(0x151, 0, rows));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "TezoApp: Trying to compress a not allocated page!!\n"
              "TezoApp: Trying to compress a not allocated page!!\n"
              "TezoApp: trying to decompress a not allocated page!!\n");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(rows), kPageRowsBytes), std::string(kPageRowsBytes, ' '));
    EXPECT_FALSE(HasPage(0x151, 0));
}

// The render thread loads the selected page only when this count moved: every change of what it
// would load (any subpage of the page) must move it, and nothing else should.
TEST_F(PageStoreTest, ChangeCountMovesWithEveryChangeOfTheSelectedPageOnly)
{
    selectedPage = 0x150;
    PageRows subtitle, other;
    Fill(subtitle, "Subtitle");
    Fill(other, "Other words");
    // The magazine is the page's top digit, for example 0x250 >> 8 = 2.
    const auto newRecord = [](int page, int subPage) {
        currentPage[page >> 8] = page;
        currentSubPage[page >> 8] = subPage;
        AllocPage(page >> 8);
    };
    const struct {
        const char* what;
        std::function<void()> step;
        bool counted;
    } steps[] = {
        {"rows stored", [&] { StorePage(0x150, 3, subtitle); }, true},
        {"the same rows stored again", [&] { StorePage(0x150, 3, subtitle); }, false},
        {"stored unchanged", [] { StoreUnchangedPage(0x150, 3); }, false},
        {"loaded",
         [] {
             PageRows rows;
             LoadPage(0x150, 3, rows);
         },
         false},
        {"other rows stored", [&] { StorePage(0x150, 3, other); }, true},
        {"another page made", [&] { newRecord(0x250, 0); }, false},
        {"another page's rows stored", [&] { StorePage(0x250, 0, other); }, false},
        {"another page erased", [] { ErasePage(0x250, 0); }, false},
        {"another subpage made", [&] { newRecord(0x150, 4); }, true},
        {"that subpage's rows stored", [&] { StorePage(0x150, 4, subtitle); }, true},
        {"erased", [] { ErasePage(0x150, 3); }, true},
        {"erased again", [] { ErasePage(0x150, 3); }, false},
        {"the rows it held before the erase stored", [&] { StorePage(0x150, 3, other); }, true},
        {"the store cleared", [] { ResetReception(); }, true},
        {"the empty store cleared", [] { ResetReception(); }, false},
    };
    // The erase and clear steps log, so stderr is captured to keep the output quiet. Only whether
    // the count moved is checked, not by how much.
    testing::internal::CaptureStderr();
    for (const auto& s : steps) {
        // Each step is judged on its own, from the count just before it ran.
        const uint32_t before = SelectedPageChanges();
        s.step();
        EXPECT_EQ(SelectedPageChanges() != before, s.counted) << s.what;
    }
    testing::internal::GetCapturedStderr();
}

// The on-air search copies the pages that carry a flag, with their rows, and never more than
// it has room for.
TEST_F(PageStoreTest, FlaggedPagesAreCopiedWithTheirRows)
{
    PageRows rows;
    Fill(rows, "Subtitle");
    StorePage(0x150, 3, rows);
    // Several flags are set at once, and the copy must report the whole flag word, not only the
    // searched bit.
    SetPageFlags(FindPage(0x150, 3), kFlagSubtitle | kFlagNationalKnown);
    currentPage[2] = 0x251;
    currentSubPage[2] = 0;
    AllocPage(2);  // flagged, never stored: blank rows
    SetPageFlags(FindPage(0x251, 0), kFlagSubtitle);
    currentPage[3] = 0x352;
    currentSubPage[3] = 0;
    AllocPage(3);
    // This record carries only kFlagBoxed, so a search for kFlagSubtitle must leave it out.
    SetPageFlags(FindPage(0x352, 0), kFlagBoxed);

    FlaggedPage pages[3];
    // Two of the three records carry kFlagSubtitle. They come back in the order they were
    // allocated.
    ASSERT_EQ(LoadFlaggedPages(kFlagSubtitle, pages, 3), 2);
    EXPECT_EQ(pages[0].page, 0x150);
    EXPECT_EQ(pages[0].subPage, 3);
    EXPECT_EQ(pages[0].flags, kFlagSubtitle | kFlagNationalKnown);
    EXPECT_EQ(0, memcmp(pages[0].rows, rows, kPageRowsBytes));
    EXPECT_EQ(pages[1].page, 0x251);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(pages[1].rows), kPageRowsBytes), std::string(kPageRowsBytes, ' '));
    // With room for one, only one is copied, even though two match.
    EXPECT_EQ(LoadFlaggedPages(kFlagSubtitle, pages, 1), 1);
    // No record carries both bits, so a mask matches only a record that has every bit of it.
    EXPECT_EQ(LoadFlaggedPages(kFlagSubtitle | kFlagBoxed, pages, 3), 0);
}

TEST_F(PageStoreTest, ClearEmptiesEverythingAndResetsReception)
{
    PageRows rows;
    Fill(rows, "abc");
    StorePage(0x150, 3, rows);
    // Fills in every kind of reception state so the clear can be checked on each.
    pageStore.latestSubPage[0x150] = 3;
    pageStore.links[0x150][0] = 0x151;
    teletextPid = 0x42C;
    lastHeaderPage = 0x150;
    selectedPage = 0x150;
    displayedSubPage = 3;

    testing::internal::CaptureStderr();
    ResetReception();
    LoadPage(0x150, 3, rows);
    // The clear logs once. Then the load finds the record gone and logs the decompress message.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "TezoApp: cache cleared\nTezoApp: trying to decompress a not allocated page!!\n");
    EXPECT_FALSE(HasPage(0x150, 3));
    for (int page = 0; page < kPageNumbers; page++)
        ASSERT_EQ(LatestSubPage(page), kNoSubPage) << page;
    EXPECT_EQ(pageStore.links[0x150][0], 0);
    EXPECT_EQ(teletextPid, -1);
    EXPECT_EQ(lastHeaderPage, -1);
    EXPECT_EQ(currentPage[1], -1);
    EXPECT_EQ(currentSubPage[1], -1);
    EXPECT_EQ(selectedPage, 0x150);  // the display's choice survives
    EXPECT_EQ(displayedSubPage, 3);
}

TEST_F(PageStoreTest, DumpWritesRowsZeroToTwentyTwoAsTheyAre)
{
    PageRows rows;
    memset(rows, ' ', sizeof rows);
    rows[0] = 0x0D;  // control codes go out unchanged
    // 22 * 40 + 39 = 919, the last cell of row 22 and the last byte of the rows. This shows that
    // the dump reaches the very end.
    rows[22 * 40 + 39] = 'Z';
    testing::internal::CaptureStderr();
    DumpRows(rows);
    const std::string dump = testing::internal::GetCapturedStderr();
    std::string expected;
    for (int row = 0; row < 23; row++) {
        std::string text(reinterpret_cast<char*>(rows) + row * 40, 40);
        expected += "r=" + std::to_string(row) + "[" + text + "]\n";
    }
    EXPECT_EQ(dump, expected);
}

// A corrupted stream names a new page or subpage with nearly every header. The store must
// stay within its budget by dropping the pages written least recently, never the page on
// display, and say so once.
TEST(PageStoreBudget, FloodDropsTheLeastRecentlyWrittenPagesOnly)
{
    // This test uses no fixture, so it resets the global state itself.
    ResetReception();
    selectedPage = 0x888;
    PageRows rows, loaded;
    // Allocates through the page's magazine, as the header step would, then stores the pattern as
    // that record's rows.
    const auto allocAndStore = [&rows](int page, int subPage, const std::string& pattern) {
        const int magazine = page >> 8;
        currentPage[magazine] = page;
        currentSubPage[magazine] = subPage;
        AllocPage(magazine);
        Fill(rows, pattern);
        StorePage(page, subPage, rows);
    };
    allocAndStore(0x888, 0, "Subtitle on display");
    allocAndStore(0x150, 0, "Kept fresh");
    allocAndStore(0x151, 0, "Written once");

    testing::internal::CaptureStderr();
    int written = 0;
    size_t peak = 0;
    // Skips low bytes above 0x99 and the three pages set up before. Their fate is checked after
    // the flood.
    for (int page = 0x100; page < 0x900; page++) {
        if ((page & 0xFF) > 0x99 || page == 0x888 || page == 0x150 || page == 0x151)
            continue;
        // Every ninth subpage is written. For the last page, 0x899, the last one written is 0x7E,
        // which is later expected to survive as the newest.
        for (int subPage = 0; subPage < kSubPages; subPage += 9, written++) {
            // Every cell differs from the one before: the largest packed form.
            allocAndStore(page, subPage, std::to_string(page * kSubPages + subPage) + "#");
            if (written % 50 == 0) {  // stored again, but no magazine's current page
                Fill(rows, "Kept fresh");
                StorePage(0x150, 0, rows);
            }
            // The peak is sampled after every write, so even a brief overshoot of the budget would
            // be caught.
            peak = std::max(peak, GetPageStoreUsage().bytes);
        }
    }
    const std::string log = testing::internal::GetCapturedStderr();

    const PageStoreUsage usage = GetPageStoreUsage();
    EXPECT_LE(peak, kPageStoreBudgetBytes);
    // Dropping stops at the budget: it is used, not emptied.
    EXPECT_GT(usage.bytes, kPageStoreBudgetBytes - kRecordCostBytes - kPageRowsBytes);
    EXPECT_LT(usage.records, written / 2);
    // The whole flood logs the drop just once.
    EXPECT_EQ(log, "TezoApp: page cache full, dropping the oldest pages\n");

    // 0x888 is the selected page. It was written first, yet it survives with its rows intact.
    ASSERT_TRUE(HasPage(0x888, 0));
    LoadPage(0x888, 0, loaded);
    Fill(rows, "Subtitle on display");
    EXPECT_EQ(0, memcmp(rows, loaded, kPageRowsBytes));
    EXPECT_TRUE(HasPage(0x150, 0));
    // 0x151 was written once before the flood and never again, so it is among the first dropped.
    // 0x150 was rewritten every 50th write and stays.
    EXPECT_FALSE(HasPage(0x151, 0));
    EXPECT_FALSE(HasPage(0x100, 0));
    EXPECT_TRUE(HasPage(0x899, 0x7E));  // the newest

    testing::internal::CaptureStderr();
    ResetReception();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(GetPageStoreUsage().records, 0);
    EXPECT_EQ(GetPageStoreUsage().bytes, 0u);
}

TEST(PageNumbers, DecimalPages)
{
    struct Case {
        int number;
        bool decimal;
    } cases[] = {{0x199, true}, {0x1A0, false}, {0x8FE, false}, {0x899, true}, {0x19A, false}, {0x2100, true}};
    for (const Case& c : cases)
        EXPECT_EQ(IsDecimalPage(c.number), c.decimal) << std::hex << c.number;
}

}  // namespace
