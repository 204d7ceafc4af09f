// The playout threads: read, pace, hand on, loop.
#include "box/broadcast.h"

#include "box/box_log.h"
#include "box/ts_clock.h"
#include "ts/ts_file.h"

// The sinks are called from the playout threads, one thread per file, so several calls for
// different muxes can run at the same time.
Broadcast::Broadcast(PacketSink onPacket, RestartSink onRestart, ReferenceSink onReference, uint64_t fallbackBitRate)
    : onPacket_(std::move(onPacket)),
      onRestart_(std::move(onRestart)),
      onReference_(std::move(onReference)),
      fallbackBitRate_(fallbackBitRate)
{
}

// Stopping here joins the threads before the members they use are destroyed.
Broadcast::~Broadcast()
{
    Stop();
}

void Broadcast::Start(const std::vector<std::string>& files)
{
    // Each file gets its own thread, and the file's index becomes the mux number passed to every
    // sink.
    for (size_t i = 0; i < files.size(); i++)
        threads_.emplace_back(&Broadcast::Play, this, int(i), files[i]);
}

// stopping_ is set under the lock so that a thread about to wait cannot miss it; the threads are
// then woken and joined, and a second call finds none left to join.
void Broadcast::Stop()
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_)
        t.join();
    threads_.clear();
}

bool Broadcast::SleepUntil(std::chrono::steady_clock::time_point when)
{
    std::unique_lock<std::mutex> guard(lock_);
    // Returns true when the due time has come, and false once stopping_ is set, even if the due
    // time has already passed.
    return !wake_.wait_until(guard, when, [this] { return stopping_; });
}

void Broadcast::Play(int mux, std::string path)
{
    const ClockChoice clock = ChooseClock(path);
    TsFileReader reader;
    if (!reader.Open(path)) {
        BoxLog("mux %d: cannot open %s", mux, path.c_str());
        return;
    }
    BoxLog("mux %d: playing %s, paced by %s%s", mux, path.c_str(), ClockSourceName(clock.source),
           clock.source == ClockSource::kBitRate ? "" : (" of PID " + std::to_string(clock.pid)).c_str());
    StreamTimeline timeline(clock, fallbackBitRate_);
    const auto start = std::chrono::steady_clock::now();
    uint8_t packet[kTsPacketSize];
    long packetsThisPass = 0;
    int damagedThisPass = 0;
    while (true) {
        if (!reader.Next(packet)) {
            if (const size_t skipped = reader.TakeSkippedBytes())
                BoxLog("mux %d: %zu bytes without sync at the end of the file", mux, skipped);
            // A pass without one valid packet would loop again with no pause, so the thread ends
            // instead.
            if (packetsThisPass == 0) {
                BoxLog("mux %d: no usable packets in %s, stopped", mux, path.c_str());
                return;
            }
            reader.Rewind();
            // The restart is reported before any packet of the next pass, so the sink can drop
            // pieces left over from the end of the file.
            onRestart_(mux);
            // StartOver returns true when the pacing clock never advanced during the pass; from
            // then on the timeline paces by bit rate.
            if (timeline.StartOver())
                BoxLog("mux %d: the %s of PID %d never advances, paced by bit rate from now on", mux,
                       ClockSourceName(clock.source), clock.pid);
            packetsThisPass = 0;
            damagedThisPass = 0;
            continue;
        }
        if (const size_t skipped = reader.TakeSkippedBytes())
            BoxLog("mux %d: lost sync, %zu bytes skipped", mux, skipped);
        TsPacketInfo info;
        if (!ParseTsPacket(packet, &info)) {
            // The post-increment makes only the first damaged packet of each pass log a line; the
            // count is cleared at each restart.
            if (damagedThisPass++ == 0)
                BoxLog("mux %d: damaged packet header dropped (more this pass are not logged)", mux);
            continue;
        }
        packetsThisPass++;
        // Due times are offsets from the thread's start, and the timeline keeps them rising across
        // restarts, so later passes keep being paced in real time.
        const auto due = start + std::chrono::microseconds(timeline.Due(info));
        // Stop interrupts the wait, and the thread ends without handing on the packet.
        if (!SleepUntil(due))
            return;
        // The file's own clock, also once the bit rate paces it: a decoder follows the PCR.
        uint64_t reference;
        if (ClockReference(clock, info, &reference))
            onReference_(mux, reference, due);
        onPacket_(mux, packet);
    }
}
