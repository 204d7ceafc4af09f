// The numbers of enigma's status page as the worker keeps them: the Mode row's value while a
// recording is played back, and the picture format the vidformat row gives.
#pragma once

const int kModePlayback = 2;

// The picture format as `videoFormat` holds it: each comes with its own position and font size.
const int kPictureFormat4x3 = 4;
const int kPictureFormat16x9 = 16;
