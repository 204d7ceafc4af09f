// Prints what tezo-scan-ts found and decided, one fact per line, for people and for scripts
// that look for a line.
#include "tools/scan-ts/listing.h"

#include <cstdio>

#include "tools/scan-ts/choice_words.h"

namespace {

const char* Plural(int count, const char* one, const char* more)
{
    return count == 1 ? one : more;
}

std::string Changes(const TableSection& table)
{
    // Empty for a table that never changed. Two changes give " (it changed 2 times in the file;
    // listed as it last was)".
    if (table.changes == 0)
        return "";
    return Format(" (it changed %d %s in the file; listed as it last was)", table.changes,
                  Plural(table.changes, "time", "times"));
}

std::string PmtVersion(const TableSection& pmt)
{
    // The version is printed only for a PMT that changed in the file, followed by its changes
    // note.
    return pmt.changes == 0 ? "" : Format(", version %d", SectionVersion(pmt.section)) + Changes(pmt);
}

std::string StreamNotes(const ScanRecords& scan)
{
    // Empty as soon as the program has a teletext or DVB subtitle stream.
    return scan.programCount + scan.subtitleStreamCount == 0 ? ", no teletext or DVB subtitle stream" : "";
}

void PrintNoPackets(const TsTables& tables, int pid)
{
    // packetsOnPid is indexed by the PID itself.
    if (tables.packetsOnPid[size_t(pid)] == 0)
        printf("    no packets on this PID in the file\n");
}

void PrintStreamHeader(const char* kind, int pid, int programNumber, int entryCount)
{
    printf("  %s PID %s in program %s, %d %s\n", kind, Numbered(pid).c_str(), Numbered(programNumber).c_str(),
           entryCount, Plural(entryCount, "entry", "entries"));
}

void PrintTeletext(const TsTables& tables, const ScanRecords& scan)
{
    // A line is printed for the empty case, so the listing always says something about teletext.
    if (scan.programCount == 0)
        printf("  no teletext stream\n");
    for (int r = 0; r < scan.programCount; r++) {
        const ProgramRecord& record = scan.programs[r];
        PrintStreamHeader("teletext", record.pid, record.programNumber, record.entryCount);
        for (int e = 0; e < record.entryCount; e++) {
            const TeletextEntry& entry = record.entries[e];
            // The page is printed with %x, so a page held as 0x888 shows as 888.
            printf("    %s type %d page %x (%s)\n", entry.language, entry.type, entry.page,
                   TeletextTypeWords(entry.type));
        }
        PrintNoPackets(tables, record.pid);
    }
}

void PrintDvb(const TsTables& tables, const ScanRecords& scan)
{
    if (scan.subtitleStreamCount == 0)
        printf("  no DVB subtitle stream\n");
    for (int r = 0; r < scan.subtitleStreamCount; r++) {
        const SubtitleStreamRecord& record = scan.subtitleStreams[r];
        PrintStreamHeader("DVB subtitle", record.pid, record.programNumber, record.entryCount);
        for (int e = 0; e < record.entryCount; e++) {
            const SubtitlingEntry& entry = record.entries[e];
            // The subtitling type is printed as two hexadecimal digits, as 6.2.41 lists them. The
            // pages are printed in decimal.
            printf("    %s type 0x%02x composition page %d ancillary page %d (%s)\n", entry.language, entry.type,
                   entry.compositionPage, entry.ancillaryPage, SubtitlingTypeWords(entry.type));
        }
        PrintNoPackets(tables, record.pid);
    }
}

void PrintChoice(const WorkerChoice& choice)
{
    // One choice line per outcome, then every reason in the order the decision added them.
    switch (choice.outcome) {
    case Outcome::kTeletextPage:
        printf("  choice: teletext page %x on PID %s, language %s\n", choice.page, Numbered(choice.pid).c_str(),
               choice.language.c_str());
        break;
    case Outcome::kDvbSubtitles:
        printf("  choice: DVB subtitles on PID %s, composition page %d, ancillary page %d, language %s\n",
               Numbered(choice.dvb.pid).c_str(), choice.dvb.compositionPage, choice.dvb.ancillaryPage,
               choice.language.c_str());
        break;
    case Outcome::kOnAirSearch:
        printf("  choice: a search of the pages on air of PID %s\n", Numbered(choice.pid).c_str());
        break;
    case Outcome::kNothing:
        printf("  choice: nothing is shown\n");
        break;
    }
    printf("  why:\n");
    for (const std::string& line : choice.why)
        printf("    - %s\n", line.c_str());
    // Only a teletext page choice gets a line to copy into Tezo.channels: service id, PID and page
    // in hexadecimal, then the language.
    if (choice.outcome == Outcome::kTeletextPage)
        printf("  Tezo.channels line: %x %x %x %s\n", choice.serviceId, choice.pid, choice.page,
               choice.language.c_str());
}

}  // namespace

void PrintTables(const TsTables& tables)
{
    const size_t count = tables.programs.size();
    // The PAT line gives the version, how many programs the PAT lists, and its changes note.
    printf("PAT: version %d, %zu %s%s\n", SectionVersion(tables.pat.section), count,
           Plural(int(count), "program", "programs"), Changes(tables.pat).c_str());
    for (const ProgramTable& program : tables.programs) {
        printf("  program %s: PMT PID %s", Numbered(program.location.programNumber).c_str(),
               Numbered(program.location.pid).c_str());
        // An empty section means no PMT for this program was found in the file. Then there is
        // nothing to scan.
        if (program.pmt.section.empty()) {
            printf(", PMT not found in the file\n");
            continue;
        }
        ScanRecords scan;
        // Each program with a PMT is scanned as the worker would, only to tell whether it has any
        // subtitle stream.
        ScanAsWorker(tables, program.location.programNumber, &scan);
        printf("%s%s\n", PmtVersion(program.pmt).c_str(), StreamNotes(scan).c_str());
    }
}

void PrintSettings(const SettingsRecord& s, const std::string& channelsPath)
{
    printf(
        "settings: Language %s, SecondLanguage %s, SubtileType %d, UseExternalChannels %d, ExternalSearchMode %d, "
        "UseOnAirPages %d, UseDvbSubtitles %d\n",
        s.Language, s.SecondLanguage[0] != '\0' ? s.SecondLanguage : "(none)", s.SubtileType, s.UseExternalChannels,
        s.ExternalSearchMode, s.UseOnAirPages, s.UseDvbSubtitles);
    printf("channel list: %s\n", channelsPath.empty() ? "(none)" : channelsPath.c_str());
}

void PrintService(const TsTables& tables, const ScanRecords& scan, const StatusReport& report,
                  const WorkerChoice& choice)
{
    // A blank line separates one service from the next.
    printf("\nservice %s:\n", Numbered(report.serviceId).c_str());
    // A teletext PID of -1 means enigma reports none for the service.
    const std::string pid =
        report.teletextPid == -1 ? "no teletext PID" : "teletext PID " + Numbered(report.teletextPid);
    printf("  enigma reports %s, mode %d\n", pid.c_str(), report.mode);
    PrintTeletext(tables, scan);
    PrintDvb(tables, scan);
    PrintChoice(choice);
}
