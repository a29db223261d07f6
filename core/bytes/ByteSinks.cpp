/*
 * Sets up the reusable per-thread sinks. ThreadInstance only repoints the one shared object, so a
 * stream still being written through it would be redirected.
 */
#include "core/bytes/ByteSinks.h"

namespace Shared {

namespace {
thread_local ByteArraySink tByteArraySink;
thread_local RangedByteArraySink tRangedByteArraySink;
}  // namespace

ByteArraySink& ByteArraySink::ThreadInstance(std::vector<uint8_t>& bytes, int32_t offset) {
  ByteArraySink& sink = tByteArraySink;
  sink.mBytes = &bytes;
  sink.mPos = offset;
  return sink;
}

RangedByteArraySink& RangedByteArraySink::ThreadInstance(int32_t srcSkipBytes, std::vector<uint8_t>& dst,
                                                         int32_t dstOffset, int32_t dstCount) {
  RangedByteArraySink& sink = tRangedByteArraySink;
  sink.Init(srcSkipBytes, dst, dstOffset, dstCount);
  return sink;
}

void RangedByteArraySink::Init(int32_t srcSkipBytes, std::vector<uint8_t>& dst, int32_t dstOffset, int32_t dstCount) {
  mDstOffset = dstOffset;
  mDstEndOffset = int64_t(dstOffset) + dstCount;
  // The position starts srcSkipBytes below the window: skip 3, offset 10 and count 4 give position
  // 7 and end 14, so three bytes are skipped and four written to 10..13.
  mPos = int64_t(dstOffset) - srcSkipBytes;
  const bool inside = srcSkipBytes >= 0 && ByteRange::Fits(dstOffset, dstCount, static_cast<int64_t>(dst.size()));
  mBytes = inside ? &dst : nullptr;
}

}  // namespace Shared
