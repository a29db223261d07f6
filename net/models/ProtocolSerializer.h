#pragma once

// One model to bytes and back with the binary serializer and the global
// model factory, so that the top-level model travels with its model id; the
// packed form of such bytes; the per-thread protocol writer and reader; and
// the pools of stream serializers that deflate a continuous stream of models.
//
// Packed form of plain bytes P (what one top-level model writes):
//   compressed  9D 9D, then raw deflate data ending at a full flush (each
//               message stands alone), when P has at least 1024 bytes and
//               that is shorter than P;
//   escaped     9D 00, then P, when P begins with 9D;
//   plain       P itself otherwise.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/bytes/ByteArray.h"
#include "core/bytes/ByteArraySegment.h"
#include "serializer/binary/IBinarySerializer.h"
#include "serializer/extensions/DataReaderWithPool.h"
#include "serializer/extensions/DataWriterWithPool.h"
#include "serializer/factory/ModelFactory.h"
#include "serializer/tools/ZlibInflate.h"

namespace Shared::Protocol {

using Serializer::Extensions::Pool::DataReaderWithPool;
using Serializer::Extensions::Pool::DataWriterWithPool;

// A pooled-bytes writer of its own over the global model factory, for an
// owner that keeps its writer (the per-thread one is Writers::getWriter).
// It follows the pool protocol of collectable objects: collecting it
// discards what was written.
class ProtocolWriter final : public DataWriterWithPool, public ICollectable {
 public:
  ProtocolWriter();
  void Initialize(IObjectPool* owner) override { mOwner = owner; }
  void Collect() override { Reset(); }
  void Restore() override {}
  IObjectPool* Owner() const override { return mOwner; }

 private:
  IObjectPool* mOwner = nullptr;
};

// The calling thread's writer over the global model factory.
class Writers {
 public:
  // Emptied on every call; one user at a time on a thread.
  static DataWriterWithPool& getWriter();
};

// The calling thread's reader over the global model factory.
class ProtocolReader {
 public:
  // Reset to read `data` (the caller's reference passes to the reader,
  // which gives back the array it held before) from `offset`.
  static DataReaderWithPool& ThreadInstance(ByteArray* data, int32_t offset = 0);
};

// Raw deflate at level 9 with a full flush after every write: each packed
// message stands alone.
class ZLibCompressor {
 public:
  ZLibCompressor();
  // The compressed bytes behind `headerSize` bytes the caller fills, in the
  // compressor's own buffer: valid until its next Pack.
  ByteArray* Pack(const uint8_t* data, int32_t count, int32_t headerSize);
  // The compressed bytes in a new array.
  std::vector<uint8_t> Pack(const uint8_t* data, int32_t count);

 private:
  std::vector<uint8_t> mPackedStream;
  Serializer::Tools::RawDeflateStream mCompressor;
};

// Raw inflate, reset for every message (each packed message stands alone)
// and bounded by the compression layer's limit on inflated bytes.
class ZLibDecompressor {
 public:
  // A pooled array (from the thread's pools) holding exactly the inflated
  // bytes. Damaged data or too much output raises
  // Shared::InvalidDataException; the inflater is reset either way.
  ByteArray* Unpack(const uint8_t* data, int32_t offset, int32_t count);

 private:
  std::vector<uint8_t> mUnpackedStream;
  Serializer::Tools::RawInflateStream mDecompressor;
};

class ProtocolSerializer {
 public:
  static constexpr int32_t MIN_DATA_SIZE_TO_PACK = 1024;
  static constexpr uint8_t DATA_PACKED_MARK = 157;
  static constexpr uint8_t DATA_NOT_PACKED_MARK = 0;
  // At most this many input bytes are shown in a failure report (as Base64,
  // with the input's length).
  static constexpr int32_t MAX_REPORTED_BYTES = 64;

  // The shared empty array.
  static const std::vector<uint8_t>& NULL_ARRAY();

  // The plain bytes of one top-level model (its model id first; -1 for
  // null) in a new array; the empty array when writing fails, reported
  // through the log's wtf ("Exeption during Serializtion: {0}") when it
  // raised.
  static std::vector<uint8_t> toArray(Serializer::IDataStruct* structData);

  // One model from plain, escaped or compressed bytes. Empty input gives
  // null with checkFlag true; bytes that hold no model of type T give null
  // with checkFlag false and one report through the log's wtf.
  template <Serializer::ReferenceModel T>
  static std::unique_ptr<T> fromArray(const std::vector<uint8_t>& data, bool& checkFlag) {
    std::unique_ptr<T> result;
    checkFlag = ReadPacked(data, Serializer::TypeHandle::Of<T>(),
                           [&result](DataReaderWithPool& reader) { return reader.Add(result); });
    if (!checkFlag) result.reset();
    return result;
  }
  template <Serializer::ReferenceModel T>
  static std::unique_ptr<T> fromArray(const std::vector<uint8_t>& data) {
    bool checkFlag = false;
    return fromArray<T>(data, checkFlag);
  }
  // The same from plain bytes only (a segment never carries the packed forms).
  template <Serializer::ReferenceModel T>
  static std::unique_ptr<T> fromArray(const ByteArraySegment& data, bool& checkFlag) {
    std::unique_ptr<T> result;
    checkFlag = ReadPlain(data, Serializer::TypeHandle::Of<T>(),
                          [&result](DataReaderWithPool& reader) { return reader.Add(result); });
    if (!checkFlag) result.reset();
    return result;
  }
  template <Serializer::ReferenceModel T>
  static std::unique_ptr<T> fromArray(const ByteArraySegment& data) {
    bool checkFlag = false;
    return fromArray<T>(data, checkFlag);
  }

  // The packed form of plain bytes, in a new array.
  static std::vector<uint8_t> packData(const uint8_t* data, int32_t count);
  static std::vector<uint8_t> packData(const std::vector<uint8_t>& data) {
    return packData(data.data(), int32_t(data.size()));
  }
  // The plain bytes of a packed array and where they start: the caller's
  // own array viewed (plain and escaped forms) or a pooled inflated copy.
  // The caller releases the result once.
  static ByteArray* unpackData(const std::vector<uint8_t>& source, int32_t& destStartIndex);

  // "Failed to deserialize struct of type {0}:\nEncoder: {1}\nInputData: {2}\n".
  static std::string DescribeFailure(std::string_view typeName, const uint8_t* data, int32_t count);
  // At most MAX_REPORTED_BYTES of the input as Base64, and its length when cut.
  static std::string ShownBytes(const uint8_t* data, int32_t count);

 private:
  using ReadFn = bool (*)(void* context, DataReaderWithPool& reader);
  template <class F>
  static bool ReadPacked(const std::vector<uint8_t>& data, const Serializer::TypeHandle& type, F&& read) {
    return ReadPackedImpl(data, type, &Call<F>, &read);
  }
  template <class F>
  static bool ReadPlain(const ByteArraySegment& data, const Serializer::TypeHandle& type, F&& read) {
    return ReadPlainImpl(data, type, &Call<F>, &read);
  }
  template <class F>
  static bool Call(void* context, DataReaderWithPool& reader) {
    return (*static_cast<std::remove_reference_t<F>*>(context))(reader);
  }
  static bool ReadPackedImpl(const std::vector<uint8_t>& data, const Serializer::TypeHandle& type, ReadFn read,
                             void* context);
  static bool ReadPlainImpl(const ByteArraySegment& data, const Serializer::TypeHandle& type, ReadFn read,
                            void* context);
};

// Pools of stream serializers and deserializers: a continuous deflate stream
// of models with sync flushes, so that later messages refer to earlier ones.
class BattleProtocol {
 public:
  class ISetupable {
   public:
    virtual ~ISetupable() = default;
    virtual void Setup(bool compress) = 0;
  };

  class Serializer final : public ISetupable {
   public:
    Serializer();
    // With compression, primes the stream with a full flush whose output is
    // never sent, then deflates with sync flushes.
    void Setup(bool compress) override;
    // The model's plain bytes (compression off) or the next piece of the
    // compressed stream, in a buffer that is reused: the thread's writer or
    // this serializer's own. An empty array when writing fails ("Exception
    // during Serialization: {0}"). The caller releases the result once.
    ByteArray* ToArray(::Serializer::IDataStruct* structData);

   private:
    ByteArray* PackData(ByteArray* data);

    bool mCompress = false;
    std::vector<uint8_t> mPackedStream;
    size_t mPackedLength = 0;
    ::Serializer::Tools::RawDeflateStream mCompressor;
  };

  class Decompressor {
   public:
    explicit Decompressor(bool usePools) : mUsePools(usePools) {}
    // Inflates the next piece of the stream; the array comes from the
    // thread's bytes pool when pooled (the caller gives it back there). The
    // inflated bytes of one piece are bounded by the compression layer's
    // limit.
    std::vector<uint8_t> Decompress(const std::vector<uint8_t>& source);
    // The bytes of the last Decompress (a pooled array is longer).
    size_t LastLength() const { return mLastLength; }

   private:
    std::vector<uint8_t> mUnpackedStream;
    size_t mLastLength = 0;
    std::unique_ptr<::Serializer::Tools::RawInflateStream> mDecompressor =
        std::make_unique<::Serializer::Tools::RawInflateStream>();
    bool mUsePools;
  };

  class Deserializer final : public ISetupable {
   public:
    Deserializer() : mDecompressor(true) {}
    void Setup(bool compress) override { mCompressed = compress; }

    // One model of the stream, or null on failure (reported through the
    // log's wtf, the bytes at error level).
    template <::Serializer::ReferenceModel T>
    std::unique_ptr<T> FromArray(const std::vector<uint8_t>& data) {
      std::unique_ptr<T> result;
      const bool ok = FromArrayImpl(data, ::Serializer::TypeHandle::Of<T>(),
                                    [&result](DataReaderWithPool& reader) { return reader.Add(result); });
      if (!ok) result.reset();
      return result;
    }
    // One model from a reader set up by the caller: true, with the reader
    // detached, on success; false with `result` null on failure.
    template <::Serializer::ReferenceModel T>
    static bool FromArray(DataReaderWithPool& dataReader, std::unique_ptr<T>& result) {
      return ReadWith(dataReader, ::Serializer::TypeHandle::Of<T>(),
                      [&result](DataReaderWithPool& reader) { return reader.Add(result); }) ||
             (result.reset(), false);
    }

   private:
    using ReadFn = bool (*)(void* context, DataReaderWithPool& reader);
    template <class F>
    bool FromArrayImpl(const std::vector<uint8_t>& data, const ::Serializer::TypeHandle& type, F&& read) {
      return FromArrayErased(data, type, &Call<F>, &read);
    }
    template <class F>
    static bool ReadWith(DataReaderWithPool& reader, const ::Serializer::TypeHandle& type, F&& read) {
      return ReadWithErased(reader, type, &Call<F>, &read);
    }
    template <class F>
    static bool Call(void* context, DataReaderWithPool& reader) {
      return (*static_cast<std::remove_reference_t<F>*>(context))(reader);
    }
    bool FromArrayErased(const std::vector<uint8_t>& data, const ::Serializer::TypeHandle& type, ReadFn read,
                         void* context);
    static bool ReadWithErased(DataReaderWithPool& reader, const ::Serializer::TypeHandle& type, ReadFn read,
                               void* context);

    bool mCompressed = false;
    Decompressor mDecompressor;
  };

  // An idle one from the pool (the last returned) or a new one, set up.
  static std::unique_ptr<Serializer> GetSerializer(bool compress);
  static void ReturnSerializer(std::unique_ptr<Serializer>& serializer);
  static std::unique_ptr<Deserializer> GetDeserializer(bool compress);
  static void ReturnDeserializer(std::unique_ptr<Deserializer>& deserializer);

 private:
  struct Pools {
    std::mutex SerializersLock;
    std::vector<std::unique_ptr<Serializer>> mSerializers;
    std::mutex DeserializersLock;
    std::vector<std::unique_ptr<Deserializer>> mDeserializers;
  };
  static Pools& ThePools();
};

}  // namespace Shared::Protocol
