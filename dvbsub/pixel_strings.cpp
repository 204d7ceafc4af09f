// The run-length coded pixel strings of object data (EN 300 743 7.2.5.1): 2-, 4- and 8-bit.
#include "dvbsub/segments.h"

#include <cstring>

namespace {

// The bits not read yet of the bytes taken so far, first bit at the top of `window`.
struct BitReader {
    const uint8_t* data;
    size_t length;
    size_t next;  // the next byte to take into the window
    uint32_t window;
    int held;  // bits held in the window
    bool overrun;
};

// Called with fewer than 8 bits held: three bytes at once while there are three, so that a
// refill serves several codes.
inline void Refill(BitReader* reader)
{
    if (reader->next + 3 <= reader->length) {
        const uint8_t* bytes = reader->data + reader->next;
        const uint32_t three = uint32_t(bytes[0]) << 16 | uint32_t(bytes[1]) << 8 | bytes[2];
        reader->window |= three << (8 - reader->held);
        reader->held += 24;
        reader->next += 3;
        return;
    }
    for (; reader->held <= 24 && reader->next < reader->length; reader->held += 8)
        reader->window |= uint32_t(reader->data[reader->next++]) << (24 - reader->held);
}

// At most 8 bits.
inline unsigned ReadBits(BitReader* reader, int count)
{
    if (reader->held < count) {
        Refill(reader);
        if (reader->held < count) {
            reader->overrun = true;
            return 0;
        }
    }
    const unsigned value = reader->window >> (32 - count);
    reader->window <<= count;
    reader->held -= count;
    return value;
}

// One code of a string: `count` pixels of `code`.
struct Run {
    unsigned code;
    int count;
};

// Each step decodes one code of the string: false at its end.
bool Step2(BitReader* r, Run* run)
{
    const unsigned code = ReadBits(r, 2);
    if (code != 0) {
        *run = {code, 1};
        return true;
    }
    if (ReadBits(r, 1) == 1) {
        const int count = 3 + int(ReadBits(r, 3));
        *run = {ReadBits(r, 2), count};
        return true;
    }
    if (ReadBits(r, 1) == 1) {
        *run = {0, 1};
        return true;
    }
    switch (ReadBits(r, 2)) {
    case 0:
        return false;
    case 1:
        *run = {0, 2};
        return true;
    case 2: {
        const int count = 12 + int(ReadBits(r, 4));
        *run = {ReadBits(r, 2), count};
        return true;
    }
    default: {
        const int count = 29 + int(ReadBits(r, 8));
        *run = {ReadBits(r, 2), count};
        return true;
    }
    }
}

bool Step4(BitReader* r, Run* run)
{
    const unsigned code = ReadBits(r, 4);
    if (code != 0) {
        *run = {code, 1};
        return true;
    }
    if (ReadBits(r, 1) == 0) {
        const unsigned count = ReadBits(r, 3);
        if (count == 0)
            return false;
        *run = {0, int(count) + 2};
        return true;
    }
    if (ReadBits(r, 1) == 0) {
        const int count = 4 + int(ReadBits(r, 2));
        *run = {ReadBits(r, 4), count};
        return true;
    }
    switch (ReadBits(r, 2)) {
    case 0:
        *run = {0, 1};
        return true;
    case 1:
        *run = {0, 2};
        return true;
    case 2: {
        const int count = 9 + int(ReadBits(r, 4));
        *run = {ReadBits(r, 4), count};
        return true;
    }
    default: {
        const int count = 25 + int(ReadBits(r, 8));
        *run = {ReadBits(r, 4), count};
        return true;
    }
    }
}

bool Step8(BitReader* r, Run* run)
{
    const unsigned code = ReadBits(r, 8);
    if (code != 0) {
        *run = {code, 1};
        return true;
    }
    if (ReadBits(r, 1) == 0) {
        const unsigned count = ReadBits(r, 7);
        if (count == 0)
            return false;
        *run = {0, int(count)};
        return true;
    }
    const int count = int(ReadBits(r, 7));
    *run = {ReadBits(r, 8), count};
    return true;
}

// Where a string's runs go; a run reaching past the region is cut at its edge.
struct RunTarget {
    const uint8_t* map;
    bool keepOne;
    uint8_t* row;
    int width;
};

// Entry numbers as coded, for strings as deep as their region.
struct IdentityMap {
    uint8_t entries[256];
    constexpr IdentityMap() : entries()
    {
        for (int i = 0; i < 256; i++)
            entries[i] = uint8_t(i);
    }
};
constexpr IdentityMap kIdentity;

// One loop per depth, so that each step and its bit reads are inlined; most codes of
// anti-aliased text are single pixels, which take a store rather than a memset.
template <bool (*Step)(BitReader*, Run*)>
bool ReadString(BitReader* reader, const RunTarget& target, int* column)
{
    int x = *column;
    Run run;
    while (Step(reader, &run)) {
        if (reader->overrun)
            return false;
        const int n = run.count < target.width - x ? run.count : target.width - x;
        if (n <= 0)
            continue;
        if (target.row && !(target.keepOne && run.code == 1)) {
            if (n == 1)
                target.row[x] = target.map[run.code];
            else
                memset(target.row + x, target.map[run.code], size_t(n));
        }
        x += n;
    }
    *column = x;
    return !reader->overrun;
}

}  // namespace

bool DvbSubPixelString(int bits, const uint8_t* data, size_t length, size_t* bit, const uint8_t* map, bool keepOne,
                       uint8_t* row, int width, int* x)
{
    BitReader reader = {data, length, *bit / 8, 0, 0, false};
    if (*bit % 8 != 0)
        ReadBits(&reader, int(*bit % 8));
    const RunTarget target = {map ? map : kIdentity.entries, keepOne, row, width};
    const bool ended = bits == 2   ? ReadString<Step2>(&reader, target, x)
                       : bits == 4 ? ReadString<Step4>(&reader, target, x)
                                   : ReadString<Step8>(&reader, target, x);
    if (!ended)
        return false;
    *bit = (reader.next - size_t(reader.held) / 8) * 8;
    return true;
}
