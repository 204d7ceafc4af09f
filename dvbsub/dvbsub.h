// DVB bitmap subtitles (EN 300 743): a decoder fed the PES packets of one subtitle stream that
// hands out each completed display set as regions of indexed pixels with their colours.
//
// Use: DvbSubReset(&decoder, compositionPage, ancillaryPage) once per service, then for every
// PES packet DvbSubPesPayload and DvbSubFeedPes; after each feed DvbSubTakeDisplaySet hands
// out the newest completed set (at most one is kept: a newer one replaces it). The caller
// shows the set's regions at their positions scaled from displayWidth x displayHeight to its
// screen, removes them after timeOut seconds, and replaces them with the next set (a set with
// no region clears the page). Bad or truncated segments are skipped, each kind of damage
// logged once per reset.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

const int kDvbSubMaxRegions = 16;           // regions held per page (epoch)
const int kDvbSubMaxRegionObjects = 32;     // objects placed in one region
const int kDvbSubMaxCluts = 16;             // CLUTs held per page
const size_t kDvbSubPixelBudget = 1 << 20;  // bytes of region pixels a page may hold
const int kDvbSubSdWidth = 720;
const int kDvbSubSdHeight = 576;

// What a PES data field fed to the decoder held.
enum class DvbSubFeed {
    kWhole,    // every segment read
    kDamaged,  // something malformed or truncated was skipped (the log says what)
};

// Whether a display set was handed out.
enum class DvbSubTake {
    kTaken,
    kNone,  // no completed (or, queued, no due) display set
};

// Page states of a page composition.
const int kDvbSubNormalCase = 0;
const int kDvbSubAcquisitionPoint = 1;
const int kDvbSubModeChange = 2;

// A colour is 0xRRGGBBAA: R, G, B full range (0-255), A the opacity (0 fully transparent,
// 255 opaque), converted from the stream's Y Cr Cb T (ITU-R BT.601).
typedef uint32_t DvbSubColour;

struct DvbSubClut {
    int id = -1;  // -1: free slot
    int version = -1;
    DvbSubColour entries2[4];
    DvbSubColour entries4[16];
    DvbSubColour entries8[256];
};

struct DvbSubObjectPlace {
    int objectId;
    int x, y;  // within the region
};

struct DvbSubRegion {
    int id = -1;  // -1: free slot
    int version = -1;
    int width = 0, height = 0;
    int depth = 8;  // bits per pixel: 2, 4 or 8
    int clutId = 0;
    int objectCount = 0;
    DvbSubObjectPlace objects[kDvbSubMaxRegionObjects];
    std::vector<uint8_t> pixels;  // width x height CLUT entry numbers, row by row
};

struct DvbSubPagePlace {
    int regionId;
    int x, y;  // within the display (window), top left of the region
};

// One completed display set: what a renderer draws.
struct DvbSubShownRegion {
    int x = 0, y = 0;  // on the display, window offset included
    int width = 0, height = 0;
    int depth = 8;
    std::vector<uint8_t> pixels;  // width x height entry numbers below 1 << depth
    DvbSubColour palette[256];    // the region's CLUT at its depth; 1 << depth entries used
};

// DvbSubSwapSets exchanges each field: a new field goes there too.
struct DvbSubDisplaySet {
    int64_t pts = -1;                   // 90 kHz, -1 when the PES had none
    int timeOut = 0;                    // seconds the page stays at most
    int displayWidth = kDvbSubSdWidth;  // the coordinates' frame: scale it to the screen
    int displayHeight = kDvbSubSdHeight;
    int regionCount = 0;
    DvbSubShownRegion regions[kDvbSubMaxRegions];
};

struct DvbSubDecoder {
    int compositionPage = 1;
    int ancillaryPage = 1;
    bool acquired = false;      // a mode change or acquisition point began the page
    bool pending = false;       // a page composition arrived, its display set is not ended yet
    bool completed = false;     // `done` holds a set not taken yet
    unsigned damageLogged = 0;  // a bit per kind of damage logged since the reset
    int64_t pts = -1;
    int pageVersion = -1;
    int timeOut = 0;
    int displayWidth = kDvbSubSdWidth, displayHeight = kDvbSubSdHeight;
    int windowX = 0, windowY = 0;
    int placeCount = 0;
    DvbSubPagePlace places[kDvbSubMaxRegions];
    DvbSubRegion regions[kDvbSubMaxRegions];
    DvbSubClut cluts[kDvbSubMaxCluts];
    DvbSubDisplaySet done;
};

// Forgets everything: a new service or stream. Page ids as in the subtitling descriptor;
// the ancillary page's CLUTs and objects serve the composition page too.
void DvbSubReset(DvbSubDecoder* decoder, int compositionPage, int ancillaryPage);

// The PES data field of one whole PES packet (from its 00 00 01 start) and its PTS (-1 when
// absent). False when it is not a private stream 1 packet or its lengths do not fit.
bool DvbSubPesPayload(const uint8_t* pes, size_t length, const uint8_t** payload, size_t* payloadLength, int64_t* pts);

// One PES data field: data identifier 0x20, stream id 0, segments, end marker 0xFF.
// Segments of other pages are ignored, bad ones skipped; after one whose framing is broken,
// decoding goes on at the next segment of this page or the ancillary page that fits the data.
// kDamaged when anything was skipped.
DvbSubFeed DvbSubFeedPes(DvbSubDecoder* decoder, const uint8_t* data, size_t length, int64_t pts);

// Moves the newest completed display set into `set`; kNone when there is none.
DvbSubTake DvbSubTakeDisplaySet(DvbSubDecoder* decoder, DvbSubDisplaySet* set);

// Exchanges two sets whose regions past their counts hold no pixels, as every set handed out
// does: only the regions either one uses change places, not all sixteen palettes.
void DvbSubSwapSets(DvbSubDisplaySet* a, DvbSubDisplaySet* b);

// The default CLUT of the standard, for a region of that depth (2, 4 or 8 bits).
void DvbSubDefaultClut(DvbSubClut* clut);
