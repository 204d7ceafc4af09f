// PES reassembly for a tapped PID: pieces of 184 bytes from each packet start, whatever the
// TS payloads' sizes, cut short by lost packets and by the next start.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "ts/pes_assembler.h"
#include "ts/tests/packet_bytes.h"

namespace {

// The first byte tells where a piece was cut, because Pes bytes count up from their seed.
struct Piece {
    size_t length;
    bool first;
    uint8_t byte0;
    bool operator==(const Piece& o) const { return length == o.length && first == o.first && byte0 == o.byte0; }
};

// Lets gtest print pieces in its failure messages.
void PrintTo(const Piece& p, std::ostream* os)
{
    *os << "{" << p.length << (p.first ? " first " : " ") << int(p.byte0) << "}";
}

struct PesCase {
    const char* name;
    std::vector<Bytes> packets;
    std::vector<Piece> pieces;
    int errors;
};

class PesAssemblerCases : public ::testing::TestWithParam<PesCase> {};

// Each packet is parsed first and must be readable. The assembler then reports pieces through the
// first callback and each error through the second.
TEST_P(PesAssemblerCases, CutsPiecesFromEachPacketStart)
{
    std::vector<Piece> got;
    int errors = 0;
    PesAssembler assembler(
        [&](const uint8_t* p, size_t n, bool first) {
            // Only the first byte is kept. A piece cut at offset 184 of kTeletextPes starts with
            // 0x40 + 184. A piece at a PES start reads 0 there, because Pes overwrote that byte
            // with the start code.
            got.push_back({n, first, p[0]});
        },
        [&](const char*) { errors++; });
    for (const Bytes& p : GetParam().packets) {
        TsPacketInfo info;
        ASSERT_TRUE(ParseTsPacket(p.data(), &info));
        assembler.Feed(info);
    }
    EXPECT_EQ(GetParam().pieces, got);
    EXPECT_EQ(GetParam().errors, errors);
}

// Its length field matches its 368 bytes, so only the packet starts decide where pieces end.
const Bytes kTeletextPes = Pes(368, 0x40, 368);  // two pieces, as teletext is sent
// It exactly fills one packet, so it brings the next unit start.
const Bytes kNextPes = Pes(184, 0x80, 184);

// In LostPacketDropsTheRestOfThePes, continuity jumps from 0 to 2. That gives one error, and the
// piece begun at 150 bytes is never delivered. A unit start whose payload is 0x55 bytes has no
// start code and counts one error. The following kNextPes is still delivered whole.
INSTANTIATE_TEST_SUITE_P(
    Pes, PesAssemblerCases,
    ::testing::Values(
        // Payloads of 150 + 184 + 34 bytes still come out as 184 + 184 from the packet start.
        PesCase{"RealignedAcrossShortPayloads",
                {Packet(0x42C, true, 0, Slice(kTeletextPes, 0, 150)),
                 Packet(0x42C, false, 1, Slice(kTeletextPes, 150, 184)),
                 Packet(0x42C, false, 2, Slice(kTeletextPes, 334, 34))},
                {{184, true, 0}, {184, false, uint8_t(0x40 + 184)}},
                0},
        PesCase{"TruncatedPacketEndsShortAndTheNextStartsFresh",
                {Packet(0x42C, true, 0, Slice(kTeletextPes, 0, 184)),
                 Packet(0x42C, false, 1, Slice(kTeletextPes, 184, 100)), Packet(0x42C, true, 2, kNextPes)},
                {{184, true, 0}, {100, false, uint8_t(0x40 + 184)}, {184, true, 0}},
                0},
        PesCase{"LengthFieldClaimingMoreIsCutAtTheNextStart",
                {Packet(0x42C, true, 0, Join({Slice(Pes(100, 0x10, 1000), 0, 100)})), Packet(0x42C, true, 1, kNextPes)},
                {{100, true, 0}, {184, true, 0}},
                0},
        PesCase{"LostPacketDropsTheRestOfThePes",
                {Packet(0x42C, true, 0, Slice(kTeletextPes, 0, 150)),
                 Packet(0x42C, false, 2, Slice(kTeletextPes, 150, 184)), Packet(0x42C, true, 3, kNextPes)},
                {{184, true, 0}},
                1},
        PesCase{"UnitStartWithoutStartCode",
                {Packet(0x42C, true, 0, Bytes(184, 0x55)), Packet(0x42C, true, 1, kNextPes)},
                {{184, true, 0}},
                1}),
    [](const ::testing::TestParamInfo<PesCase>& testInfo) { return std::string(testInfo.param.name); });

}  // namespace
