// The decoder's steps, one per segment type, shared by the files of dvbsub/.
#pragma once
#include <cstddef>
#include <cstdint>

#include "dvbsub/dvbsub.h"

// EN 300 743 7.2: segment types.
const int kSegmentPageComposition = 0x10;
const int kSegmentRegionComposition = 0x11;
const int kSegmentClutDefinition = 0x12;
const int kSegmentObjectData = 0x13;
const int kSegmentDisplayDefinition = 0x14;
const int kSegmentEndOfDisplaySet = 0x80;

struct DvbSubSegment {
    int type;
    int page;
    const uint8_t* body;  // segment_length bytes after the 6-byte header
    size_t length;
};

// What the data held at the place a segment was looked for.
enum class DvbSubSegmentRead {
    kSegment,
    kEnd,     // the end marker, or the end of the data
    kBroken,  // a wrong sync byte, or a segment running past the data
};

// The segment at *offset, moving *offset past it when there is one.
DvbSubSegmentRead DvbSubNextSegment(const uint8_t* data, size_t length, size_t* offset, DvbSubSegment* segment);
// Whether a whole PES packet is framed as EN 300 743 7.1 frames a subtitle packet: data
// identifier 0x20, subtitle stream 0, segments each behind its sync byte 0x0F and within the
// data, then the end marker 0xFF with nothing but 0xFF after it.
bool DvbSubFramedPes(const uint8_t* pes, size_t length);

// What went wrong, each kind logged the first time it shows after a reset: a damaged stream
// repeats its damage with every display set, and the receiver's log lives in RAM.
enum DvbSubDamage {
    kDamagePesData,  // data identifier, segment framing
    kDamageDisplay,
    kDamagePage,
    kDamageMissingRegion,  // placed but not defined, as after a lost display set
    kDamageRegion,
    kDamageClut,
    kDamageObject,
};
// True the first time since the reset: the caller logs it then.
bool DvbSubFirstDamage(DvbSubDecoder* decoder, DvbSubDamage kind);

// What became of a segment handed to its step.
enum class DvbSubSegmentUse {
    kApplied,
    kSkipped,            // malformed, truncated or over a limit (logged once per kind)
    kAwaitingPageStart,  // joined within a page: the page's next start is waited for
};

DvbSubSegmentUse DvbSubDisplayDefinition(DvbSubDecoder* decoder, const uint8_t* body, size_t length);
DvbSubSegmentUse DvbSubPageComposition(DvbSubDecoder* decoder, const uint8_t* body, size_t length);
DvbSubSegmentUse DvbSubRegionComposition(DvbSubDecoder* decoder, const uint8_t* body, size_t length);
DvbSubSegmentUse DvbSubClutDefinition(DvbSubDecoder* decoder, const uint8_t* body, size_t length);
DvbSubSegmentUse DvbSubObjectData(DvbSubDecoder* decoder, const uint8_t* body, size_t length);
// Completes the pending display set into decoder->done.
void DvbSubEndDisplaySet(DvbSubDecoder* decoder);

DvbSubRegion* DvbSubFindRegion(DvbSubDecoder* decoder, int id);
const DvbSubClut* DvbSubFindClut(const DvbSubDecoder* decoder, int id);
// Starts a page anew: no regions, every CLUT the default.
void DvbSubStartEpoch(DvbSubDecoder* decoder);

// Decodes one 2-, 4- or 8-bit pixel code string from bit `*bit` of data, writing entries
// through `map` (null: as coded) into row[*x...] up to width (null row: decode only), and
// skipping code 1 when `keepOne` (the non-modifying colour). Moves *bit to the next byte
// after the string. False when the string runs past the data.
bool DvbSubPixelString(int bits, const uint8_t* data, size_t length, size_t* bit, const uint8_t* map, bool keepOne,
                       uint8_t* row, int width, int* x);
