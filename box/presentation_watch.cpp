// The PTS of delivered subtitle packets and the OSD's changes, related on the STC.
#include "box/presentation_watch.h"

#include <chrono>
#include <cstdlib>
#include <string>

namespace {

// The DVB subtitle sets of minutes, or two seconds of teletext, which sends a packet a frame:
// a change is measured from a packet that came shortly before or after its PTS.
const size_t kKeptPts = 48;
const auto kWatchPeriod = std::chrono::milliseconds(20);
const size_t kKeptChanges = 16;

}  // namespace

PresentationWatch::PresentationWatch(const Receiver* receiver, const StcClocks* clocks)
    : receiver_(receiver), clocks_(clocks), subtitlePids_(receiver->multiplexes().size())
{
    for (size_t m = 0; m < subtitlePids_.size(); m++)
        for (const ServiceInfo& service : receiver->multiplexes()[m].services)
            for (const ElementaryStream& stream : service.streams)
                if (stream.kind == StreamKind::kTeletext || stream.kind == StreamKind::kSubtitle)
                    subtitlePids_[m].insert(stream.pid);
}

PresentationWatch::~PresentationWatch()
{
    Stop();
}

void PresentationWatch::NotePts(int mux, int pid, uint64_t pts)
{
    if (mux < 0 || size_t(mux) >= subtitlePids_.size() || subtitlePids_[size_t(mux)].count(pid) == 0)
        return;
    std::lock_guard<std::mutex> guard(lock_);
    recent_.push_back({mux, pts});
    if (recent_.size() > kKeptPts)
        recent_.pop_front();
}

int PresentationWatch::ReadStc(TimePoint at, int* mux, uint64_t* stc) const
{
    *mux = receiver_->View().mux;
    return clocks_->Read(*mux, at, stc);
}

void PresentationWatch::NoteOsdChange(TimePoint at)
{
    int mux;
    uint64_t stc;
    const bool clocked = ReadStc(at, &mux, &stc) == 0;
    std::lock_guard<std::mutex> guard(lock_);
    changeStc_ = clocked ? int64_t(stc) : -1;
    offsetKnown_ = false;
    if (!clocked)
        return;
    changeStcs_.push_back(changeStc_);
    if (changeStcs_.size() > kKeptChanges)
        changeStcs_.pop_front();
    int64_t nearest = 0;
    for (const NotedPts& noted : recent_) {
        const int64_t difference = StcDifference(stc, noted.pts);
        if (noted.mux == mux && (!offsetKnown_ || std::llabs(difference) < std::llabs(nearest))) {
            offsetKnown_ = true;
            nearest = difference;
        }
    }
    offsetMs_ = nearest / 90;
}

PresentationReport PresentationWatch::Report(TimePoint at) const
{
    PresentationReport report;
    int mux;
    uint64_t stc;
    if (ReadStc(at, &mux, &stc) == 0)
        report.stc = int64_t(stc);
    std::lock_guard<std::mutex> guard(lock_);
    report.osdChangeStc = changeStc_;
    report.offsetKnown = offsetKnown_;
    report.osdChangeOffsetMs = offsetMs_;
    report.recentChangeStcs.assign(changeStcs_.begin(), changeStcs_.end());
    return report;
}

void PresentationWatch::Start(OsdSurface* osd)
{
    thread_ = std::thread(&PresentationWatch::Watch, this, osd);
}

void PresentationWatch::Stop()
{
    if (!thread_.joinable())
        return;
    {
        std::lock_guard<std::mutex> guard(threadLock_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

bool PresentationWatch::WaitPeriod()
{
    std::unique_lock<std::mutex> guard(threadLock_);
    return !wake_.wait_for(guard, kWatchPeriod, [this] { return stopping_; });
}

// A change is seen within a period of its drawing; a drawing caught half-done is seen twice.
void PresentationWatch::Watch(OsdSurface* osd)
{
    std::vector<uint8_t> seen;
    std::string error;
    osd->TakeChange(&seen, &error);  // the screen the box starts with is no change
    while (WaitPeriod()) {
        // A file cut short is told by the routes that draw into it or take its picture.
        if (osd->TakeChange(&seen, &error) == 1)
            NoteOsdChange(std::chrono::steady_clock::now());
    }
}
