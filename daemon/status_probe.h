// The box status probe: what enigma shows, learnt from its PID list and status page.
#pragma once
#include <string>

// Values of the last status page, kept between probes (one copy per process).
extern int lastTeletextPid;
extern int lastServiceId;
extern int lastMode;
extern int lastVideoFormat;
extern char lastServiceRef[256];
// The last probe found enigma's PID list silent.
extern bool lastStatusStrange;
// The audio PID of the PID list last read ("apid" or "audio" line), -1 for none: the picture's
// clock can be told by its PTS.
extern int lastAudioPid;

// Forgets the service seen last (not the picture format, which follows the worker's own), so
// that the next status page counts as a change.
void ForgetLastStatus();

// Asks enigma for the PIDs of the current service. The caller sets both outputs to -1.
// Returns the teletext PID (also stored in *teletextPid) when the answer lists one, else the
// first number of the answer (-1 for none); -1 when the request cannot be started.
int GetAllPids(int* teletextPid, int* firstNumber);

// The answers' parsers. ReadPidList returns what GetAllPids returns, and the first audio PID
// in *audioPid when asked.
int ReadPidList(const std::string& answer, int* teletextPid, int* firstNumber, int* audioPid = nullptr);
// Where a status page's rows go; the remembered values above are updated as well.
struct StatusValues {
    int* recording;
    int* videoFormat;
    int* teletextPid;
    int* serviceId;
    int* mode;
};
// True when a row changed something against the remembered values.
bool ReadStatusPage(const std::string& answer, StatusValues* values);
