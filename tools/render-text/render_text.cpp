// tezo-render-text: draws text as subtitle lines with the settings' font, size, colours,
// outline and background into a virtual receiver's OSD file, for a person to look at
// (`tezo-box snap ROOT out.png` makes a PNG of it).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "daemon/enigma_status.h"
#include "daemon/settings.h"
#include "daemon/tezo_app.h"
#include "display/charset.h"
#include "display/framebuffer.h"
#include "display/page_layout.h"
#include "display/utf8.h"
#include "platform/fbdev.h"
#include "platform/osd_file.h"
#include "platform/paths.h"

namespace {

struct Options {
    bool wide = false;
    bool keep = false;
    const char* language = nullptr;
    std::vector<std::string> lines;
};

void PrintUsage()
{
    std::fprintf(stderr,
                 "usage: tezo-render-text [--root ROOT] [--wide] [--language CODE] [--keep] TEXT...\n"
                 "Draws the TEXTs (UTF-8) as one subtitle page, a line each (37 characters at most,\n"
                 "as a teletext row), the last one lowest, into ROOT/dev/fb/0 (created when\n"
                 "missing) with the settings of ROOT's Tezo.conf.\n"
                 "--wide uses the 16:9 settings. ASCII characters go through the receiver's own\n"
                 "national table of the Language setting, or of CODE with --language (\"[\" is\n"
                 "\"\xc3\x84\" with ger). --keep draws over the picture instead of erasing it first.\n"
                 "\"<\" and \">\" switch the slant on and off, \"_\" toggles it. ROOT defaults to\n"
                 "$TEZO_ROOT.\n");
}

int ParseOptions(int argc, char** argv, Options* options)
{
    for (int i = 1; i < argc; i++) {
        const std::string arg = argv[i];
        if ((arg == "--root" || arg == "--language") && i + 1 < argc) {
            if (arg == "--root")
                setenv("TEZO_ROOT", argv[++i], 1);
            else
                options->language = argv[++i];
        } else if (arg == "--wide") {
            options->wide = true;
        } else if (arg == "--keep") {
            options->keep = true;
        } else if (arg == "--help" || arg == "-h" || (arg.size() > 1 && arg[0] == '-' && arg[1] == '-')) {
            return -1;
        } else {
            options->lines.push_back(arg);
        }
    }
    return options->lines.empty() ? -1 : 0;
}

int EnsureOsdFile()
{
    const std::string path = RootedPath(TEZO_FB_PATH);
    struct stat status;
    if (stat(path.c_str(), &status) == 0)
        return 0;
    if (CreateOsdFile(path.c_str(), kOsdWidth) == 0)
        return 0;
    std::perror(path.c_str());
    return -1;
}

// Typed text as the box would draw it for a teletext row holding the same ASCII characters.
std::u32string LineText(const std::string& utf8, const char* language)
{
    std::u32string text = CodePointsFromUtf8(utf8);
    const int characterSet = OwnCharacterSet(language);
    for (char32_t& c : text)
        if (c < 0x80)
            c = TeletextCodePoint(characterSet, uint8_t(c));
    return text;
}

// The lowest line sits in the bottom slot; each line above it one slot (two teletext rows) up.
int RowIndexOf(int line, int count)
{
    return 21 - 2 * (count - 1 - line);
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    if (ParseOptions(argc, argv, &options) != 0) {
        PrintUsage();
        return 2;
    }
    SetDefaultSettings(&Settings);
    LoadConfigs();
    if (EnsureOsdFile() != 0)
        return 1;
    if (options.language != nullptr)
        CopySettingText(Settings.Language, sizeof Settings.Language, options.language);
    // The worker's own line drawing, so the picture is what the box would show.
    TezoApp app;
    if (app.display->screen == nullptr) {
        std::fprintf(stderr, "tezo-render-text: no display to draw into\n");
        return 1;
    }
    app.videoFormat = options.wide ? kPictureFormat16x9 : kPictureFormat4x3;
    if (!options.keep) {
        for (int y = 0; y < kScreenHeight; y++)
            app.display->ClearRow(y);
    }
    SubtitlePage page;
    page.count = static_cast<int>(std::min<size_t>(options.lines.size(), kPageRows));
    for (int i = 0; i < page.count; i++) {
        const std::u32string text = LineText(options.lines[i], app.subtitleLanguage).substr(0, kSubtitleTextBytes - 1);
        std::copy(text.begin(), text.end(), page.text[i]);
        page.text[i][text.size()] = 0;
        std::fill(std::begin(page.colours[i]), std::end(page.colours[i]), uint8_t(Settings.TextColor));
        page.rowIndex[i] = RowIndexOf(i, page.count);
    }
    app.DrawSubtitlePage(page);
    return 0;
}
