// ttxfeed: feeds a transport stream file straight into the reading thread's packet steps,
// the way the demultiplexer would, and reports what the store holds afterwards.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "teletext/acquisition.h"
#include "teletext/packet_steps.h"
#include "teletext/page_store.h"
#include "tools/ttxfeed/ts_blocks.h"

int main(int argc, char** argv)
{
    const char* path = nullptr;
    // Without --page, selectedPage is set to -1. A --repeat that atoi reads as 0 runs no rounds
    // and reports 0 blocks.
    int pid = -1, page = -1, repeat = 1;
    for (int i = 1; i < argc; i++) {
        if (!strcmp(argv[i], "--pid") && i + 1 < argc)
            pid = int(strtol(argv[++i], nullptr, 0));
        else if (!strcmp(argv[i], "--page") && i + 1 < argc)
            page = int(strtol(argv[++i], nullptr, 16));
        else if (!strcmp(argv[i], "--repeat") && i + 1 < argc)
            repeat = atoi(argv[++i]);
        else
            path = argv[i];
    }
    if (!path || pid < 0) {
        fprintf(stderr, "usage: ttxfeed FILE --pid PID [--page HEX] [--repeat N]\n");
        return 2;
    }
    InitTeletext();
    selectedPage = page;
    // Static so the capture-less lambda can use it; it is kept across rounds, so each round
    // continues on the buffers the last one left.
    static MagazineBuffers buffers;
    size_t blocks = 0;
    // Each round opens and reads the whole file again and adds its own block count.
    for (int round = 0; round < repeat; round++) {
        size_t count = 0;
        if (!FeedTsFile(
                path, pid, [](const uint8_t* block) { HandleTeletextBlock(block, &buffers); }, &count)) {
            perror(path);
            return 1;
        }
        blocks += count;
    }
    int records = 0;
    // Counts the store's occupied slots, not pages fed.
    for (PageRecord* record : pageStore.records)
        records += record != nullptr;
    // Each block is one 184-byte read, so 10 blocks report 1840 bytes.
    printf("blocks %zu, bytes %zu, page records %d\n", blocks, blocks * 184, records);
    return 0;
}
