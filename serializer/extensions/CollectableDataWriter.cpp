/*
 * Copies written messages out of the pooled writer, and ties the pooled reader to one counted byte
 * array at a time. Init, OnCollected and the destructor all pass that single reference through
 * mBytes.
 */
#include "serializer/extensions/CollectableDataWriter.h"

#include <cstring>
#include <utility>

namespace Shared::Serialization {

CollectableDataWriter::CollectableDataWriter()
    : mWriter(Back::Construct(AllocatorFromPool(&ConcurrentPools::Pow2ByteArrays()))) {}

bool CollectableDataWriter::CopyTo(std::vector<uint8_t>& dst, int32_t dstOffset, int32_t srcOffset,
                                   int32_t count) const {
  int32_t size = 0;
  const std::vector<uint8_t>& data = mWriter.Writer.ShowByteDataUnsafe(size);
  if (dstOffset < 0 || count < 1 || count > size || srcOffset < 0) return false;
  // Sums are widened to 64 bits so large offsets cannot overflow. With 10 bytes written, source
  // offset 8 and count 3 give 11, which is refused.
  if (int64_t(dstOffset) + count > int64_t(dst.size()) || int64_t(srcOffset) + count > size) return false;
  std::memcpy(dst.data() + dstOffset, data.data() + srcOffset, size_t(count));
  return true;
}

CollectableDataReader::~CollectableDataReader() {
  // The reader lets go of the array before the release that may recycle it.
  mReader.Reader.Reset();
  if (IMultiRefLowLevelByteArray* bytes = std::exchange(mBytes, nullptr)) bytes->Release();
}

bool CollectableDataReader::Init(IMultiRefLowLevelByteArray* bytes, ::Serializer::IDataStructFactory& factory,
                                 ::Serializer::BinarySerializer::IBytesAllocator* allocator) {
  // Passing the array already held works, because the caller brings a second reference.
  IMultiRefLowLevelByteArray* previous = std::exchange(mBytes, bytes);
  if (previous != nullptr) previous->Release();
  std::vector<uint8_t>* array = bytes != nullptr && bytes->IsValid() ? bytes->Array() : nullptr;
  if (array == nullptr) {
    mReader.Reader.Reset();
  } else {
    const int32_t offset = bytes->Offset();
    // The reader takes an end index, not a length: offset 4 and count 10 give 14.
    const int64_t end = int64_t(offset) + bytes->Count();
    mReader.Reader.Reset(*array, offset, end > INT32_MAX ? INT32_MAX : int32_t(end));
  }
  mReader.Init(factory, allocator);
  return true;
}

void CollectableDataReader::OnCollected() {
  mReader.Reader.Reset();
  if (IMultiRefLowLevelByteArray* bytes = std::exchange(mBytes, nullptr)) bytes->Release();
}

}  // namespace Shared::Serialization
