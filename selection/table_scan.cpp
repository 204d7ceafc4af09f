// The table scan: the PAT, then every PMT it lists, read from the demultiplexer, for the
// teletext and DVB subtitle streams of the current transport stream.
#include <unistd.h>

#include "daemon/settings.h"
#include "daemon/tezo_app.h"
#include "platform/demux.h"
#include "platform/log.h"
#include "selection/table_parse.h"

namespace {

const unsigned long kDemuxBufferSize = 65536;
const uint8_t kPatTableId = 0x00;
const uint8_t kPmtTableId = 0x02;
const uint32_t kSectionTimeoutMs = 5000;
const unsigned kNothingFoundPauseSeconds = 3;

int SetTableFilter(int fd, int pid, uint8_t tableId)
{
    SectionFilterParams params = {};
    params.pid = uint16_t(pid);
    params.filter[0] = tableId;
    params.mask[0] = 0xFF;
    params.timeoutMs = kSectionTimeoutMs;
    params.flags = kDemuxCheckCrc | kDemuxOneShot | kDemuxImmediateStart;
    return DemuxSetSectionFilter(fd, &params);
}

void StopAndClose(int fd)
{
    DemuxStop(fd);
    DemuxClose(fd);
}

// Reads the PAT on a freshly opened descriptor: the bytes read, or -1 after logging and
// closing.
ssize_t ReadPat(int fd, uint8_t* pat)
{
    if (DemuxSetBufferSize(fd, kDemuxBufferSize) != 0) {
        LogPrintf("TezoApp: <DMX_SET_BUFFERSIZE>\n");
        DemuxClose(fd);
        return -1;
    }
    if (SetTableFilter(fd, 0, kPatTableId) != 0) {
        LogPrintf("TezoApp: <DMX_SET_FILTER PAT>\n");
        StopAndClose(fd);
        return -1;
    }
    const ssize_t length = DemuxRead(fd, pat, kSectionBufferSize);
    if (length <= 0) {
        LogPrintf("TezoApp: <read PAT>\n");
        StopAndClose(fd);
        return -1;
    }
    return length;
}

// Reads and parses one PMT on `fd`; a failure skips this program only.
void ScanProgramMap(TezoApp& app, int fd, int pmtPid)
{
    if (SetTableFilter(fd, pmtPid, kPmtTableId) != 0) {
        LogPrintf("TezoApp: <DMX_SET_FILTER PMT>\n");
        return;
    }
    uint8_t pmt[kSectionBufferSize];
    const ssize_t length = DemuxRead(fd, pmt, sizeof pmt);
    if (length <= 0) {
        LogPrintf("TezoApp: <read PMT>\n");
        return;
    }
    ParseProgramMap(pmt, size_t(length), app.programs, &app.programCount, app.subtitleStreams,
                    &app.subtitleStreamCount);
}

}  // namespace

int TezoApp::ScanTables()
{
    programCount = 0;
    subtitleStreamCount = 0;
    int fd = DemuxOpen();
    if (fd < 0) {
        LogPrintf("TezoApp: <open DMX>\n");
        return 0;
    }
    uint8_t pat[kSectionBufferSize];
    const ssize_t patLength = ReadPat(fd, pat);
    if (patLength < 0)
        return 0;
    for (const ProgramMapLocation& program : ParseProgramAssociation(pat, size_t(patLength))) {
        // Every PMT gets a fresh descriptor: nothing of the previous filter stays on it.
        StopAndClose(fd);
        fd = DemuxOpen();
        if (fd < 0) {
            LogPrintf("TezoApp: <open DMX>\n");
            return 0;
        }
        ScanProgramMap(*this, fd, program.pid);
    }
    // A multiplex whose only subtitles are DVB ones has something to show as well.
    if (programCount > 0 || (Settings.UseDvbSubtitles != kDvbSubtitlesOff && subtitleStreamCount > 0)) {
        StopAndClose(fd);
        return 1;
    }
    LogPrintf("TezoApp: <no Teletext on TS found>\n");
    sleep(kNothingFoundPauseSeconds);
    StopAndClose(fd);
    return 0;
}
