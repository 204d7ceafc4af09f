// The byte decoders against the generator's encoders (written from the standard's
// equations) over their whole domains, and against hand values.
#include <gtest/gtest.h>

#include "teletext/decode.h"
#include "tools/ttxgen/encode.h"

namespace {

// Counts the bit positions in which two bytes differ, so the 8/4 check below can find the code
// words within one flipped bit of a byte.
int BitDistance(unsigned a, unsigned b)
{
    return __builtin_popcount(a ^ b);
}

TEST(ByteDecoders, HandValues)
{
    // Each case pairs a received byte with its expected 8/4 result: the data value when the byte
    // is a code word or one bit from one, else 0xFF when two bits separate it from several code
    // words.
    struct Case {
        const char* what;
        uint8_t byte;
        uint8_t hamming84;
    } cases[] = {
        {"code word of 0", 0x15, 0},
        {"one bit from 0x15", 0x17, 0},
        {"one bit from 0x02", 0x00, 1},
        {"one bit from 0x02 again", 0x03, 1},
        {"one bit from 0xFD", 0xFF, 14},
        {"two bits from several", 0x01, 0xFF},
        {"two bits from several again", 0x16, 0xFF},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecodeHamming84(c.byte), c.hamming84) << c.what;

    // A byte with an even number of set bits comes out as a space (0x20). With odd parity the top
    // bit is dropped, so 0x80 (one bit) gives 0 and 0xC1 (three bits) gives 0x41.
    EXPECT_EQ(StripOddParity(0x00), 0x20);
    EXPECT_EQ(StripOddParity(0x80), 0x00);
    EXPECT_EQ(StripOddParity(0xC1), 0x41);
    // 0xE4 is 11100100 and read backwards is 00100111, which is 0x27.
    EXPECT_EQ(ReverseBitOrder(0xE4), 0x27);

    // A 24/18 word is three bytes. The all-zero word fails its check and gives -1, while the
    // encoder's words for 0 and for 0x3FFFF, the largest 18-bit value, decode back.
    const uint8_t zero[3] = {0, 0, 0};
    const uint8_t dataZero[3] = {0x8B, 0x80, 0x00};
    const uint8_t allSet[3] = {0x74, 0x7F, 0xFF};
    EXPECT_EQ(DecodeHamming2418(zero), -1);
    EXPECT_EQ(DecodeHamming2418(dataZero), 0);
    EXPECT_EQ(DecodeHamming2418(allSet), 0x3FFFF);
}

TEST(ByteDecoders, EncodersMatchTheListedCodeWords)
{
    // The sixteen 8/4 code words in data order, fixed by hand so that the generator's encoder is
    // checked before the exhaustive tests rely on it.
    const uint8_t codeWords[16] = {0x15, 0x02, 0x49, 0x5E, 0x64, 0x73, 0x38, 0x2F,
                                   0xD0, 0xC7, 0x8C, 0x9B, 0xA1, 0xB6, 0xFD, 0xEA};
    for (unsigned value = 0; value < 16; value++)
        EXPECT_EQ(ttxgen::EncodeHamming84(value), codeWords[value]) << value;
    uint8_t word[3];
    ttxgen::EncodeHamming2418(0, word);
    EXPECT_EQ(word[0], 0x8B);
    EXPECT_EQ(word[1], 0x80);
    EXPECT_EQ(word[2], 0x00);
    ttxgen::EncodeHamming2418(0x3FFFF, word);
    EXPECT_EQ(word[0], 0x74);
    EXPECT_EQ(word[1], 0x7F);
    EXPECT_EQ(word[2], 0xFF);
}

TEST(ByteDecoders, EveryByteOfTheEightBitTables)
{
    for (unsigned byte = 0; byte < 256; byte++) {
        const uint8_t b = uint8_t(byte);
        // Reversal: bit n goes to bit 7 - n, and twice gives the byte back.
        EXPECT_EQ(ReverseBitOrder(b), ttxgen::ReverseBits(b)) << byte;
        EXPECT_EQ(ReverseBitOrder(ReverseBitOrder(b)), b);

        // Only bytes with an odd bit count pass the parity check, and only those are encoder
        // outputs, so only they are rebuilt from their low seven bits.
        const bool odd = __builtin_popcount(byte) & 1;
        EXPECT_EQ(StripOddParity(b), odd ? (byte & 0x7F) : 0x20) << byte;
        if (odd) {
            EXPECT_EQ(ttxgen::EncodeOddParity(b & 0x7F), b);
        }

        // Hamming 8/4: the nearest code word when it is at distance 0 or 1, else an error.
        int expected = 0xFF;
        // The code's minimum distance is 4, so at most one code word can lie within one bit of the
        // byte.
        for (unsigned value = 0; value < 16; value++)
            if (BitDistance(byte, ttxgen::EncodeHamming84(value)) <= 1)
                expected = int(value);
        EXPECT_EQ(DecodeHamming84(b), expected) << byte;
    }
    // Each code word covers itself and its 8 one-bit neighbours, which makes 16 × 9 = 144 bytes.
    // The other 256 − 144 = 112 bytes must decode as errors.
    int errors = 0;
    for (unsigned byte = 0; byte < 256; byte++)
        errors += DecodeHamming84(uint8_t(byte)) == 0xFF;
    EXPECT_EQ(errors, 112);
}

// All 2^18 data words; each with every single bit flipped (corrected) and every pair of
// bits flipped (rejected).
TEST(ByteDecoders, Hamming2418CorrectsOneErrorAndRejectsTwo)
{
    int failures = 0;
    // Each value gets 1 clean, 24 single and 276 double checks, about 2^18 × 301 in all. The loop
    // gives up after ten failures to keep the output short.
    for (uint32_t value = 0; value < (1u << 18) && failures < 10; value++) {
        uint8_t word[3];
        ttxgen::EncodeHamming2418(value, word);
        if (DecodeHamming2418(word) != int32_t(value)) {
            ADD_FAILURE() << "clean word " << value;
            failures++;
        }
        for (int i = 0; i < 24; i++) {
            uint8_t one[3] = {word[0], word[1], word[2]};
            one[i / 8] ^= uint8_t(1 << (i % 8));
            if (DecodeHamming2418(one) != int32_t(value)) {
                ADD_FAILURE() << "value " << value << " bit " << i;
                failures++;
            }
            // Starting at j > i tries each of the 276 pairs once, and two different bits are
            // always flipped.
            for (int j = i + 1; j < 24; j++) {
                uint8_t two[3] = {one[0], one[1], one[2]};
                two[j / 8] ^= uint8_t(1 << (j % 8));
                if (DecodeHamming2418(two) != -1) {
                    ADD_FAILURE() << "value " << value << " bits " << i << "," << j;
                    failures++;
                }
            }
        }
    }
    EXPECT_EQ(failures, 0);
}

}  // namespace
