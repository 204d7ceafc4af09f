// Hamming 8/4, Hamming 24/18 and odd parity, bit by bit as the standard states them.
#include "tools/ttxgen/encode.h"

namespace ttxgen {
namespace {

unsigned D(uint32_t value, int n)  // data bit Dn, n from 1
{
    // D(v, 1) is bit 0 of v.
    return (value >> (n - 1)) & 1;
}

}  // namespace

uint8_t EncodeHamming84(unsigned value)
{
    const unsigned d1 = value & 1, d2 = value >> 1 & 1, d3 = value >> 2 & 1, d4 = value >> 3 & 1;
    // Each of p1-p3 covers three data bits and starts from 1, so its group has odd parity. p4
    // covers the other seven bits, giving the whole byte odd parity.
    const unsigned p1 = 1 ^ d1 ^ d3 ^ d4;
    const unsigned p2 = 1 ^ d1 ^ d2 ^ d4;
    const unsigned p3 = 1 ^ d1 ^ d2 ^ d3;
    const unsigned p4 = 1 ^ p1 ^ d1 ^ p2 ^ d2 ^ p3 ^ d3 ^ d4;
    // From bit 0 the byte reads P1 D1 P2 D2 P3 D3 P4 D4. For value 0, p1-p3 are 1 and p4 is 0,
    // giving 1 + 4 + 16 = 0x15.
    return uint8_t(p1 | d1 << 1 | p2 << 2 | d2 << 3 | p3 << 4 | d3 << 5 | p4 << 6 | d4 << 7);
}

void EncodeHamming2418(uint32_t v, uint8_t out[3])
{
    // Each of p1-p5 is 1 XOR its covered data bits, so each group has odd parity.
    const unsigned p1 = 1 ^ D(v, 1) ^ D(v, 2) ^ D(v, 4) ^ D(v, 5) ^ D(v, 7) ^ D(v, 9) ^ D(v, 11) ^ D(v, 12) ^ D(v, 14) ^
                        D(v, 16) ^ D(v, 18);
    const unsigned p2 = 1 ^ D(v, 1) ^ D(v, 3) ^ D(v, 4) ^ D(v, 6) ^ D(v, 7) ^ D(v, 10) ^ D(v, 11) ^ D(v, 13) ^
                        D(v, 14) ^ D(v, 17) ^ D(v, 18);
    const unsigned p3 = 1 ^ D(v, 2) ^ D(v, 3) ^ D(v, 4) ^ D(v, 8) ^ D(v, 9) ^ D(v, 10) ^ D(v, 11) ^ D(v, 15) ^
                        D(v, 16) ^ D(v, 17) ^ D(v, 18);
    const unsigned p4 = 1 ^ D(v, 5) ^ D(v, 6) ^ D(v, 7) ^ D(v, 8) ^ D(v, 9) ^ D(v, 10) ^ D(v, 11);
    const unsigned p5 = 1 ^ D(v, 12) ^ D(v, 13) ^ D(v, 14) ^ D(v, 15) ^ D(v, 16) ^ D(v, 17) ^ D(v, 18);
    // Parity bits sit at bit positions 1, 2, 4, 8 and 16 of the 24 (bits 0, 1, 3 and 7 of out[0],
    // bit 7 of out[1]), and D1-D18 fill the rest in order.
    out[0] = uint8_t(p1 | p2 << 1 | D(v, 1) << 2 | p3 << 3 | D(v, 2) << 4 | D(v, 3) << 5 | D(v, 4) << 6 | p4 << 7);
    out[1] = uint8_t(D(v, 5) | D(v, 6) << 1 | D(v, 7) << 2 | D(v, 8) << 3 | D(v, 9) << 4 | D(v, 10) << 5 |
                     D(v, 11) << 6 | p5 << 7);
    out[2] = uint8_t(D(v, 12) | D(v, 13) << 1 | D(v, 14) << 2 | D(v, 15) << 3 | D(v, 16) << 4 | D(v, 17) << 5 |
                     D(v, 18) << 6);
    // Counted while bit 7 of out[2] is still 0, so the count covers the other 23 bits.
    unsigned ones = 0;
    for (int i = 0; i < 3; i++)
        for (int bit = 0; bit < 8; bit++)
            ones += out[i] >> bit & 1;
    const unsigned p6 = (ones & 1) ^ 1;  // all 24 bits together have odd parity
    out[2] = uint8_t(out[2] | p6 << 7);
}

uint8_t EncodeOddParity(uint8_t character)
{
    unsigned ones = 0;
    for (int bit = 0; bit < 7; bit++)
        ones += character >> bit & 1;
    // Bit 7 is set when bits 0-6 hold an even number of ones; the input's own bit 7 is dropped.
    // 'A' (0x41) has two ones and becomes 0xC1.
    return uint8_t((character & 0x7F) | ((ones & 1) ? 0 : 0x80));
}

uint8_t ReverseBits(uint8_t byte)
{
    uint8_t reversed = 0;
    for (int bit = 0; bit < 8; bit++)
        if (byte & (1 << bit))
            reversed = uint8_t(reversed | 0x80 >> bit);
    return reversed;
}

}  // namespace ttxgen
