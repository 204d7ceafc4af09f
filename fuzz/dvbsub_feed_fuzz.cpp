// The DVB subtitle decoder on PES data fields: the input is a sequence of fields, each after
// its 2-byte length (the last one takes what is left), fed in turn (state carries over, as between the packets of a stream) to a
// decoder whose ancillary page differs from its composition page; every completed display
// set must keep its shape and the page its pixel budget.
#include <algorithm>
#include <memory>

#include "dvbsub/dvbsub.h"
#include "fuzz/fuzz_targets.h"

namespace {

void CheckSet(const DvbSubDisplaySet& set)
{
    FUZZ_CHECK(set.regionCount >= 0 && set.regionCount <= kDvbSubMaxRegions);
    for (int r = 0; r < set.regionCount; r++) {
        const DvbSubShownRegion& region = set.regions[r];
        FUZZ_CHECK(region.depth == 2 || region.depth == 4 || region.depth == 8);
        FUZZ_CHECK(region.pixels.size() == size_t(region.width) * size_t(region.height));
        for (uint8_t pixel : region.pixels)
            FUZZ_CHECK(pixel < (1 << region.depth));
    }
}

}  // namespace

int FuzzDvbSubFeed(const uint8_t* data, size_t size)
{
    static DvbSubDecoder* decoder = new DvbSubDecoder;
    static DvbSubDisplaySet* set = new DvbSubDisplaySet;
    DvbSubReset(decoder, 1, 2);
    int64_t pts = 0;
    for (size_t at = 0; at + 2 <= size;) {
        const size_t length = std::min(size_t(data[at] << 8 | data[at + 1]), size - at - 2);
        // A field of its own bytes only, so that any read past it is caught.
        const std::unique_ptr<uint8_t[]> field(new uint8_t[length]);
        std::copy(data + at + 2, data + at + 2 + length, field.get());
        DvbSubFeedPes(decoder, field.get(), length, pts);
        pts += 3600;
        at += 2 + length;
        if (DvbSubTakeDisplaySet(decoder, set) == kDvbSubOk)
            CheckSet(*set);
        size_t held = 0;
        for (const DvbSubRegion& region : decoder->regions)
            held += region.id >= 0 ? region.pixels.size() : 0;
        FUZZ_CHECK(held <= kDvbSubPixelBudget);
    }
    return 0;
}
