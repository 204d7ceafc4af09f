// Real-time pacing of a transport stream file: by its PCR, else by the PTS of one PID's PES
// packets, else by a fixed bit rate; time runs on across jumps and across the file's loop.
#pragma once
#include <cstdint>
#include <string>

#include "ts/ts_packet.h"

enum class ClockSource { kPcr, kPts, kBitRate };

struct ClockChoice {
    ClockSource source;
    int pid;  // the PID carrying the clock; -1 for the bit rate
};

// Looks through the file for the first PID with a PCR, else the first with a PTS.
ClockChoice ChooseClock(const std::string& path);
const char* ClockSourceName(ClockSource source);
// The clock reference this packet carries for the choice, in 90 kHz: the PCR's base on the
// clock's PID, or the PTS of a PES packet starting on it. False for every other packet, and
// for every packet when the file has no clock (the bit rate).
bool ClockReference(ClockChoice choice, const TsPacketInfo& packet, uint64_t* value);

class StreamTimeline {
public:
    StreamTimeline(ClockChoice choice, uint64_t bitRate);
    // Microseconds after the start of playing at which this packet is due.
    int64_t Due(const TsPacketInfo& packet);
    // The file starts over. A clock that stood still for a whole pass cannot pace the file
    // (one timestamp, or stamps that never advance): the bit rate takes over, and true is
    // returned the one time that happens.
    bool StartOver();
    ClockSource source() const { return choice_.source; }

private:
    void Advance(int64_t timestampUs);

    ClockChoice choice_;
    uint64_t bitRate_;
    uint64_t bytes_ = 0;  // since bit-rate pacing began at bitRateStart_
    int64_t bitRateStart_ = 0;
    int64_t passStart_ = 0;
    int64_t now_ = 0;
    int64_t last_ = -1;
    int64_t step_ = 40000;  // the last regular gap, used to bridge a jump
};
