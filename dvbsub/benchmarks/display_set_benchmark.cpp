// CPU of one display set: a PES of two rendered subtitle lines through the decoder and out
// as a display set, at each depth, with a sent map table and on an HD display.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "dvbsub/dvbsub.h"
#include "tools/dvbsubgen/display_set.h"

namespace {

const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

dvbsubgen::Bytes DisplaySetPes(int depth, int stringBits, bool hd)
{
    static dvbsubgen::Font* font = dvbsubgen::OpenFont(kFont);
    if (!font) {
        fprintf(stderr, "dvbsub_benchmark: no font at %s\n", kFont);
        exit(1);
    }
    dvbsubgen::DisplaySetSpec spec;
    spec.depth = depth;
    spec.stringBits = stringBits;
    spec.hd = hd;
    spec.fontSize = hd ? 54 : 30;
    const int height = hd ? 1080 : 576;
    spec.regions = {{"Das war doch nicht so gemeint,", -1, height - spec.fontSize * 4},
                    {"das weisst du ganz genau!", -1, height - spec.fontSize * 2}};
    return dvbsubgen::SubtitlePes(dvbsubgen::MakeDisplaySet(font, spec), 90000);
}

// Arguments: region depth, pixel string bits (0: the depth), HD display (0/1).
void BM_DisplaySet(benchmark::State& state)
{
    const dvbsubgen::Bytes pes = DisplaySetPes(int(state.range(0)), int(state.range(1)), state.range(2) != 0);
    std::unique_ptr<DvbSubDecoder> decoder(new DvbSubDecoder);
    std::unique_ptr<DvbSubDisplaySet> set(new DvbSubDisplaySet);
    DvbSubReset(decoder.get(), 1, 1);
    const uint8_t* payload;
    size_t length;
    int64_t pts;
    if (!DvbSubPesPayload(pes.data(), pes.size(), &payload, &length, &pts))
        state.SkipWithError("bad PES");
    size_t pixels = 0;
    for (auto _ : state) {
        DvbSubFeedPes(decoder.get(), payload, length, pts);
        if (DvbSubTakeDisplaySet(decoder.get(), set.get()) != DvbSubTake::kTaken)
            state.SkipWithError("no display set");
        pixels = set->regions[0].pixels.size() + set->regions[1].pixels.size();
        benchmark::DoNotOptimize(set->regions[0].pixels.data());
    }
    state.counters["pes_bytes"] = double(pes.size());
    state.counters["region_pixels"] = double(pixels);
}

BENCHMARK(BM_DisplaySet)
    ->ArgNames({"depth", "strings", "hd"})
    ->Args({2, 0, 0})
    ->Args({4, 0, 0})
    ->Args({8, 0, 0})
    ->Args({8, 2, 0})
    ->Args({8, 0, 1});

}  // namespace

BENCHMARK_MAIN();
