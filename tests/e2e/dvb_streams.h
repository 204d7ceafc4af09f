// Multiplexes of one service with DVB bitmap subtitles rendered by the subtitle generator's
// library, described set by set, so that a test knows what each set must put on the OSD.
#pragma once
#include <string>
#include <vector>

#include "tools/dvbsubgen/display_set.h"
#include "tools/dvbsubgen/stream.h"
#include "tools/ttxgen/transport.h"

// One display set of a page, sent `second` seconds into the stream's loop, its PES packet
// damaged on the way as `damage` says; a spec without regions clears the page.
struct TimedSpec {
    int second;
    dvbsubgen::DisplaySetSpec spec;
    dvbsubgen::PesDamage damage = dvbsubgen::PesDamage::kNone;
};

// How a stream goes on air. By default as the older streams do: each set sent when the PCR reads
// its PTS, the PCR every half second, no audio.
struct BitmapTiming {
    int leadMs = 0;         // each set's PES goes out this long before its PTS, by the PCR
    int pcrPeriodMs = 500;  // 0: no PCR at all
    bool audio = false;     // an audio stream whose PES lead the PCR by 60 ms
};

// The PMT goes on the PID below the subtitles', the PCR and the audio on the two above.
struct BitmapStream {
    int service;
    int pid;
    int loopSeconds;
    std::vector<ttxgen::SubtitlingDescriptorEntry> pages;  // one language per composition page
    std::vector<TimedSpec> sets;                           // of every page, in time order; `second` is the PTS
    BitmapTiming timing = {};
};
int PcrPidOf(const BitmapStream& stream);    // -1 when it sends no PCR
int AudioPidOf(const BitmapStream& stream);  // -1 when it sends no audio

// Service 12 on PID 0x331, a 720 x 576 display, German on composition page 1 and English on 2;
// each page, in a loop of 15 seconds: at 1 s a line with a time-out of 2 seconds and no set after
// it until 6 s; at 6 s two lines and at 10 s one, each removed by an empty set 3 seconds later,
// long before their time-out of a minute.
const int kSdBitmapService = 12;
const int kSdGermanPage = 1;
const int kSdEnglishPage = 2;
BitmapStream SdBitmapStream();
// Service 13 on PID 0x341, a 1920 x 1080 display with a 60-pixel font, French on page 1 and
// German on 2: a subtitle at 1 s and one at 6 s, each removed by an empty set 4 seconds later.
const int kHdBitmapService = 13;
const int kHdFrenchPage = 1;
const int kHdGermanPage = 2;
BitmapStream HdBitmapStream();

// Service 14 on PID 0x351, English on page 1 of a 720 x 576 display, in a loop of 13 seconds:
// at 1, 4 and 7 s a subtitle whose PES packet is cut off, loses TS packets in its middle, or
// claims 64 KB; a second after each a whole one; at 10 s a whole one with garbage after its
// packet and at 11 s the next.
const int kDamagedBitmapService = 14;
const int kDamagedBitmapPage = 1;
BitmapStream DamagedBitmapStream();
// The seconds of the damaged stream's whole subtitles.
const int kWholeAfterDamage[] = {2, 5, 8, 10, 11};

// Service 15 on PID 0x361, German on page 1 of a 720 x 576 display, as on air by default: each
// set's PES sent 2.5 s before its PTS, the PCR every 100 ms, audio. PTS in whole seconds from
// S, the first whole second after the lead (3 s for 2.5 s): "Erster Untertitel" at S, two lines
// "Zweiter|Untertitel" at S + 4 and "Dritter Untertitel" at S + 8, each cleared by an empty set
// 3 seconds later; the loop lasts S + 13 seconds.
const int kTimedBitmapService = 15;
const int kTimedBitmapPage = 1;
BitmapStream TimedBitmapStream(const BitmapTiming& timing = {2500, 100, true});

bool WriteBitmapStream(const std::string& path, const BitmapStream& stream);
// The set the page sends at that second (a test's own description: it must exist).
const dvbsubgen::DisplaySetSpec& SetAt(const BitmapStream& stream, int page, int second);
// Where a set's lines land on its display and with which codes, in the font the streams use.
std::vector<dvbsubgen::PlacedLine> PlacedLinesOf(const dvbsubgen::DisplaySetSpec& spec);
