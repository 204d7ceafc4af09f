// The widget tree: geometry, focus, shortcuts, key routing, painting and modal execution.
#include "platform/enigma/ewidget.h"

#include <algorithm>
#include <cstring>

#include "platform/enigma/main_loop.h"
#include "platform/enigma/skin.h"

// A child counts as shown from creation, so it appears with its window; a top-level widget stays
// hidden until show().
eWidget::eWidget(eWidget* parent, int takeFocus)
    : parent_(parent),
      takeFocus_(takeFocus),
      foreground_(kSkinWindowForeground),
      background_(kSkinWindowBackground),
      shown_(parent != nullptr)
{
    if (parent_ != nullptr)
        parent_->children_.push_back(this);
}

eWidget::~eWidget()
{
    // Each child's destructor removes it from this list, so deleting the front always makes
    // progress until the list is empty.
    while (!children_.empty())
        delete children_.front();  // the child unlinks itself
    if (parent_ != nullptr) {
        // Focus is held by the window, so a focused widget being destroyed clears it there to
        // leave no dangling pointer.
        eWidget* top = getTLW();
        if (top->focus_ == this)
            top->focus_ = nullptr;
        parent_->children_.remove(this);
        invalidate();
    } else {
        // A top-level widget tells the main loop that it is gone.
        eMainLoop::instance().windowHidden(this);
    }
}

void eWidget::willShow() {}
void eWidget::willHide() {}
void eWidget::setPalette() {}
int eWidget::eventFilter(const eWidgetEvent&)
{
    return 0;
}
void eWidget::keyDown(int) {}
void eWidget::keyUp(int) {}
void eWidget::gotFocus()
{
    invalidate();
}
void eWidget::lostFocus()
{
    invalidate();
}
void eWidget::recalcClientRect()
{
    updateClientRect();
}
void eWidget::redrawWidget(gPainter*, const eRect&) {}
int eWidget::setProperty(const eString&, const eString&)
{
    return -1;
}

void eWidget::eraseBackground(gPainter* painter, const eRect& area)
{
    painter->setForegroundColor(background_);
    painter->fill(area);
}

// What a key means to a window when no shortcut and no focused widget took it.
int eWidget::eventHandler(const eWidgetEvent& event)
{
    // Only a top-level widget acts on keys here; for a child the key falls through with 0.
    if (event.type != eWidgetEvent::keyPressed || parent_ != nullptr)
        return 0;
    switch (event.key.code) {
    case rcExit:
        // Ends exec with the code -1.
        reject();
        return 1;
    case rcUp:
    case rcLeft:
        focusNext(-1);
        return 1;
    case rcDown:
    case rcRight:
        focusNext(+1);
        return 1;
    default:
        return 0;
    }
}

void eWidget::move(ePoint position)
{
    // For a visible window, the old screen area is erased while the old position is still known.
    if (parent_ == nullptr && isVisible())
        eMainLoop::instance().erase(getAbsoluteRect());
    position_ = position;
    invalidate();
}

void eWidget::resize(eSize size)
{
    size_ = size;
    recalcClientRect();
    invalidate();
}

void eWidget::cmove(ePoint clientPosition)
{
    // Client coordinates are converted through the insets: with left 5 and top 35, cmove(100, 50)
    // puts the widget at (95, 15).
    move(ePoint(clientPosition.x - insetLeft_, clientPosition.y - insetTop_));
}

void eWidget::cresize(eSize clientSize)
{
    // Adds the insets on every side to get the outer size.
    resize(eSize(clientSize.w + insetLeft_ + insetRight_, clientSize.h + insetTop_ + insetBottom_));
}

void eWidget::setClientInset(int left, int top, int right, int bottom)
{
    insetLeft_ = left;
    insetTop_ = top;
    insetRight_ = right;
    insetBottom_ = bottom;
    recalcClientRect();
}

void eWidget::updateClientRect()
{
    // Insets larger than the size give a negative extent, which eRect treats as empty.
    clientRect_ = eRect(insetLeft_, insetTop_, size_.w - insetLeft_ - insetRight_, size_.h - insetTop_ - insetBottom_);
}

eRect eWidget::getAbsoluteRect() const
{
    int x = position_.x, y = position_.y;
    for (const eWidget* p = parent_; p != nullptr; p = p->parent_) {
        // Each ancestor adds its position and the offset of its client area, because children are
        // placed relative to that area.
        x += p->position_.x + p->clientRect_.left();
        y += p->position_.y + p->clientRect_.top();
    }
    return eRect(ePoint(x, y), size_);
}

void eWidget::setText(const eString& text)
{
    text_ = text;
    invalidate();
}

void eWidget::setHelpText(const eString& text)
{
    helpText_ = text;
    invalidate();
}

void eWidget::setForegroundColor(const gColor& color)
{
    foreground_ = color;
    invalidate();
}

void eWidget::setBackgroundColor(const gColor& color)
{
    background_ = color;
    invalidate();
}

eWidget* eWidget::getTLW()
{
    eWidget* w = this;
    while (w->parent_ != nullptr)
        w = w->parent_;
    return w;
}

void eWidget::invalidate()
{
    eMainLoop::instance().invalidate();
}

bool eWidget::hasFocus() const
{
    const eWidget* w = this;
    while (w->parent_ != nullptr)
        w = w->parent_;
    // Focus is compared on the top-level widget, where focus_ is kept.
    return w->focus_ == this;
}

void eWidget::setFocus(eWidget* widget)
{
    eWidget* top = getTLW();
    // Focusing the widget that already has focus does nothing, so no lostFocus/gotFocus pair is
    // sent.
    if (top->focus_ == widget)
        return;
    eWidget* previous = top->focus_;
    top->focus_ = widget;
    // The old widget gets lostFocus before the new one gets gotFocus; either of them may be null.
    if (previous != nullptr)
        previous->lostFocus();
    if (widget != nullptr)
        widget->gotFocus();
    invalidate();
}

void eWidget::collectFocusable(std::list<eWidget*>* out)
{
    for (eWidget* child : children_) {
        // A hidden child removes its whole subtree from focus traversal.
        if (!child->shown_)
            continue;
        if (child->takeFocus_)
            out->push_back(child);
        // The order is pre-order, depth first: a widget that takes focus is followed by its own
        // descendants. Those descendants are collected even when their parent does not take focus.
        child->collectFocusable(out);
    }
}

void eWidget::focusNext(int direction)
{
    std::list<eWidget*> focusable;
    // The search compares against this widget's own focus_, which is the one kept on a top-level
    // widget.
    collectFocusable(&focusable);
    if (focusable.empty())
        return;
    auto at = std::find(focusable.begin(), focusable.end(), focus_);
    if (at == focusable.end()) {
        // When nothing has focus, or the focus is no longer in the list, +1 picks the first widget
        // and -1 picks the last.
        setFocus(direction > 0 ? focusable.front() : focusable.back());
        return;
    }
    if (direction > 0) {
        // Traversal wraps around: with A, B, C and focus on C, +1 lands on A; with focus on A, -1
        // lands on C.
        if (++at == focusable.end())
            at = focusable.begin();
    } else {
        if (at == focusable.begin())
            at = focusable.end();
        --at;
    }
    setFocus(*at);
}

eWidget* eWidget::findShortcut(const eString& colour)
{
    // Returns the first shown widget, in depth-first order, whose shortcut matches; hidden
    // subtrees are skipped.
    for (eWidget* child : children_) {
        if (!child->shown_)
            continue;
        if (child->shortcut_ == colour)
            return child;
        if (eWidget* found = child->findShortcut(colour))
            return found;
    }
    return nullptr;
}

void eWidget::dispatchKey(const eKey& key)
{
    static const char* const kColourNames[] = {"red", "green", "yellow", "blue"};
    // The name table is indexed by the key's offset from rcRed, so this relies on red, green,
    // yellow and blue being consecutive codes in that order.
    if (key.code >= rcRed && key.code <= rcBlue) {
        if (eWidget* target = findShortcut(kColourNames[key.code - rcRed])) {
            // A colour key with a matching shortcut goes only to that widget, as a shortcut event,
            // and no other handler sees it.
            target->eventHandler(eWidgetEvent(eWidgetEvent::evtShortcut));
            return;
        }
    }
    const eWidgetEvent event(key);
    // The window's filter sees the key first, then the focused widget, then the window's own
    // handler. Each one stops the chain by returning nonzero.
    if (eventFilter(event))
        return;
    if (focus_ != nullptr && focus_->eventHandler(event))
        return;
    eventHandler(event);
}

void eWidget::show()
{
    if (parent_ != nullptr) {
        // A child only needs its flag set and a repaint.
        shown_ = true;
        invalidate();
        return;
    }
    willShow();
    shown_ = true;
    // Focuses the first focusable widget if nothing has focus yet.
    if (focus_ == nullptr)
        focusNext(+1);
    eMainLoop::instance().windowShown(this);
}

void eWidget::hide()
{
    // Hiding a widget that is already hidden does nothing.
    if (!shown_)
        return;
    willHide();
    shown_ = false;
    if (parent_ == nullptr)
        eMainLoop::instance().windowHidden(this);
    else
        invalidate();
}

bool eWidget::isVisible() const
{
    // A widget is visible only when it and every ancestor are shown.
    for (const eWidget* w = this; w != nullptr; w = w->parent_)
        if (!w->shown_)
            return false;
    return true;
}

int eWidget::exec()
{
    closed_ = false;
    closeCode_ = -1;
    // The modal loop receives the address of closed_, which close() sets.
    eMainLoop::instance().runModal(this, &closed_);
    return closeCode_;
}

void eWidget::close(int code)
{
    // Records the code and raises the flag; it does not itself leave the loop or hide the widget.
    closeCode_ = code;
    closed_ = true;
}

void eWidget::paint(const gSurface& surface, ePoint parentClientOrigin, const eRect& parentClip)
{
    if (!shown_)
        return;
    // origin is the widget's top-left on the screen: the parent's client origin plus the widget's
    // position.
    const ePoint origin(parentClientOrigin.x + position_.x, parentClientOrigin.y + position_.y);
    const eRect clip = eRect(origin, size_).intersected(parentClip);
    // A widget entirely outside its parent's clip draws nothing, and neither do its children.
    if (clip.isEmpty())
        return;
    gPainter painter(surface, clip, origin);
    // own is the widget's rectangle in its own coordinates, starting at (0, 0).
    const eRect own(ePoint(), size_);
    eraseBackground(&painter, own);
    // Background comes first, then the widget's own drawing, then each child in list order, so
    // later children paint over earlier ones and over the parent.
    redrawWidget(&painter, own);
    const ePoint clientOrigin(origin.x + clientRect_.left(), origin.y + clientRect_.top());
    // Children are clipped to the client area, so they cannot draw over a window's frame.
    const eRect clientClip = clientRect_.translated(origin.x, origin.y).intersected(clip);
    for (eWidget* child : children_)
        child->paint(surface, clientOrigin, clientClip);
}

eDecoWidget::eDecoWidget(eWidget* parent, int takeFocus, const char* decoName)
    : eWidget(parent, takeFocus), decoName_(decoName)
{
}

int eDecoWidget::loadDeco()
{
    static const char* const kKnown[] = {"eListBox", "eButton", "eLabel", "eNumber", "eStatusBar", "eTextInputField"};
    for (const char* known : kKnown) {
        // Only names in this list count as known; any other name leaves the widget undecorated and
        // returns 0.
        if (decoName_ == known) {
            decorated_ = true;
            invalidate();
            return 1;
        }
    }
    return 0;
}

eRect eDecoWidget::innerRect() const
{
    // For example, with a 2-pixel border a 100x30 widget's inner rect runs from (2, 2) to (98,
    // 28).
    const int b = decorated_ ? kSkinDecoBorder : 0;
    return eRect(b, b, getSize().w - 2 * b, getSize().h - 2 * b);
}

void eDecoWidget::eraseBackground(gPainter* painter, const eRect& area)
{
    eWidget::eraseBackground(painter, area);
}

void eDecoWidget::redrawWidget(gPainter* painter, const eRect& area)
{
    if (!decorated_)
        return;
    // The frame colour follows the focus, which is why gotFocus and lostFocus repaint.
    painter->setForegroundColor(hasFocus() ? kSkinFocusFrame : kSkinDecoFrame);
    painter->frame(area, kSkinDecoBorder);
}
