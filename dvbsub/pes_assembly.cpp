// PES packets are found by their start code and cut by their length field. A demultiplexer
// drops the rest of a packet after a lost TS packet, and the packet's length would then take
// the next packet's first bytes as its tail; so starts inside an unfinished packet are kept in
// view, and one whose packet has arrived whole and is framed as a DVB subtitle packet ends it.
#include "dvbsub/pes_assembly.h"

#include <algorithm>
#include <cstring>

#include "dvbsub/segments.h"
#include "platform/log.h"
#include "ts/pes_header.h"

namespace {

const size_t kSmallestData = 3;  // data identifier, subtitle stream id, end marker

enum class Start { kNo, kYes, kUnknown };

// ISO/IEC 13818-1 2.4.3.6-7: '10' ahead of the flags, no DTS without a PTS, a header that
// leaves room for the subtitle data, and a PTS with its marker bits (prefix '0010', or
// '0011' when a DTS follows). kUnknown until enough bytes have arrived to tell.
Start JudgeStart(const uint8_t* at, size_t available)
{
    static const uint8_t kStartCode[] = {0x00, 0x00, 0x01, kPrivateStream1};
    if (memcmp(at, kStartCode, std::min(available, sizeof kStartCode)) != 0)
        return Start::kNo;
    if (available < kPesFixedHeaderSize)
        return Start::kUnknown;
    const int timestamps = at[7] >> 6;
    const size_t headerEnd = kPesFixedHeaderSize + size_t(at[8]);
    if ((at[6] & 0xC0) != 0x80 || timestamps == 1 || headerEnd + kSmallestData > PesDeclaredSize(at))
        return Start::kNo;
    if (timestamps == 0)
        return Start::kYes;
    if (available < kPesHeaderWithPtsSize)
        return Start::kUnknown;
    const bool withDts = timestamps == 3;
    const bool markers = at[9] >> 4 == (withDts ? 3 : 2) && (at[9] & at[11] & at[13] & 1);
    return markers && at[8] >= (withDts ? 10 : 5) ? Start::kYes : Start::kNo;
}

void ForgetCandidatesThrough(DvbSubPesAssembler* assembler, size_t position)
{
    int passed = 0;
    while (passed < assembler->candidateCount && assembler->candidates[passed] <= position)
        passed++;
    std::copy(assembler->candidates + passed, assembler->candidates + assembler->candidateCount, assembler->candidates);
    assembler->candidateCount -= passed;
}

void MoveStart(DvbSubPesAssembler* assembler, size_t position)
{
    assembler->start = position;
    ForgetCandidatesThrough(assembler, position);
}

// Moves the start to the first plausible packet start; false until one is there.
bool FindStart(DvbSubPesAssembler* assembler)
{
    size_t at = assembler->start;
    Start judged;
    while ((judged = JudgeStart(assembler->bytes + at, assembler->end - at)) == Start::kNo)
        at++;
    MoveStart(assembler, at);
    return judged == Start::kYes;
}

// Adds the plausible starts among the bytes not looked at yet, as far as there is room for
// them; each byte is looked at once. True when it stopped for want of room.
bool Scan(DvbSubPesAssembler* assembler)
{
    size_t at = std::max(assembler->scanned, assembler->start + 1);
    while (assembler->candidateCount < kDvbSubPesCandidates && at < assembler->end) {
        const Start judged = JudgeStart(assembler->bytes + at, assembler->end - at);
        if (judged == Start::kUnknown)
            break;
        if (judged == Start::kYes)
            assembler->candidates[assembler->candidateCount++] = at;
        at++;
    }
    assembler->scanned = at;
    return assembler->candidateCount == kDvbSubPesCandidates;
}

// Whether the packet at a later start has arrived whole as a DVB subtitle packet (1), has
// not arrived whole yet (0), or is no such packet (-1): pixel data that looked like a start.
int Prove(const DvbSubPesAssembler* assembler, size_t at)
{
    const size_t declared = PesDeclaredSize(assembler->bytes + at);
    if (assembler->end - at < declared)
        return 0;
    return DvbSubFramedPes(assembler->bytes + at, declared) ? 1 : -1;
}

// The first later start whose packet has arrived whole as a DVB subtitle packet, or 0. Starts
// proven false are forgotten, which makes room to look further.
size_t ProvenStart(DvbSubPesAssembler* assembler)
{
    bool wantedRoom;
    do {
        wantedRoom = Scan(assembler);
        for (int i = 0; i < assembler->candidateCount;) {
            const int proof = Prove(assembler, assembler->candidates[i]);
            if (proof > 0)
                return assembler->candidates[i];
            if (proof == 0) {
                i++;
                continue;
            }
            std::copy(assembler->candidates + i + 1, assembler->candidates + assembler->candidateCount,
                      assembler->candidates + i);
            assembler->candidateCount--;
        }
    } while (wantedRoom && assembler->candidateCount < kDvbSubPesCandidates);
    return 0;
}

bool HandOut(DvbSubPesAssembler* assembler, size_t length, const uint8_t** pes, size_t* pesLength)
{
    *pes = assembler->bytes + assembler->start;
    *pesLength = length;
    MoveStart(assembler, assembler->start + length);
    return true;
}

void DropUntil(DvbSubPesAssembler* assembler, size_t next)
{
    if (!assembler->dropLogged)
        LogPrintf("TezoApp: DVB subtitle PES cut short by the next one, dropped (further ones are not logged)\n");
    assembler->dropLogged = true;
    MoveStart(assembler, next);
}

// Moves the unread bytes to the front, so that a whole packet always fits behind them.
void Compact(DvbSubPesAssembler* assembler)
{
    const size_t shift = assembler->start;
    memmove(assembler->bytes, assembler->bytes + shift, assembler->end - shift);
    assembler->start = 0;
    assembler->end -= shift;
    assembler->scanned = assembler->scanned > shift ? assembler->scanned - shift : 0;
    for (int i = 0; i < assembler->candidateCount; i++)
        assembler->candidates[i] -= shift;
}

}  // namespace

void DvbSubAssemblerReset(DvbSubPesAssembler* assembler)
{
    assembler->start = 0;
    assembler->end = 0;
    assembler->scanned = 0;
    assembler->candidateCount = 0;
    assembler->dropLogged = false;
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
    while (FindStart(assembler)) {
        const size_t declared = PesDeclaredSize(assembler->bytes + assembler->start);
        const size_t packetEnd = assembler->start + declared;
        const bool arrived = assembler->end >= packetEnd;
        // Kept whole, whatever inside it looks like a start: pixel data can.
        if (arrived && DvbSubFramedPes(assembler->bytes + assembler->start, declared))
            return HandOut(assembler, declared, pes, length);
        const size_t later = ProvenStart(assembler);
        if (later != 0 && later < packetEnd) {
            DropUntil(assembler, later);
            continue;
        }
        // Damaged inside but not cut short: the decoder takes what it can of it, unless a start
        // within it (or bytes there not judged yet) may still prove to be the next packet.
        const bool startWithin =
            assembler->scanned < packetEnd || (assembler->candidateCount > 0 && assembler->candidates[0] < packetEnd);
        if (arrived && !startWithin)
            return HandOut(assembler, declared, pes, length);
        break;
    }
    return false;
}
