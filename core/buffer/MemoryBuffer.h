#pragma once

// The element memory buffer every transport message travels in: an ordered
// sequence of typed elements. Layers append their payload at the tail and
// push their headers at the head (every push takes `before`); the receiver
// pops from the head. Its byte form is the concatenation of its elements'
// byte forms; decoding that form fills a buffer again.
//
// A buffer belongs to one thread at a time and takes no locks. It crosses
// threads behind a reference-counted holder (MemoryBufferHolders.h).
//
// A buffer that is only pushed to keeps its byte form instead of elements:
// each push writes its element's bytes at once (headers in front), so that
// sending is a copy. A pushed array stays the caller's, as an element's:
// only its header is written, its bytes are read when the buffer is. The
// first pop, inspection or push the byte form cannot take turns it into
// elements again, with the same bytes.

#include <atomic>
#include <bit>
#include <cstring>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "core/buffer/BufferElement.h"
#include "core/buffer/ByteFormWriter.h"
#include "core/buffer/ElementRing.h"
#include "core/bytes/ByteArraySegment.h"
#include "core/bytes/ByteSinks.h"
#include "core/collections/CycleQueue.h"
#include "core/ids/ID.h"

namespace Shared::Buffer {

class IMemoryBufferAccessor;

class IMemoryBufferView {
 public:
  virtual ~IMemoryBufferView() = default;
  virtual IDLong<IMemoryBuffer> BufferId() const = 0;
  // Bytes of the byte form.
  virtual int32_t Size() const = 0;
  virtual bool TryWriteTo(IByteSink& sink) const = 0;
  // Elements.
  virtual int32_t Count() const = 0;
};

class IMemoryBufferPusher : public virtual IMemoryBufferView {
 public:
  virtual void PushArray(const ByteArraySegment& bytes, bool before) = 0;
  // Takes over the caller's reference.
  virtual void PushAbstractArray(IMultiRefByteArray* bytes, bool before) = 0;
  // Takes over the caller's reference.
  virtual void PushBuffer(IMemoryBufferHolder* buffer, bool before) = 0;
  virtual void PushBoolean(bool value, bool before) = 0;
  virtual void PushByte(uint8_t value, bool before) = 0;
  virtual void PushUInt16(uint16_t value, bool before) = 0;
  virtual void PushInt32(int32_t value, bool before) = 0;
  virtual void PushInt64(int64_t value, bool before) = 0;
  virtual void PushSingle(float value, bool before) = 0;
  virtual void PushDouble(double value, bool before) = 0;
};

class IMemoryBufferPoper : public virtual IMemoryBufferView {
 public:
  // The head element; kind Unknown when the buffer is empty.
  virtual BufferElement PopFirst() = 0;
};

class IMemoryBuffer : public virtual IMemoryBufferPusher,
                      public virtual IMemoryBufferView,
                      public virtual IMemoryBufferPoper {
 public:
  virtual bool Validate() = 0;
  // Replaces the contents with the elements decoded from the range; false,
  // leaving the buffer empty, when they do not decode. A plain segment is
  // not kept: its array must outlive the buffer and what is popped from it.
  virtual bool ReadFrom(const ByteArraySegment& data) = 0;
  // The same from a counted low-level array, which the buffer keeps (one
  // reference) as its source until it is cleared. Counted array elements
  // and nested buffers hold references of their own; plain Array elements
  // point into the source, so a popped Array segment is good until this
  // buffer is cleared (copy it to keep it longer).
  virtual bool ReadFrom(IMultiRefLowLevelByteArray* data) = 0;
  virtual bool CloneFrom(IMemoryBufferHolder* buffer) = 0;
  virtual void Clear() = 0;
};

// The counted handle by which buffers pass between owners; as a byte array
// its bytes are the buffer's byte form.
class IMemoryBufferHolder : public virtual IMultiRefByteArray {
 public:
  // No reference is added: the caller already holds one.
  virtual IMemoryBuffer* ShowBufferUnsafe() = 0;
  // One more reference, for a further owner.
  virtual IMemoryBufferHolder* Acquire() = 0;
  // The same object as an accessor whose Dispose drops the reference that
  // the Acquire just before took.
  virtual IMemoryBufferAccessor* ExposeAccessorOnce() = 0;
  virtual bool Validate() = 0;
};

class IMemoryBufferAccessor {
 public:
  virtual ~IMemoryBufferAccessor() = default;
  virtual IMemoryBufferHolder* Acquire() = 0;
  virtual IMemoryBuffer* Buffer() = 0;
  virtual void Dispose() = 0;
};

// Its operations are final (but Validate, which a self-holding buffer
// shares with its holder side): code that holds the buffer itself calls
// them directly.
class MemoryBuffer : public IMemoryBuffer {
 public:
  // Deepest nesting a decoded buffer may have below itself; deeper input is
  // refused. The transports nest a few levels; the bound keeps a crafted
  // frame from exhausting the stack.
  static constexpr int32_t MaxNestingDepth = 32;

  // Copies kept past Clear for reuse up to this many bytes.
  static constexpr size_t KeptCopyCapacity = 4096;
  // The element storage a new buffer makes on its first element, and the
  // most a cleared buffer keeps (pooled buffers are reused; one that held a
  // huge message gives its storage back).
  static constexpr int32_t InitialCapacity = 16;
  static constexpr int32_t KeptCapacity = 1024;

  // What one top-level decode (a buffer with every buffer nested in it) may
  // build: elements, nested buffers and views of counted arrays. Each costs
  // memory out of proportion to its bytes (a nested buffer of length 0 is
  // four bytes), so crafted input past any of them is refused like any bad
  // input; honest messages stay far below the defaults. One setting for the
  // process, read when a top-level decode starts.
  struct DecodeLimits {
    int32_t MaxElements = 1 << 20;
    int32_t MaxNestedBuffers = 1 << 14;
    int32_t MaxCountedArrays = 1 << 14;
  };
  static DecodeLimits Limits();
  // Values below 0 count as 0.
  static void SetLimits(const DecodeLimits& limits);
  // Whether a buffer nested in the one being decoded on this thread is
  // within MaxNestingDepth (true outside a decode).
  static bool NestingAllowed();

  MemoryBuffer();
  MemoryBuffer(const MemoryBuffer&) = delete;
  MemoryBuffer& operator=(const MemoryBuffer&) = delete;
  // Releases whatever the elements and the source still hold.
  ~MemoryBuffer() override;

  // "Buffer#{id}[{Count}/{Size}]{element; element}".
  virtual std::string ToString() const;

  bool Validate() override;
  bool ReadFrom(const ByteArraySegment& data) final;
  bool ReadFrom(IMultiRefLowLevelByteArray* data) final;
  bool CloneFrom(IMemoryBufferHolder* buffer) final;
  // Out of line: the decoding entries call it only when there is something
  // to clear, and inlined there it would weigh on every decode.
  [[gnu::noinline]] void Clear() final;

  void PushArray(const ByteArraySegment& bytes, bool before) final {
    if (mStreaming) {
      StreamArray(bytes, before);
      return;
    }
    Push(BufferElement(bytes), before);
  }
  // An Array element over a copy of `count` bytes that the buffer keeps
  // until it is cleared (a popped segment of it is good until then, like one
  // of a decoded source). For blocks that do not outlive the push: the
  // element and its byte form are those of PushArray.
  void PushArrayCopy(const uint8_t* bytes, int32_t count, bool before);
  void PushAbstractArray(IMultiRefByteArray* bytes, bool before) final { Push(BufferElement(bytes), before); }
  void PushBuffer(IMemoryBufferHolder* buffer, bool before) final {
    if (mStreaming && StreamBuffer(buffer, before)) return;
    Push(BufferElement(buffer), before);
  }
  void PushBoolean(bool value, bool before) final {
    const BufferElement element(value);
    PushScalarParts(element.TypeData(), element.IntValue(), before);
  }
  void PushByte(uint8_t value, bool before) final {
    const BufferElement element(value);
    PushScalarParts(element.TypeData(), element.IntValue(), before);
  }
  void PushUInt16(uint16_t value, bool before) final {
    const BufferElement element(value);
    PushScalarParts(element.TypeData(), element.IntValue(), before);
  }
  void PushInt32(int32_t value, bool before) final {
    const BufferElement element(value);
    PushScalarParts(element.TypeData(), element.IntValue(), before);
  }
  void PushInt64(int64_t value, bool before) final {
    const BufferElement element(value);
    PushScalarParts(element.TypeData(), element.IntValue(), before);
  }
  void PushSingle(float value, bool before) final {
    const BufferElement element(value);
    PushScalarParts(element.TypeData(), element.IntValue(), before);
  }
  void PushDouble(double value, bool before) final {
    const BufferElement element(value);
    PushScalarParts(element.TypeData(), element.IntValue(), before);
  }

  IDLong<IMemoryBuffer> BufferId() const final { return mId; }
  int32_t Size() const final {
    if (mStreaming) return static_cast<int32_t>(mStreamTail - mStreamHead + mHoleBytes);
    // Kept as elements come and go: only pops, decoding and nested buffers
    // need a count.
    if (!mSizeStale && mNestedCount == 0) return mFlatSize > INT32_MAX ? INT32_MAX : static_cast<int32_t>(mFlatSize);
    return CountSize();
  }
  bool TryWriteTo(IByteSink& sink) const final;
  // The same without a virtual call per byte for a concrete sink.
  template <class TSink>
  bool TryWriteToSink(TSink& sink) const {
    if constexpr (std::is_same_v<TSink, ByteArraySink>) {
      return WriteToArraySink(sink);
    } else {
      if (mStreaming) {
        uint32_t at = mStreamHead;
        for (const Hole& hole : mHoles) {
          if (hole.mPos > at && !sink.Push(StreamBytes(at, hole.mPos))) return false;
          if (!hole.Fits() || !sink.Push(ByteArraySegment(hole.mArray, static_cast<int32_t>(hole.mOffset),
                                                          static_cast<int32_t>(hole.mCount)))) {
            return false;
          }
          at = hole.mPos;
        }
        return at == mStreamTail || sink.Push(StreamBytes(at, mStreamTail));
      }
      for (const BufferElement& element : mElements) {
        if (!element.TryWriteToSink(sink)) return false;
      }
      return true;
    }
  }
  int32_t Count() const final { return mStreaming ? mStreamCount : mElements.Count(); }
  BufferElement PopFirst() final {
    if (mStreaming) Materialize();
    return mElements.Count() == 0 ? BufferElement() : TakeHead();
  }

  void Push(BufferElement element, bool before) {
    if (mStreaming) Materialize();
    // The flat size is added to even while stale (the recount replaces it):
    // a scalar push then adds a constant without a test.
    const bool nested = element.Type() == BufferElementType::Buffer;
    if (!nested) mFlatSize += element.Size();
    if (!mSizeStale) {
      if (nested) {
        ++mNestedCount;
        mFlatSize += 4;
      }
      if (IMemoryBufferHolder* holder = element.ObjectHolder()) mNested.Add(holder);
    }
    if (element.OwnsObject()) {
      ++mOwnedCount;
      mOwned.Add(element.OwnedObject());
    }
    if (before) {
      mElements.PutFront(element);
    } else {
      mElements.Put(element);
    }
  }

  // A scalar's type byte and value: straight into the byte form while there
  // is one, else an element.
  [[gnu::always_inline]] void PushScalarParts(uint8_t type, uint64_t value, bool before) {
    if (mStreaming) [[likely]] {
      StreamScalar(type, value, before);
      return;
    }
    PushScalarElement(type, value, before);
  }
  void PushScalarElement(uint8_t type, uint64_t value, bool before);

  // A scalar holds no object and nests nothing: only its size and its place
  // change, which keeps the encoders' hottest call short.
  void PushScalar(BufferElement element, bool before) {
    if (mStreaming) {
      StreamScalar(element.TypeData(), element.IntValue(), before);
      return;
    }
    mFlatSize += element.Size();
    if (before) {
      mElements.PutFront(element);
    } else {
      mElements.Put(element);
    }
  }

  // Values written by `write(CountingByteFormWriter&)` straight into the
  // byte form at the tail: the bytes and elements the same pushes (before = false)
  // give, for a message built whole in one place (each value written once,
  // a nested record in place instead of a pooled buffer of its own, an
  // array copied in). Headers pushed in front afterwards still have their
  // room. An AbstractArray written so pops as a counted copy of its bytes.
  // False, the buffer as it was, when the writer failed.
  template <class TWrite>
  bool AppendDirect(TWrite&& write) {
    using Write = std::remove_reference_t<TWrite>;
    if (!mStreaming) [[unlikely]] {
      return AppendDirectAsElements([](void* f, CountingByteFormWriter& w) { (*static_cast<Write*>(f))(w); },
                                    const_cast<void*>(static_cast<const void*>(&write)));
    }
    if (mStream.empty()) [[unlikely]] ReserveStream();
    CountingByteFormWriter writer(mStream, mStreamTail);
    write(writer);
    if (!writer.Ok()) [[unlikely]] return false;
    EndDirect(writer.Position(), writer.Count());
    return true;
  }

  // The counted array this buffer was decoded from, or null.
  IMultiRefLowLevelByteArray* Source() const { return mSource; }
  // Where the source's bytes start in its backing array (only meaningful
  // while a source is set).
  int32_t SourceBaseOffset() const { return mSource != nullptr ? mSource->Offset() : 0; }

  // The element at position `id` from the head, for inspection.
  const BufferElement& At(int32_t id) const {
    if (mStreaming) const_cast<MemoryBuffer*>(this)->Materialize();
    return mElements.At(id);
  }

  // Whether the buffer still keeps its byte form (nothing has read it back).
  bool Streaming() const { return mStreaming; }

  // The buffer behind an IMemoryBuffer when it is one of ours, else null.
  static MemoryBuffer* TryCast(IMemoryBuffer* buffer) {
    if (buffer == nullptr) return nullptr;
    const std::type_info& type = typeid(*buffer);
    if (type == *sSelfHoldingType || type == typeid(MemoryBuffer)) return static_cast<MemoryBuffer*>(buffer);
    return dynamic_cast<MemoryBuffer*>(buffer);
  }

 private:
  // The byte form: its bytes lie in mStream[mStreamHead, mStreamTail), with
  // room left in front for headers. Past the tail at least StreamSlack bytes
  // stay free, so a scalar is stored as a whole word.
  static constexpr uint32_t StreamHeadroom = 32;
  static constexpr uint32_t StreamSlack = 9;
  // A byte form past this many bytes turns into elements. Large messages
  // (a sync frame of a busy tick) stay bytes: as elements they would be
  // built element by element and written element by element again.
  static constexpr uint32_t StreamLimit = 1u << 20;
  // The byte form's storage a cleared buffer keeps; a larger one is given
  // back (pooled buffers are reused).
  static constexpr size_t KeptStreamCapacity = 2 * KeptCopyCapacity + StreamHeadroom + StreamSlack;

  // A pushed array's bytes, which belong in the byte form at mPos.
  struct Hole {
    uint32_t mPos;
    uint32_t mOffset;
    uint32_t mCount;
    std::vector<uint8_t>* mArray;
    // Whether the array still holds the bytes (it may have shrunk).
    bool Fits() const { return ByteRange::Fits(mOffset, mCount, ByteRange::LengthOf(mArray)); }
  };

  void StreamScalar(uint8_t type, uint64_t value, bool before) {
    const uint32_t length = 1 + static_cast<uint32_t>(ElementDetail::PAYLOADS.mBytes[type]);
    if constexpr (std::endian::native == std::endian::little) {
      if (!before) {
        if (mStream.size() - mStreamTail >= StreamSlack + length) {
          uint8_t* p = mStream.data() + mStreamTail;
          p[0] = type;
          std::memcpy(p + 1, &value, 8);
          mStreamTail += length;
          ++mStreamCount;
          return;
        }
      } else if (mStreamHead >= length) {
        uint8_t* p = mStream.data() + mStreamHead - length;
        p[0] = type;
        std::memcpy(p + 1, &value, length - 1);
        mStreamHead -= length;
        ++mStreamCount;
        return;
      }
    }
    StreamScalarSlow(type, value, before);
  }
  // Empty, with the headroom in front when there is storage.
  void ResetStream() { mStreamHead = mStreamTail = mStream.empty() ? 0 : StreamHeadroom; }
  // Storage for an empty byte form, its headroom kept.
  void ReserveStream();
  // Takes the bytes a direct writer put up to `end` (`count` elements).
  void EndDirect(size_t end, int32_t count);
  // AppendDirect on a buffer of elements: written into a byte form of its
  // own, then pushed element by element (arrays copied).
  bool AppendDirectAsElements(void (*write)(void*, CountingByteFormWriter&), void* context);
  void StreamScalarSlow(uint8_t type, uint64_t value, bool before);
  void StreamArray(const ByteArraySegment& bytes, bool before);
  // An Array element over `count` bytes; false, with nothing written, when
  // the byte form cannot take it.
  bool StreamBlock(const uint8_t* bytes, uint32_t count, bool before);
  // False, with nothing taken, when the holder cannot be written now.
  bool StreamBuffer(IMemoryBufferHolder* holder, bool before);
  // The byte form's storage made `size` bytes large, its bytes kept.
  void GrowStream(size_t size);
  // `length` bytes claimed at the head or the tail; null past StreamLimit.
  uint8_t* StreamClaim(uint32_t length, bool before);
  // Appends the byte form of `count` elements.
  // Appends the byte form of `count` elements at `bytes` (an index into
  // `from`) with its holes.
  void StreamAppend(const std::vector<uint8_t>& from, uint32_t bytes, uint32_t length, int32_t count,
                    const Hole* holes, size_t holeCount);
  ByteArraySegment StreamBytes(uint32_t from, uint32_t to) const {
    return ByteArraySegment(const_cast<std::vector<uint8_t>*>(&mStream), static_cast<int32_t>(from),
                            static_cast<int32_t>(to - from));
  }
  bool WriteStreamWithHoles(ByteArraySink& sink) const;
  // Turns the byte form into elements (nested buffers keep theirs).
  [[gnu::noinline]] void Materialize();

  template <class TBytes>
  bool Decode(const TBytes& data, IMultiRefLowLevelByteArray* source);
  int32_t CountSize() const;
  // The head of a buffer that is not empty; built in the caller's place.
  BufferElement TakeHead() {
    BufferElement element = mElements.PopUnchecked();
    mSizeStale = true;
    if (element.OwnsObject()) {  // the popper owns it now
      --mOwnedCount;
      mOwned.Remove(element.OwnedObject());
    }
    return element;
  }
  // Straight into the sink's array through a cursor; elements the cursor
  // does not handle go through the sink.
  struct ArrayCursor;
  bool WriteToArraySink(ByteArraySink& sink) const;
  bool WriteElements(ArrayCursor& cursor) const;

  static const std::type_info* const sSelfHoldingType;  // MemoryBufferAsHolder
  static std::atomic<int64_t> mIdCounter;
  const IDLong<IMemoryBuffer> mId;
  bool mStreaming = true;
  uint32_t mStreamHead = 0;
  uint32_t mStreamTail = 0;
  int32_t mStreamCount = 0;
  std::vector<uint8_t> mStream;
  std::vector<Hole> mHoles;  // in the order of their places
  uint32_t mHoleBytes = 0;
  Detail::ElementRing mElements;
  IMultiRefLowLevelByteArray* mSource = nullptr;
  // The bytes of PushArrayCopy, which its Array elements point into; made
  // on the first copy and kept for reuse. While it holds bytes it is one of
  // the owned objects, so that Clear empties it without a test of its own.
  class CopyStore final : public IReleasable {
   public:
    std::vector<uint8_t> mBytes;
    // Empties the store; a large one gives its storage back.
    void Release() override;
  };
  std::unique_ptr<CopyStore> mCopies;
  // Every element's size, nested buffers counted as 4; recounted by Size
  // after pops and decoding, which do not keep it.
  mutable int64_t mFlatSize = 0;
  mutable int32_t mNestedCount = 0;
  mutable bool mSizeStale = false;
  int32_t mOwnedCount = 0;  // elements holding a reference Clear gives up

  // A few objects of the elements, so that Size and Clear need not walk
  // every element to find them; past the capacity they walk.
  template <class T>
  struct Tracked {
    static constexpr int32_t Capacity = 4;
    T* mItems[Capacity] = {};
    int32_t mCount = 0;  // -1: more than Capacity were added

    bool Known() const { return mCount >= 0; }
    void Reset() { mCount = 0; }
    void Add(T* item) {
      if (mCount < 0) return;
      if (mCount < Capacity) {
        mItems[mCount++] = item;
      } else {
        mCount = -1;
      }
    }
    void Remove(T* item) {
      for (int32_t i = 0; i < mCount; ++i) {
        if (mItems[i] == item) {
          mItems[i] = mItems[--mCount];
          return;
        }
      }
    }
  };
  Tracked<IReleasable> mOwned;              // every owned object, when Known
  mutable Tracked<IMemoryBufferHolder> mNested;  // every nested holder, while the size is kept
};

class Ext_IMemoryBuffer {
 public:
  // "Buffer#{id}[{Count}/{Size}]": the size-only text form for logs, which
  // leaves the payload out ("null" without a buffer).
  static std::string SizeText(const IMemoryBuffer* buffer);
  // The byte form in a new array of exactly Size bytes; nullopt when it
  // cannot be written.
  static std::optional<std::vector<uint8_t>> ToArray(const IMemoryBuffer& buffer);
};

inline IReleasable* BufferElement::OwnedObject() const {
  return Kind() == ObjectKind::Holder ? static_cast<IReleasable*>(mHolder) : static_cast<IReleasable*>(mMultiRef);
}

template <class TSink>
bool BufferElement::WriteNested(IMemoryBufferHolder* holder, TSink& sink) {
  if (holder == nullptr) return false;
  IMemoryBuffer* nested = holder->ShowBufferUnsafe();
  if (nested == nullptr) return false;
  const int32_t size = nested->Size();
  if (size < 0 || !PushLength(sink, static_cast<uint32_t>(size))) return false;
  if (const MemoryBuffer* ours = MemoryBuffer::TryCast(nested)) return ours->TryWriteToSink(sink);
  return nested->TryWriteTo(sink);
}

}  // namespace Shared::Buffer
