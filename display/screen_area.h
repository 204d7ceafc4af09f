// The screen the worker draws on, and a rectangle of it, in pixels.
#pragma once

// enigma's OSD mode: 720 x 576 pixels, one palette index per pixel; 0 erases.
const int kScreenWidth = 720;
const int kScreenHeight = 576;

struct ScreenArea {
    int x, y, width, height;
};
