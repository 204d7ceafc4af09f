// The run-length coded pixel strings of object data (EN 300 743 7.2.5.1): 2-, 4- and 8-bit.
#include "dvbsub/segments.h"

#include <cstring>

namespace {

struct BitReader {
    const uint8_t* data;
    size_t length;
    size_t bit;
    bool overrun;
};

// At most 8 bits, so a read straddles at most two bytes.
inline unsigned ReadBits(BitReader* reader, int count)
{
    if (reader->bit + size_t(count) > reader->length * 8) {
        reader->overrun = true;
        reader->bit = reader->length * 8;
        return 0;
    }
    const size_t at = reader->bit / 8;
    const unsigned window = unsigned(reader->data[at]) << 8 | (at + 1 < reader->length ? reader->data[at + 1] : 0u);
    const int shift = 16 - int(reader->bit % 8) - count;
    reader->bit += size_t(count);
    return window >> shift & ((1u << count) - 1);
}

// A run of `count` pixels of `code`; a run reaching past the region is cut at its edge.
struct RunTarget {
    const uint8_t* map;
    bool keepOne;
    uint8_t* row;
    int width;
    int* x;
};

void PutRun(const RunTarget& target, unsigned code, int count)
{
    const int room = target.width - *target.x;
    const int n = count < room ? count : room;
    if (n <= 0)
        return;
    if (target.row && !(target.keepOne && code == 1))
        memset(target.row + *target.x, target.map ? target.map[code] : int(code), size_t(n));
    *target.x += n;
}

// Each step decodes one code of the string: false at its end.
bool Step2(BitReader* r, const RunTarget& t)
{
    const unsigned code = ReadBits(r, 2);
    if (code != 0) {
        PutRun(t, code, 1);
        return true;
    }
    if (ReadBits(r, 1) == 1) {
        const int run = 3 + int(ReadBits(r, 3));
        PutRun(t, ReadBits(r, 2), run);
        return true;
    }
    if (ReadBits(r, 1) == 1) {
        PutRun(t, 0, 1);
        return true;
    }
    switch (ReadBits(r, 2)) {
    case 0:
        return false;
    case 1:
        PutRun(t, 0, 2);
        return true;
    case 2: {
        const int run = 12 + int(ReadBits(r, 4));
        PutRun(t, ReadBits(r, 2), run);
        return true;
    }
    default: {
        const int run = 29 + int(ReadBits(r, 8));
        PutRun(t, ReadBits(r, 2), run);
        return true;
    }
    }
}

bool Step4(BitReader* r, const RunTarget& t)
{
    const unsigned code = ReadBits(r, 4);
    if (code != 0) {
        PutRun(t, code, 1);
        return true;
    }
    if (ReadBits(r, 1) == 0) {
        const unsigned run = ReadBits(r, 3);
        if (run == 0)
            return false;
        PutRun(t, 0, int(run) + 2);
        return true;
    }
    if (ReadBits(r, 1) == 0) {
        const int run = 4 + int(ReadBits(r, 2));
        PutRun(t, ReadBits(r, 4), run);
        return true;
    }
    switch (ReadBits(r, 2)) {
    case 0:
        PutRun(t, 0, 1);
        return true;
    case 1:
        PutRun(t, 0, 2);
        return true;
    case 2: {
        const int run = 9 + int(ReadBits(r, 4));
        PutRun(t, ReadBits(r, 4), run);
        return true;
    }
    default: {
        const int run = 25 + int(ReadBits(r, 8));
        PutRun(t, ReadBits(r, 4), run);
        return true;
    }
    }
}

bool Step8(BitReader* r, const RunTarget& t)
{
    const unsigned code = ReadBits(r, 8);
    if (code != 0) {
        PutRun(t, code, 1);
        return true;
    }
    if (ReadBits(r, 1) == 0) {
        const unsigned run = ReadBits(r, 7);
        if (run == 0)
            return false;
        PutRun(t, 0, int(run));
        return true;
    }
    const int run = int(ReadBits(r, 7));
    PutRun(t, ReadBits(r, 8), run);
    return true;
}

// One loop per depth, so that each step and its bit reads are inlined.
template <bool (*Step)(BitReader*, const RunTarget&)>
bool ReadString(BitReader* reader, const RunTarget& target)
{
    while (Step(reader, target)) {
        if (reader->overrun)
            return false;
    }
    return !reader->overrun;
}

}  // namespace

int DvbSubPixelString(int bits, const uint8_t* data, size_t length, size_t* bit, const uint8_t* map,
                      bool keepOne, uint8_t* row, int width, int* x)
{
    BitReader reader = {data, length, *bit, false};
    const RunTarget target = {map, keepOne, row, width, x};
    const bool ended = bits == 2   ? ReadString<Step2>(&reader, target)
                       : bits == 4 ? ReadString<Step4>(&reader, target)
                                   : ReadString<Step8>(&reader, target);
    if (!ended)
        return kDvbSubBad;
    *bit = (reader.bit + 7) / 8 * 8;
    return kDvbSubOk;
}
