// The script interpreter of the stream generator.
#include "tools/ttxgen/script.h"

#include <cstdlib>
#include <sstream>
#include <vector>

#include "tools/ttxgen/transport.h"

namespace ttxgen {
namespace {

// Interprets the script line by line. HandleLine dispatches each command; commands that build a
// packet pass it to Emit. Emit applies any pending bit flips, wraps the packet in a data unit and
// collects it. Flush writes the collected units as one PES packet on the current PID with the
// current PTS. Commands that change the PID or time, write tables or close a PES flush first, so
// earlier packets keep their PID and PTS and stay ahead in the output. RunScript stops at the
// first bad line with an error naming it, flushes at the end and reports a failed write.
struct StreamState {
    explicit StreamState(FILE* out) : writer(out) {}
    TsWriter writer;
    std::vector<Service> services;
    int pid = 0x42C;
    // Stays -1 until a time command; a negative value leaves the PTS out of the PES header.
    int64_t pts = -1;
    uint8_t unitId = kUnitTeletext;
    // Bit positions for the next emitted packet only.
    std::vector<int> flips;
    // Data units waiting for the next PES packet.
    std::vector<std::vector<uint8_t>> units;
};

bool ParseNumber(const std::string& word, int base, long* value)
{
    if (word.empty())
        return false;
    char* end = nullptr;
    *value = strtol(word.c_str(), &end, word.compare(0, 2, "0x") == 0 ? 16 : base);
    // The whole word must be consumed: "12a" fails as decimal but reads as 298 in hexadecimal.
    return *end == '\0';
}

// The rest of the line after the first quote, unquoted, with \xNN escapes.
bool ParseQuoted(const std::string& line, std::string* text)
{
    const size_t open = line.find('"');
    // Text runs from the first to the last quote, so quotes inside it are kept; a line with a
    // single quote fails.
    const size_t close = line.rfind('"');
    if (open == std::string::npos || close == open)
        return false;
    const std::string raw = line.substr(open + 1, close - open - 1);
    text->clear();
    for (size_t i = 0; i < raw.size(); i++) {
        // An escape needs two characters after "\x": "\x0D" becomes byte 13. Adding 3 skips the x
        // and both digits, and the loop step moves past them.
        if (raw[i] == '\\' && i + 3 < raw.size() && raw[i + 1] == 'x') {
            *text += char(strtol(raw.substr(i + 2, 2).c_str(), nullptr, 16));
            i += 3;
        } else {
            *text += raw[i];
        }
    }
    return true;
}

void Flush(StreamState& state)
{
    if (state.units.empty())
        return;
    // A PES packet holds at most 1 + 4n - 1 units below the 16-bit length limit; keep it small.
    state.writer.WritePes(state.pid, MakeTeletextPes(state.units, state.pts));
    state.units.clear();
}

void Emit(StreamState& state, Packet packet)
{
    // Flips hit only this packet and are then cleared.
    for (int bit : state.flips)
        FlipBit(packet, bit);
    state.flips.clear();
    state.units.push_back(MakeDataUnit(packet, state.unitId));
    // Flushing at 31 units gives 46 + 31 × 46 = 1472 bytes, exactly eight TS payloads with no
    // stuffing units.
    if (state.units.size() >= 31)
        Flush(state);
}

std::vector<uint8_t> Bytes(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

bool HandleHeader(StreamState& state, std::istringstream& words, const std::string& line)
{
    HeaderSpec spec;
    std::string word;
    long value;
    if (!(words >> word) || !ParseNumber(word, 16, &value))
        return false;
    spec.page = int(value);
    while (words >> word) {
        if (word == "sub") {
            if (!(words >> word) || !ParseNumber(word, 16, &value))
                return false;
            spec.subcode = unsigned(value);
        } else if (word == "erase") {
            spec.erase = true;
        } else if (word == "subtitle") {
            spec.subtitle = true;
        } else if (word == "newsflash") {
            spec.newsflash = true;
        } else if (word == "national") {
            if (!(words >> word) || !ParseNumber(word, 10, &value))
                return false;
            spec.national = int(value);
        } else if (word[0] == '"') {
            break;
        } else {
            return false;
        }
    }
    // The result is ignored, so a header without quoted text gets an all-space header row.
    ParseQuoted(line, &spec.text);
    Emit(state, MakeHeader(spec));
    return true;
}

bool HandleRow(StreamState& state, std::istringstream& words, const std::string& line)
{
    long magazine, row;
    std::string word;
    if (!(words >> word) || !ParseNumber(word, 10, &magazine) || !(words >> word) || !ParseNumber(word, 10, &row))
        return false;
    bool box = false, doubleHeight = false;
    // Options end at the first quoted word. If there is no quoted text, ParseQuoted below fails
    // the line.
    while (words >> word && word[0] != '"') {
        if (word == "box")
            box = true;
        else if (word == "dh")
            doubleHeight = true;
        else
            return false;
    }
    std::string text;
    if (!ParseQuoted(line, &text))
        return false;
    std::vector<uint8_t> bytes = box ? SubtitleRowBytes(Bytes(text)) : Bytes(text);
    // SubtitleRowBytes already puts double height first, so dh only adds 0x0D to a row without
    // box.
    if (doubleHeight && !box)
        bytes.insert(bytes.begin(), 0x0D);
    Emit(state, MakeRow(int(magazine), int(row), bytes));
    return true;
}

// The first `decimalCount` numbers are decimal, the rest hexadecimal.
bool ReadNumbers(std::istringstream& words, size_t decimalCount, std::vector<long>* numbers)
{
    std::string word;
    long value;
    while (words >> word) {
        // The base depends on how many numbers came before: in "triplets 1 26 0 0x1234" the first
        // three are decimal.
        if (!ParseNumber(word, numbers->size() < decimalCount ? 10 : 16, &value))
            return false;
        numbers->push_back(value);
    }
    return true;
}

bool HandleLine(StreamState& state, const std::string& line)
{
    std::istringstream words(line);
    std::string command;
    // Blank lines and lines whose first word starts with '#' succeed without output.
    if (!(words >> command) || command[0] == '#')
        return true;
    std::vector<long> n;
    if (command == "header")
        return HandleHeader(state, words, line);
    if (command == "row")
        return HandleRow(state, words, line);
    if (command == "service") {
        if (!ReadNumbers(words, 3, &n) || n.size() != 3)
            return false;
        Service service;
        service.number = int(n[0]);
        service.pmtPid = int(n[1]);
        service.teletextPid = int(n[2]);
        state.services.push_back(service);
        return true;
    }
    if (command == "teletext") {
        TeletextDescriptorEntry entry;
        std::string word;
        long type, page;
        // A teletext entry belongs to the last service, so one must have been declared first.
        if (state.services.empty() || !(words >> entry.language) || !(words >> word) || !ParseNumber(word, 10, &type) ||
            !(words >> word) || !ParseNumber(word, 16, &page))
            return false;
        entry.type = int(type);
        entry.page = int(page);
        state.services.back().entries.push_back(entry);
        return true;
    }
    if (command == "tables") {
        // Pending units are written first, so the tables follow them in the output.
        Flush(state);
        state.writer.WriteTables(state.services);
        return true;
    }
    if (command == "pes") {
        Flush(state);
        return true;
    }
    if (command == "time") {
        double seconds;
        if (!(words >> seconds))
            return false;
        Flush(state);
        // Seconds become 90 kHz ticks: 1.5 gives 135000.
        state.pts = int64_t(seconds * 90000.0);
        return true;
    }
    // Commands without a fixed split read every number as decimal unless it has the 0x prefix. An
    // unknown word with no numbers still reaches the final false.
    const size_t decimalCount = command == "triplets" ? 3 : command == "links" ? 1 : command == "coded" ? 2 : 64;
    if (!ReadNumbers(words, decimalCount, &n))
        return false;
    if (command == "pid" && n.size() == 1) {
        Flush(state);
        state.pid = int(n[0]);
        return true;
    }
    if (command == "unit" && n.size() == 1) {
        // Only the low eight bits are kept.
        state.unitId = uint8_t(n[0]);
        return true;
    }
    if (command == "flip") {
        state.flips.insert(state.flips.end(), n.begin(), n.end());
        return true;
    }
    // The magazine and packet number plus 40 coded bytes make 42 numbers.
    if (command == "coded" && n.size() == 42) {
        std::vector<uint8_t> coded(n.begin() + 2, n.end());
        Emit(state, MakeCodedRow(int(n[0]), int(n[1]), coded));
        return true;
    }
    if (command == "triplets" && n.size() >= 3) {
        std::vector<uint32_t> triplets(n.begin() + 3, n.end());
        Emit(state, MakeTripletPacket(int(n[0]), int(n[1]), int(n[2]), triplets));
        return true;
    }
    if (command == "links" && n.size() >= 1) {
        std::vector<int> pages(n.begin() + 1, n.end());
        // No subcodes are given, so every link gets the default subcode.
        Emit(state, MakeEditorialLinks(int(n[0]), pages));
        return true;
    }
    return false;
}

}  // namespace

bool RunScript(const std::string& script, FILE* out, std::string* error)
{
    StreamState state(out);
    std::istringstream lines(script);
    std::string line;
    for (int number = 1; std::getline(lines, line); number++)
        if (!HandleLine(state, line)) {
            *error = "line " + std::to_string(number) + ": cannot read \"" + line + "\"";
            return false;
        }
    // Units after the last flushing command go out here as a final PES packet.
    Flush(state);
    if (!state.writer.ok()) {
        *error = "write failed";
        return false;
    }
    return true;
}

}  // namespace ttxgen
