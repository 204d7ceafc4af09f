// Golden pictures: the start banner and a national, slanted subtitle drawn with the project's
// font, compared index by index with checked-in crops. TEZO_UPDATE_GOLDEN=1 rewrites them.
#include "daemon/version.h"
#include "display/charset.h"
#include "display/framebuffer.h"
#include "display/outlined_text.h"
#include "display/tests/display_fixture.h"
#include "platform/osd_file.h"
#include "tools/png/png_image.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace {

// A screen rectangle: x and y give its top-left corner, width and height its size.
struct Crop {
    int x, y, width, height;
};

// Copies the crop's colour indices and attaches the default OSD colour map. The map's fourth byte
// is inverted for the image, so an entry with 0 there gets 255.
IndexedImage CropOf(const FrameBuffer& fb, const Crop& crop)
{
    IndexedImage image;
    CopyPixels(fb.screen, fb.lineLength, crop.x, crop.y, crop.width, crop.height, &image);
    uint8_t osdMap[256][4];
    DefaultOsdColourMap(osdMap);
    for (int i = 0; i < 256; i++) {
        for (int c = 0; c < 3; c++)
            image.colourMap[i][c] = osdMap[i][c];
        image.colourMap[i][3] = static_cast<uint8_t>(255 - osdMap[i][3]);
    }
    return image;
}

// Counts non-zero pixels outside the crop over every mapped row and the full line length. Ink
// outside the crop would otherwise go unseen by the comparison.
int InkOutside(const FrameBuffer& fb, const Crop& crop)
{
    int count = 0;
    for (int y = 0; y < kScreenHeight; y++)
        for (int x = 0; x < fb.lineLength; x++) {
            const bool inside = x >= crop.x && x < crop.x + crop.width && y >= crop.y && y < crop.y + crop.height;
            count += !inside && fb.screen[y * fb.lineLength + x] != 0;
        }
    return count;
}

void ExpectGolden(const char* name, const FrameBuffer& fb, const Crop& crop)
{
    ASSERT_EQ(0, InkOutside(fb, crop)) << "the crop must hold the whole drawing";
    const IndexedImage actual = CropOf(fb, crop);
    const std::string golden = std::string(TEZO_SOURCE_DIR "/display/tests/golden/") + name + ".png";
    const char* update = std::getenv("TEZO_UPDATE_GOLDEN");
    // Only the exact value "1" rewrites the golden picture, and then the test returns without
    // comparing.
    if (update != nullptr && std::string(update) == "1") {
        ASSERT_EQ(0, WritePng(golden.c_str(), actual));
        std::printf("rewrote %s\n", golden.c_str());
        return;
    }
    IndexedImage expected;
    ASSERT_EQ(0, ReadPng(golden.c_str(), &expected)) << "golden picture " << golden;
    ASSERT_EQ(expected.width, actual.width);
    ASSERT_EQ(expected.height, actual.height);
    int differing = 0;
    // Only pixel indices are compared. A change to the colour map alone does not fail the test.
    for (size_t i = 0; i < actual.pixels.size(); i++)
        differing += actual.pixels[i] != expected.pixels[i];
    if (differing != 0) {
        // On a mismatch, the drawn crop is saved in the build directory as <name>-actual.png so it
        // can be inspected next to the golden picture.
        const std::string saved = std::string(TEZO_BINARY_DIR "/") + name + "-actual.png";
        WritePng(saved.c_str(), actual);
        ADD_FAILURE() << differing << " pixels differ from " << golden << "; drawn picture saved as " << saved;
    }
}

TEST(GoldenPicture, StartBanner)
{
    OpenDisplay display;
    DrawStartBanner(&display.fb, U"Tezo - " TEZO_VERSION);
    ExpectGolden("start-banner", display.fb, {280, 20, 160, 31});
}

TEST(GoldenPicture, NationalAndSlantedLines)
{
    OpenDisplay display;
    FrameBuffer& fb = display.fb;
    const char codes[] = "Gr|~e aus M}nchen: ]berall 20`C";
    char32_t national[sizeof codes];
    // The German own set turns the bracket, brace, bar and tilde codes of this string into
    // national letters, so the first line checks the decoding as well as the drawing.
    DecodeTeletextText(OwnCharacterSet("ger"), codes, national);
    const char32_t* lines[] = {national, U"<Tezo> zeigt _Untertitel_ an"};
    const LineLook look = {24, false, 0, 0, 0, true, 1, 24, 31};
    for (int i = 0; i < 2; i++)
        DrawOutlinedLine(&fb, lines[i], 40, 100 + 35 * i, 680, 0, look);
    // The crop spans 420 x 70 pixels from (30, 75), which must hold both lines drawn at baselines
    // 100 and 135.
    ExpectGolden("national-and-slanted", fb, {30, 75, 420, 70});
}

}  // namespace
