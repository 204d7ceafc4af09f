// Reads tezo-scan-ts's command line, and the settings from the settings file (with the worker's
// own reader) and from the options.
#include "tools/scan-ts/options.h"

#include <cstdio>
#include <cstdlib>

#include "daemon/settings_table.h"

// The text of each setting option here matches its key in kSettingOptions; --service and --pid
// take hexadecimal and --mode decimal, as ParseOption reads them.
const char kUsage[] =
    "usage: tezo-scan-ts FILE.ts [options]\n"
    "  --conf FILE           settings file to start from (else the built-in defaults)\n"
    "  --language CODE       Language\n"
    "  --second-language C   SecondLanguage\n"
    "  --type N              SubtileType (2 subtitles, 5 for the hard of hearing)\n"
    "  --channels FILE       channel list file (Tezo.channels)\n"
    "  --use-external N      UseExternalChannels: 0 off, 1 fallback, 2 override\n"
    "  --search-mode N       ExternalSearchMode: 0 service id and language, 1 service id only\n"
    "  --on-air N            UseOnAirPages: 1 searches the pages on air when none is announced\n"
    "  --dvb N               UseDvbSubtitles: 0 off, 1 after teletext, 2 before teletext\n"
    "  --service HEX         the service id enigma reports (else every service with subtitles)\n"
    "  --pid HEX             the teletext PID enigma reports (else the service's first; -1 none)\n"
    "  --mode N              enigma's mode (2: playback of a recording)\n";

namespace {

// Pairs a command-line option with the worker's settings key it sets; the value stays text until
// LoadToolSettings applies it.
struct SettingOption {
    const char* option;
    const char* key;
};

const SettingOption kSettingOptions[] = {
    {"--language", "Language"},
    {"--second-language", "SecondLanguage"},
    {"--type", "SubtileType"},
    {"--use-external", "UseExternalChannels"},
    {"--search-mode", "ExternalSearchMode"},
    {"--on-air", "UseOnAirPages"},
    {"--dvb", "UseDvbSubtitles"},
};

// Linear search of kSettingOptions by exact option text; null for any option that is not a
// setting, such as --conf, so ParseOption goes on to its own cases.
const char* SettingKeyOf(const std::string& option)
{
    for (const SettingOption& setting : kSettingOptions)
        if (option == setting.option)
            return setting.key;
    return nullptr;
}

// True when the option is known; value is the next argument whatever it holds, so a setting is
// only kept as text here and a bad number shows up later, in LoadToolSettings.
bool ParseOption(const std::string& option, const char* value, ToolOptions* options)
{
    if (const char* key = SettingKeyOf(option)) {
        options->settings.emplace_back(key, value);
    } else if (option == "--conf") {
        options->confPath = value;
    } else if (option == "--channels") {
        options->channelsPath = value;
    } else if (option == "--service") {
        options->serviceGiven = true;
        // Base 16 without a prefix: "42c" gives 1068, and "-1" gives -1, the value --pid uses for
        // no PID.
        options->serviceId = int(strtol(value, nullptr, 16));
    } else if (option == "--pid") {
        options->pidGiven = true;
        options->pid = int(strtol(value, nullptr, 16));
    } else if (option == "--mode") {
        options->mode = atoi(value);
    } else {
        return false;
    }
    return true;
}

// Finds the key's entry among the kSettingCount entries of the worker's settings table; null when
// it is absent.
const SettingEntry* SettingEntryOf(const std::string& key)
{
    for (size_t i = 0; i < kSettingCount; i++)
        if (key == kSettingTable[i].key)
            return &kSettingTable[i];
    return nullptr;
}

// A number as the worker reads one from its settings file; a word as given, even an empty one
// (no second language).
bool ApplySettingOption(const std::string& key, const std::string& value, SettingsRecord* settings)
{
    const SettingEntry* entry = SettingEntryOf(key);
    if (entry == nullptr)
        return false;
    // A nonzero textSize marks a text setting, copied with that size as the limit; any other entry
    // is a number, and a false return from ReadSettingNumber is what makes "--dvb yes" fail.
    if (entry->textSize != 0) {
        CopySettingText(SettingText(settings, *entry), entry->textSize, value.c_str());
        return true;
    }
    return ReadSettingNumber(value.c_str(), SettingNumber(settings, *entry));
}

}  // namespace

bool ParseOptions(int argc, char** argv, ToolOptions* options)
{
    // Any argument not starting with "--" is the recording, and a second one is refused; every
    // other argument takes the one after it as its value, so a last option with no value fails.
    for (int i = 1; i < argc; i++) {
        const std::string arg = argv[i];
        if (arg.compare(0, 2, "--") != 0) {
            if (!options->tsPath.empty())
                return false;
            options->tsPath = arg;
            continue;
        }
        if (i + 1 >= argc || !ParseOption(arg, argv[++i], options))
            return false;
    }
    // Without a recording the command line is refused, e.g. "--language fra" alone.
    return !options->tsPath.empty();
}

bool LoadToolSettings(const ToolOptions& options, SettingsRecord* settings, std::string* error)
{
    // Resets the worker's global Settings so that values from the file sit on the defaults;
    // without --conf the defaults stand alone.
    SetDefaultSettings(&Settings);
    if (!options.confPath.empty()) {
        FILE* file = fopen(options.confPath.c_str(), "rt");
        if (file == nullptr) {
            *error = "cannot read " + options.confPath;
            return false;
        }
        // ReadConfigs takes only the file, so what it reads goes into the global Settings, which
        // is copied into *settings afterwards.
        ReadConfigs(file);
        fclose(file);
    }
    *settings = Settings;
    // Applied in the order given, over the file's values: with "Language eng" in the file and
    // --language deu, Language ends as deu; for a repeated option the last value wins.
    for (const auto& setting : options.settings) {
        if (!ApplySettingOption(setting.first, setting.second, settings)) {
            *error = "no number in \"" + setting.second + "\" for " + setting.first;
            return false;
        }
    }
    return true;
}
