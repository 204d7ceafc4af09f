// PES reassembly for a tapped PID: whole pieces of 184 bytes from each packet start.
#include "ts/pes_assembler.h"

#include <algorithm>

#include "ts/pes_header.h"

PesAssembler::PesAssembler(PieceHandler onPiece, ErrorHandler onError)
    : onPiece_(std::move(onPiece)), onError_(std::move(onError))
{
}

// Forgets the packet in progress and the count; bytes are taken again only from the next unit
// start, which sets atStart_, received_ and declared_ anew.
void PesAssembler::Reset()
{
    pending_.clear();
    inPacket_ = false;
    continuity_ = ContinuityCounter();
}

void PesAssembler::Flush()
{
    size_t at = 0;
    // Whole 184-byte pieces go out at once, but a short rest goes out only when a bounded packet
    // has all its declared bytes. Example: declared 200, payloads of 100 then 184 make received
    // 284, so pieces of 184 and 100 go out.
    while (pending_.size() - at >= kPesPieceSize ||
           (at < pending_.size() && declared_ != 0 && received_ >= declared_)) {
        const size_t length = std::min(kPesPieceSize, pending_.size() - at);
        onPiece_(pending_.data() + at, length, atStart_);
        atStart_ = false;
        at += length;
    }
    pending_.erase(pending_.begin(), pending_.begin() + at);
}

void PesAssembler::Feed(const TsPacketInfo& packet)
{
    if (packet.payload == nullptr)
        return;
    const ContinuityStep step = CountOn(&continuity_, packet);
    if (step == ContinuityStep::kRepeat)
        return;
    const bool continuous = step != ContinuityStep::kGap;
    // A gap inside a packet loses its rest; a gap at a unit start costs nothing, as a new packet
    // begins there.
    if (!continuous && inPacket_ && !packet.payloadStart) {
        pending_.clear();
        inPacket_ = false;
        onError_("continuity error: rest of the PES packet dropped");
    }
    if (packet.payloadStart) {
        // Unbounded packets and short ends are closed only here, by the next start.
        if (inPacket_ && !pending_.empty()) {
            onPiece_(pending_.data(), pending_.size(), atStart_);  // a short or truncated end
            pending_.clear();
        }
        const uint8_t* p = packet.payload;
        if (packet.payloadLength < kPesStartSize || !HasPesStartCode(p)) {
            inPacket_ = false;
            onError_("unit start without a PES start code");
            return;
        }
        inPacket_ = true;
        atStart_ = true;
        received_ = 0;
        const size_t declared = PesDeclaredSize(p);
        declared_ = declared > kPesStartSize ? declared : 0;
    }
    // Bytes before the first good start, or after a dropped rest, are ignored.
    if (!inPacket_)
        return;
    pending_.insert(pending_.end(), packet.payload, packet.payload + packet.payloadLength);
    received_ += packet.payloadLength;
    Flush();
}
