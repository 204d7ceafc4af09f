// The text input window: a label, the input field, the Change button and a status bar.
#include "plugin/input_dialog.h"

namespace {
// What the settings can hold of a login or password (32 bytes with the terminating zero).
const int kTextMaxChars = 31;
const int kPortMaxChars = 5;

// Every byte a word may hold, once; kept for the window's whole life.
const eString& WordCharacters()
{
    static eString characters;
    if (characters.empty())
        for (int c = 1; c <= 0xFF; c++)
            if (IsWordCharacter(uint8_t(c)))
                characters += char(c);
    return characters;
}
}  // namespace

tInputDialog::tInputDialog(eString title, eString initial, bool digits) : eWindow(0)
{
    setText("Enter " + title + ":");
    cmove(ePoint(140, 140));
    cresize(eSize(450, 170));

    eLabel* label = new eLabel(this, 0, 0, "eLabel");
    label->move(ePoint(10, 10));
    label->resize(eSize(220, 30));
    label->setText(title);

    input = new eTextInputField(this, label, nullptr, "eNumber");
    input->move(ePoint(230, 10));
    input->resize(eSize(200, 35));
    input->loadDeco();
    input->setHelpText("Enter your " + title + " here.");
    input->setText(initial);
    if (digits) {
        input->setMaxChars(kPortMaxChars);
        input->setUseableChars("1234567890");
    } else {
        input->setMaxChars(kTextMaxChars);
        input->setUseableChars(WordCharacters().c_str());
    }

    changeButton = new eButton(this, nullptr, 1, "eButton");
    changeButton->move(ePoint(10, 60));
    changeButton->resize(eSize(170, 40));
    changeButton->setShortcut("green");
    changeButton->setShortcutPixmap("green");
    changeButton->setText("Change");
    changeButton->setHelpText("Press here to change your " + title + ".");
    changeButton->loadDeco();
    CONNECT(changeButton->selected, eWidget::accept);

    statusBar = new eStatusBar(this, "eStatusBar");
    statusBar->move(ePoint(0, getClientSize().h - 50));
    statusBar->resize(eSize(getClientSize().w, 50));
    statusBar->loadDeco();
}

tInputDialog::~tInputDialog() {}
