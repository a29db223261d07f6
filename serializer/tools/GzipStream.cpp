/*
 * Wraps zlib's deflate and inflate for gzip data that arrives in pieces. Both directions push
 * their data through a fixed output buffer of CHUNK bytes and pass on what each round produced,
 * repeating while the buffer comes back full. The zlib state lives as long as its object, so calls
 * continue one stream and their order matters. The writer's trailer comes only from Finish;
 * destroying the writer just frees the state.
 */
#include "serializer/tools/GzipStream.h"

#include <zlib.h>

#include <climits>
#include <string>

#include "core/Exceptions.h"

namespace Serializer::Tools {

namespace {
// For zlib, 15 is the largest window (32 KB) and adding 16 selects the gzip header and trailer
// instead of the zlib ones.
constexpr int GZIP_WINDOW = 15 + 16;
constexpr size_t CHUNK = 16384;
}  // namespace

struct GzipStreamWriter::State {
  z_stream stream{};
  uint8_t out[CHUNK];
};

GzipStreamWriter::GzipStreamWriter(int level, Sink sink) : mState(std::make_unique<State>()), mSink(std::move(sink)) {
  if (deflateInit2(&mState->stream, level, Z_DEFLATED, GZIP_WINDOW, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    mState.reset();
    throw Shared::InvalidOperationException("Can't start the gzip compressor");
  }
}

GzipStreamWriter::~GzipStreamWriter() {
  if (mState) deflateEnd(&mState->stream);
}

void GzipStreamWriter::Run(const uint8_t* data, size_t size, int flush) {
  z_stream& s = mState->stream;
  size_t left = size;
  const uint8_t* next = data;
  // The body runs at least once even for no input, which Finish relies on: it passes null and 0
  // just to get the pending output and the trailer.
  do {
    // zlib counts input in a uInt, so a longer block goes in as several pieces, and only the last
    // one carries the flush mode.
    const size_t piece = left > size_t(UINT_MAX) ? size_t(UINT_MAX) : left;
    s.next_in = const_cast<Bytef*>(next);
    s.avail_in = uInt(piece);
    next += piece;
    left -= piece;
    const int mode = left == 0 ? flush : Z_NO_FLUSH;
    do {
      s.next_out = mState->out;
      s.avail_out = uInt(CHUNK);
      const int status = deflate(&s, mode);
      // Z_BUF_ERROR is let through: it only means that no progress was possible, as when the round
      // before had filled the buffer exactly.
      if (status == Z_STREAM_ERROR) throw Shared::InvalidOperationException("The gzip compressor failed");
      const size_t produced = CHUNK - s.avail_out;
      if (produced > 0 && mSink) mSink(mState->out, produced);
    } while (s.avail_out == 0);
  } while (left > 0);
}

void GzipStreamWriter::Write(const uint8_t* data, size_t size, bool syncFlush) {
  if (mFinished) throw Shared::InvalidOperationException("The gzip stream is finished");
  Run(data, size, syncFlush ? Z_SYNC_FLUSH : Z_NO_FLUSH);
}

void GzipStreamWriter::Finish() {
  if (mFinished) return;
  // Set before the run, so the stream counts as finished even if the sink throws during it.
  mFinished = true;
  Run(nullptr, 0, Z_FINISH);
}

struct GzipStreamInflater::State {
  z_stream stream{};
  bool started = false;
};

GzipStreamInflater::GzipStreamInflater(size_t maxOutput) : GzipStreamInflater(maxOutput, Sink()) {}

GzipStreamInflater::GzipStreamInflater(size_t maxOutput, Sink sink)
    : mState(std::make_unique<State>()), mSink(std::move(sink)), mMaxOutput(maxOutput) {
  if (inflateInit2(&mState->stream, GZIP_WINDOW) != Z_OK) {
    mState.reset();
    throw Shared::InvalidDataException("Can't start the gzip inflater");
  }
}

GzipStreamInflater::~GzipStreamInflater() {
  if (mState) inflateEnd(&mState->stream);
}

void GzipStreamInflater::Feed(const uint8_t* data, size_t size) {
  if (mComplete || size == 0) return;
  if (size > size_t(UINT_MAX)) throw Shared::InvalidDataException("Compressed block is too long");
  z_stream& s = mState->stream;
  s.next_in = const_cast<Bytef*>(data);
  s.avail_in = uInt(size);
  uint8_t out[CHUNK];
  while (s.avail_in > 0 || s.avail_out == 0) {
    s.next_out = out;
    s.avail_out = uInt(CHUNK);
    const int status = inflate(&s, Z_NO_FLUSH);
    const size_t produced = CHUNK - s.avail_out;
    if (produced > 0) {
      // Checked before the piece is passed on. With a limit of 20000, a first piece of 16384 is
      // delivered and a second full one raises, as the total would be 32768; reaching exactly the
      // limit is allowed.
      if (mProduced + produced > mMaxOutput) {
        throw Shared::InvalidDataException("Gzip data inflates to more than " + std::to_string(mMaxOutput) + " bytes");
      }
      mProduced += produced;
      if (mSink) {
        mSink(out, produced);
      } else {
        mOutput.insert(mOutput.end(), out, out + produced);
      }
    }
    if (status == Z_STREAM_END) {
      mComplete = true;
      return;
    }
    if (status == Z_BUF_ERROR) return;  // needs more input
    if (status != Z_OK) {
      throw Shared::InvalidDataException(std::string("Damaged gzip data: ") + (s.msg != nullptr ? s.msg : "inflate failed"));
    }
    // Input used up and room left in the buffer means nothing is pending. A full buffer goes round
    // again, even without input, to fetch the rest.
    if (s.avail_in == 0 && s.avail_out != 0) return;
  }
}

}  // namespace Serializer::Tools
