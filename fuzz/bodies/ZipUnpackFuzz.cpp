#include "fuzz/bodies/ZipUnpackFuzz.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/buffer/MemoryBufferPools.h"
#include "core/bytes/PooledByteSegments.h"
#include "net/transport/layers/ZipLayer.h"

namespace Transport::Fuzz {

namespace {

using Shared::Buffer::ConcurrentUsageMemoryBufferPool;
using Shared::Buffer::MemoryBufferAsHolder;
using namespace Transport::Transports::Zip;

// The known buffers a continued stream has seen before the input.
MemoryBufferAsHolder* Known(int32_t i) {
  MemoryBufferAsHolder* buffer = ConcurrentUsageMemoryBufferPool::Instance()->AllocateSelfHolding();
  buffer->PushInt32(i * 1000, false);
  buffer->PushUInt16(uint16_t(i), false);
  const char text[] = "the same words again and again";
  buffer->PushArrayCopy(reinterpret_cast<const uint8_t*>(text), int32_t(sizeof(text)), false);
  return buffer;
}

// The compressed bytes of the known buffers from one compressor.
std::vector<std::vector<uint8_t>> KnownStream(int32_t count) {
  std::vector<std::vector<uint8_t>> out;
  ZLibCompressor* compressor = ZLibCompressor::Acquire(6);
  for (int32_t i = 0; i < count; ++i) {
    MemoryBufferAsHolder* buffer = Known(i);
    compressor->Pack(*buffer);
    Shared::Buffer::BufferElement element = buffer->PopFirst();
    Shared::IMultiRefByteArray* bytes = nullptr;
    element.AsAbstractArray(bytes);
    std::vector<uint8_t> copy(size_t(bytes->Count()));
    bytes->CopyTo(copy, 0, 0, bytes->Count());
    bytes->Release();
    out.push_back(std::move(copy));
    buffer->Release();
  }
  ZLibCompressor::Release(compressor);
  return out;
}

const std::vector<std::vector<uint8_t>>& Prelude() {
  static const std::vector<std::vector<uint8_t>> prelude = KnownStream(3);
  return prelude;
}

// Unpacks one piece as a received element; false when the stream failed.
bool UnpackPiece(ZLibDecompressor& decompressor, const uint8_t* data, size_t size) {
  MemoryBufferAsHolder* buffer = ConcurrentUsageMemoryBufferPool::Instance()->AllocateSelfHolding();
  auto* bytes = Shared::CollectableByteArraySegmentWrapper::Construct(int32_t(size));
  if (size > 0) std::memcpy(bytes->Array()->data() + bytes->Offset(), data, size);
  buffer->PushAbstractArray(bytes, false);
  bool ok = false;
  try {
    ok = decompressor.Unpack(*buffer, *buffer);
    if (ok) {
      // What decoded writes back to as many bytes as it says.
      const auto form = Shared::Buffer::Ext_IMemoryBuffer::ToArray(*buffer);
      if (form && form->size() != size_t(buffer->Size())) {
        std::fprintf(stderr, "unpacked buffer writes %zu bytes, claims %d\n", form->size(), buffer->Size());
        std::abort();
      }
    }
  } catch (const DecompressException&) {
    if (!decompressor.IsCorrupted()) std::abort();
    ok = false;
  }
  buffer->Release();
  return ok;
}

}  // namespace

size_t UnpackInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool continued = (data[0] & 1) != 0;
  const size_t pieces = 1 + ((data[0] >> 1) & 7);
  ++data;
  --size;
  ZLibDecompressor decompressor(6);
  if (continued) {
    for (const auto& known : Prelude()) {
      if (!UnpackPiece(decompressor, known.data(), known.size())) std::abort();  // our own stream must inflate
    }
  }
  size_t unpacked = 0;
  const size_t step = size / pieces;
  for (size_t i = 0; i < pieces; ++i) {
    const size_t begin = i * step;
    const size_t end = i + 1 == pieces ? size : begin + step;
    if (decompressor.IsCorrupted()) break;
    if (UnpackPiece(decompressor, data + begin, end - begin)) ++unpacked;
  }
  return unpacked;
}

std::vector<std::vector<uint8_t>> SeedInputs() {
  std::vector<std::vector<uint8_t>> seeds;
  const auto fresh = KnownStream(2);
  seeds.push_back({0x00});
  seeds.back().insert(seeds.back().end(), fresh[0].begin(), fresh[0].end());
  // Both buffers of a fresh stream as two pieces of one input.
  std::vector<uint8_t> both = {0x02};
  both.insert(both.end(), fresh[0].begin(), fresh[0].end());
  both.insert(both.end(), fresh[1].begin(), fresh[1].end());
  seeds.push_back(both);
  // A continued stream: what the compressor produced after the prelude.
  const auto longer = KnownStream(4);
  seeds.push_back({0x01});
  seeds.back().insert(seeds.back().end(), longer[3].begin(), longer[3].end());
  seeds.push_back({0x00});  // an empty element
  return seeds;
}

}  // namespace Transport::Fuzz
