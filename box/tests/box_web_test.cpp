// enigma's web interface and the /box/ control of a running tezo-box: the rows the worker
// reads, credentials (also through wget, as the worker asks), zaps, recording, playback,
// picture format, the menu in the OSD, snapshots and refused requests.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <unistd.h>

#include "box/tests/running_box.h"
#include "platform/osd_file.h"

namespace {

std::string Status(const RunningBox& box)
{
    auto answer = box.Get("/cgi-bin/status", "sunfleck", "vole");
    return answer && answer->status == 200 ? answer->body : "";
}

bool HasLine(const std::string& page, const std::string& line)
{
    return page.find("\n" + line + "\n") != std::string::npos || page.rfind(line + "\n", 0) == 0;
}

std::string Wget(const std::string& url)
{
    FILE* pipe = popen(("wget -q '" + url + "' -O - 2>/dev/null").c_str(), "r");
    std::string out;
    char buffer[256];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    pclose(pipe);
    return out;
}

class BoxWeb : public ::testing::Test {
protected:
    void SetUp() override
    {
        french_ = SamplePath("test-012.ts");
        italian_ = SamplePath("test-018.ts");
        if (french_.empty() || italian_.empty()) {
            if (IsContinuousIntegration())
                FAIL() << "samples missing under CI";
            GTEST_SKIP() << "skipped: broadcast samples test-012.ts and test-018.ts not found";
        }
        box_.reset(new RunningBox(root_, {french_, italian_}));
        ASSERT_TRUE(box_->started()) << box_->Log();
    }
    TestRoot root_;
    std::string french_, italian_;
    std::unique_ptr<RunningBox> box_;
};

TEST_F(BoxWeb, PidListAndStatusRowsOfTheTunedService)
{
    auto pids = box_->Get("/control/zapto?getallpids");
    ASSERT_EQ(200, pids->status);
    EXPECT_TRUE(std::regex_match(pids->body, std::regex("([0-9]+ [a-z]+\n)+"))) << pids->body;
    EXPECT_TRUE(HasLine(pids->body, "1068 vtxt")) << pids->body;

    const std::string status = Status(*box_);
    for (const char* row : {"<tr><td>Recording:</td><td>OFF</td></tr>", "<tr><td>sid:</td><td>0fa6</td></tr>",
                            "<tr><td>tpid:</td><td>042c</td></tr>", "<tr><td>Mode:</td><td>0</td></tr>",
                            "<tr><td>vidformat:<td>4:3</td></tr>"})
        EXPECT_TRUE(HasLine(status, row)) << row << "\n" << status;
    EXPECT_TRUE(
        std::regex_search(status, std::regex("\n<tr><td>Current service reference:</td><td>[^ <]+</td></tr>\n")))
        << status;
}

TEST_F(BoxWeb, CredentialsAreEnforced)
{
    struct {
        const char* login;
        const char* password;
        int status;
    } cases[] = {{"", "", 401}, {"sunfleck", "wrong", 401}, {"other", "vole", 401}, {"sunfleck", "vole", 200}};
    for (const auto& c : cases) {
        for (const char* page : {"/cgi-bin/status", "/cgi-bin/setAudio?language=0x0044&channel=0"}) {
            auto answer = box_->Get(page, c.login, c.password);
            ASSERT_TRUE(answer);
            EXPECT_EQ(c.status, answer->status) << page << " as " << c.login << ":" << c.password;
        }
    }
    // wget sends the URL's credentials only after a challenge, as the worker fetches them.
    const std::string withUser = "http://sunfleck:vole@127.0.0.1:" + std::to_string(box_->port());
    EXPECT_NE(std::string::npos, Wget(withUser + "/cgi-bin/status").find("<tr><td>sid:</td><td>0fa6</td></tr>"));
    EXPECT_EQ("", Wget(box_->Url("/cgi-bin/status")));
    EXPECT_NE(std::string::npos, Wget(box_->Url("/control/zapto?getallpids")).find("1068 vtxt"));
}

TEST_F(BoxWeb, ZapChangesServiceIdTeletextPidAndReference)
{
    const std::string before = Status(*box_);
    auto zap = box_->Post("/box/zap?sid=0x2&mux=1");
    ASSERT_EQ(200, zap->status) << zap->body;
    const std::string after = Status(*box_);
    EXPECT_TRUE(HasLine(after, "<tr><td>sid:</td><td>0002</td></tr>")) << after;
    EXPECT_TRUE(HasLine(after, "<tr><td>tpid:</td><td>0653</td></tr>")) << after;
    std::smatch a, b;
    const std::regex reference("Current service reference:</td><td>([^<]*)<");
    ASSERT_TRUE(std::regex_search(before, b, reference));
    ASSERT_TRUE(std::regex_search(after, a, reference));
    EXPECT_NE(b[1].str(), a[1].str());
    EXPECT_TRUE(HasLine(box_->Get("/control/zapto?getallpids")->body, "1619 vtxt"));
    EXPECT_NE(std::string::npos, box_->Get("/box/state")->body.find("\"sid\":2,"));
}

TEST_F(BoxWeb, RecordingPlaybackAndFormat)
{
    struct Step {
        const char* request;
        std::vector<const char*> rows;
    } steps[] = {
        {"/box/record?action=start", {"<tr><td>Recording:</td><td>ON</td></tr>", "<tr><td>Mode:</td><td>0</td></tr>"}},
        {"/box/zap?sid=1", {"<tr><td>Recording:</td><td>ON</td></tr>", "<tr><td>sid:</td><td>0001</td></tr>"}},
        {"/box/record?action=stop", {"<tr><td>Recording:</td><td>OFF</td></tr>"}},
        // Playing back the recording of 4006: no service id, its teletext PID, mode 2.
        {"/box/playback?action=start",
         {"<tr><td>sid:</td><td>0000</td></tr>", "<tr><td>tpid:</td><td>042c</td></tr>",
          "<tr><td>Mode:</td><td>2</td></tr>"}},
        {"/box/format?aspect=16:9", {"<tr><td>vidformat:<td>16:9</td></tr>", "<tr><td>Mode:</td><td>2</td></tr>"}},
        {"/box/playback?action=stop", {"<tr><td>sid:</td><td>0001</td></tr>", "<tr><td>Mode:</td><td>0</td></tr>"}},
        {"/box/format?aspect=4:3", {"<tr><td>vidformat:<td>4:3</td></tr>"}},
    };
    for (const Step& step : steps) {
        auto answer = box_->Post(step.request);
        ASSERT_EQ(200, answer->status) << step.request << ": " << answer->body;
        const std::string status = Status(*box_);
        for (const char* row : step.rows)
            EXPECT_TRUE(HasLine(status, row)) << step.request << " -> " << row << "\n" << status;
    }
}

TEST_F(BoxWeb, BadRequestsGetAReason)
{
    struct {
        bool post;
        const char* request;
        int status;
    } cases[] = {
        {true, "/box/zap?sid=77", 404},
        {true, "/box/zap?sid=abc", 400},
        {true, "/box/zap", 400},
        {true, "/box/zap?sid=2&mux=0", 404},
        {true, "/box/record?action=stop", 409},
        {true, "/box/record?action=later", 400},
        {true, "/box/playback?action=stop", 409},
        {true, "/box/format?aspect=21:9", 400},
        {true, "/box/menu?action=blink", 400},
        {false, "/box/nothing", 404},
        {false, "/control/zapto", 400},
        {true, "/box/zap?sid=2&mux=4294967297", 400},  // would wrap round to mux 1
        {true, "/box/zap?sid=2&mux=", 400},
        // Whole numbers only: nothing after the digits, no sign, no blank.
        {true, "/box/zap?sid=4006%00junk", 400},
        {true, "/box/zap?sid=4006&mux=0%00", 400},
        {true, "/box/zap?sid=%2B4006", 400},
        {true, "/box/zap?sid=%204006", 400},
        {true, "/box/zap?sid=0x", 400},
        {true, "/box/zap?sid=4006&mux=-0", 400},
        // Changes are POST only.
        {false, "/box/zap?sid=4006", 405},
        {false, "/box/record?action=start", 405},
        {false, "/box/menu?action=show", 405},
        {false, "/box/key?k=ok", 405},
        {false, "/box/plugin?name=x", 405},
    };
    for (const auto& c : cases) {
        auto answer = c.post ? box_->Post(c.request) : box_->Get(c.request);
        ASSERT_TRUE(answer) << c.request;
        EXPECT_EQ(c.status, answer->status) << c.request;
        EXPECT_FALSE(answer->body.empty()) << c.request << " gives no reason";
    }
    for (const char* query : {"language=zz&channel=0", "language=0x44%00x&channel=0", "language=0x44&channel=1%00"}) {
        auto audio = box_->Get(std::string("/cgi-bin/setAudio?") + query, "sunfleck", "vole");
        EXPECT_EQ(400, audio->status) << query;
    }
    EXPECT_EQ(200, box_->Get("/box/state")->status) << "still serving";
    EXPECT_NE(std::string::npos, box_->Get("/box/state")->body.find("\"recording\":false")) << "nothing changed";
}

// A web page in the user's browser reaches 127.0.0.1 with its own Origin, or through a name of
// its own that resolves there (its Host): neither may change the receiver or read it.
TEST_F(BoxWeb, OtherWebPagesCannotDriveTheBox)
{
    const std::string own = "127.0.0.1:" + std::to_string(box_->port());
    const std::string named = "localhost:" + std::to_string(box_->port());
    struct {
        bool post;
        const char* target;
        std::string host, origin;
        int status;
    } cases[] = {
        {true, "/box/zap?sid=4006", own, "http://evil.example", 403},
        {true, "/box/zap?sid=4006", own, "null", 403},
        {true, "/box/zap?sid=4006", own, "http://127.0.0.1:1", 403},
        {true, "/box/zap?sid=4006", "evil.example", "", 403},
        {true, "/box/zap?sid=4006", "evil.example:" + std::to_string(box_->port()), "", 403},
        {true, "/box/plugin?name=Tezo%20Configurator", own, "http://evil.example", 403},
        {true, "/box/key?k=blue", "evil.example", "", 403},
        {true, "/box/record?action=start", own, "https://evil.example", 403},
        {false, "/box/state", "evil.example", "", 403},
        {false, "/box/osd.png", "evil.example", "", 403},
        // The live page's own requests, and tools that send no Origin.
        {true, "/box/zap?sid=4006", own, "http://" + own, 200},
        {true, "/box/zap?sid=4006", named, "http://" + named, 200},
        {true, "/box/zap?sid=4006", own, "", 200},
        {false, "/box/state", own, "", 200},
    };
    for (const auto& c : cases) {
        httplib::Client client("127.0.0.1", box_->port());
        httplib::Headers headers = {{"Host", c.host}};
        if (!c.origin.empty())
            headers.emplace("Origin", c.origin);
        auto answer = c.post ? client.Post(c.target, headers, "", "text/plain") : client.Get(c.target, headers);
        ASSERT_TRUE(answer) << c.target;
        EXPECT_EQ(c.status, answer->status)
            << c.target << " Host " << c.host << " Origin " << c.origin << ": " << answer->body;
    }
    EXPECT_NE(std::string::npos, box_->Get("/box/state")->body.find("\"recording\":false"));
    // enigma's own pages keep their credentials and nothing more.
    httplib::Client client("127.0.0.1", box_->port());
    client.set_basic_auth("sunfleck", "vole");
    EXPECT_EQ(200, client.Get("/cgi-bin/status", {{"Host", "127.0.0.1"}})->status);
    client.set_basic_auth("sunfleck", "wrong");
    EXPECT_EQ(401, client.Get("/cgi-bin/status")->status);
}

TEST_F(BoxWeb, MenuIsDrawnWhereTheWorkerLooksAndShowsInSnapshots)
{
    const std::string osdPath = root_.path() + "/dev/fb/0";
    auto ColumnColours = [&] {
        const std::string osd = ReadWholeFile(osdPath);
        std::vector<uint8_t> colours;
        for (int y = 0; y < kOsdHeight; y++)
            colours.push_back(uint8_t(osd[kOsdHeaderSize + size_t(y) * kOsdWidth + 180]));
        return colours;
    };
    ASSERT_EQ(200, box_->Post("/box/menu?action=show")->status);
    int foreign = 0;
    for (uint8_t c : ColumnColours()) {
        EXPECT_TRUE(c != 24 && c != 26 && c != 31) << "the menu uses a subtitle default colour " << int(c);
        foreign += c != 0;
    }
    EXPECT_GT(foreign, 100) << "the menu covers column 180";

    auto png = box_->Get("/box/osd.png");
    ASSERT_EQ(200, png->status);
    EXPECT_EQ(0, png->body.compare(0, 8, "\x89PNG\r\n\x1a\n"));
    const std::string snap = root_.path() + "/snap.png";
    EXPECT_EQ(0, RunBoxCommand({"snap", root_.path(), snap}, root_.path() + "/snap.log"));
    EXPECT_EQ(png->body, ReadWholeFile(snap)) << "the snapshot tool draws the same picture";

    ASSERT_EQ(200, box_->Post("/box/menu?action=hide")->status);
    for (uint8_t c : ColumnColours())
        ASSERT_EQ(0, c);
    EXPECT_EQ(1, RunBoxCommand({"snap", root_.path() + "/missing", snap}, root_.path() + "/snap.log"));
}

// The OSD file is the user's: cut short while the box runs, or with a header whose sizes lie,
// it is refused with a reason instead of faulting the box or the snapshot tool.
TEST_F(BoxWeb, OsdFileCutShortOrWithLyingSizesIsRefused)
{
    const std::string osdPath = root_.path() + "/dev/fb/0";
    const std::string snap = root_.path() + "/snap.png";
    const off_t whole = off_t(kOsdHeaderSize) + off_t(kOsdWidth) * kOsdHeight;
    ASSERT_EQ(0, truncate(osdPath.c_str(), off_t(kOsdHeaderSize) + 1000));
    for (int i = 0; i < 2; i++) {
        auto png = box_->Get("/box/osd.png");
        ASSERT_TRUE(png);
        EXPECT_EQ(503, png->status);
        EXPECT_NE(std::string::npos, png->body.find("cut short")) << png->body;
        EXPECT_EQ(503, box_->Post("/box/menu?action=show")->status);
    }
    EXPECT_EQ(1, RunBoxCommand({"snap", root_.path(), snap}, root_.path() + "/snap.log"));
    EXPECT_NE(std::string::npos, ReadWholeFile(root_.path() + "/snap.log").find("not an OSD file"));
    ASSERT_EQ(0, truncate(osdPath.c_str(), whole));
    EXPECT_EQ(200, box_->Get("/box/osd.png")->status) << "whole again, the screen is served again";
    EXPECT_EQ(200, box_->Post("/box/menu?action=show")->status);

    // A line length whose product with the height wraps round to the right size in 32 bits.
    TestRoot lying;
    const std::string lyingOsd = lying.path() + "/dev/fb/0";
    ASSERT_EQ(0, RunBoxCommand({"init", lying.path()}, lying.path() + "/init.log"));
    std::string header = ReadWholeFile(lyingOsd);
    const uint32_t lineLength = 67109584;
    ASSERT_EQ(uint32_t(kOsdWidth * kOsdHeight), uint32_t(uint64_t(lineLength) * kOsdHeight));
    for (int b = 0; b < 4; b++)
        header[16 + b] = char(lineLength >> (24 - 8 * b));
    FILE* out = fopen(lyingOsd.c_str(), "r+b");
    ASSERT_NE(nullptr, out);
    fwrite(header.data(), 1, 24, out);
    fclose(out);
    EXPECT_EQ(1, RunBoxCommand({"snap", lying.path(), snap}, lying.path() + "/snap.log"));
    EXPECT_NE(std::string::npos, ReadWholeFile(lying.path() + "/snap.log").find("not an OSD file"));
    EXPECT_EQ(1,
              RunBoxCommand({"run", "--root", lying.path(), "--port", std::to_string(FreeTcpPort()), "--ts", french_},
                            lying.path() + "/run.log"));
    EXPECT_NE(std::string::npos, ReadWholeFile(lying.path() + "/run.log").find("not an OSD file"));
}

}  // namespace
