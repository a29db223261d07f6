#pragma once

// The one wrapper over zlib: whole zlib (RFC 1950) and gzip (RFC 1952)
// streams in and out.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Serializer::Tools {

// Inflates one whole zlib stream. A damaged or truncated stream, or one that
// inflates to more than `maxOutput` bytes, raises
// Shared::InvalidDataException.
std::vector<uint8_t> ZlibInflate(const std::vector<uint8_t>& data, size_t maxOutput);
// The same over `size` bytes at `data`.
std::vector<uint8_t> ZlibInflate(const uint8_t* data, size_t size, size_t maxOutput);

// Deflates into one zlib stream at the given level (the exporter's side;
// tests build their blobs with it).
std::vector<uint8_t> ZlibDeflate(const std::vector<uint8_t>& data, int level);

// The same for one gzip stream (header and CRC trailer checked).
std::vector<uint8_t> GzipInflate(const uint8_t* data, size_t size, size_t maxOutput);
std::vector<uint8_t> GzipDeflate(const uint8_t* data, size_t size, int level);
inline std::vector<uint8_t> GzipDeflate(const std::vector<uint8_t>& data, int level) {
  return GzipDeflate(data.data(), data.size(), level);
}

}  // namespace Serializer::Tools
