// printf-style formatting into eString.
#include "platform/enigma/estring.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

eString& eString::sprintf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list copy;
    // The first vsnprintf consumes its list, so it gets a copy and args stays usable for the real
    // write.
    va_copy(copy, args);
    // This call only measures; the length excludes the terminating NUL, hence the extra byte
    // below.
    const int length = vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length < 0) {
        // A formatting error leaves the string empty.
        clear();
    } else {
        std::vector<char> buffer(size_t(length) + 1);
        vsnprintf(buffer.data(), buffer.size(), format, args);
        assign(buffer.data(), size_t(length));
    }
    va_end(args);
    return *this;
}
