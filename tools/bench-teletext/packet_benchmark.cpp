// Per-packet work of the teletext reading thread: one 184-byte block (four data units)
// through the packet steps into the store, for a page on display and for one that is not.
#include <benchmark/benchmark.h>

#include <vector>

#include "teletext/acquisition.h"
#include "teletext/packet_steps.h"
#include "teletext/page_store.h"
#include "tools/ttxgen/transport.h"

namespace {

// Eight magazines each sending a full page (header and 23 rows) four units to a block.
std::vector<std::vector<uint8_t>> MultiplexBlocks()
{
    std::vector<std::vector<uint8_t>> units;
    for (int magazine = 1; magazine <= 8; magazine++) {
        ttxgen::HeaderSpec header;
        header.page = magazine << 8 | 0x88;
        header.subtitle = true;
        header.text = "Teletext benchmark 12:00:00";
        units.push_back(ttxgen::MakeDataUnit(ttxgen::MakeHeader(header)));
        for (int row = 1; row <= 23; row++) {
            std::vector<uint8_t> text(40, uint8_t('a' + (row + magazine) % 26));
            units.push_back(ttxgen::MakeDataUnit(ttxgen::MakeRow(magazine, row, text)));
        }
    }
    std::vector<std::vector<uint8_t>> blocks;
    for (size_t i = 0; i + 4 <= units.size(); i += 4) {
        std::vector<uint8_t> block;
        for (size_t j = 0; j < 4; j++)
            block.insert(block.end(), units[i + j].begin(), units[i + j].end());
        blocks.push_back(block);
    }
    return blocks;
}

void RunBlocks(benchmark::State& state, int selected)
{
    InitTeletext();
    ResetReception();
    selectedPage = selected;
    static MagazineBuffers buffers;
    const std::vector<std::vector<uint8_t>> blocks = MultiplexBlocks();
    size_t next = 0;
    for (auto _ : state) {
        HandleTeletextBlock(blocks[next].data(), &buffers);
        next = next + 1 == blocks.size() ? 0 : next + 1;
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * int64_t(kBlockBytes));
}

void BM_BlockNoPageSelected(benchmark::State& state)
{
    RunBlocks(state, 0x999);
}

// Magazine 8's page is on display: every packet of it is stored at once.
void BM_BlockWithSelectedPage(benchmark::State& state)
{
    RunBlocks(state, 0x888);
}

BENCHMARK(BM_BlockNoPageSelected);
BENCHMARK(BM_BlockWithSelectedPage);

}  // namespace

BENCHMARK_MAIN();
