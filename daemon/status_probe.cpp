// The box status probe: enigma's PID list and status page, read through wget, and the change
// detection between two probes.
#include "daemon/status_probe.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "daemon/enigma_status.h"
#include "daemon/settings.h"
#include "daemon/tezo_app.h"
#include "platform/log.h"
#include "platform/web_request.h"

int lastTeletextPid = -2;
int lastServiceId = -2;
int lastMode = -2;
int lastVideoFormat = kPictureFormat4x3;
char lastServiceRef[256];
bool lastStatusStrange = false;
int lastAudioPid = -1;

namespace {

const int kLineSize = 255;
// White space as scanf's %s sees it.
const char kBlanks[] = " \t\r\n\f\v";
const char kPidListPath[] = "/control/zapto?getallpids";
const char kStatusPath[] = "/cgi-bin/status";

const char kRecordingOffRow[] = "<tr><td>Recording:</td><td>OFF</td></tr>\n";
const char kRecordingOnRow[] = "<tr><td>Recording:</td><td>ON</td></tr>\n";
const char kServiceIdRow[] = "<tr><td>sid:</td><td>";
const char kTeletextPidRow[] = "<tr><td>tpid:</td><td>";
const char kModeRow[] = "<tr><td>Mode:</td><td>";
const char kServiceRefRow[] = "<tr><td>Current service reference:</td><td>";
const char kVideoFormatRow[] = "<tr><td>vidformat:<td>";

// A number as scanf reads it (blanks, sign, digits in `base`, 0 = C prefixes), refusing what
// does not fit an int: true with the value, and with `end` after the number when asked.
bool ReadNumber(const char* text, int base, int* value, const char** end = nullptr)
{
    char* stop = nullptr;
    errno = 0;
    const long number = strtol(text, &stop, base);
    if (stop == text || errno == ERANGE || number < INT_MIN || number > INT_MAX)
        return false;
    *value = int(number);
    if (end != nullptr)
        *end = stop;
    return true;
}

// The text after `prefix` when the line starts with it, else nullptr.
const char* AfterPrefix(const char* line, const char* prefix)
{
    const size_t length = strlen(prefix);
    return strncmp(line, prefix, length) == 0 ? line + length : nullptr;
}

// A numeric row: stores its value and reports whether it differs from the remembered one.
bool TakeNumberRow(const char* line, const char* prefix, int base, int* output, int* remembered)
{
    const char* text = AfterPrefix(line, prefix);
    if (text == nullptr || !ReadNumber(text, base, output))
        return false;
    if (*output == *remembered)
        return false;
    *remembered = *output;
    return true;
}

// The service reference row: the first word after the prefix.
bool TakeServiceRefRow(const char* line)
{
    const char* text = AfterPrefix(line, kServiceRefRow);
    if (text == nullptr)
        return false;
    text += strspn(text, kBlanks);
    const size_t length = strcspn(text, kBlanks);
    if (length == 0)
        return false;
    char reference[sizeof lastServiceRef] = {};
    memcpy(reference, text, length < sizeof reference ? length : sizeof reference - 1);
    if (memcmp(reference, lastServiceRef, sizeof reference) == 0)
        return false;
    memcpy(lastServiceRef, reference, sizeof reference);
    return true;
}

// Only a row with something after its prefix counts: the scanf pattern it stands for needs a
// word there.
bool TakeVideoFormatRow(int* videoFormat, const char* line)
{
    const char* text = AfterPrefix(line, kVideoFormatRow);
    if (text == nullptr || text[strspn(text, kBlanks)] == '\0')
        return false;
    const int format = strstr(line, "16:9") != nullptr ? kPictureFormat16x9 : kPictureFormat4x3;
    if (format == lastVideoFormat)
        return false;
    *videoFormat = format;
    lastVideoFormat = format;
    LogPrintf("TezoApp: Changed to video format: %d\n", format);
    return true;
}

bool TakeRecordingRows(int* recording, const char* line)
{
    if (strcmp(line, kRecordingOffRow) == 0 && *recording == 1) {
        LogPrintf("TezoApp: Stopped recording...\n");
        *recording = 0;
        return true;
    }
    if (strcmp(line, kRecordingOnRow) == 0 && *recording == 0) {
        LogPrintf("TezoApp: Started recording...\n");
        *recording = 1;
        return true;
    }
    return false;
}

// One line of the status page: every row test applies on its own; true when it changed
// something.
bool TakeStatusLine(StatusValues* values, const char* line)
{
    bool changed = TakeRecordingRows(values->recording, line);
    changed |= TakeNumberRow(line, kServiceIdRow, 16, values->serviceId, &lastServiceId);
    changed |= TakeNumberRow(line, kTeletextPidRow, 16, values->teletextPid, &lastTeletextPid);
    changed |= TakeNumberRow(line, kModeRow, 0, values->mode, &lastMode);
    changed |= TakeServiceRefRow(line);
    changed |= TakeVideoFormatRow(values->videoFormat, line);
    return changed;
}

// The next line of an answer as fgets reads it with a buffer of kLineSize bytes: a longer
// line comes in pieces, and a zero byte ends the line's text early.
bool NextLine(const std::string& answer, size_t* offset, char (&line)[kLineSize])
{
    if (*offset >= answer.size())
        return false;
    const size_t newline = answer.find('\n', *offset);
    const size_t end = newline == std::string::npos ? answer.size() : newline + 1;
    const size_t length = std::min(end - *offset, size_t(kLineSize - 1));
    memcpy(line, answer.data() + *offset, length);
    line[length] = '\0';
    *offset += length;
    return true;
}

// The word of a PID list line, exactly: white space or the end after it.
bool IsWord(const char* text, const char* word)
{
    const size_t length = strlen(word);
    return strncmp(text, word, length) == 0 && strchr(kBlanks, text[length]) != nullptr;
}

// A row the page lacks is remembered as -1, so that a report equal to the last one is no
// change (a service without teletext has no tpid row in any report), while the next report
// with the row is one, even when its value is what the row said before it went missing.
bool RememberMissingRows(int teletextPid, int serviceId, int mode)
{
    bool changed = false;
    for (auto [value, remembered] :
         {std::pair<int, int*>{teletextPid, &lastTeletextPid}, {serviceId, &lastServiceId}, {mode, &lastMode}}) {
        if (value == -1 && *remembered != -1) {
            *remembered = -1;
            changed = true;
        }
    }
    return changed;
}

}  // namespace

int ReadPidList(const std::string& answer, int* teletextPid, int* firstNumber, int* audioPid)
{
    *firstNumber = -1;
    int result = -1;
    int audio = -1;
    bool foundTeletext = false;
    char line[kLineSize];
    for (size_t offset = 0; NextLine(answer, &offset, line);) {
        if (*firstNumber == -1 && ReadNumber(line, 10, firstNumber))
            result = *firstNumber;
        int pid = 0;
        const char* word = nullptr;
        if (!ReadNumber(line, 10, &pid, &word))
            continue;
        word += strspn(word, kBlanks);
        if (audio == -1 && (IsWord(word, "apid") || IsWord(word, "audio")))
            audio = pid;
        if (!foundTeletext && IsWord(word, "vtxt")) {
            *teletextPid = pid;
            result = pid;
            foundTeletext = true;
        }
    }
    if (audioPid != nullptr)
        *audioPid = audio;
    return result;
}

bool ReadStatusPage(const std::string& answer, StatusValues* values)
{
    bool changed = false;
    char line[kLineSize];
    for (size_t offset = 0; NextLine(answer, &offset, line);)
        changed |= TakeStatusLine(values, line);
    return changed;
}

void ForgetLastStatus()
{
    lastTeletextPid = -2;
    lastServiceId = -2;
    lastMode = -2;
    memset(lastServiceRef, 0, sizeof lastServiceRef);
    lastStatusStrange = false;
}

int GetAllPids(int* teletextPid, int* firstNumber)
{
    std::string answer;
    if (FetchWebAnswer(WebInterfaceUrl(kPidListPath, Settings.WebPort, nullptr, nullptr), &answer) != 0) {
        LogPrintf("TezoApp: Could not get: %s", WebInterfaceUrlForLog(kPidListPath).c_str());
        return -1;
    }
    return ReadPidList(answer, teletextPid, firstNumber, &lastAudioPid);
}

int TezoApp::GetStatus(int* teletextPid, int* serviceIdOut, int* modeOut)
{
    *teletextPid = -1;
    *serviceIdOut = -1;
    *modeOut = -1;
    int pidListTeletext = -1;
    int pidListFirst = -1;
    if (GetAllPids(&pidListTeletext, &pidListFirst) == -1) {
        // Told once: enigma may stay silent for a while (a restart, a hang).
        if (lastStatusStrange)
            return 0;
        LogPrintf("TezoApp: Detected strange Enigma status...scanning????\n");
        lastStatusStrange = true;
        lastTeletextPid = -1;
        lastServiceId = -1;
        lastMode = -1;
        return 1;
    }
    lastStatusStrange = false;
    audioPid = lastAudioPid;
    std::string answer;
    if (FetchWebAnswer(WebInterfaceUrl(kStatusPath, Settings.WebPort, Settings.WebLogin, Settings.WebPassword),
                       &answer) != 0) {
        LogPrintf("TezoApp: Could not get: %s", WebInterfaceUrlForLog(kStatusPath).c_str());
        ForgetLastStatus();
        return -1;
    }
    StatusValues values = {&recording, &videoFormat, teletextPid, serviceIdOut, modeOut};
    bool changed = ReadStatusPage(answer, &values);
    changed |= RememberMissingRows(*teletextPid, *serviceIdOut, *modeOut);
    return changed ? 1 : 0;
}
