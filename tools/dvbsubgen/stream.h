// A transport stream of DVB subtitles: PAT and PMT announcing the stream (type 0x06 with a
// subtitling descriptor) and the display sets' PES packets.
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
    std::vector<ttxgen::SubtitlingDescriptorEntry> entries;
};

struct TimedSet {
    int64_t pts;  // 90 kHz
    std::vector<Bytes> segments;
};

// The tables before every display set, so a reader can start anywhere. False on a write error.
bool WriteSubtitleStream(FILE* out, const SubtitleService& service, const std::vector<TimedSet>& sets);

}  // namespace dvbsubgen
