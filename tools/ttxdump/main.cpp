// ttxdump: prints every new version of one teletext page as it arrives in a TS file, the
// view to reach for when a channel's subtitles look wrong.
//   ttxdump FILE --pid PID --page 889 [--lang fre]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "display/charset.h"
#include "display/utf8.h"
#include "teletext/acquisition.h"
#include "teletext/character_signal.h"
#include "teletext/packet_steps.h"
#include "teletext/page_store.h"
#include "tools/ttxfeed/ts_blocks.h"

namespace {

// Static in main so the capture-less lambda can reach it. shownSubPage starts at -1 so the first
// page found always prints, and language stays null without --lang.
struct DumpState {
    MagazineBuffers buffers;
    PageRows shown;
    int shownSubPage = -1;
    size_t block = 0;
    const char* language = nullptr;
};

// The row in the characters the display would choose, as UTF-8; control codes as spaces.
std::string Printable(const uint8_t* row, int characterSet)
{
    // One extra byte holds the terminator Utf8FromTeletext reads up to.
    char text[kRowBytes + 1];
    for (int i = 0; i < kRowBytes; i++)
        text[i] = char(row[i] < 0x20 || row[i] == 0x7F ? ' ' : row[i]);
    text[kRowBytes] = '\0';
    const std::string out = Utf8FromTeletext(characterSet, text);
    // Trailing spaces are trimmed. For an all-space row find_last_not_of gives npos, npos + 1
    // wraps to 0, and the empty result makes ShowIfChanged skip the row.
    return out.substr(0, out.find_last_not_of(' ') + 1);
}

void ShowIfChanged(DumpState* state)
{
    // Read once so the check, the load and the comparison all use the same sub-page.
    const int subPage = displayedSubPage;
    if (!HasPage(selectedPage, subPage))
        return;
    PageRows rows;
    LoadPage(selectedPage, subPage, rows);
    // A repeat of the same content prints nothing; a new sub-page prints even with equal rows.
    if (subPage == state->shownSubPage && memcmp(rows, state->shown, sizeof rows) == 0)
        return;
    memcpy(state->shown, rows, sizeof rows);
    state->shownSubPage = subPage;
    // Page and sub-page print in hex, so page 0x889 shows as 889. block already counts the block
    // just fed, so the first is 1.
    printf("--- page %03x/%02x, block %zu\n", selectedPage.load(), subPage, state->block);
    const CharacterSignal signal = PageCharacterSignal(selectedPage, subPage);
    const int characterSet = ChooseCharacterSet(state->language, signal.national, signal.designation);
    // Element 0 of rows is row 1, so row n starts at (n - 1) * kRowBytes; only rows 1 to 23 print.
    for (int row = 1; row <= 23; row++) {
        const std::string text = Printable(rows + (row - 1) * kRowBytes, characterSet);
        if (!text.empty())
            printf("%2d |%s\n", row, text.c_str());
    }
}

}  // namespace

int main(int argc, char** argv)
{
    const char* path = nullptr;
    int pid = -1, page = -1;
    static DumpState state;
    for (int i = 1; i < argc; i++) {
        // Base 0 takes 0x150 as hex and 336 as decimal, while --page is always hex, so "889" is
        // 0x889. Any other argument becomes the path, and the last one wins.
        if (!strcmp(argv[i], "--pid") && i + 1 < argc)
            pid = int(strtol(argv[++i], nullptr, 0));
        else if (!strcmp(argv[i], "--page") && i + 1 < argc)
            page = int(strtol(argv[++i], nullptr, 16));
        else if (!strcmp(argv[i], "--lang") && i + 1 < argc)
            state.language = argv[++i];
        else
            path = argv[i];
    }
    // "100" and "8FF" in base 16 are the bounds, so a page given as decimal 100 would pass as
    // 0x100.
    if (!path || pid < 0 || page < 0x100 || page > 0x8FF) {
        fprintf(stderr, "usage: ttxdump FILE --pid PID --page 100-8FF [--lang xxx]\n");
        return 2;
    }
    InitTeletext();
    // Set before feeding; ShowIfChanged reads selectedPage back for every block.
    selectedPage = page;
    const bool ok = FeedTsFile(path, pid, [](const uint8_t* block) {
        HandleTeletextBlock(block, &state.buffers);
        state.block++;
        ShowIfChanged(&state);
    });
    // FeedTsFile fails only when the file cannot be opened, so errno still describes that open.
    if (!ok) {
        perror(path);
        return 1;
    }
    return 0;
}
