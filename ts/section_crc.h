// The CRC of PSI sections (ISO/IEC 13818-1 Annex A): a whole section including its CRC
// field checks to 0.
#pragma once
#include <cstddef>
#include <cstdint>

uint32_t MpegCrc32(const uint8_t* data, size_t length);
