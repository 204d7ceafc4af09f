// CRC-32 of MPEG-2 sections: polynomial 0x04C11DB7, most significant bit first, no final xor.
#include "ts/section_crc.h"

uint32_t MpegCrc32(const uint8_t* data, size_t length)
{
    uint32_t crc = 0xFFFFFFFF;
    for (size_t i = 0; i < length; i++) {
        crc ^= uint32_t(data[i]) << 24;
        for (int bit = 0; bit < 8; bit++)
            crc = (crc & 0x80000000) ? (crc << 1) ^ 0x04C11DB7 : crc << 1;
    }
    return crc;
}
