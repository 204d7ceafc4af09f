// The test streams: the generator's demo, and a multiplex whose one service carries no teletext.
#include "tests/e2e/streams.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/ttxgen/demo.h"
#include "tools/ttxgen/script.h"
#include "tools/ttxgen/transport.h"

namespace {

const int kRadioPmtPid = 0x300;
const int kRadioAudioPid = 0x301;
const uint8_t kMpegAudio = 0x03;  // stream_type

void WriteNullPackets(FILE* out, int count)
{
    uint8_t packet[188];
    packet[0] = 0x47;
    packet[1] = 0x1F;
    packet[2] = 0xFF;
    packet[3] = 0x10;
    for (int i = 4; i < 188; i++)
        packet[i] = 0xFF;
    for (int i = 0; i < count; i++)
        fwrite(packet, 1, sizeof packet, out);
}

// Each page again every second: the box loops the file with its time running on.
const char kNationalScript[] =
    "service 201 0x100 0x300\nteletext ita 2 888\n"
    "service 202 0x110 0x310\nteletext cze 2 777\n";
const char kNationalSecond[] =
    "tables\npid 0x300\nheader 888 subtitle national 3\n"
    "row 8 20 box \"\\x03Perch@ } gi{ qui?\"\nrow 8 22 box \"\\x06Arrivo subito.\"\n"
    "pid 0x310\nheader 777 subtitle national 6\nrow 7 22 box \"Dob_e, d|kuji.\"\n";

} // namespace

bool WriteNationalStream(const std::string& path)
{
    std::string script = kNationalScript;
    for (int second = 1; second <= 4; second++)
        script += "time " + std::to_string(second) + "\n" + kNationalSecond;
    FILE* out = fopen(path.c_str(), "wb");
    if (out == nullptr)
        return false;
    std::string error;
    const bool written = ttxgen::RunScript(script, out, &error);
    return fclose(out) == 0 && written;
}

bool WriteDemoStream(const std::string& path, int seconds)
{
    FILE* out = fopen(path.c_str(), "wb");
    if (out == nullptr)
        return false;
    const bool written = ttxgen::WriteDemoStream(out, seconds);
    return fclose(out) == 0 && written;
}

bool WriteRadioStream(const std::string& path)
{
    FILE* out = fopen(path.c_str(), "wb");
    if (out == nullptr)
        return false;
    ttxgen::Service radio;
    radio.number = kRadioService;
    radio.pmtPid = kRadioPmtPid;
    ttxgen::TsWriter writer(out);
    // Without PCR or PTS the box paces the file at its fallback bit rate: tables about
    // every 40 ms, a loop of a few tenths of a second.
    for (int i = 0; i < 10; i++) {
        writer.WriteSection(0, ttxgen::MakePatSection({radio}, 9));
        writer.WriteSection(kRadioPmtPid, ttxgen::MakeProgramMap(kRadioService, {{kMpegAudio, kRadioAudioPid, {}}}, {},
                                                                 kRadioAudioPid));
        WriteNullPackets(out, 50);
    }
    return fclose(out) == 0 && writer.ok();
}
