#include "net/transport/HeldBytes.h"

#include "core/bytes/ConcurrentPools.h"
#include "core/bytes/PooledByteSegments.h"

namespace Transport {

template <int32_t KeptBytes>
HeldBytes<KeptBytes>* HeldBytes<KeptBytes>::Make(int32_t size) {
  auto* bytes = Shared::ConcurrentPools::Acquire<HeldBytes>();
  if (size < 0) return bytes;
  // Grown once and never shrunk while kept: a warm object costs no
  // allocation and no clearing.
  if (bytes->mArray.size() < static_cast<size_t>(size)) bytes->mArray.resize(static_cast<size_t>(size));
  bytes->mCount = size;
  return bytes;
}

template <int32_t KeptBytes>
HeldBytes<KeptBytes>* HeldBytes<KeptBytes>::CopyOf(const Shared::IByteArray* bytes) {
  if (bytes == nullptr || !bytes->IsValid()) return Make(-1);
  const int32_t count = bytes->Count();
  HeldBytes* copy = Make(count);
  // A kept array holds an earlier message's bytes: a copy that fails holds
  // none rather than those.
  if (count > 0 && !Shared::Ext_IByteArray::CopyTo(*bytes, copy->mArray, 0, count)) copy->mCount = -1;
  return copy;
}

template class HeldBytes<1024>;
template class HeldBytes<65536>;

}  // namespace Transport
