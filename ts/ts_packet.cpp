// Transport stream packet headers and the clock reference they carry.
#include "ts/ts_packet.h"

namespace {

// 2.4.3.5: program_clock_reference_base (33 bits of 90 kHz), six reserved bits, then the
// extension (9 bits of 27 MHz).
uint64_t ReadPcr(const uint8_t* field)
{
    const uint64_t base = uint64_t(field[0]) << 25 | uint64_t(field[1]) << 17 | uint64_t(field[2]) << 9 |
                          uint64_t(field[3]) << 1 | field[4] >> 7;
    const uint64_t extension = uint64_t(field[4] & 1) << 8 | field[5];
    return base * 300 + extension;
}

}  // namespace

int TsPid(const uint8_t* packet)
{
    return (packet[1] & 0x1F) << 8 | packet[2];
}

bool ParseTsPacket(const uint8_t* packet, TsPacketInfo* info)
{
    const bool transportError = (packet[1] & 0x80) != 0;
    const bool scrambled = (packet[3] & 0xC0) != 0;
    if (packet[0] != kTsSync || transportError || scrambled)
        return false;
    const int control = (packet[3] >> 4) & 3;
    TsPacketInfo parsed{};
    parsed.pid = TsPid(packet);
    parsed.payloadStart = (packet[1] & 0x40) != 0;
    parsed.continuity = packet[3] & 0x0F;
    size_t offset = 4;
    if (control & 2) {
        const size_t length = packet[4];
        // With a payload the field leaves at least one byte for it; without, it fills the packet.
        if (length > ((control & 1) ? 182u : 183u))
            return false;
        if (length >= 7 && (packet[5] & 0x10)) {
            parsed.hasPcr = true;
            parsed.pcr = ReadPcr(packet + 6);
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
