// The receiver's HTTP server on 127.0.0.1: enigma's pages and the /box/ control. Routes are
// registered by separate files (enigma pages, box control, key input of the plug-in host)
// through Get/Post; every request gets one log line. The /box/ routes answer only requests
// addressed to this server, and those that change something only a POST that no other web
// site sent, so that a page in the user's browser cannot drive the receiver.
#pragma once
#include <functional>
#include <string>

#include <httplib.h>

#include "box/web_connection.h"

struct Credentials {
    std::string login;
    std::string password;
};

class WebServer {
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    explicit WebServer(const WebLimits& limits = WebLimits());
    void Get(const std::string& pattern, Handler handler);
    // A route that changes something: POST only; a GET learns so with 405.
    void Post(const std::string& pattern, Handler handler);

    // Binds 127.0.0.1:port: false when the port is taken.
    bool Bind(int port);
    // Serves until Stop(); run on a thread of its own.
    void Serve();
    void Stop();

private:
    httplib::Server::HandlerResponse Screen(const httplib::Request& request, httplib::Response& response) const;
    bool OwnAddress(const std::string& value, const char* scheme) const;

    const WebLimits limits_;
    LimitedServer server_;
    int port_ = 0;
};

// A request parameter as a whole number: decimal digits, or also 0x and hexadecimal digits when
// hex is allowed; no sign, no blanks and nothing after it, not even a NUL byte.
bool ParseWholeNumber(const std::string& text, bool hexAllowed, long* value);
// A 4xx/5xx answer with its reason as plain text.
void Refuse(httplib::Response& response, int status, const std::string& reason);
// True when the request carries these credentials; otherwise answers 401 with a challenge
// (wget only sends user and password from the URL after one).
bool Authorised(const httplib::Request& request, httplib::Response& response, const Credentials& credentials);
