#pragma once

// The pooled model writer and its per-thread instances. The writer's growable
// buffer comes from the calling thread's bytes pool and stays with the
// writer for its whole life (Reset keeps it); the result goes out as a
// reference-counted ByteArray, either a view of the writer's own buffer or a
// pooled copy. Once warm, writing a message allocates nothing.

#include <cstdint>
#include <type_traits>
#include <vector>

#include "core/bytes/ByteArray.h"
#include "core/pools/PoolCommon.h"
#include "core/threading/ThreadSingleton.h"
#include "serializer/binary/DataWriter.h"
#include "serializer/binary/ManagedWriter.h"
#include "serializer/extensions/PoolAllocators.h"
#include "serializer/binary/IDataStructFactory.h"

namespace Serializer::Extensions::Pool {

class DataWriterWithPool : public BinarySerializer::DataWriter<BinarySerializer::ManagedWriter<BytesPoolAllocator>> {
 public:
  using Back = BinarySerializer::ManagedWriter<BytesPoolAllocator>;
  using Base = BinarySerializer::DataWriter<Back>;

  // Presence bytes (the shared TrivialFactory).
  DataWriterWithPool() : DataWriterWithPool(TrivialFactory::Instance()) {}
  // A 128-byte buffer from the calling thread's bytes pool. The factory is
  // not owned.
  explicit DataWriterWithPool(IDataStructFactory& factory) : Base(Back::Construct(), factory) {}

  // The writer's own buffer as a ByteArray of the bytes written, without a
  // copy: count 1 for the caller, whose release returns only the ByteArray
  // object. Valid until the writer is next written to, reset or destroyed.
  Shared::ByteArray* ShowByteDataUnsafe() { return Shared::ByteArray::View(Writer.BufferUnsafe(), ByteSize()); }
  // The bytes written, copied into an array of exactly that length from the
  // calling thread's bytes pool; count 1 for the caller, and the array goes
  // back to the pool with the last release.
  Shared::ByteArray* GetByteData() const {
    int32_t size = 0;
    const std::vector<uint8_t>& buffer = Writer.ShowByteDataUnsafe(size);
    return Shared::ByteArray::Allocate(buffer, 0, size);
  }
  int32_t Capacity() const { return Writer.Capacity(); }
};

// The calling thread's pooled writer for a factory type, made on first use
// (with its own Factory object) and rewound on every fetch. One user at a
// time: fetching it again while a message is being written rewinds it under
// the first user.
template <class Factory>
class DataWriterSingleton final : public Shared::ThreadSingleton<DataWriterSingleton<Factory>> {
  static_assert(std::is_base_of_v<IDataStructFactory, Factory> && std::is_default_constructible_v<Factory>,
                "Factory is a model factory with a public parameterless constructor");

 public:
  DataWriterSingleton() : mFactory(), mWriter(mFactory) {}
  DataWriterSingleton(const DataWriterSingleton&) = delete;
  DataWriterSingleton& operator=(const DataWriterSingleton&) = delete;

  // The writer, empty.
  static DataWriterWithPool& Instance() {
    DataWriterWithPool& writer = Shared::CurrentThreadInstance<DataWriterSingleton>::Get().mWriter;
    writer.Reset();
    return writer;
  }

 private:
  Factory mFactory;
  DataWriterWithPool mWriter;
};

}  // namespace Serializer::Extensions::Pool
