#pragma once

// The compression layer "zip": every element buffer a connection sends is
// deflated into one counted-array element, and every buffer it receives
// inflated back, with one continuous raw deflate stream per direction. The
// pooled compressors and decompressors also pack the relay battle's sync
// frames.
//
// Compressed buffer: one AbstractArray element holding raw deflate data for
// the byte form of the input's elements, ending at a sync flush point. Its
// data continues the compressor's stream: it inflates only after everything
// that compressor produced since its acquisition was inflated, in order.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "net/transport/layers/ProtocolWrapper.h"
#include "serializer/tools/ZlibInflate.h"

namespace Transport::Transports::Zip {

using ProtocolWrapper::AckRaw::IAckRawWrapperClientLogic;
using ProtocolWrapper::AckRaw::IAckRawWrapperServerLogic;

struct ZipInfo {
  static constexpr std::string_view TransportName = "zip";
  static constexpr int32_t DefaultLevel = 6;
  // The most one received buffer may inflate to unless set otherwise: a
  // small buffer from a peer must not inflate to any size.
  static constexpr size_t DefaultMaxInflatedSize = size_t(16) << 20;
  static size_t MaxInflatedSize();
  // Values below 1 count as 1.
  static void SetMaxInflatedSize(size_t bytes);
};

// An inflate failure: the message carries at most 64 input bytes as Base64
// and the input's length; Cause() is the inflater's own error.
class DecompressException : public std::runtime_error {
 public:
  DecompressException(const std::string& message, std::string cause)
      : std::runtime_error(message), mCause(std::move(cause)) {}
  const std::string& Cause() const { return mCause; }

 private:
  std::string mCause;
};

class ZLibCompressor {
 public:
  // A reset compressor of the level (clamped to 0..9) from its pool.
  static ZLibCompressor* Acquire(int32_t level = ZipInfo::DefaultLevel);
  // Back to its level's pool.
  static void Release(ZLibCompressor* compressor);

  // Replaces the buffer's elements by one element of their compressed byte
  // form; false, the buffer unchanged, when the elements cannot be written.
  bool Pack(IMemoryBuffer& data);
  int32_t Level() const { return mCompressionLevel; }

  explicit ZLibCompressor(int32_t level);
  ZLibCompressor(const ZLibCompressor&) = delete;
  ZLibCompressor& operator=(const ZLibCompressor&) = delete;

 private:
  // A full flush of the byte 123, output discarded: what follows refers to
  // nothing before it.
  void Reset();

  std::vector<uint8_t> mPackedStream;
  size_t mPackedLength = 0;
  Serializer::Tools::RawDeflateStream mCompressor;
  int32_t mCompressionLevel;
  std::vector<uint8_t> mBuffer;
};

class ZLibDecompressor {
 public:
  static ZLibDecompressor* Acquire(int32_t level = ZipInfo::DefaultLevel);
  // Back to its level's pool unless corrupted (then it is destroyed).
  static void Release(ZLibDecompressor* decompressor);

  // Pops the first element of `from` (consumed whatever happens); when it is
  // a counted array, inflates it and replaces the contents of `to` by the
  // elements decoded from the result. `from` and `to` may be one buffer.
  // False for another element or bytes that do not decode; an inflate
  // failure marks the decompressor corrupted and raises DecompressException.
  bool Unpack(IMemoryBuffer& from, IMemoryBuffer& to);
  bool IsCorrupted() const { return mIsCorrupted; }
  int32_t Level() const { return mCompressionLevel; }

  explicit ZLibDecompressor(int32_t level);
  ZLibDecompressor(const ZLibDecompressor&) = delete;
  ZLibDecompressor& operator=(const ZLibDecompressor&) = delete;

 private:
  std::vector<uint8_t> mUnpackedStream;
  size_t mUnpackedLength = 0;
  Serializer::Tools::RawInflateStream mDecompressor;
  int32_t mCompressionLevel;
  bool mIsCorrupted = false;
  std::vector<uint8_t> mScratch;  // the bytes of a counted array that is not low-level
};

// One compressor and one decompressor of a level for one connection.
class CompressorLogic : public virtual Shared::IReleasable {
 public:
  explicit CompressorLogic(int32_t level);
  ~CompressorLogic() override;
  CompressorLogic(const CompressorLogic&) = delete;
  CompressorLogic& operator=(const CompressorLogic&) = delete;

  // False without a compressor (released, or dropped after a failure); a
  // failure drops the compressor and passes on.
  bool Compress(IMemoryBuffer& data);
  bool Decompress(IMemoryBuffer& data);
  // Gives each object back to its pool, once.
  void Release() override;

  int32_t Level() const { return mLevel; }

 private:
  std::atomic<ZLibCompressor*> mCompressor;
  std::atomic<ZLibDecompressor*> mDecompressor;
  int32_t mLevel;
};

class AckRawZipClientLogic final : public CompressorLogic, public IAckRawWrapperClientLogic {
 public:
  explicit AckRawZipClientLogic(int32_t level) : CompressorLogic(level) {}

  Abstractions::IControlProvider* Controls() override { return nullptr; }
  void OnConnected() override {}
  void OnDisconnected() override { CompressorLogic::Release(); }
  ByteArray UpdateAckData(const ByteArray& originalAck) override;
  bool ProcessReceivedData(IMemoryBuffer& receivedData) override { return Decompress(receivedData); }
  bool ProcessSentData(IMemoryBuffer& sentData) override { return Compress(sentData); }
};

class AckRawZipServerLogic final : public CompressorLogic, public IAckRawWrapperServerLogic {
 public:
  explicit AckRawZipServerLogic(int32_t level) : CompressorLogic(level) {}

  ByteArraySegment ProcessAckData(const ByteArraySegment& data) override;
  void OnConnected() override {}
  void OnDisconnected() override { CompressorLogic::Release(); }
  bool ProcessReceivedData(IMemoryBuffer& receivedData) override { return Decompress(receivedData); }
  bool ProcessSentData(IMemoryBuffer& sentData) override { return Compress(sentData); }
};

class AckRawZipProducer {
 public:
  // A digit, ':' and the inner address give that level; any text whose
  // second character is not ':' (or of at most 2 characters) is the inner
  // address with level 9. False for a non-digit before the ':'.
  static bool Parse(std::string_view params, int32_t& compressionLevel, std::string& nestedAddress);
};

class AckRawZipClientProducer final : public Abstractions::ITransportProducer {
 public:
  std::string Name() const override { return std::string(ZipInfo::TransportName); }
  std::unique_ptr<Abstractions::ITransport> Produce(std::string_view params, Abstractions::ITransportFactory& factory,
                                                    IPeriodicLogicRunner* logicRunner) override;
};

class AckRawZipServerProducer final : public Abstractions::ITransportProducer {
 public:
  std::string Name() const override { return std::string(ZipInfo::TransportName); }
  std::unique_ptr<Abstractions::ITransport> Produce(std::string_view params, Abstractions::ITransportFactory& factory,
                                                    IPeriodicLogicRunner* logicRunner) override;
};

}  // namespace Transport::Transports::Zip
