// Hand-built packets, sections and PES packets for the transport stream tests.
#include "ts/tests/packet_bytes.h"

#include <algorithm>

#include "ts/section_crc.h"
#include "ts/ts_packet.h"

// Builds one 188-byte packet. A payload of 184 bytes or more fills the packet with no adaptation
// field, and only its first 184 bytes are copied. A shorter payload gets an adaptation field sized
// to push it against the packet's end. For 100 bytes, the length byte is 184 - 100 - 1 = 83, and
// the payload starts at offset 88.
Bytes Packet(int pid, bool unitStart, int continuity, const Bytes& payload)
{
    Bytes packet(kTsPacketSize, 0xFF);
    packet[0] = kTsSync;
    packet[1] = uint8_t((unitStart ? 0x40 : 0) | pid >> 8);
    packet[2] = uint8_t(pid);
    const size_t room = kTsPacketSize - 4;
    if (payload.size() >= room) {
        packet[3] = uint8_t(0x10 | continuity);
        std::copy(payload.begin(), payload.begin() + room, packet.begin() + 4);
        return packet;
    }
    packet[3] = uint8_t(0x30 | continuity);
    packet[4] = uint8_t(room - payload.size() - 1);
    // A field of length 0 (a 183-byte payload) has no flags byte, so byte 5 belongs to the
    // payload. Otherwise the flags are cleared and the bytes after them stay 0xFF stuffing.
    if (packet[4] > 0)
        packet[5] = 0;
    std::copy(payload.begin(), payload.end(), packet.end() - payload.size());
    return packet;
}

Bytes Section(uint8_t tableId, size_t total, uint8_t fill)
{
    Bytes s(total, fill);
    s[0] = tableId;
    // 0xB0 sets the syntax indicator and the reserved bits. section_length counts the bytes after
    // byte 2, so a 300-byte section gives 297 = 0x129, that is 0xB1, 0x29.
    s[1] = uint8_t(0xB0 | (total - 3) >> 8);
    s[2] = uint8_t(total - 3);
    // The CRC covers everything but its own four bytes and is stored most significant byte first,
    // so the CRC of the whole section comes to 0.
    const uint32_t crc = MpegCrc32(s.data(), total - 4);
    for (int i = 0; i < 4; i++)
        s[total - 4 + i] = uint8_t(crc >> (24 - 8 * i));
    return s;
}

// Byte i holds seed + i modulo 256 until the first six bytes are overwritten. `declared` can
// differ from `total` to build a length field that lies.
Bytes Pes(size_t total, uint8_t seed, size_t declared)
{
    Bytes pes(total);
    for (size_t i = 0; i < total; i++)
        pes[i] = uint8_t(seed + i);
    pes[0] = 0;
    pes[1] = 0;
    pes[2] = 1;
    pes[3] = 0xBD;
    pes[4] = uint8_t((declared - 6) >> 8);
    pes[5] = uint8_t(declared - 6);
    return pes;
}

Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

Bytes Slice(const Bytes& b, size_t from, size_t length)
{
    // The end is clamped to the buffer, so an over-long length returns only what is left.
    return Bytes(b.begin() + from, b.begin() + std::min(b.size(), from + length));
}
