// tezo-box: the virtual receiver. "init" lays out a root, "run" puts the streams on air and
// serves enigma's web interface, the demultiplexer and the OSD, "snap" writes the screen.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "box/box_init.h"
#include "box/box_log.h"
#include "box/box_run.h"
#include "box/osd_surface.h"

#ifndef TEZO_PROGRAM_PATH
// With no program path built in, init installs no program unless --program names one, since
// InitRoot treats an empty path as absent.
#define TEZO_PROGRAM_PATH ""
#endif

namespace {

const char kUsage[] =
    "usage: tezo-box init ROOT [--line-length N] [--program PATH] [--font FILE]\n"
    "       tezo-box run --root ROOT --port N --ts FILE [--ts FILE ...] [--login L --password P]\n"
    "                    [--bitrate BITS_PER_SECOND] [--no-stc]\n"
    "                    [--http-body-limit BYTES] [--http-request-seconds N] [--http-connections N]\n"
    "                    [--demux-connections N] [--demux-queue-bytes BYTES] [--demux-total-bytes BYTES]\n"
    "       tezo-box snap ROOT out.png\n";

// Exit status 2 sets mistakes in the command line apart from the 1 that Init, Run and Snap return
// when their work fails.
int Usage(const char* problem)
{
    fprintf(stderr, "tezo-box: %s\n%s", problem, kUsage);
    return 2;
}

// Accepts only a whole decimal number within [low, high]: "" fails the first test, "12x" fails the
// end test, and "5000" with high 4096 fails the range; strtol clamps numbers too large for long,
// and the range test then refuses them.
bool ParseInt(const char* text, long low, long high, long* value)
{
    char* end = nullptr;
    *value = strtol(text, &end, 10);
    return *text != '\0' && *end == '\0' && *value >= low && *value <= high;
}

int Init(int argc, char** argv)
{
    if (argc < 3)
        return Usage("init needs a root folder");
    InitOptions options;
    options.root = argv[2];
    options.program = TEZO_PROGRAM_PATH;
    options.font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    for (int i = 3; i < argc; i++) {
        const std::string option = argv[i];
        long value;
        // Every init option takes a value, so an option given last is refused before its name is
        // checked.
        if (i + 1 >= argc)
            return Usage(("missing value of " + option).c_str());
        // A --line-length outside 720..4096, or one that is not a number, falls through to "bad
        // option", the same as an unknown name.
        if (option == "--line-length" && ParseInt(argv[i + 1], 720, 4096, &value))
            options.lineLength = int(value);
        else if (option == "--program")
            options.program = argv[i + 1];
        else if (option == "--font")
            options.font = argv[i + 1];
        else
            return Usage(("bad option " + option).c_str());
        // Steps over the value just used, so the loop lands on the next option name.
        i++;
    }
    return InitRoot(options) == 0 ? 0 : 1;
}

int Run(int argc, char** argv)
{
    RunOptions options;
    for (int i = 2; i < argc; i++) {
        const std::string option = argv[i];
        // --no-stc is the only run option without a value, so it must be handled before the check
        // for a missing value.
        if (option == "--no-stc") {
            options.stc = false;
            continue;
        }
        if (i + 1 >= argc)
            return Usage(("missing value of " + option).c_str());
        // The value is taken before the name is matched, so an option whose value fails ParseInt
        // is reported together with that value.
        const char* value = argv[++i];
        long number;
        if (option == "--root")
            options.root = value;
        else if (option == "--port" && ParseInt(value, 1, 65535, &number))
            options.port = int(number);
        else if (option == "--ts")
            options.files.push_back(value);
        else if (option == "--login")
            options.credentials.login = value;
        else if (option == "--password")
            options.credentials.password = value;
        else if (option == "--bitrate" && ParseInt(value, 1000, 1000000000, &number))
            options.bitRate = uint64_t(number);
        else if (option == "--http-body-limit" && ParseInt(value, 1, 1 << 30, &number))
            options.web.bodyBytes = size_t(number);
        else if (option == "--http-request-seconds" && ParseInt(value, 1, 3600, &number))
            options.web.requestSeconds = int(number);
        else if (option == "--http-connections" && ParseInt(value, 1, 1000, &number))
            options.web.connections = int(number);
        else if (option == "--demux-connections" && ParseInt(value, 1, 1000, &number))
            options.demux.connections = size_t(number);
        else if (option == "--demux-queue-bytes" && ParseInt(value, 4096, 1 << 30, &number))
            options.demux.queueBytes = size_t(number);
        else if (option == "--demux-total-bytes" && ParseInt(value, 4096, 1 << 30, &number))
            options.demux.totalBytes = size_t(number);
        else
            return Usage(("bad option " + option + " " + value).c_str());
    }
    // port stays 0 unless --port parsed, because ParseInt refuses anything below 1; the --ts files
    // are kept in the order given.
    if (options.root.empty() || options.port == 0 || options.files.empty())
        return Usage("run needs --root, --port and at least one --ts");
    return RunBox(options);
}

int Snap(int argc, char** argv)
{
    if (argc != 4)
        return Usage("snap needs a root and an output file");
    std::string png, error;
    // The screen is read from the OSD file that init creates under ROOT/dev/fb/0; a missing or
    // unreadable file becomes the logged error and exit status 1.
    if (SnapshotPng(std::string(argv[2]) + "/dev/fb/0", &png, &error) != 0) {
        BoxLog("snap: %s", error.c_str());
        return 1;
    }
    std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
    if (!(out << png)) {
        BoxLog("snap: cannot write %s", argv[3]);
        return 1;
    }
    BoxLog("snap: %s written", argv[3]);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // argv[1] picks the command; each handler gets the whole argv and reads its own arguments from
    // index 2 on.
    if (argc < 2)
        return Usage("no command");
    const std::string command = argv[1];
    if (command == "init")
        return Init(argc, argv);
    if (command == "run")
        return Run(argc, argv);
    if (command == "snap")
        return Snap(argc, argv);
    return Usage(("unknown command " + command).c_str());
}
