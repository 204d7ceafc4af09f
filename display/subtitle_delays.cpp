// RecDelay in whole seconds up to a day, SubtitleDelay in tenths from -5 to 5 seconds.
#include "display/subtitle_delays.h"

#include <algorithm>

#include "daemon/settings.h"

namespace {

const int kPlayback = 2;
const int kLongestRecDelaySeconds = 86400;
const int kSubtitleDelayTenths = 50;

}  // namespace

int RecDelayMs(int mode)
{
    return mode == kPlayback ? std::min(std::max(Settings.RecDelay, 0), kLongestRecDelaySeconds) * 1000 : 0;
}

int SubtitleDelayMs()
{
    return std::min(std::max(Settings.SubtitleDelay, -kSubtitleDelayTenths), kSubtitleDelayTenths) * 100;
}
