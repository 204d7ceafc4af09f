// Section reassembly: bytes from a pointer field on, cut by each section's own length.
#include "ts/section_assembler.h"

#include <algorithm>

SectionAssembler::SectionAssembler(SectionHandler onSection, ErrorHandler onError)
    : onSection_(std::move(onSection)), onError_(std::move(onError))
{
}

void SectionAssembler::Reset()
{
    section_.clear();
    expected_ = 0;
    synced_ = false;
    continuity_ = ContinuityCounter();
}

// Forgets the partial section and takes no bytes again until the next unit start.
void SectionAssembler::Drop(const char* problem)
{
    section_.clear();
    expected_ = 0;
    synced_ = false;
    onError_(problem);
}

void SectionAssembler::Feed(const TsPacketInfo& packet)
{
    if (packet.payload == nullptr)
        return;
    const ContinuityStep step = CountOn(&continuity_, packet);
    if (step == ContinuityStep::kRepeat)
        return;
    const bool continuous = step != ContinuityStep::kGap;
    // After a gap, the bytes of a continuation packet cannot be placed, so sync is lost even when
    // no section was partial.
    if (!continuous && !section_.empty())
        Drop("continuity error inside a section");
    else if (!continuous)
        synced_ = false;

    const uint8_t* data = packet.payload;
    size_t length = packet.payloadLength;
    if (!packet.payloadStart) {
        if (synced_)
            Append(data, length);
        return;
    }
    // The pointer field counts the bytes that end the previous section before the first new one
    // starts.
    const size_t pointer = data[0];
    data++;
    length--;
    if (pointer > length) {
        Drop("pointer field beyond the packet");
        return;
    }
    if (synced_ && !section_.empty())
        Append(data, pointer);
    // The bytes up to the pointer did not complete the section, so its length lied.
    if (!section_.empty())
        Drop("section shorter than its length");
    synced_ = true;
    Append(data + pointer, length - pointer);
}

void SectionAssembler::Append(const uint8_t* data, size_t length)
{
    while (length > 0) {
        // A 0xFF where a table id would be is stuffing.
        if (section_.empty() && data[0] == 0xFF) {
            synced_ = false;  // stuffing runs to the end of the packet
            return;
        }
        // The three bytes up to section_length come first, then the rest. Example: section_length
        // 13 gives expected_ 16, which is a table id, two length bytes and 13 more.
        const size_t wanted = section_.size() < 3 ? 3 - section_.size() : expected_ - section_.size();
        const size_t take = std::min(wanted, length);
        section_.insert(section_.end(), data, data + take);
        data += take;
        length -= take;
        if (section_.size() == 3 && expected_ == 0) {
            expected_ = 3 + ((section_[1] & 0x0F) << 8 | section_[2]);
            if (expected_ > kMaxSectionSize) {
                Drop("section length beyond 4096 bytes");
                return;
            }
        }
        // The loop goes on, so one packet may complete several sections.
        if (expected_ != 0 && section_.size() == expected_) {
            onSection_(section_.data(), section_.size());
            section_.clear();
            expected_ = 0;
        }
    }
}
