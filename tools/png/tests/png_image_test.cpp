// Round trips and refusals of the indexed PNG reader and writer.
#include "tools/png/png_image.h"
#include "tests/support/test_root.h"

#include <gtest/gtest.h>
#include <png.h>
#include <string>

namespace {

// Builds a width by height picture whose index at position i is i*37 + i/width, cut to a byte by
// the cast: with width 7, pixel 8 is 8*37 + 1 = 297, stored as 41. Red, green and blue of the
// colour map follow different rules. All entries are opaque unless entry 0 is made see-through,
// which makes WritePng store transparency as well.
IndexedImage Pattern(int width, int height, bool seeThroughZero)
{
    IndexedImage image;
    image.width = width;
    image.height = height;
    for (int i = 0; i < width * height; i++)
        image.pixels.push_back(static_cast<uint8_t>(i * 37 + i / width));
    for (int i = 0; i < 256; i++) {
        image.colourMap[i][0] = static_cast<uint8_t>(i);
        image.colourMap[i][1] = static_cast<uint8_t>(255 - i);
        image.colourMap[i][2] = static_cast<uint8_t>(i * 7);
        image.colourMap[i][3] = 255;
    }
    if (seeThroughZero)
        image.colourMap[0][3] = 0;
    return image;
}

// The ASSERTs on size end only this helper. They keep it from comparing pixels of pictures of
// different sizes. The colour map is checked part by part, so a failure names the entry and the
// part.
void ExpectSame(const IndexedImage& want, const IndexedImage& got)
{
    ASSERT_EQ(want.width, got.width);
    ASSERT_EQ(want.height, got.height);
    EXPECT_EQ(want.pixels, got.pixels);
    for (int i = 0; i < 256; i++)
        for (int c = 0; c < 4; c++)
            ASSERT_EQ(want.colourMap[i][c], got.colourMap[i][c]) << "entry " << i << " part " << c;
}

TEST(PngImage, RoundTripKeepsIndexesAndColourMap)
{
    struct Case {
        const char* name;
        int width, height;
        bool seeThroughZero;
    };
    // One pixel is the smallest picture, 7 columns give an odd row length, and 720 columns give a
    // wide row. Only the last two cases make entry 0 see-through.
    const Case cases[] = {
        {"single pixel", 1, 1, false},
        {"odd width, several rows", 7, 3, true},
        {"full OSD row width", 720, 4, true},
    };
    TestRoot root;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const IndexedImage written = Pattern(c.width, c.height, c.seeThroughZero);
        // Every case writes the same path, so each WritePng replaces the file of the case before.
        const std::string path = root.path() + "/picture.png";
        ASSERT_EQ(0, WritePng(path.c_str(), written));
        IndexedImage read;
        ASSERT_EQ(0, ReadPng(path.c_str(), &read));
        ExpectSame(written, read);
    }
}

TEST(PngImage, WriteRefusesInconsistentPicture)
{
    TestRoot root;
    // The first picture is one pixel short: 15 pixels for 4 by 4. The second is 0 by 0. The third
    // goes to a folder that does not exist.
    IndexedImage image = Pattern(4, 4, false);
    image.pixels.pop_back();
    EXPECT_EQ(-1, WritePng((root.path() + "/short.png").c_str(), image));
    IndexedImage empty;
    EXPECT_EQ(-1, WritePng((root.path() + "/empty.png").c_str(), empty));
    EXPECT_EQ(-1, WritePng((root.path() + "/no/such/folder.png").c_str(), Pattern(2, 2, false)));
}

// A true-colour PNG written through libpng's simplified interface.
void WriteRgbPng(const std::string& path)
{
    // libpng's simplified interface needs the structure zeroed and its version set. PNG_FORMAT_RGB
    // takes 3 bytes a pixel, so 2 by 2 pixels need these 12 bytes. A row stride of 0 lets libpng
    // work the stride out.
    png_image rgb = {};
    rgb.version = PNG_IMAGE_VERSION;
    rgb.width = 2;
    rgb.height = 2;
    rgb.format = PNG_FORMAT_RGB;
    const uint8_t pixels[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // png_image_write_to_file returns nonzero on success. A failing ASSERT here leaves only this
    // helper.
    ASSERT_NE(0, png_image_write_to_file(&rgb, path.c_str(), 0, pixels, 0, nullptr));
}

TEST(PngImage, ReadRefusesWhatIsNotAnIntactPalettePicture)
{
    TestRoot root;
    const std::string good = root.path() + "/good.png";
    ASSERT_EQ(0, WritePng(good.c_str(), Pattern(64, 64, true)));
    const std::string bytes = ReadWholeFile(good);
    // Keeps the first half of the good file's bytes, so the PNG signature is intact but the data
    // stops early.
    root.WriteFile("/truncated.png", bytes.substr(0, bytes.size() / 2));
    root.WriteFile("/text.png", "this is not a picture\n");
    root.WriteFile("/empty.png", "");
    WriteRgbPng(root.path() + "/rgb.png");

    const char* names[] = {"/missing.png", "/truncated.png", "/text.png", "/empty.png", "/rgb.png"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        // The picture is filled beforehand, so the checks below show that a failing ReadPng
        // empties it rather than leaving it as it was.
        IndexedImage image = Pattern(3, 3, false);
        EXPECT_EQ(-1, ReadPng((root.path() + name).c_str(), &image));
        EXPECT_EQ(0, image.width);
        EXPECT_TRUE(image.pixels.empty());
    }
}

TEST(PngImage, CopyPixelsCutsARectangleOutOfAStridedScreen)
{
    const int stride = 10;
    // Each byte holds its own offset, so pixel (x, y) holds y*10 + x.
    uint8_t screen[stride * 4];
    for (int i = 0; i < stride * 4; i++)
        screen[i] = static_cast<uint8_t>(i);
    IndexedImage crop;
    // The rectangle starts at (2, 1) and is 3 wide and 2 tall, so it covers offsets 12 to 14 and
    // 22 to 24.
    CopyPixels(screen, stride, 2, 1, 3, 2, &crop);
    EXPECT_EQ(3, crop.width);
    EXPECT_EQ(2, crop.height);
    EXPECT_EQ((std::vector<uint8_t>{12, 13, 14, 22, 23, 24}), crop.pixels);
}

}  // namespace
