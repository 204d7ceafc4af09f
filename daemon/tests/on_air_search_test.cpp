// Subtitle pages found on air: a stream whose tables announce no page for the wanted language
// (no announcement, a wrong one, "und") while it sends subtitle pages, through the table scan,
// the page choice and the reading thread on a stand-in demultiplexer.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "daemon/settings.h"
#include "daemon/tezo_app.h"
#include "platform/demux.h"
#include "teletext/acquisition.h"
#include "teletext/page_store.h"
#include "tests/support/fake_demux.h"
#include "tests/support/process.h"
#include "tests/support/test_root.h"
#include "tools/ttxgen/transport.h"

namespace {

using Bytes = std::vector<uint8_t>;

const int kService = 0xFA6;
const int kPmtPid = 0x100;
const int kPid = 0x42C;
const int kDvbPid = 0x42D;
const int kGerman = 1, kSwedish = 2, kItalian = 3;
// Sent after every page of a case: once it is filed, every page before it is in the store.
const int kLastPage = 0x1A0;

struct PageOnAir {
    int page;
    bool subtitle;   // C6
    bool newsflash;  // C5
    int national;
    bool boxed;  // the row as subtitles are sent, else plain text
};

const PageOnAir kSwedishSubtitles = {0x691, true, false, kSwedish, true};

Bytes Unit(const ttxgen::Packet& packet)
{
    return ttxgen::MakeDataUnit(packet);
}

// Each page: header and one row; then a time-filling header in every magazine, so the pages
// are complete, and the last page.
std::vector<Bytes> Blocks(const std::vector<PageOnAir>& pages)
{
    std::vector<Bytes> units;
    for (const PageOnAir& p : pages) {
        ttxgen::HeaderSpec header;
        header.page = p.page;
        header.subtitle = p.subtitle;
        header.newsflash = p.newsflash;
        header.national = p.national;
        units.push_back(Unit(ttxgen::MakeHeader(header)));
        const std::string text = "Hej d{ " + std::to_string(p.page);
        const Bytes bytes(text.begin(), text.end());
        units.push_back(Unit(ttxgen::MakeRow(p.page >> 8, 22, p.boxed ? ttxgen::SubtitleRowBytes(bytes) : bytes)));
    }
    for (int magazine = 1; magazine <= 8; magazine++) {
        ttxgen::HeaderSpec filling;
        filling.page = magazine << 8 | 0xFF;
        units.push_back(Unit(ttxgen::MakeHeader(filling)));
    }
    ttxgen::HeaderSpec last;
    last.page = kLastPage;
    units.push_back(Unit(ttxgen::MakeHeader(last)));

    const Bytes pes = ttxgen::MakeTeletextPes(units, 0);
    std::vector<Bytes> blocks;
    for (size_t at = 0; at < pes.size(); at += 184)
        blocks.emplace_back(pes.begin() + long(at), pes.begin() + long(at + 184));
    return blocks;
}

enum Chosen { kNone, kFirst, kSecond };

struct OnAirCase {
    const char* name;
    Bytes announcement;  // descriptors of the teletext stream in the PMT
    std::vector<PageOnAir> pages;
    const char* language;
    const char* secondLanguage;
    int useOnAirPages;
    int page;  // -1: none taken
    Chosen chosen;
    std::vector<ttxgen::SubtitlingDescriptorEntry> dvbSubtitles = {};  // a DVB subtitle stream's entries
    int useDvbSubtitles = 1;
};

const Bytes kUnd888 = ttxgen::MakeTeletextDescriptor({{"und", 2, 0x888}});
const Bytes kEng778 = ttxgen::MakeTeletextDescriptor({{"eng", 2, 0x778}});

class OnAirSearchTest : public testing::Test {
protected:
    void SetUp() override { root_.MakeDirs("/dev/dvb/card0"); }
    void TearDown() override { Stop(); }

    // The next case comes with a demultiplexer of its own.
    void Stop()
    {
        app_.StopRenderThread();
        app_.dvbSubtitle = DvbSubtitleChoice{};
        if (demuxFd != -1)
            DemuxClose(demuxFd);
        demuxFd = -1;
        demux_.reset();
    }

    // The service's tables are scanned and the page chosen as after a zap; the search starts
    // when nothing was chosen. Returns the search's result once every page is in the store.
    int Run(const OnAirCase& c)
    {
        SetDefaultSettings(&Settings);
        CopySettingText(Settings.Language, sizeof Settings.Language, c.language);
        CopySettingText(Settings.SecondLanguage, sizeof Settings.SecondLanguage, c.secondLanguage);
        Settings.UseOnAirPages = c.useOnAirPages;
        Settings.UseDvbSubtitles = c.useDvbSubtitles;
        app_.subtitleLanguage = Settings.Language;
        std::vector<ttxgen::ElementaryStream> streams = {{0x06, kPid, c.announcement}};
        if (!c.dvbSubtitles.empty())
            streams.push_back({0x06, kDvbPid, ttxgen::MakeSubtitlingDescriptor(c.dvbSubtitles)});
        demux_.reset(new FakeDemux(root_, {{0x00, ttxgen::MakeProgramAssociation({{kService, kPmtPid}})},
                                           {kPmtPid, ttxgen::MakeProgramMap(kService, streams)}}));
        demux_->PlayOnPesFilter(Blocks(c.pages));

        testing::internal::CaptureStderr();
        app_.ScanTables();
        int page = -1, pid = kPid;
        app_.SelectSubtitle(kService, &page, &pid);
        EXPECT_EQ(page, -1);
        app_.StartOnAirSearch(pid, kService);
        if (c.useOnAirPages == 1) {
            EXPECT_TRUE(WaitUntil([] { return HasPage(kLastPage, 0); }, 10000));
        }
        const int found = app_.FollowOnAirPages();
        log_ = testing::internal::GetCapturedStderr();
        return found;
    }

    TestRoot root_;
    std::unique_ptr<FakeDemux> demux_;
    TezoApp app_;
    std::string log_;
};

TEST_F(OnAirSearchTest, TakesTheSubtitlePageInTheWantedLanguage)
{
    const OnAirCase cases[] = {
        {"announced und 888, Swedish subtitles on 691", kUnd888, {kSwedishSubtitles}, "swe", "", 1, 0x691, kFirst},
        {"announced eng 778, never sent", kEng778, {kSwedishSubtitles}, "swe", "", 1, 0x691, kFirst},
        {"no announcement at all", {}, {kSwedishSubtitles}, "swe", "", 1, 0x691, kFirst},
        {"German on 691 and Swedish on 692, Swedish wanted",
         kUnd888,
         {{0x691, true, false, kGerman, true}, {0x692, true, false, kSwedish, true}},
         "swe",
         "",
         1,
         0x692,
         kFirst},
        {"Italian, a language without a table of its own: the option of the standard",
         kUnd888,
         {{0x691, true, false, kGerman, true}, {0x692, true, false, kItalian, true}},
         "ita",
         "",
         1,
         0x692,
         kFirst},
        {"the second language", kUnd888, {{0x691, true, false, kGerman, true}}, "swe", "ger", 1, 0x691, kSecond},
        {"a subtitle page in another language is not taken",
         kUnd888,
         {{0x691, true, false, kGerman, true}},
         "swe",
         "",
         1,
         -1,
         kNone},
        {"boxed text without the subtitle flag is not taken",
         kUnd888,
         {{0x691, false, false, kSwedish, true}},
         "swe",
         "",
         1,
         -1,
         kNone},
        {"a boxed newsflash is not taken", kUnd888, {{0x691, false, true, kSwedish, true}}, "swe", "", 1, -1, kNone},
        {"a subtitle page without subtitle rows is not taken",
         kUnd888,
         {{0x691, true, false, kSwedish, false}},
         "swe",
         "",
         1,
         -1,
         kNone},
        {"UseOnAirPages 0: no search", kUnd888, {kSwedishSubtitles}, "swe", "", 0, -1, kNone},
    };
    for (const OnAirCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Run(c), c.page);
        const char* language = c.chosen == kSecond ? Settings.SecondLanguage : Settings.Language;
        EXPECT_EQ(app_.subtitleLanguage, language);
        if (c.page != -1) {
            const std::string found = "TezoApp: Found subtitle page " +
                                      std::to_string(c.page / 256 * 100 + c.page / 16 % 16 * 10 + c.page % 16) +
                                      " on air for " + language + "\n";
            EXPECT_NE(log_.find(found + "TezoApp: Restart filters...\n"), std::string::npos) << log_;
            EXPECT_TRUE(app_.renderRunning);
            EXPECT_EQ(selectedPage, c.page);
        } else {
            EXPECT_EQ(log_.find("on air"), std::string::npos) << log_;
            EXPECT_FALSE(app_.renderRunning);
            EXPECT_EQ(receiving, c.useOnAirPages);
        }
        Stop();
    }
}

// Ten seconds without a page are told once; the search goes on, and a change ends it.
TEST_F(OnAirSearchTest, NothingOnAirIsToldOnceAndTheSearchGoesOn)
{
    ASSERT_EQ(Run({"German only", kUnd888, {{0x691, true, false, kGerman, true}}, "swe", "", 1, -1, kNone}), -1);
    app_.onAirSinceMs -= 10000;
    testing::internal::CaptureStderr();
    EXPECT_EQ(app_.FollowOnAirPages(), -1);
    EXPECT_EQ(app_.FollowOnAirPages(), -1);
    const std::string log = testing::internal::GetCapturedStderr();
    const std::string told = "TezoApp: No subtitle page on air\n";
    const size_t first = log.find(told);
    EXPECT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find(told, first + 1), std::string::npos) << log;
    EXPECT_EQ(app_.output, kOutputOnAirSearch);
    EXPECT_EQ(receiving, 1);

    app_.StopRenderThread();
    EXPECT_EQ(app_.output, kOutputNothing);
    EXPECT_EQ(receiving, 0);
}

// With UseDvbSubtitles 1, a DVB subtitle in the language takes over once the search has been
// told to find nothing; with 0 the search goes on.
TEST_F(OnAirSearchTest, DvbSubtitlesTakeOverWhenNothingIsFoundOnAir)
{
    for (const int useDvbSubtitles : {1, 0}) {
        SCOPED_TRACE(useDvbSubtitles);
        const bool takesOver = useDvbSubtitles == 1;
        OnAirCase c = {
            "German only",         kUnd888,        {{0x691, true, false, kGerman, true}}, "swe", "", 1, -1, kNone,
            {{"swe", 0x10, 3, 3}}, useDvbSubtitles};
        ASSERT_EQ(Run(c), -1);
        app_.onAirSinceMs -= 10000;
        testing::internal::CaptureStderr();
        EXPECT_EQ(app_.FollowOnAirPages(), -1);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find("TezoApp: No subtitle page on air\n"), std::string::npos) << log;
        EXPECT_EQ(
            log.find("TezoApp: Match Language...found a DVB subtitle [pid: 1069(42d), page: 3]\n") != std::string::npos,
            takesOver)
            << log;
        EXPECT_EQ(app_.dvbSubtitle.pid, takesOver ? kDvbPid : 0);
        EXPECT_EQ(app_.output, takesOver ? kOutputDvbSubtitles : kOutputOnAirSearch);
        EXPECT_EQ(receiving, takesOver ? 0 : 1) << "the search's reading ends when DVB subtitles take over";
        EXPECT_EQ(app_.renderRunning, takesOver);
        Stop();
    }
}

}  // namespace
