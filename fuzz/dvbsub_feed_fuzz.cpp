// The DVB subtitle decoder on PES data fields: the input is a sequence of fields, each after
// its 2-byte length (the last one takes what is left), fed in turn (state carries over, as between the packets of a
// stream) to a decoder whose ancillary page differs from its composition page; every completed display set must keep
// its shape and the page its pixel budget. And the reading thread's whole path: reads as a PES filter delivers them
// (each after a 1-byte length) through PES reassembly, the PES header, the decoder and the drawing of every set on an
// exactly sized screen.
#include <algorithm>
#include <memory>

#include "display/dvb_region_drawing.h"
#include "display/framebuffer.h"
#include "dvbsub/dvbsub.h"
#include "dvbsub/pes_assembly.h"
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

void DrawSet(const DvbSubDisplaySet& set)
{
    static uint8_t* const pixels = new uint8_t[kScreenWidth * kScreenHeight];
    static FrameBuffer* const display = [] {
        FrameBuffer* fb = new FrameBuffer;  // never closed: its screen is no mapping
        fb->screen = pixels;
        fb->lineLength = kScreenWidth;
        fb->mappedLength = kScreenWidth * kScreenHeight;
        return fb;
    }();
    for (int r = 0; r < set.regionCount; r++) {
        int16_t entries[256];
        MatchRegionColours(set.regions[r], {nullptr, 1, 2}, entries);
        DrawDvbRegion(display, set.regions[r], entries,
                      RegionOnScreen(set.regions[r], set.displayWidth, set.displayHeight));
    }
}

void FeedWholePes(DvbSubDecoder* decoder, DvbSubDisplaySet* set, const uint8_t* pes, size_t length)
{
    // A packet of its own bytes only, so that any read past it is caught.
    const std::unique_ptr<uint8_t[]> own(new uint8_t[length]);
    std::copy(pes, pes + length, own.get());
    const uint8_t* payload;
    size_t payloadLength;
    int64_t pts;
    if (!DvbSubPesPayload(own.get(), length, &payload, &payloadLength, &pts))
        return;
    FUZZ_CHECK(payload >= own.get() && payload + payloadLength <= own.get() + length);
    DvbSubFeedPes(decoder, payload, payloadLength, pts);
    if (DvbSubTakeDisplaySet(decoder, set) == DvbSubTake::kTaken) {
        CheckSet(*set);
        DrawSet(*set);
    }
}

}  // namespace

int FuzzDvbSubStream(const uint8_t* data, size_t size)
{
    static DvbSubDecoder* decoder = new DvbSubDecoder;
    static DvbSubDisplaySet* set = new DvbSubDisplaySet;
    static DvbSubPesAssembler* assembler = new DvbSubPesAssembler;
    DvbSubReset(decoder, 1, 2);
    DvbSubAssemblerReset(assembler);
    for (size_t at = 0; at < size;) {
        const size_t length = std::min(size_t(data[at]), size - at - 1);
        DvbSubAssemblerPush(assembler, data + at + 1, length);
        at += 1 + length;
        const uint8_t* pes;
        size_t pesLength;
        while (DvbSubAssemblerNext(assembler, &pes, &pesLength)) {
            FUZZ_CHECK(pesLength >= 6 && pesLength <= kDvbSubMaxPesBytes);
            FeedWholePes(decoder, set, pes, pesLength);
        }
    }
    return 0;
}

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
        if (DvbSubTakeDisplaySet(decoder, set) == DvbSubTake::kTaken)
            CheckSet(*set);
        size_t held = 0;
        for (const DvbSubRegion& region : decoder->regions)
            held += region.id >= 0 ? region.pixels.size() : 0;
        FUZZ_CHECK(held <= kDvbSubPixelBudget);
    }
    return 0;
}
