// Transport stream packets (ISO/IEC 13818-1 2.4.3.2-5): the header, the adaptation field with
// its PCR, and where the payload lies.
#pragma once
#include <cstddef>
#include <cstdint>

const size_t kTsPacketSize = 188;
const size_t kTsPayloadSize = 184;  // the payload of a packet without an adaptation field
const uint8_t kTsSync = 0x47;
const size_t kPidCount = 0x2000;

struct TsPacketInfo {
    int pid;
    bool payloadStart;
    int continuity;
    bool hasPcr;
    uint64_t pcr;            // 27 MHz
    const uint8_t* payload;  // null when the packet carries none
    size_t payloadLength;
};

// The PID from the header alone, whatever the rest of the packet holds.
int TsPid(const uint8_t* packet);

// Parses one packet: false (and info untouched) when it cannot be read: a wrong sync byte, the
// transport error flag (its header cannot be trusted; a demultiplexer drops it), a scrambled
// payload, or an adaptation field longer than the packet.
bool ParseTsPacket(const uint8_t* packet, TsPacketInfo* info);
