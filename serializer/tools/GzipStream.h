#pragma once

// Streaming gzip (RFC 1952) over zlib: a compressor that hands every piece
// of output to a sink and can sync-flush after each block, so that what
// reached the sink so far always inflates to everything written; and an
// inflater fed in blocks that tells a complete stream from a cut one.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace Serializer::Tools {

class GzipStreamWriter {
 public:
  using Sink = std::function<void(const uint8_t* data, size_t size)>;

  // Level 1 to 9 (6 is zlib's default). Raises Shared::InvalidOperationException
  // when zlib cannot start.
  GzipStreamWriter(int level, Sink sink);
  ~GzipStreamWriter();
  GzipStreamWriter(const GzipStreamWriter&) = delete;
  GzipStreamWriter& operator=(const GzipStreamWriter&) = delete;

  // Compresses the bytes; with `syncFlush` the sink has everything up to
  // here on return.
  void Write(const uint8_t* data, size_t size, bool syncFlush);
  // Ends the stream (trailer included); later writes raise.
  void Finish();
  bool IsFinished() const { return mFinished; }

 private:
  void Run(const uint8_t* data, size_t size, int flush);

  struct State;
  std::unique_ptr<State> mState;
  Sink mSink;
  bool mFinished = false;
};

class GzipStreamInflater {
 public:
  using Sink = std::function<void(const uint8_t* data, size_t size)>;

  // Output beyond `maxOutput` bytes raises Shared::InvalidDataException.
  explicit GzipStreamInflater(size_t maxOutput);
  // The same, every piece of output handed to `sink` as it comes instead of
  // kept (Output stays empty): memory stays one block's worth however far
  // the stream inflates.
  GzipStreamInflater(size_t maxOutput, Sink sink);
  ~GzipStreamInflater();
  GzipStreamInflater(const GzipStreamInflater&) = delete;
  GzipStreamInflater& operator=(const GzipStreamInflater&) = delete;

  // Inflates one more block. Damaged data (a bad header, bad deflate data,
  // a wrong check sum) raises Shared::InvalidDataException; bytes after the
  // end of the stream are ignored.
  void Feed(const uint8_t* data, size_t size);
  // The stream ended with its trailer.
  bool IsComplete() const { return mComplete; }
  std::vector<uint8_t>& Output() { return mOutput; }
  // Bytes inflated so far.
  size_t OutputSize() const { return mProduced; }
  // A new bound for the output as a whole (what came already counts).
  void SetMaxOutput(size_t maxOutput) { mMaxOutput = maxOutput; }

 private:
  struct State;
  std::unique_ptr<State> mState;
  std::vector<uint8_t> mOutput;
  Sink mSink;
  size_t mProduced = 0;
  size_t mMaxOutput;
  bool mComplete = false;
};

}  // namespace Serializer::Tools
