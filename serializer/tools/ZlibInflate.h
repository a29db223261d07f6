#pragma once

// The one wrapper over zlib: whole zlib (RFC 1950) and gzip (RFC 1952)
// streams in and out, and raw deflate (RFC 1951) streams that run on across
// many flushed pieces (the transports' compression layer).

#include <cstddef>
#include <cstdint>
#include <memory>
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

// One raw deflate stream (no header, no checksum) at a fixed level. Each
// Write deflates its bytes and flushes, so that everything written so far can
// be inflated from the output produced so far. The stream lives on across
// writes: later output refers to earlier data unless a full flush came
// between. One thread at a time.
class RawDeflateStream {
 public:
  enum class Flush {
    Sync,  // byte-aligned end of the output, history kept
    Full,  // the same, and later output refers to nothing before it
  };

  // Levels 0 (store) to 9 (best); others are clamped.
  explicit RawDeflateStream(int level);
  ~RawDeflateStream();
  RawDeflateStream(const RawDeflateStream&) = delete;
  RawDeflateStream& operator=(const RawDeflateStream&) = delete;

  int Level() const { return mLevel; }

  // Deflates `size` bytes at `data` and flushes; the output goes into `out`
  // from `outLength` on, `out` growing as needed (never shrinking), and
  // `outLength` ends past it. A flush with nothing new to flush since the
  // last one of the same kind produces no bytes. Shared::InvalidDataException
  // when zlib refuses (the stream is then unusable).
  void Write(const uint8_t* data, size_t size, Flush flush, std::vector<uint8_t>& out, size_t& outLength);

 private:
  struct State;
  std::unique_ptr<State> mState;
  int mLevel;
};

// One raw inflate stream, the reading end of a RawDeflateStream.
class RawInflateStream {
 public:
  RawInflateStream();
  ~RawInflateStream();
  RawInflateStream(const RawInflateStream&) = delete;
  RawInflateStream& operator=(const RawInflateStream&) = delete;

  // Inflates all of the `size` bytes at `data`; what they give goes into
  // `out` from `outLength` on (growing it) and `outLength` ends past it.
  // Input that ends inside a block keeps the rest for the next Write.
  // Damaged data, the end of the stream, or more than `maxOutput` bytes out
  // of this one call raise Shared::InvalidDataException; the stream is then
  // unusable.
  void Write(const uint8_t* data, size_t size, std::vector<uint8_t>& out, size_t& outLength, size_t maxOutput);
  // Back to the start of a stream (usable again after a failure), keeping
  // the inflater's memory.
  void Reset();

 private:
  struct State;
  std::unique_ptr<State> mState;
};

}  // namespace Serializer::Tools
