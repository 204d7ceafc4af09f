// TS packets to PES packets to 184-byte demultiplexer reads, through the transport stream layer.
#include "tools/ttxfeed/ts_blocks.h"

#include "ts/pes_assembler.h"
#include "ts/ts_file.h"

// Returns false only when Open fails; a file with no packets on the PID still returns true with
// zero blocks.
bool FeedTsFile(const char* path, int pid, const TeletextBlockHandler& onBlock, size_t* blocks)
{
    TsFileReader reader;
    if (!reader.Open(path))
        return false;
    size_t count = 0;
    PesAssembler assembler(
        [&](const uint8_t* piece, size_t length, bool) {
            // Only pieces of exactly kPesPieceSize count, so a PES packet's shorter tail is
            // dropped; the flag argument goes unused.
            if (length == kPesPieceSize) {
                onBlock(piece);
                count++;
            }
        },
        [](const char*) {});
    uint8_t packet[kTsPacketSize];
    TsPacketInfo info;
    while (reader.Next(packet))
        if (ParseTsPacket(packet, &info) && info.pid == pid)
            assembler.Feed(info);
    // Written only on success; a null pointer skips it.
    if (blocks)
        *blocks = count;
    return true;
}
