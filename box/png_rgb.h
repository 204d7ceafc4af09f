// RGB pictures as PNG in memory, for the OSD snapshots that the web page shows.
#pragma once
#include <cstdint>
#include <string>

// Encodes width x height pixels of 3 bytes: 0, or -1 when libpng fails.
int EncodeRgbPng(const uint8_t* rgb, int width, int height, std::string* png);
