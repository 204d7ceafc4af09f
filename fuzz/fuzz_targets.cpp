// The table of fuzz targets, shared by the libFuzzer programs and the corpus replay.
#include "fuzz/fuzz_targets.h"

#include <cstring>

// The three box targets join the table only when TEZO_FUZZ_BOX is defined, so the table's length
// differs between builds.
const FuzzTarget kFuzzTargets[] = {
    {"packet_steps", FuzzPacketSteps},   {"table_parse", FuzzTableParse},     {"pid_list", FuzzPidList},
    {"status_page", FuzzStatusPage},     {"settings_file", FuzzSettingsFile}, {"list_file", FuzzListFile},
    {"subtitle_text", FuzzSubtitleText}, {"dvbsub_feed", FuzzDvbSubFeed},     {"dvbsub_stream", FuzzDvbSubStream},
#ifdef TEZO_FUZZ_BOX
    {"box_stream", FuzzBoxStream},       {"box_ts_file", FuzzBoxTsFile},      {"box_control", FuzzBoxControl},
#endif
};
// Counted from the array itself, so it follows whichever entries the build included.
const size_t kFuzzTargetCount = sizeof kFuzzTargets / sizeof kFuzzTargets[0];

const FuzzTarget* FindFuzzTarget(const char* name)
{
    // Exact names only: the first match is returned, and a name matching none gives nullptr, which
    // the libFuzzer entry aborts on.
    for (const FuzzTarget& target : kFuzzTargets)
        if (strcmp(target.name, name) == 0)
            return &target;
    return nullptr;
}
