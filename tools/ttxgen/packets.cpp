// Builders of teletext packets in transmission bit order.
#include "tools/ttxgen/packets.h"

#include "tools/ttxgen/encode.h"

namespace ttxgen {

// Builds 42-byte teletext packets in transmission bit order. Every builder starts from a zeroed
// packet and writes the magazine and packet number through PutAddress with Hamming 8/4. It then
// fills the rest: header control bits and header text, display rows with odd parity, 13 Hamming
// 24/18 triplets, or six editorial links. MakeRow codes its characters and hands them to
// MakeCodedRow. SubtitleRowBytes lays out subtitle text for MakeRow, and FlipBit adds bit errors
// to a finished packet.
void PutAddress(Packet& packet, int magazine, int packetNumber)
{
    // The first nibble is the magazine's low three bits plus the packet number's low bit, so
    // magazine 8 goes out as 0. For magazine 8, packet 23: 0 | 1 << 3 = 8, then 23 >> 1 = 11 in
    // the second byte.
    packet[0] = EncodeHamming84(unsigned(magazine & 7) | unsigned(packetNumber & 1) << 3);
    packet[1] = EncodeHamming84(unsigned(packetNumber >> 1) & 0xF);
}

Packet MakeHeader(const HeaderSpec& spec)
{
    Packet packet{};
    PutAddress(packet, spec.page >> 8, 0);
    // The 13-bit subcode splits into 4, 3, 4 and 2 bits: 0x3F7F gives s1 0xF, s2 7, s3 0xE and s4
    // 3.
    const unsigned s1 = spec.subcode & 0xF, s2 = spec.subcode >> 4 & 7;
    const unsigned s3 = spec.subcode >> 7 & 0xF, s4 = spec.subcode >> 11 & 3;
    const unsigned national = unsigned(spec.national);
    packet[2] = EncodeHamming84(unsigned(spec.page) & 0xF);
    packet[3] = EncodeHamming84(unsigned(spec.page) >> 4 & 0xF);
    packet[4] = EncodeHamming84(s1);
    packet[5] = EncodeHamming84(s2 | unsigned(spec.erase) << 3);
    packet[6] = EncodeHamming84(s3);
    packet[7] = EncodeHamming84(s4 | unsigned(spec.newsflash) << 2 | unsigned(spec.subtitle) << 3);
    packet[8] = EncodeHamming84(unsigned(spec.suppressHeader) | unsigned(spec.inhibitDisplay) << 3);
    // C11 serial mode off; C12-C14 carry the national option, C12 most significant.
    packet[9] = EncodeHamming84((national >> 2 & 1) << 1 | (national >> 1 & 1) << 2 | (national & 1) << 3);
    // The header text fills the 32 bytes after the ten address and control bytes; shorter text is
    // padded with spaces and anything past 32 characters is dropped.
    for (int i = 0; i < 32; i++) {
        const uint8_t c = i < int(spec.text.size()) ? uint8_t(spec.text[i]) : uint8_t(' ');
        packet[10 + i] = EncodeOddParity(c);
    }
    return packet;
}

Packet MakeRow(int magazine, int row, const std::vector<uint8_t>& bytes)
{
    // Codes past the 40th are dropped and missing ones become spaces, so the row is always full.
    std::vector<uint8_t> coded(40);
    for (size_t i = 0; i < 40; i++)
        coded[i] = EncodeOddParity(i < bytes.size() ? bytes[i] : uint8_t(' '));
    return MakeCodedRow(magazine, row, coded);
}

Packet MakeCodedRow(int magazine, int row, const std::vector<uint8_t>& coded)
{
    Packet packet{};
    PutAddress(packet, magazine, row);
    for (size_t i = 0; i < 40; i++)
        packet[2 + i] = i < coded.size() ? coded[i] : EncodeOddParity(' ');
    return packet;
}

Packet MakeTripletPacket(int magazine, int packetNumber, int designation, const std::vector<uint32_t>& triplets)
{
    Packet packet{};
    PutAddress(packet, magazine, packetNumber);
    packet[2] = EncodeHamming84(unsigned(designation));
    for (size_t i = 0; i < 13; i++)
        EncodeHamming2418(i < triplets.size() ? triplets[i] : 0, &packet[3 + 3 * i]);
    return packet;
}

// EN 300 706 9.6.1: per link units, tens, S1, S2 + M1, S3, S4 + M2 M3; the magazine is
// sent relative to the packet's own (exclusive or).
Packet MakeEditorialLinks(int magazine, const std::vector<int>& pages, const std::vector<unsigned>& subcodes)
{
    Packet packet{};
    PutAddress(packet, magazine, 27);
    packet[2] = EncodeHamming84(0);
    for (int j = 0; j < 6; j++) {
        // Missing links default to page 0x8FF and subcode 0x3F7F.
        const int page = j < int(pages.size()) ? pages[j] : 0x8FF;
        const unsigned subcode = j < int(subcodes.size()) ? subcodes[j] : 0x3F7F;
        // Magazine bits are the exclusive or with the packet's magazine: packet magazine 1 and
        // link page 0x345 give 3 ^ 1 = 2, so M1 is 0, M2 is 1 and M3 is 0.
        const unsigned relative = unsigned((page >> 8) & 7) ^ unsigned(magazine & 7);
        uint8_t* link = &packet[3 + 6 * j];
        link[0] = EncodeHamming84(unsigned(page) & 0xF);
        link[1] = EncodeHamming84(unsigned(page) >> 4 & 0xF);
        link[2] = EncodeHamming84(subcode & 0xF);
        link[3] = EncodeHamming84((subcode >> 4 & 7) | (relative & 1) << 3);
        link[4] = EncodeHamming84(subcode >> 7 & 0xF);
        link[5] = EncodeHamming84((subcode >> 11 & 3) | (relative >> 1 & 1) << 2 | (relative >> 2 & 1) << 3);
    }
    packet[39] = EncodeHamming84(0xF);  // link control: row 24 shown
    packet[40] = EncodeHamming84(0);
    packet[41] = EncodeHamming84(0);
    return packet;
}

std::vector<uint8_t> SubtitleRowBytes(const std::vector<uint8_t>& text)
{
    std::vector<uint8_t> bytes;
    bytes.reserve(text.size() + 5);
    bytes.push_back(0x0D);
    bytes.push_back(0x0B);
    bytes.push_back(0x0B);
    for (uint8_t c : text)
        bytes.push_back(c);
    bytes.push_back(0x0A);
    bytes.push_back(0x0A);
    // Text over 35 bytes is cut, and the end boxes go first.
    if (bytes.size() > 40)
        bytes.resize(40);
    return bytes;
}

void FlipBit(Packet& packet, int bit)
{
    // Bits count from the low bit of each byte: bit 9 flips 0x02 of byte 1. Positions outside the
    // packet are ignored.
    if (bit >= 0 && bit < 42 * 8)
        packet[size_t(bit / 8)] ^= uint8_t(1 << (bit % 8));
}

}  // namespace ttxgen
