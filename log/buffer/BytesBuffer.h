#pragma once

// Gets log messages off the logging threads: each message is formatted at
// once, on the caller's thread, into UTF-8 byte segments that wait in a
// bounded send queue until the owner's periodic logic drains them into a
// file or a socket. Character chunks, byte arrays and the writers are pooled,
// so that steady logging allocates nothing.
//
// A message is queued whole or not at all: its segments go in together,
// under one lock, and only when the queue has room for all of them. Once 256
// segments wait, further messages are dropped (Write returns false) and the
// logging thread never blocks.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "core/collections/CycleQueue.h"
#include "core/concurrent/LimitedConcurrentQueue.h"
#include "log/Log.h"
#include "log/buffer/CharBuffer.h"
#include "log/buffer/ILogFormatter.h"

namespace LogConsumers {

// Text to UTF-8 bytes: valid sequences are copied, every byte that does not
// begin a well-formed sequence becomes the replacement character U+FFFD.
class Utf8Encoder {
 public:
  // The number of bytes Encode writes for the text.
  static size_t EncodedLength(std::string_view text);
  // Writes the encoded text at `out` (EncodedLength(text) bytes of room);
  // returns the number of bytes written.
  static size_t Encode(std::string_view text, uint8_t* out);
};

class BytesBuffer {
 public:
  using ByteArray = std::vector<uint8_t>;

  // Count bytes from Offset of Array.
  struct Segment {
    ByteArray Array;
    int32_t Offset = 0;
    int32_t Count = 0;
    const uint8_t* Data() const { return Array.data() + Offset; }
  };

  static constexpr int32_t mMaxMessageCharSize = 24576;
  static constexpr int32_t mMaxMessagesToSend = 256;
  // Size classes of the byte arrays: class k holds 2^(k + 8) bytes.
  static constexpr int32_t SizeClassCount = 10;
  static constexpr int32_t PreparedCharArrays = 10;

  // Takes segments off the send queue for the draining thread. Each step
  // first gives the array of the segment handed out last back to its size
  // class; the enumeration ends when the queue is empty. Segments are taken
  // from the queue a batch at a time, under one lock; dropping the
  // enumerator gives back the array it holds and puts the segments of its
  // batch not yet handed out back at the head of the queue, in order.
  class Enumerator {
   public:
    static constexpr int32_t BatchSize = 32;

    Enumerator(Enumerator&& other) noexcept;
    Enumerator& operator=(Enumerator&&) = delete;
    Enumerator(const Enumerator&) = delete;
    Enumerator& operator=(const Enumerator&) = delete;
    ~Enumerator();

    bool MoveNext();
    const Segment& Current() const { return mCurrentBuffer; }

   private:
    friend class BytesBuffer;
    explicit Enumerator(BytesBuffer* owner) : mOwner(owner) {}
    void GiveBack();

    BytesBuffer* mOwner;
    Segment mCurrentBuffer;
    std::array<Segment, BatchSize> mBatch;
    int32_t mNext = 0;
    int32_t mCount = 0;
  };

  explicit BytesBuffer(std::unique_ptr<ILogFormatter> logFormatter);
  BytesBuffer(const BytesBuffer&) = delete;
  BytesBuffer& operator=(const BytesBuffer&) = delete;
  ~BytesBuffer();

  // Formats and queues one message; true when all of it was queued, false
  // when it was dropped (the queue had no room for all its segments). An
  // exception of the formatter passes to the caller after the clean-up.
  bool Write(const Shared::Log::MessageData& logMessage);

  Enumerator GetEnumerator() { return Enumerator(this); }

  // Empties the send queue; the dropped segments' arrays are not reused.
  void Clear();

  ILogFormatter& Formatter() const { return *mLogFormatter; }

  // The size class of an array length: the larger of 0 and
  // floor(log2(length)) - 8.
  static int32_t SizeClassOfArray(size_t length);
  // The class whose arrays are the smallest power of two that holds
  // `byteCount` bytes and at least 256; SizeClassCount or more when no
  // class is large enough.
  static int32_t SizeClassFor(size_t byteCount);

 private:
  // A character buffer with the place where its chunks' byte segments wait
  // until the whole message can be queued.
  struct Writer {
    explicit Writer(CharBuffer::CharArrayPool& pool) : Chars(pool, mMaxMessageCharSize) {}
    CharBuffer Chars;
    std::vector<Segment> Encoded;
  };
  // The free arrays of one size class: a lock-free ring, so that writers
  // taking arrays and the drainer giving them back never wait for each
  // other. Classes 0 and 1 hold most messages and keep room for every
  // array the send queue can hold; an array that finds its ring full is
  // freed.
  struct FreeList : Shared::LimitedConcurrentQueue<ByteArray> {
    explicit FreeList(int32_t capacity) : Shared::LimitedConcurrentQueue<ByteArray>(capacity) {}
  };
  static constexpr int32_t MaxFreeWriters = 64;

  Writer* TakeWriter();
  void ReturnWriter(Writer* writer);
  ByteArray TakeArray(int32_t sizeClass);
  void ReturnArray(ByteArray array);
  // All of the segments, in order, or none.
  bool QueueAll(std::vector<Segment>& segments);
  // Up to `max` segments from the head of the send queue.
  int32_t TakeQueued(Segment* segments, int32_t max);
  // Segments taken but not handed out go back in front, in order.
  void PutBack(Segment* segments, int32_t count);

  std::unique_ptr<ILogFormatter> mLogFormatter;
  CharBuffer::CharArrayPool mCharFreeBuffers;
  std::array<std::unique_ptr<FreeList>, SizeClassCount> mFreeBuffers;
  Shared::LimitedConcurrentQueue<Writer*> mFreeBuffersToWrite;
  // Every writer made; they live as long as the buffer.
  std::mutex mWritersLock;
  std::vector<std::unique_ptr<Writer>> mWriters;
  // The send queue and its lock, which also keeps a message's segments
  // together. It admits mMaxMessagesToSend segments; the ring has room for
  // a batch put back on top of that. The count, written under the lock,
  // lets the drainer see an empty queue without taking it.
  std::mutex mSendLock;
  Shared::CycleQueue<Segment> mBuffersToSend;
  std::atomic<int32_t> mQueuedCount{0};
};

}  // namespace LogConsumers
