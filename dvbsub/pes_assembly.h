// Whole PES packets out of what a PES filter delivers: pieces of any size, as the driver's
// reads cut them, with data lost under load. Used by the reading side of DVB subtitles.
#pragma once
#include <cstddef>
#include <cstdint>

// Start code, stream id and a 16-bit length: no PES packet is longer.
const size_t kDvbSubMaxPesBytes = 6 + 65535;

struct DvbSubPesAssembler {
    size_t start = 0;  // first byte not handed out yet
    size_t end = 0;    // one past the last byte received
    uint8_t bytes[2 * kDvbSubMaxPesBytes];
};

void DvbSubAssemblerReset(DvbSubPesAssembler* assembler);
// Appends received bytes; what does not fit (only after a lost packet end) is dropped.
void DvbSubAssemblerPush(DvbSubPesAssembler* assembler, const uint8_t* data, size_t length);
// The next whole private stream 1 packet, valid until the next call; false when none is
// complete yet. Bytes before a start code, and packets without a length, are skipped.
bool DvbSubAssemblerNext(DvbSubPesAssembler* assembler, const uint8_t** pes, size_t* length);
