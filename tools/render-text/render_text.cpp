// tezo-render-text: draws text as subtitle lines with the settings' font, size, colours,
// outline and background into a virtual receiver's OSD file, for a person to look at
// (`tezo-box snap ROOT out.png` makes a PNG of it).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "daemon/settings.h"
#include "display/charset.h"
#include "display/framebuffer.h"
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
                 "Draws each TEXT as one subtitle line, the last one lowest, into ROOT/dev/fb/0\n"
                 "(created when missing) with the settings of ROOT's Tezo.conf. --wide uses the\n"
                 "16:9 settings, --language the national characters of CODE instead of the\n"
                 "Language setting, --keep draws over the picture instead of erasing it first.\n"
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

struct LineStyle {
    int size;
    int glyphHeight;
    int descent;
    int pitch;
    int lowestBaseline;
};

LineStyle MeasureStyle(FrameBuffer* display, bool wide, const char* language)
{
    LineStyle style;
    style.size = wide ? Settings.WideFontSize : Settings.FontSize;
    char metricText[] = "[]|{}\\yYjJ";
    ApplyNationalCharset(language, metricText);
    int width;
    display->MeasureText(style.size, metricText, &width, &style.glyphHeight, &style.descent);
    style.pitch = style.glyphHeight + style.descent + (wide ? Settings.WideRowSpace : Settings.RowSpace);
    style.lowestBaseline = (wide ? Settings.WideStartYPos : Settings.StartYPos) + 530;
    return style;
}

// Background box, outline and text, in the order and at the offsets the worker uses.
void DrawLine(FrameBuffer* display, const char* text, int baseline, const LineStyle& style)
{
    int x = Settings.StartXPos + 90;
    int avail = kScreenWidth - x;
    int width, tallest, deepest;
    display->MeasureText(style.size, text, &width, &tallest, &deepest);
    if (Settings.CenterText == 1) {
        x = (kScreenWidth - width) / 2 + 1;
        avail = kScreenWidth;
    }
    if (Settings.UseBackground == 1 || Settings.UseBackground == 2)
        display->FillRect(x - style.descent / 2, baseline - style.glyphHeight, width + style.descent,
                          style.glyphHeight + style.descent, Settings.BackgroundColor);
    if (Settings.UseBackground != 1) {
        const int s = Settings.OutlineSize;
        const int offsets[8][2] = {{-s, -s}, {-s, s}, {s, -s}, {s, s}, {s, 0}, {-s, 0}, {0, s}, {0, -s}};
        for (int i = 0; i < (s >= 2 ? 8 : 4); i++)
            display->DrawText(text, x + offsets[i][0], baseline + offsets[i][1], avail, style.size,
                              Settings.OutlineColor);
    }
    display->DrawText(text, x, baseline, avail, style.size, Settings.TextColor);
}

} // namespace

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
    FrameBuffer display;
    display.Open(Settings.Font);
    if (display.screen == nullptr) {
        std::fprintf(stderr, "tezo-render-text: no display to draw into\n");
        return 1;
    }
    const char* language = options.language != nullptr ? options.language : Settings.Language;
    const LineStyle style = MeasureStyle(&display, options.wide, language);
    if (!options.keep) {
        for (int y = 0; y < kScreenHeight; y++)
            display.ClearRow(y);
    }
    const int count = static_cast<int>(options.lines.size());
    for (int i = 0; i < count; i++) {
        std::vector<char> text(options.lines[i].begin(), options.lines[i].end());
        text.push_back('\0');
        ApplyNationalCharset(language, text.data());
        DrawLine(&display, text.data(), style.lowestBaseline - (count - 1 - i) * style.pitch, style);
    }
    display.Close();
    return 0;
}
