// The 184-byte reads that the demultiplexer hands the teletext reading thread, cut from one PID
// of a transport stream file as the virtual receiver's PES tap cuts them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>

using TeletextBlockHandler = std::function<void(const uint8_t* block)>;

// Every whole block of the PID's PES packets in file order (a packet's shorter tail is no
// teletext read and is left out); false when the file cannot be read.
bool FeedTsFile(const char* path, int pid, const TeletextBlockHandler& onBlock, size_t* blocks = nullptr);
