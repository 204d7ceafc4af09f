// Transport stream packet headers and the clocks they carry.
#include "ts/ts_packet.h"

bool ParseTsPacket(const uint8_t* packet, TsPacketInfo* info)
{
    if (packet[0] != kTsSync || (packet[3] & 0xC0) != 0)
        return false;
    const int control = (packet[3] >> 4) & 3;
    TsPacketInfo parsed{};
    parsed.pid = (packet[1] & 0x1F) << 8 | packet[2];
    parsed.payloadStart = (packet[1] & 0x40) != 0;
    parsed.continuity = packet[3] & 0x0F;
    size_t offset = 4;
    if (control & 2) {
        const size_t length = packet[4];
        // With a payload the field leaves at least one byte for it; without, it fills the packet.
        if (length > ((control & 1) ? 182u : 183u))
            return false;
        if (length >= 7 && (packet[5] & 0x10)) {
            const uint8_t* p = packet + 6;
            const uint64_t base = uint64_t(p[0]) << 25 | uint64_t(p[1]) << 17 | uint64_t(p[2]) << 9 |
                                  uint64_t(p[3]) << 1 | p[4] >> 7;
            const uint64_t extension = uint64_t(p[4] & 1) << 8 | p[5];
            parsed.hasPcr = true;
            parsed.pcr = base * 300 + extension;
        }
        offset = 5 + length;
    }
    if ((control & 1) && offset < kTsPacketSize) {
        parsed.payload = packet + offset;
        parsed.payloadLength = kTsPacketSize - offset;
    }
    *info = parsed;
    return true;
}

bool ReadPesPts(const uint8_t* pes, size_t length, uint64_t* pts)
{
    if (length < 14 || pes[0] != 0 || pes[1] != 0 || pes[2] != 1)
        return false;
    if ((pes[6] & 0xC0) != 0x80 || (pes[7] & 0x80) == 0)  // MPEG-2 header with a PTS
        return false;
    const uint8_t* p = pes + 9;
    *pts = uint64_t(p[0] & 0x0E) << 29 | uint64_t(p[1]) << 22 | uint64_t(p[2] & 0xFE) << 14 |
           uint64_t(p[3]) << 7 | p[4] >> 1;
    return true;
}
