// Data units, PES packets, sections and TS packets of a teletext service.
#include "tools/ttxgen/transport.h"

#include <algorithm>
#include <cstring>

#include "tools/ttxgen/encode.h"
#include "ts/pes_timestamp.h"
#include "ts/section_crc.h"
#include "ts/ts_packet.h"

namespace ttxgen {
namespace {

// Turns teletext packets into 46-byte data units, collects units in PES packets padded to whole
// 184-byte TS payloads, and builds MPEG sections with CRC, descriptors, PMT and PAT. TsWriter
// splits PES packets and sections into 188-byte TS packets. It keeps one continuity counter per
// PID in continuity_, shared by WritePacket and WriteClockReference, and writes PCR-only packets.
// Any short write clears ok_, and ok_ stays false for the rest of the writer's life.
const size_t kUnitBytes = 46;
const uint8_t kFramingCode = 0xE4;

}  // namespace

std::vector<uint8_t> MakeDataUnit(const Packet& packet, uint8_t unitId, int line)
{
    // A data unit is the id, a length of 0x2C (44), the line byte, the framing code and the 42
    // packet bytes.
    std::vector<uint8_t> unit(kUnitBytes);
    unit[0] = unitId;
    unit[1] = 0x2C;
    unit[2] = uint8_t(0xC0 | 0x20 | (line & 0x1F));  // reserved, first field, line offset
    unit[3] = kFramingCode;
    for (size_t i = 0; i < packet.size(); i++)
        unit[4 + i] = ReverseBits(packet[i]);
    return unit;
}

std::vector<uint8_t> MakeTeletextPes(const std::vector<std::vector<uint8_t>>& units, int64_t pts)
{
    // Byte 8 gives a header length of 0x24 = 36, so the header ends at byte 45. The PTS flag 0x80
    // is set only for a PTS of 0 or more.
    std::vector<uint8_t> pes = {0x00, 0x00, 0x01, 0xBD, 0, 0, 0x84, uint8_t(pts >= 0 ? 0x80 : 0x00), 0x24};
    if (pts >= 0) {
        uint8_t field[5];
        WritePesPts(field, pts);
        for (uint8_t byte : field)
            pes.push_back(byte);
    }
    // The header is padded to 45 bytes whether or not a PTS was written.
    pes.resize(45, 0xFF);  // stuffing bytes of the header
    pes.push_back(0x10);   // data_identifier: EBU data
    // Each unit stands for one VBI line: lines 7-22 of the first field, then the second.
    for (size_t i = 0; i < units.size(); i++) {
        pes.insert(pes.end(), units[i].begin(), units[i].end());
        const size_t lineByte = pes.size() - kUnitBytes + 2;
        // This overwrites the line byte MakeDataUnit set: unit 0 gets 0xE7, and unit 17 gets the
        // second field, 0xC0 | 8.
        pes[lineByte] = uint8_t(0xC0 | ((i / 16) % 2 ? 0x00 : 0x20) | (7 + i % 16));
    }
    // The 46 bytes before the units and every unit are 46 long, so padding with whole stuffing
    // units reaches a multiple of 184 (four units) within three units.
    while (pes.size() % kTsPayloadSize != 0) {
        std::vector<uint8_t> stuffing(kUnitBytes, 0xFF);
        stuffing[1] = 0x2C;
        pes.insert(pes.end(), stuffing.begin(), stuffing.end());
    }
    // PES_packet_length leaves out the first six bytes: 31 units give 1472 - 6 = 1466.
    const size_t length = pes.size() - 6;
    pes[4] = uint8_t(length >> 8);
    pes[5] = uint8_t(length);
    return pes;
}

// ISO/IEC 11172-3 2.4.1.3: sync, MPEG-1 Layer II without CRC; bit rate index 8 (128 kbit/s),
// 48 kHz; single channel. All bit allocations zero: silence, the rest ancillary data.
std::vector<uint8_t> MakeAudioPes(int64_t pts)
{
    // 144 × 128000 / 48000 = 384 bytes per frame.
    const size_t kFrameBytes = 144 * 128000 / 48000;
    // Header data length 5 holds only the PTS, which starts at byte 9.
    std::vector<uint8_t> pes = {0x00, 0x00, 0x01, 0xC0, 0, 0, 0x84, 0x80, 0x05, 0, 0, 0, 0, 0};
    WritePesPts(pes.data() + 9, pts);
    const uint8_t header[] = {0xFF, 0xFD, 0x84, 0xC0};
    pes.insert(pes.end(), header, header + sizeof header);
    // The frame, its four header bytes included, is 384 bytes of which the rest are zero.
    pes.resize(pes.size() + kFrameBytes - sizeof header, 0x00);
    const size_t length = pes.size() - 6;
    pes[4] = uint8_t(length >> 8);
    pes[5] = uint8_t(length);
    return pes;
}

// section_length covers everything after it, the CRC included.
std::vector<uint8_t> MakeSection(uint8_t tableId, int idExtension, const std::vector<uint8_t>& body)
{
    // 0xC1 sets the reserved bits, version 0 and current_next_indicator; section_number and
    // last_section_number are 0.
    std::vector<uint8_t> section = {tableId, 0, 0, uint8_t(idExtension >> 8), uint8_t(idExtension), 0xC1, 0, 0};
    section.insert(section.end(), body.begin(), body.end());
    // An empty body gives 8 - 3 + 4 = 9.
    const size_t length = section.size() - 3 + 4;
    section[1] = uint8_t(0xB0 | (length >> 8 & 0x0F));
    section[2] = uint8_t(length);
    // The CRC covers every byte before it and is appended most significant byte first.
    const uint32_t crc = MpegCrc32(section.data(), section.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        section.push_back(uint8_t(crc >> shift));
    return section;
}

std::vector<uint8_t> MakeDescriptor(uint8_t tag, const std::vector<uint8_t>& body)
{
    std::vector<uint8_t> descriptor = {tag, uint8_t(body.size())};
    descriptor.insert(descriptor.end(), body.begin(), body.end());
    return descriptor;
}

// EN 300 468 6.2.43: per entry the language, then type (5 bits) and magazine (3 bits, 8
// sent as 0), then the page number's two digits.
std::vector<uint8_t> MakeTeletextDescriptor(const std::vector<TeletextDescriptorEntry>& entries)
{
    std::vector<uint8_t> body;
    for (const TeletextDescriptorEntry& entry : entries) {
        for (size_t i = 0; i < 3; i++)
            body.push_back(i < entry.language.size() ? uint8_t(entry.language[i]) : uint8_t(' '));
        body.push_back(uint8_t((entry.type & 0x1F) << 3 | ((entry.page >> 8) & 7)));
        body.push_back(uint8_t(entry.page));
    }
    return MakeDescriptor(0x56, body);
}

// EN 300 468 6.2.41: per entry the language, the subtitling type and the two page ids.
std::vector<uint8_t> MakeSubtitlingDescriptor(const std::vector<SubtitlingDescriptorEntry>& entries)
{
    std::vector<uint8_t> body;
    for (const SubtitlingDescriptorEntry& entry : entries) {
        for (size_t i = 0; i < 3; i++)
            body.push_back(i < entry.language.size() ? uint8_t(entry.language[i]) : uint8_t(' '));
        body.push_back(uint8_t(entry.type));
        body.push_back(uint8_t(entry.compositionPage >> 8));
        body.push_back(uint8_t(entry.compositionPage));
        body.push_back(uint8_t(entry.ancillaryPage >> 8));
        body.push_back(uint8_t(entry.ancillaryPage));
    }
    return MakeDescriptor(0x59, body);
}

std::vector<uint8_t> MakeProgramMap(int programNumber, const std::vector<ElementaryStream>& streams,
                                    const std::vector<uint8_t>& programInfo, int pcrPid)
{
    // Reserved bits over the 13-bit PCR PID, then a 12-bit program_info_length.
    std::vector<uint8_t> body = {uint8_t(0xE0 | (pcrPid >> 8 & 0x1F)), uint8_t(pcrPid),
                                 uint8_t(0xF0 | (programInfo.size() >> 8 & 0x0F)), uint8_t(programInfo.size())};
    body.insert(body.end(), programInfo.begin(), programInfo.end());
    for (const ElementaryStream& stream : streams) {
        // ES_info_length is the byte count of the stream's descriptors.
        const size_t infoLength = stream.descriptors.size();
        const uint8_t entry[] = {stream.type, uint8_t(0xE0 | (stream.pid >> 8 & 0x1F)), uint8_t(stream.pid),
                                 uint8_t(0xF0 | (infoLength >> 8 & 0x0F)), uint8_t(infoLength)};
        body.insert(body.end(), entry, entry + sizeof entry);
        body.insert(body.end(), stream.descriptors.begin(), stream.descriptors.end());
    }
    return MakeSection(0x02, programNumber, body);
}

std::vector<uint8_t> MakeProgramAssociation(const std::vector<std::pair<int, int>>& programs, int transportStreamId)
{
    std::vector<uint8_t> body;
    for (const auto& program : programs) {
        body.push_back(uint8_t(program.first >> 8));
        body.push_back(uint8_t(program.first));
        body.push_back(uint8_t(0xE0 | (program.second >> 8 & 0x1F)));
        body.push_back(uint8_t(program.second));
    }
    return MakeSection(0x00, transportStreamId, body);
}

std::vector<uint8_t> MakePatSection(const std::vector<Service>& services, int transportStreamId)
{
    std::vector<std::pair<int, int>> programs;
    for (const Service& service : services)
        programs.push_back({service.number, service.pmtPid});
    return MakeProgramAssociation(programs, transportStreamId);
}

std::vector<uint8_t> MakePmtSection(const Service& service)
{
    const int pid = service.teletextPid;
    // One stream of type 0x06 with the teletext descriptor; the PCR PID is the teletext PID.
    return MakeProgramMap(service.number, {{0x06, pid, MakeTeletextDescriptor(service.entries)}}, {}, pid);
}

void TsWriter::WritePacket(int pid, bool unitStart, const uint8_t* payload, size_t length, bool fieldStuffing)
{
    uint8_t packet[kTsPacketSize];
    // Each packet takes this PID's counter, which then advances modulo 16.
    int& counter = continuity_[pid];
    // Only PES data, on a short last piece, is padded by an adaptation field; sections get 0xFF
    // bytes after the payload instead.
    const bool adaptation = fieldStuffing && length < kTsPayloadSize;
    packet[0] = kTsSync;
    packet[1] = uint8_t((unitStart ? 0x40 : 0) | (pid >> 8 & 0x1F));
    packet[2] = uint8_t(pid);
    packet[3] = uint8_t((adaptation ? 0x30 : 0x10) | counter);
    counter = (counter + 1) & 0xF;
    size_t at = 4;
    if (adaptation) {
        // A PES ends with its packet: the rest is an adaptation field of stuffing bytes.
        const size_t fieldLength = kTsPayloadSize - length - 1;
        packet[at++] = uint8_t(fieldLength);
        if (fieldLength > 0) {
            packet[at++] = 0x00;  // no flags
            memset(packet + at, 0xFF, fieldLength - 1);
            at += fieldLength - 1;
        }
    }
    memcpy(packet + at, payload, length);
    // Pads after the payload, which matters for section packets; full payloads leave nothing to
    // fill.
    memset(packet + at + length, 0xFF, sizeof packet - at - length);
    if (fwrite(packet, 1, sizeof packet, out_) != sizeof packet)
        ok_ = false;
}

void TsWriter::WritePes(int pid, const std::vector<uint8_t>& pes)
{
    for (size_t offset = 0; offset < pes.size(); offset += kTsPayloadSize) {
        const size_t length = std::min(kTsPayloadSize, pes.size() - offset);
        // Only the first packet of a PES packet sets payload_unit_start.
        WritePacket(pid, offset == 0, pes.data() + offset, length, true);
    }
}

void TsWriter::WriteSection(int pid, const std::vector<uint8_t>& section)
{
    // A pointer field of 0 means the section starts right after it.
    std::vector<uint8_t> payload = {0x00};  // pointer field
    payload.insert(payload.end(), section.begin(), section.end());
    for (size_t offset = 0; offset < payload.size(); offset += kTsPayloadSize) {
        const size_t length = std::min(kTsPayloadSize, payload.size() - offset);
        WritePacket(pid, offset == 0, payload.data() + offset, length);
    }
}

void TsWriter::WriteClockReference(int pid, int64_t base)
{
    uint8_t packet[kTsPacketSize];
    memset(packet, 0xFF, sizeof packet);
    packet[0] = kTsSync;
    packet[1] = uint8_t(pid >> 8 & 0x1F);
    packet[2] = uint8_t(pid);
    // Adaptation field only: the counter repeats the last payload packet's (ISO/IEC 13818-1
    // 2.4.3.3), so a PCR on a PID that carries a stream leaves its count continuous.
    packet[3] = uint8_t(0x20 | ((continuity_[pid] + 15) & 0xF));
    // An adaptation field of 183 bytes fills the whole packet behind the four-byte header.
    packet[4] = 183;
    packet[5] = 0x10;  // PCR flag
    // The 33-bit base is spread over bytes 6 to 10 with its last bit at the top of byte 10; the
    // extension bits are 0.
    packet[6] = uint8_t(base >> 25);
    packet[7] = uint8_t(base >> 17);
    packet[8] = uint8_t(base >> 9);
    packet[9] = uint8_t(base >> 1);
    packet[10] = uint8_t((base & 1) << 7 | 0x7E);  // reserved bits, extension 0
    packet[11] = 0;
    if (fwrite(packet, 1, sizeof packet, out_) != sizeof packet)
        ok_ = false;
}

void TsWriter::WriteTables(const std::vector<Service>& services)
{
    // The PAT goes on PID 0 first, then each service's PMT on its own PID.
    WriteSection(0, MakePatSection(services));
    for (const Service& service : services)
        WriteSection(service.pmtPid, MakePmtSection(service));
}

}  // namespace ttxgen
