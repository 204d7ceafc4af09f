// Multi-choice list rows.
#include "plugin/list_entry_multi.h"

namespace {
const int kColourBlockWidth = 70;
const int kCentred = 2;
}  // namespace

tListBoxEntryMulti::tListBoxEntryMulti(eListBox<eListBoxEntryText>* owner, const char* help)
    : eListBoxEntryText(owner, "", 0, kCentred, eString(help))
{
    // The choice text carries its own arrows, so the row needs no selection mark.
    selectable = canBeCurrent;
    current = choices.end();
}

tListBoxEntryMulti::~tListBoxEntryMulti() {}

void tListBoxEntryMulti::add(const eString& choiceText, int value)
{
    // Keeps current valid: list insertion invalidates no iterator, and end() stays end().
    choices.push_back(std::make_pair(value, choiceText));
}

void tListBoxEntryMulti::add(const char* choiceText, int value)
{
    add(eString(choiceText), value);
}

// Shows the choice, repaints the row and tells the dialog through the list's signal.
void tListBoxEntryMulti::makeCurrent(Choices::iterator choice)
{
    current = choice;
    text = choice->second;
    key = choice->first;
    if (para != nullptr) {
        para->destroy();
        para = nullptr;
    }
    if (listbox != nullptr) {
        listbox->invalidateCurrent();
        listbox->SendSelChanged(this);
    }
}

void tListBoxEntryMulti::setCurrent(int value)
{
    for (Choices::iterator it = choices.begin(); it != choices.end(); ++it) {
        if (it->first == value) {
            makeCurrent(it);
            return;
        }
    }
}

void tListBoxEntryMulti::clearCurrent()
{
    current = choices.end();
    text = eString();
    key = 0;
    if (para != nullptr) {
        para->destroy();
        para = nullptr;
    }
}

int tListBoxEntryMulti::eventHandler(const eWidgetEvent& event)
{
    if (event.type != eWidgetEvent::evtAction)
        return 0;
    Choices::iterator target;
    if (event.action == &i_listActions->left) {
        // Before any choice, the one before the end is the last.
        target = current == choices.begin() ? choices.end() : std::prev(current);
    } else if (event.action == &i_listActions->right) {
        target = current == choices.end() ? choices.begin() : std::next(current);
    } else {
        return 0;
    }
    if (target != choices.end())
        makeCurrent(target);
    return 1;
}

tListBoxEntryMultiColor::tListBoxEntryMultiColor(eListBox<eListBoxEntryText>* owner, const char* help)
    : tListBoxEntryMulti(owner, help)
{
}

const eString& tListBoxEntryMultiColor::redraw(gPainter* painter, const eRect& rect, gColor coActiveB, gColor coActiveF,
                                               gColor coNormalB, gColor coNormalF, int state)
{
    eListBoxEntryText::redraw(painter, rect, coActiveB, coActiveF, coNormalB, coNormalF, state == 2 ? 0 : state);
    painter->setForegroundColor(gColor(key));
    painter->fill(eRect(rect.right() - kColourBlockWidth, rect.top(), kColourBlockWidth, rect.height()));
    painter->setForegroundColor(coNormalF);
    return text;
}
