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
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 2 < text.size(); i += 3) {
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

} // namespace

WebServer::WebServer()
{
    server_.set_logger([](const httplib::Request& request, const httplib::Response& response) {
        BoxLog("http %s %s -> %d", request.method.c_str(), request.target.c_str(), response.status);
    });
    server_.set_error_handler([](const httplib::Request&, httplib::Response& response) {
        if (response.body.empty())
            response.set_content(response.status == 404 ? "no such page\n" : "request refused\n", "text/plain");
    });
    server_.set_exception_handler([](const httplib::Request&, httplib::Response& response, std::exception_ptr) {
        Refuse(response, 500, "internal error");
    });
}

void WebServer::Get(const std::string& pattern, Handler handler)
{
    server_.Get(pattern, std::move(handler));
}

void WebServer::GetOrPost(const std::string& pattern, Handler handler)
{
    server_.Get(pattern, handler);
    server_.Post(pattern, std::move(handler));
}

bool WebServer::Bind(int port)
{
    return server_.bind_to_port("127.0.0.1", port);
}

void WebServer::Serve()
{
    server_.listen_after_bind();
}

void WebServer::Stop()
{
    server_.stop();
}

bool ParseWholeNumber(const std::string& text, bool hexAllowed, long* value)
{
    const bool hex = hexAllowed && text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const char* digits = text.c_str() + (hex ? 2 : 0);
    if (!(hex ? isxdigit(uint8_t(*digits)) : isdigit(uint8_t(*digits))))
        return false;
    char* end = nullptr;
    errno = 0;
    *value = strtol(digits, &end, hex ? 16 : 10);
    return errno == 0 && end == text.c_str() + text.size();
}

void Refuse(httplib::Response& response, int status, const std::string& reason)
{
    response.status = status;
    response.set_content(reason + "\n", "text/plain");
}

bool Authorised(const httplib::Request& request, httplib::Response& response, const Credentials& credentials)
{
    const std::string expected = "Basic " + Base64(credentials.login + ":" + credentials.password);
    if (request.get_header_value("Authorization") == expected)
        return true;
    response.set_header("WWW-Authenticate", "Basic realm=\"enigma\"");
    Refuse(response, 401, "credentials required");
    return false;
}
