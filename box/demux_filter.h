// One demux descriptor's filter as the driver runs it: a section filter (filter/mask on the
// section's first bytes, CRC check, one-shot, timeout) or a PES tap of one PID.
#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/demux_protocol.h"
#include "ts/pes_assembler.h"
#include "ts/section_assembler.h"
#include "ts/ts_packet.h"

using Clock = std::chrono::steady_clock;

class DemuxFilter {
public:
    // One message for the reader; first marks the first piece of a PES packet.
    using Deliver = std::function<void(const uint8_t* data, size_t length, bool first)>;
    using Problem = std::function<void(const char* what)>;

    DemuxFilter(Deliver deliver, Problem problem);

    // 0, or a negative errno for a request the driver would refuse.
    int SetSection(const DemuxRequest& request, Clock::time_point now);
    int SetPes(int pid);
    void Stop();
    // Forgets partial sections and PES packets (the stream jumped).
    void Reset();

    void Feed(const TsPacketInfo& packet);
    // The time at which a waiting section filter times out, or max() when none waits.
    Clock::time_point Deadline() const;
    // Ends a section filter whose time is up: true when it did (the caller reports it).
    bool Expire(Clock::time_point now);
    int pid() const { return pid_; }
    bool active() const { return mode_ != Mode::kStopped; }
    bool tapsPes() const { return mode_ == Mode::kPes; }

private:
    enum class Mode { kStopped, kSection, kPes };
    void OnSection(const uint8_t* section, size_t length);
    bool Matches(const uint8_t* section, size_t length) const;

    Deliver deliver_;
    Problem problem_;
    Mode mode_ = Mode::kStopped;
    int pid_ = -1;
    DemuxRequest section_{};
    Clock::time_point deadline_ = Clock::time_point::max();
    std::unique_ptr<SectionAssembler> sections_;
    std::unique_ptr<PesAssembler> pes_;
};
