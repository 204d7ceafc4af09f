// The table scan: the PAT, then the PMTs it lists that the page choice needs, read from the
// demultiplexer, for the teletext and DVB subtitle streams of the current transport stream.
// Several PMTs are read together, so programs whose PMT never comes cost one time-out in all.
#include <unistd.h>

#include "daemon/settings.h"
#include "daemon/tezo_app.h"
#include "platform/demux.h"
#include "platform/log.h"
#include "selection/output_choice.h"
#include "selection/table_parse.h"
#include "selection/table_reads.h"

namespace {

const unsigned long kDemuxBufferSize = 65536;
const uint8_t kPatTableId = 0x00;
const uint32_t kSectionTimeoutMs = 5000;
const unsigned kNothingFoundPauseSeconds = 3;

// A scan that repeats a failed one while the worker waits for tables would only say again
// what the first one said.
void ScanFailure(const TezoApp& app, const char* line)
{
    if (!app.scanRetrying)
        LogPrintf("%s", line);
}

// Reads the PAT on a freshly opened descriptor: the bytes read, or -1 after logging and
// closing.
ssize_t ReadPat(const TezoApp& app, int fd, uint8_t* pat)
{
    if (DemuxSetBufferSize(fd, kDemuxBufferSize) != 0) {
        ScanFailure(app, "TezoApp: <DMX_SET_BUFFERSIZE>\n");
        DemuxClose(fd);
        return -1;
    }
    if (SetTableFilter(fd, 0, kPatTableId, kAnyTableIdExtension, kSectionTimeoutMs) != 0) {
        ScanFailure(app, "TezoApp: <DMX_SET_FILTER PAT>\n");
        StopAndClose(fd);
        return -1;
    }
    const ssize_t length = DemuxRead(fd, pat, kSectionBufferSize);
    if (length <= 0) {
        ScanFailure(app, "TezoApp: <read PAT>\n");
        StopAndClose(fd);
        return -1;
    }
    return length;
}

// The PMTs the page choice needs: the current service's alone when the PAT lists it (so a zap
// is followed as soon as that one has come, whatever else the PAT lists); else every program's,
// since a recording played back reports no service and its teletext PID must tell which one it
// is.
std::vector<ProgramMapLocation> ProgramsToRead(std::vector<ProgramMapLocation> programs, int serviceId)
{
    for (const ProgramMapLocation& program : programs)
        if (program.programNumber == serviceId)
            return {program};
    return programs;
}

}  // namespace

int TezoApp::ScanTables()
{
    programCount = 0;
    subtitleStreamCount = 0;
    const int fd = DemuxOpen();
    if (fd < 0) {
        ScanFailure(*this, "TezoApp: <open DMX>\n");
        return 0;
    }
    uint8_t pat[kSectionBufferSize];
    const ssize_t patLength = ReadPat(*this, fd, pat);
    if (patLength < 0)
        return 0;
    StopAndClose(fd);
    std::vector<ProgramMapRead> reads;
    const bool opened = ReadProgramMaps(ProgramsToRead(ParseProgramAssociation(pat, size_t(patLength)), serviceId),
                                        kSectionTimeoutMs, !scanRetrying, &reads);
    for (const ProgramMapRead& read : reads)
        if (!read.section.empty())
            ParseProgramMap(read.section.data(), read.section.size(), programs, &programCount, subtitleStreams,
                            &subtitleStreamCount);
    if (!opened)
        return 0;
    // A multiplex whose only subtitles are DVB ones has something to show as well.
    if (programCount > 0 || (Settings.UseDvbSubtitles != kDvbSubtitlesOff && subtitleStreamCount > 0))
        return 1;
    ScanFailure(*this, "TezoApp: <no Teletext on TS found>\n");
    sleep(kNothingFoundPauseSeconds);
    return 0;
}
