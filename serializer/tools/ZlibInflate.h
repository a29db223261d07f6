#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Serializer::Tools {

// Inflates one whole zlib stream (RFC 1950). A damaged or truncated stream,
// or one that inflates to more than `maxOutput` bytes, raises
// Shared::InvalidDataException.
std::vector<uint8_t> ZlibInflate(const std::vector<uint8_t>& data, size_t maxOutput);
// The same over `size` bytes at `data`.
std::vector<uint8_t> ZlibInflate(const uint8_t* data, size_t size, size_t maxOutput);

// Deflates into one zlib stream at the given level (the exporter's side;
// tests build their blobs with it).
std::vector<uint8_t> ZlibDeflate(const std::vector<uint8_t>& data, int level);

}  // namespace Serializer::Tools
