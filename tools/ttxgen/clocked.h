// A transport stream written along a 90 kHz clock: tables, PCR and an audio stream go out by
// themselves at their periods, the caller's PES packets at the clock times it sends them.
#pragma once
#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

#include "tools/ttxgen/transport.h"

namespace ttxgen {

const int64_t kTicksPerMs = 90;

// Periods in 90 kHz, each above 0.
struct ClockPlan {
    std::vector<std::pair<int, std::vector<uint8_t>>> tables;  // (PID, section), sent in this order
    int64_t tablePeriod = 500 * kTicksPerMs;
    int pcrPid = -1;                        // no PCR when negative
    int64_t pcrPeriod = 100 * kTicksPerMs;  // often enough for a player to interpolate
    int audioPid = -1;                      // no audio when negative; else a MakeAudioPes frame every kAudioFrameTicks
    // An audio PES's PTS minus the PCR it is sent at: audio arrives ahead of its time on air
    // (about 60 ms on a real capture).
    int64_t audioLead = 60 * kTicksPerMs;
};

class ClockedWriter {
public:
    ClockedWriter(FILE* out, ClockPlan plan);
    // Brings the clock to `time` (never back): what falls due up to it goes out first, in time
    // order, at equal times the tables, then the PCR, then audio. What is written next goes out
    // when the clock reads `time`.
    void SendAt(int64_t time);
    // The stream ends at `time`: what falls due before it goes out. A file that ends one period
    // after its last PCR keeps the period across the loop when a player loops it.
    void EndAt(int64_t time);
    // The tables and a PCR of the present time out of turn, unless they went out at it already.
    void Stamp();
    TsWriter& writer() { return writer_; }

private:
    void RunUntil(int64_t time, bool including);
    void WriteTables();
    void WriteClockReference();

    TsWriter writer_;
    ClockPlan plan_;
    int64_t now_ = 0;
    int64_t nextTables_ = 0;
    int64_t nextPcr_ = 0;
    int64_t nextAudio_ = 0;
    int64_t tablesSent_ = -1;  // the clock times the tables and the PCR last went out at
    int64_t pcrSent_ = -1;
};

}  // namespace ttxgen
