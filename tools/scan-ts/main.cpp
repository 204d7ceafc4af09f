// tezo-scan-ts: for a recording whose subtitles do not appear, what the worker's table scan
// finds per service (teletext and DVB subtitle streams), and what the worker would show with
// given settings and channel list, and why. Also a start for writing Tezo.channels.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/scan-ts/listing.h"
#include "tools/scan-ts/options.h"
#include "tools/scan-ts/scan_records.h"
#include "tools/scan-ts/ts_tables.h"
#include "tools/scan-ts/worker_choice.h"

namespace {

// The one given, else every program of the PAT with a teletext or DVB subtitle stream.
std::vector<int> ServicesToShow(const TsTables& tables, const ToolOptions& options)
{
    if (options.serviceGiven)
        return {options.serviceId};
    std::vector<int> services;
    for (const ProgramTable& program : tables.programs) {
        ScanRecords scan;
        ScanAsWorker(tables, program.location.programNumber, &scan);
        if (scan.programCount + scan.subtitleStreamCount > 0)
            services.push_back(program.location.programNumber);
    }
    return services;
}

// Enigma reports the PID of the service's teletext stream; -1 when it has none.
int ReportedPid(const ScanRecords& scan, int serviceId, const ToolOptions& options)
{
    if (options.pidGiven)
        return options.pid;
    for (int r = 0; r < scan.programCount; r++)
        if (scan.programs[r].programNumber == serviceId)
            return scan.programs[r].pid;
    return -1;
}

bool Readable(const std::string& path)
{
    FILE* file = fopen(path.c_str(), "r");
    if (file != nullptr)
        fclose(file);
    return file != nullptr;
}

int Fail(const std::string& error)
{
    fprintf(stderr, "tezo-scan-ts: %s\n", error.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    ToolOptions options;
    if (!ParseOptions(argc, argv, &options)) {
        fputs(kUsage, stderr);
        return 2;
    }
    SettingsRecord settings;
    TsTables tables;
    std::string error;
    if (!LoadToolSettings(options, &settings, &error) || !ReadTsTables(options.tsPath, &tables, &error))
        return Fail(error);
    if (!options.channelsPath.empty() && !Readable(options.channelsPath))
        return Fail("cannot read " + options.channelsPath);
    PrintTables(tables);
    PrintSettings(settings, options.channelsPath);
    for (int serviceId : ServicesToShow(tables, options)) {
        ScanRecords scan;
        ScanAsWorker(tables, serviceId, &scan);
        const StatusReport report = {serviceId, ReportedPid(scan, serviceId, options), options.mode};
        PrintService(tables, scan, report, ChooseAsWorker(scan, settings, report, options.channelsPath));
    }
    return 0;
}
