// A fuzz input as the read-only stream that a parser of files or web answers reads.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

// Null for an empty input, which such a parser never gets past its first read anyway.
FILE* OpenMemoryFile(const uint8_t* data, size_t size);
