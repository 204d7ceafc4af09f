// List rows that the user changes in place with left and right: an ordered list of choices,
// each a value and a text; the colour row also shows its colour.
#pragma once
#include <list>
#include <utility>

#include "platform/enigma/elistbox.h"

class tListBoxEntryMulti : public eListBoxEntryText {
public:
    tListBoxEntryMulti(eListBox<eListBoxEntryText>* owner, const char* help);
    ~tListBoxEntryMulti() override;

    void add(const eString& text, int value);
    void add(const char* text, int value);
    // Makes the first choice with this value current; no such choice changes nothing.
    void setCurrent(int value);
    // Back to no choice: an empty text and the value 0, as before the first setCurrent.
    void clearCurrent();
    // False while no choice is current (the value shown matches none).
    bool hasCurrent() const { return current != choices.end(); }
    // Left and right step through the choices, without wrapping around.
    int eventHandler(const eWidgetEvent& event) override;

private:
    typedef std::list<std::pair<int, eString>> Choices;
    void makeCurrent(Choices::iterator choice);

    Choices choices;
    Choices::iterator current;
};

class tListBoxEntryMultiColor : public tListBoxEntryMulti {
public:
    tListBoxEntryMultiColor(eListBox<eListBoxEntryText>* owner, const char* help);
    // The row, and a block in the chosen palette colour at its right end.
    const eString& redraw(gPainter* painter, const eRect& rect, gColor coActiveB, gColor coActiveF, gColor coNormalB,
                          gColor coNormalF, int state) override;
};
