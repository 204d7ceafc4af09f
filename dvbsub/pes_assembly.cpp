// PES packets are found by their start code and cut by their length field, so neither the
// piece sizes nor a lost piece matter beyond the packets they touch.
#include "dvbsub/pes_assembly.h"

#include <cstring>

namespace {

const uint8_t kPrivateStream1 = 0xBD;
const size_t kPesHeader = 6;

bool StartsPacket(const uint8_t* at)
{
    return at[0] == 0 && at[1] == 0 && at[2] == 1 && at[3] == kPrivateStream1;
}

// Moves the unread bytes to the front, so that a whole packet always fits behind them.
void Compact(DvbSubPesAssembler* assembler)
{
    const size_t unread = assembler->end - assembler->start;
    memmove(assembler->bytes, assembler->bytes + assembler->start, unread);
    assembler->start = 0;
    assembler->end = unread;
}

}  // namespace

void DvbSubAssemblerReset(DvbSubPesAssembler* assembler)
{
    assembler->start = 0;
    assembler->end = 0;
}

void DvbSubAssemblerPush(DvbSubPesAssembler* assembler, const uint8_t* data, size_t length)
{
    if (assembler->start > 0)
        Compact(assembler);
    const size_t room = sizeof assembler->bytes - assembler->end;
    if (length > room)
        length = room;
    memcpy(assembler->bytes + assembler->end, data, length);
    assembler->end += length;
}

bool DvbSubAssemblerNext(DvbSubPesAssembler* assembler, const uint8_t** pes, size_t* length)
{
    const uint8_t* bytes = assembler->bytes;
    while (assembler->end - assembler->start >= kPesHeader) {
        const size_t at = assembler->start;
        if (!StartsPacket(bytes + at)) {
            assembler->start++;
            continue;
        }
        const size_t packetLength = kPesHeader + size_t(bytes[at + 4] << 8 | bytes[at + 5]);
        if (packetLength == kPesHeader) {
            assembler->start++;  // unbounded packets are video's; not a subtitle stream
            continue;
        }
        if (assembler->end - at < packetLength)
            break;
        *pes = bytes + at;
        *length = packetLength;
        assembler->start = at + packetLength;
        return true;
    }
    // The buffer holds at most one unfinished packet; a full one means its length was wrong.
    if (assembler->end == sizeof assembler->bytes && assembler->start == 0)
        assembler->start = 1;
    return false;
}
