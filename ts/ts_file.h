// Reads a transport stream file packet by packet, finding the packet grid again after
// garbage or lost bytes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "ts/ts_packet.h"

class TsFileReader {
public:
    TsFileReader() = default;
    ~TsFileReader();
    TsFileReader(const TsFileReader&) = delete;
    TsFileReader& operator=(const TsFileReader&) = delete;

    bool Open(const std::string& path);
    // The next packet: true, or false at the end of the file (a cut-off last packet is dropped).
    bool Next(uint8_t packet[kTsPacketSize]);
    void Rewind();
    // Bytes skipped to find the sync again since the last call.
    size_t TakeSkippedBytes();

private:
    bool Fill(size_t wanted);

    FILE* file_ = nullptr;
    std::vector<uint8_t> buffer_;
    size_t position_ = 0;
    size_t skipped_ = 0;
};
