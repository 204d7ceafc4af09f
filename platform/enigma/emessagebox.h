// A modal message: icon, text and the buttons that its flags ask for.
#pragma once
#include "platform/enigma/elabel.h"
#include "platform/enigma/ewindow.h"

class eMessageBox : public eWindow {
public:
    // Buttons (each one's code is its flag) and icons.
    enum {
        btOK = 1,
        btCancel = 2,
        btYes = 4,
        btNo = 8,
        iconInfo = 16,
        iconWarning = 32,
        iconQuestion = 64,
        iconError = 128,
    };
    // exec returns the code of the button chosen, -1 when left with the exit key.
    eMessageBox(eString message, eString caption, int flags = btOK, int def = btOK, int timeout = 0);
    ~eMessageBox() override;

private:
    void pressed(int code) { close(code); }
};
