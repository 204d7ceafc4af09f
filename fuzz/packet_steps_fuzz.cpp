// The reading thread's packet steps on whole 184-byte reads, as the thread hands them over:
// two bytes choose the selected page, the rest is read block by block (a short last block
// is dropped like a short read), then the display's load of the selected page. The store is
// emptied after every input so that inputs stay independent.
#include <cstring>

#include "display/subtitle_text.h"
#include "fuzz/fuzz_targets.h"
#include "teletext/acquisition.h"
#include "teletext/packet_steps.h"
#include "teletext/page_store.h"

int FuzzPacketSteps(const uint8_t* data, size_t size)
{
    static MagazineBuffers* buffers = new MagazineBuffers;
    static const int initialised = InitTeletext();
    (void)initialised;
    if (size < 2)
        return 0;
    memset(buffers, 0, sizeof *buffers);
    selectedPage = (data[0] << 8 | data[1]) & 0xFFF;
    displayedSubPage = 0;
    for (size_t at = 2; at + kBlockBytes <= size; at += kBlockBytes)
        HandleTeletextBlock(data + at, buffers);

    PageRows rows;
    LoadPage(selectedPage, displayedSubPage, rows);
    char text[kSubtitleTextBytes];
    for (int row = 0; row < 23; row++)
        if (ExtractSubtitleText(rows + row * kRowBytes, text) == kSubtitleRow)
            FUZZ_CHECK(strlen(text) < kSubtitleTextBytes);
    ResetReception();
    return 0;
}
