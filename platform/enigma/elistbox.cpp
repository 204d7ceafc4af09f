// List box navigation and painting, and the text entry.
#include "platform/enigma/elistbox.h"

#include <algorithm>
#include <iterator>

#include "platform/enigma/gfont.h"
#include "platform/enigma/skin.h"

// The text width is measured once, when the paragraph is built.
eTextPara::eTextPara(const eString& text) : width_(gTextWidth(text)) {}

eListBoxEntry::eListBoxEntry(eListBoxBase* owner, const eString& help, int selectionState)
    : listbox(owner), helptext(help), selectable(selectionState)
{
    // Construction appends the entry to its owner, which then holds it in entries_ and deletes it
    // in clearList.
    if (listbox != nullptr)
        listbox->append(this);
}

eListBoxEntry::~eListBoxEntry()
{
    // Removes the entry from its list unless clearList has already set listbox to null.
    if (listbox != nullptr)
        listbox->remove(this);
}

bool eListBoxEntry::operator<(const eListBoxEntry&) const
{
    // No base entry orders before any other.
    return false;
}

int eListBoxEntry::eventHandler(const eWidgetEvent&)
{
    // Returning 0 hands every action back to eListBoxBase::eventHandler.
    return 0;
}

// Delegates to the eString constructor.
eListBoxEntryText::eListBoxEntryText(eListBox<eListBoxEntryText>* owner, const char* entryText, int entryKey,
                                     int alignment, const eString& help)
    : eListBoxEntryText(owner, eString(entryText), entryKey, alignment, help)
{
}

eListBoxEntryText::eListBoxEntryText(eListBox<eListBoxEntryText>* owner, const eString& entryText, int entryKey,
                                     int alignment, const eString& help)
    : eListBoxEntry(owner, help), text(entryText), key(entryKey), align(alignment), para(nullptr)
{
}

eListBoxEntryText::~eListBoxEntryText()
{
    // The cached paragraph is released through destroy, not delete.
    if (para != nullptr)
        para->destroy();
}

bool eListBoxEntryText::operator<(const eListBoxEntry& other) const
{
    const eListBoxEntryText* o = dynamic_cast<const eListBoxEntryText*>(&other);
    // Only another eListBoxEntryText compares; against any other entry kind the result is false.
    return o != nullptr && text < o->text;
}

int eListBoxEntryText::getEntryHeight()
{
    // The font height plus 10 pixels of padding; eListBoxBase also uses this when given no item
    // height.
    return kGuiFontPixels + 10;
}

void eListBoxEntryText::SetText(const eString& newText)
{
    text = newText;
    if (para != nullptr) {
        // Dropping the cached paragraph makes the next redraw rebuild it for the new text.
        para->destroy();
        para = nullptr;
    }
    if (listbox != nullptr)
        listbox->invalidateCurrent();
}

const eString& eListBoxEntryText::redraw(gPainter* painter, const eRect& rect, gColor coActiveB, gColor coActiveF,
                                         gColor coNormalB, gColor coNormalF, int state)
{
    // state is 0 for an ordinary row, 1 for the current row of a focused list, and 2 for the
    // current row of an unfocused one, which keeps the normal fill and gets a 1-pixel frame.
    painter->setForegroundColor(state == 1 ? coActiveB : coNormalB);
    painter->fill(rect);
    if (state == 2) {
        painter->setForegroundColor(coActiveB);
        painter->frame(rect, 1);
    }
    // The paragraph is built lazily on first draw and after SetText.
    if (para == nullptr)
        para = new eTextPara(text);
    int left = rect.left() + 8;
    if (state != 0 && (selectable & showsMark)) {
        // A small arrow head before the text of the current row.
        painter->setForegroundColor(state == 1 ? coActiveF : coNormalF);
        const int mid = rect.top() + rect.height() / 2;
        // Columns 0 to 4 have heights 10, 8, 6, 4 and 2, each starting one pixel lower, forming a
        // right-pointing triangle centred on mid.
        for (int i = 0; i < 5; i++)
            painter->fill(eRect(rect.left() + 4 + i, mid - 5 + i, 1, 2 * (5 - i)));
        // With the mark shown, the text starts at 16 instead of 8 pixels in.
        left += 8;
    }
    painter->setForegroundColor(state == 1 ? coActiveF : coNormalF);
    // align 2 centres the text, 1 right-aligns it, and any other value left-aligns it.
    painter->renderText(eRect(left, rect.top(), rect.right() - 8 - left, rect.height()), text,
                        align == 2   ? gPainter::alignCenter
                        : align == 1 ? gPainter::alignRight
                                     : gPainter::alignLeft);
    return text;
}

eListBoxBase::eListBoxBase(eWidget* parent, const eWidget*, int takeFocus, int itemHeight, const char* deco)
    : eDecoWidget(parent, takeFocus, deco),
      itemHeight_(itemHeight > 0 ? itemHeight : eListBoxEntryText::getEntryHeight())
{
}

eListBoxBase::~eListBoxBase()
{
    // The list owns its entries: destroying it deletes every entry still in it.
    clearList();
}

void eListBoxBase::append(eListBoxEntry* entry)
{
    entries_.push_back(entry);
    // The first entry marked canBeCurrent becomes current if none is.
    if (current_ == nullptr && (entry->selectable & eListBoxEntry::canBeCurrent))
        current_ = entry;
    invalidate();
}

void eListBoxBase::remove(eListBoxEntry* entry)
{
    const auto found = std::find(entries_.begin(), entries_.end(), entry);
    if (found == entries_.end())
        return;
    // When the current entry goes, the next entry becomes current, or the previous one if it was
    // last, without checking canBeCurrent.
    if (current_ == entry) {
        current_ = nullptr;
        auto next = std::next(found);
        if (next != entries_.end())
            current_ = *next;
        else if (found != entries_.begin())
            current_ = *std::prev(found);
    }
    entries_.erase(found);
    // Clearing the back-pointer stops the entry's destructor from calling remove a second time.
    entry->listbox = nullptr;
    invalidate();
}

void eListBoxBase::clearList()
{
    while (!entries_.empty()) {
        eListBoxEntry* entry = entries_.front();
        // Popping before delete keeps the destructor's remove from searching a list that still
        // holds this entry.
        entries_.pop_front();
        entry->listbox = nullptr;
        delete entry;
    }
    current_ = nullptr;
    top_ = 0;
    invalidate();
}

void eListBoxBase::setCurrent(eListBoxEntry* entry)
{
    // Entries not in this list are ignored; canBeCurrent is not checked.
    if (std::find(entries_.begin(), entries_.end(), entry) == entries_.end())
        return;
    current_ = entry;
    invalidate();
    SendSelChanged(entry);
}

// Moves the current row by `steps` rows over the entries that can be current, stopping at
// either end.
void eListBoxBase::moveCurrent(int steps)
{
    auto at = std::find(entries_.begin(), entries_.end(), current_);
    // Nothing moves when there is no current entry.
    if (at == entries_.end())
        return;
    auto target = at;
    const int direction = steps > 0 ? 1 : -1;
    // For example, with A, B (not selectable), C and D, moving 2 from A skips B to reach C and
    // then D. Moving -3 from D reaches C, then A, then runs off the start and stops at A.
    for (int moved = 0; moved != steps;) {
        auto probe = target;
        do {
            if (direction > 0) {
                if (std::next(probe) == entries_.end())
                    probe = entries_.end();
                else
                    ++probe;
            } else {
                // end() also serves as the marker for stepping before the first entry.
                probe = probe == entries_.begin() ? entries_.end() : std::prev(probe);
            }
        } while (probe != entries_.end() && !((*probe)->selectable & eListBoxEntry::canBeCurrent));
        if (probe == entries_.end())
            break;
        target = probe;
        moved += direction;
    }
    // No signal is sent when the move ends where it began.
    if (target == at)
        return;
    current_ = *target;
    invalidate();
    SendSelChanged(current_);
}

int eListBoxBase::eventHandler(const eWidgetEvent& event)
{
    if (event.type != eWidgetEvent::keyPressed)
        return 0;
    const eAction* action = nullptr;
    switch (event.key.code) {
    case rcUp:
        action = &i_listActions->up;
        break;
    case rcDown:
        action = &i_listActions->down;
        break;
    case rcLeft:
        action = &i_listActions->left;
        break;
    case rcRight:
        action = &i_listActions->right;
        break;
    case rcOk:
        action = &i_listActions->ok;
        break;
    default:
        return 0;
    }
    // The current entry gets the action first; if it returns nonzero, the list does nothing else.
    if (current_ != nullptr && current_->eventHandler(eWidgetEvent(eWidgetEvent::evtAction, action)))
        return 1;
    if (action == &i_listActions->ok) {
        if (current_ != nullptr)
            SendSelected(current_);
    } else if (action == &i_listActions->up || action == &i_listActions->down) {
        // Up and down move one row, unless their flag blocks them.
        if (!(flags_ & flagNoUpDownMovement))
            moveCurrent(action == &i_listActions->down ? 1 : -1);
    } else if (!(flags_ & flagNoPageMovement)) {
        // Right and left move a page of visibleRows rows, stopping at the ends.
        moveCurrent(action == &i_listActions->right ? visibleRows() : -visibleRows());
    }
    // Arrow keys and OK are consumed even when the flags block the movement.
    return 1;
}

void eListBoxBase::gotFocus()
{
    // Repainting switches the current row between state 1 and state 2.
    invalidate();
}

int eListBoxBase::visibleRows() const
{
    // An inner height of 100 with rows of 30 gives 3; at least 1 is returned, so paging always
    // moves.
    const int rows = innerRect().height() / itemHeight_;
    return rows > 0 ? rows : 1;
}

void eListBoxBase::redrawWidget(gPainter* painter, const eRect& area)
{
    eDecoWidget::redrawWidget(painter, area);
    const eRect inner = innerRect();
    const int rows = visibleRows();
    const int currentIndex =
        int(std::distance(entries_.begin(), std::find(entries_.begin(), entries_.end(), current_)));
    if (current_ != nullptr) {
        // top_ is adjusted so the current row stays visible: with 3 rows, top_ 0 and the current
        // entry at index 5, top_ becomes 3.
        if (currentIndex < top_)
            top_ = currentIndex;
        else if (currentIndex >= top_ + rows)
            top_ = currentIndex - rows + 1;
    }
    const bool focused = hasFocus();
    int index = 0;
    for (eListBoxEntry* entry : entries_) {
        const int row = index++ - top_;
        // Only entries inside the window of rows starting at top_ are drawn.
        if (row < 0 || row >= rows)
            continue;
        const eRect rect(inner.left(), inner.top() + row * itemHeight_, inner.width(), itemHeight_);
        const int state = entry == current_ ? (focused ? 1 : 2) : 0;
        entry->redraw(painter, rect, kSkinActiveBackground, kSkinActiveForeground, getBackgroundColor(),
                      getForegroundColor(), state);
    }
}
