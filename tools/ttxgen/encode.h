// Teletext error-protection encoders written from the equations of EN 300 706 8.2 and 8.3,
// kept apart from the receiver's decode tables so that each checks the other.
#pragma once
#include <cstdint>

namespace ttxgen {

// Bytes here are in EN 300 706 bit order: bit 0 is transmitted first.
uint8_t EncodeHamming84(unsigned value);
// The 18 data bits D1-D18 (D1 in bit 0) as three bytes.
void EncodeHamming2418(uint32_t value, uint8_t out[3]);
uint8_t EncodeOddParity(uint8_t character);
// Bit 7 <-> bit 0 and so on: EN 300 472 sends each byte most significant bit first.
uint8_t ReverseBits(uint8_t byte);

}  // namespace ttxgen
