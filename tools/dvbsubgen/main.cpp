// dvbsubgen: writes a transport stream of DVB bitmap subtitles rendered from text.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/dvbsubgen/display_set.h"
#include "tools/dvbsubgen/stream.h"

namespace {

// Command-line settings that Parse fills. The spec and service start from their own defaults and
// take the flags. Parse converts leadMs and pcrMs into 90 kHz values, and main converts seconds
// and gap.
struct Options {
    const char* output = nullptr;
    const char* font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    dvbsubgen::DisplaySetSpec spec;
    dvbsubgen::SubtitleService service;
    // When set, main passes each showing set's segments through DamageObjects. The clearing sets
    // are never damaged.
    bool damaged = false;
    int seconds = 3;
    // Seconds from a subtitle's clearing set to the next subtitle's showing set.
    int gap = 1;
    int leadMs = 0;
    // Zero means no PCR at all: Parse then sets the service's pcrPid to -1.
    int pcrMs = 500;
    std::vector<std::string> texts;
};

void Usage()
{
    fprintf(stderr,
            "usage: dvbsubgen [-o OUT.ts] [--depth 2|4|8] [--strings 2|4] [--reduced] [--hd] [--top-only]\n"
            "                 [--damaged] [--language LNG] [--type N] [--page N] [--ancillary N]\n"
            "                 [--pid N] [--font FILE] [--seconds N] [--gap G] [--lead MS] [--pcr MS]\n"
            "                 [--audio PID] TEXT...\n"
            "Each TEXT is one subtitle, its lines split at '|', one region each, shown for N seconds\n"
            "(default 3) from the first whole second past the lead on, then cleared, the next G seconds\n"
            "later (default 1). --strings codes shallower pixel strings with sent map tables; --damaged\n"
            "breaks every object. As on air: --lead sends each set MS before its PTS (default 0), --pcr\n"
            "sends the PCR every MS (default 500, 0 for none), --audio adds an MPEG audio stream on PID.\n");
}

// Reads the argument after the flag as a number and moves *i onto it. Returns false only when the
// flag is the last argument. With base 0, strtol takes decimal, 0x hex and leading-0 octal, and
// text that is no number gives 0.
bool Number(int argc, char** argv, int* i, int* value)
{
    if (*i + 1 >= argc)
        return false;
    *value = int(strtol(argv[++*i], nullptr, 0));
    return true;
}

// Returns 0 when the options are usable, 1 for help and 2 for an unknown flag, a missing value or
// a value out of range. main prints the usage for both 1 and 2, but exits with 0 only for 1.
int Parse(int argc, char** argv, Options* o)
{
    // The single descriptor entry is built here and stored in the service only at the end, after
    // the page fix-up below.
    ttxgen::SubtitlingDescriptorEntry entry;
    entry.language = "deu";
    for (int i = 1; i < argc; i++) {
        const char* arg = argv[i];
        bool ok = true;
        // When -o, --font or --language is last, this test fails and the argument falls through to
        // the arg[0] == '-' branch, which rejects it with 2.
        if (!strcmp(arg, "-o") && i + 1 < argc)
            o->output = argv[++i];
        else if (!strcmp(arg, "--font") && i + 1 < argc)
            o->font = argv[++i];
        else if (!strcmp(arg, "--language") && i + 1 < argc)
            entry.language = argv[++i];
        else if (!strcmp(arg, "--depth"))
            ok = Number(argc, argv, &i, &o->spec.depth);
        else if (!strcmp(arg, "--strings"))
            ok = Number(argc, argv, &i, &o->spec.stringBits);
        else if (!strcmp(arg, "--type"))
            ok = Number(argc, argv, &i, &entry.type);
        else if (!strcmp(arg, "--page"))
            ok = Number(argc, argv, &i, &entry.compositionPage);
        else if (!strcmp(arg, "--ancillary"))
            ok = Number(argc, argv, &i, &entry.ancillaryPage);
        else if (!strcmp(arg, "--pid"))
            ok = Number(argc, argv, &i, &o->service.pid);
        else if (!strcmp(arg, "--seconds"))
            ok = Number(argc, argv, &i, &o->seconds);
        else if (!strcmp(arg, "--gap"))
            ok = Number(argc, argv, &i, &o->gap);
        else if (!strcmp(arg, "--lead"))
            ok = Number(argc, argv, &i, &o->leadMs);
        else if (!strcmp(arg, "--pcr"))
            ok = Number(argc, argv, &i, &o->pcrMs);
        else if (!strcmp(arg, "--audio"))
            ok = Number(argc, argv, &i, &o->service.audioPid);
        else if (!strcmp(arg, "--reduced"))
            o->spec.fullRange = false;
        else if (!strcmp(arg, "--hd"))
            o->spec.hd = true;
        else if (!strcmp(arg, "--top-only"))
            o->spec.bottomField = false;
        else if (!strcmp(arg, "--damaged"))
            o->damaged = true;
        else if (!strcmp(arg, "-h") || !strcmp(arg, "--help"))
            return 1;
        else if (arg[0] == '-')
            ok = false;
        else
            o->texts.push_back(arg);
        if (!ok)
            return 2;
    }
    // Checked only after all arguments, so flags may come in any order. At least one TEXT is
    // required.
    const int depth = o->spec.depth;
    if ((depth != 2 && depth != 4 && depth != 8) || o->texts.empty() || o->seconds < 1 || o->gap < 1 || o->leadMs < 0 ||
        o->pcrMs < 0)
        return 2;
    // Milliseconds to 90 kHz ticks: 500 ms becomes 45000.
    o->service.ptsLead = 90LL * o->leadMs;
    o->service.pcrPeriod = 90LL * o->pcrMs;
    if (o->pcrMs == 0)
        o->service.pcrPid = -1;
    // An ancillary page left at 1 follows a changed composition page, so --page 5 alone gives
    // ancillary page 5. An ancillary page other than 1 is kept as given.
    if (entry.ancillaryPage == 1 && entry.compositionPage != 1)
        entry.ancillaryPage = entry.compositionPage;
    // The display sets use the descriptor's composition page, so both name the same page.
    o->spec.page = entry.compositionPage;
    o->service.entries = {entry};
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    Options o;
    const int parsed = Parse(argc, argv, &o);
    if (parsed != 0) {
        Usage();
        return parsed == 1 ? 0 : 2;
    }
    dvbsubgen::Font* font = dvbsubgen::OpenFont(o.font);
    if (!font) {
        fprintf(stderr, "dvbsubgen: cannot open the font %s\n", o.font);
        return 1;
    }
    std::vector<dvbsubgen::TimedSet> sets;
    // Each set takes the next version modulo 16. The version therefore changes at every set,
    // showing or clearing, and wraps from 15 to 0.
    int version = 0;
    // Past the lead, so that the first set goes out at its time rather than all at once at 0.
    const int firstSecond = o.leadMs / 1000 + 1;
    for (size_t t = 0; t < o.texts.size(); t++) {
        // Worked: lead 0, seconds 3, gap 1 gives firstSecond 1, so the texts start at 90000,
        // 450000 and 810000 (1 s, 5 s, 9 s). A lead of 1500 ms moves firstSecond to 2.
        const int64_t start = 90000 * (firstSecond + int64_t(t) * (o.seconds + o.gap));
        dvbsubgen::DisplaySetSpec spec = o.spec;
        spec.version = version++ % 16;
        spec.state = t == 0 ? 2 : 1;  // later sets are acquisition points: a reader may start there
        // The page time-out runs two seconds past the time at which the clearing set is due.
        spec.timeOut = o.seconds + 2;
        spec.regions = dvbsubgen::BottomLines(o.texts[t], spec);
        // Sets are pushed in PTS order, showing set then clearing set, which is the order
        // WriteSubtitleStream needs.
        sets.push_back({start, dvbsubgen::MakeDisplaySet(font, spec)});
        if (o.damaged)
            dvbsubgen::DamageObjects(&sets.back().segments);
        spec.version = version++ % 16;
        // The clearing set keeps the page but has no regions, and its state is 0, the normal case.
        spec.state = 0;
        spec.regions.clear();
        sets.push_back({start + 90000 * o.seconds, dvbsubgen::MakeDisplaySet(font, spec)});
    }
    // The font can be released here because every bitmap is already coded into the segments.
    dvbsubgen::CloseFont(font);
    FILE* out = o.output ? fopen(o.output, "wb") : stdout;
    // stdout is never closed. For a named file, a failed fclose also counts as a failed write.
    if (!out || !dvbsubgen::WriteSubtitleStream(out, o.service, sets) || (o.output && fclose(out) != 0)) {
        fprintf(stderr, "dvbsubgen: cannot write %s\n", o.output ? o.output : "the output");
        return 1;
    }
    return 0;
}
