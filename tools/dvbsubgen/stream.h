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
    int pcrPid = 0x501;  // no PCR when negative
    std::vector<ttxgen::SubtitlingDescriptorEntry> entries;
    // How it goes on air. By default each set is sent at its PTS, the PCR every half second.
    // On air a set's PES comes seconds before its PTS (90 kHz), and an audio stream (stream type
    // 0x03, ttxgen::MakeAudioPes) gives a receiver without the PCR a clock of its own.
    int64_t ptsLead = 0;
    int64_t pcrPeriod = 45000;
    int audioPid = -1;  // none when negative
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

// From PCR 0 to endPts (at least past the last set's PTS): every half second and at every set
// the tables, so a reader can start anywhere, and the PCR at its period and at every set, so a
// player paces the sets however far apart they are. Sets in the order of their PTS, each sent
// when the PCR reads its PTS less the lead (at 0 when that is sooner), damaged as it says.
// False on a write error.
bool WriteSubtitleStream(FILE* out, const SubtitleService& service, const std::vector<TimedSet>& sets,
                         int64_t endPts = 0);

}  // namespace dvbsubgen
