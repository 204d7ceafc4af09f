// The audio override file: which line matches for the settings, and the request sent to
// enigma's web interface (seen by a stand-in wget).
#include <gtest/gtest.h>

#include "daemon/settings.h"
#include "daemon/tezo_app.h"
#include "tests/support/stub_wget.h"
#include "tests/support/test_root.h"

namespace {

const char kAudioFile[] = "/var/tuxbox/config/Tezo/Tezo.audio";

struct AudioCase {
    const char* name;
    int useExternalAudio;
    int externalSearchMode;
    const char* file;  // nullptr: no file
    int serviceId;
    const char* language;
    int result;
    const char* query;  // nullptr: no request
};

class AudioOverrideTest : public testing::Test {
protected:
    AudioOverrideTest() : wget_(root_)
    {
        SetDefaultSettings(&Settings);
        Settings.WebPort = 8080;
    }

    TestRoot root_;
    StubWget wget_;
    TezoApp app_;
};

TEST_F(AudioOverrideTest, MatchesLinesAndRequestsTheTrack)
{
    const AudioCase cases[] = {
        {"audio PID with four digits", 1, 0, "fa6 1a5 1 eng\n", 0xFA6, "eng", 1, "language=0x01a5&channel=1"},
        {"channel 10 in the file is sent as 16", 1, 0, "fa6 1a5 10 eng\n", 0xFA6, "eng", 1,
         "language=0x01a5&channel=16"},
        {"a PID wider than four digits", 1, 0, "fa6 0x1fff5 0 eng\n", 0xFA6, "eng", 1, "language=0x1fff5&channel=0"},
        {"another language does not match", 1, 0, "fa6 1a5 1 swe\n", 0xFA6, "eng", 0, nullptr},
        {"service id only matches any language", 1, 1, "fa6 1a5 1 swe\n", 0xFA6, "eng", 1, "language=0x01a5&channel=1"},
        {"wanted ger accepts a line deu", 1, 0, "fa6 1a6 2 deu\n", 0xFA6, "ger", 1, "language=0x01a6&channel=2"},
        {"an empty wanted language matches no line", 1, 0, "fa6 1a6 2 deu\n", 0xFA6, "", 0, nullptr},
        {"first matching line wins", 1, 0, "fa7 1a4 1 eng\n#fa6 1a3 1 eng\nfa6 1a5 3 eng\nfa6 1a6 4 eng\n", 0xFA6,
         "eng", 1, "language=0x01a5&channel=3"},
        {"tab-separated and short lines are ignored", 1, 0, "fa6\t1a5\t1\teng\nfa6 1a5 1\n", 0xFA6, "eng", 0, nullptr},
        {"switched off: no file, no request", 0, 0, "fa6 1a5 1 eng\n", 0xFA6, "eng", -2, nullptr},
        {"no file", 1, 0, nullptr, 0xFA6, "eng", -1, nullptr},
    };
    for (const AudioCase& c : cases) {
        SCOPED_TRACE(c.name);
        Settings.UseExternalAudio = c.useExternalAudio;
        Settings.ExternalSearchMode = c.externalSearchMode;
        if (c.file != nullptr)
            root_.WriteFile(kAudioFile, c.file);
        else
            unlink(root_.Path(kAudioFile).c_str());
        const size_t callsBefore = wget_.Calls().size();
        testing::internal::CaptureStderr();
        EXPECT_EQ(app_.SetAudioFromFile(c.serviceId, c.language), c.result);
        testing::internal::GetCapturedStderr();
        const std::vector<std::vector<std::string>> calls = wget_.Calls();
        if (c.query == nullptr) {
            EXPECT_EQ(calls.size(), callsBefore);
            continue;
        }
        ASSERT_EQ(calls.size(), callsBefore + 1);
        const std::vector<std::string> expected = {
            "-q", std::string("http://sunfleck:vole@127.0.0.1:8080/cgi-bin/setAudio?") + c.query, "-O", "/dev/null"};
        EXPECT_EQ(calls.back(), expected);
    }
}

TEST_F(AudioOverrideTest, SecondLanguageIsASecondSearch)
{
    Settings.UseExternalAudio = 1;
    root_.WriteFile(kAudioFile, "# service apid channel language\nfa6 1a5 1 swe\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(app_.SetAudioFromFile(0xFA6, "eng"), 0);
    EXPECT_EQ(app_.SetAudioFromFile(0xFA6, "swe"), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "TezoApp::Scan through Tezo.audio Language: eng\n"
              "TezoApp::Nothing found in Tezo.audio\n"
              "TezoApp::Scan through Tezo.audio Language: swe\n"
              "TezoApp: LANG+SID MATCH: fa6, APID: 1a5, channel 1, lang:swe\n");
    EXPECT_EQ(wget_.Calls().size(), 1u);
}

TEST_F(AudioOverrideTest, LogLinesOfTheOtherOutcomes)
{
    struct Case {
        int useExternalAudio;
        int externalSearchMode;
        bool file;
        const char* log;
    };
    const Case cases[] = {
        {0, 0, true, "TezoApp: Tezo.audio is disabled. External search aborted.\n"},
        {1, 0, false, "TezoApp: WARNING...no external file."},
        {1, 1, true,
         "TezoApp::Scan through Tezo.audio Language: eng\nTezoApp: SID only MATCH: fa6, APID: 1a5, channel 16\n"},
    };
    for (const Case& c : cases) {
        Settings.UseExternalAudio = c.useExternalAudio;
        Settings.ExternalSearchMode = c.externalSearchMode;
        if (c.file)
            root_.WriteFile(kAudioFile, "fa6 1a5 10 deu\n");
        else
            unlink(root_.Path(kAudioFile).c_str());
        testing::internal::CaptureStderr();
        app_.SetAudioFromFile(0xFA6, "eng");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.log);
    }
}

}  // namespace
