// Labels, buttons, the status bar and the text input field.
#include "platform/enigma/elabel.h"

#include "platform/enigma/skin.h"

namespace {

const int kSymbolSize = 12;

void DrawShortcutSymbol(gPainter* painter, const eRect& inner, const eString& colour)
{
    // A colour name with no palette index draws nothing.
    const int index = SkinShortcutColour(colour.c_str());
    if (index < 0)
        return;
    const int x = inner.left() + 5;
    // The 12-pixel symbol is centred vertically: with an inner height of 30, y is top + 9.
    const int y = inner.top() + (inner.height() - kSymbolSize) / 2;
    painter->setForegroundColor(index);
    // A round key cap: a square with its corners cut.
    painter->fill(eRect(x + 2, y, kSymbolSize - 4, kSymbolSize));
    // Together with the 8x12 fill above and the 10x10 fill below, this 12x8 fill leaves each
    // corner pixel and its two neighbours unpainted.
    painter->fill(eRect(x, y + 2, kSymbolSize, kSymbolSize - 4));
    painter->fill(eRect(x + 1, y + 1, kSymbolSize - 2, kSymbolSize - 2));
}

}  // namespace

// Returns a palette index for the four colour key names, or -1 for any other name, which
// DrawShortcutSymbol uses to skip drawing.
int SkinShortcutColour(const char* name)
{
    const eString n(name);
    if (n == "red")
        return 12;
    if (n == "green")
        return 10;
    if (n == "yellow")
        return 14;
    if (n == "blue")
        return 9;
    return -1;
}

eLabel::eLabel(eWidget* parent, int, int takeFocus, const char* deco) : eDecoWidget(parent, takeFocus, deco) {}

void eLabel::redrawWidget(gPainter* painter, const eRect& area)
{
    eDecoWidget::redrawWidget(painter, area);
    eRect inner = innerRect();
    if (!shortcutPixmap_.empty()) {
        DrawShortcutSymbol(painter, inner, shortcutPixmap_);
        // 12 pixels of symbol plus its inset of 5 and a gap of 2: the text area shrinks by 19.
        const int used = kSymbolSize + 7;
        inner = eRect(inner.left() + used, inner.top(), inner.width() - used, inner.height());
    }
    painter->setForegroundColor(getForegroundColor());
    // Text is inset 3 pixels on both sides of what remains of the inner rect.
    painter->renderText(eRect(inner.left() + 3, inner.top(), inner.width() - 6, inner.height()), getText(), alignment_);
}

eButton::eButton(eWidget* parent, eLabel*, int takeFocus, const char* deco) : eLabel(parent, 0, takeFocus, deco)
{
    // Buttons centre their text; eTextInputField sets its alignment back to the left.
    alignment_ = gPainter::alignCenter;
}

int eButton::eventHandler(const eWidgetEvent& event)
{
    // Returns 1 only for a shortcut event or for OK, after emitting selected; 0 lets other events
    // go on to other handlers.
    const bool pressed =
        event.type == eWidgetEvent::evtShortcut || (event.type == eWidgetEvent::keyPressed && event.key.code == rcOk);
    if (!pressed)
        return 0;
    selected.emit();
    return 1;
}

void eButton::eraseBackground(gPainter* painter, const eRect& area)
{
    // The focused button takes the active background, matching the colour of the current list row.
    painter->setForegroundColor(hasFocus() ? kSkinActiveBackground : kSkinButtonBackground);
    painter->fill(area);
}

eStatusBar::eStatusBar(eWidget* parent, const char* deco) : eLabel(parent, 0, 0, deco)
{
    setForegroundColor(kSkinStatusForeground);
}

void eStatusBar::eraseBackground(gPainter* painter, const eRect& area)
{
    painter->setForegroundColor(kSkinStatusBackground);
    painter->fill(area);
}

void eStatusBar::redrawWidget(gPainter* painter, const eRect& area)
{
    // Calls eDecoWidget::redrawWidget directly rather than eLabel::redrawWidget, so no shortcut
    // symbol is drawn.
    eDecoWidget::redrawWidget(painter, area);
    // The help text of whatever widget has the focus in the top-level window is shown; with no
    // focus, an empty string is shown.
    const eWidget* focus = getTLW()->getFocus();
    const eRect inner = innerRect();
    painter->setForegroundColor(getForegroundColor());
    painter->renderText(eRect(inner.left() + 6, inner.top(), inner.width() - 12, inner.height()),
                        focus ? focus->getHelpText() : eString(), gPainter::alignLeft);
}

eTextInputField::eTextInputField(eWidget* parent, eLabel* descr, eWidget*, const char* deco)
    : eButton(parent, descr, 1, deco)
{
    alignment_ = gPainter::alignLeft;
}

// Overrides eButton::eventHandler without calling it, so OK and shortcut events return 0 here and
// selected is not emitted.
int eTextInputField::eventHandler(const eWidgetEvent& event)
{
    if (event.type != eWidgetEvent::keyPressed)
        return 0;
    const eKey& key = event.key;
    if (key.code == rcDigit || key.code == rcText) {
        const char c = char(key.character);
        const bool useable = useable_.empty() || useable_.find(c) != eString::npos;
        // A typed character is dropped for '\0', for one outside useable_, or once the text has
        // reached maxChars_ (64 by default); the key is consumed either way.
        if (c != '\0' && useable && int(getText().size()) < maxChars_)
            setText(getText() + eString(&c, 1));
        return 1;
    }
    if (key.code == rcLeft) {
        eString text = getText();
        // Left removes the last byte; on empty text it does nothing but still consumes the key.
        if (!text.empty())
            text.erase(text.size() - 1);
        setText(text);
        return 1;
    }
    return 0;
}

void eTextInputField::redrawWidget(gPainter* painter, const eRect& area)
{
    eLabel::redrawWidget(painter, area);
    if (!hasFocus())
        return;
    // The cursor after the text.
    const eRect inner = innerRect();
    // The cursor is placed past the text's rendered width plus a small margin.
    const int x = inner.left() + 4 + gTextWidth(getText()) + 1;
    painter->setForegroundColor(getForegroundColor());
    // A 2-pixel bar with 6 pixels cut off at the top and bottom.
    painter->fill(eRect(x, inner.top() + 6, 2, inner.height() - 12));
}
