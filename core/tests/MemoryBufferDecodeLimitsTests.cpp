#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/buffer/MemoryBuffer.h"
#include "core/buffer/MemoryBufferPools.h"
#include "core/bytes/PooledByteSegments.h"
#include "core/tests/AllocationProbe.h"

using Shared::ByteArraySegment;
using Shared::CollectableByteArraySegmentWrapper;
using Shared::IByteArray;
using Shared::IMultiRefLowLevelByteArray;
using Shared::Buffer::ConcurrentUsageMemoryBufferPool;
using Shared::Buffer::IMemoryBufferHolder;
using Shared::Buffer::MemoryBuffer;
using Shared::Buffer::MemoryBufferPoolExt;

namespace {

using Bytes = std::vector<uint8_t>;

// Sets the decode limits for a test and puts the previous ones back.
class LimitsScope {
 public:
  explicit LimitsScope(const MemoryBuffer::DecodeLimits& limits) : mPrevious(MemoryBuffer::Limits()) {
    MemoryBuffer::SetLimits(limits);
  }
  ~LimitsScope() { MemoryBuffer::SetLimits(mPrevious); }

 private:
  MemoryBuffer::DecodeLimits mPrevious;
};

Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Bytes Repeat(const Bytes& unit, int32_t times) {
  Bytes out;
  for (int32_t i = 0; i < times; ++i) out.insert(out.end(), unit.begin(), unit.end());
  return out;
}

// A nested buffer element around `inner`.
Bytes Nested(const Bytes& inner) {
  // Sized at once: g++ 12 at -O3 sees the insert after a four-byte list as
  // a write past it (a false -Warray-bounds).
  Bytes out(4 + inner.size());
  out[0] = 0x80;
  out[1] = uint8_t(inner.size());
  out[2] = uint8_t(inner.size() >> 8);
  out[3] = uint8_t(inner.size() >> 16);
  std::copy(inner.begin(), inner.end(), out.begin() + 4);
  return out;
}

// Decodes from plain bytes and from a counted source, as the transports
// receive them: both must agree. A refusal must leave the buffer empty and
// give the source back.
bool DecodesBothWays(Bytes bytes) {
  MemoryBuffer plain;
  const bool plainOk = plain.ReadFrom(ByteArraySegment(bytes));
  EXPECT_TRUE(plainOk || plain.Count() == 0);

  CollectableByteArraySegmentWrapper* source = CollectableByteArraySegmentWrapper::CopyOf(ByteArraySegment(bytes));
  IMemoryBufferHolder* pooled = nullptr;
  const bool pooledOk = MemoryBufferPoolExt::AllocateAndDeserialize(ConcurrentUsageMemoryBufferPool::Instance(),
                                                                    static_cast<IByteArray*>(source), pooled);
  EXPECT_EQ(pooledOk, pooled != nullptr);
  if (pooled != nullptr) pooled->Release();
  EXPECT_EQ(source->RefCount(), 1);  // everything the decode took was given back
  source->Release();
  EXPECT_EQ(plainOk, pooledOk);
  return plainOk;
}

// A large storage a buffer gives back serves the next buffer that grows
// as far, on the same thread: a frame of thousands of elements built again
// and again allocates nothing once warm. Storages over the kept size are
// freed, and a buffer's first storage is always a small new one.
TEST(MemoryBufferDecodeLimitsTest, LargeStoragesServeTheNextBufferThatGrows) {
  // Buffers turned into elements (a push popped again) grow element rings.
  const auto fill = [](MemoryBuffer& buffer, int32_t count) {
    if (buffer.Streaming()) {
      buffer.PushInt32(-1, false);
      buffer.PopFirst();
    }
    for (int32_t i = 0; i < count; ++i) buffer.PushInt32(i, false);
  };
  struct Case {
    int32_t Elements;
    bool Reused;
  };
  const Case cases[] = {{5000, true}, {60000, true}, {100000, false}};
  for (const Case& c : cases) {
    {
      MemoryBuffer first;
      fill(first, c.Elements);
      first.Clear();
    }
    MemoryBuffer second;
    uint64_t grown = 0;
    {
      fill(second, 1);  // the small first storage
      AllocationProbe::Scope probe;
      fill(second, c.Elements - 1);
      grown = probe.Total();
    }
    EXPECT_EQ(second.Count(), c.Elements);
    EXPECT_EQ(second.At(c.Elements - 1).IntValue(), uint64_t(c.Elements - 2)) << c.Elements;
    if (c.Reused) {
      // Only the doublings below the kept storage's size allocate.
      EXPECT_LE(grown, uint64_t(MemoryBuffer::KeptCapacity) * 2 * sizeof(Shared::Buffer::BufferElement)) << c.Elements;
    } else {
      EXPECT_GE(grown, uint64_t(c.Elements) * sizeof(Shared::Buffer::BufferElement)) << c.Elements;
    }
    second.Clear();
  }
}

// The same for a byte form: a large message built again and again takes
// the storage the last one gave back, past the small first doublings; a
// byte form stays bytes up to a megabyte, so sending it is one copy.
TEST(MemoryBufferDecodeLimitsTest, LargeByteFormsServeTheNextBufferThatGrows) {
  const auto fill = [](MemoryBuffer& buffer, int32_t count) {
    for (int32_t i = 0; i < count; ++i) buffer.PushInt32(i, false);
  };
  // About 15 KB and 290 KB.
  for (int32_t elements : {5000, 60000}) {
    {
      MemoryBuffer first;
      fill(first, elements);
      EXPECT_TRUE(first.Streaming()) << elements;
      first.Clear();
    }
    MemoryBuffer second;
    uint64_t grown = 0;
    {
      AllocationProbe::Scope probe;
      fill(second, elements);
      grown = probe.Total();
    }
    EXPECT_TRUE(second.Streaming());
    // The doublings up to the storage a cleared buffer keeps (256 bytes to
    // about 8 KB) allocate; the rest is the spare.
    EXPECT_LE(grown, uint64_t(4 * MemoryBuffer::KeptCopyCapacity)) << elements;
    // The same bytes as the element form of the same pushes.
    MemoryBuffer asElements;
    asElements.PushInt32(-1, false);
    asElements.PopFirst();
    fill(asElements, elements);
    EXPECT_FALSE(asElements.Streaming());
    EXPECT_EQ(second.Size(), asElements.Size());
    EXPECT_EQ(Shared::Buffer::Ext_IMemoryBuffer::ToArray(second), Shared::Buffer::Ext_IMemoryBuffer::ToArray(asElements));
    second.Clear();
  }
}

}  // namespace

// Each limit counts over the whole top-level decode, nested buffers
// included: up to it the input decodes, one more is refused.
TEST(MemoryBufferDecodeLimitsTest, EachLimitHoldsForTheWholeDecode) {
  struct Case {
    std::string name;
    MemoryBuffer::DecodeLimits limits;
    std::function<Bytes(int32_t)> input;  // `n` of the limited things
  };
  const auto only = [](int32_t elements, int32_t nested, int32_t arrays) {
    MemoryBuffer::DecodeLimits limits;
    limits.MaxElements = elements;
    limits.MaxNestedBuffers = nested;
    limits.MaxCountedArrays = arrays;
    return limits;
  };
  const std::vector<Case> cases = {
      // Scalars and plain arrays at the top and inside a nested buffer (which
      // is itself an element).
      {"elements", only(40, 100, 100),
       [](int32_t n) { return Repeat({0x41}, n - 10) + Nested(Repeat({0x93, 1, 2}, 9)); }},
      {"nested buffers", only(1000, 12, 100),
       [](int32_t n) { return Repeat(Nested({}), n - 2) + Nested(Nested({0x41})); }},
      {"counted arrays", only(1000, 100, 7),
       [](int32_t n) { return Repeat({0xA2, 0x07}, n - 1) + Nested({0xA3, 1, 2}) + Bytes{0xA1}; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LimitsScope scope(c.limits);
    const int32_t limit = c.name == "elements"         ? c.limits.MaxElements
                          : c.name == "nested buffers" ? c.limits.MaxNestedBuffers
                                                       : c.limits.MaxCountedArrays;
    EXPECT_TRUE(DecodesBothWays(c.input(limit)));
    EXPECT_FALSE(DecodesBothWays(c.input(limit + 1)));
    // The budget is per top-level decode: the next one has all of it again.
    EXPECT_TRUE(DecodesBothWays(c.input(limit)));
  }
}

// A million empty nested buffers (4 MB) once took 620 MiB of heap: refused
// now, having built a few MiB at most.
TEST(MemoryBufferDecodeLimitsTest, ManyEmptyNestedBuffersAreRefusedCheaply) {
  Bytes bytes = Repeat(Nested({}), 1000000);
  uint64_t built = 0;
  {
    AllocationProbe::Scope probe;
    MemoryBuffer buffer;
    EXPECT_FALSE(buffer.ReadFrom(ByteArraySegment(bytes)));
    EXPECT_EQ(buffer.Count(), 0);
    built = probe.Total();
  }
  EXPECT_LT(built, uint64_t(16) << 20);

  CollectableByteArraySegmentWrapper* source = CollectableByteArraySegmentWrapper::CopyOf(ByteArraySegment(bytes));
  IMemoryBufferHolder* holder = nullptr;
  {
    AllocationProbe::Scope probe;
    EXPECT_FALSE(MemoryBufferPoolExt::AllocateAndDeserialize(ConcurrentUsageMemoryBufferPool::Instance(),
                                                             static_cast<IByteArray*>(source), holder));
    built = probe.Total();
  }
  EXPECT_EQ(holder, nullptr);
  EXPECT_EQ(source->RefCount(), 1);
  source->Release();
  EXPECT_LT(built, uint64_t(16) << 20);

  // Within the limit they decode, each without element storage of its own.
  Bytes within = Repeat(Nested({}), 4000);
  MemoryBuffer buffer;
  {
    AllocationProbe::Scope probe;
    ASSERT_TRUE(buffer.ReadFrom(ByteArraySegment(within)));
    built = probe.Total();
  }
  EXPECT_EQ(buffer.Count(), 4000);
  EXPECT_EQ(buffer.Size(), 16000);
  // The top-level ring and the buffer objects, no rings of the nested ones.
  EXPECT_LT(built, uint64_t(4000) * (sizeof(Shared::Buffer::MemoryBufferAsHolder) + 32) + (uint64_t(256) << 10));
  buffer.Clear();
}

// A buffer that once held a huge message gives its storage back when
// cleared, so that pooled buffers do not keep it.
TEST(MemoryBufferDecodeLimitsTest, AClearedBufferKeepsNoHugeStorage) {
  Bytes many = Repeat({0x41}, 100000);
  MemoryBuffer buffer;
  ASSERT_TRUE(buffer.ReadFrom(ByteArraySegment(many)));
  EXPECT_EQ(buffer.Count(), 100000);
  buffer.Clear();
  uint64_t built = 0;
  {
    AllocationProbe::Scope probe;
    buffer.PushInt32(1, false);
    built = probe.Total();
  }
  // The first push makes a small ring again.
  EXPECT_GT(built, 0u);
  EXPECT_LE(built, uint64_t(MemoryBuffer::KeptCapacity) * sizeof(Shared::Buffer::BufferElement));
  // A small one is kept.
  buffer.Clear();
  {
    AllocationProbe::Scope probe;
    buffer.PushInt32(1, false);
    built = probe.Total();
  }
  EXPECT_EQ(built, 0u);
}

// The default limits are far above what honest messages hold.
TEST(MemoryBufferDecodeLimitsTest, DefaultsAndSettings) {
  const MemoryBuffer::DecodeLimits defaults = MemoryBuffer::Limits();
  EXPECT_EQ(defaults.MaxElements, 1 << 20);
  EXPECT_EQ(defaults.MaxNestedBuffers, 1 << 14);
  EXPECT_EQ(defaults.MaxCountedArrays, 1 << 14);
  Bytes big = Repeat({0x41}, 200000);
  EXPECT_TRUE(DecodesBothWays(big));
  {
    LimitsScope none(MemoryBuffer::DecodeLimits{-5, -1, 0});
    EXPECT_EQ(MemoryBuffer::Limits().MaxElements, 0);
    EXPECT_TRUE(DecodesBothWays({}));  // nothing to build
    EXPECT_FALSE(DecodesBothWays({0x41}));
  }
  EXPECT_EQ(MemoryBuffer::Limits().MaxElements, 1 << 20);
}
