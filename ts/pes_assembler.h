// Cuts the PES packets of one PID out of its transport stream packets and hands them on in
// pieces of at most 184 bytes, counted from the start of each PES packet, as soon as they
// are complete. A packet ends where the next one starts (payload_unit_start), whatever its
// length field says, so a piece never holds bytes of two PES packets.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "ts/continuity.h"
#include "ts/ts_packet.h"

const size_t kPesPieceSize = kTsPayloadSize;

class PesAssembler {
public:
    // first: the piece starts a PES packet.
    using PieceHandler = std::function<void(const uint8_t* piece, size_t length, bool first)>;
    using ErrorHandler = std::function<void(const char* problem)>;

    PesAssembler(PieceHandler onPiece, ErrorHandler onError);
    void Feed(const TsPacketInfo& packet);
    void Reset();

private:
    void Flush();

    PieceHandler onPiece_;
    ErrorHandler onError_;
    std::vector<uint8_t> pending_;  // bytes of the current packet not yet handed on
    bool inPacket_ = false;
    bool atStart_ = false;  // the next piece is the packet's first
    size_t received_ = 0;   // bytes of the current packet so far
    size_t declared_ = 0;   // its length from the header, 0 when unbounded
    ContinuityCounter continuity_;
};
