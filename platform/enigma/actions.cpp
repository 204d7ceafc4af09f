// Key names of the host's control interface and the list action map.
#include "platform/enigma/actions.h"

#include <cstring>

namespace {
// Only the address of each action matters to the list box, which compares against these members
// rather than their names.
eListActionMap listActions = {{"up"}, {"down"}, {"left"}, {"right"}, {"ok"}};

struct KeyName {
    const char* name;
    eRCKey code;
};
// eParseKeyName searches this table in order with strcmp.
const KeyName kKeyNames[] = {
    {"left", rcLeft}, {"right", rcRight}, {"up", rcUp},       {"down", rcDown},     {"ok", rcOk},
    {"exit", rcExit}, {"red", rcRed},     {"green", rcGreen}, {"yellow", rcYellow}, {"blue", rcBlue},
};
}  // namespace

eListActionMap* const i_listActions = &listActions;

bool eParseKeyName(const char* name, eKey* key)
{
    // Only a single digit counts as a digit key, so "10" falls through to the table and is
    // rejected.
    if (name[0] >= '0' && name[0] <= '9' && name[1] == '\0') {
        key->code = rcDigit;
        key->character = name[0];
        return true;
    }
    for (const KeyName& k : kKeyNames) {
        if (strcmp(k.name, name) == 0) {
            key->code = k.code;
            key->character = 0;
            return true;
        }
    }
    // On failure *key is left unchanged.
    return false;
}
