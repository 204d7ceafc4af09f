// Teletext in DVB (EN 300 472) and the tables around it (EN 300 468): data units, PES
// packets padded to whole 184-byte multiples, TS packets, PAT and PMT with teletext
// descriptors.
#pragma once
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tools/ttxgen/packets.h"

namespace ttxgen {

const uint8_t kUnitTeletext = 0x02;
const uint8_t kUnitSubtitle = 0x03;
const uint8_t kUnitStuffing = 0xFF;

struct TeletextDescriptorEntry {
    std::string language;  // three letters, sent as given (upper case allowed)
    int type = 2;          // 1 initial page, 2 subtitle, 5 subtitle for the hearing impaired
    int page = 0x888;      // magazine 1-8 << 8 | page; magazine 8 is coded 0
};

// EN 300 468 6.2.41: one DVB subtitle service of a stream.
struct SubtitlingDescriptorEntry {
    std::string language;  // three letters
    int type = 0x10;       // 0x10-0x14 subtitles, 0x20-0x24 for the hard of hearing
    int compositionPage = 1;
    int ancillaryPage = 1;
};

// One entry of a PMT's stream loop: stream_type (0x06 private data carries teletext), PID and
// the descriptors as sent.
struct ElementaryStream {
    uint8_t type;
    int pid;
    std::vector<uint8_t> descriptors;
};

struct Service {
    int number = 1;
    int pmtPid = 0x100;
    int teletextPid = 0x42C;
    std::vector<TeletextDescriptorEntry> entries;
};

// A 46-byte data unit: id, length 0x2C, field parity and line, framing code, packet with
// every byte sent most significant bit first.
std::vector<uint8_t> MakeDataUnit(const Packet& packet, uint8_t unitId = kUnitTeletext, int line = 21);
// A PES packet of data units, numbered as consecutive VBI lines: 45-byte header (PTS when pts >= 0) and data_identifier
// 0x10, filled up with stuffing units to a multiple of 184 bytes.
std::vector<uint8_t> MakeTeletextPes(const std::vector<std::vector<uint8_t>>& units, int64_t pts);

// An MPEG-1 audio PES packet (stream id 0xC0) with its PTS, holding one silent Layer II frame
// of 48 kHz, 128 kbit/s, single channel: 384 bytes that last 1152 samples. Players pace by it and
// the worker reads its PTS; nothing needs its sound, but ffmpeg can decode it.
const int64_t kAudioFrameTicks = 2160;  // 24 ms of 90 kHz
std::vector<uint8_t> MakeAudioPes(int64_t pts);

// A section with the long header (version 0, current), `body` after it, then the CRC.
std::vector<uint8_t> MakeSection(uint8_t tableId, int idExtension, const std::vector<uint8_t>& body);
std::vector<uint8_t> MakeDescriptor(uint8_t tag, const std::vector<uint8_t>& body);
std::vector<uint8_t> MakeTeletextDescriptor(const std::vector<TeletextDescriptorEntry>& entries);
std::vector<uint8_t> MakeSubtitlingDescriptor(const std::vector<SubtitlingDescriptorEntry>& entries);
// A PMT of any streams; PCR PID 0x1FFF says the program has no clock reference.
std::vector<uint8_t> MakeProgramMap(int programNumber, const std::vector<ElementaryStream>& streams,
                                    const std::vector<uint8_t>& programInfo = {}, int pcrPid = 0x1FFF);
// A PAT of (program number, PMT PID) pairs in table order; number 0 is the network PID's entry.
std::vector<uint8_t> MakeProgramAssociation(const std::vector<std::pair<int, int>>& programs,
                                            int transportStreamId = 1);
// The PAT lists each service's number and PMT PID; the PMT has the service's one teletext stream.
std::vector<uint8_t> MakePatSection(const std::vector<Service>& services, int transportStreamId = 1);
std::vector<uint8_t> MakePmtSection(const Service& service);

// Cuts PES packets and sections into 188-byte TS packets with continuity counters; a PES
// packet's last TS packet is filled up by an adaptation field, a section's by 0xFF bytes.
class TsWriter {
public:
    explicit TsWriter(FILE* out) : out_(out) {}
    void WritePes(int pid, const std::vector<uint8_t>& pes);
    void WriteSection(int pid, const std::vector<uint8_t>& section);
    void WriteTables(const std::vector<Service>& services);
    // A packet of only an adaptation field with the PCR (90 kHz base, extension 0): the clock
    // a player paces the stream by when its PES packets come seconds apart.
    void WriteClockReference(int pid, int64_t base);
    bool ok() const { return ok_; }

private:
    void WritePacket(int pid, bool unitStart, const uint8_t* payload, size_t length, bool fieldStuffing = false);
    FILE* out_;
    std::map<int, int> continuity_;
    bool ok_ = true;
};

}  // namespace ttxgen
