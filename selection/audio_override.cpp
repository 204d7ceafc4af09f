// The audio override file: per service (and language), the audio track enigma switches to.
#include <cstdio>

#include "daemon/settings.h"
#include "daemon/tezo_app.h"
#include "platform/log.h"
#include "platform/web_request.h"
#include "selection/list_file.h"
#include "selection/page_selection.h"

// The receiver path of the override file; OpenListFile reads it under TEZO_ROOT when that is set.
#define TEZO_AUDIO_PATH "/var/tuxbox/config/Tezo/Tezo.audio"

namespace {

// The channel is written in hexadecimal in the file and sent in decimal; whether enigma
// switched is not checked.
void RequestAudioTrack(int audioPid, int channel)
{
    // The fixed text, a PID of up to eight hex digits and any int channel come to well under 80
    // bytes, and snprintf would cut the text rather than overrun the buffer.
    char pathAndQuery[80];
    snprintf(pathAndQuery, sizeof pathAndQuery, "/cgi-bin/setAudio?language=0x%04x&channel=%d", audioPid, channel);
    RunWebRequest(WebInterfaceUrl(pathAndQuery, Settings.WebPort, Settings.WebLogin, Settings.WebPassword));
}

// With ExternalSearchMode nonzero the service id alone picks the line, whatever its language;
// otherwise the line's language must match as LanguageMatches has it, so a wanted "ger" also
// accepts "deu".
bool LineMatches(const ListLine& line, int serviceId, const char* language)
{
    if (line.serviceId != serviceId)
        return false;
    if (Settings.ExternalSearchMode != 0) {
        LogPrintf("TezoApp: SID only MATCH: %x, APID: %x, channel %d\n", serviceId, line.second, line.third);
        return true;
    }
    if (!LanguageMatches(line.language, language))
        return false;
    LogPrintf("TezoApp: LANG+SID MATCH: %x, APID: %x, channel %d, lang:%s\n", serviceId, line.second, line.third,
              line.language);
    return true;
}

}  // namespace

// Returns -2 with the override off, -1 without the file, 0 when no usable line matches, and 1
// after the first matching line's track was requested. The file is closed on each path, before the
// web request.
int TezoApp::SetAudioFromFile(int service, const char* language)
{
    if (Settings.UseExternalAudio == 0) {
        LogPrintf("TezoApp: Tezo.audio is disabled. External search aborted.\n");
        return -2;
    }
    FILE* file = OpenListFile(TEZO_AUDIO_PATH);
    if (file == nullptr) {
        LogPrintf("TezoApp: WARNING...no external file.");
        return -1;
    }
    LogPrintf("TezoApp::Scan through Tezo.audio Language: %s\n", language);
    char buffer[kListLineSize];
    // A line longer than kListLineSize - 1 characters comes in pieces, and each piece is parsed as
    // a line of its own.
    while (fgets(buffer, sizeof buffer, file) != nullptr) {
        ListLine line;
        if (!ParseListLine(buffer, &line) || !LineMatches(line, service, language))
            continue;
        fclose(file);
        RequestAudioTrack(line.second, line.third);
        return 1;
    }
    fclose(file);
    LogPrintf("TezoApp::Nothing found in Tezo.audio\n");
    return 0;
}
