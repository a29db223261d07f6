#include "serializer/extensions/DataReaderWithPool.h"

#include <utility>

#include "core/pools/ObjectPool.h"

namespace Serializer::Extensions::Pool {

namespace {

// Whether the calling thread's ByteArray pool is the one `array` came from,
// looked up without creating anything.
bool OwnPoolReachable(const Shared::ByteArray& array) {
  Shared::ThreadSingletonContext* context = Shared::ThreadSingletonContext::tActiveContext;
  if (context == nullptr) return false;
  const Shared::IThreadSingleton* entry =
      context->TryGet(Shared::ThreadSingleton<Shared::ObjectPool<Shared::ByteArray>>::Id());
  const auto* pool = dynamic_cast<const Shared::ObjectPool<Shared::ByteArray>*>(entry);
  return pool != nullptr && pool->AsOwner() == array.Owner();
}

}  // namespace

DataReaderWithPool::~DataReaderWithPool() {
  Reader.Reset();
  Shared::ByteArray* held = std::exchange(mBuffer, nullptr);
  if (held == nullptr) return;
  // A per-thread reader is destroyed with its thread's singletons, and may
  // go after the pool its last ByteArray came from: the array is then
  // dropped quietly instead of being refused by a pool that is gone.
  if (held->RefCount() == 1 && !OwnPoolReachable(*held)) {
    Shared::ObjectPoolBase::DropObject(held);
    return;
  }
  held->Release();
}

void DataReaderWithPool::Reset(Shared::ByteArray* buffer, int32_t startIndex) {
  Reset(buffer, startIndex, buffer == nullptr ? 0 : buffer->Length());
}

void DataReaderWithPool::Reset(Shared::ByteArray* buffer, int32_t startIndex, int32_t endIndex) {
  Shared::ByteArray* previous = std::exchange(mBuffer, buffer);
  if (previous != nullptr) previous->Release();
  if (buffer == nullptr) {
    Reader.Reset();
    return;
  }
  const int32_t length = buffer->Length() < 0 ? 0 : buffer->Length();
  Reader.Reset(buffer->Data(), startIndex, endIndex < 0 ? 0 : (endIndex > length ? length : endIndex));
}

}  // namespace Serializer::Extensions::Pool
