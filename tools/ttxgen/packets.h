// Teletext packets as a broadcaster builds them (EN 300 706 7-9): 42 bytes in transmission
// bit order, page headers, display rows, triplet packets and editorial links.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace ttxgen {

typedef std::array<uint8_t, 42> Packet;

// Control bits of a page header (EN 300 706 9.3.1.3).
struct HeaderSpec {
    int page = 0x100;             // magazine 1-8 << 8 | tens << 4 | units; magazine 8 is sent as 0
    unsigned subcode = 0;         // S1 | S2 << 4 | S3 << 7 | S4 << 11 (13 bits)
    bool erase = false;           // C4
    bool newsflash = false;       // C5
    bool subtitle = false;        // C6
    bool suppressHeader = false;  // C7
    bool inhibitDisplay = false;  // C10
    int national = 0;             // C12 C13 C14 as a number 0-7
    std::string text;             // columns 8-39, padded with spaces
};

// Magazine and row address (EN 300 706 7.1.2): magazine 8 goes out as 0.
void PutAddress(Packet& packet, int magazine, int packetNumber);
Packet MakeHeader(const HeaderSpec& spec);
// A display row of characters with odd parity; `bytes` holds up to 40 codes 0x00-0x7F.
Packet MakeRow(int magazine, int row, const std::vector<uint8_t>& bytes);
// A row already coded byte by byte (raw data, e.g. Hamming-coded rows of a table page).
Packet MakeCodedRow(int magazine, int row, const std::vector<uint8_t>& coded);
// X/26, X/28, X/29: the designation code then 13 triplets of 18 data bits.
Packet MakeTripletPacket(int magazine, int packetNumber, int designation, const std::vector<uint32_t>& triplets);
// X/27/0 editorial links: six pages (absolute numbers, 0x?FF meaning none) with subcodes.
Packet MakeEditorialLinks(int magazine, const std::vector<int>& pages, const std::vector<unsigned>& subcodes = {});
// Subtitle text as a broadcaster lays it: double height, start box twice, text, end box twice.
std::vector<uint8_t> SubtitleRowBytes(const std::vector<uint8_t>& text);
// Flips bit `bit` (0-335, counting from the first transmitted bit of byte 0).
void FlipBit(Packet& packet, int bit);

}  // namespace ttxgen
