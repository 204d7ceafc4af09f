// How far the subtitles on the OSD were from their PTS: the PTS of the subtitle PES packets
// the demux delivers on taps, and the moments the OSD changes, both on the tuned multiplex's
// system time counter.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "box/osd_surface.h"
#include "box/receiver.h"
#include "box/stc_clocks.h"

struct PresentationReport {
    int64_t stc = -1;                       // now, 90 kHz; -1 without a clock
    int64_t osdChangeStc = -1;              // at the latest OSD change; -1 before one, or without a clock then
    bool offsetKnown = false;               // a subtitle PES of that multiplex had been delivered by then
    int64_t osdChangeOffsetMs = 0;          // that change minus the nearest subtitle PTS delivered
    std::vector<int64_t> recentChangeStcs;  // of the last few changes, oldest first
};

class PresentationWatch {
public:
    using TimePoint = StcClocks::TimePoint;

    PresentationWatch(const Receiver* receiver, const StcClocks* clocks);
    ~PresentationWatch();
    PresentationWatch(const PresentationWatch&) = delete;
    PresentationWatch& operator=(const PresentationWatch&) = delete;

    // A PES packet with this PTS started on a tapped PID of multiplex `mux`: kept, among the
    // last few dozen, when the PID is one of the multiplex's teletext or subtitle streams.
    void NotePts(int mux, int pid, uint64_t pts);
    // The OSD changed at `at`.
    void NoteOsdChange(TimePoint at);
    PresentationReport Report(TimePoint at) const;

    // Compares the OSD with its last picture every 20 ms, on a thread of its own, until Stop.
    void Start(OsdSurface* osd);
    void Stop();

private:
    struct NotedPts {
        int mux;
        uint64_t pts;
    };

    // 0 with the tuned multiplex and its counter at `at`, or a negative errno.
    int ReadStc(TimePoint at, int* mux, uint64_t* stc) const;
    void Watch(OsdSurface* osd);
    bool WaitPeriod();

    const Receiver* receiver_;
    const StcClocks* clocks_;
    std::vector<std::set<int>> subtitlePids_;  // per multiplex
    mutable std::mutex lock_;                  // what is noted
    std::deque<NotedPts> recent_;
    int64_t changeStc_ = -1;
    std::deque<int64_t> changeStcs_;  // the last few, for checks that look back at one
    bool offsetKnown_ = false;
    int64_t offsetMs_ = 0;
    std::mutex threadLock_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
};
