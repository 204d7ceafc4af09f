// DVB subtitle segments (EN 300 743 7.2) written from plain descriptions: the page, its
// regions, CLUTs, objects as run-length coded pixel strings, and the PES around them.
#pragma once
#include <cstdint>
#include <vector>

namespace dvbsubgen {

typedef std::vector<uint8_t> Bytes;

// An indexed picture: width x height entry numbers, row by row.
struct Bitmap {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
};

struct DisplaySpec {
    int width = 720;
    int height = 576;
    bool window = false;
    int minX = 0, maxX = 0, minY = 0, maxY = 0;
    int version = 0;
};

struct PagePlace {
    int region;
    int x, y;
};

struct RegionObject {
    int object;
    int x, y;
};

struct RegionSpec {
    int id = 0;
    int version = 0;
    bool fill = false;
    int width = 0, height = 0;
    int depth = 8;  // 2, 4 or 8
    int clut = 0;
    int background = 0;  // the fill's entry at the region's depth
    std::vector<RegionObject> objects;
};

struct ClutEntry {
    int id;
    uint8_t tables;  // 0x80 2-bit, 0x40 4-bit, 0x20 8-bit
    bool full;       // full range: 8 bits each; else Y 6, Cr 4, Cb 4, T 2 bits
    int y, cr, cb, t;
};

// Studio-range Y Cr Cb (ITU-R BT.601) of a full-range colour; T from its opacity.
ClutEntry ColourEntry(int id, uint8_t tables, int r, int g, int b, int opacity);

Bytes Segment(int type, int page, const Bytes& body);
Bytes DisplayDefinitionSegment(int page, const DisplaySpec& display);
Bytes PageCompositionSegment(int page, int timeOut, int version, int state, const std::vector<PagePlace>& places);
Bytes RegionCompositionSegment(int page, const RegionSpec& region);
Bytes ClutDefinitionSegment(int page, int clut, int version, const std::vector<ClutEntry>& entries);
Bytes EndOfDisplaySetSegment(int page);

// One field of a bitmap (rows first, first + 2, ...) as pixel strings of `bits`, each line
// ended by 0xF0. `map`, when given, is sent first as the map table for those strings
// (data type 0x20-0x22) and the bitmap holds the codes.
Bytes EncodeField(const Bitmap& bitmap, int first, int bits, const Bytes& mapTable = {});
// One pixel code string of `bits` for the codes, its end code and the stuffing to a byte.
Bytes EncodePixelString(const std::vector<uint8_t>& codes, int bits);
Bytes ObjectDataSegment(int page, int object, int version, const Bytes& top, const Bytes& bottom,
                        bool nonModifying = false);

// The PES data field (data identifier, stream id, segments, end marker) in a private stream 1
// PES packet with its PTS.
Bytes SubtitlePes(const std::vector<Bytes>& segments, int64_t pts);

}  // namespace dvbsubgen
