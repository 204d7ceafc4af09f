// The box status probe against a stand-in wget that serves status pages from files: change
// detection across probes, the rows it relies on, and how the requests are started.
#include "daemon/status_probe.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <thread>
#include <unistd.h>

#include "daemon/enigma_status.h"
#include "daemon/settings.h"
#include "daemon/tezo_app.h"
#include "platform/web_request.h"
#include "tests/support/process.h"
#include "tests/support/set_clock.h"
#include "tests/support/stub_wget.h"
#include "tests/support/test_root.h"

namespace {

const char kPidList[] = "101 video\n102 audio\n1068 vtxt\n";

std::string StatusPage(const char* name)
{
    return ReadWholeFile(std::string(TEZO_SOURCE_DIR) + "/daemon/tests/status_pages/" + name);
}

std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

void StartAfresh()
{
    ForgetLastStatus();
    lastVideoFormat = kPictureFormat4x3;
}

class StatusProbeTest : public testing::Test {
protected:
    StatusProbeTest() : wget_(root_)
    {
        SetDefaultSettings(&Settings);
        Settings.WebPort = 8080;
        StartAfresh();
        app_.mode = -1;
        app_.recording = 0;
        app_.videoFormat = kPictureFormat4x3;
    }

    TestRoot root_;
    StubWget wget_;
    TezoApp app_;
};

// One probe of a sequence: what enigma answers and what the probe must make of it.
struct Probe {
    std::string pidList;
    std::string statusPage;
    int result;
    int teletextPid;
    int serviceId;
    int mode;
    int recording;
    int videoFormat;
    std::string log;
};

struct ProbeSequence {
    const char* name;
    std::vector<Probe> probes;
};

TEST_F(StatusProbeTest, ReportsChangesAcrossProbes)
{
    const std::string tv = StatusPage("tv-4x3.html");
    const std::string recording = StatusPage("recording-16x9.html");
    const std::string other = StatusPage("other-service.html");
    const std::string noTeletext = StatusPage("no-teletext.html");
    const std::string playback = StatusPage("playback.html");
    const std::string crlf = Replaced(Replaced(tv, "OFF", "ON"), "\n", "\r\n");
    const std::string serviceOne = Replaced(tv, "<td>sid:</td><td>fa6", "<td>sid:</td><td>1");
    const std::string noFormat = Replaced(recording, "<tr><td>vidformat:<td>16:9</td></tr>\n", "");
    const std::string modeOne = Replaced(tv, "<td>Mode:</td><td>0<", "<td>Mode:</td><td>1<");
    const std::string otherRef = Replaced(tv, "1:0:1:fa6:1:1:0:0:0:0:", "1:0:1:fa6:1:1:0:0:0:1:");
    const std::string strange = "TezoApp: Detected strange Enigma status...scanning????\n";

    const ProbeSequence sequences[] = {
        {"first probe reports a change, the same page again does not",
         {{kPidList, tv, 1, 0x42C, 0xFA6, 0, 0, kPictureFormat4x3, ""},
          {kPidList, tv, 0, 0x42C, 0xFA6, 0, 0, kPictureFormat4x3, ""}}},
        {"a zap reports a change",
         {{kPidList, tv, 1, 0x42C, 0xFA6, 0, 0, kPictureFormat4x3, ""},
          {kPidList, other, 1, 0x653, 0x2C2, 0, 0, kPictureFormat4x3, ""},
          {kPidList, other, 0, 0x653, 0x2C2, 0, 0, kPictureFormat4x3, ""}}},
        {"recording start and stop",
         {{kPidList, tv, 1, 0x42C, 0xFA6, 0, 0, kPictureFormat4x3, ""},
          {kPidList, recording, 1, 0x42C, 0xFA6, 0, 1, kPictureFormat16x9,
           "TezoApp: Started recording...\nTezoApp: Changed to video format: 16\n"},
          {kPidList, recording, 0, 0x42C, 0xFA6, 0, 1, kPictureFormat16x9, ""},
          {kPidList, tv, 1, 0x42C, 0xFA6, 0, 0, kPictureFormat4x3,
           "TezoApp: Stopped recording...\nTezoApp: Changed to video format: 4\n"}}},
        {"a recording row ending in a carriage return does not count",
         {{kPidList, crlf, 1, 0x42C, 0xFA6, 0, 0, kPictureFormat4x3, ""},
          {kPidList, crlf, 0, 0x42C, 0xFA6, 0, 0, kPictureFormat4x3, ""}}},
        {"a vidformat row with nothing after it leaves the format",
         {{kPidList, playback, 1, 0x42C, 0, kModePlayback, 0, kPictureFormat16x9,
           "TezoApp: Changed to video format: 16\n"},
          {kPidList, Replaced(playback, "wide 16:9 anamorphic</td></tr>", ""), 0, 0x42C, 0, kModePlayback, 0,
           kPictureFormat16x9, ""},
          {kPidList, Replaced(playback, "wide 16:9 anamorphic</td></tr>", " \t\r"), 0, 0x42C, 0, kModePlayback, 0,
           kPictureFormat16x9, ""}}},
        {"16:9 anywhere in the vidformat row; no row leaves the format",
         {{kPidList, playback, 1, 0x42C, 0, kModePlayback, 0, kPictureFormat16x9,
           "TezoApp: Changed to video format: 16\n"},
          {kPidList, noFormat, 1, 0x42C, 0xFA6, 0, 1, kPictureFormat16x9, "TezoApp: Started recording...\n"},
          {kPidList, tv, 1, 0x42C, 0xFA6, 0, 0, kPictureFormat4x3,
           "TezoApp: Stopped recording...\nTezoApp: Changed to video format: 4\n"}}},
        {"a change of mode alone",
         {{kPidList, tv, 1, 0x42C, 0xFA6, 0, 0, kPictureFormat4x3, ""},
          {kPidList, modeOne, 1, 0x42C, 0xFA6, 1, 0, kPictureFormat4x3, ""}}},
        {"a change of service reference alone",
         {{kPidList, tv, 1, 0x42C, 0xFA6, 0, 0, kPictureFormat4x3, ""},
          {kPidList, otherRef, 1, 0x42C, 0xFA6, 0, 0, kPictureFormat4x3, ""}}},
        {"a service without teletext: its first report is a change, the same report again is not",
         {{kPidList, noTeletext, 1, -1, 0x2B, 0, 0, kPictureFormat4x3, ""},
          {kPidList, noTeletext, 0, -1, 0x2B, 0, 0, kPictureFormat4x3, ""}}},
        {"the tpid row going missing is a change, and its return with the old PID is one",
         {{kPidList, tv, 1, 0x42C, 0xFA6, 0, 0, kPictureFormat4x3, ""},
          {kPidList, Replaced(tv, "<tr><td>tpid:</td><td>42c</td></tr>\n", ""), 1, -1, 0xFA6, 0, 0, kPictureFormat4x3,
           ""},
          {kPidList, tv, 1, 0x42C, 0xFA6, 0, 0, kPictureFormat4x3, ""}}},
        {"service id 1 is a service like any other",
         {{kPidList, serviceOne, 1, 0x42C, 1, 0, 0, kPictureFormat4x3, ""},
          {kPidList, serviceOne, 0, 0x42C, 1, 0, 0, kPictureFormat4x3, ""}}},
        {"an empty status page leaves every output at -1, once a change",
         {{kPidList, "", 1, -1, -1, -1, 0, kPictureFormat4x3, ""},
          {kPidList, "", 0, -1, -1, -1, 0, kPictureFormat4x3, ""},
          {kPidList, tv, 1, 0x42C, 0xFA6, 0, 0, kPictureFormat4x3, ""}}},
        {"a page without a service between two good ones: the second good one is a change",
         {{kPidList, tv, 1, 0x42C, 0xFA6, 0, 0, kPictureFormat4x3, ""},
          {kPidList, "<html>garbage</html>\n", 1, -1, -1, -1, 0, kPictureFormat4x3, ""},
          {kPidList, tv, 1, 0x42C, 0xFA6, 0, 0, kPictureFormat4x3, ""},
          {kPidList, tv, 0, 0x42C, 0xFA6, 0, 0, kPictureFormat4x3, ""}}},
        {"the picture format survives a page without a service",
         {{kPidList, recording, 1, 0x42C, 0xFA6, 0, 1, kPictureFormat16x9,
           "TezoApp: Started recording...\nTezoApp: Changed to video format: 16\n"},
          {kPidList, "", 1, -1, -1, -1, 1, kPictureFormat16x9, ""},
          {kPidList, recording, 1, 0x42C, 0xFA6, 0, 1, kPictureFormat16x9, ""}}},
        {"no PID list is a strange status, told once while it lasts, and the next page a change",
         {{kPidList, tv, 1, 0x42C, 0xFA6, 0, 0, kPictureFormat4x3, ""},
          {"", tv, 1, -1, -1, -1, 0, kPictureFormat4x3, strange},
          {"", tv, 0, -1, -1, -1, 0, kPictureFormat4x3, ""},
          {kPidList, tv, 1, 0x42C, 0xFA6, 0, 0, kPictureFormat4x3, ""}}},
        {"a PID list without teletext still reads the status page",
         {{"101 video\n102 audio\n", tv, 1, 0x42C, 0xFA6, 0, 0, kPictureFormat4x3, ""}}},
        {"a line longer than the read buffer",
         {{kPidList, std::string(600, 'x') + "\n" + tv, 1, 0x42C, 0xFA6, 0, 0, kPictureFormat4x3, ""}}},
    };
    for (const ProbeSequence& sequence : sequences) {
        SCOPED_TRACE(sequence.name);
        StartAfresh();
        app_.recording = 0;
        app_.videoFormat = kPictureFormat4x3;
        for (size_t p = 0; p < sequence.probes.size(); p++) {
            SCOPED_TRACE("probe " + std::to_string(p + 1));
            const Probe& probe = sequence.probes[p];
            wget_.SetPidList(probe.pidList);
            wget_.SetStatusPage(probe.statusPage);
            int teletextPid = -2, serviceId = -2, mode = -2;
            testing::internal::CaptureStderr();
            const int result = app_.GetStatus(&teletextPid, &serviceId, &mode);
            EXPECT_EQ(testing::internal::GetCapturedStderr(), probe.log);
            EXPECT_EQ(result, probe.result);
            EXPECT_EQ(teletextPid, probe.teletextPid);
            EXPECT_EQ(serviceId, probe.serviceId);
            EXPECT_EQ(mode, probe.mode);
            EXPECT_EQ(app_.recording, probe.recording);
            EXPECT_EQ(app_.videoFormat, probe.videoFormat);
        }
    }
}

TEST_F(StatusProbeTest, StrangeStatusForgetsTheLastValues)
{
    wget_.SetPidList("");
    testing::internal::CaptureStderr();
    int teletextPid, serviceId, mode;
    EXPECT_EQ(app_.GetStatus(&teletextPid, &serviceId, &mode), 1);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(lastTeletextPid, -1);
    EXPECT_EQ(lastServiceId, -1);
    EXPECT_EQ(lastMode, -1);
    // Only the PID list was asked for.
    EXPECT_EQ(wget_.Calls().size(), 1u);
}

TEST_F(StatusProbeTest, PidListAnswers)
{
    struct Case {
        const char* name;
        const char* answer;
        int result;
        int teletextPid;
        int firstNumber;
    };
    const Case cases[] = {
        {"teletext line", "101 video\n102 audio\n32 vtxt\n", 32, 32, 101},
        {"no teletext line gives the first number", "101 video\n102 audio\n", 101, -1, 101},
        {"empty answer", "", -1, -1, -1},
        {"a first line without a number is passed over", "<html>\n101 video\n", 101, -1, 101},
        {"no number at all", "vtxt\nnothing here\n", -1, -1, -1},
        {"the word must be vtxt exactly", "33 vtxtx\n34 vtx\n", 33, -1, 33},
        {"blanks and a carriage return around the word", "  44   vtxt\r\n", 44, 44, 44},
        {"last line without a newline", "101 video\n32 vtxt", 32, 32, 101},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wget_.SetPidList(c.answer);
        int teletextPid = -1, firstNumber = -1;
        EXPECT_EQ(GetAllPids(&teletextPid, &firstNumber), c.result);
        EXPECT_EQ(teletextPid, c.teletextPid);
        EXPECT_EQ(firstNumber, c.firstNumber);
    }
}

// The picture's clock can be told by the audio's PTS: the first audio line of the PID list, as
// "apid" (enigma's name for it in its status page) or "audio", wherever it stands.
TEST(ReadPidList, FindsTheFirstAudioPid)
{
    const struct {
        const char* answer;
        int audioPid;
    } cases[] = {
        {"101 video\n102 apid\n103 apid\n32 vtxt\n", 102},
        {"101 video\n102 audio\n32 vtxt\n", 102},
        {"101 vpid\n32 vtxt\n104 apid\n", 104},
        {"101 vpid\n102 apidx\n32 vtxt\n", -1},
        {"", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        int teletextPid = -1, firstNumber = -1, audioPid = 0;
        ReadPidList(c.answer, &teletextPid, &firstNumber, &audioPid);
        EXPECT_EQ(audioPid, c.audioPid);
    }
}

TEST_F(StatusProbeTest, RequestsAreWgetArgumentVectors)
{
    CopySettingText(Settings.WebLogin, sizeof Settings.WebLogin, "root");
    CopySettingText(Settings.WebPassword, sizeof Settings.WebPassword, "dreambox");
    wget_.SetPidList(kPidList);
    wget_.SetStatusPage(StatusPage("tv-4x3.html"));
    int teletextPid, serviceId, mode;
    app_.GetStatus(&teletextPid, &serviceId, &mode);
    const std::vector<std::vector<std::string>> expected = {
        {"-q", "http://127.0.0.1:8080/control/zapto?getallpids", "-O", "-"},
        {"-q", "http://root:dreambox@127.0.0.1:8080/cgi-bin/status", "-O", "-"},
    };
    EXPECT_EQ(wget_.Calls(), expected);
}

TEST_F(StatusProbeTest, CredentialsWithUrlAndShellCharactersStayOneArgument)
{
    // A shell would run "touch ran" in the current folder: the test's root.
    char previousDir[4096];
    ASSERT_NE(getcwd(previousDir, sizeof previousDir), nullptr);
    ASSERT_EQ(chdir(root_.path().c_str()), 0);
    CopySettingText(Settings.WebLogin, sizeof Settings.WebLogin, "a b@c:d/e");
    CopySettingText(Settings.WebPassword, sizeof Settings.WebPassword, "x\"';touch ran;'$(id)");
    wget_.SetPidList(kPidList);
    wget_.SetStatusPage(StatusPage("tv-4x3.html"));
    int teletextPid, serviceId, mode;
    const int result = app_.GetStatus(&teletextPid, &serviceId, &mode);
    ASSERT_EQ(chdir(previousDir), 0);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(serviceId, 0xFA6);
    const std::vector<std::vector<std::string>> calls = wget_.Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1],
              (std::vector<std::string>{
                  "-q", "http://a%20b%40c%3Ad%2Fe:x%22%27%3Btouch%20ran%3B%27%24%28id%29@127.0.0.1:8080/cgi-bin/status",
                  "-O", "-"}));
    EXPECT_NE(access((root_.path() + "/ran").c_str(), F_OK), 0) << "the password ran a command";
}

bool HasEnded(pid_t pid)
{
    return pid > 0 && kill(pid, 0) != 0 && errno == ESRCH;
}

TEST_F(StatusProbeTest, SilentPidListEndsAfterTheDeadlineAsNoAnswer)
{
    wget_.Hang("pids");
    SetClock clock(1000000);
    // The deadline passes by the clock once the stand-in wget is up, however long that took.
    std::thread deadlinePasses([&] {
        WaitUntil([&] { return wget_.LastPid("pids") > 0; }, 10000);
        clock.Advance(kWebRequestTimeoutMs);
    });
    int teletextPid = -1, firstNumber = -1;
    EXPECT_EQ(GetAllPids(&teletextPid, &firstNumber), -1);
    deadlinePasses.join();
    EXPECT_EQ(firstNumber, -1);
    EXPECT_TRUE(HasEnded(wget_.LastPid("pids"))) << "wget is ended and reaped";
}

TEST_F(StatusProbeTest, EndSignalEndsARequestInFlight)
{
    static volatile sig_atomic_t goOn;
    goOn = 1;
    webRequestsGoOn = &goOn;
    wget_.SetPidList(kPidList);
    wget_.Hang("status");
    std::thread signal([] {
        usleep(200000);
        goOn = 0;
    });
    const auto start = std::chrono::steady_clock::now();
    int teletextPid, serviceId, mode;
    testing::internal::CaptureStderr();
    EXPECT_EQ(app_.GetStatus(&teletextPid, &serviceId, &mode), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "no answer, not a failure to start";
    const auto waited = std::chrono::steady_clock::now() - start;
    signal.join();
    webRequestsGoOn = nullptr;
    EXPECT_LT(waited, std::chrono::milliseconds(kWebRequestTimeoutMs)) << "ended by the flag, not by the deadline";
    EXPECT_EQ(serviceId, -1);
    EXPECT_TRUE(HasEnded(wget_.LastPid("status")));
}

TEST_F(StatusProbeTest, EndlessPageIsReadUpToTheLimitOnly)
{
    wget_.SetPidList(kPidList);
    wget_.Endless("status", "<tr><td>tpid:</td><td>42c</td></tr>");
    int teletextPid, serviceId, mode;
    testing::internal::CaptureStderr();
    EXPECT_EQ(app_.GetStatus(&teletextPid, &serviceId, &mode), 1);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(teletextPid, 0x42C) << "the first 64 KB are the answer";
    EXPECT_TRUE(HasEnded(wget_.LastPid("status")));
}

TEST(PercentEncode, KeepsOnlyUnreservedCharacters)
{
    EXPECT_EQ(PercentEncode("Az09-._~"), "Az09-._~");
    EXPECT_EQ(PercentEncode(" '\"@:/;$%"), "%20%27%22%40%3A%2F%3B%24%25");
    EXPECT_EQ(PercentEncode("\xC3\xBC"), "%C3%BC");
    EXPECT_EQ(PercentEncode(""), "");
}

TEST_F(StatusProbeTest, MissingWgetIsACommandThatCannotStart)
{
    setenv("PATH", root_.path().c_str(), 1);
    testing::internal::CaptureStderr();
    int teletextPid = -1, firstNumber = -1;
    EXPECT_EQ(GetAllPids(&teletextPid, &firstNumber), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "TezoApp: Could not get: http://127.0.0.1/control/zapto?getallpids");
}

}  // namespace
