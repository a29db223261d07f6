/*
 * Inflates and deflates bytes through zlib, raising zlib's failures as
 * Shared::InvalidDataException. The whole-stream functions start and finish within one call, and
 * the zlib and gzip inflaters differ only in the window bits they hand to Inflate. The raw stream
 * classes instead keep a z_stream alive between Write calls, so flushed pieces must reach one
 * inflater in the order they were deflated. There the caller's buffer is working room and
 * outLength marks how much of it is filled.
 */
#include "serializer/tools/ZlibInflate.h"

#include <zlib.h>

#include <climits>
#include <string>

#include "core/Exceptions.h"

namespace Serializer::Tools {

namespace {

// zlib's window bits: 15 for a zlib stream, 15 + 16 for a gzip stream.
constexpr int ZLIB_WINDOW = 15;
constexpr int GZIP_WINDOW_BITS = 15 + 16;

std::vector<uint8_t> Inflate(const uint8_t* data, size_t size, size_t maxOutput, int windowBits) {
  // avail_in is a uInt, so a longer size would be cut short by the cast below.
  if (size > size_t(UINT_MAX)) throw Shared::InvalidDataException("Compressed data is too long");
  z_stream stream{};
  if (inflateInit2(&stream, windowBits) != Z_OK) throw Shared::InvalidDataException("Can't start the zlib inflater");
  std::vector<uint8_t> out;
  // The first guess is four times the input plus 1024, capped at maxOutput: 100 bytes in give
  // 1424, or 1000 when maxOutput is 1000.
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
    // Set again each round, since the resize above may have moved the buffer.
    stream.next_out = out.data() + produced;
    stream.avail_out = uInt(out.size() - produced);
    status = inflate(&stream, Z_NO_FLUSH);
    produced = out.size() - stream.avail_out;
    if (status == Z_STREAM_END) break;
    // No room left: grow and go on.
    if ((status == Z_OK || status == Z_BUF_ERROR) && stream.avail_out == 0) continue;
    // Room is left but the stream hasn't ended. If the input is used up, the next call makes no
    // progress and returns Z_BUF_ERROR, which is how truncation shows.
    if (status == Z_OK) continue;
    if (status == Z_BUF_ERROR) {
      inflateEnd(&stream);
      throw Shared::InvalidDataException("Compressed data is truncated");
    }
    {
      // A stream that asks for a preset dictionary ends here too. msg may be null, and then the
      // status stands in, as in "error 2".
      const std::string reason = stream.msg ? stream.msg : "error " + std::to_string(status);
      inflateEnd(&stream);
      throw Shared::InvalidDataException("Compressed data is damaged: " + reason);
    }
  }
  // Reached only through Z_STREAM_END; input bytes after the end of the stream are ignored.
  inflateEnd(&stream);
  out.resize(produced);
  return out;
}

// Raw streams: negative window bits.
constexpr int RAW_WINDOW = -15;

// Room for at least `more` bytes past `length`.
void Reserve(std::vector<uint8_t>& out, size_t length, size_t more) {
  if (out.size() - length >= more) return;
  // Doubling starts from at least 256: with length 200 and more 100, a size of 256 leaves 56, so
  // it becomes 512. The bytes before length survive the resize.
  size_t size = out.size() < 256 ? 256 : out.size();
  while (size - length < more) size *= 2;
  out.resize(size);
}

std::string ZlibError(const z_stream& stream, int status) {
  return stream.msg ? stream.msg : "error " + std::to_string(status);
}

}  // namespace

// On the heap because zlib's internal state points back at its z_stream, which therefore must not
// move.
struct RawDeflateStream::State {
  z_stream mStream{};
};

RawDeflateStream::RawDeflateStream(int level)
    : mState(std::make_unique<State>()), mLevel(level < 0 ? 0 : (level > 9 ? 9 : level)) {
  // A level of -1, zlib's mark for its default, has been clamped to 0 by now and so stores without
  // compressing. If this raises, the destructor doesn't run.
  if (deflateInit2(&mState->mStream, mLevel, Z_DEFLATED, RAW_WINDOW, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw Shared::InvalidDataException("Can't start the raw deflater");
}

// No final block is ever written, as Write only flushes and never finishes the stream;
// RawInflateStream relies on that when it rejects an end of stream.
RawDeflateStream::~RawDeflateStream() { deflateEnd(&mState->mStream); }

void RawDeflateStream::Write(const uint8_t* data, size_t size, Flush flush, std::vector<uint8_t>& out,
                             size_t& outLength) {
  if (size > size_t(UINT_MAX)) throw Shared::InvalidDataException("Data is too long to compress");
  z_stream& stream = mState->mStream;
  stream.next_in = const_cast<Bytef*>(data);
  stream.avail_in = uInt(size);
  const int mode = flush == Flush::Full ? Z_FULL_FLUSH : Z_SYNC_FLUSH;
  // The flushed output of `size` bytes fits in deflateBound, but the
  // stream's pending bits may add a little: loop until zlib leaves room.
  Reserve(out, outLength, deflateBound(&stream, uLong(size)) + 16);
  for (;;) {
    stream.next_out = out.data() + outLength;
    // The room is capped at what a uInt holds, so outLength advances by the drop from `before` and
    // not by the buffer's size.
    stream.avail_out = uInt(out.size() - outLength > size_t(UINT_MAX) ? UINT_MAX : out.size() - outLength);
    const uInt before = stream.avail_out;
    const int status = deflate(&stream, mode);
    outLength += before - stream.avail_out;
    // Z_BUF_ERROR: nothing to do (an empty flush after a flush).
    if (status != Z_OK && status != Z_BUF_ERROR) throw Shared::InvalidDataException("Deflate failed: " + ZlibError(stream, status));
    // A full buffer may mean that zlib still holds output, even with all input taken, so the loop
    // goes on with at least double the space and the same flush mode.
    if (stream.avail_out != 0 && stream.avail_in == 0) break;
    Reserve(out, outLength, out.size());
  }
  // Both buffers are the caller's, so no pointer to them is kept between calls; the history later
  // output refers to is in zlib's own window.
  stream.next_in = nullptr;
  stream.next_out = nullptr;
}

struct RawInflateStream::State {
  z_stream mStream{};
};

RawInflateStream::RawInflateStream() : mState(std::make_unique<State>()) {
  // The same window bits as the deflater's, so every distance it can refer back to is within
  // reach.
  if (inflateInit2(&mState->mStream, RAW_WINDOW) != Z_OK) throw Shared::InvalidDataException("Can't start the raw inflater");
}

RawInflateStream::~RawInflateStream() { inflateEnd(&mState->mStream); }

// The history is dropped as well, so the next input must not refer to earlier data: it has to come
// from a new deflater or follow a full flush.
void RawInflateStream::Reset() {
  if (inflateReset(&mState->mStream) != Z_OK) throw Shared::InvalidDataException("Can't reset the raw inflater");
}

void RawInflateStream::Write(const uint8_t* data, size_t size, std::vector<uint8_t>& out, size_t& outLength,
                             size_t maxOutput) {
  if (size > size_t(UINT_MAX)) throw Shared::InvalidDataException("Compressed data is too long");
  z_stream& stream = mState->mStream;
  stream.next_in = const_cast<Bytef*>(data);
  stream.avail_in = uInt(size);
  const size_t start = outLength;
  // One byte of room past the bound shows an excess without inflating it all.
  const size_t limit = maxOutput < SIZE_MAX ? maxOutput + 1 : SIZE_MAX;
  for (;;) {
    // The check after inflate keeps this call's output at or below maxOutput, so at least one byte
    // of room is left here. With maxOutput 100 the limit is 101, and producing the 101st byte
    // raises.
    const size_t room = limit - (outLength - start);
    size_t want = size < (SIZE_MAX - 256) / 4 ? size * 4 + 256 : SIZE_MAX;
    if (want > room) want = room;
    Reserve(out, outLength, want);
    size_t avail = out.size() - outLength;
    // The buffer may be larger than asked for, from doubling or earlier calls; without this cap
    // one inflate could run far past the limit.
    if (avail > room) avail = room;
    if (avail > size_t(UINT_MAX)) avail = UINT_MAX;
    stream.next_out = out.data() + outLength;
    stream.avail_out = uInt(avail);
    const int status = inflate(&stream, Z_SYNC_FLUSH);
    outLength += avail - stream.avail_out;
    // Counted from `start`, so the bound applies to each call and not to the whole stream.
    // outLength has already moved when this raises.
    if (outLength - start > maxOutput) {
      throw Shared::InvalidDataException("Compressed data inflates to more than " + std::to_string(maxOutput) +
                                         " bytes");
    }
    if (status == Z_STREAM_END) throw Shared::InvalidDataException("Compressed data ends its stream");
    // Z_BUF_ERROR passes because it only means no progress: empty input gives it, as does another
    // round after the output was filled exactly.
    if (status != Z_OK && status != Z_BUF_ERROR)
      throw Shared::InvalidDataException("Compressed data is damaged: " + ZlibError(stream, status));
    // Done once the input is used up and zlib left room (with the output
    // full it may hold more); Z_BUF_ERROR with room: no progress possible.
    if (stream.avail_out != 0 && (stream.avail_in == 0 || status == Z_BUF_ERROR)) break;
  }
  stream.next_in = nullptr;
  stream.next_out = nullptr;
}

std::vector<uint8_t> ZlibInflate(const std::vector<uint8_t>& data, size_t maxOutput) {
  return ZlibInflate(data.data(), data.size(), maxOutput);
}

std::vector<uint8_t> ZlibInflate(const uint8_t* data, size_t size, size_t maxOutput) {
  return Inflate(data, size, maxOutput, ZLIB_WINDOW);
}

std::vector<uint8_t> GzipInflate(const uint8_t* data, size_t size, size_t maxOutput) {
  return Inflate(data, size, maxOutput, GZIP_WINDOW_BITS);
}

std::vector<uint8_t> ZlibDeflate(const std::vector<uint8_t>& data, int level) {
  // compressBound covers the worst case, so one call is enough. `size` goes in as the room and
  // comes back as the bytes written.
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
  if (deflateInit2(&stream, level, Z_DEFLATED, GZIP_WINDOW_BITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw Shared::InvalidDataException("Can't start the gzip deflater");
  // The gzip header and trailer on top of deflate's bound.
  std::vector<uint8_t> out(deflateBound(&stream, uLong(size)) + 18);
  stream.next_in = const_cast<Bytef*>(data);
  stream.avail_in = uInt(size);
  stream.next_out = out.data();
  stream.avail_out = uInt(out.size());
  // One call must finish the stream, so anything but Z_STREAM_END is a failure. The status is
  // tested only after deflateEnd, which frees the stream on both paths.
  const int status = deflate(&stream, Z_FINISH);
  const size_t produced = out.size() - stream.avail_out;
  deflateEnd(&stream);
  if (status != Z_STREAM_END) throw Shared::InvalidDataException("Can't deflate the data");
  out.resize(produced);
  return out;
}

}  // namespace Serializer::Tools
