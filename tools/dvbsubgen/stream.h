// A transport stream of DVB subtitles: PAT and PMT announcing the stream (type 0x06 with a
// subtitling descriptor), a clock reference, and the display sets' PES packets.
#pragma once
#include <cstdio>
#include <vector>

#include "tools/dvbsubgen/segments.h"
#include "tools/ttxgen/transport.h"

namespace dvbsubgen {

struct SubtitleService {
    int number = 1;
    int pmtPid = 0x100;
    int pid = 0x500;
    int pcrPid = 0x501;
    int audioPid = -1;  // when set, an MPEG audio stream with a frame stamped at every clock reference
    std::vector<ttxgen::SubtitlingDescriptorEntry> entries;
};

// How a set's PES packet reaches the air, for tests of what survives it: whole; cut off half
// way (the next packet starts early); with the second and third of its TS packets lost, their
// continuity counts missing; with a length field claiming 64 KB; whole with garbage after it.
enum class PesDamage { kNone, kCutOff, kLostPackets, kLongLength, kGarbageAfter };

struct TimedSet {
    int64_t pts;  // 90 kHz
    std::vector<Bytes> segments;
    PesDamage damage = PesDamage::kNone;
};

// From PTS 0 to endPts (at least to the last set), every half second and at every set: the
// tables, so a reader can start anywhere, the PCR, so a player paces the sets at their PTS
// however far apart they are, and the audio frame of a service with audio. Sets in the
// order of their PTS, each damaged as it says. False on a write error.
bool WriteSubtitleStream(FILE* out, const SubtitleService& service, const std::vector<TimedSet>& sets,
                         int64_t endPts = 0);

}  // namespace dvbsubgen
