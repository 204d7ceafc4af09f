// ffmpeg and ffprobe run as child processes with deadlines; their output read from files.
#include "dvbsub/tests/ffmpeg_reference.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <sys/wait.h>

#include "tests/support/process.h"
#include "tests/support/test_root.h"

namespace {

// Deadline in milliseconds for each ffmpeg or ffprobe child process.
const int kFfmpegMs = 60000;

// Stream specifier that selects a stream by its PID in hex; for example, 0x500 gives "#0x500".
std::string StreamOfPid(int pid)
{
    char specifier[16];
    snprintf(specifier, sizeof specifier, "#0x%x", pid);
    return specifier;
}

// Spawns the child with its output going to logPath. On a timeout, it stops the child and returns
// false. Otherwise it returns true only for a normal exit with status 0.
bool Run(const std::vector<std::string>& argv, const std::string& logPath)
{
    const pid_t pid = SpawnProcess(argv, {}, logPath);
    int status = 0;
    if (!WaitForExit(pid, kFfmpegMs, &status)) {
        StopProcess(pid);
        return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

bool HaveFfmpeg()
{
    // grep -q exits 0 only when ffmpeg's decoder list mentions dvbsub, so a missing ffmpeg or
    // decoder yields false.
    return system("ffmpeg -hide_banner -decoders 2>/dev/null | grep -q dvbsub") == 0;
}

// gtest printer so that failed expectations show a subtitle as its PTS and region count.
void PrintTo(const ReferenceSubtitle& subtitle, std::ostream* os)
{
    *os << "{" << subtitle.ptsUs << " us, " << subtitle.regions << " regions}";
}

bool ReferenceSubtitles(const std::string& tsPath, int pid, const std::string& dir,
                        std::vector<ReferenceSubtitle>* subtitles, double* startSeconds)
{
    // Two ffprobe runs write the stream start time and one "pts,num_rects" line per subtitle frame
    // into files in dir.
    const std::string start = dir + "/ffprobe-start.txt", frames = dir + "/ffprobe-subtitles.txt";
    if (!Run({"ffprobe", "-v", "quiet", "-show_entries", "format=start_time", "-of", "csv=p=0", tsPath}, start) ||
        !Run({"ffprobe", "-v", "quiet", "-select_streams", StreamOfPid(pid), "-show_frames", "-show_entries",
              "subtitle=pts,num_rects", "-of", "csv=p=0", tsPath},
             frames))
        return false;
    *startSeconds = atof(ReadWholeFile(start).c_str());
    subtitles->clear();
    // Any line that does not parse as two numbers fails the whole read.
    for (const std::string& line : SplitLines(ReadWholeFile(frames))) {
        ReferenceSubtitle subtitle;
        long long pts;
        if (sscanf(line.c_str(), "%lld,%d", &pts, &subtitle.regions) != 2)
            return false;
        subtitle.ptsUs = pts;
        subtitles->push_back(subtitle);
    }
    // No subtitle frames also counts as failure.
    return !subtitles->empty();
}

bool BurnWithFfmpeg(const std::string& tsPath, int pid, const std::string& dir, int width, int height, double seconds,
                    const char* background, Picture* picture)
{
    const std::string out = dir + "/ffmpeg.rgb";
    std::ostringstream source, at;
    // Colour source at the requested size and 25 fps, lasting 1.5 s past the seek point so that a
    // frame exists there; for example, 0.5 gives d=2.
    source << "color=c=" << background << ":s=" << width << "x" << height << ":r=25:d=" << seconds + 1.5;
    at << seconds;
    // Overlays the subtitle stream onto the colour source, seeks to the requested time and writes
    // one raw rgb24 frame.
    const bool ran = Run({"ffmpeg",
                          "-nostdin",
                          "-hide_banner",
                          "-loglevel",
                          "error",
                          "-y",
                          "-f",
                          "lavfi",
                          "-i",
                          source.str(),
                          "-i",
                          tsPath,
                          "-filter_complex",
                          "[0:v][1:" + StreamOfPid(pid) + "]overlay=format=rgb[v]",
                          "-map",
                          "[v]",
                          "-ss",
                          at.str(),
                          "-frames:v",
                          "1",
                          "-f",
                          "rawvideo",
                          "-pix_fmt",
                          "rgb24",
                          out},
                         dir + "/ffmpeg.log");
    // The file is read even when ffmpeg failed. Success needs a clean exit and exactly
    // width*height*3 bytes, for example 1244160 bytes for 720x576.
    const std::string rgb = ReadWholeFile(out);
    *picture = {width, height, std::vector<uint8_t>(rgb.begin(), rgb.end())};
    return ran && rgb.size() == size_t(width) * size_t(height) * 3;
}

// Each pixel index selects a palette colour, whose top three bytes are the output channels in
// order and whose low byte is alpha. Drawing over black premultiplies with rounding: 255 at alpha
// 128 gives (32640+127)/255 = 128. Regions are clipped at the right and bottom edges.
Picture LayOnBlack(const DvbSubDisplaySet& set, int width, int height)
{
    Picture picture = {width, height, std::vector<uint8_t>(size_t(width) * size_t(height) * 3, 0)};
    for (int r = 0; r < set.regionCount; r++) {
        const DvbSubShownRegion& region = set.regions[r];
        for (int y = 0; y < region.height && region.y + y < height; y++) {
            for (int x = 0; x < region.width && region.x + x < width; x++) {
                const DvbSubColour colour = region.palette[region.pixels[size_t(y * region.width + x)]];
                uint8_t* out = &picture.rgb[size_t(((region.y + y) * width + region.x + x) * 3)];
                for (int c = 0; c < 3; c++)
                    out[c] = uint8_t(((colour >> (24 - 8 * c) & 0xFF) * (colour & 0xFF) + 127) / 255);
            }
        }
    }
    return picture;
}

// Walks the common length of both pictures. lit counts ffmpeg bytes above 128, and differing
// counts bytes apart by more than 8, so differences up to 8 pass.
PictureDifference Compare(const Picture& ours, const Picture& theirs)
{
    PictureDifference difference;
    for (size_t i = 0; i < ours.rgb.size() && i < theirs.rgb.size(); i++) {
        difference.lit += theirs.rgb[i] > 128;
        difference.differing += abs(int(ours.rgb[i]) - int(theirs.rgb[i])) > 8;
    }
    return difference;
}
