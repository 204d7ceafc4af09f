// PAT and PMT through libdvbpsi: a second reading of the tables, independent of the
// worker's own scan, so that the two check each other.
#include "box/service_table.h"

#include <dvbpsi/descriptor.h>
#include <dvbpsi/dvbpsi.h>
#include <dvbpsi/pat.h>
#include <dvbpsi/pmt.h>

#include <map>
#include <memory>
#include <set>

#include "ts/section_assembler.h"
#include "ts/section_crc.h"
#include "ts/ts_file.h"

namespace {

// This state is shared by the libdvbpsi callbacks through their opaque pointer for one
// ReadMultiplex call, and multiplex points at the caller's result.
struct TableReader {
    MultiplexInfo* multiplex;
    dvbpsi_t* pat = nullptr;
    // Going by the code, the key is the PMT PID shifted left 16 bits OR the program number, so
    // programs sharing a PMT PID get separate entries. PID 0x100 with program 2 gives 0x01000002.
    std::map<int, dvbpsi_t*> pmtDecoders;  // PMT PID -> decoder (several programs may share one)
    std::map<int, ServiceInfo> found;      // service id -> service
    // Only ids already in found are ever inserted, so its size reaches found's size exactly when
    // every listed PMT has arrived.
    std::set<int> pmtSeen;                 // service ids whose PMT arrived
    bool patSeen = false;
    // libdvbpsi drops sections with a bad CRC silently: a second reading counts them.
    std::map<int, std::unique_ptr<SectionAssembler>> checkers;  // PID -> its sections
    std::map<std::pair<int, int>, int> crcFailures;             // (PID, table id) -> count
};

// Counts the PAT (PID 0) and PMT sections of the PID whose CRC fails.
void CheckCrc(TableReader* reader, const uint8_t* packet)
{
    TsPacketInfo info;
    if (!ParseTsPacket(packet, &info))
        return;
    // One assembler is created per table PID on that PID's first packet. The lambda captures pid
    // by value because reader->checkers outlives this call's locals.
    std::unique_ptr<SectionAssembler>& checker = reader->checkers[info.pid];
    if (!checker) {
        const int pid = info.pid;
        checker.reset(new SectionAssembler(
            [reader, pid](const uint8_t* section, size_t length) {
                // Only PAT sections (table 0x00 on PID 0) and PMT sections (0x02 elsewhere) of at
                // least 12 bytes are checked. An intact section run through the MPEG CRC-32
                // including its own CRC field yields 0.
                const bool table = (pid == 0 && section[0] == 0x00) || (pid != 0 && section[0] == 0x02);
                if (table && length >= 12 && MpegCrc32(section, length) != 0)
                    reader->crcFailures[{pid, section[0]}]++;
            },
            [](const char*) {}));
    }
    // Assembler errors go to the empty handler above, so only complete sections are counted.
    checker->Feed(info);
}

// EN 300 468 6.2: teletext (0x56), subtitling (0x59), AC-3 (0x6A), enhanced AC-3 (0x7A).
StreamKind KindOf(int streamType, const dvbpsi_descriptor_t* descriptors)
{
    // These stream types map straight to video or audio. Any other type except 0x06 is kOther
    // without looking at descriptors.
    switch (streamType) {
    case 0x01:
    case 0x02:
    case 0x10:
    case 0x1B:
    case 0x24:
        return StreamKind::kVideo;
    case 0x03:
    case 0x04:
    case 0x0F:
    case 0x11:
    case 0x81:
        return StreamKind::kAudio;
    default:
        break;
    }
    if (streamType != 0x06)
        return StreamKind::kOther;
    // Private-data streams are classed by the first matching descriptor in list order. A stream
    // carrying 0x59 before 0x56 counts as subtitles.
    for (const dvbpsi_descriptor_t* d = descriptors; d != nullptr; d = d->p_next) {
        if (d->i_tag == 0x56)
            return StreamKind::kTeletext;
        if (d->i_tag == 0x59)
            return StreamKind::kSubtitle;
        if (d->i_tag == 0x6A || d->i_tag == 0x7A)
            return StreamKind::kAudio;
    }
    return StreamKind::kOther;
}

// This discards every libdvbpsi message.
void Quiet(dvbpsi_t*, const dvbpsi_msg_level_t, const char*) {}

void OnPmt(void* data, dvbpsi_pmt_t* pmt)
{
    TableReader* reader = static_cast<TableReader*>(data);
    ServiceInfo service;
    service.serviceId = pmt->i_program_number;
    service.pmtPid = -1;
    service.pcrPid = pmt->i_pcr_pid;
    service.teletextPid = -1;
    for (const dvbpsi_pmt_es_t* es = pmt->p_first_es; es != nullptr; es = es->p_next) {
        const StreamKind kind = KindOf(es->i_type, es->p_first_descriptor);
        service.streams.push_back({es->i_pid, es->i_type, kind});
        // The first teletext stream in PMT order gives the service its teletextPid.
        if (kind == StreamKind::kTeletext && service.teletextPid < 0)
            service.teletextPid = es->i_pid;
    }
    auto known = reader->found.find(service.serviceId);
    // Only the first PMT of a program the PAT listed is kept. Repeats and unlisted programs are
    // dropped. pmtPid comes from the PAT entry because the PMT does not carry it.
    if (known != reader->found.end() && reader->pmtSeen.insert(service.serviceId).second) {
        service.pmtPid = known->second.pmtPid;
        known->second = service;
    }
    // The callback owns the decoded table and must free it.
    dvbpsi_pmt_delete(pmt);
}

void OnPat(void* data, dvbpsi_pat_t* pat)
{
    TableReader* reader = static_cast<TableReader*>(data);
    // Only the first PAT is used, so found and the decoders stay fixed for the rest of the read.
    if (reader->patSeen) {
        dvbpsi_pat_delete(pat);
        return;
    }
    reader->patSeen = true;
    reader->multiplex->transportStreamId = pat->i_ts_id;
    for (const dvbpsi_pat_program_t* p = pat->p_first_program; p != nullptr; p = p->p_next) {
        // Program number 0 is skipped.
        if (p->i_number == 0)
            continue;  // the network PID
        // This is a placeholder until the PMT arrives: pmtPid from the PAT, no PCR, no streams, no
        // teletext.
        ServiceInfo service{p->i_number, p->i_pid, -1, {}, -1};
        reader->found[p->i_number] = service;
        dvbpsi_t* decoder = dvbpsi_new(&Quiet, DVBPSI_MSG_NONE);
        // A program whose decoder cannot be set up stays in found. AllPmtsSeen then never holds,
        // the whole file is read, and that service is left out.
        if (decoder == nullptr || !dvbpsi_pmt_attach(decoder, p->i_number, &OnPmt, reader)) {
            if (decoder != nullptr)
                dvbpsi_delete(decoder);
            continue;
        }
        // One decoder per program: libdvbpsi decodes one program number per handle.
        reader->pmtDecoders.emplace(p->i_pid << 16 | p->i_number, decoder);
    }
    dvbpsi_pat_delete(pat);
}

bool AllPmtsSeen(const TableReader& reader)
{
    // A PAT listing only program 0 leaves found empty, which ends the read right after the PAT.
    if (!reader.patSeen)
        return false;
    return reader.pmtSeen.size() == reader.found.size();
}

void Release(TableReader* reader)
{
    // reader->pat may be null when dvbpsi_new failed, hence the check below.
    for (auto& entry : reader->pmtDecoders) {
        dvbpsi_pmt_detach(entry.second);
        dvbpsi_delete(entry.second);
    }
    if (reader->pat != nullptr) {
        dvbpsi_pat_detach(reader->pat);
        dvbpsi_delete(reader->pat);
    }
}

}  // namespace

const char* StreamKindWord(StreamKind kind)
{
    switch (kind) {
    case StreamKind::kVideo:
        return "vpid";
    case StreamKind::kAudio:
        return "apid";
    case StreamKind::kTeletext:
        return "vtxt";
    case StreamKind::kSubtitle:
        return "subt";
    default:
        return "other";
    }
}

int ReadMultiplex(const std::string& path, MultiplexInfo* multiplex, std::string* error)
{
    TsFileReader file;
    if (!file.Open(path)) {
        *error = "cannot open " + path;
        return -1;
    }
    *multiplex = MultiplexInfo();
    // The result is reset first, so on failure it keeps the path and whatever damage was counted.
    multiplex->path = path;
    TableReader reader;
    reader.multiplex = multiplex;
    reader.pat = dvbpsi_new(&Quiet, DVBPSI_MSG_NONE);
    if (reader.pat == nullptr || !dvbpsi_pat_attach(reader.pat, &OnPat, &reader)) {
        Release(&reader);
        *error = "libdvbpsi set-up failed";
        return -1;
    }
    uint8_t packet[kTsPacketSize];
    // Reading stops at end of file or once every PMT has arrived, whichever comes first.
    while (!AllPmtsSeen(reader) && file.Next(packet)) {
        const int pid = TsPid(packet);
        bool table = pid == 0;
        if (pid == 0)
            dvbpsi_packet_push(reader.pat, packet);
        for (auto& entry : reader.pmtDecoders) {
            // One packet may feed several decoders when programs share a PMT PID.
            if (entry.first >> 16 == pid) {
                dvbpsi_packet_push(entry.second, packet);
                table = true;
            }
        }
        // Only packets routed to a decoder are CRC-checked, so a PMT PID is checked only after the
        // PAT has listed it.
        if (table)
            CheckCrc(&reader, packet);
    }
    // There is one entry per (PID, table id) pair, in ascending key order.
    for (const auto& entry : reader.crcFailures)
        multiplex->damagedTables.push_back({entry.first.first, entry.first.second, entry.second});
    // Only services whose PMT is on air can be tuned.
    multiplex->services.clear();
    // The services come out in service-id order because found is a map.
    for (const auto& entry : reader.found)
        if (reader.pmtSeen.count(entry.first) != 0)
            multiplex->services.push_back(entry.second);
    Release(&reader);
    // The message adds the PAT CRC failures when there were any, for example "no PAT in a.ts (3
    // PAT sections failed their CRC)".
    if (!reader.patSeen) {
        const auto bad = reader.crcFailures.find({0, 0x00});
        *error = "no PAT in " + path;
        if (bad != reader.crcFailures.end())
            *error += " (" + std::to_string(bad->second) + " PAT sections failed their CRC)";
        return -1;
    }
    return 0;
}
