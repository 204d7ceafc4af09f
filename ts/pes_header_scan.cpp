// A PES start is 00 00 01, a stream id, a 16-bit length and the optional header whose PTS the
// scan takes (ISO/IEC 13818-1 2.4.3.6); the length then says where the next one starts.
#include "ts/pes_header_scan.h"

#include <algorithm>

#include "ts/pes_header.h"
#include "ts/pes_timestamp.h"

namespace {

// Audio streams, and private stream 1 (AC-3, E-AC-3 in DVB).
bool CarriesTimedPayload(uint8_t streamId)
{
    return streamId == 0xBD || (streamId >= 0xC0 && streamId <= 0xEF);
}

// One byte of a start code being matched: how many of 00 00 01 <id> it completes.
size_t MatchStart(size_t have, uint8_t byte)
{
    switch (have) {
    case 0:
    case 1:
        return byte == 0 ? have + 1 : 0;
    case 2:
        return byte == 1 ? 3 : byte == 0 ? 2 : 0;
    default:
        return CarriesTimedPayload(byte) ? 4 : byte == 0 ? 1 : 0;
    }
}

size_t HeaderNeeded(const uint8_t* header)
{
    return PesAnnouncesPts(header) ? kPesHeaderWithPtsSize : kPesFixedHeaderSize;
}

// The gathered header is whole: its PTS, and the rest of the packet to pass over. A packet
// without a length (or with one shorter than its header) leaves the next start to be searched.
int64_t FinishHeader(PesHeaderScan* scan)
{
    const uint8_t* h = scan->header;
    const size_t gathered = scan->have;
    scan->have = 0;
    const size_t packet = PesDeclaredSize(h);
    if (packet >= kPesFixedHeaderSize + h[8] && packet >= gathered)
        scan->skip = packet - gathered;
    return PesHasMarkedPts(h) ? ReadPesTimestamp(h + kPesFixedHeaderSize) : -1;
}

int64_t FeedByte(PesHeaderScan* scan, uint8_t byte);

// What looked like a start was none: a real one may begin among the bytes taken for it.
void Rematch(PesHeaderScan* scan)
{
    uint8_t taken[kPesHeaderWithPtsSize];
    const size_t count = scan->have - 1;
    std::copy(scan->header + 1, scan->header + scan->have, taken);
    scan->have = 0;
    for (size_t i = 0; i < count; i++)
        FeedByte(scan, taken[i]);
}

// One byte while no payload is to be passed over: the PTS of a header it completes, else -1.
int64_t FeedByte(PesHeaderScan* scan, uint8_t byte)
{
    if (scan->have < 4) {
        scan->have = MatchStart(scan->have, byte);
        if (scan->have > 0)
            scan->header[scan->have - 1] = byte;
        return -1;
    }
    scan->header[scan->have++] = byte;
    if (scan->have == 7 && (scan->header[6] & 0xC0) != 0x80) {
        Rematch(scan);  // no '10' marker: not a header
        return -1;
    }
    if (scan->have >= kPesFixedHeaderSize && scan->have == HeaderNeeded(scan->header))
        return FinishHeader(scan);
    return -1;
}

}  // namespace

void ResetPesHeaderScan(PesHeaderScan* scan)
{
    *scan = PesHeaderScan();
}

int64_t ScanPesHeaders(PesHeaderScan* scan, const uint8_t* data, size_t length)
{
    int64_t pts = -1;
    size_t at = 0;
    while (at < length) {
        if (scan->skip > 0) {
            const size_t passed = std::min(scan->skip, length - at);
            scan->skip -= passed;
            at += passed;
            continue;
        }
        const int64_t found = FeedByte(scan, data[at++]);
        if (found >= 0 && pts < 0)
            pts = found;
    }
    return pts;
}
