#include "log/buffer/BytesBuffer.h"

#include <bit>
#include <cstring>
#include <utility>

#include "core/ScopeExit.h"
#include "core/text/Utf16.h"

namespace LogConsumers {

namespace {

constexpr uint8_t REPLACEMENT[3] = {0xEF, 0xBF, 0xBD};

// The length of the run of ASCII bytes from `pos`.
size_t AsciiRun(std::string_view text, size_t pos) {
  const size_t start = pos;
  const size_t size = text.size();
  while (pos + 8 <= size) {
    uint64_t word;
    std::memcpy(&word, text.data() + pos, 8);
    if (word & 0x8080808080808080ull) break;
    pos += 8;
  }
  while (pos < size && static_cast<unsigned char>(text[pos]) < 0x80) ++pos;
  return pos - start;
}

}  // namespace

size_t Utf8Encoder::EncodedLength(std::string_view text) {
  size_t length = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t ascii = AsciiRun(text, pos);
    length += ascii;
    pos += ascii;
    if (pos >= text.size()) break;
    const size_t sequence = Shared::Utf16::SequenceLength(text, pos);
    if (sequence == 0) {
      length += sizeof(REPLACEMENT);
      ++pos;
    } else {
      length += sequence;
      pos += sequence;
    }
  }
  return length;
}

size_t Utf8Encoder::Encode(std::string_view text, uint8_t* out) {
  uint8_t* const start = out;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t ascii = AsciiRun(text, pos);
    std::memcpy(out, text.data() + pos, ascii);
    out += ascii;
    pos += ascii;
    if (pos >= text.size()) break;
    const size_t sequence = Shared::Utf16::SequenceLength(text, pos);
    if (sequence == 0) {
      std::memcpy(out, REPLACEMENT, sizeof(REPLACEMENT));
      out += sizeof(REPLACEMENT);
      ++pos;
    } else {
      std::memcpy(out, text.data() + pos, sequence);
      out += sequence;
      pos += sequence;
    }
  }
  return size_t(out - start);
}

BytesBuffer::BytesBuffer(std::unique_ptr<ILogFormatter> logFormatter)
    : mLogFormatter(std::move(logFormatter)),
      mCharFreeBuffers(-1),
      mFreeBuffersToWrite(MaxFreeWriters),
      mBuffersToSend(mMaxMessagesToSend + Enumerator::BatchSize, false) {
  for (int32_t i = 0; i < PreparedCharArrays; ++i)
    mCharFreeBuffers.Put(CharBuffer::CharArray(size_t(mMaxMessageCharSize), '\0'));
  for (int32_t k = 0; k < SizeClassCount; ++k)
    mFreeBuffers[size_t(k)] = std::make_unique<FreeList>(k < 2 ? 2 * mMaxMessagesToSend : mMaxMessagesToSend / 2);
}

BytesBuffer::~BytesBuffer() = default;

int32_t BytesBuffer::SizeClassOfArray(size_t length) {
  const int32_t log2 = length == 0 ? 0 : int32_t(std::bit_width(length)) - 1;
  return log2 > 8 ? log2 - 8 : 0;
}

int32_t BytesBuffer::SizeClassFor(size_t byteCount) {
  if (byteCount <= 256) return 0;
  return int32_t(std::bit_width(byteCount - 1)) - 8;
}

BytesBuffer::Writer* BytesBuffer::TakeWriter() {
  Writer* writer = nullptr;
  if (mFreeBuffersToWrite.TryPop(writer) && writer) return writer;
  auto made = std::make_unique<Writer>(mCharFreeBuffers);
  writer = made.get();
  std::lock_guard<std::mutex> lock(mWritersLock);
  mWriters.push_back(std::move(made));
  return writer;
}

void BytesBuffer::ReturnWriter(Writer* writer) {
  if (mFreeBuffersToWrite.Put(writer)) return;
  // More writers at once than are kept idle: this one goes.
  std::lock_guard<std::mutex> lock(mWritersLock);
  for (auto it = mWriters.begin(); it != mWriters.end(); ++it) {
    if (it->get() != writer) continue;
    *it = std::move(mWriters.back());
    mWriters.pop_back();
    return;
  }
}

BytesBuffer::ByteArray BytesBuffer::TakeArray(int32_t sizeClass) {
  const size_t length = size_t(256) << sizeClass;
  ByteArray array;
  if (!mFreeBuffers[size_t(sizeClass)]->TryPop(array) || array.size() != length) array.assign(length, 0);
  return array;
}

void BytesBuffer::ReturnArray(ByteArray array) {
  const int32_t sizeClass = SizeClassOfArray(array.size());
  if (sizeClass < SizeClassCount && array.size() == (size_t(256) << sizeClass))
    mFreeBuffers[size_t(sizeClass)]->TryPut(array);
}

bool BytesBuffer::Write(const Shared::Log::MessageData& logMessage) {
  Writer* writer = TakeWriter();
  // Whatever happens, the writer goes back empty and every array not queued
  // goes back to its class.
  Shared::ScopeExit cleanup([this, writer] {
    for (Segment& segment : writer->Encoded) {
      if (!segment.Array.empty()) ReturnArray(std::move(segment.Array));
    }
    writer->Encoded.clear();
    writer->Chars.Clear();
    ReturnWriter(writer);
  });

  mLogFormatter->Format(logMessage, writer->Chars);
  {
    CharBuffer::Enumerator chunks = writer->Chars.GetEnumerator();
    while (chunks.MoveNext()) {
      const std::string_view text = chunks.Current().Text();
      const size_t length = Utf8Encoder::EncodedLength(text);
      const int32_t sizeClass = SizeClassFor(length);
      if (sizeClass >= SizeClassCount) return false;
      Segment segment;
      segment.Array = TakeArray(sizeClass);
      segment.Count = int32_t(Utf8Encoder::Encode(text, segment.Array.data()));
      writer->Encoded.push_back(std::move(segment));
    }
  }
  return QueueAll(writer->Encoded);
}

bool BytesBuffer::QueueAll(std::vector<Segment>& segments) {
  if (segments.empty()) return true;
  std::lock_guard<std::mutex> lock(mSendLock);
  if (int64_t(mBuffersToSend.Count()) + int64_t(segments.size()) > mMaxMessagesToSend) return false;
  for (Segment& segment : segments) mBuffersToSend.Put(std::move(segment));
  mQueuedCount.store(mBuffersToSend.Count(), std::memory_order_release);
  return true;
}

int32_t BytesBuffer::TakeQueued(Segment* segments, int32_t max) {
  if (mQueuedCount.load(std::memory_order_acquire) == 0) return 0;
  std::lock_guard<std::mutex> lock(mSendLock);
  int32_t n = 0;
  while (n < max && mBuffersToSend.TryPop(segments[n])) ++n;
  mQueuedCount.store(mBuffersToSend.Count(), std::memory_order_release);
  return n;
}

void BytesBuffer::PutBack(Segment* segments, int32_t count) {
  std::lock_guard<std::mutex> lock(mSendLock);
  for (int32_t i = count; i-- > 0;) mBuffersToSend.EnqueueToHead(std::move(segments[i]));
  mQueuedCount.store(mBuffersToSend.Count(), std::memory_order_release);
}

void BytesBuffer::Clear() {
  std::lock_guard<std::mutex> lock(mSendLock);
  Segment dropped;
  while (mBuffersToSend.TryPop(dropped)) {
  }
  mQueuedCount.store(0, std::memory_order_release);
}

BytesBuffer::Enumerator::Enumerator(Enumerator&& other) noexcept
    : mOwner(other.mOwner),
      mCurrentBuffer(std::move(other.mCurrentBuffer)),
      mBatch(std::move(other.mBatch)),
      mNext(other.mNext),
      mCount(other.mCount) {
  other.mCurrentBuffer = Segment();
  other.mNext = other.mCount = 0;
}

BytesBuffer::Enumerator::~Enumerator() {
  GiveBack();
  if (mNext < mCount) mOwner->PutBack(mBatch.data() + mNext, mCount - mNext);
}

void BytesBuffer::Enumerator::GiveBack() {
  if (!mCurrentBuffer.Array.empty()) mOwner->ReturnArray(std::move(mCurrentBuffer.Array));
  mCurrentBuffer = Segment();
}

bool BytesBuffer::Enumerator::MoveNext() {
  GiveBack();
  if (mNext == mCount) {
    mNext = 0;
    mCount = mOwner->TakeQueued(mBatch.data(), BatchSize);
    if (mCount == 0) return false;
  }
  mCurrentBuffer = std::move(mBatch[size_t(mNext++)]);
  return true;
}

}  // namespace LogConsumers
