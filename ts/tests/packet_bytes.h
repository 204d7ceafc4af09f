// Transport stream bytes for the tests of the transport stream layer: packets, sections and
// PES packets built by hand, independent of the generators.
#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

using Bytes = std::vector<uint8_t>;

// One packet of the PID; the payload is padded in front by an adaptation field of stuffing.
Bytes Packet(int pid, bool unitStart, int continuity, const Bytes& payload);
// A long-form section of the given total length with a correct CRC.
Bytes Section(uint8_t tableId, size_t total, uint8_t fill);
// A PES packet of the given total length whose bytes count up, with a length field.
Bytes Pes(size_t total, uint8_t seed, size_t declared);
Bytes Join(std::initializer_list<Bytes> parts);
Bytes Slice(const Bytes& b, size_t from, size_t length);
