// Requests to enigma's web interface on the box, made with wget run directly (no shell), so
// that nothing in the settings can change the command. Every request is bounded: a silent or
// endless answer never holds the caller.
#pragma once
#include <csignal>
#include <cstddef>
#include <string>

#define TEZO_WEB_HOST "127.0.0.1"

// How long wget may take before it is ended, and how much of an answer is kept.
const int kWebRequestTimeoutMs = 5000;
const size_t kWebAnswerLimit = 65536;

// While set, a request also ends (without an answer) as soon as the flag reads 0: the worker
// points it at its `running`, so an end signal is not held up by enigma.
extern const volatile sig_atomic_t* webRequestsGoOn;

// Percent-encodes everything but the unreserved characters of RFC 3986 2.3, so a login or
// password can carry ':', '@', '/', blanks or quotes inside a URL's user information.
std::string PercentEncode(const char* text);

// "http://127.0.0.1:<port>" followed by the path, with the login and password in the user
// information unless `login` is null.
std::string WebInterfaceUrl(const char* pathAndQuery, int port, const char* login, const char* password);

// The same request as it appears in log lines: no port, no credentials.
std::string WebInterfaceUrlForLog(const char* pathAndQuery);

// Runs "wget -q URL -O -": 0 with the answer's first kWebAnswerLimit bytes (the rest is not
// read), -1 when wget cannot be started. A wget that has not finished in time, or when
// `webRequestsGoOn` drops, is ended by its PID and the answer is empty.
int FetchWebAnswer(const std::string& url, std::string* answer);

// Runs "wget -q URL -O /dev/null" with the same bounds: wget's exit status, or -1 when it
// cannot be started or had to be ended.
int RunWebRequest(const std::string& url);
