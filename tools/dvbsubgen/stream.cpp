// Writes the DVB subtitle service as a transport stream, damaged where a set asks for it.
#include "tools/dvbsubgen/stream.h"

#include <algorithm>
#include <cstdlib>

#include "tools/ttxgen/clocked.h"
#include "ts/ts_packet.h"

namespace dvbsubgen {
namespace {

const uint8_t kMpegAudio = 0x03;  // stream types
const uint8_t kPrivateData = 0x06;
const int kNoPcrPid = 0x1FFF;

// A start code whose header lacks its '10' marker, then one with a plausible header whose
// packet is no subtitle packet (subtitle stream 1), then bytes counting up.
Bytes Garbage()
{
    Bytes garbage = {0x00, 0x00, 0x01, 0xBD, 0x00, 0x08, 0x41, 0x00, 0x00, 0x55, 0x55, 0x55, 0x55, 0x55, 0x00, 0x00,
                     0x01, 0xBD, 0x00, 0x0C, 0x81, 0x80, 0x05, 0x21, 0x00, 0x01, 0x00, 0x01, 0x20, 0x01, 0x0F, 0xFF};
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
    for (size_t at = 0; at + kTsPacketSize <= ts.size(); at += kTsPacketSize) {
        const uint8_t* packet = ts.data() + at;
        TsPacketInfo info;
        const bool ofPid = ParseTsPacket(packet, &info) && info.pid == pid;
        if (ofPid && info.payloadStart) {
            pes++;
            packetInPes = 0;
        } else if (ofPid) {
            packetInPes++;
        }
        const bool lost = ofPid && pes >= 0 && size_t(pes) < sets.size() && (packetInPes == 1 || packetInPes == 2) &&
                          sets[size_t(pes)].damage == PesDamage::kLostPackets;
        if (!lost)
            kept.insert(kept.end(), packet, packet + kTsPacketSize);
    }
    return kept;
}

// PAT and PMT every half second; the PMT lists the audio stream first, as broadcasters do.
ttxgen::ClockPlan Plan(const SubtitleService& service)
{
    std::vector<ttxgen::ElementaryStream> streams;
    if (service.audioPid >= 0)
        streams.push_back({kMpegAudio, service.audioPid, {}});
    streams.push_back({kPrivateData, service.pid, ttxgen::MakeSubtitlingDescriptor(service.entries)});
    ttxgen::ClockPlan plan;
    plan.tables = {{0, ttxgen::MakeProgramAssociation({{service.number, service.pmtPid}})},
                   {service.pmtPid, ttxgen::MakeProgramMap(service.number, streams, {},
                                                           service.pcrPid >= 0 ? service.pcrPid : kNoPcrPid)}};
    plan.pcrPid = service.pcrPid;
    plan.pcrPeriod = service.pcrPeriod;
    plan.audioPid = service.audioPid;
    return plan;
}

}  // namespace

bool WriteSubtitleStream(FILE* out, const SubtitleService& service, const std::vector<TimedSet>& sets, int64_t endPts)
{
    // Written to memory first, so that TS packets can be lost from it.
    char* buffer = nullptr;
    size_t size = 0;
    FILE* memory = open_memstream(&buffer, &size);
    if (memory == nullptr)
        return false;
    ttxgen::ClockedWriter clocked(memory, Plan(service));
    for (const TimedSet& set : sets) {
        clocked.SendAt(std::max<int64_t>(0, set.pts - service.ptsLead));
        clocked.Stamp();
        clocked.writer().WritePes(service.pid, PesOnAir(set));
    }
    clocked.EndAt(std::max(endPts, sets.empty() ? 0 : sets.back().pts + 1));
    const bool written = clocked.writer().ok();
    const bool closed = fclose(memory) == 0;
    const Bytes ts = LoseTsPackets(Bytes(buffer, buffer + size), service.pid, sets);
    free(buffer);
    return written && closed && fwrite(ts.data(), 1, ts.size(), out) == ts.size();
}

}  // namespace dvbsubgen
