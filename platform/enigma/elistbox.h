// The list box and its entries: the current row, the arrows and OK, the selected and
// selection-changed signals, and text entries with a cached text layout.
#pragma once
#include <list>

#include "platform/enigma/ewidget.h"

// The laid-out text of an entry, made when the row is first drawn and thrown away with
// destroy() when the text changes.
class eTextPara {
public:
    explicit eTextPara(const eString& text);
    void destroy() { delete this; }
    int width() const { return width_; }

private:
    ~eTextPara() {}
    int width_;
};

class eListBoxBase;
template <class T>
class eListBox;

class eListBoxEntry : public virtual SigC::Object {
public:
    // Bits of the selection state: the entry can become the current row (1), and the current
    // row shows the selection mark (2).
    enum { canBeCurrent = 1, showsMark = 2 };

    // Appends the entry to the end of the list box, which then owns it.
    explicit eListBoxEntry(eListBoxBase* listbox, const eString& helptext = eString(), int selectable = 3);
    virtual ~eListBoxEntry();
    virtual bool operator<(const eListBoxEntry& other) const;
    // Gets the list box's action events before the list box does: 1 when handled.
    virtual int eventHandler(const eWidgetEvent& event);
    // Draws the row; state 0 normal, 1 current row of a focused list, 2 current row otherwise.
    virtual const eString& redraw(gPainter* painter, const eRect& rect, gColor coActiveB, gColor coActiveF,
                                  gColor coNormalB, gColor coNormalF, int state) = 0;

    const eString& getHelpText() const { return helptext; }
    int isSelectable() const { return selectable; }

protected:
    friend class eListBoxBase;
    eListBoxBase* listbox;
    eString helptext;
    int selectable;
};

class eListBoxEntryText : public eListBoxEntry {
public:
    // Alignment 0 left, 1 right, 2 centred.
    eListBoxEntryText(eListBox<eListBoxEntryText>* listbox, const char* text = nullptr, int key = 0, int align = 0,
                      const eString& helptext = eString());
    eListBoxEntryText(eListBox<eListBoxEntryText>* listbox, const eString& text, int key = 0, int align = 0,
                      const eString& helptext = eString());
    ~eListBoxEntryText() override;
    bool operator<(const eListBoxEntry& other) const override;
    const eString& redraw(gPainter* painter, const eRect& rect, gColor coActiveB, gColor coActiveF, gColor coNormalB,
                          gColor coNormalF, int state) override;
    virtual const eString& getText() const { return text; }

    static int getEntryHeight();
    // Sets the text and repaints the row.
    void SetText(const eString& newText);
    int getKey() const { return key; }

protected:
    eString text;
    int key;
    int align;
    eTextPara* para;
};

class eListBoxBase : public eDecoWidget {
public:
    enum { flagNoUpDownMovement = 1, flagNoPageMovement = 2 };

    eListBoxBase(eWidget* parent, const eWidget* descr = nullptr, int takeFocus = 1, int itemHeight = 0,
                 const char* deco = "eListBox");
    ~eListBoxBase() override;

    void append(eListBoxEntry* entry);
    void remove(eListBoxEntry* entry);
    // Deletes every entry.
    void clearList();
    // Repaints the current row.
    void invalidateCurrent() { invalidate(); }
    void setFlags(int flags) { flags_ = flags; }
    int getFlags() const { return flags_; }

    eListBoxEntry* getCurrent() const { return current_; }
    // Makes the entry current and emits selection-changed when it is one of the list's.
    void setCurrent(eListBoxEntry* entry);
    const std::list<eListBoxEntry*>& getEntries() const { return entries_; }
    int getCount() const { return int(entries_.size()); }

    // Emit the selected and selection-changed signals of the typed list.
    virtual void SendSelected(eListBoxEntry* entry) = 0;
    virtual void SendSelChanged(eListBoxEntry* entry) = 0;

protected:
    int eventHandler(const eWidgetEvent& event) override;
    void redrawWidget(gPainter* painter, const eRect& area) override;
    void gotFocus() override;

private:
    void moveCurrent(int steps);
    int visibleRows() const;

    std::list<eListBoxEntry*> entries_;
    eListBoxEntry* current_ = nullptr;
    int itemHeight_;
    int flags_ = 0;
    int top_ = 0;  // index of the first row shown
};

template <class T>
class eListBox : public eListBoxBase {
public:
    explicit eListBox(eWidget* parent, const eWidget* descr = nullptr, int takeFocus = 1,
                      int itemHeight = T::getEntryHeight(), const char* deco = "eListBox")
        : eListBoxBase(parent, descr, takeFocus, itemHeight, deco)
    {
    }
    T* getCurrent() const { return static_cast<T*>(eListBoxBase::getCurrent()); }

    SigC::Signal1<void, T*> selected;    // OK on an entry
    SigC::Signal1<void, T*> selchanged;  // another entry became current, or an entry changed

    void SendSelected(eListBoxEntry* entry) override { selected.emit(static_cast<T*>(entry)); }
    void SendSelChanged(eListBoxEntry* entry) override { selchanged.emit(static_cast<T*>(entry)); }
};
