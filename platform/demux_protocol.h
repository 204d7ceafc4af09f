// The virtual receiver's demultiplexer protocol on a SOCK_SEQPACKET UNIX socket.
// One connection is one open descriptor. Every field is big-endian, so a client built
// for the receiver (run under emulation) and the host's server agree.
//
// Client -> server: one request message of kDemuxRequestSize bytes.
// Server -> client: data messages (one whole section, or at most 184 bytes of one PES
// packet), an empty message when a section filter times out, and exactly one
// acknowledgement message per request. The client discards data that arrives between a
// request and its acknowledgement: it belongs to the filter the request replaced.
// A request with an answer (kDemuxOpGetStc) that succeeds has it in one data message right
// before its acknowledgement, with nothing between them: the system time counter as 8 bytes
// (kDemuxStcSize), 90 kHz in its low 33 bits.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/byte_order.h"

enum DemuxOp : uint32_t {
    kDemuxOpSetBufferSize = 1,
    kDemuxOpSetSectionFilter = 2,
    kDemuxOpSetPesFilter = 3,
    kDemuxOpStop = 4,
    kDemuxOpGetStc = 5,
};

struct DemuxRequest {
    uint32_t op;
    uint32_t pid;
    uint8_t filter[16];
    uint8_t mask[16];
    uint32_t timeoutMs;
    uint32_t flags;
    uint32_t value;  // buffer size, or PES type
};

const size_t kDemuxRequestSize = 4 + 4 + 16 + 16 + 4 + 4 + 4;

// Acknowledgement: the magic, then the result as a big-endian int32 (0, or -errno).
const uint8_t kDemuxAckMagic[8] = {0xFF, 0x00, 'T', 'Z', 'A', 'C', 'K', 0x00};
const size_t kDemuxAckSize = 12;

const size_t kDemuxStcSize = 8;

// The most bytes of a PES packet in one data message: pieces are counted from the packet's start.
const size_t kDemuxPieceBytes = 184;

inline void EncodeDemuxStc(uint64_t stc, uint8_t out[kDemuxStcSize])
{
    PutBigEndian32(out, uint32_t(stc >> 32));
    PutBigEndian32(out + 4, uint32_t(stc));
}

inline uint64_t DecodeDemuxStc(const uint8_t in[kDemuxStcSize])
{
    return uint64_t(GetBigEndian32(in)) << 32 | GetBigEndian32(in + 4);
}

inline void EncodeDemuxRequest(const DemuxRequest& r, uint8_t out[kDemuxRequestSize])
{
    PutBigEndian32(out, r.op);
    PutBigEndian32(out + 4, r.pid);
    for (int i = 0; i < 16; i++) {
        out[8 + i] = r.filter[i];
        out[24 + i] = r.mask[i];
    }
    PutBigEndian32(out + 40, r.timeoutMs);
    PutBigEndian32(out + 44, r.flags);
    PutBigEndian32(out + 48, r.value);
}

inline void DecodeDemuxRequest(const uint8_t in[kDemuxRequestSize], DemuxRequest* r)
{
    r->op = GetBigEndian32(in);
    r->pid = GetBigEndian32(in + 4);
    for (int i = 0; i < 16; i++) {
        r->filter[i] = in[8 + i];
        r->mask[i] = in[24 + i];
    }
    r->timeoutMs = GetBigEndian32(in + 40);
    r->flags = GetBigEndian32(in + 44);
    r->value = GetBigEndian32(in + 48);
}

inline bool IsDemuxAck(const uint8_t* message, size_t length)
{
    if (length != kDemuxAckSize)
        return false;
    for (size_t i = 0; i < sizeof kDemuxAckMagic; i++)
        if (message[i] != kDemuxAckMagic[i])
            return false;
    return true;
}
