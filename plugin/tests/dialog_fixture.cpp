// The settings dialog fixture.
#include "plugin/tests/dialog_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "tests/support/process.h"
#include "tests/support/settings_text.h"

// WaitForTopTitle compares against this exact text to tell that the dialog is open, or back on top
// after an input or question window closes.
const char* const kDialogTitle = "Tezo Configurator [V0.80]";

std::string DefaultSettingsFile()
{
    // Fills a record with the worker's defaults and turns it into file text, so tests can compare
    // a saved file against it.
    SettingsRecord defaults;
    SetDefaultSettings(&defaults);
    return SettingsFileText(defaults);
}

void SettingsDialogTest::SetUp()
{
    StartGuiHost();
    // Taken after the host is started, so runs from earlier tests do not count; WaitClosed waits
    // for one run past this count.
    runsBefore = FinishedPluginRuns();
    root.MakeDirs("/var/tuxbox/config/Tezo");
    root.MakeDirs("/tmp");
    // The commands the plug-in runs are expected in this file in the test's own root, which
    // Commands reads back.
    setenv("TEZO_COMMAND_LOG", root.Path("/commands.log").c_str(), 1);
}

void SettingsDialogTest::TearDown()
{
    // Whatever a test left open is closed with the exit key before its root goes away.
    for (int attempt = 0; attempt < 5 && FinishedPluginRuns() == runsBefore; attempt++) {
        PressKeys({"exit"});
        WaitClosed(3000);
    }
    // Fails the test if, after those tries, no run has finished.
    ASSERT_GT(FinishedPluginRuns(), runsBefore) << "the dialog did not close";
    unsetenv("TEZO_COMMAND_LOG");
}

void SettingsDialogTest::Open(const std::string& settingsFile)
{
    root.WriteFile(TEZO_CONF_PATH, settingsFile);
    OpenWithoutFile();
}

void SettingsDialogTest::OpenWithoutFile()
{
    OpenPlugin();
    ASSERT_TRUE(WaitForTopTitle(kDialogTitle)) << "the settings dialog did not open";
}

void SettingsDialogTest::SelectRow(const std::string& text)
{
    const ScreenView view = Snapshot();
    // The target is the first row that contains the text. The keys then move by the difference:
    // from row 0 to row 3 means three downs.
    int target = -1;
    for (size_t i = 0; i < view.rows.size() && target < 0; i++)
        if (view.rows[i].find(text) != std::string::npos)
            target = int(i);
    ASSERT_GE(target, 0) << "no row with " << text;
    for (int i = view.current; i < target; i++)
        PressKeys({"down"});
    for (int i = view.current; i > target; i--)
        PressKeys({"up"});
    ScreenView after;
    // Keys are applied later on the GUI thread, so this waits until the current row really is the
    // target.
    ASSERT_TRUE(WaitForView([&](const ScreenView& v) { return v.current == target; }, 5000, &after));
}

void SettingsDialogTest::SaveAndWaitClosed()
{
    PressKeys({"blue"});
    ASSERT_TRUE(WaitClosed()) << "the dialog did not close after saving";
}

bool SettingsDialogTest::WaitClosed(int timeoutMs)
{
    // Tests that open the dialog more than once reset runsBefore before each opening, so this
    // always waits for the latest run.
    return WaitForRunsFinished(runsBefore + 1, timeoutMs);
}

SettingsRecord SettingsDialogTest::ReadBack()
{
    // Defaults are set first, so keys the file lacks read as defaults and not as values left from
    // an earlier read.
    SetDefaultSettings(&Settings);
    EXPECT_EQ(LoadConfigs(), 0);
    return Settings;
}

std::string SettingsDialogTest::SettingsFile() const
{
    return ReadWholeFile(root.Path(TEZO_CONF_PATH));
}

std::string SettingsDialogTest::Commands() const
{
    return ReadWholeFile(root.Path("/commands.log"));
}

bool SettingsDialogTest::FlagFileExists() const
{
    return access(root.Path("/tmp/.Tezo_Disable").c_str(), F_OK) == 0;
}
