// Text widgets: the label, the push button with its colour key symbol, the status bar and
// the text input field.
#pragma once
#include "platform/enigma/ewidget.h"

class eLabel : public eDecoWidget {
public:
    explicit eLabel(eWidget* parent, int flags = 0, int takeFocus = 0, const char* deco = "eLabel");
    // Shows the symbol of a colour key ("red", ...) at the left of the text.
    void setShortcutPixmap(const eString& colour)
    {
        shortcutPixmap_ = colour;
        invalidate();
    }
    void setAlignment(int alignment)
    {
        alignment_ = alignment;
        invalidate();
    }

protected:
    void redrawWidget(gPainter* painter, const eRect& area) override;
    int alignment_ = gPainter::alignLeft;

private:
    eString shortcutPixmap_;
};

class eButton : public eLabel {
public:
    explicit eButton(eWidget* parent, eLabel* descr = nullptr, int takeFocus = 1, const char* deco = "eButton");
    // Emitted when the button is pressed: OK while it has the focus, or its shortcut key.
    SigC::Signal0<void> selected;

protected:
    int eventHandler(const eWidgetEvent& event) override;
    void eraseBackground(gPainter* painter, const eRect& area) override;
};

// Shows the help text of the focused widget of its window.
class eStatusBar : public eLabel {
public:
    explicit eStatusBar(eWidget* parent, const char* deco = "eStatusBar");

protected:
    void redrawWidget(gPainter* painter, const eRect& area) override;
    void eraseBackground(gPainter* painter, const eRect& area) override;
};

// A one-line text field: digits and text keys type, left deletes the last character.
class eTextInputField : public eButton {
public:
    explicit eTextInputField(eWidget* parent, eLabel* descr = nullptr, eWidget* helpWidget = nullptr,
                             const char* deco = "eTextInputField");
    // Only these characters can be typed (all when empty).
    void setUseableChars(const char* chars) { useable_ = chars ? chars : ""; }
    void setMaxChars(int count) { maxChars_ = count; }
    int getMaxChars() const { return maxChars_; }

protected:
    int eventHandler(const eWidgetEvent& event) override;
    void redrawWidget(gPainter* painter, const eRect& area) override;

private:
    eString useable_;
    int maxChars_ = 64;
};
