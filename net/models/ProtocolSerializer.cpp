/*
 * Turns models into bytes and back in two ways. ProtocolSerializer makes messages that stand
 * alone, each plain, escaped or deflated and told apart by its leading bytes. BattleProtocol keeps
 * one deflate stream running over a series of messages, so its serializers and deserializers carry
 * state, are borrowed from locked pools and are set up anew for each borrower. Both use the
 * thread's one writer and one reader, so bytes are copied or reference-counted before those are
 * used again. Failures while writing or reading a model are logged and come back as empty bytes or
 * false.
 */
#include "net/models/ProtocolSerializer.h"

#include <cstring>

#include "core/Exceptions.h"
#include "core/diag/PositionalFormat.h"
#include "core/bytes/BytesPool.h"
#include "core/text/Base64.h"
#include "core/threading/ThreadSingleton.h"
#include "log/Log.h"
#include "net/transport/layers/ZipLayer.h"
#include "serializer/binary/EndianIndependentSerializer.h"

namespace Shared::Protocol {

using Serializer::ModelFactory;
using Serializer::Extensions::Pool::DataReaderSingleton;
using Serializer::Extensions::Pool::DataWriterSingleton;
using Serializer::Tools::RawDeflateStream;

namespace {

// The factory object every protocol writer of its own is bound to: the
// factory is only a view of the process-wide registry.
ModelFactory& SharedModelFactory() {
  // A function-local static is built on the first call, so a writer constructed during static
  // initialization still finds a finished factory.
  static ModelFactory factory;
  return factory;
}

// The highest zlib level, which spends more processor time for smaller output. Both compressors
// below use it.
constexpr int BEST_COMPRESSION = 9;

// The thread's compressor and decompressor of the packed form, made on
// first use and gone with the thread's singletons.
class PackedCodecs final : public ThreadSingleton<PackedCodecs> {
 public:
  // No lock is needed because the object belongs to one thread. The two codecs are made
  // separately, so a thread that only unpacks never builds a compressor.
  ZLibCompressor& Compressor() {
    if (!mCompressor) mCompressor = std::make_unique<ZLibCompressor>();
    return *mCompressor;
  }
  ZLibDecompressor& Decompressor() {
    if (!mDecompressor) mDecompressor = std::make_unique<ZLibDecompressor>();
    return *mDecompressor;
  }

 private:
  std::unique_ptr<ZLibCompressor> mCompressor;
  std::unique_ptr<ZLibDecompressor> mDecompressor;
};

// The reader detached from its bytes whatever happens.
struct DetachOnExit {
  // The reader is the thread's shared one and outlives the call; without this it would go on
  // pointing at a buffer that is about to be released, also when a read throws.
  DataReaderWithPool& reader;
  ~DetachOnExit() { reader.Reset(nullptr); }
};

// One reference of a ByteArray released whatever happens.
struct ReleaseOnExit {
  ByteArray* array;
  ~ReleaseOnExit() {
    // The null test lets the guard be built from a pointer that holds nothing.
    if (array != nullptr) array->Release();
  }
};

}  // namespace

// ---------------------------------------------------------------- writers and readers

ProtocolWriter::ProtocolWriter() : DataWriterWithPool(SharedModelFactory()) {}

// All callers on a thread get the same writer, so take its bytes before anyone writes with it
// again.
DataWriterWithPool& Writers::getWriter() { return DataWriterSingleton<ModelFactory>::Instance(); }

// Repoints the thread's one reader, so a second call on the same thread ends the first read. One
// reference to the data passes to the reader, and DetachOnExit gives it up.
DataReaderWithPool& ProtocolReader::ThreadInstance(ByteArray* data, int32_t offset) {
  DataReaderWithPool& reader = DataReaderSingleton<ModelFactory>::Instance();
  reader.Reset(data, offset);
  return reader;
}

// ---------------------------------------------------------------- zlib

ZLibCompressor::ZLibCompressor() : mCompressor(BEST_COMPRESSION) {}

// Leaves headerSize bytes free in front of the deflated data for the caller to fill. The result is
// a view of this compressor's own buffer, so the next Pack overwrites it.
ByteArray* ZLibCompressor::Pack(const uint8_t* data, int32_t count, int32_t headerSize) {
  if (mPackedStream.size() < size_t(headerSize)) mPackedStream.resize(size_t(headerSize));
  // The length is both input and output: writing starts at this position, and afterwards it holds
  // the header and the packed bytes together.
  size_t length = size_t(headerSize);
  // A full flush drops the history, so the message can be inflated without the ones packed before
  // it.
  mCompressor.Write(data, size_t(count), RawDeflateStream::Flush::Full, mPackedStream, length);
  return ByteArray::View(mPackedStream, int32_t(length));
}

std::vector<uint8_t> ZLibCompressor::Pack(const uint8_t* data, int32_t count) {
  size_t length = 0;
  mCompressor.Write(data, size_t(count), RawDeflateStream::Flush::Full, mPackedStream, length);
  // The buffer is reused and may be longer than this message, so only the first length bytes are
  // copied.
  return std::vector<uint8_t>(mPackedStream.begin(), mPackedStream.begin() + std::ptrdiff_t(length));
}

ByteArray* ZLibDecompressor::Unpack(const uint8_t* data, int32_t offset, int32_t count) {
  size_t length = 0;
  try {
    // The size cap bounds what a small input may expand to.
    mDecompressor.Write(data + offset, size_t(count), mUnpackedStream, length,
                        Transport::Transports::Zip::ZipInfo::MaxInflatedSize());
  } catch (...) {
    // A failed inflate leaves the stream unusable: the next message starts
    // on a fresh one.
    mDecompressor.Reset();
    throw;
  }
  // Every packed message stands alone: the next one starts a new stream.
  mDecompressor.Reset();
  ByteArray* out = ByteArray::AllocateNoLess(int32_t(length));
  // For an empty result the stream buffer may have no storage, and memcpy must not be given a null
  // pointer even for zero bytes.
  if (length > 0) std::memcpy(out->Data().data(), mUnpackedStream.data(), length);
  return out;
}

// ---------------------------------------------------------------- protocol serializer

const std::vector<uint8_t>& ProtocolSerializer::NULL_ARRAY() {
  static const std::vector<uint8_t> empty;
  return empty;
}

// Gives an empty vector both when the model cannot be written and when writing throws, so callers
// see one kind of failure.
std::vector<uint8_t> ProtocolSerializer::toArray(Serializer::IDataStruct* structData) {
  try {
    DataWriterWithPool& writer = Writers::getWriter();
    const bool ok = writer.WriteDataStruct(structData);
    std::vector<uint8_t> bytes;
    if (ok) {
      int32_t size = 0;
      const std::vector<uint8_t>& buffer = writer.Writer.ShowByteDataUnsafe(size);
      // Copied before the Reset below, because the buffer belongs to the shared writer.
      bytes.assign(buffer.begin(), buffer.begin() + size);
    }
    writer.Reset();
    return bytes;
  } catch (const std::exception& e) {
    Writers::getWriter();
    Log::wtf(FormatWith("Exeption during Serializtion: {0}", e.what()), e);
    return NULL_ARRAY();
  }
}

// Chooses among three forms. Data that shrinks gets two packed marks and the deflated bytes. Other
// data goes unchanged, unless its first byte happens to be the packed mark, which would mislead
// the reader; then two escape bytes go in front. So 05 07 stays two bytes, while 9D 07 becomes
// four: 9D, the not-packed mark, 9D, 07.
std::vector<uint8_t> ProtocolSerializer::packData(const uint8_t* data, int32_t count) {
  if (count >= MIN_DATA_SIZE_TO_PACK) {
    ByteArray* packed = PackedCodecs::Instance().Compressor().Pack(data, count, 2);
    ReleaseOnExit release{packed};
    // The packed length includes the two mark bytes, so for 100 input bytes a total of 99 is
    // accepted and 100 is not.
    if (packed->Length() < count) {
      std::vector<uint8_t> out(packed->Data().begin(), packed->Data().begin() + packed->Length());
      out[0] = DATA_PACKED_MARK;
      out[1] = DATA_PACKED_MARK;
      return out;
    }
  }
  // The count is tested first, so data[0] is not read when there is none.
  if (count == 0 || data[0] != DATA_PACKED_MARK) return std::vector<uint8_t>(data, data + count);
  std::vector<uint8_t> out(size_t(count) + 2);
  out[0] = DATA_PACKED_MARK;
  out[1] = DATA_NOT_PACKED_MARK;
  std::memcpy(out.data() + 2, data, size_t(count));
  return out;
}

// Reverses packData and tells the reader where to start. The caller gets one reference to release.
// In the plain and escaped forms the result is only a view, so the source has to outlive it.
ByteArray* ProtocolSerializer::unpackData(const std::vector<uint8_t>& source, int32_t& destStartIndex) {
  const int32_t count = int32_t(source.size());
  // The plain and escaped forms are read in the caller's array, which the
  // reader never writes to.
  auto& bytes = const_cast<std::vector<uint8_t>&>(source);
  destStartIndex = 0;
  if (count == 0 || source[0] != DATA_PACKED_MARK) return ByteArray::View(bytes, count);
  // The inflated bytes land in a new array without marks, so the start index stays 0.
  if (count >= 2 && source[1] == DATA_PACKED_MARK) {
    return PackedCodecs::Instance().Decompressor().Unpack(source.data(), 2, count - 2);
  }
  // 9D alone holds no escape mark: nothing follows it.
  if (count < 2) throw InvalidDataException("Packed data ends after its mark");
  // The view still covers both escape bytes; the start index skips them. For 9D, mark, 9D, 07
  // reading begins at the second 9D.
  destStartIndex = 2;
  return ByteArray::View(bytes, count);
}

std::string ProtocolSerializer::ShownBytes(const uint8_t* data, int32_t count) {
  const int32_t shown = count < MAX_REPORTED_BYTES ? count : MAX_REPORTED_BYTES;
  // A negative count is treated as zero bytes, so the conversion to size_t cannot turn it into a
  // huge length.
  std::string text = Text::Base64::Encode(data, size_t(shown < 0 ? 0 : shown));
  if (shown < count) text += "... (" + std::to_string(count) + " bytes)";
  return text;
}

std::string ProtocolSerializer::DescribeFailure(std::string_view typeName, const uint8_t* data, int32_t count) {
  return FormatWith("Failed to deserialize struct of type {0}:\nEncoder: {1}\nInputData: {2}\n", typeName,
                     Serializer::BinarySerializer::EndianIndependentSerializer::debugLog(), ShownBytes(data, count));
}

namespace {

// Reads one top-level model from `buffer` (the caller's reference passes
// here) and reports a failure; true on success.
bool ReadTopLevel(ByteArray* buffer, int32_t start, const Serializer::TypeHandle& type,
                  bool (*read)(void*, DataReaderWithPool&), void* context) {
  // Declared before the guard, so the reader is detached on return and on a throw alike.
  DataReaderWithPool& reader = ProtocolReader::ThreadInstance(buffer, start);
  DetachOnExit detach{reader};
  // A read that answers false is turned into an exception, so both kinds of failure reach the
  // caller's one handler and its log line.
  if (!read(context, reader)) throw InvalidDataException("The bytes hold no " + type.FullName() + " model");
  return true;
}

}  // namespace

bool ProtocolSerializer::ReadPackedImpl(const std::vector<uint8_t>& data, const Serializer::TypeHandle& type,
                                        ReadFn read, void* context) {
  // Empty input is a success with nothing read: the target behind context keeps what it had.
  if (data.empty()) return true;
  try {
    int32_t start = 0;
    ByteArray* buffer = unpackData(data, start);
    // Keeps the reference from unpackData, while AddRef below makes a second one for the reader.
    // Detaching gives up the reader's, and this guard then gives up the last.
    ReleaseOnExit release{buffer};
    buffer->AddRef();  // the reader's own reference
    return ReadTopLevel(buffer, start, type, read, context);
  } catch (const std::exception& e) {
    Log::wtf(DescribeFailure(type.FullName(), data.data(), int32_t(data.size())), e);
    return false;
  }
}

bool ProtocolSerializer::ReadPlainImpl(const ByteArraySegment& data, const Serializer::TypeHandle& type, ReadFn read,
                                       void* context) {
  // Validity comes first, because the array pointer is used right after this. As with packed data,
  // no bytes means success with the target untouched.
  if (!data.IsValid() || data.Count() == 0) return true;
  const uint8_t* bytes = data.Array()->data() + data.Offset();
  try {
    // The fresh reference goes straight to the reader, so no AddRef or guard is needed here.
    // Reading starts at 0 because the segment's offset is already applied.
    ByteArray* buffer = ByteArray::Allocate(*data.Array(), data.Offset(), data.Count());
    return ReadTopLevel(buffer, 0, type, read, context);
  } catch (const std::exception& e) {
    Log::wtf(DescribeFailure(type.FullName(), bytes, data.Count()), e);
    return false;
  }
}

// ---------------------------------------------------------------- battle protocol streams

BattleProtocol::Serializer::Serializer() : mCompressor(BEST_COMPRESSION) {}

// Makes a pooled serializer ready for a new receiver, whose inflater knows nothing of the earlier
// messages.
void BattleProtocol::Serializer::Setup(bool compress) {
  mCompress = compress;
  if (!compress) return;
  // A full flush cuts every reference to what this stream carried before;
  // its output is overwritten by the next message.
  const uint8_t priming = 123;
  mPackedLength = 0;
  // The flush also ends on a byte boundary, so the receiver can begin with the next message and
  // never needs the output of this one.
  mCompressor.Write(&priming, 1, RawDeflateStream::Flush::Full, mPackedStream, mPackedLength);
  mPackedLength = 0;
}

// The caller owns one reference to the result in either mode. When compressing, the result is a
// view of the stream's buffer and lasts only until the next call.
ByteArray* BattleProtocol::Serializer::PackData(ByteArray* data) {
  if (!mCompress) {
    // Balances the release that ToArray does on the plain bytes; without it the returned array
    // would already be given up.
    data->AddRef();
    return data;
  }
  mPackedLength = 0;
  // A sync flush completes the message but keeps the history, so later messages can refer back to
  // earlier ones. The receiver has to inflate them all, in order, with one stream.
  mCompressor.Write(data->Data().data(), size_t(data->Length()), RawDeflateStream::Flush::Sync, mPackedStream,
                    mPackedLength);
  return ByteArray::View(mPackedStream, int32_t(mPackedLength));
}

ByteArray* BattleProtocol::Serializer::ToArray(::Serializer::IDataStruct* structData) {
  try {
    DataWriterWithPool& writer = Writers::getWriter();
    if (!writer.WriteDataStruct(structData)) throw InvalidDataException("The model cannot be written");
    ByteArray* plain = writer.ShowByteDataUnsafe();
    ReleaseOnExit release{plain};
    return PackData(plain);
  } catch (const std::exception& e) {
    Log::wtf(FormatWith("Exception during Serialization: {0}", e.what()), e);
    // A failure gives an empty array and not null, so the caller can release the result as usual.
    return ByteArray::Allocate(0);
  }
}

std::vector<uint8_t> BattleProtocol::Decompressor::Decompress(const std::vector<uint8_t>& source) {
  size_t length = 0;
  try {
    // The stream is not reset after a success, unlike in ZLibDecompressor, because the next
    // message may refer to this one.
    mDecompressor->Write(source.data(), source.size(), mUnpackedStream, length,
                         Transport::Transports::Zip::ZipInfo::MaxInflatedSize());
  } catch (...) {
    // The stream cannot go on after a failure; a later taker starts anew.
    mDecompressor = std::make_unique<::Serializer::Tools::RawInflateStream>();
    throw;
  }
  // The vector from the pool may be larger than asked for, so its size does not tell how many
  // bytes are valid; FromArrayErased takes the length from here.
  mLastLength = length;
  std::vector<uint8_t> out = mUsePools ? BytesPool::AllocateNoLess(int32_t(length)) : std::vector<uint8_t>(length);
  if (length > 0) std::memcpy(out.data(), mUnpackedStream.data(), length);
  return out;
}

bool BattleProtocol::Deserializer::ReadWithErased(DataReaderWithPool& reader, const ::Serializer::TypeHandle& type,
                                                  ReadFn read, void* context) {
  try {
    // Lives inside the try block, so the reader is already detached when the handler logs.
    DetachOnExit detach{reader};
    if (!read(context, reader)) throw InvalidDataException("The bytes hold no " + type.FullName() + " model");
    return true;
  } catch (const std::exception& e) {
    Log::wtf(FormatWith("Failed to deserialize struct of type {0}:\nEncoder: {1}\n", type.FullName(),
                         ::Serializer::BinarySerializer::EndianIndependentSerializer::debugLog()),
             e);
    return false;
  }
}

bool BattleProtocol::Deserializer::FromArrayErased(const std::vector<uint8_t>& data,
                                                   const ::Serializer::TypeHandle& type, ReadFn read, void* context) {
  ByteArray* bytes = nullptr;
  if (mCompressed) {
    try {
      std::vector<uint8_t> inflated = mDecompressor.Decompress(data);
      bytes = ByteArray::AssumeControl(std::move(inflated), int32_t(mDecompressor.LastLength()), true);
    } catch (const std::exception& e) {
      Log::wtf("Decompression failed", e);
      // Ends before any byte array exists, so there is nothing to release or to show.
      return false;
    }
  } else {
    // The view borrows the caller's vector for this call only; the cast is possible because the
    // reader does not write.
    bytes = ByteArray::View(const_cast<std::vector<uint8_t>&>(data), int32_t(data.size()));
  }
  // The reader gives up its reference before ReadWithErased returns. This second one keeps the
  // bytes alive for the log line after a failed read.
  bytes->AddRef();
  ReleaseOnExit release{bytes};
  const bool ok = ReadWithErased(ProtocolReader::ThreadInstance(bytes, 0), type, read, context);
  if (!ok) Log::e("InputData: {0}", ProtocolSerializer::ShownBytes(bytes->Data().data(), bytes->Length()));
  return ok;
}

BattleProtocol::Pools& BattleProtocol::ThePools() {
  static Pools pools;
  return pools;
}

std::unique_ptr<BattleProtocol::Serializer> BattleProtocol::GetSerializer(bool compress) {
  std::unique_ptr<Serializer> taken;
  {
    Pools& pools = ThePools();
    // The lock covers only taking an entry from the pool; building a serializer and priming its
    // stream happen outside it, so other threads do not wait for that work.
    std::lock_guard<std::mutex> guard(pools.SerializersLock);
    if (!pools.mSerializers.empty()) {
      taken = std::move(pools.mSerializers.back());
      pools.mSerializers.pop_back();
    }
  }
  if (!taken) taken = std::make_unique<Serializer>();
  // Runs for new and reused serializers alike, since a reused one still has the mode and history
  // of its last borrower.
  taken->Setup(compress);
  return taken;
}

// Moving the pointer into the pool leaves the caller's null, so returning it twice does nothing
// the second time.
void BattleProtocol::ReturnSerializer(std::unique_ptr<Serializer>& serializer) {
  if (!serializer) return;
  Pools& pools = ThePools();
  std::lock_guard<std::mutex> guard(pools.SerializersLock);
  pools.mSerializers.push_back(std::move(serializer));
}

// Works like GetSerializer but with its own list and lock, so threads that read do not wait for
// those that write.
std::unique_ptr<BattleProtocol::Deserializer> BattleProtocol::GetDeserializer(bool compress) {
  std::unique_ptr<Deserializer> taken;
  {
    Pools& pools = ThePools();
    std::lock_guard<std::mutex> guard(pools.DeserializersLock);
    if (!pools.mDeserializers.empty()) {
      taken = std::move(pools.mDeserializers.back());
      pools.mDeserializers.pop_back();
    }
  }
  if (!taken) taken = std::make_unique<Deserializer>();
  taken->Setup(compress);
  return taken;
}

// As with serializers, the caller's pointer is null afterwards, and the streams are set up again
// at the next loan, not here.
void BattleProtocol::ReturnDeserializer(std::unique_ptr<Deserializer>& deserializer) {
  if (!deserializer) return;
  Pools& pools = ThePools();
  std::lock_guard<std::mutex> guard(pools.DeserializersLock);
  pools.mDeserializers.push_back(std::move(deserializer));
}

}  // namespace Shared::Protocol
