// A rectangle of the screen, in pixels.
#pragma once

struct ScreenArea {
    int x, y, width, height;
};
