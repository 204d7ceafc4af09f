// Reader of the channel list and audio override line syntax, and the channel list's search for
// a service's line.
#include "selection/list_file.h"

#include <cstring>

#include "platform/paths.h"
#include "selection/page_selection.h"

namespace {

// The service id, two numbers and the language.
const int kFieldCount = 4;

int HexDigitValue(unsigned char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A whole field as a hexadecimal number that fits an int.
bool ParseHexField(const char* field, size_t length, int* value)
{
    // The prefix is dropped only when digits follow it, so a lone "0x" is read as digits and fails
    // on the 'x'.
    if (length > 2 && field[0] == '0' && (field[1] == 'x' || field[1] == 'X')) {
        field += 2;
        length -= 2;
    }
    if (length == 0)
        return false;
    unsigned long number = 0;
    for (size_t i = 0; i < length; i++) {
        const int digit = HexDigitValue(field[i]);
        // Before each shift the value must fit in 27 bits, so the result stays below 2^31 and the
        // int is never negative. "7FFFFFFF" passes, while "80000000" fails at its last digit.
        if (digit < 0 || number > 0x7FFFFFFul)
            return false;
        number = number << 4 | unsigned(digit);
    }
    *value = int(number);
    return true;
}

}  // namespace

bool ParseListLine(const char* line, ListLine* parsed)
{
    // Only a '#' in the first column marks a comment; one after blanks is read as a field.
    if (line[0] == '#')
        return false;
    const size_t lineLength = strcspn(line, "\n");
    const char* fields[kFieldCount];
    size_t lengths[kFieldCount];
    int count = 0;
    // Only spaces separate fields, and runs of them count as one. The newline ends the line, and
    // the scan stops after the fourth field.
    for (size_t at = 0; at < lineLength && count < kFieldCount;) {
        if (line[at] == ' ') {
            at++;
            continue;
        }
        size_t length = strcspn(line + at, " \n");
        fields[count] = line + at;
        lengths[count++] = length;
        at += length;
    }
    if (count < kFieldCount)
        return false;
    if (!ParseHexField(fields[0], lengths[0], &parsed->serviceId) ||
        !ParseHexField(fields[1], lengths[1], &parsed->second) || !ParseHexField(fields[2], lengths[2], &parsed->third))
        return false;
    // language holds three characters and the terminator; a shorter field such as "de" is kept as
    // it is.
    const size_t languageLength = lengths[3] < 3 ? lengths[3] : 3;
    memcpy(parsed->language, fields[3], languageLength);
    parsed->language[languageLength] = '\0';
    return true;
}

FILE* OpenListFile(const char* receiverPath)
{
    return fopen(RootedPath(receiverPath).c_str(), "r");
}

// Lines for the service in other languages are skipped, so a later line can still match. On return
// the file stands just after the line that was found.
ChannelLineMatch FindChannelLine(FILE* file, int serviceId, const char* wantedLanguage, bool serviceOnly,
                                 ListLine* found)
{
    char buffer[kListLineSize];
    while (fgets(buffer, sizeof buffer, file) != nullptr) {
        ListLine line;
        if (!ParseListLine(buffer, &line) || line.serviceId != serviceId)
            continue;
        if (serviceOnly) {
            *found = line;
            return kServiceLine;
        }
        if (LanguageMatches(line.language, wantedLanguage)) {
            *found = line;
            return kServiceAndLanguageLine;
        }
    }
    return kNoChannelLine;
}
