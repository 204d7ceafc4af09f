// Byte-level decoders of teletext (EN 300 706 8): bit order, odd parity, Hamming 8/4 and
// Hamming 24/18, each a lookup in constant tables built once from the code's equations.
#pragma once
#include <array>
#include <cstdint>

namespace teletext_tables {
extern const std::array<uint8_t, 16> kReverseLow;
extern const std::array<uint8_t, 16> kReverseHigh;
extern const std::array<uint8_t, 256> kReverse;  // both halves in one lookup
extern const std::array<uint8_t, 256> kOddParity;
extern const std::array<uint8_t, 256> kHamming84;
extern const std::array<uint8_t, 256> kOddParityReversed;
extern const std::array<uint8_t, 256> kHamming84Reversed;
extern const std::array<std::array<uint8_t, 256>, 3> kSyndrome2418;
extern const std::array<uint8_t, 256> kData2418;
extern const std::array<uint32_t, 64> kCorrection2418;
extern const std::array<uint8_t, 64> kError2418;
}  // namespace teletext_tables

// EN 300 472 carries the teletext bytes most significant bit first; EN 300 706 numbers
// the bits in the order they are transmitted, least significant first.
inline uint8_t ReverseBitOrder(uint8_t byte)
{
    return teletext_tables::kReverse[byte];
}

// A displayable character: its low 7 bits, or a space when the parity check fails.
inline uint8_t StripOddParity(uint8_t byte)
{
    return teletext_tables::kOddParity[byte];
}

// 0-15 with single-bit errors corrected, 0xFF when the byte cannot be corrected.
inline uint8_t DecodeHamming84(uint8_t byte)
{
    return teletext_tables::kHamming84[byte];
}

// StripOddParity(ReverseBitOrder(byte)) and DecodeHamming84(ReverseBitOrder(byte)) in one
// lookup, for bytes straight from the PES data.
inline uint8_t StripOddParityReversed(uint8_t byte)
{
    return teletext_tables::kOddParityReversed[byte];
}

inline uint8_t DecodeHamming84Reversed(uint8_t byte)
{
    return teletext_tables::kHamming84Reversed[byte];
}

// The 18 data bits D1-D18 of a triplet (D1 in bit 0), or -1 when it cannot be corrected.
inline int32_t DecodeHamming2418(const uint8_t* triplet)
{
    using namespace teletext_tables;
    const unsigned syndrome =
        kSyndrome2418[0][triplet[0]] ^ kSyndrome2418[1][triplet[1]] ^ kSyndrome2418[2][triplet[2]];
    uint32_t value = kData2418[triplet[0]] + (uint32_t(triplet[1] & 0x7F) << 4) + (uint32_t(triplet[2] & 0x7F) << 11);
    value ^= kCorrection2418[syndrome];
    // The error entry, as a signed byte, is -1 for a bad word: ORed in it sets every bit.
    return int32_t(value) | int32_t(int8_t(kError2418[syndrome]));
}
