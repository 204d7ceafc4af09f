// The services of a multiplex as the receiver tunes them: PAT and PMTs of a transport
// stream file, read with libdvbpsi.
#pragma once
#include <string>
#include <vector>

enum class StreamKind { kVideo, kAudio, kTeletext, kSubtitle, kOther };

struct ElementaryStream {
    int pid;
    int streamType;
    StreamKind kind;
};

struct ServiceInfo {
    int serviceId;  // program_number
    int pmtPid;
    int pcrPid;
    std::vector<ElementaryStream> streams;
    int teletextPid;  // -1 when the service has no teletext
};

// PAT or PMT sections of one PID and table that failed their CRC while the tables were read.
struct DamagedTable {
    int pid;
    int tableId;
    int failures;
};

struct MultiplexInfo {
    std::string path;
    int transportStreamId = -1;
    std::vector<ServiceInfo> services;
    // A recording whose tables never arrive whole lists no service: this says why.
    std::vector<DamagedTable> damagedTables;
};

// Reads the PAT and every PMT it lists from the file: 0, or -1 with the reason in *error.
int ReadMultiplex(const std::string& path, MultiplexInfo* multiplex, std::string* error);
// The word the enigma PID list uses for a stream: "vpid", "apid", "vtxt", ...
const char* StreamKindWord(StreamKind kind);
