// The peer of ttxfeed for the benchmark: the same TS file's teletext PES data decoded by
// libzvbi (DVB demultiplexer and teletext decoder).
#include <libzvbi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tools/ttxfeed/ts_blocks.h"

namespace {

vbi_decoder* decoder;
vbi_dvb_demux* demux;

vbi_bool OnSliced(vbi_dvb_demux*, void*, const vbi_sliced* sliced, unsigned int lines, int64_t pts)
{
    vbi_decode(decoder, const_cast<vbi_sliced*>(sliced), int(lines), double(pts) / 90000.0);
    return TRUE;
}

void IgnoreEvent(vbi_event*, void*) {}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: zvbi_feed FILE PID [REPEAT]\n");
        return 2;
    }
    const int pid = int(strtol(argv[2], nullptr, 0));
    const int repeat = argc > 3 ? atoi(argv[3]) : 1;
    decoder = vbi_decoder_new();
    demux = vbi_dvb_pes_demux_new(OnSliced, nullptr);
    // Without a listener libzvbi skips caching pages; the comparison wants the full work.
    vbi_event_handler_register(decoder, VBI_EVENT_TTX_PAGE, IgnoreEvent, nullptr);
    size_t blocks = 0;
    for (int round = 0; round < repeat; round++) {
        size_t count = 0;
        if (!FeedTsFile(
                argv[1], pid, [](const uint8_t* block) { vbi_dvb_demux_feed(demux, block, 184); }, &count))
            return 1;
        blocks += count;
    }
    printf("blocks %zu\n", blocks);
    vbi_dvb_demux_delete(demux);
    vbi_decoder_delete(decoder);
    return 0;
}
