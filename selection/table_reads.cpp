// The table scan's filters; several PMT filters at once, polled together: a queue of programs
// not yet read, a few descriptors in flight, and one deadline for all of them.
#include "selection/table_reads.h"

#include <algorithm>
#include <cerrno>
#include <deque>
#include <poll.h>

#include "platform/clock.h"
#include "platform/demux.h"
#include "platform/log.h"

namespace {

const uint8_t kPmtTableId = 0x02;

struct InFlight {
    int fd;
    size_t read;  // index into the reads
    int64_t sinceMs;
};

struct ReadState {
    std::vector<ProgramMapRead>* reads;
    bool logFailures;
    std::deque<size_t> waiting;  // reads not tried yet, or given back, in order of priority
    std::vector<InFlight> inFlight;
    int64_t deadlineMs;
};

// Opens descriptors for waiting programs while places are free. False when the device cannot
// be opened at all; a refusal while others are open only means that it has no more to give.
bool FillPlaces(ReadState* state)
{
    while (state->inFlight.size() < size_t(kParallelPmtReads) && !state->waiting.empty()) {
        const int fd = DemuxOpen();
        if (fd < 0) {
            if (!state->inFlight.empty())
                return true;
            if (state->logFailures)
                LogPrintf("TezoApp: <open DMX>\n");
            return false;
        }
        const size_t read = state->waiting.front();
        state->waiting.pop_front();
        ProgramMapRead& program = (*state->reads)[read];
        const int64_t nowMs = MonotonicMs();
        const uint32_t remainingMs = uint32_t(std::max<int64_t>(state->deadlineMs - nowMs, 1));
        if (SetTableFilter(fd, program.location.pid, kPmtTableId, program.location.programNumber, remainingMs) != 0) {
            if (state->logFailures)
                LogPrintf("TezoApp: <DMX_SET_FILTER PMT>\n");
            program.filterRefused = true;
            StopAndClose(fd);
            continue;
        }
        state->inFlight.push_back({fd, read, nowMs});
    }
    return true;
}

// How long to wait for the next section: to the deadline, or to the moment the oldest filter
// has had its share while other programs wait.
int WaitMs(const ReadState& state, int64_t nowMs)
{
    int64_t until = state.deadlineMs;
    if (!state.waiting.empty())
        for (const InFlight& f : state.inFlight)
            until = std::min(until, f.sinceMs + kPmtFairShareMs);
    return int(std::max<int64_t>(until - nowMs, 0));
}

// A driver's time-out, an error or a section: either way this filter is done.
void ReadReady(ReadState* state, const std::vector<pollfd>& polled)
{
    for (size_t i = polled.size(); i-- > 0;) {
        if (polled[i].revents == 0)
            continue;
        InFlight done = state->inFlight[i];
        uint8_t section[kSectionBufferSize];
        const ssize_t length = DemuxRead(done.fd, section, sizeof section);
        if (length > 0)
            (*state->reads)[done.read].section.assign(section, section + length);
        StopAndClose(done.fd);
        state->inFlight.erase(state->inFlight.begin() + long(i));
    }
}

// Filters that waited their share make room for programs not tried yet.
void GiveBackOverdue(ReadState* state, int64_t nowMs)
{
    for (size_t i = state->inFlight.size(); i-- > 0 && !state->waiting.empty();) {
        if (nowMs - state->inFlight[i].sinceMs < kPmtFairShareMs)
            continue;
        StopAndClose(state->inFlight[i].fd);
        state->waiting.push_back(state->inFlight[i].read);
        state->inFlight.erase(state->inFlight.begin() + long(i));
    }
}

bool PollUntilDone(ReadState* state)
{
    while (!state->waiting.empty() || !state->inFlight.empty()) {
        if (!FillPlaces(state))
            return false;
        const int64_t nowMs = MonotonicMs();
        if (nowMs >= state->deadlineMs || state->inFlight.empty())
            break;
        std::vector<pollfd> polled;
        for (const InFlight& f : state->inFlight)
            polled.push_back({f.fd, POLLIN, 0});
        const int ready = poll(polled.data(), polled.size(), WaitMs(*state, nowMs));
        if (ready < 0 && errno != EINTR)
            break;
        if (ready > 0)
            ReadReady(state, polled);
        GiveBackOverdue(state, MonotonicMs());
    }
    return true;
}

}  // namespace

int SetTableFilter(int fd, int pid, uint8_t tableId, int tableIdExtension, uint32_t timeoutMs)
{
    SectionFilterParams params = {};
    params.pid = uint16_t(pid);
    params.filter[0] = tableId;
    params.mask[0] = 0xFF;
    // The filter's bytes after the first skip the section's two length bytes: 1 and 2 are the
    // table id extension.
    if (tableIdExtension != kAnyTableIdExtension) {
        params.filter[1] = uint8_t(tableIdExtension >> 8);
        params.filter[2] = uint8_t(tableIdExtension);
        params.mask[1] = params.mask[2] = 0xFF;
    }
    params.timeoutMs = timeoutMs;
    params.flags = kDemuxCheckCrc | kDemuxOneShot | kDemuxImmediateStart;
    return DemuxSetSectionFilter(fd, &params);
}

void StopAndClose(int fd)
{
    DemuxStop(fd);
    DemuxClose(fd);
}

bool ReadProgramMaps(const std::vector<ProgramMapLocation>& programs, uint32_t timeoutMs, bool logFailures,
                     std::vector<ProgramMapRead>* reads)
{
    reads->clear();
    ReadState state = {reads, logFailures, {}, {}, MonotonicMs() + timeoutMs};
    for (const ProgramMapLocation& location : programs) {
        state.waiting.push_back(reads->size());
        reads->push_back({location, {}, false});
    }
    const bool opened = PollUntilDone(&state);
    for (const InFlight& f : state.inFlight)
        StopAndClose(f.fd);
    if (!opened)
        return false;
    for (const ProgramMapRead& read : *reads)
        if (logFailures && read.section.empty() && !read.filterRefused)
            LogPrintf("TezoApp: <read PMT>\n");
    return true;
}
