// Whole PES packets out of a PES filter's reads: any piece size, bytes before a start code,
// packets of other streams or without a length, and data lost on the way.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "dvbsub/pes_assembly.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Pes(uint8_t streamId, size_t dataLength, uint8_t fill)
{
    Bytes pes = {0x00, 0x00, 0x01, streamId, uint8_t(dataLength >> 8), uint8_t(dataLength)};
    for (size_t i = 0; i < dataLength; i++)
        pes.push_back(uint8_t(fill + i));
    return pes;
}

Bytes Joined(const std::vector<Bytes>& parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Feeds `stream` in pieces of `piece` bytes and returns every packet handed out.
std::vector<Bytes> Assemble(const Bytes& stream, size_t piece)
{
    std::unique_ptr<DvbSubPesAssembler> assembler(new DvbSubPesAssembler);
    DvbSubAssemblerReset(assembler.get());
    std::vector<Bytes> packets;
    for (size_t at = 0; at < stream.size(); at += piece) {
        DvbSubAssemblerPush(assembler.get(), stream.data() + at, std::min(piece, stream.size() - at));
        const uint8_t* pes;
        size_t length;
        while (DvbSubAssemblerNext(assembler.get(), &pes, &length))
            packets.emplace_back(pes, pes + length);
    }
    return packets;
}

const Bytes kSmall = Pes(0xBD, 20, 0x10);
const Bytes kLong = Pes(0xBD, 1000, 0x30);  // spans several TS packets
const Bytes kLongest = Pes(0xBD, 65535, 0x50);
const Bytes kLast = Pes(0xBD, 40, 0x70);

TEST(PesAssembly, PacketsComeOutWholeWhateverTheReadsCutThem)
{
    const Bytes stream = Joined({kSmall, kLong, kLongest, kLast});
    for (const size_t piece : {size_t(1), size_t(7), size_t(184), size_t(4096), stream.size()}) {
        SCOPED_TRACE(piece);
        EXPECT_EQ(Assemble(stream, piece), (std::vector<Bytes>{kSmall, kLong, kLongest, kLast}));
    }
}

struct SkipCase {
    const char* what;
    Bytes stream;
};

TEST(PesAssembly, SkipsWhatIsNoSubtitlePacket)
{
    const SkipCase cases[] = {
        {"bytes before the first start code", Joined({{0x47, 0x00, 0x00, 0x01, 0x00}, kSmall, kLast})},
        {"a start code cut off at the front", Joined({{0x00, 0x01, 0xBD, 0x00, 0x03}, kSmall, kLast})},
        {"a video packet", Joined({kSmall, Pes(0xE0, 30, 0), kLast})},
        {"a packet without a length", Joined({kSmall, {0x00, 0x00, 0x01, 0xBD, 0x00, 0x00, 0x80}, kLast})},
    };
    for (const SkipCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Assemble(c.stream, 184), (std::vector<Bytes>{kSmall, kLast}));
    }
}

// A lost piece makes its packet run into the next one, which is lost with it (the decoder
// rejects the mixture); the packet after those comes out whole.
TEST(PesAssembly, FindsItsWayBackAfterLostData)
{
    Bytes damaged = kLong;
    damaged.erase(damaged.begin() + 200, damaged.begin() + 384);
    const std::vector<Bytes> packets = Assemble(Joined({kSmall, damaged, kLong, kLast}), 184);
    ASSERT_EQ(packets.size(), 3u);
    EXPECT_EQ(packets[0], kSmall);
    EXPECT_EQ(packets[1].size(), kLong.size());
    EXPECT_EQ(packets[2], kLast);
}

}  // namespace
