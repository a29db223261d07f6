#include "serializer/tools/ZlibInflate.h"

#include <zlib.h>

#include <climits>
#include <string>

#include "core/Exceptions.h"

namespace Serializer::Tools {

namespace {

// zlib's window bits: 15 for a zlib stream, 15 + 16 for a gzip stream.
constexpr int kZlibWindow = 15;
constexpr int kGzipWindow = 15 + 16;

std::vector<uint8_t> Inflate(const uint8_t* data, size_t size, size_t maxOutput, int windowBits) {
  if (size > size_t(UINT_MAX)) throw Shared::InvalidDataException("Compressed data is too long");
  z_stream stream{};
  if (inflateInit2(&stream, windowBits) != Z_OK) throw Shared::InvalidDataException("Can't start the zlib inflater");
  std::vector<uint8_t> out;
  out.resize(size * 4 + 1024 < maxOutput ? size * 4 + 1024 : maxOutput);
  stream.next_in = const_cast<Bytef*>(data);
  stream.avail_in = uInt(size);
  size_t produced = 0;
  int status = Z_OK;
  while (status != Z_STREAM_END) {
    if (produced == out.size()) {
      if (out.size() >= maxOutput) {
        inflateEnd(&stream);
        throw Shared::InvalidDataException("Compressed data inflates to more than " + std::to_string(maxOutput) + " bytes");
      }
      out.resize(out.size() * 2 < maxOutput ? out.size() * 2 : maxOutput);
    }
    stream.next_out = out.data() + produced;
    stream.avail_out = uInt(out.size() - produced);
    status = inflate(&stream, Z_NO_FLUSH);
    produced = out.size() - stream.avail_out;
    if (status == Z_STREAM_END) break;
    // No room left: grow and go on.
    if ((status == Z_OK || status == Z_BUF_ERROR) && stream.avail_out == 0) continue;
    if (status == Z_OK) continue;
    if (status == Z_BUF_ERROR) {
      inflateEnd(&stream);
      throw Shared::InvalidDataException("Compressed data is truncated");
    }
    {
      const std::string reason = stream.msg ? stream.msg : "error " + std::to_string(status);
      inflateEnd(&stream);
      throw Shared::InvalidDataException("Compressed data is damaged: " + reason);
    }
  }
  inflateEnd(&stream);
  out.resize(produced);
  return out;
}

}  // namespace

std::vector<uint8_t> ZlibInflate(const std::vector<uint8_t>& data, size_t maxOutput) {
  return ZlibInflate(data.data(), data.size(), maxOutput);
}

std::vector<uint8_t> ZlibInflate(const uint8_t* data, size_t size, size_t maxOutput) {
  return Inflate(data, size, maxOutput, kZlibWindow);
}

std::vector<uint8_t> GzipInflate(const uint8_t* data, size_t size, size_t maxOutput) {
  return Inflate(data, size, maxOutput, kGzipWindow);
}

std::vector<uint8_t> ZlibDeflate(const std::vector<uint8_t>& data, int level) {
  uLongf size = compressBound(uLong(data.size()));
  std::vector<uint8_t> out(size);
  if (compress2(out.data(), &size, data.data(), uLong(data.size()), level) != Z_OK)
    throw Shared::InvalidDataException("Can't deflate the data");
  out.resize(size);
  return out;
}

std::vector<uint8_t> GzipDeflate(const uint8_t* data, size_t size, int level) {
  if (size > size_t(UINT_MAX)) throw Shared::InvalidDataException("Data is too long to compress");
  z_stream stream{};
  if (deflateInit2(&stream, level, Z_DEFLATED, kGzipWindow, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw Shared::InvalidDataException("Can't start the gzip deflater");
  // The gzip header and trailer on top of deflate's bound.
  std::vector<uint8_t> out(deflateBound(&stream, uLong(size)) + 18);
  stream.next_in = const_cast<Bytef*>(data);
  stream.avail_in = uInt(size);
  stream.next_out = out.data();
  stream.avail_out = uInt(out.size());
  const int status = deflate(&stream, Z_FINISH);
  const size_t produced = out.size() - stream.avail_out;
  deflateEnd(&stream);
  if (status != Z_STREAM_END) throw Shared::InvalidDataException("Can't deflate the data");
  out.resize(produced);
  return out;
}

}  // namespace Serializer::Tools
