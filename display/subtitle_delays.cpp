// RecDelay in whole seconds up to a day, SubtitleDelay in tenths from -5 to 5 seconds.
#include "display/subtitle_delays.h"

#include <algorithm>

#include "daemon/enigma_status.h"
#include "daemon/settings.h"

namespace {

const int kLongestRecDelaySeconds = 86400;
const int kSubtitleDelayTenths = 50;

}  // namespace

int RecDelayMs(int mode)
{
    return mode == kModePlayback ? std::min(std::max(Settings.RecDelay, 0), kLongestRecDelaySeconds) * 1000 : 0;
}

int SubtitleDelayMs()
{
    return std::min(std::max(Settings.SubtitleDelay, -kSubtitleDelayTenths), kSubtitleDelayTenths) * 100;
}
