// Requests to enigma's web interface on the box, made with wget run directly (no shell), so
// that nothing in the settings can change the command.
#pragma once
#include <cstdio>
#include <string>
#include <sys/types.h>

#define TEZO_WEB_HOST "127.0.0.1"

// A request in flight: its answer is read from `answer` until the end of the stream.
struct WebRequest {
    FILE* answer;
    pid_t child;
};

// Percent-encodes everything but the unreserved characters of RFC 3986 2.3, so a login or
// password can carry ':', '@', '/', blanks or quotes inside a URL's user information.
std::string PercentEncode(const char* text);

// "http://127.0.0.1:<port>" followed by the path, with the login and password in the user
// information unless `login` is null.
std::string WebInterfaceUrl(const char* pathAndQuery, int port, const char* login, const char* password);

// The same request as it appears in log lines: no port, no credentials.
std::string WebInterfaceUrlForLog(const char* pathAndQuery);

// Starts "wget -q URL -O -": 0 with the answer open for reading, -1 when wget cannot be
// started.
int OpenWebRequest(const std::string& url, WebRequest* request);

// Closes the answer and reaps wget.
void CloseWebRequest(WebRequest* request);

// Runs "wget -q URL -O /dev/null" to its end: wget's exit status, or -1 when it cannot be
// started.
int RunWebRequest(const std::string& url);
