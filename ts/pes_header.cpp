// PES headers as ISO/IEC 13818-1 2.4.3.6-7 lays them out; a header is read only as far as the
// bytes given hold it.
#include "ts/pes_header.h"

#include "ts/pes_timestamp.h"

namespace {

const size_t kTimestampSize = 5;

// Stream ids whose packets carry no flags or header data, only bytes (2.4.3.7): program
// stream map, padding, private stream 2, ECM, EMM, program stream directory, DSM-CC, H.222.1
// type E.
bool HasOptionalHeader(uint8_t streamId)
{
    switch (streamId) {
    case 0xBC:
    case 0xBE:
    case 0xBF:
    case 0xF0:
    case 0xF1:
    case 0xF2:
    case 0xF8:
    case 0xFF:
        return false;
    default:
        return true;
    }
}

int64_t MarkedTimestamp(const uint8_t* field)
{
    return PesTimestampMarked(field) ? ReadPesTimestamp(field) : -1;
}

}  // namespace

bool HasPesStartCode(const uint8_t* pes)
{
    return pes[0] == 0 && pes[1] == 0 && pes[2] == 1;
}

size_t PesDeclaredSize(const uint8_t* pes)
{
    return kPesStartSize + (size_t(pes[4]) << 8 | pes[5]);
}

bool PesAnnouncesPts(const uint8_t* pes)
{
    return (pes[7] & 0x80) && pes[8] >= kTimestampSize;
}

bool PesHasMarkedPts(const uint8_t* pes)
{
    return PesAnnouncesPts(pes) && PesTimestampMarked(pes + kPesFixedHeaderSize);
}

bool ParsePesHeader(const uint8_t* pes, size_t length, PesHeader* header)
{
    if (length < kPesStartSize || !HasPesStartCode(pes))
        return false;
    PesHeader parsed = {pes[3], PesDeclaredSize(pes), kPesStartSize, -1, -1};
    if (HasOptionalHeader(pes[3])) {
        if (length < kPesFixedHeaderSize || (pes[6] & 0xC0) != 0x80)
            return false;
        const int stamps = pes[7] >> 6;  // 2: a PTS, 3: a PTS and a DTS; 1 is forbidden
        const size_t stampBytes = stamps == 3 ? 2 * kTimestampSize : stamps == 2 ? kTimestampSize : 0;
        const bool bounded = parsed.declaredSize > kPesStartSize;
        parsed.dataOffset = kPesFixedHeaderSize + pes[8];
        if (stamps == 1 || pes[8] < stampBytes || parsed.dataOffset > length ||
            (bounded && parsed.dataOffset > parsed.declaredSize))
            return false;
        if (stamps >= 2)
            parsed.pts = MarkedTimestamp(pes + kPesFixedHeaderSize);
        if (stamps == 3)
            parsed.dts = MarkedTimestamp(pes + kPesFixedHeaderSize + kTimestampSize);
    }
    *header = parsed;
    return true;
}

bool ReadPesPts(const uint8_t* pes, size_t length, uint64_t* pts)
{
    PesHeader header;
    if (!ParsePesHeader(pes, length, &header) || header.pts < 0)
        return false;
    *pts = uint64_t(header.pts);
    return true;
}
