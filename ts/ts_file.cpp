// Transport stream files: buffered reading and resynchronisation on the sync byte.
#include "ts/ts_file.h"

#include <cstring>

namespace {
// One read pulls this many bytes, far more than the 189 that Next ever needs at once.
const size_t kReadSize = 64 * 1024;
}

TsFileReader::~TsFileReader()
{
    if (file_ != nullptr)
        fclose(file_);
}

bool TsFileReader::Open(const std::string& path)
{
    file_ = fopen(path.c_str(), "rb");
    return file_ != nullptr;
}

void TsFileReader::Rewind()
{
    // Only valid after a successful Open. skipped_ is kept, so bytes skipped before the rewind are
    // still reported.
    rewind(file_);
    buffer_.clear();
    position_ = 0;
}

size_t TsFileReader::TakeSkippedBytes()
{
    const size_t skipped = skipped_;
    skipped_ = 0;
    return skipped;
}

// Returns true at once when `wanted` bytes remain past position_. Otherwise it drops the consumed
// bytes and reads once. It returns false only when the file ends before `wanted` bytes are there.
bool TsFileReader::Fill(size_t wanted)
{
    if (buffer_.size() - position_ >= wanted)
        return true;
    buffer_.erase(buffer_.begin(), buffer_.begin() + position_);
    position_ = 0;
    const size_t had = buffer_.size();
    buffer_.resize(had + kReadSize);
    const size_t got = fread(buffer_.data() + had, 1, kReadSize, file_);
    buffer_.resize(had + got);
    return buffer_.size() >= wanted;
}

bool TsFileReader::Next(uint8_t packet[kTsPacketSize])
{
    while (Fill(kTsPacketSize)) {
        // A packet counts when the next one starts where it ends (or the file ends there).
        const bool nextInPlace = !Fill(kTsPacketSize + 1) || buffer_[position_ + kTsPacketSize] == kTsSync;
        const uint8_t* at = buffer_.data() + position_;
        if (at[0] == kTsSync && nextInPlace) {
            memcpy(packet, at, kTsPacketSize);
            position_ += kTsPacketSize;
            return true;
        }
        // The search moves one byte at a time, so a sync byte inside garbage is tried as well.
        position_++;
        skipped_++;
    }
    // Fewer than 188 bytes are left here. They are counted as skipped, and later calls return
    // false at once.
    skipped_ += buffer_.size() - position_;
    position_ = buffer_.size();
    return false;
}
