// The palette indexes and measures of the stand-in's one skin (enigma's standard colour map:
// 16-23 dark blues for windows, 24-31 black to white, low indexes for the menu colours).
#pragma once

const int kSkinWindowForeground = 31;
const int kSkinWindowBackground = 17;
const int kSkinTitleBackground = 20;
const int kSkinFrame = 22;
const int kSkinDecoFrame = 8;
const int kSkinActiveBackground = 9;
const int kSkinActiveForeground = 31;
const int kSkinButtonBackground = 18;
const int kSkinFocusFrame = 14;
const int kSkinStatusBackground = 16;
const int kSkinStatusForeground = 30;

const int kSkinBorder = 2;
const int kSkinTitleHeight = 34;
const int kSkinDecoBorder = 2;

// Palette index of a colour key's symbol, or -1 for a name that is no colour key.
int SkinShortcutColour(const char* name);
