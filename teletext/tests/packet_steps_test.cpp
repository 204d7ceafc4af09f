// The reading thread's packet steps on packets built by the stream generator.
#include <gtest/gtest.h>

#include "teletext/decode.h"
#include "teletext/tests/feed_fixture.h"
#include "tools/ttxgen/encode.h"

namespace {

using ttxgen::Packet;

TEST_F(FeedTest, BlockWithPesHeaderSkipsTheHeaderSlot)
{
    ttxgen::HeaderSpec header;
    header.page = 0x150;
    const std::vector<uint8_t> pes = ttxgen::MakeTeletextPes(
        {ttxgen::MakeDataUnit(ttxgen::MakeHeader(header)), ttxgen::MakeDataUnit(ttxgen::MakeRow(1, 3, {'H', 'i'}))},
        90000);
    ASSERT_EQ(pes.size(), kBlockBytes);
    testing::internal::CaptureStderr();
    HandleTeletextBlock(pes.data(), &buffers);
    SendHeader(0x151);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(StoredRow(0x150, 0, 3), "Hi");
}

// One read brings what was queued: every whole block in it is handled. A failed read, or one
// that ends inside a block, is a read error and loses only the bytes past its last whole block.
TEST_F(FeedTest, AReadHandlesEveryWholeBlockItBrings)
{
    ttxgen::HeaderSpec header;
    header.page = 0x150;
    const auto row = [](int number, const std::string& text) {
        return ttxgen::MakeDataUnit(ttxgen::MakeRow(1, number, std::vector<uint8_t>(text.begin(), text.end())));
    };
    // Two blocks: the PES header, the page header and rows 20 and 21; then row 22.
    std::vector<uint8_t> data = ttxgen::MakeTeletextPes(
        {ttxgen::MakeDataUnit(ttxgen::MakeHeader(header)), row(20, "One"), row(21, "Two"), row(22, "Three")}, -1);
    ASSERT_EQ(data.size(), 2 * kBlockBytes);
    const std::vector<uint8_t> lost = row(23, "Lost");  // the start of a third block
    data.insert(data.end(), lost.begin(), lost.end());
    const struct {
        const char* what;
        ssize_t length;
        bool first, second;  // blocks handled
        const char* log;
    } cases[] = {
        {"two blocks", ssize_t(2 * kBlockBytes), true, true, ""},
        {"two blocks and part of a third", ssize_t(data.size()), true, true, "TezoApp: readerror\n"},
        {"a block and part of the next", ssize_t(kBlockBytes + 100), true, false, "TezoApp: readerror\n"},
        {"part of a block", 100, false, false, "TezoApp: readerror\n"},
        {"a failed read", -1, false, false, "TezoApp: readerror\n"},
    };
    selectedPage = 0x150;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testing::internal::CaptureStderr();
        ResetReception();
        testing::internal::GetCapturedStderr();
        memset(&buffers, 0, sizeof buffers);
        testing::internal::CaptureStderr();
        HandleTeletextRead(data.data(), c.length, &buffers);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.log);
        ASSERT_EQ(HasPage(0x150, 0), c.first);
        if (!c.first)
            continue;
        EXPECT_EQ(StoredRow(0x150, 0, 21), "Two");
        EXPECT_EQ(StoredRow(0x150, 0, 22), c.second ? "Three" : "");
        EXPECT_EQ(StoredRow(0x150, 0, 23), "");
    }
}

// The selected page keeps the PTS of the PES packet that last brought it, for the renderer to
// show it at; the pages of other PES packets leave it alone.
TEST_F(FeedTest, TheSelectedPageCarriesThePtsOfItsPes)
{
    const auto pesOf = [](int page, const char* text, int64_t pts) {
        ttxgen::HeaderSpec header;
        header.page = page;
        return ttxgen::MakeTeletextPes({ttxgen::MakeDataUnit(ttxgen::MakeHeader(header)),
                                        ttxgen::MakeDataUnit(ttxgen::MakeRow(page >> 8, 22, {uint8_t(text[0])}))},
                                       pts);
    };
    const int64_t wrapped = (int64_t(1) << 33) - 4;
    selectedPage = 0x150;
    EXPECT_EQ(selectedPagePts, kNoPagePts);
    const struct {
        const char* what;
        std::vector<uint8_t> pes;
        int64_t pts;  // of the selected page after it; -1: none
    } steps[] = {
        {"the selected page", pesOf(0x150, "a", 900000), 900000},
        {"another page leaves it", pesOf(0x151, "b", 990000), 900000},
        {"the selected page again, near the wrap", pesOf(0x150, "c", wrapped), wrapped},
        {"a PES without a PTS", pesOf(0x150, "d", -1), -1},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        for (size_t at = 0; at < step.pes.size(); at += kBlockBytes)
            HandleTeletextBlock(step.pes.data() + at, &buffers);
        EXPECT_EQ(UnpackPagePts(selectedPagePts), step.pts);
    }
    ResetReception();
    EXPECT_EQ(selectedPagePts, kNoPagePts);
}

TEST_F(FeedTest, UnitsOfOtherKindsOrLengthsAreSkippedSilently)
{
    struct Case {
        const char* what;
        uint8_t id;
        uint8_t length;
    } cases[] = {
        {"stuffing", 0xFF, 0x2C},
        {"teletext, short", 0x02, 0x2B},
        {"subtitle, long", 0x03, 0x2D},
        {"unknown id", 0x04, 0x2C},
    };
    for (const Case& c : cases) {
        SendHeader(0x150);
        std::vector<uint8_t> unit = ttxgen::MakeDataUnit(ttxgen::MakeRow(1, 2, {'X'}));
        unit[0] = c.id;
        unit[1] = c.length;
        testing::internal::CaptureStderr();
        HandleTeletextSlot(unit.data(), &buffers);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.what;
        SendHeader(0x151);
        EXPECT_EQ(StoredRow(0x150, 0, 2), "") << c.what;
    }
    // Both unit ids that carry teletext are taken.
    SendHeader(0x150);
    Send(ttxgen::MakeRow(1, 2, {'T'}), ttxgen::kUnitSubtitle);
    SendHeader(0x151);
    EXPECT_EQ(StoredRow(0x150, 0, 2), "T");
}

TEST_F(FeedTest, MagazineZeroIsFiledAsEight)
{
    SendHeader(0x889);  // goes out with magazine bits 0
    SendRow(8, 20, "eight");
    SendHeader(0x8FF);
    EXPECT_TRUE(HasPage(0x889, 0));
    EXPECT_FALSE(HasPage(0x089, 0));
    EXPECT_EQ(StoredRow(0x889, 0, 20), "eight");
}

TEST_F(FeedTest, RowsBeforeTheFirstHeaderAreDropped)
{
    SendRow(2, 4, "orphan");
    SendHeader(0x200);
    SendRow(2, 5, "kept");
    SendHeader(0x201);
    EXPECT_EQ(StoredRow(0x200, 0, 4), "");
    EXPECT_EQ(StoredRow(0x200, 0, 5), "kept");
}

TEST_F(FeedTest, TimeFillingHeaderClosesThePageAndDropsRows)
{
    SendHeader(0x150);
    SendRow(1, 1, "first");
    testing::internal::CaptureStderr();
    SendHeader(0x1FF);
    SendRow(1, 1, "filler");
    SendHeader(0x150);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(StoredRow(0x150, 0, 1), "first");
    EXPECT_FALSE(HasPage(0x1FF, 0));
}

// A weak signal's bit errors come by the thousand a minute: each kind is told once per
// reception, and again after the next one has begun.
TEST_F(FeedTest, EachKindOfBitErrorIsToldOncePerReception)
{
    ttxgen::HeaderSpec spec;
    spec.page = 0x150;
    ttxgen::Packet badPage = ttxgen::MakeHeader(spec);
    badPage[2] ^= 0x03;  // page units: two flipped bits
    ttxgen::Packet badAddress = ttxgen::MakeRow(1, 1, std::vector<uint8_t>(40, 'x'));
    badAddress[0] ^= 0x03;  // magazine and row address
    testing::internal::CaptureStderr();
    for (int i = 0; i < 3; i++) {
        Send(badPage);
        Send(badAddress);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "TezoApp: <Biterror in Page>\nTezoApp: <Biterror in Packet>\n");
    ResetReception();
    testing::internal::CaptureStderr();
    Send(badAddress);
    Send(badAddress);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "TezoApp: <Biterror in Packet>\n");
}

TEST_F(FeedTest, HeaderBitErrorsAreLoggedAndStopTheMagazine)
{
    struct Case {
        const char* what;
        int byte;  // header byte given an uncorrectable value
        const char* log;
        bool pageKnown;  // whether rows after it are still filed
    } cases[] = {
        {"magazine and row address", 0, "TezoApp: <Biterror in Packet>\n", true},
        {"page units", 2, "TezoApp: <Biterror in Page>\n", false},
        {"page tens", 3, "TezoApp: <Biterror in Page>\n", false},
        {"subcode S1", 4, "TezoApp: <Biterror in SubPage>\n", false},
        {"subcode S4", 7, "TezoApp: <Biterror in SubPage>\n", false},
        {"S3 is tested too", 6, "TezoApp: <Biterror in SubPage>\n", false},
    };
    for (const Case& c : cases) {
        ResetReception();
        SendHeader(0x150);
        SendRow(1, 1, "before");
        ttxgen::HeaderSpec spec;
        spec.page = 0x150;
        spec.subcode = 1;
        Packet bad = ttxgen::MakeHeader(spec);
        bad[c.byte] ^= 0x03;  // two flipped bits
        testing::internal::CaptureStderr();
        Send(bad);
        SendRow(1, 2, "after");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.log) << c.what;
        SendHeader(0x1FF);
        // The page sent before the bad header was stored when the header arrived.
        EXPECT_EQ(StoredRow(0x150, 0, 1), "before") << c.what;
        EXPECT_EQ(StoredRow(0x150, 0, 2), c.pageKnown ? "after" : "") << c.what;
        EXPECT_FALSE(HasPage(0x150, 1)) << c.what;
        if (c.byte == 2) {
            EXPECT_EQ(lastHeaderPage, 0x1FF);
        }
    }
}

TEST_F(FeedTest, SubPageFromTheSubcode)
{
    struct Case {
        int page;
        unsigned subcode;
        int subPage;
    } cases[] = {
        {0x150, 0x25, 0x25},    // decimal: S2 << 4 | S1
        {0x1F0, 0x25, 0x05},    // hex page: S1 only
        {0x199, 0x3F7F, 0x7F},  // S3 and S4 do not count
        {0x150, 0x0A, 0x0A},
    };
    for (const Case& c : cases) {
        SendHeader(c.page, c.subcode);
        EXPECT_TRUE(HasPage(c.page, c.subPage)) << std::hex << c.page << " " << c.subcode;
        EXPECT_EQ(LatestSubPage(c.page), c.subPage);
        EXPECT_EQ(currentSubPage[1], c.subPage);
    }
}

TEST_F(FeedTest, EraseBitBlanksThePageBeforeItsRowsArrive)
{
    SendHeader(0x150);
    SendRow(1, 1, "one");
    SendRow(1, 2, "two");
    SendHeader(0x1FF);

    SendHeader(0x150);  // without C4: rows not sent again keep their text
    SendRow(1, 2, "TWO");
    SendHeader(0x1FF);
    EXPECT_EQ(StoredRow(0x150, 0, 1), "one");
    EXPECT_EQ(StoredRow(0x150, 0, 2), "TWO");

    SendHeader(0x150, 0, true);
    EXPECT_EQ(StoredRow(0x150, 0, 1), "");  // blank in the store at once
    SendRow(1, 3, "three");
    SendHeader(0x1FF);
    EXPECT_EQ(StoredRow(0x150, 0, 1), "");  // and in the magazine's buffer
    EXPECT_EQ(StoredRow(0x150, 0, 2), "");
    EXPECT_EQ(StoredRow(0x150, 0, 3), "three");
}

TEST_F(FeedTest, SelectedPageIsStoredAfterEveryPacketAndFollowsItsSubPage)
{
    selectedPage = 0x888;
    SendHeader(0x888, 0x01);
    EXPECT_EQ(displayedSubPage, 1);
    SendRow(8, 20, "first line");
    EXPECT_EQ(StoredRow(0x888, 1, 20), "first line");
    SendRow(8, 22, "second line");
    EXPECT_EQ(StoredRow(0x888, 1, 22), "second line");

    SendHeader(0x888, 0x02);
    EXPECT_EQ(displayedSubPage, 2);
    SendHeader(0x150);  // another magazine leaves the displayed subpage alone
    EXPECT_EQ(displayedSubPage, 2);

    // A page that is not selected waits for its next header.
    SendRow(1, 5, "later");
    EXPECT_EQ(StoredRow(0x150, 0, 5), "");
}

TEST_F(FeedTest, RowsAreDecodedByThePageKind)
{
    // A hex page keeps the bytes as received, parity bit included.
    SendHeader(0x1A0);
    SendRow(1, 1, "A");
    // A magazine organisation table is Hamming 8/4 coded.
    SendHeader(0x1FE);
    Send(ttxgen::MakeCodedRow(1, 1, {ttxgen::EncodeHamming84(7), 0x01}));
    // A decimal page shows a parity error as a space.
    SendHeader(0x100);
    Packet row = ttxgen::MakeRow(1, 1, {'a', 'b', 'c'});
    row[3] ^= 0x01;
    Send(row);
    SendHeader(0x1FF);

    PageRows rows;
    LoadPage(0x1A0, 0, rows);
    EXPECT_EQ(rows[0], ttxgen::EncodeOddParity('A'));
    LoadPage(0x1FE, 0, rows);
    EXPECT_EQ(rows[0], 7);
    EXPECT_EQ(rows[1], 0xFF);
    EXPECT_EQ((FindPage(0x1FE, 0)->flags >> kFlagFunctionShift) & 7, 6u);
    EXPECT_EQ(StoredRow(0x100, 0, 1), "a c");
}

TEST_F(FeedTest, HeaderControlBitsAndTextGoIntoTheRecord)
{
    ttxgen::HeaderSpec spec;
    spec.page = 0x888;
    spec.subtitle = true;
    spec.national = 4;  // French
    spec.text = "        Teletext 888       12:34:56";
    Send(ttxgen::MakeHeader(spec));
    const PageRecord* record = FindPage(0x888, 0);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->flags, kFlagBoxed | kFlagSubtitle | kFlagNationalKnown | 4u << kFlagNationalShift);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(record->headerText), 24), spec.text.substr(0, 24));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(pageStore.headerClock), 8), spec.text.substr(24, 8));

    spec.subtitle = false;
    spec.newsflash = true;  // boxed too, but no subtitle
    Send(ttxgen::MakeHeader(spec));
    EXPECT_EQ(record->flags, kFlagBoxed | kFlagNationalKnown | 4u << kFlagNationalShift);

    spec.newsflash = false;
    Packet packet = ttxgen::MakeHeader(spec);
    packet[9] ^= 0x03;  // C11-C14 unreadable: the national option stays
    testing::internal::CaptureStderr();
    Send(packet);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "TezoApp: <Biterror in CountryFlags>\n");
    EXPECT_EQ(record->flags, kFlagNationalKnown | 4u << kFlagNationalShift);
}

TEST_F(FeedTest, RowsTwentyFourAndTwentyFiveLiveInTheRecord)
{
    SendHeader(0x150);
    SendRow(1, 24, "Index");
    SendRow(1, 25, "More");
    const PageRecord* record = FindPage(0x150, 0);
    ASSERT_NE(record->extraRows, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(record->extraRows[0]), 5), "Index");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(record->extraRows[1]), 4), "More");
}

}  // namespace
