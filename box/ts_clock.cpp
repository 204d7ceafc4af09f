// Stream time from PCR, PTS or byte count, bridging wraps, jumps and loops with the last
// regular gap so that playing never stalls or bursts.
#include "box/ts_clock.h"

#include "ts/pes_header.h"
#include "ts/ts_file.h"

namespace {

// PCR base and PTS count 90 kHz over 33 bits.
const int64_t kWrapUs = (int64_t(1) << 33) * 100 / 9;
// Any gap between successive timestamps larger than this, forward or backward, counts as a jump
// and is bridged with step_ instead of being followed.
const int64_t kLargestGapUs = 1000000;

}  // namespace

// The first packet carrying a PCR decides at once. Otherwise the PTS choice keeps the first PID
// whose PES start had a readable PTS. A file that cannot be opened, or has neither, gets the bit
// rate with PID -1.
ClockChoice ChooseClock(const std::string& path)
{
    TsFileReader reader;
    ClockChoice pts = {ClockSource::kBitRate, -1};
    if (!reader.Open(path))
        return pts;
    uint8_t packet[kTsPacketSize];
    TsPacketInfo info;
    uint64_t value;
    while (reader.Next(packet)) {
        if (!ParseTsPacket(packet, &info))
            continue;
        if (info.hasPcr)
            return {ClockSource::kPcr, info.pid};
        if (pts.pid < 0 && info.payloadStart && info.payload != nullptr &&
            ReadPesPts(info.payload, info.payloadLength, &value))
            pts = {ClockSource::kPts, info.pid};
    }
    return pts;
}

const char* ClockSourceName(ClockSource source)
{
    switch (source) {
    case ClockSource::kPcr:
        return "PCR";
    case ClockSource::kPts:
        return "PTS";
    default:
        return "bit rate";
    }
}

// A zero bit rate is taken as 1 bit/s, so the division in Due never divides by zero.
StreamTimeline::StreamTimeline(ClockChoice choice, uint64_t bitRate)
    : choice_(choice), bitRate_(bitRate == 0 ? 1 : bitRate)
{
}

bool ClockReference(ClockChoice choice, const TsPacketInfo& packet, uint64_t* value)
{
    if (packet.pid != choice.pid)
        return false;
    switch (choice.source) {
    case ClockSource::kPcr:
        if (!packet.hasPcr)
            return false;
        *value = packet.pcr / 300;  // ISO/IEC 13818-1 2.4.3.5: base * 300 + extension
        return true;
    case ClockSource::kPts:
        return packet.payloadStart && packet.payload != nullptr &&
               ReadPesPts(packet.payload, packet.payloadLength, value);
    default:
        return false;
    }
}

int64_t StreamTimeline::Due(const TsPacketInfo& packet)
{
    if (choice_.source == ClockSource::kBitRate) {
        bytes_ += kTsPacketSize;
        // Time is the bytes sent so far at the bit rate. At 8,000,000 bit/s, 1000 bytes give 1000
        // * 8 * 1000000 / 8000000 = 1000 us after bitRateStart_.
        now_ = bitRateStart_ + int64_t(bytes_ * 8 * 1000000 / bitRate_);
        return now_;
    }
    uint64_t reference;
    if (ClockReference(choice_, packet, &reference))
        Advance(int64_t(reference * 100 / 9));
    return now_;
}

bool StreamTimeline::StartOver()
{
    // The clock stood still if now_ has not moved since the previous StartOver. When the switch
    // happens, bytes_ is still zero because it only grows in bit-rate pacing, so time continues
    // from where the clock stood.
    const bool stood = choice_.source != ClockSource::kBitRate && now_ == passStart_;
    if (stood) {
        choice_ = {ClockSource::kBitRate, -1};
        bitRateStart_ = now_;
    }
    passStart_ = now_;
    return stood;
}

void StreamTimeline::Advance(int64_t timestampUs)
{
    // The first timestamp only sets the baseline, and now_ does not move.
    if (last_ < 0) {
        last_ = timestampUs;
        return;
    }
    int64_t gap = timestampUs - last_;
    // A large backward step is the 33-bit counter wrapping. A last_ just below the wrap and a new
    // stamp just above zero give a small positive gap once kWrapUs is added.
    if (gap < -kWrapUs / 2)
        gap += kWrapUs;
    if (gap > 0 && gap <= kLargestGapUs) {
        now_ += gap;
        step_ = gap;
        last_ = timestampUs;
    } else if (gap <= 0 && gap >= -kLargestGapUs) {
        // PTS of reordered pictures run backwards a little: time stands still.
    } else {
        // Until a regular gap has been seen, step_ keeps its initial 40000 us.
        now_ += step_;  // a jump, or the file starting over
        last_ = timestampUs;
    }
}
