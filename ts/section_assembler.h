// Reassembles the PSI sections of one PID from its transport stream packets
// (ISO/IEC 13818-1 2.4.4): pointer field, several sections per packet, stuffing.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "ts/continuity.h"
#include "ts/ts_packet.h"

const size_t kMaxSectionSize = 4096;

class SectionAssembler {
public:
    using SectionHandler = std::function<void(const uint8_t* section, size_t length)>;
    // Damage that cost a section: lost packets, a length that lies, a bad pointer field.
    using ErrorHandler = std::function<void(const char* problem)>;

    SectionAssembler(SectionHandler onSection, ErrorHandler onError);
    // Feeds one packet of this PID.
    void Feed(const TsPacketInfo& packet);
    // Forgets a partial section and the continuity counter (the source jumped).
    void Reset();

private:
    void Append(const uint8_t* data, size_t length);
    void Drop(const char* problem);

    SectionHandler onSection_;
    ErrorHandler onError_;
    std::vector<uint8_t> section_;
    size_t expected_ = 0;  // whole section length once its header is in
    bool synced_ = false;  // inside the section data that follows a unit start
    ContinuityCounter continuity_;
};
