// The packet steps and page store against the reference model (reference/reference_model.h)
// on the French broadcast sample, clean and with bit errors: after every block both logged
// the same lines, both stores hold the same records in the same write order, byte for byte,
// and both show the same page.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "teletext/acquisition.h"
#include "teletext/packet_steps.h"
#include "teletext/page_store.h"
#include "teletext/tests/reference/reference_model.h"
#include "tests/support/test_root.h"
#include "tools/ttxfeed/ts_blocks.h"

namespace {

namespace ref = reference_model;

// The PID whose blocks are taken from the sample transport stream.
const int kSamplePid = 1068;

// Copies each kBlockBytes-long block that FeedTsFile delivers for the PID into its own vector, in
// stream order.
std::vector<std::vector<uint8_t>> SampleBlocks(const std::string& path)
{
    std::vector<std::vector<uint8_t>> blocks;
    FeedTsFile(path.c_str(), kSamplePid,
               [&blocks](const uint8_t* block) { blocks.emplace_back(block, block + kBlockBytes); });
    return blocks;
}

// About one bit in `oneIn` flipped, from a fixed seed: single errors that the Hamming codes
// correct, double ones that they report, parity errors, damaged data unit headers.
std::vector<std::vector<uint8_t>> WithBitErrors(std::vector<std::vector<uint8_t>> blocks, uint32_t oneIn)
{
    // A linear congruential generator with a fixed seed, so every run flips the same bits and any
    // difference reproduces. Each bit advances the state once. The low eight bits are dropped as
    // the least random, and the rest are tested against oneIn, so with oneIn 500 about one bit in
    // 500 flips.
    uint32_t state = 12345;
    for (std::vector<uint8_t>& block : blocks)
        for (uint8_t& byte : block)
            for (int bit = 0; bit < 8; bit++) {
                state = state * 1103515245u + 12345u;
                if ((state >> 8) % oneIn == 0)
                    byte ^= uint8_t(1 << bit);
            }
    return blocks;
}

// Three hex digits of page and two of subpage, so page 0x150 subpage 3 gives "150/03". Null gives
// "none", so two missing neighbours compare equal as text.
std::string Address(const PageRecord* record)
{
    if (!record)
        return "none";
    char text[16];
    snprintf(text, sizeof text, "%03x/%02x", record->page, record->subPage);
    return text;
}

// Two null pointers count as equal and one null pointer as different. Otherwise size bytes are
// compared.
bool SameBytes(const void* a, const void* b, size_t size)
{
    if (!a || !b)
        return a == b;
    return memcmp(a, b, size) == 0;
}

// Compares all 16 X/26 slots, the composition links, the colour map, the page format and the
// side-panel columns, with null blocks handled as in SameBytes.
bool SameEnhancement(const EnhancementData* a, const EnhancementData* b)
{
    if (!a || !b)
        return a == b;
    for (int code = 0; code < 16; code++)
        if (!SameBytes(a->x26Packets[code], b->x26Packets[code], kX26PacketBytes))
            return false;
    return SameBytes(a->compositionLinks, b->compositionLinks, kCompositionLinks * sizeof(CompositionLink)) &&
           memcmp(a->colourMap, b->colourMap, sizeof a->colourMap) == 0 && a->pageFormat == b->pageFormat &&
           a->sidePanelColumns == b->sidePanelColumns;
}

// Empty when the record matches the reference's, else what differs.
std::string RecordDifference(const PageRecord* expected, const PageRecord* actual)
{
    // expected comes from the reference store. The parts are checked in a fixed order, and the
    // first mismatch names the part.
    if (!actual)
        return "missing";
    if (expected->flags != actual->flags || memcmp(expected->headerText, actual->headerText, 24) != 0)
        return "header";
    if (memcmp(expected->changeMap, actual->changeMap, kChangeMapBytes) != 0)
        return "change map";
    // The lengths are compared first, so the bytes are only compared when both packed buffers have
    // the same length.
    if (expected->packedLength != actual->packedLength ||
        !SameBytes(expected->packedRows, actual->packedRows, expected->packedLength))
        return "packed rows";
    if (!SameBytes(expected->extraRows, actual->extraRows, 2 * kRowBytes))
        return "rows 24-25";
    if (!SameEnhancement(expected->enhancement, actual->enhancement))
        return "enhancement";
    // The neighbours are compared by address, not by pointer, because each store has its own
    // records. This checks that both stores keep the same write order.
    if (Address(expected->older) != Address(actual->older) || Address(expected->newer) != Address(actual->newer))
        return "write order";
    return "";
}

// Empty when both stores and reception states agree, else the first difference.
std::string StoreDifference()
{
    // The counts are compared first. Together with every reference record being found below, this
    // catches a record that only the tested store holds.
    const PageStoreUsage usage = GetPageStoreUsage();
    const PageStoreUsage expectedUsage = ref::GetPageStoreUsage();
    if (usage.records != expectedUsage.records || usage.bytes != expectedUsage.bytes)
        return "memory use";
    // Walks the reference from oldest to newest through the newer links and looks each record up
    // by page and subpage in the tested store.
    for (const PageRecord* expected = ref::OldestRecord(); expected; expected = expected->newer) {
        const std::string difference = RecordDifference(expected, FindPage(expected->page, expected->subPage));
        if (!difference.empty())
            return Address(expected) + ": " + difference;
    }
    const PageStore& store = pageStore;
    const PageStore& model = ref::pageStore;
    if (memcmp(store.latestSubPage, model.latestSubPage, sizeof store.latestSubPage) != 0 ||
        memcmp(store.links, model.links, sizeof store.links) != 0 ||
        memcmp(store.names, model.names, sizeof store.names) != 0 ||
        memcmp(store.headerClock, model.headerClock, sizeof store.headerClock) != 0)
        return "side tables";
    // Magazines are indexed 1 to 8, so slot 0 is not compared.
    for (int magazine = 1; magazine <= 8; magazine++)
        if (!SameEnhancement(store.magazineEnhancement[magazine], model.magazineEnhancement[magazine]))
            return "magazine enhancement";
    if (memcmp(currentPage, ref::currentPage, sizeof currentPage) != 0 ||
        memcmp(currentSubPage, ref::currentSubPage, sizeof currentSubPage) != 0 ||
        lastHeaderPage != ref::lastHeaderPage)
        return "reception state";
    if (displayedSubPage != ref::displayedSubPage)
        return "displayed subpage";
    // When the reference has no page at its selection there is nothing to load, and the stores are
    // taken to agree.
    if (!ref::HasPage(ref::selectedPage, ref::displayedSubPage))
        return "";
    PageRows rows, expectedRows;
    LoadPage(selectedPage, displayedSubPage, rows);
    ref::LoadPage(ref::selectedPage, ref::displayedSubPage, expectedRows);
    if (memcmp(rows, expectedRows, kPageRowsBytes) != 0)
        return "selected page";
    return "";
}

// One run: its test name, a bit error rate of about one bit in N, and the page selected
// throughout.
struct Case {
    const char* name;
    uint32_t bitErrorOneIn;  // 0: none
    int selected;
};

class DifferentialTest : public testing::TestWithParam<Case> {};

TEST_P(DifferentialTest, StoresAgreeAfterEveryBlock)
{
    TEZO_REQUIRE_SAMPLE(ts, "test-012.ts");
    const Case& c = GetParam();
    std::vector<std::vector<uint8_t>> blocks = SampleBlocks(ts);
    ASSERT_GT(blocks.size(), 1000u);
    if (c.bitErrorOneIn)
        blocks = WithBitErrors(blocks, c.bitErrorOneIn);
    // Twice through: the second round finds every page in the store already.
    const std::vector<std::vector<uint8_t>> once = blocks;
    // The copy is taken first because inserting a vector's own range into itself is not allowed.
    blocks.insert(blocks.end(), once.begin(), once.end());

    // Both sides are cleared and given the same selection and subpage, so they start from one
    // state.
    ResetReception();
    ref::ClearPageStore();
    ref::ForgetBitErrors();
    selectedPage = ref::selectedPage = c.selected;
    displayedSubPage = ref::displayedSubPage = 0;
    // Static storage, zeroed at the start of every parameter's run, with one set for each side.
    static MagazineBuffers buffers;
    static ref::MagazineBuffers expectedBuffers;
    memset(&buffers, 0, sizeof buffers);
    memset(&expectedBuffers, 0, sizeof expectedBuffers);

    std::string difference;
    size_t block = 0;
    bool errorsLogged = false;
    // Stops after the first block that leaves a difference, so block - 1 below names that block.
    for (; block < blocks.size() && difference.empty(); block++) {
        // Each side's stderr is captured on its own. The logs must match exactly before the stores
        // are compared at all.
        testing::internal::CaptureStderr();
        HandleTeletextBlock(blocks[block].data(), &buffers);
        const std::string log = testing::internal::GetCapturedStderr();
        testing::internal::CaptureStderr();
        ref::HandleTeletextBlock(blocks[block].data(), &expectedBuffers);
        const std::string expectedLog = testing::internal::GetCapturedStderr();
        difference = log == expectedLog ? StoreDifference() : "log: " + log + " instead of " + expectedLog;
        // Checked only in runs with injected errors: at least one "Biterror" line shows the flips
        // reached the decoders.
        errorsLogged = errorsLogged || log.find("Biterror") != std::string::npos;
    }
    EXPECT_EQ(difference, "") << "after block " << block - 1;
    if (c.bitErrorOneIn) {
        EXPECT_TRUE(errorsLogged) << "the errors reach the decoders";
    }
    ResetReception();
    ref::ClearPageStore();
}

// Three runs: a clean one with subtitle page 0x889 selected, one with one bit in 500 flipped, and
// one with one bit in 100 flipped and page 0x100 selected. Each name becomes its test's name.
INSTANTIATE_TEST_SUITE_P(Sample, DifferentialTest,
                         testing::Values(Case{"CleanSubtitlesSelected", 0, 0x889},
                                         Case{"BitErrorsSubtitlesSelected", 500, 0x889},
                                         Case{"ManyBitErrorsIndexSelected", 100, 0x100}),
                         [](const testing::TestParamInfo<Case>& testInfo) { return std::string(testInfo.param.name); });

}  // namespace
