// What enigma's status page reports, by name: the picture format the subtitles are laid out for.
#pragma once

const int kPictureFormat4x3 = 4;
const int kPictureFormat16x9 = 16;
