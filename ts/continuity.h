// The continuity counter of one PID (ISO/IEC 13818-1 2.4.3.3): a lost packet shows as a gap
// in the count, a packet may be sent twice, and one without payload keeps the count.
#pragma once
#include "ts/ts_packet.h"

enum class ContinuityStep {
    kFirst,   // no count known yet
    kNext,    // a payload packet one on, or a packet without payload on the same count
    kRepeat,  // a payload packet on the last count again: a duplicate, nothing new in it
    kGap,     // any other count: packets were lost
};

struct ContinuityCounter {
    int last = -1;  // the count of the PID's last packet, -1 before the first
};

// Judges the packet's count against the last one and keeps it as the last.
ContinuityStep CountOn(ContinuityCounter* counter, const TsPacketInfo& packet);
