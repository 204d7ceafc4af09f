// Remote-control keys, the actions they become and the events widgets receive.
#pragma once

// The remote control's keys as the host delivers them. Text carries one character.
enum eRCKey {
    rcNone,
    rcLeft,
    rcRight,
    rcUp,
    rcDown,
    rcOk,
    rcExit,
    rcRed,
    rcGreen,
    rcYellow,
    rcBlue,
    rcDigit,
    rcText,
};

struct eKey {
    eRCKey code = rcNone;
    int character = 0;  // '0'..'9' for rcDigit, any byte for rcText
};

// Parses a key name ("left", "ok", "red", "5", ...); false for an unknown name.
bool eParseKeyName(const char* name, eKey* key);

struct eAction {
    const char* name;
};

// The actions of a list: what the arrows and OK mean while a list has the focus.
struct eListActionMap {
    eAction up, down, left, right, ok;
};
extern eListActionMap* const i_listActions;

class eWidgetEvent {
public:
    enum eventType {
        keyPressed = 1,    // key names the remote-control key
        evtAction = 15,    // action names what the key means to a list
        evtShortcut = 16,  // the widget's shortcut colour key was pressed
    };
    eWidgetEvent(int kind, const eAction* eventAction = nullptr) : type(kind), action(eventAction) {}
    eWidgetEvent(const eKey& pressed) : type(keyPressed), action(nullptr), key(pressed) {}

    int type;
    const eAction* action;
    eKey key;
};
