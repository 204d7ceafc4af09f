// Reads the PAT of a transport stream file until it stops changing, then the PMTs of the
// programs that PAT lists.
#include "tools/scan-ts/ts_tables.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>

#include "ts/section_assembler.h"
#include "ts/section_crc.h"
#include "ts/ts_file.h"

namespace {

const uint8_t kPatTableId = 0x00;
const uint8_t kPmtTableId = 0x02;
const size_t kLongHeaderAndCrc = 12;

// A table sends its next version ahead with current_next_indicator 0; that one is not in force.
bool IsCurrentSection(const uint8_t* section, size_t length, uint8_t tableId)
{
    return length >= kLongHeaderAndCrc && section[0] == tableId && (section[5] & 0x01) != 0 &&
           MpegCrc32(section, length) == 0;
}

// A table repeats its section every few hundred milliseconds; only a new version or other
// content is a change.
void Keep(TableSection* table, const uint8_t* section, size_t length)
{
    if (table->section.size() == length && std::equal(section, section + length, table->section.begin()))
        return;
    if (!table->section.empty())
        table->changes++;
    table->section.assign(section, section + length);
}

using SectionHandler = std::function<void(int pid, const uint8_t* section, size_t length)>;

// One pass over the file: every section on `pids` to `handler`; with `packetsOnPid`, every
// packet counted by PID.
void ReadSections(TsFileReader* reader, const std::vector<int>& pids, const SectionHandler& handler,
                  std::vector<uint32_t>* packetsOnPid)
{
    std::map<int, std::unique_ptr<SectionAssembler>> assemblers;
    for (int pid : pids)
        assemblers[pid].reset(new SectionAssembler(
            [&handler, pid](const uint8_t* section, size_t length) { handler(pid, section, length); },
            [](const char*) {}));
    reader->Rewind();
    uint8_t packet[kTsPacketSize];
    while (reader->Next(packet)) {
        // Counted from the header alone: a scrambled packet is still there.
        if (packetsOnPid != nullptr)
            (*packetsOnPid)[size_t(TsPid(packet))]++;
        TsPacketInfo info;
        if (!ParseTsPacket(packet, &info))
            continue;
        const auto assembler = assemblers.find(info.pid);
        if (assembler != assemblers.end())
            assembler->second->Feed(info);
    }
}

std::vector<int> PmtPids(const std::vector<ProgramTable>& programs)
{
    std::vector<int> pids;
    for (const ProgramTable& program : programs)
        if (std::find(pids.begin(), pids.end(), program.location.pid) == pids.end())
            pids.push_back(program.location.pid);
    return pids;
}

// The newest PMT of each program, not the first: it belongs with the PAT as it last was, and
// it is what the worker reads when it tunes to the service now. A PID may carry the PMTs of
// several programs; each program takes its own by program_number.
void ReadProgramMaps(TsFileReader* reader, TsTables* tables)
{
    const SectionHandler keepPmt = [tables](int pid, const uint8_t* section, size_t length) {
        if (!IsCurrentSection(section, length, kPmtTableId))
            return;
        const int programNumber = section[3] << 8 | section[4];
        for (ProgramTable& program : tables->programs)
            if (program.location.pid == pid && program.location.programNumber == programNumber)
                Keep(&program.pmt, section, length);
    };
    ReadSections(reader, PmtPids(tables->programs), keepPmt, &tables->packetsOnPid);
}

}  // namespace

bool ReadTsTables(const std::string& path, TsTables* tables, std::string* error)
{
    TsFileReader reader;
    if (!reader.Open(path)) {
        *error = "cannot read " + path;
        return false;
    }
    const SectionHandler keepPat = [tables](int, const uint8_t* section, size_t length) {
        if (IsCurrentSection(section, length, kPatTableId))
            Keep(&tables->pat, section, length);
    };
    ReadSections(&reader, {0}, keepPat, nullptr);
    if (tables->pat.section.empty()) {
        *error = "no PAT in " + path;
        return false;
    }
    // The worker reads one section of at most this many bytes.
    const std::vector<uint8_t>& pat = tables->pat.section;
    for (const ProgramMapLocation& location :
         ParseProgramAssociation(pat.data(), std::min(pat.size(), kSectionBufferSize)))
        tables->programs.push_back({location, {}});
    tables->packetsOnPid.assign(kPidCount, 0);
    ReadProgramMaps(&reader, tables);
    return true;
}

int SectionVersion(const std::vector<uint8_t>& section)
{
    return section.size() > 5 ? section[5] >> 1 & 0x1F : -1;
}
