// Enhancement and link packets: X/26 copies, editorial links and their labels,
// composition links, page format and colour map of X/28/0 and X/29/0.
#include <gtest/gtest.h>

#include <cstring>

#include "teletext/bit_error_log.h"
#include "teletext/tests/feed_fixture.h"

namespace {

using ttxgen::MakeTripletPacket;
using ttxgen::Packet;

std::string Name(int page)
{
    return std::string(reinterpret_cast<const char*>(pageStore.names[page]));
}

TEST_F(FeedTest, EditorialLinksAndRow24Labels)
{
    SendHeader(0x150);
    std::vector<uint8_t> row24 = {0x07, 'I', 'n', 'd', 'e', 'x', 0x06, 'N', 'e', 'x', 't'};
    Send(ttxgen::MakeRow(1, 24, row24));
    Send(ttxgen::MakeEditorialLinks(1, {0x151, 0x160, 0x200, 0x888}));
    EXPECT_EQ(pageStore.links[0x150][0], 0x151);
    EXPECT_EQ(pageStore.links[0x150][1], 0x160);
    EXPECT_EQ(pageStore.links[0x150][2], 0x200);
    EXPECT_EQ(pageStore.links[0x150][3], 0x888);  // magazine 8, sent relative to magazine 1
    EXPECT_EQ(Name(0x888), "Next");
    EXPECT_EQ(Name(0x200), "Index");
    EXPECT_EQ(pageStore.names[0x888][4], 0);
    EXPECT_EQ(Name(0x151), "");  // the red and green links take no label

    // A link to page FF (no link) or to hex digits leaves the entry as it was.
    Send(ttxgen::MakeEditorialLinks(1, {0x1FF, 0x1A0, 0x201, 0x889}));
    EXPECT_EQ(pageStore.links[0x150][0], 0x151);
    EXPECT_EQ(pageStore.links[0x150][1], 0x160);
    EXPECT_EQ(pageStore.links[0x150][2], 0x201);
    EXPECT_EQ(pageStore.links[0x150][3], 0x889);
}

// Composition link triplets (EN 300 706 9.6.2): t1 carries flags in bits 2-3, units in
// 6-9, the relative magazine in 11-13 and tens in 14-17.
uint32_t LinkTriplet(int units, int tens, int relativeMagazine, int flagBits = 0)
{
    return uint32_t(flagBits << 2 | units << 6 | relativeMagazine << 11 | tens << 14);
}

TEST_F(FeedTest, CompositionLinksFollowTheRelativeMagazine)
{
    SendHeader(0x825);  // the linked page exists with subpage 0
    SendHeader(0x150);  // the page carrying the links
    Send(MakeTripletPacket(1, 27, 4,
                           {
                               LinkTriplet(5, 2, 1, 2), 0x1234 << 2,  // 1 ^ 1 = 0: magazine 8
                               LinkTriplet(0xF, 0xF, 0), 0,           // page FF: no link
                               LinkTriplet(5, 2, 0), 0,               // same magazine: 0x125
                           }));
    const CompositionLink* links = FindPage(0x150, 0)->enhancement->compositionLinks;
    ASSERT_NE(links, nullptr);
    EXPECT_EQ(links[0].page, 0x825);
    EXPECT_EQ(links[0].data, 0x1234);
    EXPECT_EQ(links[0].flags, 1u << 14);  // first triplet bit 3
    EXPECT_EQ(links[1].page, 0);
    EXPECT_EQ(links[1].flags, 1u << 12);  // second link of the packet
    EXPECT_EQ(links[2].page, 0x125);
    EXPECT_EQ(links[2].flags, 1u << 13);
    EXPECT_EQ((FindPage(0x825, 0)->flags & kFlagFunctionMask) >> kFlagFunctionShift, 2u);

    SendHeader(0x889);  // magazine 8, own magazine: 0x8xx
    Packet packet = MakeTripletPacket(8, 27, 4, {LinkTriplet(1, 1, 0), 0, LinkTriplet(2, 2, 0), 0});
    packet[3] ^= 0x03;  // first link unreadable: the second takes its entry
    testing::internal::CaptureStderr();
    Send(packet);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "TezoApp: <Biterror in p27/4-5>\n");
    const CompositionLink* own = FindPage(0x889, 0)->enhancement->compositionLinks;
    EXPECT_EQ(own[0].page, 0x822);
    EXPECT_EQ(own[0].flags, 1u << 12);
}

// The page format packet: t1, t2, then eleven triplets. Bits from t2 bit 10 on form one
// stream: sixteen 12-bit colours, then 14 bits of default colours.
std::vector<uint32_t> PageFormatTriplets(uint32_t t1, uint32_t t2Low, const uint16_t colours[16], uint32_t defaults)
{
    std::vector<bool> bits;
    for (int i = 0; i < 16; i++)
        for (int b = 0; b < 12; b++)
            bits.push_back(colours[i] >> b & 1);
    for (int b = 0; b < 14; b++)
        bits.push_back(defaults >> b & 1);
    std::vector<uint32_t> triplets = {t1, t2Low};
    for (int b = 0; b < 8; b++)
        triplets[1] |= uint32_t(bits[size_t(b)]) << (10 + b);
    for (size_t start = 8; start < bits.size(); start += 18) {
        uint32_t t = 0;
        for (size_t b = 0; b < 18; b++)
            t |= uint32_t(bits[start + b]) << b;
        triplets.push_back(t);
    }
    return triplets;
}

TEST_F(FeedTest, PageFormatAndColourMap)
{
    uint16_t colours[16];
    for (int i = 0; i < 16; i++)
        colours[i] = uint16_t((i * 0x111 + 0x00A) & 0xFFF);
    // t1: G0/G2 designation 0x55 in bits 7-13, second set low bits 0xA in 14-17;
    // t2: second set high 0x5 in 0-2, left panel, right panel, side-panel status, 9 columns.
    const uint32_t t1 = 0x55u << 7 | 0xAu << 14;
    const uint32_t t2 = 0x5 | 1u << 3 | 1u << 4 | 1u << 5 | 9u << 6;
    const uint32_t defaults = 0x13 | 0x0B << 5 | 1u << 10 | 0x5 << 11;
    SendHeader(0x150);
    Send(MakeTripletPacket(1, 28, 0, PageFormatTriplets(t1, t2, colours, defaults)));

    const EnhancementData* block = FindPage(0x150, 0)->enhancement;
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(block->colourMap[i], colours[i]) << i;
    const uint32_t expected = 1u | 1u << 1 | 1u << 2 | 0x0Bu << 3 | 0x5u << 8 | 0x13u << 11 | 1u << 16 | 0xAu << 17 |
                              0x5u << 21 | 1u << 24 | 0x55u << 25;
    EXPECT_EQ(block->pageFormat, expected);
    EXPECT_EQ(block->sidePanelColumns, 9u << 28);

    // The same into the magazine's slot through X/29/0, whatever page magazine 3 is on.
    Send(MakeTripletPacket(3, 29, 0, PageFormatTriplets(t1, t2, colours, defaults)));
    ASSERT_NE(pageStore.magazineEnhancement[3], nullptr);
    EXPECT_EQ(pageStore.magazineEnhancement[3]->pageFormat, expected);
}

TEST_F(FeedTest, BadTripletsInPageFormat)
{
    uint16_t colours[16];
    for (int i = 0; i < 16; i++)
        colours[i] = uint16_t(0xF00 | i);
    SendHeader(0x150);
    Packet packet = MakeTripletPacket(1, 28, 0, PageFormatTriplets(0, 0, colours, 0));
    packet[15] ^= 0x03;  // fifth triplet, needed for colour 3 when 8 bits are pending
    testing::internal::CaptureStderr();
    Send(packet);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "TezoApp: <Biterror in p28/29 t2=-1 b=8>\n");
    const EnhancementData* block = FindPage(0x150, 0)->enhancement;
    EXPECT_EQ(block->pageFormat & 1, 0u);
    EXPECT_EQ(block->colourMap[2], 0xF02);  // decoded before the bad triplet
    EXPECT_EQ(block->colourMap[3], 0);

    struct Case {
        const char* what;
        int designationByteFlip;
        int tripletByte;
        const char* log;
    } cases[] = {
        {"designation unreadable", 0x03, -1, "TezoApp: <Biterror in p28>\n"},
        {"first triplet unreadable", 0, 3, "TezoApp <Biterror in p28>\n"},
        {"second triplet unreadable", 0, 6, "TezoApp <Biterror in p28>\n"},
    };
    for (const Case& c : cases) {
        ForgetBitErrors();
        Packet bad = MakeTripletPacket(1, 28, 0, PageFormatTriplets(0, 0, colours, 0));
        bad[2] ^= uint8_t(c.designationByteFlip);
        if (c.tripletByte >= 0)
            bad[size_t(c.tripletByte)] ^= 0x03;
        testing::internal::CaptureStderr();
        Send(bad);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.log) << c.what;
    }
}

TEST_F(FeedTest, X26IsKeptAsReceivedAndBadDesignationsAreLogged)
{
    SendHeader(0x150);
    const Packet packet = MakeTripletPacket(1, 26, 5, {0x12345, 0x3FFFF});
    Send(packet);
    const EnhancementData* block = FindPage(0x150, 0)->enhancement;
    ASSERT_NE(block->x26Packets[5], nullptr);
    for (int i = 0; i < kX26PacketBytes; i++)
        EXPECT_EQ(block->x26Packets[5][i], packet[size_t(3 + i)]) << i;

    struct Case {
        int packetNumber;
        const char* log;
    } cases[] = {{26, "TezoApp: <Biterror in p26>\n"},
                 {27, "TezoApp: <Biterror in p27>\n"},
                 {28, "TezoApp: <Biterror in p28>\n"}};
    for (const Case& c : cases) {
        Packet bad = MakeTripletPacket(1, c.packetNumber, 0, {});
        bad[2] ^= 0x03;
        testing::internal::CaptureStderr();
        Send(bad);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.log);
    }
}

TEST_F(FeedTest, X28PageFunctionAndNationalOptionFromTheStandardsFields)
{
    SendHeader(0x150);
    PageRecord* record = FindPage(0x150, 0);
    record->flags = 0;  // as if the header's country flags had been unreadable
    // X/28/4: page function 3 in bits 0-3, page coding 7 in 4-6, national option 5 in 7-9.
    Send(MakeTripletPacket(1, 28, 4, {3u | 7u << 4 | 5u << 7}));
    EXPECT_EQ(record->flags, 3u << kFlagFunctionShift | kFlagNationalKnown | 5u << kFlagNationalShift);
    // X/28/2 (key material) and functions beyond three bits leave the flags as they are.
    Send(MakeTripletPacket(1, 28, 2, {1u}));
    Send(MakeTripletPacket(1, 28, 1, {9u}));
    EXPECT_EQ(record->flags, 3u << kFlagFunctionShift | kFlagNationalKnown | 5u << kFlagNationalShift);
}

}  // namespace
