// Writes the DVB subtitle service as a transport stream, damaged where a set asks for it.
#include "tools/dvbsubgen/stream.h"

#include <algorithm>
#include <cstdlib>

namespace dvbsubgen {
namespace {

const int64_t kTablePeriod = 45000;  // half a second of 90 kHz
const size_t kTsPacket = 188;

// A start code whose header lacks its '10' marker, then one with a plausible header whose
// packet is no subtitle packet (subtitle stream 1), then bytes counting up.
Bytes Garbage()
{
    Bytes garbage = {0x00, 0x00, 0x01, 0xBD, 0x00, 0x08, 0x41, 0x00, 0x00, 0x55, 0x55, 0x55, 0x55, 0x55,
                     0x00, 0x00, 0x01, 0xBD, 0x00, 0x0C, 0x81, 0x80, 0x05, 0x21, 0x00, 0x01, 0x00, 0x01,
                     0x20, 0x01, 0x0F, 0xFF};
    for (int i = 0; i < 100; i++)
        garbage.push_back(uint8_t(0x30 + i));
    return garbage;
}

// The damages done to the PES packet before it is cut into TS packets.
Bytes PesOnAir(const TimedSet& set)
{
    Bytes pes = SubtitlePes(set.segments, set.pts);
    if (set.damage == PesDamage::kCutOff) {
        pes.resize(pes.size() / 2);
    } else if (set.damage == PesDamage::kLongLength) {
        pes[4] = 0xFF;
        pes[5] = 0xFF;
    } else if (set.damage == PesDamage::kGarbageAfter) {
        const Bytes garbage = Garbage();
        pes.insert(pes.end(), garbage.begin(), garbage.end());
    }
    return pes;
}

// Drops the second and third TS packets of the PES packets of `pid` that are to lose them,
// counted in the order the sets were written.
Bytes LoseTsPackets(const Bytes& ts, int pid, const std::vector<TimedSet>& sets)
{
    Bytes kept;
    int pes = -1;
    int packetInPes = 0;
    for (size_t at = 0; at + kTsPacket <= ts.size(); at += kTsPacket) {
        const uint8_t* packet = ts.data() + at;
        const bool ofPid = ((packet[1] & 0x1F) << 8 | packet[2]) == pid;
        if (ofPid && (packet[1] & 0x40)) {
            pes++;
            packetInPes = 0;
        } else if (ofPid) {
            packetInPes++;
        }
        const bool lost = ofPid && pes >= 0 && size_t(pes) < sets.size() && (packetInPes == 1 || packetInPes == 2) &&
                          sets[size_t(pes)].damage == PesDamage::kLostPackets;
        if (!lost)
            kept.insert(kept.end(), packet, packet + kTsPacket);
    }
    return kept;
}

}  // namespace

bool WriteSubtitleStream(FILE* out, const SubtitleService& service, const std::vector<TimedSet>& sets,
                         int64_t endPts)
{
    // Written to memory first, so that TS packets can be lost from it.
    char* buffer = nullptr;
    size_t size = 0;
    FILE* memory = open_memstream(&buffer, &size);
    if (memory == nullptr)
        return false;
    ttxgen::TsWriter writer(memory);
    const Bytes pat = ttxgen::MakeProgramAssociation({{service.number, service.pmtPid}});
    std::vector<ttxgen::ElementaryStream> streams = {
        {0x06, service.pid, ttxgen::MakeSubtitlingDescriptor(service.entries)}};
    if (service.audioPid >= 0)
        streams.push_back({0x03, service.audioPid, {}});
    const Bytes pmt = ttxgen::MakeProgramMap(service.number, streams, {}, service.pcrPid);
    const int64_t end = std::max(endPts, sets.empty() ? 0 : sets.back().pts + 1);
    size_t next = 0;
    for (int64_t tick = 0; tick < end;) {
        writer.WriteSection(0, pat);
        writer.WriteSection(service.pmtPid, pmt);
        writer.WriteClockReference(service.pcrPid, tick);
        if (service.audioPid >= 0)
            writer.WritePes(service.audioPid, ttxgen::MakeAudioPes(tick));
        for (; next < sets.size() && sets[next].pts <= tick; next++)
            writer.WritePes(service.pid, PesOnAir(sets[next]));
        const int64_t period = (tick / kTablePeriod + 1) * kTablePeriod;
        tick = next < sets.size() ? std::min(period, sets[next].pts) : period;
    }
    const bool closed = fclose(memory) == 0;
    const Bytes ts = LoseTsPackets(Bytes(buffer, buffer + size), service.pid, sets);
    free(buffer);
    return writer.ok() && closed && fwrite(ts.data(), 1, ts.size(), out) == ts.size();
}

}  // namespace dvbsubgen
