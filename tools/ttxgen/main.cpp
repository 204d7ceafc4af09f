// ttxgen: writes a teletext transport stream from a script, or the demo stream.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "tools/ttxgen/demo.h"
#include "tools/ttxgen/script.h"

namespace {

// Parses the command line, then writes either the demo stream or the stream a script describes to
// a file or to standard output. Exit status is 0 on success or help, 2 on a usage error and 1 on a
// read, open, script or write failure. Usage prints the help text to standard error. ReadAll loads
// a whole file, or standard input for "-", into one string for RunScript.
void Usage()
{
    fprintf(stderr,
            "usage: ttxgen [-o OUT.ts] SCRIPT|-\n"
            "       ttxgen [-o OUT.ts] --demo [SECONDS]\n"
            "Writes teletext in DVB (PAT, PMT, PES) to OUT.ts or standard output.\n");
}

bool ReadAll(const std::string& path, std::string* text)
{
    std::stringstream buffer;
    // "-" reads all of standard input, so a script can be piped in.
    if (path == "-") {
        buffer << std::cin.rdbuf();
    } else {
        std::ifstream in(path);
        if (!in)
            return false;
        buffer << in.rdbuf();
    }
    *text = buffer.str();
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    const char* output = nullptr;
    const char* script = nullptr;
    // -1 means no --demo was given; any value of 0 or more selects the demo.
    int demoSeconds = -1;
    for (int i = 1; i < argc; i++) {
        if (!strcmp(argv[i], "-o") && i + 1 < argc) {
            output = argv[++i];
        } else if (!strcmp(argv[i], "--demo")) {
            demoSeconds = 60;
            // Only a next argument starting with a digit is taken as the length: "--demo 30" gives
            // 30 seconds, while a bare "--demo" keeps 60.
            if (i + 1 < argc && argv[i + 1][0] >= '0' && argv[i + 1][0] <= '9')
                demoSeconds = atoi(argv[++i]);
        } else if (!strcmp(argv[i], "-h") || !strcmp(argv[i], "--help")) {
            Usage();
            return 0;
        } else if (!script) {
            script = argv[i];
        } else {
            Usage();
            return 2;
        }
    }
    // Exactly one of demo and script must be chosen; both or neither is a usage error.
    if ((demoSeconds < 0) == (script == nullptr)) {
        Usage();
        return 2;
    }
    FILE* out = output ? fopen(output, "wb") : stdout;
    if (!out) {
        perror(output);
        return 1;
    }
    bool ok;
    if (demoSeconds >= 0) {
        ok = ttxgen::WriteDemoStream(out, demoSeconds);
    } else {
        std::string text, error;
        if (!ReadAll(script, &text)) {
            fprintf(stderr, "ttxgen: cannot read %s\n", script);
            return 1;
        }
        ok = ttxgen::RunScript(text, out, &error);
        if (!ok)
            fprintf(stderr, "ttxgen: %s\n", error.c_str());
    }
    // Only a file opened here is closed, never stdout; a failing close turns success into exit
    // status 1.
    if (output && fclose(out) != 0)
        ok = false;
    return ok ? 0 : 1;
}
