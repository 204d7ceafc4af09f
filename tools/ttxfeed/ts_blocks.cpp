// TS packets to PES packets to 184-byte demultiplexer reads.
#include "tools/ttxfeed/ts_blocks.h"

#include <cstdio>

namespace {
const size_t kTsPacket = 188;
const size_t kBlock = 184;
}

void TsBlockReader::FlushPes()
{
    size_t offset = 0;
    for (; offset + kBlock <= pes_.size(); offset += kBlock) {
        onBlock_(pes_.data() + offset);
        blocks_++;
    }
    if (offset < pes_.size())
        shortReads_++;
    pes_.clear();
}

void TsBlockReader::HandlePacket(const uint8_t* packet)
{
    const int pid = (packet[1] & 0x1F) << 8 | packet[2];
    if (pid != pid_ || (packet[1] & 0x80))  // other PID, or transport error
        return;
    const uint8_t control = packet[3] >> 4 & 3;
    if (!(control & 1))
        return;  // no payload
    size_t start = 4;
    if (control & 2)
        start += 1 + size_t(packet[4]);
    if (start >= kTsPacket)
        return;
    if (packet[1] & 0x40)
        FlushPes();
    else if (pes_.empty())
        return;  // the middle of a PES packet whose start we missed
    pes_.insert(pes_.end(), packet + start, packet + kTsPacket);
}

void TsBlockReader::Feed(const uint8_t* data, size_t length)
{
    pending_.insert(pending_.end(), data, data + length);
    size_t offset = 0;
    while (offset + kTsPacket <= pending_.size()) {
        if (pending_[offset] != 0x47) {
            offset++;
            continue;
        }
        HandlePacket(pending_.data() + offset);
        offset += kTsPacket;
    }
    pending_.erase(pending_.begin(), pending_.begin() + long(offset));
}

void TsBlockReader::Finish()
{
    FlushPes();
}

bool FeedTsFile(const char* path, int pid, const TsBlockReader::BlockHandler& onBlock, size_t* blocks)
{
    FILE* file = fopen(path, "rb");
    if (!file)
        return false;
    TsBlockReader reader(pid, onBlock);
    uint8_t buffer[188 * 512];
    size_t length;
    while ((length = fread(buffer, 1, sizeof buffer, file)) > 0)
        reader.Feed(buffer, length);
    reader.Finish();
    fclose(file);
    if (blocks)
        *blocks = reader.blocks();
    return true;
}
