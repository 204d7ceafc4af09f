// Writes the demo stream with PTS on every PES packet, so a player can pace it.
#include "tools/ttxgen/demo.h"

#include <map>

#include "tools/ttxgen/subtitle_page.h"
#include "tools/ttxgen/transport.h"

namespace ttxgen {
namespace {

const int64_t kTicksPerSecond = 90000;
const int kTickMs = 250;

// The thirteen national positions of G0 Latin and what each option puts there.
const uint8_t kNationalPositions[13] = {0x23, 0x24, 0x40, 0x5B, 0x5C, 0x5D, 0x5E, 0x5F, 0x60, 0x7B, 0x7C, 0x7D, 0x7E};
const char* const kNationalSets[8][13] = {
    {"£", "$", "@", "←", "½", "→", "↑", "#", "—", "¼", "‖", "¾", "÷"},
    {"#", "$", "§", "Ä", "Ö", "Ü", "^", "_", "°", "ä", "ö", "ü", "ß"},
    {"#", "¤", "É", "Ä", "Ö", "Å", "Ü", "_", "é", "ä", "ö", "å", "ü"},
    {"£", "$", "é", "°", "ç", "→", "↑", "#", "ù", "à", "ò", "è", "ì"},
    {"é", "ï", "à", "ë", "ê", "ù", "î", "#", "è", "â", "ô", "û", "ç"},
    {"ç", "$", "¡", "á", "é", "í", "ó", "ú", "¿", "ü", "ñ", "è", "à"},
    {"#", "ů", "č", "ť", "ž", "ý", "í", "ř", "é", "á", "ě", "ú", "š"},
    {"#", "$", "@", "[", "\\", "]", "^", "_", "`", "{", "|", "}", "~"},
};

size_t Utf8Length(uint8_t lead)
{
    return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

bool IsNationalPosition(uint8_t code)
{
    for (uint8_t position : kNationalPositions)
        if (position == code)
            return true;
    return false;
}

}  // namespace

std::vector<uint8_t> EncodeNationalText(const std::string& utf8, int national)
{
    std::map<std::string, uint8_t> codes;
    for (int i = 0; i < 13; i++)
        codes[kNationalSets[national & 7][i]] = kNationalPositions[i];
    std::vector<uint8_t> out;
    for (size_t i = 0; i < utf8.size();) {
        const size_t length = Utf8Length(uint8_t(utf8[i]));
        const std::string character = utf8.substr(i, length);
        i += length;
        const auto found = codes.find(character);
        if (found != codes.end())
            out.push_back(found->second);
        else if (length == 1 && uint8_t(character[0]) >= 0x20 && !IsNationalPosition(uint8_t(character[0])))
            out.push_back(uint8_t(character[0]));
        else
            out.push_back('?');
    }
    return out;
}

// Service ids start at 101: the worker takes a service id of 1 for a strange enigma status and
// rebuilds its output in every cycle, so a demo service 1 would blink.
std::vector<DemoService> DemoServices()
{
    return {
        {101,
         0x201,
         "ger",
         0x150,
         1,
         {{{"Grüß Gott! Schön, Sie zu sehen."}},
          {{"Die Straße ist wegen", "Bauarbeiten gesperrt."}},
          {{"Öfter mal was Neues:", "Käse über Brötchen."}}}},
        {102,
         0x202,
         "swe",
         0x777,
         2,
         {{{"Hej då, vi ses på måndag."}}, {{"Är det här din båt?", "Ja, den är ny."}}, {{"Öppna fönstret, tack."}}}},
        {103,
         0x203,
         "fre",
         0x888,
         4,
         {{{"Où est la bibliothèque ?"}},
          {{"Ah, ça va très bien, merci.", "Et ton frère ?"}},
          {{"Le garçon a mangé", "une pêche à midi."}}}},
    };
}

bool WriteDemoStream(FILE* out, int seconds, int changeSeconds)
{
    const std::vector<DemoService> demo = DemoServices();
    std::vector<Service> services;
    for (const DemoService& d : demo) {
        Service service;
        service.number = d.number;
        service.pmtPid = 0x100 + 0x10 * d.number;
        service.teletextPid = d.teletextPid;
        service.entries.push_back({d.language, 2, d.page});
        service.entries.push_back({d.language, 1, 0x100});
        services.push_back(service);
    }
    TsWriter writer(out);
    const int ticksPerChange = changeSeconds * 1000 / kTickMs;
    for (int tick = 0; tick * kTickMs < seconds * 1000; tick++) {
        const int64_t pts = kTicksPerSecond + int64_t(tick) * kTickMs * kTicksPerSecond / 1000;
        if (tick % 2 == 0)
            writer.WriteTables(services);
        const bool change = tick % ticksPerChange == 0;
        // A new subtitle is sent at once; the one on air is repeated every second so a
        // receiver that tunes in late still gets it.
        if (!change && tick % (1000 / kTickMs) != 0)
            continue;
        for (const DemoService& d : demo) {
            const DemoSubtitle& subtitle = d.subtitles[size_t(tick / ticksPerChange) % d.subtitles.size()];
            const std::vector<std::vector<uint8_t>> units =
                SubtitlePageUnits(d.page, d.national, subtitle.lines, change, kUnitSubtitle);
            writer.WritePes(d.teletextPid, MakeTeletextPes(units, pts));
        }
    }
    return writer.ok();
}

}  // namespace ttxgen
