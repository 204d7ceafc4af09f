// Section and PES filtering of one descriptor, fed with the tuned multiplex's packets.
#include "box/demux_filter.h"

#include <cerrno>

#include "platform/demux.h"
#include "ts/section_crc.h"

DemuxFilter::DemuxFilter(Deliver deliver, Problem problem) : deliver_(std::move(deliver)), problem_(std::move(problem))
{
}

// A PID above 0x1FFF is refused before Stop, so a refused request leaves the current filter
// running.
int DemuxFilter::SetSection(const DemuxRequest& request, Clock::time_point now)
{
    if (request.pid > 0x1FFF)
        return -EINVAL;
    Stop();
    mode_ = Mode::kSection;
    pid_ = int(request.pid);
    section_ = request;
    // A timeout of 0 waits without end, because Stop has just set the deadline to max().
    if (request.timeoutMs != 0)
        deadline_ = now + std::chrono::milliseconds(request.timeoutMs);
    // A new assembler for each request drops any partial section of the previous filter.
    sections_.reset(new SectionAssembler([this](const uint8_t* s, size_t n) { OnSection(s, n); }, problem_));
    return 0;
}

int DemuxFilter::SetPes(int pid)
{
    if (pid < 0 || pid > 0x1FFF)
        return -EINVAL;
    Stop();
    mode_ = Mode::kPes;
    pid_ = pid;
    pes_.reset(new PesAssembler(deliver_, problem_));
    return 0;
}

void DemuxFilter::Stop()
{
    mode_ = Mode::kStopped;
    pid_ = -1;
    deadline_ = Clock::time_point::max();
    sections_.reset();
    pes_.reset();
}

void DemuxFilter::Reset()
{
    if (sections_)
        sections_->Reset();
    if (pes_)
        pes_->Reset();
}

void DemuxFilter::Feed(const TsPacketInfo& packet)
{
    // A stopped filter has pid_ -1, which no packet carries, so it ignores every packet.
    if (packet.pid != pid_)
        return;
    if (mode_ == Mode::kSection)
        sections_->Feed(packet);
    else if (mode_ == Mode::kPes)
        pes_->Feed(packet);
}

Clock::time_point DemuxFilter::Deadline() const
{
    return deadline_;
}

bool DemuxFilter::Expire(Clock::time_point now)
{
    // Only a section filter can time out, and only while its deadline has not been cleared to
    // max().
    if (mode_ != Mode::kSection || now < deadline_)
        return false;
    Stop();
    return true;
}

// The filter's byte 0 is the table id; bytes 1 on skip the two length bytes, as in the driver.
bool DemuxFilter::Matches(const uint8_t* section, size_t length) const
{
    for (size_t k = 0; k < 16; k++) {
        const uint8_t mask = section_.mask[k];
        if (mask == 0)
            continue;
        // Mask index k maps to section byte k, plus 2 for k of 1 or more: k=0 reads byte 0, k=1
        // reads byte 3, and k=15 reads byte 17.
        const size_t at = k == 0 ? 0 : k + 2;
        // A section too short to hold a masked byte fails the match rather than reading past its
        // end.
        if (at >= length || ((section[at] ^ section_.filter[k]) & mask) != 0)
            return false;
    }
    return true;
}

void DemuxFilter::OnSection(const uint8_t* section, size_t length)
{
    if (mode_ != Mode::kSection || !Matches(section, length))
        return;
    // Only sections with the syntax bit set carry a CRC, and a CRC-32 run over such a section, its
    // own CRC included, gives 0 when it is intact.
    const bool longForm = (section[1] & 0x80) != 0;
    if ((section_.flags & kDemuxCheckCrc) && longForm && MpegCrc32(section, length) != 0) {
        problem_("section with a bad CRC dropped");
        return;
    }
    deadline_ = Clock::time_point::max();  // the timeout waits for the first section only
    const bool oneShot = (section_.flags & kDemuxOneShot) != 0;
    deliver_(section, length, true);
    // A one-shot filter stops without freeing the assembler, because that assembler is still
    // running the call that led here.
    if (oneShot)
        mode_ = Mode::kStopped;  // the assembler calling us is released by the next request
}
