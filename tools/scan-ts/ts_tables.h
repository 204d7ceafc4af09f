// The PAT and PMT sections of a transport stream file, as the table scan would read them
// from the demultiplexer: the first whole section of each table with a valid CRC.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct TsTables {
    std::vector<uint8_t> pat;
    // PMT sections by PID, in PAT order.
    std::vector<std::pair<int, std::vector<uint8_t>>> pmts;
};

// False with a reason when the file cannot be read or has no PAT.
bool ReadTsTables(const std::string& path, TsTables* tables, std::string* error);
