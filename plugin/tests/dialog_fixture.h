// A settings dialog opened by the tests' GUI host in a private receiver root, with the
// settings file, the flag file and the commands the plug-in ran at hand.
#pragma once
#include <gtest/gtest.h>
#include <string>

#include "daemon/settings.h"
#include "plugin/tests/gui_host.h"
#include "tests/support/settings_text.h"
#include "tests/support/test_root.h"

extern const char* const kDialogTitle;

// The settings file exactly as the plug-in writes it, with the worker's defaults.
std::string DefaultSettingsFile();

class SettingsDialogTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Opens the dialog on the given settings file, or without one.
    void Open(const std::string& settingsFile);
    void OpenWithoutFile();
    // Moves the current row to the first row that contains the text.
    void SelectRow(const std::string& text);
    // Presses blue and waits for the dialog to close.
    void SaveAndWaitClosed();
    bool WaitClosed(int timeoutMs = 15000);
    // What the worker reads from the settings file now.
    SettingsRecord ReadBack();
    std::string SettingsFile() const;
    std::string Commands() const;
    bool FlagFileExists() const;

    TestRoot root;
    int runsBefore = 0;
};
