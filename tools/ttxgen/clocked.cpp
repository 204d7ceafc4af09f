// The clocked writer: the periodic packets merged in time order ahead of the caller's.
#include "tools/ttxgen/clocked.h"

#include <algorithm>
#include <limits>

namespace ttxgen {

ClockedWriter::ClockedWriter(FILE* out, ClockPlan plan) : writer_(out), plan_(std::move(plan)) {}

// Including `time` sends what falls due exactly then ahead of the caller's packet; now_ never
// moves back.
void ClockedWriter::SendAt(int64_t time)
{
    RunUntil(time, true);
    now_ = std::max(now_, time);
}

void ClockedWriter::EndAt(int64_t time)
{
    // Excluding `time` leaves what falls due at the end to the next pass when the file loops.
    RunUntil(time, false);
}

void ClockedWriter::Stamp()
{
    // Comparing with the send times avoids a second copy at the same clock time.
    if (tablesSent_ != now_)
        WriteTables();
    if (plan_.pcrPid >= 0 && pcrSent_ != now_)
        WriteClockReference();
}

void ClockedWriter::RunUntil(int64_t time, bool including)
{
    const int64_t never = std::numeric_limits<int64_t>::max();
    for (;;) {
        // A disabled PID is given the maximum value, so it is never chosen.
        const int64_t pcr = plan_.pcrPid >= 0 ? nextPcr_ : never;
        const int64_t audio = plan_.audioPid >= 0 ? nextAudio_ : never;
        // One item goes out per loop. On ties the tests favour tables, then PCR, then audio, so at
        // time 0 all three go out in that order.
        const int64_t next = std::min({nextTables_, pcr, audio});
        if (next > time || (next == time && !including))
            return;
        now_ = std::max(now_, next);
        if (next == nextTables_) {
            WriteTables();
            // The next time comes from the schedule, not from now_, so periods do not drift.
            nextTables_ += plan_.tablePeriod;
        } else if (next == pcr) {
            WriteClockReference();
            nextPcr_ += plan_.pcrPeriod;
        } else {
            // The PTS is the due time plus the lead: due at 9000 with a lead of 5400, the PTS is
            // 14400.
            writer_.WritePes(plan_.audioPid, MakeAudioPes(next + plan_.audioLead));
            nextAudio_ += kAudioFrameTicks;
        }
    }
}

void ClockedWriter::WriteTables()
{
    for (const auto& table : plan_.tables)
        writer_.WriteSection(table.first, table.second);
    tablesSent_ = now_;
}

void ClockedWriter::WriteClockReference()
{
    writer_.WriteClockReference(plan_.pcrPid, now_);
    pcrSent_ = now_;
}

}  // namespace ttxgen
