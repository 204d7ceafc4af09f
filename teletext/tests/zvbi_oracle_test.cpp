// libzvbi as an oracle: the same teletext PES data decoded by libzvbi and by the packet
// steps must give the same characters in every page both hold.
#include <gtest/gtest.h>
#include <libzvbi.h>

#include <cstdio>
#include <string>
#include <vector>

#include "teletext/acquisition.h"
#include "teletext/packet_steps.h"
#include "teletext/page_store.h"
#include "tests/support/test_root.h"
#include "tools/ttxfeed/ts_blocks.h"
#include "tools/ttxgen/demo.h"
#include "tools/ttxgen/script.h"

namespace {

void IgnoreEvent(vbi_event*, void*) {}

struct Oracle {
    vbi_decoder* decoder = vbi_decoder_new();
    vbi_dvb_demux* demux = vbi_dvb_pes_demux_new(&Oracle::OnSliced, this);
    // libzvbi keeps pages in its cache only while someone listens for them.
    const bool listening = vbi_event_handler_register(decoder, VBI_EVENT_TTX_PAGE, IgnoreEvent, nullptr);
    ~Oracle()
    {
        vbi_dvb_demux_delete(demux);
        vbi_decoder_delete(decoder);
    }
    // libzvbi takes a gap of more than a few frames for lost reception and forgets what it
    // had; generated streams send a PES packet only when there is something to say, so the
    // oracle is given one frame time per PES packet instead of the PTS.
    double frameTime = 0;
    static vbi_bool OnSliced(vbi_dvb_demux*, void* self, const vbi_sliced* sliced, unsigned int lines, int64_t)
    {
        Oracle* oracle = static_cast<Oracle*>(self);
        oracle->frameTime += 0.04;
        vbi_decode(oracle->decoder, const_cast<vbi_sliced*>(sliced), int(lines), oracle->frameTime);
        return TRUE;
    }
};

bool IsNationalPosition(uint8_t c)
{
    return c == 0x23 || c == 0x24 || c == 0x40 || (c >= 0x5B && c <= 0x60) || (c >= 0x7B && c <= 0x7E);
}

struct Comparison {
    int pages = 0;
    long characters = 0;
};

// Level 1 (X/26 diacritics are the display's business): characters that need no national
// table must agree; a row libzvbi dropped for a parity
// error (all blank there) is skipped, since the store keeps it with a space in its place.
Comparison CompareStores(Oracle& oracle)
{
    Comparison result;
    for (int page = 0x100; page < 0x900; page++) {
        const int subPage = LatestSubPage(page);
        if (!IsDecimalPage(page) || subPage == kNoSubPage || !HasPage(page, subPage))
            continue;
        vbi_page zvbi;
        if (!vbi_fetch_vt_page(oracle.decoder, &zvbi, page, VBI_ANY_SUBNO, VBI_WST_LEVEL_1, 25, FALSE))
            continue;
        PageRows rows;
        LoadPage(page, subPage, rows);
        result.pages++;
        for (int row = 1; row <= 23; row++) {
            const vbi_char* line = zvbi.text + row * zvbi.columns;
            bool blank = true;
            for (int column = 0; column < 40; column++)
                blank = blank && line[column].unicode == ' ';
            if (blank)
                continue;
            for (int column = 0; column < 40; column++) {
                const uint8_t ours = rows[(row - 1) * kRowBytes + column];
                // Mosaic cells (graphics mode) are the display's business, not the store's.
                const bool mosaic = line[column].unicode >= 0xEE00 && line[column].unicode <= 0xEFFF;
                if (ours <= 0x20 || ours >= 0x7F || IsNationalPosition(ours) || mosaic)
                    continue;
                EXPECT_EQ(line[column].unicode, ours)
                    << std::hex << "page " << page << " row " << std::dec << row << " column " << column;
                result.characters++;
            }
        }
        vbi_unref_page(&zvbi);
    }
    return result;
}

MagazineBuffers buffers;
Oracle* oracle;

Comparison DecodeBoth(const std::string& path, int pid)
{
    ResetReception();
    selectedPage = 0x999;
    Oracle both;
    oracle = &both;
    EXPECT_TRUE(FeedTsFile(path.c_str(), pid, [](const uint8_t* block) {
        HandleTeletextBlock(block, &buffers);
        vbi_dvb_demux_feed(oracle->demux, block, unsigned(kBlockBytes));
    }));
    return CompareStores(both);
}

TEST(ZvbiOracle, BroadcastSample)
{
    TEZO_REQUIRE_SAMPLE(ts, "test-012.ts");
    const Comparison result = DecodeBoth(ts, 1068);
    EXPECT_GT(result.pages, 50);
    EXPECT_GT(result.characters, 10000);
}

TEST(ZvbiOracle, GeneratedStreams)
{
    TestRoot root;
    const std::string demo = root.path() + "/demo.ts";
    FILE* out = fopen(demo.c_str(), "wb");
    ASSERT_TRUE(ttxgen::WriteDemoStream(out, 10));
    fclose(out);
    const Comparison french = DecodeBoth(demo, 0x203);
    EXPECT_EQ(french.pages, 1);
    EXPECT_GT(french.characters, 20);

    // Interleaved magazines, subpages, hex pages and bit errors.
    const std::string script =
        "service 1 0x100 0x300\nteletext ger 1 100\ntables\ntime 1\npid 0x300\n"
        "header 100 sub 1 \"Index\"\nheader 200 sub 0 \"Zwei\"\nrow 1 1 \"Hundert eins\"\n"
        "time 1.04\nrow 2 1 \"Zweihundert\"\nflip 20\nrow 1 2 \"single error in a character\"\n"
        "time 1.08\nflip 3\nrow 2 3 \"corrected in the address\"\nheader 1A0 \"hex page\"\nrow 1 4 \"kept raw\"\n"
        "time 1.12\nheader 201 \"next\"\nheader 101 \"next\"\nrow 1 5 \"Seite 101\"\n"
        "time 1.16\nheader 1FF\nheader 2FF\ntime 1.2\nheader 1FF\n";
    const std::string scripted = root.path() + "/scripted.ts";
    out = fopen(scripted.c_str(), "wb");
    std::string error;
    ASSERT_TRUE(ttxgen::RunScript(script, out, &error)) << error;
    fclose(out);
    const Comparison pages = DecodeBoth(scripted, 0x300);
    EXPECT_EQ(pages.pages, 4);
    EXPECT_GT(pages.characters, 30);
    PageRows rows;
    LoadPage(0x200, 0, rows);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(rows) + 80, 24), "corrected in the address");
}

}  // namespace
