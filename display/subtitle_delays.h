// The delays the settings put on subtitles, within their ranges whatever the file holds:
// RecDelay for a recording played back (where the picture's clock is unknown), SubtitleDelay
// for every subtitle.
#pragma once

int RecDelayMs(int mode);
int SubtitleDelayMs();
