// tezo-scan-ts: what the worker's table scan finds in a transport stream file, and which
// teletext page and PID its page choice takes for given settings and channel list. For a
// person writing Tezo.channels for a recording.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "daemon/settings.h"
#include "daemon/tezo_app.h"
#include "platform/paths.h"
#include "selection/page_selection.h"
#include "selection/table_parse.h"
#include "tools/scan-ts/ts_tables.h"

namespace {

const char kUsage[] =
    "usage: tezo-scan-ts FILE.ts [options]\n"
    "  --conf FILE           settings file to start from (else the built-in defaults)\n"
    "  --language CODE       Language\n"
    "  --second-language C   SecondLanguage\n"
    "  --type N              SubtileType (2 subtitles, 5 for the hearing impaired)\n"
    "  --channels FILE       channel list file (Tezo.channels)\n"
    "  --use-external N      UseExternalChannels: 0 off, 1 fallback, 2 override\n"
    "  --search-mode N       ExternalSearchMode: 0 service id and language, 1 service id only\n"
    "  --service HEX         the service id enigma reports (else every service with teletext)\n"
    "  --pid HEX             the teletext PID enigma reports (else the service's first)\n"
    "  --mode N              enigma's mode (2: playback of a recording)\n";

struct Options {
    std::string tsPath;
    std::string confPath;
    std::string channelsPath;
    std::vector<std::pair<std::string, std::string>> overrides;
    int serviceId = -1;
    int pid = -1;
    int mode = 0;
};

bool ParseOptions(int argc, char** argv, Options* options)
{
    for (int i = 1; i < argc; i++) {
        const std::string arg = argv[i];
        if (arg.compare(0, 2, "--") != 0) {
            if (!options->tsPath.empty())
                return false;
            options->tsPath = arg;
            continue;
        }
        if (i + 1 >= argc)
            return false;
        const char* value = argv[++i];
        if (arg == "--conf")
            options->confPath = value;
        else if (arg == "--channels")
            options->channelsPath = value;
        else if (arg == "--service")
            options->serviceId = int(strtol(value, nullptr, 16));
        else if (arg == "--pid")
            options->pid = int(strtol(value, nullptr, 16));
        else if (arg == "--mode")
            options->mode = atoi(value);
        else if (arg == "--language" || arg == "--second-language" || arg == "--type" || arg == "--use-external" ||
                 arg == "--search-mode")
            options->overrides.emplace_back(arg, value);
        else
            return false;
    }
    return !options->tsPath.empty();
}

// A private receiver root holding the settings and channel list files the worker reads.
class ScratchRoot {
public:
    ScratchRoot()
    {
        char pattern[] = "/tmp/tezo-scan-ts-XXXXXX";
        if (mkdtemp(pattern) == nullptr)
            return;
        root_ = pattern;
        setenv("TEZO_ROOT", root_.c_str(), 1);
        for (const char* dir : {"/var", "/var/tuxbox", "/var/tuxbox/config", "/var/tuxbox/config/Tezo"})
            mkdir((root_ + dir).c_str(), 0755);
    }
    ~ScratchRoot()
    {
        if (root_.empty())
            return;
        for (const std::string& file : files_)
            unlink(file.c_str());
        for (const char* dir : {"/var/tuxbox/config/Tezo", "/var/tuxbox/config", "/var/tuxbox", "/var", ""})
            rmdir((root_ + dir).c_str());
    }
    bool Copy(const std::string& from, const char* receiverPath)
    {
        FILE* in = fopen(from.c_str(), "rb");
        if (in == nullptr)
            return false;
        const std::string to = RootedPath(receiverPath);
        FILE* out = fopen(to.c_str(), "wb");
        files_.push_back(to);
        char buffer[4096];
        for (size_t n; out != nullptr && (n = fread(buffer, 1, sizeof buffer, in)) > 0;)
            fwrite(buffer, 1, n, out);
        fclose(in);
        return out != nullptr && fclose(out) == 0;
    }

    // False when no folder could be made: nothing may then be written at the real paths.
    bool ok() const { return !root_.empty(); }

private:
    std::string root_;
    std::vector<std::string> files_;
};

bool ApplySettings(const Options& options, ScratchRoot* root)
{
    SetDefaultSettings(&Settings);
    if (!options.confPath.empty()) {
        if (!root->Copy(options.confPath, TEZO_CONF_PATH) || LoadConfigs() != 0) {
            fprintf(stderr, "tezo-scan-ts: cannot read %s\n", options.confPath.c_str());
            return false;
        }
    }
    for (const auto& o : options.overrides) {
        const char* value = o.second.c_str();
        if (o.first == "--language")
            CopySettingText(Settings.Language, sizeof Settings.Language, value);
        else if (o.first == "--second-language")
            CopySettingText(Settings.SecondLanguage, sizeof Settings.SecondLanguage, value);
        else if (o.first == "--type")
            Settings.SubtileType = atoi(value);
        else if (o.first == "--use-external")
            Settings.UseExternalChannels = atoi(value);
        else if (o.first == "--search-mode")
            Settings.ExternalSearchMode = atoi(value);
    }
    if (!options.channelsPath.empty() && !root->Copy(options.channelsPath, TEZO_CHANNELS_PATH)) {
        fprintf(stderr, "tezo-scan-ts: cannot read %s\n", options.channelsPath.c_str());
        return false;
    }
    return true;
}

// Parses the tables as the worker's scan does (one read of at most 1024 bytes per section)
// and prints them.
void ScanAndPrint(const TsTables& tables, TezoApp& app)
{
    const std::vector<ProgramMapLocation> programs = ParseProgramAssociation(tables.pat.data(), tables.pat.size());
    printf("PAT: %zu program(s)\n", programs.size());
    app.programCount = 0;
    for (size_t p = 0; p < programs.size(); p++) {
        const std::vector<uint8_t>& pmt = tables.pmts[p].second;
        printf("  program %d (0x%x): PMT PID %d (0x%x)%s\n", programs[p].programNumber, programs[p].programNumber,
               programs[p].pid, programs[p].pid, pmt.empty() ? ", PMT not found" : "");
        if (!pmt.empty())
            ParseProgramMap(pmt.data(), std::min(pmt.size(), kSectionBufferSize), app.programs, &app.programCount);
    }
    printf("teletext streams: %d\n", app.programCount);
    for (int r = 0; r < app.programCount; r++) {
        const ProgramRecord& record = app.programs[r];
        printf("  PID %d (0x%x) in program %d (0x%x), %d entr%s\n", record.pid, record.pid, record.programNumber,
               record.programNumber, record.entryCount, record.entryCount == 1 ? "y" : "ies");
        for (int k = 0; k < record.entryCount; k++)
            printf("    %s type %d page %x\n", record.entries[k].language, record.entries[k].type,
                   record.entries[k].page);
    }
}

const char* SourceName(int result)
{
    switch (result) {
    case 1: return "stream, Language";
    case 2: return "stream, SecondLanguage";
    case 3: return "Tezo.channels";
    default: return "none";
    }
}

int ReportedPid(const TezoApp& app, int serviceId, const Options& options)
{
    if (options.pid != -1)
        return options.pid;
    for (int r = 0; r < app.programCount; r++)
        if (app.programs[r].programNumber == serviceId)
            return app.programs[r].pid;
    return -1;
}

void SelectAndPrint(TezoApp& app, int serviceId, const Options& options)
{
    int page = -1;
    int pid = ReportedPid(app, serviceId, options);
    app.subtitleLanguage = Settings.Language;
    const int result = app.SelectSubtitle(serviceId, &page, &pid);
    if (page == -1) {
        printf("service %d (0x%x): no subtitle page (%s)\n", serviceId, serviceId, SourceName(result));
        return;
    }
    printf("service %d (0x%x): page %x on PID %d (0x%x), language %s (%s)\n", serviceId, serviceId, page, pid, pid,
           app.subtitleLanguage, SourceName(result));
    printf("  Tezo.channels line: %x %x %x %s\n", serviceId, pid, page, app.subtitleLanguage);
}

}  // namespace

int main(int argc, char** argv)
{
    // The worker's log lines go to standard error between these lines.
    setvbuf(stdout, nullptr, _IOLBF, 0);
    Options options;
    if (!ParseOptions(argc, argv, &options)) {
        fputs(kUsage, stderr);
        return 2;
    }
    TsTables tables;
    std::string error;
    if (!ReadTsTables(options.tsPath, &tables, &error)) {
        fprintf(stderr, "tezo-scan-ts: %s\n", error.c_str());
        return 1;
    }
    ScratchRoot root;
    if (!root.ok()) {
        perror("tezo-scan-ts: scratch folder");
        return 1;
    }
    if (!ApplySettings(options, &root))
        return 1;
    // The worker's object sets up a screen this tool has none of; its complaints are noise here.
    const int savedStderr = dup(STDERR_FILENO);
    const int devNull = open("/dev/null", O_WRONLY);
    dup2(devNull, STDERR_FILENO);
    TezoApp app;
    dup2(savedStderr, STDERR_FILENO);
    close(devNull);
    close(savedStderr);
    app.mode = options.mode;
    ScanAndPrint(tables, app);
    std::vector<int> services;
    if (options.serviceId != -1)
        services.push_back(options.serviceId);
    for (int r = 0; options.serviceId == -1 && r < app.programCount; r++)
        if (std::find(services.begin(), services.end(), app.programs[r].programNumber) == services.end())
            services.push_back(app.programs[r].programNumber);
    for (int serviceId : services)
        SelectAndPrint(app, serviceId, options);
    return 0;
}
