// The small window in which the user types the web-interface login, password or port.
#pragma once
#include "platform/enigma/elabel.h"
#include "platform/enigma/ewindow.h"

#include <cstdint>

// What a settings file's one-word value can hold: no blank, no control character.
inline bool IsWordCharacter(uint8_t c)
{
    return c > 0x20 && c != 0x7F;
}

class tInputDialog : public eWindow {
public:
    // Title word, initial text; in digit mode at most 5 digits can be typed, in text mode
    // only characters of a word.
    tInputDialog(eString title, eString initial, bool digits);
    ~tInputDialog() override;

    // The text typed; read it after exec returned 0.
    const eString& inputText() const { return input->getText(); }

private:
    eTextInputField* input;
    eButton* changeButton;
    eStatusBar* statusBar;
};
