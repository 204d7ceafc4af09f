// Message box layout: the text on the left of the icon's colour, the buttons in a row below.
#include "platform/enigma/emessagebox.h"

#include <vector>

#include "platform/enigma/skin.h"

namespace {

// Button row geometry in pixels; in the layout sums below, each button takes kButtonWidth plus
// kMargin of spacing.
const int kButtonWidth = 120;
const int kButtonHeight = 34;
const int kMargin = 12;

struct ButtonKind {
    int code;
    const char* label;
};
// This table sets the left-to-right order of the buttons, whatever order the flags are combined
// in.
const ButtonKind kButtons[] = {{eMessageBox::btOK, "OK"},
                               {eMessageBox::btCancel, "Cancel"},
                               {eMessageBox::btYes, "Yes"},
                               {eMessageBox::btNo, "No"}};

// The icon as a coloured square with its letter.
int IconColour(int flags, const char** letter)
{
    // When several icon flags are set, the first matching test wins: error, then warning,
    // question, info. -1 means no icon.
    if (flags & eMessageBox::iconError) {
        *letter = "!";
        return 12;
    }
    if (flags & eMessageBox::iconWarning) {
        *letter = "!";
        return 14;
    }
    if (flags & eMessageBox::iconQuestion) {
        *letter = "?";
        return 9;
    }
    if (flags & eMessageBox::iconInfo) {
        *letter = "i";
        return 10;
    }
    return -1;
}

}  // namespace

eMessageBox::eMessageBox(eString message, eString caption, int flags, int def, int)
{
    setText(caption);
    const char* letter = "";
    const int iconColour = IconColour(flags, &letter);
    // The 40-pixel slot holds the 28-pixel icon plus a 12-pixel gap before the text.
    const int iconWidth = iconColour >= 0 ? 40 : 0;

    std::vector<const ButtonKind*> buttons;
    // Only the four button codes are tested, so icon bits in flags add no buttons.
    for (const ButtonKind& b : kButtons)
        if (flags & b.code)
            buttons.push_back(&b);

    const int lineHeight = gLineHeight() + 8;
    // For example, a 200-pixel message with an icon gives 40 + 200 + 36 = 276, and two buttons
    // need 2 * 132 + 12 = 276. The result is then clamped to 260..660.
    int clientWidth = iconWidth + gTextWidth(message) + 3 * kMargin;
    const int buttonsWidth = int(buttons.size()) * (kButtonWidth + kMargin) + kMargin;
    if (clientWidth < buttonsWidth)
        clientWidth = buttonsWidth;
    if (clientWidth < 260)
        clientWidth = 260;
    if (clientWidth > 660)
        clientWidth = 660;
    const int textTop = kMargin;
    // The height is the top margin, one text line and a margin, plus a button row with its bottom
    // margin only when there are buttons.
    const int clientHeight = textTop + lineHeight + kMargin + (buttons.empty() ? 0 : kButtonHeight + kMargin);
    cresize(eSize(clientWidth, clientHeight));
    // Centres the client area within 720 by 576 pixels; cmove turns that into the frame position
    // through the window insets.
    cmove(ePoint((720 - clientWidth) / 2, (576 - clientHeight) / 2));

    if (iconColour >= 0) {
        eLabel* icon = new eLabel(this);
        icon->move(ePoint(kMargin, textTop));
        icon->resize(eSize(28, lineHeight));
        icon->setBackgroundColor(iconColour);
        icon->setAlignment(gPainter::alignCenter);
        icon->setText(letter);
    }
    eLabel* text = new eLabel(this);
    text->move(ePoint(kMargin + iconWidth, textTop));
    // The text label ends kMargin before the right edge of the client area.
    text->resize(eSize(clientWidth - iconWidth - 2 * kMargin, lineHeight));
    text->setText(message);

    // Right-aligns the row: with two buttons x starts at width - 264, so the last button ends
    // kMargin short of the edge.
    int x = clientWidth - int(buttons.size()) * (kButtonWidth + kMargin);
    for (const ButtonKind* kind : buttons) {
        eButton* button = new eButton(this);
        button->move(ePoint(x, textTop + lineHeight + kMargin));
        button->resize(eSize(kButtonWidth, kButtonHeight));
        button->setText(kind->label);
        button->loadDeco();
        const int code = kind->code;
        // The button's code goes to close, and that code becomes exec's result.
        button->selected.connect([this, code] { pressed(code); });
        // If def matches none of the buttons shown, no focus is set here.
        if (code == def)
            setFocus(button);
        x += kButtonWidth + kMargin;
    }
}

eMessageBox::~eMessageBox() {}
