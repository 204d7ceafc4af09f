// enigma's string class: a std::string with printf-style formatting.
#pragma once
#include <string>

class eString : public std::string {
public:
    eString() {}
    eString(const char* text) : std::string(text ? text : "") {}
    eString(const std::string& text) : std::string(text) {}
    eString(const char* text, size_t length) : std::string(text, length) {}

    // Replaces the content with the formatted text; returns *this so calls can chain.
    eString& sprintf(const char* format, ...) __attribute__((format(printf, 2, 3)));
};
