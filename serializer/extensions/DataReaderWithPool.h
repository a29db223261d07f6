#pragma once

// The pooled model reader and its per-thread instances. A pooled reader
// reads a ByteArray and holds one reference to it from one Reset to the
// next: the caller hands its reference over with Reset, and the next Reset
// (or Reset(nullptr)) gives it back. Byte arrays read from the stream come
// from the calling thread's bytes pool when the reader has the pool
// allocator (the per-thread readers do).
//
// The read window ends at the ByteArray's Length: a pooled array is often
// longer than the message it holds, and whatever lies behind the message is
// an earlier user's bytes, never part of this one.

#include <cstdint>
#include <type_traits>

#include "core/bytes/ByteArray.h"
#include "core/pools/PoolCommon.h"
#include "core/threading/ThreadSingleton.h"
#include "serializer/binary/DataReader.h"
#include "serializer/extensions/PoolAllocators.h"
#include "serializer/binary/IDataStructFactory.h"

namespace Serializer::Extensions::Pool {

class DataReaderWithPool final : public Serializer::DataReader {
 public:
  // Presence bytes, byte arrays as plain new arrays.
  DataReaderWithPool() : Serializer::DataReader(TrivialFactory::Instance(), nullptr) {}
  // Neither is owned; `bytesAllocator` may be null.
  DataReaderWithPool(IDataStructFactory& factory, BinarySerializer::IBytesAllocator* bytesAllocator)
      : Serializer::DataReader(factory, bytesAllocator) {}
  DataReaderWithPool(const DataReaderWithPool&) = delete;
  DataReaderWithPool& operator=(const DataReaderWithPool&) = delete;
  // Gives the held reference back.
  ~DataReaderWithPool() override;

  void Reset(Shared::ByteArray* buffer) { Reset(buffer, 0); }
  // Releases the ByteArray held so far, takes over the caller's reference
  // of `buffer` (null: none) and reads it from `startIndex` (clamped into
  // 0 .. Length) to its Length.
  void Reset(Shared::ByteArray* buffer, int32_t startIndex);
  // The same, reading no further than `endIndex` (clamped into 0 .. Length).
  void Reset(Shared::ByteArray* buffer, int32_t startIndex, int32_t endIndex);

  // The ByteArray held, or null.
  Shared::ByteArray* Buffer() const { return mBuffer; }

 private:
  Shared::ByteArray* mBuffer = nullptr;
};

// The calling thread's pooled reader for a factory type, made on first use
// with its own Factory object and the bytes-pool allocator. It is handed out
// as the last user left it; point it at new bytes with Reset. One user at a
// time: a second Reset replaces the bytes of a read in progress.
template <class Factory>
class DataReaderSingleton final : public Shared::ThreadSingleton<DataReaderSingleton<Factory>> {
  static_assert(std::is_base_of_v<IDataStructFactory, Factory> && std::is_default_constructible_v<Factory>,
                "Factory is a model factory with a public parameterless constructor");

 public:
  DataReaderSingleton() : mFactory(), mAllocator(), mReader(mFactory, &mAllocator) {}
  DataReaderSingleton(const DataReaderSingleton&) = delete;
  DataReaderSingleton& operator=(const DataReaderSingleton&) = delete;

  static DataReaderWithPool& Instance() { return Shared::CurrentThreadInstance<DataReaderSingleton>::Get().mReader; }

 private:
  Factory mFactory;
  PoolBytesAllocator mAllocator;
  DataReaderWithPool mReader;
};

}  // namespace Serializer::Extensions::Pool
