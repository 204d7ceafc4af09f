// Segment and pixel string writers of the DVB subtitle generator.
#include "tools/dvbsubgen/segments.h"

#include <algorithm>

#include "ts/pes_timestamp.h"

namespace dvbsubgen {
namespace {

// Packs bits most significant first. used starts at 8, so the first Put opens a fresh byte. Unused
// low bits of the last byte stay 0, so bytes always ends on a byte boundary. Worked: Put(5, 3)
// then Put(1, 2) writes 101 then 01, giving 0xA8.
struct BitWriter {
    Bytes bytes;
    int used = 8;  // bits used of the last byte

    void Put(unsigned value, int count)
    {
        for (int i = count - 1; i >= 0; i--) {
            if (used == 8) {
                bytes.push_back(0);
                used = 0;
            }
            // Bit i of value goes to position 7 - used of the current byte. Only the low count
            // bits of value are written.
            bytes.back() = uint8_t(bytes.back() | ((value >> i & 1) << (7 - used)));
            used++;
        }
    }
};

// Big-endian low 16 bits of value.
void Put16(Bytes* out, int value)
{
    out->push_back(uint8_t(value >> 8));
    out->push_back(uint8_t(value));
}

// Rounds to the nearest integer within 0..255.
int Clamp(double value)
{
    return value < 0 ? 0 : value > 255 ? 255 : int(value + 0.5);
}

// 7.2.5.1 table 10.1-10.3: the shortest form of each run, longest runs first.
void PutRun2(BitWriter* w, unsigned code, int count)
{
    while (count > 0) {
        // Worked: 300 pixels of code 1 take 284 in the 8-bit count form, then the remaining 16 in
        // the 4-bit form. 11 pixels take 10 in the 3-bit form and then one plain code.
        if (count >= 29) {
            const int run = std::min(count, 284);
            w->Put(0, 2), w->Put(0, 1), w->Put(0, 1), w->Put(3, 2), w->Put(unsigned(run - 29), 8), w->Put(code, 2);
            count -= run;
        } else if (count >= 12) {
            const int run = std::min(count, 27);
            w->Put(0, 2), w->Put(0, 1), w->Put(0, 1), w->Put(2, 2), w->Put(unsigned(run - 12), 4), w->Put(code, 2);
            count -= run;
        } else if (count >= 3) {
            const int run = std::min(count, 10);
            w->Put(0, 2), w->Put(1, 1), w->Put(unsigned(run - 3), 3), w->Put(code, 2);
            count -= run;
        } else if (code == 0) {
            w->Put(0, 2), w->Put(0, 1);
            if (count == 2)
                w->Put(0, 1), w->Put(1, 2);
            else
                w->Put(1, 1);
            count = 0;
        } else {
            w->Put(code, 2);
            count--;
        }
    }
}

void PutRun4(BitWriter* w, unsigned code, int count)
{
    while (count > 0) {
        // Runs of 280 or more leave a remainder that goes round the loop again. Example: 300 gives
        // 280, then a run of 20 in the form below.
        if (count >= 25) {
            const int run = std::min(count, 280);
            w->Put(0, 4), w->Put(3, 2), w->Put(3, 2), w->Put(unsigned(run - 25), 8), w->Put(code, 4);
            count -= run;
        } else if (count >= 10 || (count == 9 && code != 0)) {
            const int run = std::min(count, 24);
            w->Put(0, 4), w->Put(3, 2), w->Put(2, 2), w->Put(unsigned(run - 9), 4), w->Put(code, 4);
            count -= run;
        } else if (code == 0 && count >= 3) {
            w->Put(0, 4), w->Put(0, 1), w->Put(unsigned(count - 2), 3);
            count = 0;
        } else if (code == 0) {
            w->Put(0, 4), w->Put(3, 2), w->Put(unsigned(count - 1), 2);
            count = 0;
        } else if (count >= 4) {
            const int run = std::min(count, 7);
            w->Put(0, 4), w->Put(2, 2), w->Put(unsigned(run - 4), 2), w->Put(code, 4);
            count -= run;
        } else {
            w->Put(code, 4);
            count--;
        }
    }
}

// Every form carries up to 127 in seven bits. Zero runs of any length use the form without a code,
// so a 0 pixel is never written as a plain 0 byte. One or two non-zero pixels go out as plain
// bytes. Worked: 200 pixels of code 5 become runs of 127 and 73.
void PutRun8(BitWriter* w, unsigned code, int count)
{
    while (count > 0) {
        const int run = std::min(count, 127);
        if (code == 0) {
            w->Put(0, 8), w->Put(0, 1), w->Put(unsigned(run), 7);
            count -= run;
        } else if (count >= 3) {
            w->Put(0, 8), w->Put(1, 1), w->Put(unsigned(run), 7), w->Put(code, 8);
            count -= run;
        } else {
            w->Put(code, 8);
            count--;
        }
    }
}

}  // namespace

// Always a full-range entry. T is transparency, so opacity 255 gives T 0 and opacity 0 gives 255.
// Worked: white 255, 255, 255 gives Y 235, Cr 128, Cb 128.
ClutEntry ColourEntry(int id, uint8_t tables, int r, int g, int b, int opacity)
{
    const int y = Clamp(16 + 0.257 * r + 0.504 * g + 0.098 * b);
    const int cr = Clamp(128 + 0.439 * r - 0.368 * g - 0.071 * b);
    const int cb = Clamp(128 - 0.148 * r - 0.291 * g + 0.439 * b);
    return {id, tables, true, y, cr, cb, 255 - opacity};
}

// Sync byte 0x0F, segment type, 16-bit page id, 16-bit body length, then the body.
Bytes Segment(int type, int page, const Bytes& body)
{
    Bytes segment = {0x0F, uint8_t(type)};
    Put16(&segment, page);
    Put16(&segment, int(body.size()));
    segment.insert(segment.end(), body.begin(), body.end());
    return segment;
}

Bytes DisplayDefinitionSegment(int page, const DisplaySpec& display)
{
    // Version in the top four bits, the window flag in 0x08 and the low three bits set. Sizes are
    // sent less one, so 720 x 576 goes out as 719 and 575.
    Bytes body = {uint8_t(display.version << 4 | (display.window ? 0x08 : 0) | 0x07)};
    Put16(&body, display.width - 1);
    Put16(&body, display.height - 1);
    if (display.window) {
        for (int edge : {display.minX, display.maxX, display.minY, display.maxY})
            Put16(&body, edge);
    }
    return Segment(0x14, page, body);
}

Bytes PageCompositionSegment(int page, int timeOut, int version, int state, const std::vector<PagePlace>& places)
{
    // The version must be 0-15 and the state 0-3 for each to stay within its bits.
    Bytes body = {uint8_t(timeOut), uint8_t(version << 4 | state << 2 | 0x03)};
    for (const PagePlace& place : places) {
        body.push_back(uint8_t(place.region));
        body.push_back(0xFF);
        Put16(&body, place.x);
        Put16(&body, place.y);
    }
    return Segment(0x10, page, body);
}

Bytes RegionCompositionSegment(int page, const RegionSpec& region)
{
    // Depth 2 gives code 1 and 4 gives 2; any other depth gives 3.
    const int depthCode = region.depth == 2 ? 1 : region.depth == 4 ? 2 : 3;
    Bytes body = {uint8_t(region.id), uint8_t(region.version << 4 | (region.fill ? 0x08 : 0) | 0x07)};
    Put16(&body, region.width);
    Put16(&body, region.height);
    body.push_back(uint8_t(depthCode << 5 | depthCode << 2 | 0x03));  // compatibility = depth
    body.push_back(uint8_t(region.clut));
    // The background entry goes into only the field for the region's depth; the other two fields
    // stay 0.
    body.push_back(uint8_t(region.depth == 8 ? region.background : 0));
    body.push_back(uint8_t((region.depth == 4 ? region.background << 4 : 0) |
                           (region.depth == 2 ? region.background << 2 : 0) | 0x03));
    for (const RegionObject& object : region.objects) {
        Put16(&body, object.object);
        // x and y keep only their low 12 bits, below the object type and provider bits.
        Put16(&body, 0x0000 | (object.x & 0x0FFF));  // bitmap object in the stream
        Put16(&body, 0xF000 | (object.y & 0x0FFF));
    }
    return Segment(0x11, page, body);
}

Bytes ClutDefinitionSegment(int page, int clut, int version, const std::vector<ClutEntry>& entries)
{
    Bytes body = {uint8_t(clut), uint8_t(version << 4 | 0x0F)};
    for (const ClutEntry& e : entries) {
        body.push_back(uint8_t(e.id));
        // The tables flags, the reserved bits 0x1E and the full-range flag in bit 0.
        body.push_back(uint8_t(e.tables | 0x1E | (e.full ? 1 : 0)));
        if (e.full) {
            body.insert(body.end(), {uint8_t(e.y), uint8_t(e.cr), uint8_t(e.cb), uint8_t(e.t)});
        } else {
            // The reduced form packs 16 bits from the top bits of each value: Y >> 2, Cr >> 4, Cb
            // >> 4 and T >> 6. Worked: Y 235 becomes 58.
            BitWriter w;
            w.Put(unsigned(e.y >> 2), 6), w.Put(unsigned(e.cr >> 4), 4), w.Put(unsigned(e.cb >> 4), 4);
            w.Put(unsigned(e.t >> 6), 2);
            body.insert(body.end(), w.bytes.begin(), w.bytes.end());
        }
    }
    return Segment(0x12, page, body);
}

Bytes EndOfDisplaySetSegment(int page)
{
    return Segment(0x80, page, {});
}

// Splits the codes into maximal runs of equal values and hands each run to the writer for the
// depth. Any bits other than 2 or 4 use the 8-bit writer. Empty codes give only the end code.
Bytes EncodePixelString(const std::vector<uint8_t>& codes, int bits)
{
    BitWriter w;
    void (*putRun)(BitWriter*, unsigned, int) = bits == 2 ? PutRun2 : bits == 4 ? PutRun4 : PutRun8;
    for (size_t at = 0; at < codes.size();) {
        size_t end = at;
        while (end < codes.size() && codes[end] == codes[at])
            end++;
        putRun(&w, codes[at], int(end - at));
        at = end;
    }
    // The end-of-string code for the depth. BitWriter then pads the last byte with zeros.
    if (bits == 2)
        w.Put(0, 2), w.Put(0, 1), w.Put(0, 1), w.Put(0, 2);
    else if (bits == 4)
        w.Put(0, 4), w.Put(0, 1), w.Put(0, 3);
    else
        w.Put(0, 8), w.Put(0, 1), w.Put(0, 7);
    return w.bytes;
}

Bytes EncodeField(const Bitmap& bitmap, int first, int bits, const Bytes& mapTable)
{
    Bytes field;
    // A map table of 2 entries gets type 0x20, 4 entries 0x21, and any other size 0x22.
    if (!mapTable.empty())
        field.push_back(uint8_t(mapTable.size() == 2 ? 0x20 : mapTable.size() == 4 ? 0x21 : 0x22));
    field.insert(field.end(), mapTable.begin(), mapTable.end());
    // first 0 takes rows 0, 2, 4 and first 1 takes rows 1, 3. A 5-row bitmap gives 3 top rows and
    // 2 bottom rows.
    for (int y = first; y < bitmap.height; y += 2) {
        const auto row = bitmap.pixels.begin() + y * bitmap.width;
        field.push_back(uint8_t(bits == 2 ? 0x10 : bits == 4 ? 0x11 : 0x12));
        const Bytes string = EncodePixelString(std::vector<uint8_t>(row, row + bitmap.width), bits);
        field.insert(field.end(), string.begin(), string.end());
        field.push_back(0xF0);
    }
    return field;
}

Bytes ObjectDataSegment(int page, int object, int version, const Bytes& top, const Bytes& bottom, bool nonModifying)
{
    Bytes body;
    Put16(&body, object);
    // Version in the top four bits, the non-modifying flag in 0x02 and coding method 0 above the
    // reserved low bit.
    body.push_back(uint8_t(version << 4 | (nonModifying ? 0x02 : 0) | 0x01));  // coding 0: pixels
    Put16(&body, int(top.size()));
    Put16(&body, int(bottom.size()));
    body.insert(body.end(), top.begin(), top.end());
    body.insert(body.end(), bottom.begin(), bottom.end());
    // Example: fields of 7 and 4 bytes total 11, so one stuffing byte is added.
    if ((top.size() + bottom.size()) % 2 != 0)
        body.push_back(0x00);  // 8_stuff_bits to a 16-bit boundary
    return Segment(0x13, page, body);
}

Bytes SubtitlePes(const std::vector<Bytes>& segments, int64_t pts)
{
    // Start code, stream id 0xBD and a length filled in last. Then flags 0x81 0x80 (PTS only),
    // header data length 5 and the five PTS bytes from offset 9.
    Bytes pes = {0x00, 0x00, 0x01, 0xBD, 0, 0, 0x81, 0x80, 0x05, 0, 0, 0, 0, 0};
    WritePesPts(pes.data() + 9, pts);
    pes.push_back(0x20);  // data_identifier: DVB subtitles
    pes.push_back(0x00);  // subtitle_stream_id
    for (const Bytes& segment : segments)
        pes.insert(pes.end(), segment.begin(), segment.end());
    pes.push_back(0xFF);  // end_of_PES_data_field_marker
    // The length counts every byte after the six-byte prefix, the end marker included.
    const size_t length = pes.size() - 6;
    pes[4] = uint8_t(length >> 8);
    pes[5] = uint8_t(length);
    return pes;
}

}  // namespace dvbsubgen
