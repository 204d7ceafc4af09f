// The tests' GUI host: the GUI thread, the plug-in runs and screen snapshots.
#include "plugin/tests/gui_host.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <unistd.h>

#include "platform/enigma/elabel.h"
#include "platform/enigma/elistbox.h"
#include "platform/enigma/main_loop.h"
#include "platform/enigma/plugin_loader.h"
#include "tests/support/process.h"

namespace {

// Incremented on the GUI thread and read from the test thread, hence atomic. It only grows, so
// tests compare it against a count taken earlier.
std::atomic<int> finishedRuns{0};

// Built once as a static in StartGuiHost; its destructor at program exit quits the loop and joins
// the thread.
struct GuiThread {
    std::thread thread;
    GuiThread()
    {
        // Without the stand-in the dialog's killall would be the system's, ending every Tezo.
        const std::string folder = std::string(TEZO_SOURCE_DIR) + "/box/plugin-bin";
        if (access((folder + "/killall").c_str(), X_OK) != 0) {
            fprintf(stderr, "gui_host: no stand-in killall in %s; the plug-in is not run\n", folder.c_str());
            // Aborts the whole test program rather than failing one test, since the host starts
            // once for all of them.
            abort();
        }
        const char* path = getenv("PATH");
        // Puts the plugin-bin folder first on PATH so its killall is found before any other. An
        // unset PATH leaves only the folder and an empty entry.
        const std::string stubs = folder + ":" + (path ? path : "");
        setenv("PATH", stubs.c_str(), 1);
        // The loop must outlive this object, which quits it at exit: make it first.
        eMainLoop::instance();
        thread = std::thread([] { eMainLoop::instance().run(); });
    }
    ~GuiThread()
    {
        eMainLoop::instance().quit();
        thread.join();
    }
};

template <class T>
T* Find(eWidget* widget)
{
    if (T* found = dynamic_cast<T*>(widget))
        return found;
    for (eWidget* child : widget->getChildren())
        if (T* found = Find<T>(child))
            return found;
    return nullptr;
}

void CollectButtons(eWidget* widget, std::map<std::string, std::string>* buttons)
{
    // Any widget with a shortcut counts as a button; a later widget with the same shortcut
    // replaces the earlier label.
    if (!widget->getShortcut().empty())
        (*buttons)[widget->getShortcut()] = widget->getText();
    for (eWidget* child : widget->getChildren())
        CollectButtons(child, buttons);
}

void ViewSettingsDialog(eWidget* window, ScreenView* view)
{
    eListBoxBase* list = Find<eListBoxBase>(window);
    // With no list, rows and buttons stay empty and current stays -1.
    if (list == nullptr)
        return;
    int index = 0;
    for (eListBoxEntry* entry : list->getEntries()) {
        const eListBoxEntryText* text = dynamic_cast<const eListBoxEntryText*>(entry);
        // Entries that are not text rows show as "?".
        view->rows.push_back(text ? text->getText() : "?");
        if (entry == list->getCurrent()) {
            view->current = index;
            view->currentHelp = entry->getHelpText();
        }
        index++;
    }
    CollectButtons(window, &view->buttons);
}

}  // namespace

const std::string& ScreenView::topTitle() const
{
    // A static empty string, so a reference can be returned when no window is visible.
    static const std::string none;
    return titles.empty() ? none : titles.back();
}

void StartGuiHost()
{
    // A function-local static: the first call starts the thread, and later calls do nothing.
    static GuiThread gui;
}

void OpenPlugin()
{
    StartGuiHost();
    eMainLoop::instance().post([] {
        ePluginInfo plugin{"Tezo", "", TEZO_PLUGIN_PATH};
        std::string error;
        if (eRunPlugin(plugin, &error) != 0)
            fprintf(stderr, "plug-in did not run: %s\n", error.c_str());
        // Counted after eRunPlugin returns, also when it failed, so waits for a finished run do
        // not hang on a plug-in that did not load.
        finishedRuns++;
    });
}

int FinishedPluginRuns()
{
    return finishedRuns;
}

void PressKeys(const std::vector<std::string>& keys)
{
    for (const std::string& name : keys) {
        eKey key;
        // Unknown names are reported and skipped; the other keys are still posted.
        if (eParseKeyName(name.c_str(), &key))
            eMainLoop::instance().postKey(key);
        else
            fprintf(stderr, "unknown key %s\n", name.c_str());
    }
}

void TypeText(const std::string& text)
{
    for (char c : text) {
        eKey key;
        key.code = rcText;
        // Each byte becomes one text key; the cast keeps bytes above 127 positive.
        key.character = uint8_t(c);
        eMainLoop::instance().postKey(key);
    }
}

ScreenView Snapshot()
{
    ScreenView view;
    // The widgets are read only on the GUI thread; the call waits up to ten seconds for it.
    eMainLoop::instance().call(
        [&view] {
            for (eWidget* window : eMainLoop::instance().visibleWindows()) {
                view.titles.push_back(window->getText());
                // Only the settings dialog fills rows and buttons; other windows add just their
                // title.
                if (window->getText().find("Configurator") != std::string::npos)
                    ViewSettingsDialog(window, &view);
            }
            // The input text comes from the active window only, such as the port or password
            // entry.
            if (eWidget* top = eMainLoop::instance().activeWindow())
                if (eTextInputField* field = Find<eTextInputField>(top))
                    view.input = field->getText();
        },
        10000);
    return view;
}

bool WaitForView(const std::function<bool(const ScreenView&)>& condition, int timeoutMs, ScreenView* last)
{
    // last holds the final snapshot even when the deadline passes, so callers can print what was
    // last seen.
    return WaitUntil(
        [&] {
            *last = Snapshot();
            return condition(*last);
        },
        timeoutMs);
}

bool WaitForTopTitle(const std::string& title, int timeoutMs)
{
    ScreenView view;
    return WaitForView([&](const ScreenView& v) { return v.topTitle() == title; }, timeoutMs, &view);
}

bool WaitForRunsFinished(int count, int timeoutMs)
{
    return WaitUntil([count] { return FinishedPluginRuns() >= count; }, timeoutMs);
}

bool GrabScreen(int x, int y, int width, int height, std::vector<unsigned char>* pixels)
{
    return eMainLoop::instance().call(
        [=] {
            // One byte per pixel in rows of stride bytes: column 98 of row 64 is byte 64 * stride
            // + 98.
            const gSurface& screen = gScreen();
            pixels->clear();
            for (int row = y; row < y + height; row++)
                for (int col = x; col < x + width; col++)
                    pixels->push_back(screen.pixels[size_t(row) * screen.stride + col]);
        },
        10000);
}
