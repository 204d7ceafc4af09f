// ISO/IEC 13818-1 2.4.3.7: a PES header's 33-bit time stamp in its five bytes, with the marker
// bits that frame it (a '1' after each of its three parts).
#pragma once
#include <cstdint>

inline int64_t ReadPesTimestamp(const uint8_t* field)
{
    return int64_t(field[0] >> 1 & 7) << 30 | int64_t(field[1]) << 22 | int64_t(field[2] >> 1) << 15 |
           int64_t(field[3]) << 7 | int64_t(field[4] >> 1);
}

inline bool PesTimestampMarked(const uint8_t* field)
{
    return (field[0] & 1) && (field[2] & 1) && (field[4] & 1);
}

// A PTS sent without a DTS: the prefix '0010', then the stamp's 33 bits with their markers.
inline void WritePesPts(uint8_t* field, int64_t pts)
{
    field[0] = uint8_t(0x21 | ((pts >> 29) & 0x0E));
    field[1] = uint8_t(pts >> 22);
    field[2] = uint8_t(0x01 | ((pts >> 14) & 0xFE));
    field[3] = uint8_t(pts >> 7);
    field[4] = uint8_t(0x01 | ((pts << 1) & 0xFE));
}
