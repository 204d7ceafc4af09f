// The decoder tables, computed at compile time from the parity and Hamming check equations
// of EN 300 706 8.2 and 8.3 so that no entry is typed by hand.
#include "teletext/decode.h"

#include <array>

namespace {

constexpr int BitCount(unsigned value)
{
    int count = 0;
    for (; value; value >>= 1)
        count += value & 1;
    return count;
}

constexpr uint8_t ReverseNibble(unsigned nibble)
{
    return uint8_t((nibble & 1) << 3 | (nibble & 2) << 1 | (nibble & 4) >> 1 | (nibble & 8) >> 3);
}

constexpr std::array<uint8_t, 16> MakeReverseLow()
{
    std::array<uint8_t, 16> table{};
    for (unsigned i = 0; i < 16; i++)
        table[i] = ReverseNibble(i);
    return table;
}

constexpr std::array<uint8_t, 16> MakeReverseHigh()
{
    std::array<uint8_t, 16> table{};
    for (unsigned i = 0; i < 16; i++)
        table[i] = uint8_t(ReverseNibble(i) << 4);
    return table;
}

constexpr std::array<uint8_t, 256> MakeReverse()
{
    const std::array<uint8_t, 16> low = MakeReverseLow(), high = MakeReverseHigh();
    std::array<uint8_t, 256> table{};
    for (unsigned i = 0; i < 256; i++)
        table[i] = uint8_t(low[i >> 4] | high[i & 0x0F]);
    return table;
}

constexpr std::array<uint8_t, 256> MakeOddParity()
{
    std::array<uint8_t, 256> table{};
    for (unsigned i = 0; i < 256; i++)
        table[i] = (BitCount(i) & 1) ? uint8_t(i & 0x7F) : uint8_t(0x20);
    return table;
}

constexpr unsigned Bit(unsigned value, int n)
{
    return (value >> n) & 1;
}

// EN 300 706 8.2: bits P1 D1 P2 D2 P3 D3 P4 D4. Checks A, B, C cover P1, P2, P3 with their
// data bits; D covers all eight. Every check of a good byte has odd parity.
constexpr uint8_t DecodeHamming84Rule(unsigned byte)
{
    const unsigned p1 = Bit(byte, 0), d1 = Bit(byte, 1), p2 = Bit(byte, 2), d2 = Bit(byte, 3);
    const unsigned p3 = Bit(byte, 4), d3 = Bit(byte, 5), d4 = Bit(byte, 7);
    const unsigned failed = (1 ^ p1 ^ d1 ^ d3 ^ d4) | (1 ^ p2 ^ d1 ^ d2 ^ d4) << 1 | (1 ^ p3 ^ d1 ^ d2 ^ d3) << 2;
    const bool checkDPassed = BitCount(byte) & 1;
    const unsigned data = d1 | d2 << 1 | d3 << 2 | d4 << 3;
    if (failed == 0)
        return uint8_t(data);  // good, or only P4 wrong
    if (checkDPassed)
        return 0xFF;  // two errors
    // One error; the checks it fails name the bit: D1 fails A B C, D2 B C, D3 A C, D4 A B,
    // and a parity bit only its own check.
    switch (failed) {
    case 7:
        return uint8_t(data ^ 1);
    case 6:
        return uint8_t(data ^ 2);
    case 5:
        return uint8_t(data ^ 4);
    case 3:
        return uint8_t(data ^ 8);
    default:
        return uint8_t(data);
    }
}

constexpr std::array<uint8_t, 256> MakeHamming84()
{
    std::array<uint8_t, 256> table{};
    for (unsigned i = 0; i < 256; i++)
        table[i] = DecodeHamming84Rule(i);
    return table;
}

// EN 300 706 8.3: triplet bit positions 1-24 are byte 0 bits 0-7, byte 1, byte 2. Check k
// (k = 0-4) covers the positions 1-23 whose number has bit k set; check 5 covers all 24.
// Each check of a good word has odd parity; the syndrome has bit k set when check k fails.
constexpr unsigned PositionChecks(int position)
{
    return (position <= 23 ? unsigned(position) & 0x1F : 0) | 0x20;
}

constexpr std::array<std::array<uint8_t, 256>, 3> MakeSyndrome2418()
{
    std::array<std::array<uint8_t, 256>, 3> table{};
    for (int byteIndex = 0; byteIndex < 3; byteIndex++)
        for (unsigned value = 0; value < 256; value++) {
            unsigned parity = 0;
            for (int bit = 0; bit < 8; bit++)
                if (Bit(value, bit))
                    parity ^= PositionChecks(byteIndex * 8 + bit + 1);
            // Odd parity: a check of a good word sums to 1, so fold the expected ones into byte 0.
            table[byteIndex][value] = uint8_t(byteIndex == 0 ? parity ^ 0x3F : parity);
        }
    return table;
}

// D1-D4 sit at positions 3, 5, 6, 7: byte 0 bits 2, 4, 5, 6.
constexpr std::array<uint8_t, 256> MakeData2418()
{
    std::array<uint8_t, 256> table{};
    for (unsigned value = 0; value < 256; value++)
        table[value] = uint8_t(Bit(value, 2) | Bit(value, 4) << 1 | Bit(value, 5) << 2 | Bit(value, 6) << 3);
    return table;
}

// Data bit index (0 = D1) at a position 1-23, or -1 for a parity position.
constexpr int DataBitAt(int position)
{
    if (position == 3)
        return 0;
    if (position >= 5 && position <= 7)
        return position - 4;
    if (position >= 9 && position <= 15)
        return position - 5;
    if (position >= 17 && position <= 23)
        return position - 6;
    return -1;
}

constexpr std::array<uint32_t, 64> MakeCorrection2418()
{
    std::array<uint32_t, 64> table{};
    for (int position = 1; position <= 23; position++)
        if (DataBitAt(position) >= 0)
            table[0x20 | position] = 1u << DataBitAt(position);
    return table;
}

// Acceptable: no error (0) or a single error at P6 (0x20) or at positions 1-23.
constexpr std::array<uint8_t, 64> MakeError2418()
{
    std::array<uint8_t, 64> table{};
    for (unsigned syndrome = 0; syndrome < 64; syndrome++)
        table[syndrome] = (syndrome == 0 || (syndrome >= 0x20 && syndrome <= 0x37)) ? 0x00 : 0xFF;
    return table;
}

// The same decoders applied to a byte still in the PES data's bit order: row characters
// are decoded in one lookup instead of two.
constexpr std::array<uint8_t, 256> MakeComposed(const std::array<uint8_t, 256>& decoder)
{
    const std::array<uint8_t, 256> reverse = MakeReverse();
    std::array<uint8_t, 256> table{};
    for (unsigned byte = 0; byte < 256; byte++)
        table[byte] = decoder[reverse[byte]];
    return table;
}

}  // namespace

namespace teletext_tables {
// Defined after the header's extern declarations, so these keep external linkage.
constexpr std::array<uint8_t, 16> kReverseLow = MakeReverseLow();
constexpr std::array<uint8_t, 16> kReverseHigh = MakeReverseHigh();
constexpr std::array<uint8_t, 256> kReverse = MakeReverse();
constexpr std::array<uint8_t, 256> kOddParity = MakeOddParity();
constexpr std::array<uint8_t, 256> kHamming84 = MakeHamming84();
constexpr std::array<uint8_t, 256> kOddParityReversed = MakeComposed(MakeOddParity());
constexpr std::array<uint8_t, 256> kHamming84Reversed = MakeComposed(MakeHamming84());
constexpr std::array<std::array<uint8_t, 256>, 3> kSyndrome2418 = MakeSyndrome2418();
constexpr std::array<uint8_t, 256> kData2418 = MakeData2418();
constexpr std::array<uint32_t, 64> kCorrection2418 = MakeCorrection2418();
constexpr std::array<uint8_t, 64> kError2418 = MakeError2418();
}  // namespace teletext_tables
