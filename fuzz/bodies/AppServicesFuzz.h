#pragma once

// The bodies of the application core's fuzz targets, shared with the test
// that replays their corpora. Each takes any bytes and must end in a clear
// failure (a refused text, a refused archive) or a value, never a crash, a
// hang or a write outside its folder.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Client::Fuzz {

// The first byte picks the index file (runtime information, bundle sizes,
// archives, startup list); the rest is its JSON text. True when it read.
bool IndexRecordsInput(const uint8_t* data, size_t size);
// A configuration JSON text over a fresh record; true when it read.
bool GameConfigInput(const uint8_t* data, size_t size);
// A preferences dictionary text, stored and loaded; the records it gave.
size_t PrefsDictionaryInput(const uint8_t* data, size_t size);
// Archive bytes given to the archive cache (with their own MD5) in a
// temporary root; aborts if anything lands outside the archive's folder.
bool ArchiveCacheInput(const uint8_t* data, size_t size);

// Seeds for the four, in that order of the functions.
std::vector<std::vector<uint8_t>> ArchiveSeeds();

}  // namespace Client::Fuzz
