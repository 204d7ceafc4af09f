// PES headers: the stamps they carry, the headers that cannot be read, and the five bytes of
// a 33-bit time stamp.
#include <gtest/gtest.h>

#include <vector>

#include "ts/pes_header.h"
#include "ts/pes_timestamp.h"
#include "ts/tests/packet_bytes.h"

namespace {

const int64_t kLargest = (int64_t(1) << 33) - 1;

// A time stamp's five bytes by hand: the 4-bit prefix, then 3 + 15 + 15 bits, each part
// followed by a marker bit.
Bytes Stamp(int prefix, int64_t value)
{
    return {uint8_t(prefix << 4 | (value >> 29 & 0x0E) | 1), uint8_t(value >> 22), uint8_t(value >> 14 | 1),
            uint8_t(value >> 7), uint8_t(value << 1 | 1)};
}

// A PES packet of `id`: the flags' second byte, `headerData` after the header data length,
// then four payload bytes; the length field counts them all.
Bytes PesWith(uint8_t id, uint8_t flags, const Bytes& headerData)
{
    const Bytes payload = {0x20, 0x00, 0x0F, 0xFF};
    const size_t length = 3 + headerData.size() + payload.size();
    const Bytes start = {
        0x00, 0x00, 0x01, id, uint8_t(length >> 8), uint8_t(length), 0x80, flags, uint8_t(headerData.size())};
    return Join({start, headerData, payload});
}

Bytes Changed(Bytes bytes, size_t at, uint8_t value)
{
    bytes[at] = value;
    return bytes;
}

TEST(PesHeader, ReadsTheStampsOfWhatCanBeRead)
{
    const Bytes pts = PesWith(kPrivateStream1, 0x80, Stamp(2, 900000));
    const Bytes both = PesWith(0xE0, 0xC0, Join({Stamp(3, kLargest), Stamp(1, 12345)}));
    const Bytes teletext = PesWith(kPrivateStream1, 0x80, Join({Stamp(2, 4500), Bytes(31, 0xFF)}));
    const Bytes none = PesWith(0xC0, 0x00, {});
    const Bytes padding = {0x00, 0x00, 0x01, 0xBE, 0x00, 0x04, 0xFF, 0xFF, 0xFF, 0xFF};
    const struct {
        const char* what;
        Bytes pes;
        size_t length;  // bytes given; 0: all
        bool read;
        size_t dataOffset;
        int64_t pts, dts;
    } cases[] = {
        {"a PTS", pts, 0, true, 14, 900000, -1},
        {"a PTS and a DTS, the largest stamp", both, 0, true, 19, kLargest, 12345},
        {"header stuffing after the PTS", teletext, 0, true, 45, 4500, -1},
        {"no stamps", none, 0, true, 9, -1, -1},
        {"a PTS whose marker bit is missing", Changed(pts, 13, 0x00), 0, true, 14, -1, -1},
        {"a stream without the optional header", padding, 0, true, 6, -1, -1},
        {"no start code", Changed(pts, 2, 0x02), 0, false, 0, -1, -1},
        {"MPEG-1 flags, no '10' ahead of them", Changed(pts, 6, 0x40), 0, false, 0, -1, -1},
        {"a DTS without a PTS", Changed(pts, 7, 0x40), 0, false, 0, -1, -1},
        {"header data too short for the PTS", Changed(pts, 8, 4), 0, false, 0, -1, -1},
        {"a header cut off", pts, 13, false, 0, -1, -1},
        {"a header longer than the packet", Changed(pts, 5, 5), 0, false, 0, -1, -1},
        {"an unbounded packet", Changed(Changed(pts, 4, 0), 5, 0), 0, true, 14, 900000, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PesHeader header = {-1, 0, 0, -2, -2};
        const size_t length = c.length == 0 ? c.pes.size() : c.length;
        ASSERT_EQ(c.read, ParsePesHeader(c.pes.data(), length, &header));
        uint64_t read = 0;
        EXPECT_EQ(c.read && c.pts >= 0, ReadPesPts(c.pes.data(), length, &read));
        if (!c.read) {
            EXPECT_EQ(-1, header.streamId) << "left untouched";
            continue;
        }
        EXPECT_EQ(c.pes[3], header.streamId);
        EXPECT_EQ(6 + size_t(c.pes[4] << 8 | c.pes[5]), header.declaredSize);
        EXPECT_EQ(c.dataOffset, header.dataOffset);
        EXPECT_EQ(c.pts, header.pts);
        EXPECT_EQ(c.dts, header.dts);
        EXPECT_EQ(uint64_t(c.pts >= 0 ? c.pts : 0), read);
    }
}

// The worker's own checks on a header it holds in full: a PTS is believed with its flag, room
// for it and its marker bits.
TEST(PesHeader, APtsIsBelievedWithItsFlagRoomAndMarkers)
{
    const Bytes pts = PesWith(kPrivateStream1, 0x80, Stamp(2, 900000));
    EXPECT_TRUE(PesAnnouncesPts(pts.data()));
    EXPECT_TRUE(PesHasMarkedPts(pts.data()));
    EXPECT_FALSE(PesAnnouncesPts(Changed(pts, 7, 0x00).data()));
    EXPECT_FALSE(PesAnnouncesPts(Changed(pts, 8, 4).data()));
    for (size_t at : {9, 11, 13}) {
        SCOPED_TRACE(at);
        const Bytes unmarked = Changed(pts, at, uint8_t(pts[at] & 0xFE));
        EXPECT_TRUE(PesAnnouncesPts(unmarked.data()));
        EXPECT_FALSE(PesHasMarkedPts(unmarked.data()));
    }
}

TEST(PesTimestamp, WrittenAndReadBackOver33Bits)
{
    for (int64_t value : {int64_t(0), int64_t(1), int64_t(900000), int64_t(0x1F0F0F0F0), kLargest}) {
        SCOPED_TRACE(value);
        uint8_t field[5];
        WritePesPts(field, value);
        EXPECT_EQ(Stamp(2, value), Bytes(field, field + 5)) << "prefix '0010', a PTS alone";
        EXPECT_TRUE(PesTimestampMarked(field));
        EXPECT_EQ(value, ReadPesTimestamp(field));
    }
}

}  // namespace
