// Object data (EN 300 743 7.2.5): an object's two fields of pixel strings, drawn into every
// region that places the object. A segment is checked whole before anything is drawn.
#include "dvbsub/segments.h"

#include <cstring>

#include "platform/log.h"

namespace {

const uint8_t kString2 = 0x10;
const uint8_t kString4 = 0x11;
const uint8_t kString8 = 0x12;
const uint8_t kMap2To4 = 0x20;
const uint8_t kMap2To8 = 0x21;
const uint8_t kMap4To8 = 0x22;
const uint8_t kEndOfLine = 0xF0;

// 7.2.5.2 (tables 10.4-10.6): the defaults of the three map tables.
struct MapTables {
    uint8_t map2To4[4] = {0x0, 0x7, 0x8, 0xF};
    uint8_t map2To8[4] = {0x00, 0x77, 0x88, 0xFF};
    uint8_t map4To8[16] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                           0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
};

// Where a field goes: null region to check the field only.
struct FieldTarget {
    DvbSubRegion* region;
    int x, y;  // the object's top left in the region, plus the field's line
    bool keepOne;
};

// The entry map of a string of `bits` in the region, or false when it does not fit: strings
// deeper than their region are not drawn.
bool ChooseMap(const MapTables& maps, int bits, int depth, const uint8_t** map)
{
    *map = nullptr;
    if (bits > depth)
        return false;
    if (bits == 2 && depth == 4)
        *map = maps.map2To4;
    else if (bits == 2 && depth == 8)
        *map = maps.map2To8;
    else if (bits == 4 && depth == 8)
        *map = maps.map4To8;
    return true;
}

// False when the table runs past the data.
bool ReadMap(const uint8_t* data, size_t length, size_t* at, uint8_t* map, int entries, int bits)
{
    const size_t bytes = size_t(entries * bits / 8);
    if (*at + bytes > length)
        return false;
    for (int i = 0; i < entries; i++) {
        const uint8_t byte = data[*at + size_t(i * bits / 8)];
        map[i] = bits == 8 ? byte : (i % 2 == 0 ? byte >> 4 : byte & 0x0F);
    }
    *at += bytes;
    return true;
}

// The pen within the field: its line and the column the next string starts at.
struct Pen {
    int line;
    int x;
};

// False when the string runs past the data.
bool DrawString(const uint8_t* data, size_t length, size_t* at, int bits, const MapTables& maps,
                const FieldTarget& target, Pen* pen)
{
    DvbSubRegion* region = target.region;
    const uint8_t* map = nullptr;
    uint8_t* row = nullptr;
    int width = 0;
    const int y = target.y + 2 * pen->line;
    if (region && ChooseMap(maps, bits, region->depth, &map) && y < region->height) {
        row = region->pixels.data() + size_t(y) * size_t(region->width);
        width = region->width;
    }
    int x = row ? pen->x : 0;
    size_t bit = *at * 8;
    if (!DvbSubPixelString(bits, data, length, &bit, map, target.keepOne, row, width, &x))
        return false;
    if (row)
        pen->x = x;
    *at = bit / 8;
    return true;
}

// One field's data block; its lines go to every other row of the region. False at the first
// data type that is unknown or runs past the block.
bool DrawField(const uint8_t* data, size_t length, const FieldTarget& target)
{
    MapTables maps;
    Pen pen = {0, target.x};
    size_t at = 0;
    while (at < length) {
        const uint8_t type = data[at++];
        bool read = true;
        if (type == kString2 || type == kString4 || type == kString8)
            read = DrawString(data, length, &at, type == kString2 ? 2 : type == kString4 ? 4 : 8, maps, target, &pen);
        else if (type == kMap2To4)
            read = ReadMap(data, length, &at, maps.map2To4, 4, 4);
        else if (type == kMap2To8)
            read = ReadMap(data, length, &at, maps.map2To8, 4, 8);
        else if (type == kMap4To8)
            read = ReadMap(data, length, &at, maps.map4To8, 16, 8);
        else if (type == kEndOfLine)
            pen = {pen.line + 1, target.x};
        else
            read = false;
        if (!read)
            return false;
    }
    return true;
}

}  // namespace

namespace {

const int kCodingPixels = 0;

struct ObjectFields {
    const uint8_t* top;
    size_t topLength;
    const uint8_t* bottom;  // the top field again when none is sent
    size_t bottomLength;
    bool keepOne;
};

// Both fields into one placement of the object.
void DrawObject(const ObjectFields& fields, DvbSubRegion* region, const DvbSubObjectPlace& place)
{
    DrawField(fields.top, fields.topLength, {region, place.x, place.y, fields.keepOne});
    DrawField(fields.bottom, fields.bottomLength, {region, place.x, place.y + 1, fields.keepOne});
}

}  // namespace

// 7.2.5: id, version, coding method and non-modifying colour flag, then for pixels the two
// field lengths and the fields.
DvbSubSegmentUse DvbSubObjectData(DvbSubDecoder* decoder, const uint8_t* body, size_t length)
{
    if (length < 3) {
        if (DvbSubFirstDamage(decoder, kDamageObject))
            LogPrintf("TezoApp: DVB subtitle object data too short (%u bytes), skipped\n", unsigned(length));
        return DvbSubSegmentUse::kSkipped;
    }
    const int id = body[0] << 8 | body[1];
    const int coding = body[2] >> 2 & 3;
    if (coding != kCodingPixels) {
        if (DvbSubFirstDamage(decoder, kDamageObject))
            LogPrintf("TezoApp: DVB subtitle object %d coded by method %d, skipped\n", id, coding);
        return DvbSubSegmentUse::kSkipped;
    }
    const size_t topLength = length >= 7 ? size_t(body[3] << 8 | body[4]) : 0;
    const size_t bottomLength = length >= 7 ? size_t(body[5] << 8 | body[6]) : 0;
    if (length < 7 || 7 + topLength + bottomLength > length) {
        if (DvbSubFirstDamage(decoder, kDamageObject))
            LogPrintf("TezoApp: DVB subtitle object %d fields run past its segment, skipped\n", id);
        return DvbSubSegmentUse::kSkipped;
    }
    ObjectFields fields = {body + 7, topLength, body + 7 + topLength, bottomLength, (body[2] & 0x02) != 0};
    if (bottomLength == 0) {
        fields.bottom = fields.top;
        fields.bottomLength = topLength;
    }
    const FieldTarget check = {nullptr, 0, 0, false};
    if (!DrawField(fields.top, topLength, check) || !DrawField(fields.bottom, fields.bottomLength, check)) {
        if (DvbSubFirstDamage(decoder, kDamageObject))
            LogPrintf("TezoApp: DVB subtitle object %d has a bad pixel data block, skipped\n", id);
        return DvbSubSegmentUse::kSkipped;
    }
    for (DvbSubRegion& region : decoder->regions) {
        for (int o = 0; region.id >= 0 && o < region.objectCount; o++) {
            if (region.objects[o].objectId == id)
                DrawObject(fields, &region, region.objects[o]);
        }
    }
    return DvbSubSegmentUse::kApplied;
}
