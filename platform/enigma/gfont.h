// The GUI font: one TrueType face rendered with FreeType as one-bit glyphs, so text on the
// 8-bit display has exact palette colours.
#pragma once
#include <cstdint>
#include <string>

#include "platform/enigma/geometry.h"
#include "platform/enigma/gpainter.h"

const int kGuiFontPixels = 18;

// Advance width of the text, in pixels.
int FontTextWidth(const std::string& text);
// Draws the text with its baseline at y, starting at x, clipped to clip (surface coordinates).
void FontDrawText(const gSurface& surface, const eRect& clip, int x, int baseline, const std::string& text,
                  uint8_t colour);
// Ascender, descender (positive) and line height of the face at the GUI size.
int FontAscender();
int FontLineHeight();
