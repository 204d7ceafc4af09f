// Cuts the PES packets of one PID of a transport stream into the 184-byte reads that the
// demultiplexer hands the teletext reading thread.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

class TsBlockReader {
public:
    typedef std::function<void(const uint8_t* block)> BlockHandler;
    TsBlockReader(int pid, BlockHandler onBlock) : pid_(pid), onBlock_(std::move(onBlock)) {}

    // Any amount of stream; TS packets may straddle calls, lost sync is searched again.
    void Feed(const uint8_t* data, size_t length);
    // Hands over the PES packet still being collected.
    void Finish();

    size_t blocks() const { return blocks_; }
    size_t shortReads() const { return shortReads_; }  // PES tails shorter than 184 bytes

private:
    void HandlePacket(const uint8_t* packet);
    void FlushPes();
    int pid_;
    BlockHandler onBlock_;
    std::vector<uint8_t> pending_;  // partial TS packet between calls
    std::vector<uint8_t> pes_;
    size_t blocks_ = 0;
    size_t shortReads_ = 0;
};

// Reads a whole file through a TsBlockReader; false when it cannot be read.
bool FeedTsFile(const char* path, int pid, const TsBlockReader::BlockHandler& onBlock, size_t* blocks = nullptr);
