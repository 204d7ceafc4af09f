// Transport stream packets (ISO/IEC 13818-1 2.4.3): header, adaptation field and timestamps.
#pragma once
#include <cstddef>
#include <cstdint>

const size_t kTsPacketSize = 188;
const uint8_t kTsSync = 0x47;
const int kNullPid = 0x1FFF;

struct TsPacketInfo {
    int pid;
    bool payloadStart;
    int continuity;
    bool hasPcr;
    uint64_t pcr;  // 27 MHz
    const uint8_t* payload;  // null when the packet carries none
    size_t payloadLength;
};

// Parses one packet: false (and info untouched) when the sync byte or the adaptation
// field length is wrong, or the packet is scrambled.
bool ParseTsPacket(const uint8_t* packet, TsPacketInfo* info);

// The PTS of a PES packet that starts in this payload (ISO/IEC 13818-1 2.4.3.7), in 90 kHz.
bool ReadPesPts(const uint8_t* pes, size_t length, uint64_t* pts);
