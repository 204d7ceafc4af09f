// The virtual receiver's demultiplexer: one request message as the demux socket receives it
// sets a section filter, a PES tap follows the first packet's PID, and the rest of the
// input is cut into transport stream packets for both.
#include <vector>

#include "box/demux_filter.h"
#include "fuzz/fuzz_targets.h"
#include "platform/demux_protocol.h"
#include "ts/pes_header.h"
#include "ts/ts_packet.h"

int FuzzBoxStream(const uint8_t* data, size_t size)
{
    if (size < kDemuxRequestSize)
        return 0;
    DemuxRequest request;
    DecodeDemuxRequest(data, &request);
    data += kDemuxRequestSize;
    size -= kDemuxRequestSize;

    auto check = [](const uint8_t* message, size_t length, bool) {
        FUZZ_CHECK(length > 0 && length <= kMaxSectionSize);
        volatile uint8_t last = message[length - 1];  // the whole message must be readable
        (void)last;
    };
    auto ignore = [](const char*) {};
    DemuxFilter sections(check, ignore);
    // A refused request leaves the filter stopped, as on the socket.
    sections.SetSection(request, Clock::now());
    DemuxFilter pes(
        [](const uint8_t* piece, size_t length, bool first) {
            FUZZ_CHECK(length > 0 && length <= kPesPieceSize);
            uint64_t pts;
            if (first)
                ReadPesPts(piece, length, &pts);
        },
        ignore);
    if (size >= 3)
        pes.SetPes(TsPid(data));

    for (size_t at = 0; at + kTsPacketSize <= size; at += kTsPacketSize) {
        // A packet of its own, so a read past its end is caught.
        const std::vector<uint8_t> packet(data + at, data + at + kTsPacketSize);
        TsPacketInfo info;
        if (!ParseTsPacket(packet.data(), &info))
            continue;
        FUZZ_CHECK(info.payload == nullptr || (info.payload > packet.data() &&
                                               info.payload + info.payloadLength == packet.data() + kTsPacketSize));
        sections.Feed(info);
        pes.Feed(info);
    }
    return 0;
}
