// The tests' GUI host: one GUI thread for the whole test program, the plug-in run on it as
// the receiver runs it, keys posted as the remote control sends them, and snapshots of what
// the screen shows taken on the GUI thread.
#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

struct ScreenView {
    std::vector<std::string> titles;             // windows on screen, bottom first
    std::vector<std::string> rows;               // rows of the settings list
    int current = -1;                            // index of the current row
    std::string currentHelp;                     // help text of the current row
    std::map<std::string, std::string> buttons;  // shortcut colour -> label, settings dialog
    std::string input;                           // text of the input field of the top window, if any

    const std::string& topTitle() const;
};

// Starts the GUI thread on first use; puts the command stubs first on PATH.
void StartGuiHost();
// Runs TezoConf's plugin_exec on the GUI thread; returns at once.
void OpenPlugin();
// How many plug-in runs have returned since the program started.
int FinishedPluginRuns();
// Posts keys by name ("down", "ok", "red", "5", ...).
void PressKeys(const std::vector<std::string>& keys);
// Posts text keys, one per character.
void TypeText(const std::string& text);
ScreenView Snapshot();
// Waits until the view satisfies the condition (or the deadline passes); returns the last view.
bool WaitForView(const std::function<bool(const ScreenView&)>& condition, int timeoutMs, ScreenView* last);
// The common waits.
bool WaitForTopTitle(const std::string& title, int timeoutMs = 10000);
bool WaitForRunsFinished(int count, int timeoutMs = 15000);
// Copies the screen pixels of the rectangle into `pixels` (on the GUI thread).
bool GrabScreen(int x, int y, int width, int height, std::vector<unsigned char>* pixels);
