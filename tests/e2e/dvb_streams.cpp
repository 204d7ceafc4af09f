// The DVB bitmap subtitle streams of the end-to-end tests, written with the subtitle generator.
#include "tests/e2e/dvb_streams.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "tools/dvbsubgen/stream.h"

namespace {

// Opened for every stream written and every line placement; without it WriteBitmapStream returns
// false and PlacedLinesOf returns no lines.
const char kFont[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const int kLongTimeOut = 60;

// A subtitle (lines split at '|') shown from `second` on; no text clears the page.
struct Cue {
    // Seconds from the start of the stream; WriteBitmapStream turns them into 90 kHz ticks.
    int second;
    const char* text;
    // Copied into the set's timeOut.
    int timeOut;
    dvbsubgen::PesDamage damage = dvbsubgen::PesDamage::kNone;
};

// Lets FontHandle close the font on every return path.
struct FontCloser {
    void operator()(dvbsubgen::Font* font) const { dvbsubgen::CloseFont(font); }
};
typedef std::unique_ptr<dvbsubgen::Font, FontCloser> FontHandle;

// One page's sets: the first a mode change, later subtitles acquisition points, clearing sets
// normal cases, each with the next version.
void AddPage(BitmapStream* stream, int page, bool hd, const std::vector<Cue>& cues)
{
    // Counts across the page's cues and wraps at 16: the seventeenth cue gets version 0 again.
    int version = 0;
    for (const Cue& cue : cues) {
        dvbsubgen::DisplaySetSpec spec;
        spec.page = page;
        spec.hd = hd;
        spec.fontSize = hd ? 60 : 30;
        spec.version = version++ % 16;
        spec.timeOut = cue.timeOut;
        // The first cue is told by its address, not its text, so a later cue with equal text is
        // still state 1.
        if (cue.text == nullptr)
            spec.state = 0;
        else
            spec.state = &cue == &cues.front() ? 2 : 1;
        // A clearing set carries no regions.
        if (cue.text != nullptr)
            spec.regions = dvbsubgen::BottomLines(cue.text, spec);
        stream->sets.push_back({cue.second, spec, cue.damage});
    }
    // A stable sort keeps sets of the same second in the order their pages were added.
    std::stable_sort(stream->sets.begin(), stream->sets.end(),
                     [](const TimedSpec& a, const TimedSpec& b) { return a.second < b.second; });
}

std::vector<Cue> SdCues(const char* shortLived, const char* first, const char* second)
{
    // The first subtitle times out after 2 s; the others stay until a clearing set at 9 s and 13 s
    // removes them.
    return {{1, shortLived, 2},
            {6, first, kLongTimeOut},
            {9, nullptr, kLongTimeOut},
            {10, second, kLongTimeOut},
            {13, nullptr, kLongTimeOut}};
}

std::vector<Cue> HdCues(const char* first, const char* second)
{
    return {
        {1, first, kLongTimeOut}, {5, nullptr, kLongTimeOut}, {6, second, kLongTimeOut}, {10, nullptr, kLongTimeOut}};
}

}  // namespace

BitmapStream SdBitmapStream()
{
    // The subtitle PID 0x331 puts the PMT at 0x330 and, when timing asks for them, PCR and audio
    // at 0x332 and 0x333.
    BitmapStream stream = {kSdBitmapService,
                           0x331,
                           15,
                           {{"deu", 0x10, kSdGermanPage, kSdGermanPage}, {"eng", 0x10, kSdEnglishPage, kSdEnglishPage}},
                           {}};
    AddPage(&stream, kSdGermanPage, false, SdCues("Achtung!", "Guten Abend,|meine Damen und Herren.", "Bis morgen."));
    AddPage(&stream, kSdEnglishPage, false,
            SdCues("Look out!", "Good evening,|ladies and gentlemen.", "See you tomorrow."));
    return stream;
}

BitmapStream HdBitmapStream()
{
    BitmapStream stream = {kHdBitmapService,
                           0x341,
                           11,
                           {{"fra", 0x10, kHdFrenchPage, kHdFrenchPage}, {"deu", 0x10, kHdGermanPage, kHdGermanPage}},
                           {}};
    // HD pages are drawn at font size 60 instead of 30.
    AddPage(&stream, kHdFrenchPage, true, HdCues("Il pleut|dans le nord.", "Il fait beau au sud."));
    // Latin-1, as the generator takes text: "Süden".
    AddPage(&stream, kHdGermanPage, true,
            HdCues("Im Norden|zieht Regen auf.",
                   "Im S\xFC"
                   "den bleibt es trocken."));
    return stream;
}

BitmapStream DamagedBitmapStream()
{
    using dvbsubgen::PesDamage;
    BitmapStream stream = {
        kDamagedBitmapService, 0x351, 13, {{"eng", 0x10, kDamagedBitmapPage, kDamagedBitmapPage}}, {}};
    // Each damaged set is followed a second later by an intact one, so recovery after each kind of
    // damage can be checked.
    AddPage(&stream, kDamagedBitmapPage, false,
            {{1, "Cut off on the way", kLongTimeOut, PesDamage::kCutOff},
             {2, "After a packet cut off", kLongTimeOut},
             {4, "Lost in the middle", kLongTimeOut, PesDamage::kLostPackets},
             {5, "After packets lost", kLongTimeOut},
             {7, "Longer than it is", kLongTimeOut, PesDamage::kLongLength},
             {8, "After a false length", kLongTimeOut},
             {10, "Whole, garbage after it", kLongTimeOut, PesDamage::kGarbageAfter},
             {11, "After the garbage", kLongTimeOut}});
    return stream;
}

BitmapStream TimedBitmapStream(const BitmapTiming& timing)
{
    // The first cue falls on the first whole second after the lead: leadMs 2500 gives 2 + 1 = 3 s.
    const int start = timing.leadMs / 1000 + 1;
    BitmapStream stream = {
        kTimedBitmapService, 0x361, start + 13, {{"deu", 0x10, kTimedBitmapPage, kTimedBitmapPage}}, {}, timing};
    AddPage(&stream, kTimedBitmapPage, false,
            {{start, "Erster Untertitel", kLongTimeOut},
             {start + 3, nullptr, kLongTimeOut},
             {start + 4, "Zweiter|Untertitel", kLongTimeOut},
             {start + 7, nullptr, kLongTimeOut},
             {start + 8, "Dritter Untertitel", kLongTimeOut},
             {start + 11, nullptr, kLongTimeOut}});
    return stream;
}

int PcrPidOf(const BitmapStream& stream)
{
    // Only a positive PCR period gives a PCR PID: 0x361 becomes 0x362; otherwise -1.
    return stream.timing.pcrPeriodMs > 0 ? stream.pid + 1 : -1;
}

int AudioPidOf(const BitmapStream& stream)
{
    return stream.timing.audio ? stream.pid + 2 : -1;
}

bool WriteBitmapStream(const std::string& path, const BitmapStream& stream)
{
    const FontHandle font(dvbsubgen::OpenFont(kFont));
    if (!font)
        return false;
    dvbsubgen::SubtitleService service;
    service.number = stream.service;
    service.pmtPid = stream.pid - 1;
    service.pid = stream.pid;
    service.pcrPid = PcrPidOf(stream);
    // Milliseconds to 90 kHz ticks: 40 ms becomes 3600.
    service.pcrPeriod = 90LL * stream.timing.pcrPeriodMs;
    service.audioPid = AudioPidOf(stream);
    service.ptsLead = 90LL * stream.timing.leadMs;
    service.entries = stream.pages;
    std::vector<dvbsubgen::TimedSet> sets;
    for (const TimedSpec& set : stream.sets)
        sets.push_back({90000LL * set.second, dvbsubgen::MakeDisplaySet(font.get(), set.spec), set.damage});
    FILE* out = fopen(path.c_str(), "wb");
    if (out == nullptr)
        return false;
    const bool written = dvbsubgen::WriteSubtitleStream(out, service, sets, 90000LL * stream.loopSeconds);
    // The close result is checked as well, so a failed final flush also reports false.
    return fclose(out) == 0 && written;
}

const dvbsubgen::DisplaySetSpec& SetAt(const BitmapStream& stream, int page, int second)
{
    // The first set matching both page and second is returned; none aborts the test program.
    for (const TimedSpec& set : stream.sets)
        if (set.spec.page == page && set.second == second)
            return set.spec;
    fprintf(stderr, "no set of page %d at %d s\n", page, second);
    abort();
}

std::vector<dvbsubgen::PlacedLine> PlacedLinesOf(const dvbsubgen::DisplaySetSpec& spec)
{
    const FontHandle font(dvbsubgen::OpenFont(kFont));
    // The font is reopened on each call; without it there are no lines.
    return font ? dvbsubgen::PlaceLines(font.get(), spec) : std::vector<dvbsubgen::PlacedLine>();
}
