// The expected OSD of a DVB subtitle set and its comparison with the screen.
#include "tests/e2e/dvb_ink.h"

#include <algorithm>
#include <sstream>

#include "platform/osd_file.h"
#include "tests/e2e/dvb_streams.h"

namespace {

enum : uint8_t { kBlank, kLit, kEither };
// Opacity above which a colour is certainly drawn: well past half, where the renderer's
// threshold lies, and below the generator's highest levels.
const int kStrongInk = 160;

// The opacity of every display pixel.
std::vector<uint8_t> DisplayOpacity(const dvbsubgen::DisplaySetSpec& spec, int width, int height)
{
    std::vector<uint8_t> opacity(size_t(width) * height, 0);
    for (const dvbsubgen::PlacedLine& line : PlacedLinesOf(spec)) {
        for (int row = 0; row < line.codes.height; row++) {
            for (int column = 0; column < line.codes.width; column++) {
                const int x = line.x + column, y = line.y + row;
                if (x >= 0 && x < width && y >= 0 && y < height)
                    opacity[size_t(y) * width + x] = uint8_t(
                        dvbsubgen::CodeOpacity(spec, line.codes.pixels[size_t(row) * line.codes.width + column]));
            }
        }
    }
    return opacity;
}

}  // namespace

InkExpectation ExpectInk(const dvbsubgen::DisplaySetSpec& spec)
{
    const int width = spec.hd ? 1920 : 720, height = spec.hd ? 1080 : 576;
    const std::vector<uint8_t> opacity = DisplayOpacity(spec, width, height);
    InkExpectation ink;
    ink.rule.resize(size_t(kOsdWidth) * kOsdHeight);
    // A scaled region's size is rounded to whole screen pixels, so its pixels may be taken from
    // up to one display pixel beside those a screen pixel covers.
    const int marginX = width == kOsdWidth ? 0 : 1, marginY = height == kOsdHeight ? 0 : 1;
    for (int y = 0; y < kOsdHeight; y++) {
        const int top = std::max(y * height / kOsdHeight - marginY, 0);
        const int bottom = std::min(((y + 1) * height + kOsdHeight - 1) / kOsdHeight + marginY, height);
        for (int x = 0; x < kOsdWidth; x++) {
            const int left = std::max(x * width / kOsdWidth - marginX, 0);
            const int right = std::min(((x + 1) * width + kOsdWidth - 1) / kOsdWidth + marginX, width);
            int least = 255, most = 0;
            for (int v = top; v < bottom; v++) {
                for (int u = left; u < right; u++) {
                    least = std::min<int>(least, opacity[size_t(v) * width + u]);
                    most = std::max<int>(most, opacity[size_t(v) * width + u]);
                }
            }
            uint8_t& rule = ink.rule[size_t(y) * kOsdWidth + x];
            rule = least >= kStrongInk ? kLit : most == 0 ? kBlank : kEither;
            ink.litPixels += rule == kLit;
        }
    }
    return ink;
}

std::string CheckInk(const OsdPicture& picture, const InkExpectation& ink, int litColour)
{
    long missing = 0, stray = 0, foreign = 0;
    for (int y = 0; y < kOsdHeight; y++) {
        for (int x = 0; x < kOsdWidth; x++) {
            const uint8_t pixel = picture.At(x, y);
            const uint8_t rule = ink.rule[size_t(y) * kOsdWidth + x];
            if (pixel != 0 && pixel != litColour)
                foreign++;
            else if (rule == kLit && pixel == 0)
                missing++;
            else if (rule == kBlank && pixel != 0)
                stray++;
        }
    }
    if (missing == 0 && stray == 0 && foreign == 0 && ink.litPixels > 0)
        return "";
    std::ostringstream problem;
    problem << missing << " of " << ink.litPixels << " inked pixels unlit, " << stray << " lit without ink, " << foreign
            << " in other colours than " << litColour;
    return problem.str();
}
