#pragma once

// The text writer a log message is formatted into: UTF-8 text in pooled
// chunks of a fixed length, so that no message of any length needs a
// contiguous buffer of its own. A chunk never ends inside a character: the
// bytes of a multi-byte sequence that does not fit move to the next chunk
// whole, so each chunk is well-formed on its own.

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/collections/CycleQueue.h"
#include "core/concurrent/SynchronizedConcurrentQueue.h"
#include "log/json/TextWriter.h"

namespace LogConsumers {

class CharBuffer final : public JsonFactory::TextWriter {
 public:
  using CharArray = std::vector<char>;
  // The free chunks, shared by the character buffers of one byte buffer.
  using CharArrayPool = Shared::SynchronizedConcurrentQueue<CharArray>;

  // A filled chunk: Count characters from Offset of Array.
  struct Segment {
    CharArray Array;
    int32_t Offset = 0;
    int32_t Count = 0;
    std::string_view Text() const { return std::string_view(Array.data() + Offset, size_t(Count)); }
  };

  // Takes chunks through the enumerator, in order; moving past a chunk (or
  // dropping the enumerator) gives its array back to the pool.
  class Enumerator {
   public:
    Enumerator(Enumerator&& other) noexcept;
    Enumerator& operator=(Enumerator&&) = delete;
    Enumerator(const Enumerator&) = delete;
    Enumerator& operator=(const Enumerator&) = delete;
    ~Enumerator();

    bool MoveNext();
    const Segment& Current() const { return mCurrent; }

   private:
    friend class CharBuffer;
    explicit Enumerator(CharBuffer* owner) : mOwner(owner) {}
    void GiveBack();

    CharBuffer* mOwner;
    Segment mCurrent;
  };

  // `charArrayPool` is not owned and outlives the buffer.
  CharBuffer(CharArrayPool& charArrayPool, int32_t charArrayMaxLength);
  CharBuffer(const CharBuffer&) = delete;
  CharBuffer& operator=(const CharBuffer&) = delete;
  ~CharBuffer() override = default;

  void Write(char c) override;
  void Write(std::string_view text) override;
  using TextWriter::Write;

  // Queues the filled part of the current chunk and enumerates every
  // queued chunk.
  Enumerator GetEnumerator();
  // Forgets what was written; every chunk but one the buffer keeps for the
  // next message goes back to the pool.
  void Clear();

  int32_t ChunkLength() const { return _charArrayMaxLength; }

 private:
  void TakeChunk();
  // Queues the full current chunk and starts the next one with the bytes of
  // a character the full one could not hold whole.
  void QueueFullChunk();
  void GiveBack(CharArray array);

  CharArrayPool* _charArrayPool;
  int32_t _charArrayMaxLength;
  // One writer owns the buffer at a time, so the ready chunks need no lock.
  Shared::CycleQueue<Segment> _readyBuffers;
  CharArray _currentBuffer;
  int32_t _nextBufferIndex = 0;
  // A chunk kept from the last message, so that a message of one chunk
  // needs no trip to the pool.
  CharArray mSpareChunk;
};

}  // namespace LogConsumers
