// The PES header scan of a tapped audio stream: each header found however the reads cut it,
// payloads passed over by their length, and the scan found again after data lost.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "ts/pes_header_scan.h"

namespace {

const int64_t kWrap = int64_t(1) << 33;

using Bytes = std::vector<uint8_t>;

// ISO/IEC 13818-1 2.4.3.6: an audio PES packet of `payload` bytes with a PTS.
Bytes AudioPes(int64_t pts, size_t payload, uint8_t streamId = 0xC0)
{
    const size_t length = 3 + 5 + payload;
    Bytes pes = {0,
                 0,
                 1,
                 streamId,
                 uint8_t(length >> 8),
                 uint8_t(length),
                 0x80,
                 0x80,
                 5,
                 uint8_t(0x21 | (pts >> 29 & 0x0E)),
                 uint8_t(pts >> 22),
                 uint8_t(pts >> 14 | 1),
                 uint8_t(pts >> 7),
                 uint8_t(pts << 1 | 1)};
    // A payload that looks like starts everywhere: the scan must pass over it by the length.
    for (size_t i = 0; i < payload; i++)
        pes.push_back(i % 4 == 3 ? 0xC0 : i % 4 == 2 ? 1 : 0);
    return pes;
}

// Every PTS the scan reports, reading the stream in pieces of `piece` bytes.
std::vector<int64_t> ScanInPieces(const Bytes& stream, size_t piece)
{
    PesHeaderScan scan;
    std::vector<int64_t> found;
    for (size_t at = 0; at < stream.size(); at += piece) {
        const size_t length = std::min(piece, stream.size() - at);
        // One piece per header at most, so the first PTS of a piece is every PTS.
        const int64_t pts = ScanPesHeaders(&scan, stream.data() + at, length);
        if (pts >= 0)
            found.push_back(pts);
    }
    return found;
}

TEST(PesHeaderScan, FindsEachHeaderHoweverTheReadsCutThem)
{
    Bytes stream = {0x47, 0x00, 0x00, 0x00};  // a read that begins inside a packet
    const std::vector<int64_t> stamps = {kWrap - 1, 0, 1234567, 0x1F0F0F0F0LL};
    for (int64_t pts : stamps) {
        const Bytes pes = AudioPes(pts, 300);
        stream.insert(stream.end(), pes.begin(), pes.end());
    }
    for (size_t piece : {1, 7, 184, 313}) {
        SCOPED_TRACE(piece);
        EXPECT_EQ(ScanInPieces(stream, piece), stamps);
    }
}

TEST(PesHeaderScan, ResynchronisesAfterDataLost)
{
    const Bytes first = AudioPes(1000, 300);
    const Bytes second = AudioPes(2000, 300);
    const Bytes third = AudioPes(3000, 300, 0xBD);
    Bytes stream(first.begin(), first.begin() + 100);  // the rest of it lost
    stream.insert(stream.end(), second.begin(), second.end());
    stream.insert(stream.end(), third.begin(), third.end());
    EXPECT_EQ(ScanInPieces(stream, 184).back(), 3000) << "found again by its start code";
    Bytes unbounded = AudioPes(4000, 10);
    unbounded[4] = unbounded[5] = 0;  // no length: the next start is searched
    const Bytes after = AudioPes(5000, 10);
    unbounded.insert(unbounded.end(), after.begin(), after.end());
    EXPECT_EQ(ScanInPieces(unbounded, 1), (std::vector<int64_t>{4000, 5000}));
}

}  // namespace
