// What a stored page signals about its characters (EN 300 706 15.2): the national option of
// its header and the default G0 set designation of its X/28/0 or its magazine's M/29/0.
#pragma once

struct CharacterSignal {
    int national;     // C12 C13 C14 as 0-7 (C12 the highest bit), -1 when no header said it
    int designation;  // 0-127, -1 when neither packet arrived whole
};

// Takes the store's lock; a page without record signals nothing.
CharacterSignal PageCharacterSignal(int page, int subPage);
