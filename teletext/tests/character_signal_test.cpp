// What a stored page signals about its characters: the header's national option, the
// designation of its own X/28/0, else of its magazine's M/29/0.
#include <gtest/gtest.h>

#include "teletext/character_signal.h"
#include "teletext/tests/feed_fixture.h"

namespace {

// X/28/0 format 1 and M/29/0 (EN 300 706 9.4.2): the designation sits in bits 8-14 of the
// first triplet; all thirteen triplets are sent so that the packet decodes whole.
ttxgen::Packet FormatPacket(int magazine, int packet, int designation)
{
    std::vector<uint32_t> triplets(13, 0);
    triplets[0] = uint32_t(designation) << 7;
    return ttxgen::MakeTripletPacket(magazine, packet, 0, triplets);
}

class CharacterSignalTest : public FeedTest {
protected:
    void SendNationalHeader(int page, int national)
    {
        ttxgen::HeaderSpec spec;
        spec.page = page;
        spec.national = national;
        Send(ttxgen::MakeHeader(spec));
    }
};

TEST_F(CharacterSignalTest, HeaderOptionAndDesignations)
{
    struct Expected {
        int national;
        int designation;
    };
    auto signal = [](int page) {
        const CharacterSignal s = PageCharacterSignal(page, 0);
        return Expected{s.national, s.designation};
    };
    EXPECT_EQ(-1, signal(0x150).national) << "no record";
    EXPECT_EQ(-1, signal(0x150).designation);

    SendNationalHeader(0x150, 6);  // C12 and C13 set: option 6, Czech/Slovak in group 0
    EXPECT_EQ(6, signal(0x150).national);
    EXPECT_EQ(-1, signal(0x150).designation);

    Send(FormatPacket(1, 29, 0x23));  // the magazine's default: Lettish/Lithuanian
    EXPECT_EQ(0x23, signal(0x150).designation);
    Send(FormatPacket(1, 28, 0x08));  // the page's own: Polish
    EXPECT_EQ(0x08, signal(0x150).designation);
    EXPECT_EQ(6, signal(0x150).national);

    SendNationalHeader(0x251, 1);  // another magazine: its M/29/0 alone counts
    EXPECT_EQ(1, signal(0x251).national);
    EXPECT_EQ(-1, signal(0x251).designation);

    // A format packet with a triplet that fails its check is not taken.
    SendNationalHeader(0x360, 0);
    ttxgen::Packet broken = FormatPacket(3, 28, 0x16);
    ttxgen::FlipBit(broken, 8 * 20);
    ttxgen::FlipBit(broken, 8 * 20 + 2);
    Send(broken);
    EXPECT_EQ(-1, signal(0x360).designation);
}

}  // namespace
