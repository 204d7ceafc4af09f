// The renderer's test fixture.
#include "display/tests/renderer_fixture.h"

#include <cstring>

#include "daemon/settings.h"
#include "display/framebuffer.h"
#include "platform/osd_file.h"
#include "teletext/acquisition.h"
#include "tests/support/process.h"

void SetRow(PageRows rows, int teletextRow, const std::string& layout)
{
    // Each row is 40 bytes, with teletext row 1 at offset 0. Characters past 40 are dropped. D, S
    // and E become the control bytes 0x0D, 0x0B and 0x0A; every other character is stored as it
    // is.
    uint8_t* row = rows + (teletextRow - 1) * 40;
    for (size_t i = 0; i < layout.size() && i < 40; i++)
        row[i] = layout[i] == 'D' ? 0x0D : layout[i] == 'S' ? 0x0B : layout[i] == 'E' ? 0x0A : uint8_t(layout[i]);
}

void PutPage(int page, int subPage, const PageRows rows)
{
    // The magazine is the page number's top bits; for example, 0x888 >> 8 = 8.
    const int magazine = page >> 8;
    currentPage[magazine] = page;
    currentSubPage[magazine] = subPage;
    AllocPage(magazine);
    StorePage(page, subPage, rows);
}

void Renderer::SetUp()
{
    root_.MakeDirs("/dev/fb");
    ASSERT_EQ(CreateOsdFile(root_.Path("/dev/fb/0").c_str(), 768), 0);
    root_.WriteFile("/share/fonts/pakenham.ttf", ReadWholeFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
    SetDefaultSettings(&Settings);
    Restart();
    memset(rows_, ' ', sizeof rows_);
}

void Renderer::TearDown()
{
    // Whatever the teardown writes to stderr is captured and thrown away, so it stays out of the
    // test output.
    testing::internal::CaptureStderr();
    app_.reset();
    ResetReception();
    testing::internal::GetCapturedStderr();
}

void Renderer::Restart()
{
    testing::internal::CaptureStderr();
    // The old object and the reception state are reset before the new object is built, and the new
    // object's log is kept in log_.
    app_.reset();
    ResetReception();
    app_.reset(new TezoApp);
    log_ = testing::internal::GetCapturedStderr();
    ASSERT_NE(app_->display->screen, nullptr);
    selectedPage = kRendererPage;
    displayedSubPage = 0;
}

int Renderer::ShowPage()
{
    PutPage(kRendererPage, 0, rows_);
    app_->CaptureSubtitlePage();
    return app_->RenderStep();
}

int Renderer::CountColour(int colour, int top, int bottom) const
{
    const FrameBuffer* fb = app_->display;
    int count = 0;
    // Only rows 0 to 575 and columns 0 to 719 are counted, read at the frame buffer's lineLength
    // stride.
    for (int y = top < 0 ? 0 : top; y <= bottom && y < 576; y++)
        for (int x = 0; x < 720; x++)
            count += fb->screen[y * fb->lineLength + x] == colour;
    return count;
}

int Renderer::Pitch() const
{
    // The pitch at the 4:3 set size, without any shrinking.
    return app_->normalMetrics.glyphHeight + app_->normalMetrics.descent + Settings.RowSpace;
}

std::set<int> Renderer::Colours() const
{
    const FrameBuffer* fb = app_->display;
    std::set<int> colours;
    for (int y = 0; y < 576; y++)
        for (int x = 0; x < 720; x++)
            colours.insert(fb->screen[y * fb->lineLength + x]);
    return colours;
}
