// The widget tree: position, text, focus, shortcuts, visibility and modal execution.
#pragma once
#include <list>

#include "platform/enigma/actions.h"
#include "platform/enigma/estring.h"
#include "platform/enigma/geometry.h"
#include "platform/enigma/gpainter.h"
#include "platform/enigma/sigc.h"

// A widget's position is relative to its parent's client area; a top-level widget's to the
// screen. Children belong to their parent and are deleted with it.
class eWidget : public virtual SigC::Object {
public:
    explicit eWidget(eWidget* parent = nullptr, int takeFocus = 0);
    virtual ~eWidget();
    eWidget(const eWidget&) = delete;
    eWidget& operator=(const eWidget&) = delete;

    virtual void willShow();
    virtual void willHide();
    virtual void setPalette();
    virtual int eventFilter(const eWidgetEvent& event);
    virtual void keyDown(int rc);
    virtual void keyUp(int rc);
    virtual void gotFocus();
    virtual void lostFocus();
    virtual void recalcClientRect();
    // 1 when the event was handled.
    virtual int eventHandler(const eWidgetEvent& event);
    virtual void redrawWidget(gPainter* painter, const eRect& area);
    virtual void eraseBackground(gPainter* painter, const eRect& area);
    virtual int setProperty(const eString& property, const eString& value);

    void move(ePoint position);
    void resize(eSize size);
    void cmove(ePoint clientPosition);
    void cresize(eSize clientSize);
    ePoint getPosition() const { return position_; }
    eSize getSize() const { return size_; }
    // The client area relative to the widget's own top-left corner.
    const eRect& getClientRect() const { return clientRect_; }
    eSize getClientSize() const { return clientRect_.size(); }
    // The widget's rectangle on the screen.
    eRect getAbsoluteRect() const;

    void setText(const eString& text);
    const eString& getText() const { return text_; }
    void setHelpText(const eString& text);
    const eString& getHelpText() const { return helpText_; }
    // A colour name ("red", "green", "yellow", "blue"): that key presses the widget.
    void setShortcut(const eString& colour) { shortcut_ = colour; }
    const eString& getShortcut() const { return shortcut_; }

    void setForegroundColor(const gColor& color);
    void setBackgroundColor(const gColor& color);
    const gColor& getForegroundColor() const { return foreground_; }
    const gColor& getBackgroundColor() const { return background_; }

    // Gives the keyboard focus of this widget's window to `widget`.
    void setFocus(eWidget* widget);
    eWidget* getFocus() const { return focus_; }
    bool takesFocus() const { return takeFocus_ != 0; }
    bool hasFocus() const;

    void show();
    void hide();
    bool isVisible() const;
    // Runs a local event loop until the widget is closed; returns the close code.
    int exec();
    void close(int code);
    void accept() { close(0); }
    void reject() { close(-1); }

    eWidget* getParent() const { return parent_; }
    eWidget* getTLW();
    const std::list<eWidget*>& getChildren() const { return children_; }
    // Asks for a repaint of the screen after the current event.
    void invalidate();

    // The way a key reaches a top-level widget: shortcut first, then the focused widget,
    // then the window itself.
    void dispatchKey(const eKey& key);
    // Draws the widget and its children into the screen.
    void paint(const gSurface& surface, ePoint parentClientOrigin, const eRect& parentClip);

protected:
    // Moves the focus to the next (+1) or previous (-1) widget that takes focus.
    void focusNext(int direction);
    eWidget* findShortcut(const eString& colour);
    // The client area within the widget; a window's frame lies outside it.
    void setClientInset(int left, int top, int right, int bottom);

private:
    void collectFocusable(std::list<eWidget*>* out);
    void updateClientRect();

    eWidget* parent_;
    std::list<eWidget*> children_;
    int takeFocus_;
    ePoint position_;
    eSize size_;
    eRect clientRect_;
    int insetLeft_ = 0, insetTop_ = 0, insetRight_ = 0, insetBottom_ = 0;
    eString text_;
    eString helpText_;
    eString shortcut_;
    gColor foreground_;
    gColor background_;
    eWidget* focus_ = nullptr;  // on a top-level widget: the focused descendant
    bool shown_;
    bool closed_ = false;
    int closeCode_ = 0;
};

// A widget with a skin decoration (a frame around it) that loadDeco applies.
class eDecoWidget : public eWidget {
public:
    eDecoWidget(eWidget* parent, int takeFocus, const char* decoName);
    // 1 when the skin knows the decoration and it is applied, 0 otherwise.
    int loadDeco();

protected:
    void eraseBackground(gPainter* painter, const eRect& area) override;
    void redrawWidget(gPainter* painter, const eRect& area) override;
    bool decorated() const { return decorated_; }
    // The widget's inside, within its decoration, relative to the widget.
    eRect innerRect() const;

private:
    eString decoName_;
    bool decorated_ = false;
};
