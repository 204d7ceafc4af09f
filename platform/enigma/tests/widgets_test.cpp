// The stand-in's widgets as a plug-in relies on them: list navigation and its signals,
// entries seeing actions first, shortcuts, the input field's limits, message box codes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/enigma/elistbox.h"
#include "platform/enigma/emessagebox.h"
#include "platform/enigma/ewindow.h"
#include "platform/enigma/main_loop.h"

namespace {

// An unknown key name fails the current test and names the key, but the default key is still
// returned.
eKey Key(const char* name)
{
    eKey key;
    EXPECT_TRUE(eParseKeyName(name, &key)) << name;
    return key;
}

// Runs the window's modal loop on this thread with the keys already queued.
int ExecWithKeys(eWidget* window, const std::vector<const char*>& keys)
{
    // The keys are queued before exec, so the modal loop finds them waiting. The closing call is
    // queued after all of them and runs last.
    for (const char* k : keys)
        eMainLoop::instance().postKey(Key(k));
    // Anything left over closes the window, so a test never hangs.
    eMainLoop::instance().post([window] { window->close(-99); });
    window->show();
    const int code = window->exec();
    window->hide();
    // The loop is one instance shared by every test, so leftovers are drained here. One example is
    // the close(-99) call when a key already closed the window; otherwise it would reach the next
    // test.
    eMainLoop::instance().processPending();
    return code;
}

// Deriving from SigC::Object ends the connections to its methods when the recorder is destroyed.
struct Recorder : public SigC::Object {
    std::vector<std::string> events;
    void selected(eListBoxEntryText* e) { events.push_back("selected " + e->getText()); }
    void changed(eListBoxEntryText* e) { events.push_back("changed " + e->getText()); }
};

// An entry that takes left for itself, like the plug-in's multi-choice rows.
class LeftTaker : public eListBoxEntryText {
public:
    LeftTaker(eListBox<eListBoxEntryText>* list) : eListBoxEntryText(list, "taker") {}
    int eventHandler(const eWidgetEvent& event) override
    {
        // Returning 1 claims the action for this entry, and 0 leaves it to the list, as the test
        // of actions reaching the current entry first relies on.
        if (event.type == eWidgetEvent::evtAction && event.action == &i_listActions->left) {
            lefts++;
            return 1;
        }
        return 0;
    }
    int lefts = 0;
};

struct ListWindow {
    eWindow window;
    eListBox<eListBoxEntryText>* list;
    Recorder recorder;
    ListWindow()
    {
        window.cresize(eSize(300, 200));
        list = new eListBox<eListBoxEntryText>(&window);
        list->resize(eSize(300, 100));  // three rows of 30
        list->selected.connect(SigC::slot(recorder, &Recorder::selected));
        list->selchanged.connect(SigC::slot(recorder, &Recorder::changed));
        window.setFocus(list);
    }
};

TEST(ListBox, ArrowsMoveWithoutWrappingAndOkSelects)
{
    ListWindow w;
    for (const char* text : {"a", "b", "c", "d", "e"})
        new eListBoxEntryText(w.list, text);
    // Up on the first row does nothing, two downs reach c, and ok selects c. Two more downs reach
    // e, the last down stays at e, and exit closes with -1.
    EXPECT_EQ(ExecWithKeys(&w.window, {"up", "down", "down", "ok", "down", "down", "down", "exit"}), -1);
    const std::vector<std::string> expected = {"changed b", "changed c", "selected c", "changed d", "changed e"};
    EXPECT_EQ(w.recorder.events, expected);
}

TEST(ListBox, LeftAndRightPageUnlessTheFlagForbidsIt)
{
    struct Case {
        int flags;
        std::string current;
    };
    // Without flags, right moves one page of three rows, from a to d. With flagNoPageMovement it
    // moves nothing, so a stays current.
    for (const Case& c : {Case{0, "d"}, Case{eListBoxBase::flagNoPageMovement, "a"}}) {
        ListWindow w;
        for (const char* text : {"a", "b", "c", "d", "e"})
            new eListBoxEntryText(w.list, text);
        w.list->setFlags(c.flags);
        ExecWithKeys(&w.window, {"right", "exit"});
        EXPECT_EQ(w.list->getCurrent()->getText(), c.current) << "flags " << c.flags;
    }
}

TEST(ListBox, CurrentEntrySeesActionsFirst)
{
    ListWindow w;
    LeftTaker* taker = new LeftTaker(w.list);
    new eListBoxEntryText(w.list, "other");
    w.list->setFlags(eListBoxBase::flagNoPageMovement);
    // The first two lefts are counted by the taker, and down makes "other" current. The third left
    // is ignored by that row and cannot page, so nothing moves.
    ExecWithKeys(&w.window, {"left", "left", "down", "left", "exit"});
    EXPECT_EQ(taker->lefts, 2);  // the third left went to the other row, which ignores it
    EXPECT_EQ(w.recorder.events, std::vector<std::string>{"changed other"});
}

TEST(ListBox, ClearListDeletesEntriesAndForgetsTheCurrent)
{
    ListWindow w;
    new eListBoxEntryText(w.list, "a");
    new eListBoxEntryText(w.list, "b");
    w.list->clearList();
    EXPECT_EQ(w.list->getCount(), 0);
    EXPECT_EQ(w.list->getCurrent(), nullptr);
    // With no entries, neither ok nor down has anything to select or move to, so no signal fires.
    ExecWithKeys(&w.window, {"ok", "down", "exit"});
    EXPECT_TRUE(w.recorder.events.empty());
}

TEST(Window, ColourKeyPressesItsButtonWhateverHasTheFocus)
{
    ListWindow w;
    new eListBoxEntryText(w.list, "a");
    std::vector<std::string> pressed;
    for (const char* colour : {"red", "green", "yellow", "blue"}) {
        eButton* button = new eButton(&w.window);
        button->setShortcut(colour);
        // Each button records its own colour, while the list keeps the focus throughout, so the
        // shortcuts act regardless of focus.
        button->selected.connect([&pressed, colour] { pressed.push_back(colour); });
    }
    ExecWithKeys(&w.window, {"blue", "red", "exit"});
    EXPECT_EQ(pressed, (std::vector<std::string>{"blue", "red"}));
    EXPECT_TRUE(w.list->hasFocus());
}

TEST(TextInputField, KeepsToItsCharactersAndLength)
{
    struct Case {
        const char* useable;
        int maxChars;
        std::vector<const char*> keys;
        std::string text;
    };
    // In the first case, the sixth digit goes past the limit of 5. In the third, an empty set of
    // characters accepts the digits until the limit of 3 is reached.
    const Case cases[] = {
        {"1234567890", 5, {"1", "2", "3", "4", "5", "6"}, "12345"},
        {"1234567890", 5, {"1", "left", "left", "2"}, "2"},
        {"", 3, {"9", "8", "7", "6"}, "987"},
    };
    for (const Case& c : cases) {
        eWindow window;
        eTextInputField* field = new eTextInputField(&window);
        field->setUseableChars(c.useable);
        field->setMaxChars(c.maxChars);
        window.setFocus(field);
        for (const char* k : c.keys)
            eMainLoop::instance().postKey(Key(k));
        eKey letter;
        letter.code = rcText;
        letter.character = 'x';
        // The letter is sent only to the fields limited to digits.
        if (c.useable[0] != '\0')
            eMainLoop::instance().postKey(letter);  // refused by a digit field
        ExecWithKeys(&window, {"exit"});
        EXPECT_EQ(field->getText(), c.text);
    }
}

TEST(MessageBox, ReturnsTheCodeOfTheButtonChosen)
{
    struct Case {
        std::vector<const char*> keys;
        int code;
    };
    const Case cases[] = {
        {{"ok"}, eMessageBox::btOK},
        {{"right", "ok"}, eMessageBox::btCancel},
        {{"exit"}, -1},
    };
    for (const Case& c : cases) {
        eMessageBox box("Question?", "Title", eMessageBox::iconQuestion | eMessageBox::btOK | eMessageBox::btCancel,
                        eMessageBox::btOK);
        EXPECT_EQ(ExecWithKeys(&box, c.keys), c.code);
    }
}

TEST(Painting, HiddenWindowLeavesSeeThroughPixels)
{
    eWindow window;
    window.cmove(ePoint(50, 60));
    window.cresize(eSize(100, 80));
    window.show();
    const gSurface& screen = gScreen();
    // Pixel (100, 100) lies inside the window's area from (50, 60), 100 by 80, so while shown it
    // holds the window's colour. Once hidden, the area is cleared to index 0.
    EXPECT_NE(screen.pixels[size_t(100) * screen.stride + 100], 0);
    window.hide();
    EXPECT_EQ(screen.pixels[size_t(100) * screen.stride + 100], 0);
}

TEST(EString, SprintfReplacesTheText)
{
    eString text("old");
    EXPECT_EQ(text.sprintf("%s %d", "Recording Delay", 10), "Recording Delay 10");
    // A 300-character result shows that the output length is not bounded by a small fixed buffer.
    EXPECT_EQ(eString().sprintf("%0300d", 1).size(), 300u);
}

}  // namespace
