// Colour look-up tables (EN 300 743 7.2.4 and 10): the defaults and the CLUT definition segment.
#include "dvbsub/segments.h"

#include "platform/log.h"

namespace {

// Red goes into the top byte and alpha into the lowest, so Rgba(255,0,0,255) is 0xFF0000FF.
DvbSubColour Rgba(int r, int g, int b, int a)
{
    return DvbSubColour(r) << 24 | DvbSubColour(g) << 16 | DvbSubColour(b) << 8 | DvbSubColour(a);
}

int Clamp(int value)
{
    return value < 0 ? 0 : value > 255 ? 255 : value;
}

// ITU-R BT.601 with studio range Y Cr Cb, in 1/1024 steps. Y 0 is the standard's
// "fully transparent", whatever T says.
DvbSubColour FromYCrCbT(int y, int cr, int cb, int t)
{
    if (y == 0)
        return 0;
    // Example: Y 235 with Cr and Cb at 128 gives luma 1192*219 = 261048, and (261048+512)>>10 =
    // 255 in each channel; T 0 then makes the colour opaque.
    const int luma = 1192 * (y - 16);
    const int r = (luma + 1634 * (cr - 128) + 512) >> 10;
    const int g = (luma - 833 * (cr - 128) - 401 * (cb - 128) + 512) >> 10;
    const int b = (luma + 2066 * (cb - 128) + 512) >> 10;
    return Rgba(Clamp(r), Clamp(g), Clamp(b), 255 - t);
}

// 10.1-10.3: entry 0 is transparent in every table; the others follow their bits.
void DefaultEntries8(DvbSubColour* entries)
{
    entries[0] = 0;
    for (int i = 1; i < 256; i++) {
        const int low[3] = {i & 0x01, i >> 1 & 1, i >> 2 & 1};  // R, G, B
        const int high[3] = {i >> 4 & 1, i >> 5 & 1, i >> 6 & 1};
        int rgb[3];
        int alpha = 255;
        for (int c = 0; c < 3; c++) {
            // The branch depends only on i, so all three channels take the same one. For example,
            // i 0x01 gives red 255 at alpha 64, i 0x10 gives red 170 opaque, and i 0x08 gives
            // black at alpha 128.
            if ((i & 0x88) == 0x00 && (i & 0x70) == 0)
                rgb[c] = low[c] * 255;
            else if ((i & 0x80) == 0)
                rgb[c] = low[c] * 85 + high[c] * 170;
            else if ((i & 0x08) == 0)
                rgb[c] = 127 + low[c] * 43 + high[c] * 85;
            else
                rgb[c] = low[c] * 43 + high[c] * 85;
        }
        if ((i & 0x88) == 0x00 && (i & 0x70) == 0)
            alpha = 64;  // the seven pure colours at 75 % transparency
        else if ((i & 0x88) == 0x08)
            alpha = 128;
        entries[i] = Rgba(rgb[0], rgb[1], rgb[2], alpha);
    }
}

void DefaultEntries4(DvbSubColour* entries)
{
    entries[0] = 0;
    for (int i = 1; i < 16; i++) {
        // Bit 3 lowers the level to 127: entries 1 to 7 are full-level colours, 9 to 15 are their
        // 127 versions, and entry 8 is opaque black.
        const int level = (i & 8) ? 127 : 255;
        entries[i] = Rgba((i & 1) * level, (i >> 1 & 1) * level, (i >> 2 & 1) * level, 255);
    }
}

}  // namespace

void DvbSubDefaultClut(DvbSubClut* clut)
{
    clut->entries2[0] = 0;
    clut->entries2[1] = Rgba(255, 255, 255, 255);
    clut->entries2[2] = Rgba(0, 0, 0, 255);
    clut->entries2[3] = Rgba(127, 127, 127, 255);
    DefaultEntries4(clut->entries4);
    DefaultEntries8(clut->entries8);
}

const DvbSubClut* DvbSubFindClut(const DvbSubDecoder* decoder, int id)
{
    // The search is linear over every slot and returns nullptr when no slot holds the id.
    for (const DvbSubClut& clut : decoder->cluts) {
        if (clut.id == id)
            return &clut;
    }
    return nullptr;
}

namespace {

DvbSubClut* ClutSlot(DvbSubDecoder* decoder, int id)
{
    DvbSubClut* found = const_cast<DvbSubClut*>(DvbSubFindClut(decoder, id));
    if (found)
        return found;
    // A negative id marks a free slot. A new CLUT starts from the default tables, so any entries a
    // segment leaves undefined keep their defaults. Once every slot holds an id, nullptr is
    // returned and the definition is refused.
    for (DvbSubClut& clut : decoder->cluts) {
        if (clut.id < 0) {
            DvbSubDefaultClut(&clut);
            clut.id = id;
            return &clut;
        }
    }
    return nullptr;
}

}  // namespace

// 7.2.4: CLUT id, version, then entries of 4 (reduced range) or 6 bytes (full range).
DvbSubSegmentUse DvbSubClutDefinition(DvbSubDecoder* decoder, const uint8_t* body, size_t length)
{
    if (length < 2) {
        if (DvbSubFirstDamage(decoder, kDamageClut))
            LogPrintf("TezoApp: DVB subtitle CLUT definition too short (%u bytes), skipped\n", unsigned(length));
        return DvbSubSegmentUse::kSkipped;
    }
    DvbSubClut* clut = ClutSlot(decoder, body[0]);
    if (!clut) {
        if (DvbSubFirstDamage(decoder, kDamageClut))
            LogPrintf("TezoApp: DVB subtitle CLUT %d refused, %d CLUTs held already\n", body[0], kDvbSubMaxCluts);
        return DvbSubSegmentUse::kSkipped;
    }
    // Only the four high bits of the second byte are kept as the version, and the entries begin at
    // byte 2.
    clut->version = body[1] >> 4;
    size_t at = 2;
    // An entry's size is known only from its flags, so its id and flags must both be present
    // first; a single trailing byte is left unread. Entries applied before a truncated one stay
    // applied, even though the segment reports kSkipped.
    while (at + 2 <= length) {
        const int entry = body[at];
        const uint8_t flags = body[at + 1];
        const bool full = flags & 1;
        const size_t size = full ? 6 : 4;
        if (at + size > length) {
            if (DvbSubFirstDamage(decoder, kDamageClut))
                LogPrintf("TezoApp: DVB subtitle CLUT %d entry %d truncated, rest skipped\n", clut->id, entry);
            return DvbSubSegmentUse::kSkipped;
        }
        const uint8_t* v = body + at + 2;
        // Reduced range packs 6 bits of Y, 4 of Cr, 4 of Cb and 2 of T into two bytes, and each is
        // shifted up to an 8-bit scale; for example, T bits 3 give 192. A Y of zero still yields
        // transparent.
        const DvbSubColour colour =
            full ? FromYCrCbT(v[0], v[1], v[2], v[3])
                 : FromYCrCbT(v[0] & 0xFC, ((v[0] << 2 & 0x0C) | v[1] >> 6) << 4, v[1] << 2 & 0xF0, (v[1] & 3) << 6);
        // Flag bits 0x80, 0x40 and 0x20 select the 2-, 4- and 8-bit tables, so one entry can set
        // all three. Ids past 3 or past 15 are dropped for the two smaller tables.
        if ((flags & 0x80) && entry < 4)
            clut->entries2[entry] = colour;
        if ((flags & 0x40) && entry < 16)
            clut->entries4[entry] = colour;
        if (flags & 0x20)
            clut->entries8[entry] = colour;
        at += size;
    }
    return DvbSubSegmentUse::kApplied;
}
