#pragma once

// The serializer's writer and reader as pooled reference-counted objects of
// the process-wide pools, for the message protocol: taken with
// ConcurrentPools::Acquire<T>() alive with one reference, given back to
// their pool by their last Release (on any thread).
//
// CollectableDataWriter writes into a growable buffer drawn from
// ConcurrentPools::Pow2ByteArrays() and is itself a byte array over the
// bytes written, so a message can be copied out or handed on without
// another buffer. CollectableDataReader reads a counted low-level byte
// array, of which it holds one reference until it goes back to its pool.

#include <cstdint>
#include <vector>

#include "core/bytes/ByteArraySegment.h"
#include "core/bytes/ConcurrentPools.h"
#include "core/bytes/Pow2ByteArrayPool.h"
#include "core/pools/MultiRefCollectable.h"
#include "serializer/binary/DataReader.h"
#include "serializer/binary/DataWriter.h"
#include "serializer/binary/ManagedWriter.h"
#include "serializer/binary/IDataStructFactory.h"

namespace Shared::Serialization {

class CollectableDataWriter final : public Pooling::MultiRefCollectable<CollectableDataWriter>,
                                    public virtual IByteArray {
 public:
  using Back = ::Serializer::BinarySerializer::ManagedWriter<AllocatorFromPool>;
  using Writer_t = ::Serializer::BinarySerializer::DataWriter<Back>;

  // A 128-byte buffer from the shared power-of-two pool; no factory yet
  // (presence bytes).
  CollectableDataWriter();

  // Sets the model factory (and with it the mode); always true.
  bool Init(::Serializer::IDataStructFactory& factory) {
    mWriter.SetFactory(factory);
    return true;
  }
  // The writer of the current message.
  ::Serializer::IDataWriter& Writer() { return mWriter; }
  // The same with its back end in reach.
  Writer_t& Concrete() { return mWriter; }

  // The bytes written so far.
  int32_t Count() const override { return mWriter.ByteSize(); }
  bool IsValid() const override { return true; }
  // False, copying nothing, for a missing or too short destination, a
  // negative offset, a count below 1 or a range outside the bytes written.
  bool CopyTo(std::vector<uint8_t>& dst, int32_t dstOffset, int32_t srcOffset, int32_t count) const override;

  // The writer's own buffer (its first `size` bytes are the message) until
  // the next write that grows it.
  const std::vector<uint8_t>& ShowByteDataUnsafe(int32_t& size) const { return mWriter.Writer.ShowByteDataUnsafe(size); }

 protected:
  // Back to the pool: the trivial factory again, no bytes written (the
  // buffer is kept).
  void OnCollected() override {
    mWriter.SetFactory(::Serializer::TrivialFactory::Instance());
    mWriter.Reset();
  }
  void OnRestored() override {}

 private:
  Writer_t mWriter;
};

class CollectableDataReader final : public Pooling::MultiRefCollectable<CollectableDataReader> {
 public:
  using Reader_t = ::Serializer::DataReader;

  CollectableDataReader() = default;
  ~CollectableDataReader() override;

  // Takes over the caller's reference of `bytes` (releasing the bytes held
  // before) and reads exactly their range; `allocator` may be null. Always
  // true.
  bool Init(IMultiRefLowLevelByteArray* bytes, ::Serializer::IDataStructFactory& factory,
            ::Serializer::BinarySerializer::IBytesAllocator* allocator);

  // The reader of the current message.
  ::Serializer::IDataReader& Reader() { return mReader; }
  Reader_t& Concrete() { return mReader; }
  IMultiRefLowLevelByteArray* Bytes() const { return mBytes; }

 protected:
  // Back to the pool: the bytes are given up.
  void OnCollected() override;
  void OnRestored() override {}

 private:
  Reader_t mReader;
  IMultiRefLowLevelByteArray* mBytes = nullptr;
};

}  // namespace Shared::Serialization
