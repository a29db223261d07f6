#pragma once

// Bytes a transport holds while a message is on its way: a datagram's chunk
// from the socket until its delivery is joined, a payload's flat form until
// every chunk of it is confirmed, a joined payload until its reader is done.
// Each object keeps its own array across uses, so the objects' pool is the
// bytes' pool: as many arrays stay warm as were in flight at once (the
// shared size-class pool keeps only a few per class, fewer than one
// connection's window of 4 KiB payloads), and the pool's idle trim gives
// them back. Chunks and payloads take two kinds, so that chunk-sized objects
// never grow to payload size; an array beyond a kind's bound is not kept.

#include <cstdint>
#include <vector>

#include "core/bytes/ByteArraySegment.h"
#include "core/pools/MultiRefCollectable.h"

namespace Transport {

template <int32_t KeptBytes>
class HeldBytes final : public Shared::Pooling::MultiRefCollectable<HeldBytes<KeptBytes>>,
                        public virtual Shared::IMultiRefLowLevelByteArray {
 public:
  // `size` bytes (their old contents) at offset 0, with one reference; a
  // negative size holds none.
  static HeldBytes* Make(int32_t size);
  // A copy of the bytes; null or invalid bytes, or a copy that fails, give
  // an object holding none.
  static HeldBytes* CopyOf(const Shared::IByteArray* bytes);

  int32_t Count() const override { return mCount; }
  bool IsValid() const override { return mCount >= 0; }
  bool CopyTo(std::vector<uint8_t>& dst, int32_t dstOffset, int32_t srcOffset, int32_t count) const override {
    return Segment().CopyTo(dst, dstOffset, srcOffset, count);
  }
  std::vector<uint8_t>* Array() const override { return mCount >= 0 ? &mArray : nullptr; }
  int32_t Offset() const override { return 0; }
  uint8_t Item(int32_t id) const override { return Segment().Item(id); }
  uint8_t* Data() { return mArray.data(); }

 protected:
  void OnCollected() override {
    mCount = -1;
    if (mArray.capacity() > static_cast<size_t>(KeptBytes)) std::vector<uint8_t>().swap(mArray);
  }
  void OnRestored() override {}

 private:
  Shared::ByteArraySegment Segment() const {
    return mCount >= 0 ? Shared::ByteArraySegment(&mArray, 0, mCount) : Shared::ByteArraySegment();
  }

  mutable std::vector<uint8_t> mArray;
  int32_t mCount = -1;
};

// A datagram's chunk (a datagram holds at most 512 bytes).
using HeldChunk = HeldBytes<1024>;
// A payload of up to 64 KiB; larger ones are not kept.
using HeldPayload = HeldBytes<65536>;

extern template class HeldBytes<1024>;
extern template class HeldBytes<65536>;

}  // namespace Transport
