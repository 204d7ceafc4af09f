// Drawing a laid-out subtitle page on the worker's screen, and the band of rows the renderer has
// drawn since its last erase.
#pragma once
#include "display/page_layout.h"

class TezoApp;

// Makes the band of rows the renderer has drawn cover top..bottom as well, clamped to the screen.
void WidenBand(TezoApp& app, long long top, long long bottom);
// Draws one row of the page where its layout puts it, each character in its colour; a row off
// the screen draws nothing.
void DrawPageLine(TezoApp& app, const SubtitlePage& page, const PageLayout& layout, const LaidOutLine& line);
