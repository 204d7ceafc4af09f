// The worker's DVB subtitle work against its teletext acquisition, per minute and in one run:
// a minute of display sets decoded and drawn as the worker does, and HandleTeletextBlock over
// the broadcast captures scaled to a minute of their own duration. Prints figures, not a test.
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "daemon/settings.h"
#include "daemon/tezo_app.h"
#include "display/framebuffer.h"
#include "dvbsub/dvbsub.h"
#include "dvbsub/pes_assembly.h"
#include "platform/osd_file.h"
#include "teletext/acquisition.h"
#include "teletext/packet_steps.h"
#include "tests/support/test_root.h"
#include "tools/dvbsubgen/display_set.h"
#include "tools/ttxfeed/ts_blocks.h"
#include "ts/pes_header.h"
#include "ts/ts_file.h"
#include "ts/ts_packet.h"

namespace {

const char* const kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const int kSubtitles = 20;       // a minute of dialogue, each subtitle followed by its clearing set
const int kShownMs = 2000;       // from a subtitle to the set that clears it
const size_t kReadBytes = 184;   // the most one demultiplexer read hands the reading thread
const int kRounds = 40;          // each figure is its fastest round: the others met other load
const int kTeletextPasses = 10;  // capture passes in one round, each too short to time alone
const int64_t kClockWrap = int64_t(1) << 33;

// ../shared/samples/README.md: the teletext PID and the subtitle page of each capture.
struct Capture {
    const char* name;
    int pid;
    int page;
};
const Capture kCaptures[] = {{"test-012.ts", 0x42C, 0x889}, {"test-018.ts", 0x653, 0x776}};

struct Scenario {
    const char* label;
    bool hd;
    int depth;
};
const Scenario kScenarios[] = {{"SD 720x576 2-bit", false, 2},
                               {"SD 720x576 4-bit", false, 4},
                               {"HD 1920x1080 4-bit", true, 4},
                               {"HD 1920x1080 8-bit", true, 8}};

const char* const kDialogue[][2] = {
    {"Das war doch nicht so gemeint,", "das weisst du ganz genau!"},
    {"Wo warst du gestern Abend?", "Ich habe dich dreimal angerufen."},
    {"Im Buero. Wir hatten", "eine lange Sitzung."},
    {"Bis Mitternacht?", "Das glaubst du doch selbst nicht."},
    {"Frag doch Thomas,", "er war auch dabei."},
    {"Thomas ist seit Montag", "in Hamburg."},
    {"Dann hat er eben angerufen.", "Was willst du eigentlich?"},
    {"Die Wahrheit.", "Nur ein einziges Mal."},
    {"Gut. Setz dich.", "Es wird eine Weile dauern."},
    {"Ich habe Zeit.", "Den ganzen Abend."},
};

double ThreadCpuSeconds()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

int64_t ClockSpan(int64_t first, int64_t last)
{
    return ((last - first) % kClockWrap + kClockWrap) % kClockWrap;
}

// The capture's duration: first to last PCR of the first PID that carries one, else first to
// last PTS of the teletext PID.
double CaptureSeconds(const std::string& path, int teletextPid)
{
    int pcrPid = -1;
    int64_t firstPcr = -1, lastPcr = -1, firstPts = -1, lastPts = -1;
    TsFileReader reader;
    if (!reader.Open(path))
        return 0.0;
    uint8_t bytes[kTsPacketSize];
    while (reader.Next(bytes)) {
        TsPacketInfo packet;
        if (!ParseTsPacket(bytes, &packet))
            continue;
        if (packet.hasPcr && (pcrPid < 0 || packet.pid == pcrPid)) {
            pcrPid = packet.pid;
            const int64_t pcr = int64_t(packet.pcr / 300);  // the 90 kHz base
            firstPcr = firstPcr < 0 ? pcr : firstPcr;
            lastPcr = pcr;
        }
        uint64_t pts;
        if (packet.pid == teletextPid && packet.payloadStart && packet.payload != nullptr &&
            ReadPesPts(packet.payload, packet.payloadLength, &pts)) {
            firstPts = firstPts < 0 ? int64_t(pts) : firstPts;
            lastPts = int64_t(pts);
        }
    }
    if (lastPcr != firstPcr)
        return double(ClockSpan(firstPcr, lastPcr)) / 90000.0;
    return firstPts >= 0 ? double(ClockSpan(firstPts, lastPts)) / 90000.0 : 0.0;
}

// A capture's teletext as the reading thread reads it: 184-byte blocks.
struct TeletextStream {
    const Capture* capture;
    std::vector<uint8_t> blocks;
    size_t count;
    double seconds;
    double bestPassSeconds;
};

bool LoadTeletext(const std::string& path, const Capture& capture, TeletextStream* stream)
{
    std::vector<uint8_t>& blocks = stream->blocks;
    stream->count = 0;
    FeedTsFile(
        path.c_str(), capture.pid,
        [&blocks](const uint8_t* block) { blocks.insert(blocks.end(), block, block + kBlockBytes); }, &stream->count);
    stream->capture = &capture;
    stream->seconds = CaptureSeconds(path, capture.pid);
    stream->bestPassSeconds = 1e9;
    return stream->count > 0 && stream->seconds > 0;
}

void TimeTeletextPasses(TeletextStream* stream)
{
    static MagazineBuffers buffers;
    selectedPage = stream->capture->page;
    const double start = ThreadCpuSeconds();
    for (int pass = 0; pass < kTeletextPasses; pass++) {
        for (size_t i = 0; i < stream->count; i++)
            HandleTeletextBlock(stream->blocks.data() + i * kBlockBytes, &buffers);
    }
    stream->bestPassSeconds = std::min(stream->bestPassSeconds, (ThreadCpuSeconds() - start) / kTeletextPasses);
}

// A minute of DVB subtitles as the stream carries them: one PES packet per display set.
struct DvbMinute {
    const Scenario* scenario;
    std::vector<dvbsubgen::Bytes> pes;
    double bestSeconds;
    size_t setsShown;
    size_t mostPixelBytes;  // region pixels a shown set held
};

dvbsubgen::DisplaySetSpec SubtitleSpec(const Scenario& scenario, int index)
{
    dvbsubgen::DisplaySetSpec spec;
    spec.depth = scenario.depth;
    spec.hd = scenario.hd;
    spec.fontSize = scenario.hd ? 54 : 30;
    spec.version = index % 16;
    const int height = scenario.hd ? 1080 : kDvbSubSdHeight;
    const int lines = int(sizeof kDialogue / sizeof kDialogue[0]);
    spec.regions = {{kDialogue[index / 2 % lines][0], -1, height - spec.fontSize * 4},
                    {kDialogue[index / 2 % lines][1], -1, height - spec.fontSize * 2}};
    return spec;
}

void MakeMinute(dvbsubgen::Font* font, const Scenario& scenario, DvbMinute* minute)
{
    minute->scenario = &scenario;
    minute->bestSeconds = 1e9;
    for (int i = 0; i < 2 * kSubtitles; i += 2) {
        dvbsubgen::DisplaySetSpec spec = SubtitleSpec(scenario, i);
        const int64_t pts = int64_t(i / 2) * (60000 / kSubtitles) * 90;
        minute->pes.push_back(dvbsubgen::SubtitlePes(dvbsubgen::MakeDisplaySet(font, spec), pts));
        spec.version = (i + 1) % 16;
        spec.state = kDvbSubNormalCase;
        spec.regions.clear();
        minute->pes.push_back(dvbsubgen::SubtitlePes(dvbsubgen::MakeDisplaySet(font, spec), pts + kShownMs * 90));
    }
}

// The reading thread's decoder and the render thread's set: too large for the stack.
struct DvbWork {
    DvbSubDecoder decoder;
    DvbSubPesAssembler assembler;
    DvbSubDisplaySet set;
};

void DecodeAndShow(DvbWork* work, TezoApp* app, const uint8_t* pes, size_t length, DvbMinute* minute)
{
    const uint8_t* payload;
    size_t payloadLength;
    int64_t pts;
    if (!DvbSubPesPayload(pes, length, &payload, &payloadLength, &pts))
        return;
    DvbSubFeedPes(&work->decoder, payload, payloadLength, pts);
    if (DvbSubTakeDisplaySet(&work->decoder, &work->set) != DvbSubTake::kTaken)
        return;
    app->ShowDvbDisplaySet(work->set, pts / 90);
    size_t pixelBytes = 0;
    for (int r = 0; r < work->set.regionCount; r++)
        pixelBytes += work->set.regions[r].pixels.size();
    minute->mostPixelBytes = std::max(minute->mostPixelBytes, pixelBytes);
    minute->setsShown++;
}

void TimeDvbMinute(DvbWork* work, TezoApp* app, DvbMinute* minute)
{
    const double start = ThreadCpuSeconds();
    DvbSubReset(&work->decoder, 1, 1);
    DvbSubAssemblerReset(&work->assembler);
    minute->setsShown = 0;
    for (const dvbsubgen::Bytes& pes : minute->pes) {
        for (size_t at = 0; at < pes.size(); at += kReadBytes) {
            DvbSubAssemblerPush(&work->assembler, pes.data() + at, std::min(kReadBytes, pes.size() - at));
            const uint8_t* whole;
            size_t length;
            while (DvbSubAssemblerNext(&work->assembler, &whole, &length))
                DecodeAndShow(work, app, whole, length, minute);
        }
    }
    minute->bestSeconds = std::min(minute->bestSeconds, ThreadCpuSeconds() - start);
}

// A receiver root with the OSD file and the font, and the worker's application object on it.
// The sets are shown by the render thread's own step (ShowDvbDisplaySet), not by the region
// drawing alone: a set costs the worker the probe for enigma's windows and the erase of the set
// before it too, and this figure is what the worker spends.
std::unique_ptr<TezoApp> OpenWorkerDisplay(const TestRoot& root)
{
    root.MakeDirs("/dev/fb");
    root.MakeDirs("/share/fonts");
    if (CreateOsdFile(root.Path("/dev/fb/0").c_str(), kOsdWidth) != 0 ||
        symlink(kFont, root.Path("/share/fonts/pakenham.ttf").c_str()) != 0)
        return nullptr;
    SetDefaultSettings(&Settings);
    std::unique_ptr<TezoApp> app(new TezoApp);
    if (app->display->screen == nullptr)
        return nullptr;
    return app;
}

std::vector<TeletextStream> LoadCaptures()
{
    std::vector<TeletextStream> streams;
    for (const Capture& capture : kCaptures) {
        const std::string path = SamplePath(capture.name);
        TeletextStream stream;
        if (path.empty())
            printf("%s: not in ../shared/samples, left out\n", capture.name);
        else if (!LoadTeletext(path, capture, &stream))
            printf("%s: no teletext PES on PID %d, left out\n", capture.name, capture.pid);
        else
            streams.push_back(std::move(stream));
    }
    return streams;
}

void PrintFigures(const std::vector<TeletextStream>& streams, const std::vector<DvbMinute>& minutes)
{
    for (const TeletextStream& stream : streams)
        printf("teletext: %s, PID %d, %zu blocks of %zu bytes in %.1f s, page %X selected\n", stream.capture->name,
               stream.capture->pid, stream.count, kBlockBytes, stream.seconds, unsigned(stream.capture->page));
    for (const DvbMinute& minute : minutes) {
        const double dvbMs = minute.bestSeconds * 1e3;
        for (const TeletextStream& stream : streams) {
            const double teletextMs = stream.bestPassSeconds * 1e3 * 60.0 / stream.seconds;
            printf(
                "%-19s DVB subtitles: %.2f ms per minute (%.0f us per display set); teletext acquisition "
                "(%s): %.2f ms per minute; ratio %.0f %%\n",
                minute.scenario->label, dvbMs, dvbMs * 1e3 / double(minute.setsShown), stream.capture->name, teletextMs,
                100.0 * dvbMs / teletextMs);
        }
    }
    printf("memory: a display set holds %zu bytes besides its region pixels", sizeof(DvbSubDisplaySet));
    for (const DvbMinute& minute : minutes)
        printf("; %s %zu kB", minute.scenario->label, minute.mostPixelBytes / 1024);
    printf(" (the decoder's regions: at most %zu kB)\n", kDvbSubPixelBudget / 1024);
}

}  // namespace

int main()
{
    std::vector<TeletextStream> streams = LoadCaptures();
    if (streams.empty()) {
        if (IsContinuousIntegration()) {
            fprintf(stderr, "dvbsub_minute_benchmark: no broadcast capture with teletext under CI\n");
            return 1;
        }
        printf("skipped: no broadcast capture with teletext in ../shared/samples\n");
        return 0;
    }
    dvbsubgen::Font* font = dvbsubgen::OpenFont(kFont);
    TestRoot root;
    std::unique_ptr<TezoApp> app = OpenWorkerDisplay(root);
    if (font == nullptr || app == nullptr) {
        fprintf(stderr, "dvbsub_minute_benchmark: no font at %s or no display\n", kFont);
        return 1;
    }
    std::vector<DvbMinute> minutes(sizeof kScenarios / sizeof kScenarios[0]);
    for (size_t s = 0; s < minutes.size(); s++)
        MakeMinute(font, kScenarios[s], &minutes[s]);
    dvbsubgen::CloseFont(font);
    std::unique_ptr<DvbWork> work(new DvbWork);
    for (int round = 0; round < kRounds; round++) {
        for (TeletextStream& stream : streams)
            TimeTeletextPasses(&stream);
        for (DvbMinute& minute : minutes)
            TimeDvbMinute(work.get(), app.get(), &minute);
    }
    printf(
        "a minute of DVB subtitles: %d subtitles of two lines (a region each) and their %d clearing sets, "
        "read in %zu-byte pieces, decoded and drawn on the 720x576 OSD as the worker does\n",
        kSubtitles, kSubtitles, kReadBytes);
    PrintFigures(streams, minutes);
    return 0;
}
