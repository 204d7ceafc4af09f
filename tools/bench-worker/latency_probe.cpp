// tezo-latency-probe: beside a running worker, on the same virtual receiver, measures how long
// a subtitle takes from the packet that completes its page to its pixels in the OSD.
// It reads the teletext PID from the box's demultiplexer as the worker does (the box hands
// every packet to both at the same moment), decodes it with the worker's own packet steps and
// notes when the page's subtitle text changes. The worker's subtitle trace (TEZO_TRACE_SUBTITLES)
// tells when a line starts to be drawn; the OSD is then watched until the drawing holds still.
// Prints one "latency_ms" line per subtitle shown, then "superseded N" for pages replaced
// before the worker could show them.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/inotify.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "display/charset.h"
#include "display/subtitle_text.h"
#include "display/utf8.h"
#include "platform/demux.h"
#include "platform/osd_file.h"
#include "teletext/acquisition.h"
#include "teletext/character_signal.h"
#include "teletext/packet_steps.h"
#include "teletext/page_store.h"

namespace {

using Clock = std::chrono::steady_clock;

struct PageChange {
    Clock::time_point when;
    std::vector<std::string> lines;  // the subtitle lines as the renderer hands them on
};

struct DrawnLine {
    Clock::time_point pixels;  // the OSD held still after the line was drawn
    std::string text;
};

std::mutex changesLock;
std::vector<PageChange> changes;
std::atomic<bool> stopping{false};

std::vector<std::string> SubtitleLines(const PageRows rows, int characterSet)
{
    std::vector<std::string> lines;
    for (int i = 0; i < 23; i++) {
        char text[kSubtitleTextBytes];
        if (ExtractSubtitleText(rows + i * 40, text) != kSubtitleRow)
            continue;
        lines.push_back(Utf8FromTeletext(characterSet, text));
    }
    return lines;
}

void ReadTeletext(int pid, int page, const char* language)
{
    const int fd = DemuxOpen();
    if (fd < 0 || DemuxSetBufferSize(fd, 256 * 1024) != 0 || DemuxSetPesFilter(fd, pid) != 0) {
        perror("tezo-latency-probe: demux");
        exit(1);
    }
    static MagazineBuffers buffers;
    static PageRows last, rows;
    uint8_t block[kBlockBytes];
    while (!stopping) {
        if (DemuxRead(fd, block, sizeof block) != ssize_t(sizeof block))
            continue;
        HandleTeletextBlock(block, &buffers);
        const int subPage = displayedSubPage;
        if (!HasPage(page, subPage))
            continue;
        LoadPage(page, subPage, rows);
        if (memcmp(rows, last, sizeof rows) == 0)
            continue;
        memcpy(last, rows, sizeof rows);
        std::lock_guard<std::mutex> guard(changesLock);
        const CharacterSignal signal = PageCharacterSignal(page, subPage);
        const int characterSet = ChooseCharacterSet(language, signal.national, signal.designation);
        changes.push_back({Clock::now(), SubtitleLines(rows, characterSet)});
    }
    DemuxClose(fd);
}

// The rows where subtitles are drawn, to see when a drawing has ended.
std::string SubtitleBand(int osd, int lineLength)
{
    const int top = 300;
    std::string band(size_t(lineLength) * (kOsdHeight - top), '\0');
    if (pread(osd, &band[0], band.size(), off_t(kOsdHeaderSize + size_t(top) * lineLength)) != ssize_t(band.size()))
        band.clear();
    return band;
}

Clock::time_point WhenDrawingHolds(int osd, int lineLength)
{
    std::string previous = SubtitleBand(osd, lineLength);
    for (;;) {
        usleep(1000);
        std::string now = SubtitleBand(osd, lineLength);
        if (now == previous)
            return Clock::now();
        previous.swap(now);
    }
}

std::vector<DrawnLine> WatchDrawing(const char* tracePath, const char* osdPath, int seconds)
{
    std::vector<DrawnLine> drawn;
    const int osd = open(osdPath, O_RDONLY);
    OsdHeader header;
    const int trace = open(tracePath, O_RDONLY);
    const int watch = inotify_init1(IN_NONBLOCK);
    if (osd < 0 || ReadOsdHeader(osd, &header) != 0 || trace < 0 || watch < 0 ||
        inotify_add_watch(watch, tracePath, IN_MODIFY) < 0) {
        perror("tezo-latency-probe: OSD or trace");
        exit(1);
    }
    lseek(trace, 0, SEEK_END);
    std::string pending;
    const Clock::time_point end = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < end) {
        char events[4096];
        if (read(watch, events, sizeof events) <= 0) {
            usleep(1000);
            continue;
        }
        char text[4096];
        for (ssize_t got; (got = read(trace, text, sizeof text)) > 0;)
            pending.append(text, size_t(got));
        for (size_t newline; (newline = pending.find('\n')) != std::string::npos; pending.erase(0, newline + 1))
            drawn.push_back({WhenDrawingHolds(osd, header.lineLength), pending.substr(0, newline)});
    }
    close(watch);
    close(trace);
    close(osd);
    return drawn;
}

// The drawing of a change: its lines one after the other in the trace, the first at or
// after `from`. Returns the index of the last line, or -1.
int FindDrawing(const std::vector<DrawnLine>& drawn, const PageChange& change, Clock::time_point from)
{
    const size_t n = change.lines.size();
    for (size_t i = 0; i + n <= drawn.size(); i++) {
        if (drawn[i].pixels < from)
            continue;
        size_t k = 0;
        while (k < n && drawn[i + k].text == change.lines[k])
            k++;
        if (k == n)
            return int(i + n - 1);
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 7) {
        fprintf(stderr,
                "usage: tezo-latency-probe PID PAGE_HEX LANGUAGE OSD_FILE TRACE_FILE SECONDS\n"
                "(TEZO_ROOT: the virtual receiver's root)\n");
        return 2;
    }
    const int pid = atoi(argv[1]);
    const int page = int(strtol(argv[2], nullptr, 16));
    const char* language = argv[3];
    InitTeletext();
    selectedPage = page;
    std::thread reader(ReadTeletext, pid, page, language);
    const std::vector<DrawnLine> drawn = WatchDrawing(argv[5], argv[4], atoi(argv[6]));
    stopping = true;
    reader.detach();  // blocked in a read; the process ends here

    std::lock_guard<std::mutex> guard(changesLock);
    int superseded = 0;
    for (size_t c = 0; c < changes.size(); c++) {
        const PageChange& change = changes[c];
        if (change.lines.empty())
            continue;
        const int last = FindDrawing(drawn, change, change.when);
        if (last < 0)
            continue;  // before the watch began, or after it ended
        if (c + 1 < changes.size() && changes[c + 1].when < drawn[size_t(last)].pixels) {
            superseded++;  // more rows came first; the complete page is measured
            continue;
        }
        const double ms = std::chrono::duration<double, std::milli>(drawn[size_t(last)].pixels - change.when).count();
        printf("latency_ms %.1f %s\n", ms, change.lines.back().c_str());
    }
    printf("superseded %d\n", superseded);
    return 0;
}
