// Hand-made PAT and PMT sections for the parser and scan tests. The CRC bytes are left zero:
// the demultiplexer checks them, the parser does not.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

struct TestStream {
    uint8_t streamType;
    int pid;
    Bytes descriptors;
};

// A teletext descriptor entry as broadcast: language bytes, type, magazine (0 for 8), page.
struct TestTeletextEntry {
    std::string language;
    int type;
    int magazine;
    int page;
};

inline Bytes TeletextDescriptor(const std::vector<TestTeletextEntry>& entries)
{
    Bytes d = {0x56, uint8_t(entries.size() * 5)};
    for (const TestTeletextEntry& e : entries) {
        d.insert(d.end(), e.language.begin(), e.language.end());
        d.push_back(uint8_t(e.type << 3 | e.magazine));
        d.push_back(uint8_t(e.page));
    }
    return d;
}

inline Bytes Descriptor(uint8_t tag, const Bytes& body)
{
    Bytes d = {tag, uint8_t(body.size())};
    d.insert(d.end(), body.begin(), body.end());
    return d;
}

inline void AppendSectionTail(Bytes* section)
{
    section->insert(section->end(), 4, 0);  // CRC_32
    const size_t length = section->size() - 3;
    (*section)[1] = uint8_t(0xB0 | (length >> 8));
    (*section)[2] = uint8_t(length);
}

inline Bytes MakePmt(int programNumber, const std::vector<TestStream>& streams, const Bytes& programInfo = {})
{
    Bytes s = {0x02, 0, 0, uint8_t(programNumber >> 8), uint8_t(programNumber), 0xC1, 0, 0, 0xE1, 0xFF};
    s.push_back(uint8_t(0xF0 | (programInfo.size() >> 8)));
    s.push_back(uint8_t(programInfo.size()));
    s.insert(s.end(), programInfo.begin(), programInfo.end());
    for (const TestStream& stream : streams) {
        s.push_back(stream.streamType);
        s.push_back(uint8_t(0xE0 | (stream.pid >> 8)));
        s.push_back(uint8_t(stream.pid));
        s.push_back(uint8_t(0xF0 | (stream.descriptors.size() >> 8)));
        s.push_back(uint8_t(stream.descriptors.size()));
        s.insert(s.end(), stream.descriptors.begin(), stream.descriptors.end());
    }
    AppendSectionTail(&s);
    return s;
}

// Programs as (program number, PMT PID) pairs, in table order.
inline Bytes MakePat(const std::vector<std::pair<int, int>>& programs)
{
    Bytes s = {0x00, 0, 0, 0x00, 0x01, 0xC1, 0, 0};
    for (const auto& program : programs) {
        s.push_back(uint8_t(program.first >> 8));
        s.push_back(uint8_t(program.first));
        s.push_back(uint8_t(0xE0 | (program.second >> 8)));
        s.push_back(uint8_t(program.second));
    }
    AppendSectionTail(&s);
    return s;
}
