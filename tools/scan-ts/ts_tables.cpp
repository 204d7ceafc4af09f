// Finds the PAT, then the PMTs it lists, in a transport stream file.
#include "tools/scan-ts/ts_tables.h"

#include <map>
#include <memory>

#include "tools/ttxgen/crc32.h"
#include "box/section_assembler.h"
#include "box/ts_file.h"
#include "selection/table_parse.h"

namespace {

// One pass over the file: the first section with `tableId` and a valid CRC on each PID.
std::map<int, std::vector<uint8_t>> FirstSections(const std::string& path, const std::vector<int>& pids,
                                                  uint8_t tableId)
{
    std::map<int, std::vector<uint8_t>> found;
    std::map<int, std::unique_ptr<SectionAssembler>> assemblers;
    for (int pid : pids) {
        assemblers[pid].reset(new SectionAssembler(
            [&found, pid, tableId](const uint8_t* section, size_t length) {
                if (found.count(pid) == 0 && length > 0 && section[0] == tableId && MpegCrc32(section, length) == 0)
                    found[pid].assign(section, section + length);
            },
            [](const char*) {}));
    }
    TsFileReader reader;
    if (!reader.Open(path))
        return found;
    uint8_t packet[kTsPacketSize];
    while (found.size() < pids.size() && reader.Next(packet)) {
        TsPacketInfo info;
        if (!ParseTsPacket(packet, &info))
            continue;
        const auto assembler = assemblers.find(info.pid);
        if (assembler != assemblers.end())
            assembler->second->Feed(info);
    }
    return found;
}

}  // namespace

bool ReadTsTables(const std::string& path, TsTables* tables, std::string* error)
{
    TsFileReader reader;
    if (!reader.Open(path)) {
        *error = "cannot read " + path;
        return false;
    }
    const std::map<int, std::vector<uint8_t>> pat = FirstSections(path, {0}, 0x00);
    if (pat.empty()) {
        *error = "no PAT in " + path;
        return false;
    }
    tables->pat = pat.at(0);
    std::vector<int> pmtPids;
    for (const ProgramMapLocation& program : ParseProgramAssociation(tables->pat.data(), tables->pat.size()))
        pmtPids.push_back(program.pid);
    const std::map<int, std::vector<uint8_t>> pmts = FirstSections(path, pmtPids, 0x02);
    for (int pid : pmtPids) {
        const auto pmt = pmts.find(pid);
        tables->pmts.emplace_back(pid, pmt != pmts.end() ? pmt->second : std::vector<uint8_t>());
    }
    return true;
}
