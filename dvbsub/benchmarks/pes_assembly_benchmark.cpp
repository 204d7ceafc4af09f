// CPU of PES assembly as the reading thread does it: display-set-sized packets pushed in the
// PES filter's 184-byte pieces, all whole, or every other one cut short as after a lost TS
// packet, whose bytes are then searched for the next start as they arrive.
#include <benchmark/benchmark.h>

#include <memory>

#include "dvbsub/pes_assembly.h"
#include "tools/dvbsubgen/segments.h"

namespace {

const int kPackets = 64;
const size_t kObjectBytes = 4000;
const size_t kPiece = 184;

// Argument: 1 to cut every other packet to its first two thirds.
void BM_PesAssembly(benchmark::State& state)
{
    dvbsubgen::Bytes object(kObjectBytes);
    for (size_t i = 0; i < object.size(); i++)
        object[i] = uint8_t(i * 7);
    const dvbsubgen::Bytes pes = dvbsubgen::SubtitlePes({dvbsubgen::Segment(0x13, 1, object)}, 90000);
    dvbsubgen::Bytes stream;
    for (int p = 0; p < kPackets; p++) {
        const size_t kept = state.range(0) && p % 2 == 0 ? pes.size() * 2 / 3 : pes.size();
        stream.insert(stream.end(), pes.begin(), pes.begin() + long(kept));
    }
    std::unique_ptr<DvbSubPesAssembler> assembler(new DvbSubPesAssembler);
    size_t handedOut = 0;
    for (auto _ : state) {
        DvbSubAssemblerReset(assembler.get());
        for (size_t at = 0; at < stream.size(); at += kPiece) {
            DvbSubAssemblerPush(assembler.get(), stream.data() + at, std::min(kPiece, stream.size() - at));
            const uint8_t* packet;
            size_t length;
            while (DvbSubAssemblerNext(assembler.get(), &packet, &length))
                handedOut += length;
        }
    }
    benchmark::DoNotOptimize(handedOut);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(stream.size()));
}

BENCHMARK(BM_PesAssembly)->ArgName("cut_short")->Arg(0)->Arg(1);

}  // namespace
