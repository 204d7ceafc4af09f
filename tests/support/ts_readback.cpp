// Reading back what the stream writers wrote, packet by packet and through ffprobe.
#include "tests/support/ts_readback.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <sys/wait.h>

#include "tests/support/process.h"
#include "tests/support/test_root.h"
#include "ts/continuity.h"
#include "ts/pes_header.h"
#include "ts/ts_file.h"
#include "ts/ts_packet.h"

namespace {

// The deadline for one ffprobe run, in milliseconds.
const int kFfprobeMs = 60000;

ReadPacket Unpack(const TsPacketInfo& info)
{
    // The 27 MHz PCR is divided by 300 into the 90 kHz base of the PTS, so 2700000 becomes 9000.
    // The value -1 marks a missing PCR, PTS or stream id.
    ReadPacket packet = {info.pid,
                         info.payloadStart,
                         info.continuity,
                         info.payload != nullptr,
                         info.hasPcr ? int64_t(info.pcr / 300) : -1,
                         -1,
                         -1,
                         {}};
    if (info.payload == nullptr)
        return packet;
    packet.payload.assign(info.payload, info.payload + info.payloadLength);
    PesHeader header;
    // PTS and stream id are read only from a unit-start payload whose PES header parses with a
    // PTS.
    if (info.payloadStart && ParsePesHeader(info.payload, info.payloadLength, &header) && header.pts >= 0) {
        packet.pts = header.pts;
        packet.streamId = header.streamId;
    }
    return packet;
}

}  // namespace

bool ReadTsPackets(const std::string& path, std::vector<ReadPacket>* packets)
{
    TsFileReader reader;
    if (!reader.Open(path))
        return false;
    // The list is cleared only once the file has opened, so a failed open leaves it as it was.
    packets->clear();
    uint8_t bytes[kTsPacketSize];
    TsPacketInfo info;
    while (reader.Next(bytes)) {
        if (!ParseTsPacket(bytes, &info))
            return false;
        packets->push_back(Unpack(info));
    }
    // The read also fails when the reader reports any skipped bytes, not only on a packet that
    // will not parse.
    return reader.TakeSkippedBytes() == 0;
}

std::vector<int64_t> ClockReferences(const std::vector<ReadPacket>& packets, int pid)
{
    std::vector<int64_t> pcrs;
    for (const ReadPacket& packet : packets)
        if (packet.pid == pid && packet.pcr >= 0)
            pcrs.push_back(packet.pcr);
    return pcrs;
}

std::vector<ReadPes> PesPackets(const std::vector<ReadPacket>& packets, int pid, int pcrPid)
{
    std::vector<ReadPes> pes;
    int64_t lastPcr = -1;
    // The index of the first PES whose following PCR has not yet been seen. Every PES from there
    // to the end gets the next PCR on pcrPid.
    size_t waiting = 0;  // the packets from here on wait for the next PCR
    for (const ReadPacket& packet : packets) {
        // The PCR is handled before the payload. A PCR carried in the same packet as a unit start
        // closes the earlier PES and becomes the new PES's preceding PCR.
        if (packet.pid == pcrPid && packet.pcr >= 0) {
            for (; waiting < pes.size(); waiting++)
                pes[waiting].pcrAfter = packet.pcr;
            lastPcr = packet.pcr;
        }
        if (packet.pid != pid || !packet.hasPayload)
            continue;
        // Each unit start opens a PES with the last PCR seen and -1 until a later PCR fills in the
        // next one. Payload before the first unit start is dropped.
        if (packet.unitStart)
            pes.push_back({packet.pts, packet.streamId, lastPcr, -1, {}});
        if (!pes.empty())
            pes.back().bytes.insert(pes.back().bytes.end(), packet.payload.begin(), packet.payload.end());
    }
    return pes;
}

std::vector<int> BrokenContinuity(const std::vector<ReadPacket>& packets)
{
    std::map<int, ContinuityCounter> counters;
    std::set<int> broken;
    for (const ReadPacket& packet : packets) {
        // Only the continuity counter and payload presence are filled in for CountOn. Each PID
        // keeps its own counter in the map.
        TsPacketInfo info{};
        info.continuity = packet.continuity;
        info.payload = packet.hasPayload ? packet.payload.data() : nullptr;
        // A writer sends each packet once: a duplicate breaks the count as a gap does.
        const ContinuityStep step = CountOn(&counters[packet.pid], info);
        if (step == ContinuityStep::kRepeat || step == ContinuityStep::kGap)
            broken.insert(packet.pid);
    }
    // The std::set yields the broken PIDs sorted and once each.
    return std::vector<int>(broken.begin(), broken.end());
}

bool HaveFfprobe()
{
    // The shell's exit status 0 means ffprobe ran.
    return system("ffprobe -version >/dev/null 2>&1") == 0;
}

bool ProbePts(const std::string& tsPath, int pid, const std::string& dir, std::vector<int64_t>* pts)
{
    char stream[16];
    // The specifier selects the stream by its PID, so PID 256 gives "#0x100". Skipping the '#'
    // names the output ffprobe-pts-0x100.txt.
    snprintf(stream, sizeof stream, "#0x%x", pid);
    const std::string out = dir + "/ffprobe-pts-" + (stream + 1) + ".txt";
    // SpawnProcess appends to the log, so an old output file is removed first to keep stale values
    // out.
    remove(out.c_str());
    const pid_t child = SpawnProcess({"ffprobe", "-v", "quiet", "-select_streams", stream, "-show_entries",
                                      "packet=pts", "-of", "default=noprint_wrappers=1:nokey=1", tsPath},
                                     {}, out);
    int status = 0;
    // A run past the deadline is stopped and counts as failure.
    if (!WaitForExit(child, kFfprobeMs, &status)) {
        StopProcess(child);
        return false;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return false;
    pts->clear();
    // Each line must be one whole decimal number. An empty or non-numeric line makes the probe
    // fail, and an unterminated last line is dropped by SplitLines.
    for (const std::string& line : SplitLines(ReadWholeFile(out))) {
        char* end = nullptr;
        pts->push_back(strtoll(line.c_str(), &end, 10));
        if (end == line.c_str() || *end != '\0')
            return false;
    }
    return true;
}
