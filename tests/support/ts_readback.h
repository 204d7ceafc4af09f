// Transport stream files read back for the tests of the stream writers, with the transport
// stream layer's own parser (ts/), and ffprobe's reading of the same files as a second opinion.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct ReadPacket {
    int pid;
    bool unitStart;
    int continuity;
    bool hasPayload;
    int64_t pcr;   // the PCR base (90 kHz) it carries, -1 when none
    int64_t pts;   // of a PES packet starting in it, -1 when none
    int streamId;  // of that PES packet, -1 when none
    std::vector<uint8_t> payload;
};

// Every packet of the file; false when it cannot be read or a packet does not parse.
bool ReadTsPackets(const std::string& path, std::vector<ReadPacket>* packets);

// The PCR bases of a PID in file order.
std::vector<int64_t> ClockReferences(const std::vector<ReadPacket>& packets, int pid);

// A PES packet of a PID with the PCR of `pcrPid` around its first TS packet: the last at or
// before it and the first after it (-1 when there is none).
struct ReadPes {
    int64_t pts;
    int streamId;
    int64_t pcrBefore;
    int64_t pcrAfter;
    std::vector<uint8_t> bytes;  // its TS payloads joined, the tail stuffing included
};
std::vector<ReadPes> PesPackets(const std::vector<ReadPacket>& packets, int pid, int pcrPid);

// The PIDs whose count breaks (ISO/IEC 13818-1 2.4.3.3): a payload packet must count on by
// one, a packet with only an adaptation field repeats the last count.
std::vector<int> BrokenContinuity(const std::vector<ReadPacket>& packets);

// Whether ffprobe runs here; and the PTS (90 kHz) ffprobe reads on a PID's packets.
bool HaveFfprobe();
bool ProbePts(const std::string& tsPath, int pid, const std::string& dir, std::vector<int64_t>* pts);
