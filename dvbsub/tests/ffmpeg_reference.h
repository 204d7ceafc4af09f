// ffmpeg as the DVB subtitle tests' reference: the subtitles its decoder finds in a stream, its
// picture of a subtitle burnt into black, and a decoded display set laid on black the same way.
#pragma once
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "dvbsub/dvbsub.h"

struct Picture {
    int width, height;
    std::vector<uint8_t> rgb;
};

// Whether ffmpeg with its DVB subtitle decoder is installed.
bool HaveFfmpeg();

// One subtitle as ffprobe reports it: its PTS in microseconds and its number of regions.
struct ReferenceSubtitle {
    int64_t ptsUs;
    int regions;
    bool operator==(const ReferenceSubtitle& o) const { return ptsUs == o.ptsUs && regions == o.regions; }
};
void PrintTo(const ReferenceSubtitle& subtitle, std::ostream* os);
// The subtitles of the stream on `pid`, and the file's start time in seconds (what ffmpeg
// counts its output times from); false when ffprobe failed.
bool ReferenceSubtitles(const std::string& tsPath, int pid, const std::string& dir,
                        std::vector<ReferenceSubtitle>* subtitles, double* startSeconds);

// ffmpeg's picture `seconds` after the file's start: the subtitle of `pid` over a background
// of an ffmpeg colour name.
bool BurnWithFfmpeg(const std::string& tsPath, int pid, const std::string& dir, int width, int height, double seconds,
                    const char* background, Picture* picture);

// The set's regions on black, each pixel blended by its colour's opacity.
Picture LayOnBlack(const DvbSubDisplaySet& set, int width, int height);

// Channel values that differ by more than 8, and those that ffmpeg lit past half.
struct PictureDifference {
    size_t differing = 0;
    size_t lit = 0;
};
PictureDifference Compare(const Picture& ours, const Picture& theirs);
