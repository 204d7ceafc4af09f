// Whole PES packets out of what a PES filter delivers: pieces of any size, as the driver's
// reads cut them, with data lost under load. Used by the reading side of DVB subtitles.
#pragma once
#include <cstddef>
#include <cstdint>

// Start code, stream id and a 16-bit length: no PES packet is longer.
const size_t kDvbSubMaxPesBytes = 6 + 65535;
// Later packet starts kept in view while the packet before them has not ended.
const int kDvbSubPesCandidates = 8;

// A packet is handed out or dropped before the data behind its start reaches two packets'
// length, so the buffer never fills up while a whole packet may still come.
struct DvbSubPesAssembler {
    size_t start = 0;    // first byte not handed out yet
    size_t end = 0;      // one past the last byte received
    size_t scanned = 0;  // later packet starts are looked for from here on
    int candidateCount = 0;
    size_t candidates[kDvbSubPesCandidates];  // plausible starts after `start`, in order
    bool dropLogged = false;                  // a packet cut short was logged since the reset
    uint8_t bytes[2 * kDvbSubMaxPesBytes];
};

// Forgets everything: a new stream.
void DvbSubAssemblerReset(DvbSubPesAssembler* assembler);
// Appends received bytes; what does not fit is dropped.
void DvbSubAssemblerPush(DvbSubPesAssembler* assembler, const uint8_t* data, size_t length);
// The next private stream 1 packet, valid until the next call; false when none is ready yet.
// Bytes before a plausible start are skipped. A packet that a demultiplexer cut short (the
// rest lost with a TS packet) ends where a later one starts that has arrived whole and is a
// DVB subtitle packet; it is dropped, and logged once per reset.
bool DvbSubAssemblerNext(DvbSubPesAssembler* assembler, const uint8_t** pes, size_t* length);
