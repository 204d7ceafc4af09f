// cpp-httplib set up as the receiver's web server: loopback only, logged, never throwing.
#include "box/web_server.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "box/box_log.h"

namespace {

// RFC 4648 base64 of "login:password", as the Authorization header carries it.
std::string Base64(const std::string& text)
{
    // Three bytes make four digits of six bits each, and a last one or two bytes are padded with
    // '=' to four digits. Example: "ab" gives v = 0x616200, digits 24, 22 and 8, so "YWI=".
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 2 < text.size(); i += 3) {
        // The uint8_t casts keep bytes from 0x80 up from being sign-extended into the higher
        // digits.
        const unsigned v = uint8_t(text[i]) << 16 | uint8_t(text[i + 1]) << 8 | uint8_t(text[i + 2]);
        out += {digits[v >> 18], digits[v >> 12 & 63], digits[v >> 6 & 63], digits[v & 63]};
    }
    if (i + 1 == text.size()) {
        const unsigned v = uint8_t(text[i]) << 16;
        out += {digits[v >> 18], digits[v >> 12 & 63], '=', '='};
    } else if (i + 2 == text.size()) {
        const unsigned v = uint8_t(text[i]) << 16 | uint8_t(text[i + 1]) << 8;
        out += {digits[v >> 18], digits[v >> 12 & 63], digits[v >> 6 & 63], '='};
    }
    return out;
}

}  // namespace

WebServer::WebServer(const WebLimits& limits) : limits_(limits), server_(limits)
{
    // Screen runs before any route, so its refusals apply to every handler registered through Get
    // and Post.
    server_.set_pre_routing_handler(
        [this](const httplib::Request& request, httplib::Response& response) { return Screen(request, response); });
    server_.set_logger([](const httplib::Request& request, const httplib::Response& response) {
        BoxLog("http %s %s -> %d", request.method.c_str(), request.target.c_str(), response.status);
    });
    const std::string tooLarge = "request body larger than " + std::to_string(limits.bodyBytes) + " bytes\n";
    server_.set_error_handler([tooLarge](const httplib::Request&, httplib::Response& response) {
        // Only a body that is still empty is filled, so a reason already set by Refuse reaches the
        // client unchanged.
        if (response.body.empty())
            response.set_content(response.status == 404   ? "no such page\n"
                                 : response.status == 413 ? tooLarge
                                                          : "request refused\n",
                                 "text/plain");
    });
    // A handler that throws is answered with 500 and a plain-text reason.
    server_.set_exception_handler([](const httplib::Request&, httplib::Response& response, std::exception_ptr) {
        Refuse(response, 500, "internal error");
    });
}

void WebServer::Get(const std::string& pattern, Handler handler)
{
    server_.Get(pattern, std::move(handler));
}

void WebServer::Post(const std::string& pattern, Handler handler)
{
    // The same pattern under GET answers 405 with Allow: POST, so a plain GET, such as a typed
    // address or a followed link, changes nothing.
    server_.Get(pattern, [pattern](const httplib::Request&, httplib::Response& response) {
        response.set_header("Allow", "POST");
        Refuse(response, 405, pattern + " changes the receiver: send it as POST");
    });
    // The routes take their parameters from the query alone: the body is never read, so a POST
    // without a length (which httplib would read up to the end) is answered at once.
    server_.Post(pattern, [handler](const httplib::Request& request, httplib::Response& response,
                                    const httplib::ContentReader&) { handler(request, response); });
}

bool WebServer::Bind(int port)
{
    // Stored even when binding fails. OwnAddress and the 403 messages compare against this port.
    port_ = port;
    return server_.bind_to_port("127.0.0.1", port);
}

bool WebServer::OwnAddress(const std::string& value, const char* scheme) const
{
    const std::string port = ":" + std::to_string(port_);
    return value == scheme + std::string("127.0.0.1") + port || value == scheme + std::string("localhost") + port;
}

// Before any route: the body's size, and for /box/ the addressee and the sending site. A web
// page elsewhere reaches 127.0.0.1 only with its own Host (DNS rebinding) or its own Origin.
httplib::Server::HandlerResponse WebServer::Screen(const httplib::Request& request, httplib::Response& response) const
{
    // Refused before the body is read: it is neither stored nor waited for.
    if (strtoull(request.get_header_value("Content-Length").c_str(), nullptr, 10) > limits_.bodyBytes) {
        Refuse(response, 413, "request body larger than " + std::to_string(limits_.bodyBytes) + " bytes");
        return httplib::Server::HandlerResponse::Handled;
    }
    // A missing or non-numeric Content-Length reads as 0 and passes the size check, which covers
    // every path. Only paths starting with /box/ go on to the Host and Origin checks.
    if (request.path.compare(0, 5, "/box/") != 0)
        return httplib::Server::HandlerResponse::Unhandled;
    if (!OwnAddress(request.get_header_value("Host"), "")) {
        Refuse(response, 403,
               "Host must be 127.0.0.1:" + std::to_string(port_) + " or localhost:" + std::to_string(port_));
        return httplib::Server::HandlerResponse::Handled;
    }
    // Origin is checked only when the request sends one, so clients that omit it pass on Host
    // alone.
    if (request.has_header("Origin") && !OwnAddress(request.get_header_value("Origin"), "http://")) {
        Refuse(response, 403, "requests from other web sites are refused");
        return httplib::Server::HandlerResponse::Handled;
    }
    // Unhandled lets httplib go on to the matching route.
    return httplib::Server::HandlerResponse::Unhandled;
}

void WebServer::Serve()
{
    server_.listen_after_bind();
}

void WebServer::Stop()
{
    server_.DropConnections();
    server_.stop();
}

bool ParseWholeNumber(const std::string& text, bool hexAllowed, long* value)
{
    // Hex needs more than the prefix: "0x" alone falls through to decimal parsing and fails at the
    // x.
    const bool hex = hexAllowed && text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const char* digits = text.c_str() + (hex ? 2 : 0);
    // Testing the first character rejects empty text, signs and leading blanks, all of which
    // strtol would accept.
    if (!(hex ? isxdigit(uint8_t(*digits)) : isdigit(uint8_t(*digits))))
        return false;
    char* end = nullptr;
    errno = 0;
    *value = strtol(digits, &end, hex ? 16 : 10);
    // errno catches values beyond the range of long. end must reach the string's full size, so
    // trailing text or an embedded NUL byte fails. "0x1F" gives 31, and "12 " fails.
    return errno == 0 && end == text.c_str() + text.size();
}

void Refuse(httplib::Response& response, int status, const std::string& reason)
{
    response.status = status;
    response.set_content(reason + "\n", "text/plain");
}

bool Authorised(const httplib::Request& request, httplib::Response& response, const Credentials& credentials)
{
    // The expected header is rebuilt for each request and compared exactly, including the Basic
    // prefix. Login a with password b must arrive as Basic YTpi.
    const std::string expected = "Basic " + Base64(credentials.login + ":" + credentials.password);
    if (request.get_header_value("Authorization") == expected)
        return true;
    // The challenge lets clients that send credentials only when asked retry with them.
    response.set_header("WWW-Authenticate", "Basic realm=\"enigma\"");
    Refuse(response, 401, "credentials required");
    return false;
}
