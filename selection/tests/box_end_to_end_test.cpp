// The probe, the table scan and the audio switch against the virtual receiver as a real
// process: its web interface through wget and its demultiplexer through the device socket.
#include <gtest/gtest.h>

#include <cstdio>
#include <sys/wait.h>

#include "daemon/enigma_status.h"
#include "daemon/settings.h"
#include "daemon/status_probe.h"
#include "daemon/tezo_app.h"
#include "platform/web_request.h"
#include "tests/support/process.h"
#include "tests/support/test_root.h"

namespace {

// Credentials that a shell command line or a URL would break on.
const char kLogin[] = "we ird@x";
const char kPassword[] = "p:w/d';$(x)\"";

// Each test gets a fresh box process in its own TestRoot, fed the two sample streams, and an app
// whose global Settings point at that box's port and credentials.
class BoxEndToEndTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The macro yields the path variables `french` and `italian` that go to the box as `--ts`
        // below. The tests expect the French service 4006 on PID 1068 to be tuned when the box
        // starts.
        TEZO_REQUIRE_SAMPLE(french, "test-012.ts");
        TEZO_REQUIRE_SAMPLE(italian, "test-018.ts");
        int status = -1;
        // `init` must finish with status 0 before `run` starts in the same root. It gets 30000 ms,
        // and on failure its log is printed.
        const pid_t init = SpawnProcess({TEZO_BOX, "init", root_.path()}, {}, root_.Path("/init.log"));
        ASSERT_TRUE(WaitForExit(init, 30000, &status));
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadWholeFile(root_.Path("/init.log"));
        // The same port is handed to the box and written into Settings.WebPort, so the app's
        // requests reach this box and no other.
        port_ = FreeTcpPort();
        // The same strings in kLogin and kPassword go to the box on its command line and to the
        // app through Settings. A login or audio switch therefore only succeeds if the app carries
        // them to the box unchanged.
        box_ = SpawnProcess({TEZO_BOX, "run", "--root", root_.path(), "--port", std::to_string(port_), "--ts", french,
                             "--ts", italian, "--login", kLogin, "--password", kPassword},
                            {}, root_.Path("/box.log"));
        // Settings is shared by every test, so it is reset here. Without this, one test's change,
        // such as a wrong password, would carry into the next.
        SetDefaultSettings(&Settings);
        Settings.WebPort = port_;
        CopySettingText(Settings.WebLogin, sizeof Settings.WebLogin, kLogin);
        CopySettingText(Settings.WebPassword, sizeof Settings.WebPassword, kPassword);
        // Polls for up to 30000 ms until GetAllPids stops returning -1. Probes made before that
        // point could fail only because the box is still starting.
        ASSERT_TRUE(WaitUntil(
            [] {
                int teletextPid = -1, firstNumber = -1;
                return GetAllPids(&teletextPid, &firstNumber) != -1;
            },
            30000))
            << ReadWholeFile(root_.Path("/box.log"));
        // The remembered last values are set to -2, which no probe reports; the probe reports -1
        // when it finds nothing. This way the first probe of every test counts as a change.
        lastTeletextPid = lastServiceId = lastMode = -2;
        lastVideoFormat = kPictureFormat4x3;
        lastServiceRef[0] = '\0';
        // With mode at -1, the first probe's write of mode 0 is visible to the test.
        app_.mode = -1;
        app_.recording = 0;
        app_.videoFormat = kPictureFormat4x3;
    }

    void TearDown() override
    {
        // `box_` is only positive after SetUp reached the spawn.
        if (box_ > 0)
            StopProcess(box_);
    }

    // A control request of the box (a POST, as the box takes changes); its state as JSON.
    std::string Control(const std::string& pathAndQuery)
    {
        // An empty `--post-data=` makes wget send a POST with no body. The URL is single-quoted so
        // that `&` in the query is not taken by the shell; `pathAndQuery` must therefore hold no
        // single quote. No login is sent.
        const std::string command =
            "wget -q -O - --post-data= 'http://127.0.0.1:" + std::to_string(port_) + pathAndQuery + "'";
        FILE* pipe = popen(command.c_str(), "r");
        std::string answer;
        char buffer[512];
        // Reads until end of file. If popen fails, the answer stays empty, and a caller's `find`
        // on it fails.
        for (size_t n; pipe != nullptr && (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            answer.append(buffer, n);
        if (pipe != nullptr)
            pclose(pipe);
        return answer;
    }

    // The box's state as JSON.
    std::string State()
    {
        std::string answer;
        // The result of FetchWebAnswer is not checked. Callers print the answer when their search
        // in it fails.
        FetchWebAnswer("http://127.0.0.1:" + std::to_string(port_) + "/box/state", &answer);
        return answer;
    }

    // Captures stderr around GetStatus so a test can compare the exact log line of a single probe.
    // The tests expect 1 when something changed since the last probe and 0 when nothing did.
    int Probe(int* teletextPid, int* serviceId)
    {
        testing::internal::CaptureStderr();
        const int result = app_.GetStatus(teletextPid, serviceId, &app_.mode);
        probeLog_ = testing::internal::GetCapturedStderr();
        return result;
    }

    TestRoot root_;
    int port_ = 0;
    pid_t box_ = -1;
    TezoApp app_;
    std::string probeLog_;
};

// The first probe reports the start service and a repeat reports nothing new. After that, each
// control request must produce exactly one change.
TEST_F(BoxEndToEndTest, ProbeFollowsZapsRecordingsAndPictureFormat)
{
    int pid, sid;
    EXPECT_EQ(Probe(&pid, &sid), 1);
    EXPECT_EQ(pid, 1068);
    EXPECT_EQ(sid, 4006);
    EXPECT_EQ(app_.mode, 0);
    EXPECT_EQ(Probe(&pid, &sid), 0) << probeLog_;

    // The zap answer is the box's state as JSON, so finding `"sid":2` confirms the box tuned
    // service 2 on mux 1 before the probe runs.
    ASSERT_NE(Control("/box/zap?sid=2&mux=1").find("\"sid\":2"), std::string::npos);
    EXPECT_EQ(Probe(&pid, &sid), 1);
    EXPECT_EQ(pid, 1619);
    EXPECT_EQ(sid, 2);
    EXPECT_EQ(Probe(&pid, &sid), 0) << probeLog_;

    Control("/box/record?action=start");
    EXPECT_EQ(Probe(&pid, &sid), 1);
    EXPECT_EQ(app_.recording, 1);
    EXPECT_EQ(probeLog_, "TezoApp: Started recording...\n");

    // The log reports the new format as `16` for the 16:9 aspect.
    Control("/box/format?aspect=16:9");
    EXPECT_EQ(Probe(&pid, &sid), 1);
    EXPECT_EQ(app_.videoFormat, kPictureFormat16x9);
    EXPECT_EQ(probeLog_, "TezoApp: Changed to video format: 16\n");
}

TEST_F(BoxEndToEndTest, WrongCredentialsLeaveTheRowsMissing)
{
    // The box still expects kPassword, so every request from the app is refused.
    CopySettingText(Settings.WebPassword, sizeof Settings.WebPassword, "vole");
    int pid, sid;
    // The first such page is a change; the same page again is none.
    for (int probe = 0; probe < 2; probe++) {
        // The first probe returns 1 because SetUp left the last values at -2 and the probe now
        // gives -1. The second probe gives -1 again, which is no change.
        EXPECT_EQ(Probe(&pid, &sid), probe == 0 ? 1 : 0);
        EXPECT_EQ(pid, -1);
        EXPECT_EQ(sid, -1);
        EXPECT_EQ(probeLog_, "");
    }
}

TEST_F(BoxEndToEndTest, AudioSwitchReachesTheBoxWithTheCredentials)
{
    // The line's fields are service fa6 (4006), 1a5, channel 2 and language `fra`. The state check
    // below reads 0x1A5 as audio PID 421.
    root_.WriteFile("/var/tuxbox/config/Tezo/Tezo.audio", "fa6 1a5 2 fra\n");
    testing::internal::CaptureStderr();
    // The wanted language is `fre`, which accepts the file's `fra` as LanguageMatches allows.
    EXPECT_EQ(app_.SetAudioFromFile(0xFA6, "fre"), 1);
    testing::internal::GetCapturedStderr();
    const std::string state = State();
    EXPECT_NE(state.find("\"audioPid\":421,"), std::string::npos) << state;
    EXPECT_NE(state.find("\"audioChannel\":2,"), std::string::npos) << state;
}

TEST_F(BoxEndToEndTest, ScanFindsTheTeletextOfTheTunedMultiplex)
{
    testing::internal::CaptureStderr();
    // Only the tuned French multiplex is scanned: one program, 4006 on PID 1068, with two teletext
    // entries of types 5 and 2.
    EXPECT_EQ(app_.ScanTables(), 1);
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(app_.programCount, 1);
    const ProgramRecord& french = app_.programs[0];
    EXPECT_EQ(french.pid, 1068);
    EXPECT_EQ(french.programNumber, 4006);
    ASSERT_EQ(french.entryCount, 2);
    EXPECT_STREQ(french.entries[0].language, "fra");
    EXPECT_EQ(french.entries[0].type, 5);
    EXPECT_EQ(french.entries[0].page, 0x888);
    EXPECT_STREQ(french.entries[1].language, "fra");
    EXPECT_EQ(french.entries[1].type, 2);
    EXPECT_EQ(french.entries[1].page, 0x889);

    // Both Italian services list PID 1619, each with its own page. The PAT lists 18 more
    // programs whose PMTs are not sent: with no service to read for, all share one time-out.
    ASSERT_NE(Control("/box/zap?sid=2&mux=1").find("\"sid\":2"), std::string::npos);
    // With no service id set, the scan reads every PMT the PAT lists instead of stopping at one
    // service.
    app_.serviceId = -1;
    testing::internal::CaptureStderr();
    EXPECT_EQ(app_.ScanTables(), 1);
    // One `<read PMT>` line is logged per program whose PMT never arrives, so 18 lines means each
    // of the 18 unsent PMTs was waited for once.
    EXPECT_EQ(CountOccurrences(testing::internal::GetCapturedStderr(), "TezoApp: <read PMT>\n"), 18);
    ASSERT_EQ(app_.programCount, 2);
    // Each row pairs a program number with the page of its second entry: program 1 has 0x776 and
    // program 2 has 0x777.
    const int pages[][2] = {{1, 0x776}, {2, 0x777}};
    for (int r = 0; r < 2; r++) {
        EXPECT_EQ(app_.programs[r].pid, 1619);
        EXPECT_EQ(app_.programs[r].programNumber, pages[r][0]);
        ASSERT_EQ(app_.programs[r].entryCount, 2);
        EXPECT_EQ(app_.programs[r].entries[1].page, pages[r][1]);
    }
}

}  // namespace
