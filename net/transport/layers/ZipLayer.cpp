/*
 * Packs and unpacks message buffers as raw deflate streams for a layer between a connection's user
 * and an inner raw transport. Each CompressorLogic borrows one compressor and one decompressor
 * from process-wide pools kept per level, and gives them back on Release or destruction. A packed
 * message is the next piece of a continuing stream, not a block that stands alone, so the receiver
 * must unpack messages in the order they were packed, with one decompressor. A stream that throws
 * is deleted instead of pooled. The producers parse the level and nested address, build the inner
 * transport and wrap it with these logics.
 */
#include "net/transport/layers/ZipLayer.h"

#include <cstring>
#include <exception>

#include "core/Exceptions.h"
#include "core/buffer/MemoryBuffer.h"
#include "core/bytes/ByteSinks.h"
#include "core/bytes/PooledByteSegments.h"
#include "core/pools/Pool.h"
#include "core/text/Base64.h"
#include "net/transport/AckUtils.h"
#include "net/transport/TransportFactory.h"

namespace Transport::Transports::Zip {

using Shared::Buffer::MemoryBuffer;
using Shared::CollectableByteArraySegmentWrapper;

namespace {

constexpr int32_t LEVELS = 10;
constexpr uint8_t RESET_BYTE = 123;
// The most input bytes the inflate error shows.
constexpr size_t SHOWN_CORRUPT_BYTES = 64;

// Relaxed access is enough: the limit is a lone number that publishes no other data.
std::atomic<size_t> gMaxInflatedSize{ZipInfo::DefaultMaxInflatedSize};

// Keeps a level usable as an index into the LEVELS pools: -3 becomes 0 and 12 becomes 9.
int32_t ClampLevel(int32_t level) { return level < 0 ? 0 : (level > 9 ? 9 : level); }

// One pool for each level, because an object's level is fixed when it is constructed; it must go
// back to the pool of that same level.
template <class T>
class LevelPools {
 public:
  LevelPools() {
    for (int32_t level = 0; level < LEVELS; ++level) {
      mCtors[level] = std::make_unique<Shared::LambdaConstructor<T*>>([level] { return new T(level); });
      mPools[level] = std::make_unique<Shared::Pooling::ConcurrentPool<T*>>(mCtors[level].get(), 16);
    }
  }
  Shared::Pooling::ConcurrentPool<T*>& Of(int32_t level) { return *mPools[ClampLevel(level)]; }

 private:
  // The pools are given raw pointers to these constructors, so they must live as long as the pools
  // do; declared first, they would also be destroyed last.
  std::unique_ptr<Shared::LambdaConstructor<T*>> mCtors[LEVELS];
  std::unique_ptr<Shared::Pooling::ConcurrentPool<T*>> mPools[LEVELS];
};

// Process-wide, never destroyed: compressors may come back during exit.
LevelPools<ZLibCompressor>& Compressors() {
  static auto* const pools = new LevelPools<ZLibCompressor>();
  return *pools;
}
LevelPools<ZLibDecompressor>& Decompressors() {
  static auto* const pools = new LevelPools<ZLibDecompressor>();
  return *pools;
}

// A pooled counted array holding `length` bytes from `data`.
CollectableByteArraySegmentWrapper* PooledCopy(const std::vector<uint8_t>& data, size_t length) {
  // The length is passed apart from the vector because the stream buffers are reused and may be
  // larger than the bytes now valid in them.
  CollectableByteArraySegmentWrapper* array = CollectableByteArraySegmentWrapper::Construct(static_cast<int32_t>(length));
  if (length > 0) std::memcpy(array->Array()->data() + array->Offset(), data.data(), length);
  return array;
}

}  // namespace

size_t ZipInfo::MaxInflatedSize() { return gMaxInflatedSize.load(std::memory_order_relaxed); }

// A limit of 0 is stored as 1.
void ZipInfo::SetMaxInflatedSize(size_t bytes) { gMaxInflatedSize.store(bytes < 1 ? 1 : bytes, std::memory_order_relaxed); }

// ---------------------------------------------------------------- ZLibCompressor

ZLibCompressor::ZLibCompressor(int32_t level)
    : mPackedStream(256), mCompressor(ClampLevel(level)), mCompressionLevel(ClampLevel(level)), mBuffer(256) {
  Reset();
}

void ZLibCompressor::Reset() {
  const uint8_t reset = RESET_BYTE;
  mPackedLength = 0;
  // The full flush ends on a byte boundary and drops the history, so later output refers to
  // nothing written before it. That is why these bytes can be thrown away below without the peer
  // ever needing them.
  mCompressor.Write(&reset, 1, Serializer::Tools::RawDeflateStream::Flush::Full, mPackedStream, mPackedLength);
  mPackedLength = 0;
}

ZLibCompressor* ZLibCompressor::Acquire(int32_t level) {
  ZLibCompressor* compressor = Compressors().Of(level).Acquire();
  // Reset on the way out of the pool, so that the new stream cannot refer back to data of the
  // previous user, which its peer never saw.
  compressor->Reset();
  return compressor;
}

void ZLibCompressor::Release(ZLibCompressor* compressor) {
  // The object's own level picks the pool, so callers need not remember it.
  if (compressor != nullptr) Compressors().Of(compressor->mCompressionLevel).Release(compressor);
}

bool ZLibCompressor::Pack(IMemoryBuffer& data) {
  const int32_t size = data.Size();
  if (size < 0) return false;
  // Grows to four times the need, so that slowly growing messages do not reallocate each time:
  // with 256 bytes held, a message of 300 makes it 1200.
  if (mBuffer.size() < static_cast<size_t>(size)) mBuffer.assign(static_cast<size_t>(size) * 4, 0);
  Shared::ByteArraySink& sink = Shared::ByteArraySink::ThreadInstance(mBuffer, 0);
  const MemoryBuffer* ours = MemoryBuffer::TryCast(&data);
  const bool written = ours != nullptr ? ours->TryWriteToSink(sink) : data.TryWriteTo(sink);
  // Checked before the compressor sees any bytes: a message refused here leaves the stream's
  // history as the peer knows it.
  if (!written || sink.Position() != size) return false;
  mPackedLength = 0;
  // The sync flush puts out the whole message up to a byte boundary, so the peer can inflate it at
  // once, yet keeps the history, so later messages can refer to earlier ones.
  mCompressor.Write(mBuffer.data(), static_cast<size_t>(size), Serializer::Tools::RawDeflateStream::Flush::Sync,
                    mPackedStream, mPackedLength);
  CollectableByteArraySegmentWrapper* packed = PooledCopy(mPackedStream, mPackedLength);
  data.Clear();
  data.PushAbstractArray(packed, false);
  return true;
}

// ---------------------------------------------------------------- ZLibDecompressor

ZLibDecompressor::ZLibDecompressor(int32_t level) : mUnpackedStream(256), mCompressionLevel(ClampLevel(level)) {}

// The level only chooses the pool here; the inflater itself is not given it.
ZLibDecompressor* ZLibDecompressor::Acquire(int32_t level) {
  ZLibDecompressor* decompressor = Decompressors().Of(level).Acquire();
  // Its last user's stream may have stopped inside a block (a peer's cut or
  // damaged frame): the next stream starts at a block boundary with no
  // history, which a fresh inflater reads exactly as a continued one.
  decompressor->mDecompressor.Reset();
  decompressor->mUnpackedLength = 0;
  return decompressor;
}

void ZLibDecompressor::Release(ZLibDecompressor* decompressor) {
  if (decompressor == nullptr) return;
  if (decompressor->mIsCorrupted) {
    delete decompressor;
    return;
  }
  Decompressors().Of(decompressor->mCompressionLevel).Release(decompressor);
}

bool ZLibDecompressor::Unpack(IMemoryBuffer& from, IMemoryBuffer& to) {
  // Popped before anything is written to `to`, since Decompress passes the same buffer as both
  // arguments.
  Shared::Buffer::BufferElement element = from.PopFirst();
  Shared::IMultiRefByteArray* compressed = nullptr;
  if (!element.AsAbstractArray(compressed)) return false;
  Shared::MultiRefByteArrayOwner<Shared::IMultiRefByteArray> owner(compressed);
  if (!compressed->IsValid()) return false;
  const int32_t count = compressed->Count();
  const uint8_t* bytes = nullptr;
  // Arrays that expose their storage are read in place; others are copied to mScratch first.
  if (const auto* low = dynamic_cast<const Shared::ILowLevelByteArray*>(compressed); low != nullptr && low->Array()) {
    bytes = low->Array()->data() + low->Offset();
  } else {
    if (mScratch.size() < static_cast<size_t>(count)) mScratch.resize(static_cast<size_t>(count));
    if (!compressed->CopyTo(mScratch, 0, 0, count)) return false;
    bytes = mScratch.data();
  }
  mUnpackedLength = 0;
  try {
    // The limit is read anew for each message, so a change applies to connections already running.
    mDecompressor.Write(bytes, static_cast<size_t>(count), mUnpackedStream, mUnpackedLength, ZipInfo::MaxInflatedSize());
  } catch (const std::exception& e) {
    // Makes Release delete this object, so a broken stream cannot reach another connection.
    mIsCorrupted = true;
    // A message of 100 bytes shows its first 64, then "..." and "(100 bytes)".
    const size_t shown = static_cast<size_t>(count) < SHOWN_CORRUPT_BYTES ? static_cast<size_t>(count) : SHOWN_CORRUPT_BYTES;
    std::string message = "Decompress error! CorruptedData: " + Shared::Text::Base64::Encode(bytes, shown);
    if (shown < static_cast<size_t>(count)) message += "...";
    message += " (" + std::to_string(count) + " bytes)";
    throw DecompressException(message, e.what());
  }
  // `bytes` may point into this array, so it is let go only after the inflate and the error text
  // are done with it.
  owner.Dispose();
  CollectableByteArraySegmentWrapper* unpacked = PooledCopy(mUnpackedStream, mUnpackedLength);
  const bool ok = to.ReadFrom(static_cast<Shared::IMultiRefLowLevelByteArray*>(unpacked));
  unpacked->Release();
  return ok;
}

// ---------------------------------------------------------------- CompressorLogic

CompressorLogic::CompressorLogic(int32_t level)
    : mCompressor(ZLibCompressor::Acquire(ClampLevel(level))),
      mDecompressor(ZLibDecompressor::Acquire(ClampLevel(level))),
      mLevel(ClampLevel(level)) {}

// Harmless after an explicit Release: the exchanges there leave null behind, and releasing null
// does nothing.
CompressorLogic::~CompressorLogic() { CompressorLogic::Release(); }

bool CompressorLogic::Compress(IMemoryBuffer& data) {
  ZLibCompressor* compressor = mCompressor.load(std::memory_order_acquire);
  // Null after Release or after an earlier failure, so a logic that has thrown once refuses all
  // further messages.
  if (compressor == nullptr) return false;
  try {
    return compressor->Pack(data);
  } catch (...) {
    // A stream that failed is not given back.
    if (mCompressor.compare_exchange_strong(compressor, nullptr)) delete compressor;
    throw;
  }
}

bool CompressorLogic::Decompress(IMemoryBuffer& data) {
  ZLibDecompressor* decompressor = mDecompressor.load(std::memory_order_acquire);
  if (decompressor == nullptr) return false;
  try {
    return decompressor->Unpack(data, data);
  } catch (...) {
    // The exchange settles who disposes of the object: if Release has already taken the pointer,
    // it fails and nothing is deleted here.
    if (mDecompressor.compare_exchange_strong(decompressor, nullptr)) delete decompressor;
    throw;
  }
}

void CompressorLogic::Release() {
  ZLibCompressor::Release(mCompressor.exchange(nullptr));
  ZLibDecompressor::Release(mDecompressor.exchange(nullptr));
}

// ---------------------------------------------------------------- logics

ByteArray AckRawZipClientLogic::UpdateAckData(const ByteArray& originalAck) {
  // The compression level is not announced: deflate data inflates the same whatever level made it,
  // so the two ends may use different ones.
  return AckUtils::AppendPrefix(originalAck, ZipInfo::TransportName);
}

ByteArraySegment AckRawZipServerLogic::ProcessAckData(const ByteArraySegment& data) {
  return AckUtils::CheckPrefix(data, ZipInfo::TransportName);
}

// ---------------------------------------------------------------- producers

bool AckRawZipProducer::Parse(std::string_view params, int32_t& compressionLevel, std::string& nestedAddress) {
  // A level is exactly one character before the colon: "5:tcp|h:1" gives 5 and "tcp|h:1", while
  // "x:tcp|h:1" fails. Anything else is taken whole as the address with level 9, even "10:tcp|h:1"
  // or a bare "3:".
  if (params.size() > 2 && params[1] == ':') {
    if (params[0] < '0' || params[0] > '9') {
      compressionLevel = 0;
      nestedAddress.clear();
      return false;
    }
    compressionLevel = params[0] - '0';
    nestedAddress = std::string(params.substr(2));
    return true;
  }
  compressionLevel = 9;
  nestedAddress = std::string(params);
  return true;
}

std::unique_ptr<Abstractions::ITransport> AckRawZipClientProducer::Produce(std::string_view params,
                                                                           Abstractions::ITransportFactory& factory,
                                                                           IPeriodicLogicRunner* logicRunner) {
  int32_t level = 0;
  std::string nested;
  if (!AckRawZipProducer::Parse(params, level, nested)) return nullptr;
  auto inner = ConstructNested<Abstractions::IAckRawClient>(factory, nested, logicRunner);
  // Checked before a logic is made, so a failed nested address takes nothing from the pools.
  if (!inner) return nullptr;
  return std::make_unique<ProtocolWrapper::AckRaw::AckRawWrapperClient>(
      std::string(ZipInfo::TransportName), std::move(inner), std::make_unique<AckRawZipClientLogic>(level));
}

std::unique_ptr<Abstractions::ITransport> AckRawZipServerProducer::Produce(std::string_view params,
                                                                           Abstractions::ITransportFactory& factory,
                                                                           IPeriodicLogicRunner* logicRunner) {
  int32_t level = 0;
  std::string nested;
  if (!AckRawZipProducer::Parse(params, level, nested)) return nullptr;
  auto inner = ConstructNested<Abstractions::IAckRawServer>(factory, nested, logicRunner);
  if (!inner) return nullptr;
  using ProtocolWrapper::AckRaw::LogicAcknowledgerWrapper;
  return std::make_unique<ProtocolWrapper::AckRaw::AckRawWrapperServer>(
      std::string(ZipInfo::TransportName), std::move(inner), [level] {
        // Each call makes a logic with streams of its own, as histories cannot be shared between
        // connections. The level is captured by value because the lambdas outlive this call.
        return std::make_unique<LogicAcknowledgerWrapper>([level] { return std::make_unique<AckRawZipServerLogic>(level); });
      });
}

}  // namespace Transport::Transports::Zip
