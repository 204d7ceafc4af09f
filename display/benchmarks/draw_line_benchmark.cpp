// Cost of one subtitle line as the renderer draws it: background box, eight outline passes
// and the text, 37 characters at the default font size, with glyphs from the cache.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "display/framebuffer.h"
#include "display/outlined_text.h"
#include "platform/osd_file.h"

namespace {

const char* const kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char32_t kLine[] = U"Il est parti sans rien dire a Pierre.";
static_assert(sizeof kLine / sizeof kLine[0] - 1 == 37, "a full teletext subtitle row");

// A private receiver root with the font and an OSD file, removed at the end.
class BenchRoot {
public:
    BenchRoot()
    {
        char pattern[] = "/tmp/tezo-bench-XXXXXX";
        path_ = mkdtemp(pattern);
        std::filesystem::create_directories(path_ + "/dev/fb");
        std::filesystem::create_directories(path_ + "/share/fonts");
        std::filesystem::create_symlink(kFont, path_ + "/share/fonts/pakenham.ttf");
        CreateOsdFile((path_ + "/dev/fb/0").c_str(), kOsdWidth);
        setenv("TEZO_ROOT", path_.c_str(), 1);
    }
    ~BenchRoot() { std::filesystem::remove_all(path_); }

private:
    std::string path_;
};

void DrawCentredLine(FrameBuffer& fb, int size)
{
    int width, tallest, deepest;
    fb.MeasureText(size, kLine, &width, &tallest, &deepest);
    const LineLook look = {size, true, tallest, deepest, 26, true, 2, 24, 31};
    DrawOutlinedLine(&fb, kLine, (kScreenWidth - width) / 2 + 1, 530, kScreenWidth, width, look);
}

void BM_SubtitleLineOutlinedOnBox(benchmark::State& state)
{
    BenchRoot root;
    FrameBuffer fb;
    fb.Open("/share/fonts/pakenham.ttf");
    if (fb.screen == nullptr) {
        state.SkipWithError("display did not open");
        return;
    }
    const int size = static_cast<int>(state.range(0));
    DrawCentredLine(fb, size);  // fills the glyph cache
    for (auto _ : state) {
        DrawCentredLine(fb, size);
        benchmark::ClobberMemory();
    }
    state.SetLabel("9 DrawText + 1 FillRect, 37 characters");
}

}  // namespace

BENCHMARK(BM_SubtitleLineOutlinedOnBox)->Arg(46)->Arg(34)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
