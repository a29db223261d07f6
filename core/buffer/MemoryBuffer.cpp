#include "core/buffer/MemoryBuffer.h"

#include <bit>
#include <cstring>
#include <exception>
#include <typeinfo>

#include "core/ScopeExit.h"
#include "core/buffer/MemoryBufferHolders.h"
#include "core/buffer/MemoryBufferPools.h"
#include "core/bytes/PooledByteSegments.h"
#include "core/Exceptions.h"
#include "core/text/StringBuilderInstance.h"

namespace Shared::Buffer {

std::atomic<int64_t> MemoryBuffer::mIdCounter{0};

namespace {

std::atomic<int32_t> sMaxElements{MemoryBuffer::DecodeLimits{}.MaxElements};
std::atomic<int32_t> sMaxNestedBuffers{MemoryBuffer::DecodeLimits{}.MaxNestedBuffers};
std::atomic<int32_t> sMaxCountedArrays{MemoryBuffer::DecodeLimits{}.MaxCountedArrays};

// The decoding on this thread: a nested buffer decodes inside its parent's
// decoding, so `depth` is that of the buffer being decoded, and the budget
// is what the top-level decode may still build.
struct DecodeState {
  int32_t depth;
  int32_t nestedLeft;
  int32_t arraysLeft;
  int32_t elementsLeft;
};
constinit thread_local DecodeState tDecode{};

class DecodeScope {
 public:
  DecodeScope() {
    DecodeState& state = tDecode;
    if (state.depth++ == 0) {
      state.nestedLeft = sMaxNestedBuffers.load(std::memory_order_relaxed);
      state.arraysLeft = sMaxCountedArrays.load(std::memory_order_relaxed);
      state.elementsLeft = sMaxElements.load(std::memory_order_relaxed);
    }
  }
  ~DecodeScope() { --tDecode.depth; }
  DecodeScope(const DecodeScope&) = delete;
  DecodeScope& operator=(const DecodeScope&) = delete;
  // The top-level buffer is depth 1.
  bool TooDeep() const { return tDecode.depth > MemoryBuffer::MaxNestingDepth + 1; }
};

// Large byte-form storages that buffers gave back, kept per thread for the
// next buffer whose byte form grows as far: a sync frame of a busy tick is
// built and dropped again and again, and would otherwise allocate (and have
// the system fault in) its storage afresh every time. As the element rings'
// spare storages: a few, plain data that stays usable while the thread's
// other objects are destroyed.
class SpareBytes {
 public:
  static constexpr int32_t MaxKept = 4;

  // The smallest kept storage of at least `atLeast` bytes into `into`
  // (whose old storage is freed); false when none is kept.
  static bool Take(size_t atLeast, std::vector<uint8_t>& into) {
    Slots& slots = sSlots;
    if (slots.Closed) return false;
    int32_t best = -1;
    for (int32_t i = 0; i < MaxKept; ++i) {
      if (slots.Data[i] != nullptr && slots.Data[i]->size() >= atLeast &&
          (best < 0 || slots.Data[i]->size() < slots.Data[best]->size())) {
        best = i;
      }
    }
    if (best < 0) return false;
    into.swap(*slots.Data[best]);
    delete slots.Data[best];
    slots.Data[best] = nullptr;
    return true;
  }
  // Keeps the storage of `from` (left empty) in place of the smallest kept
  // one when it is larger; frees it otherwise.
  static void Give(std::vector<uint8_t>& from) {
    Slots& slots = sSlots;
    if (slots.Closed) {
      std::vector<uint8_t>().swap(from);
      return;
    }
    (void)&sCloser;  // frees what is kept when the thread ends
    int32_t smallest = 0;
    for (int32_t i = 0; i < MaxKept; ++i) {
      if (slots.Data[i] == nullptr) {
        smallest = i;
        break;
      }
      if (slots.Data[i]->size() < slots.Data[smallest]->size()) smallest = i;
    }
    if (slots.Data[smallest] != nullptr && slots.Data[smallest]->size() >= from.size()) {
      std::vector<uint8_t>().swap(from);
      return;
    }
    if (slots.Data[smallest] == nullptr) slots.Data[smallest] = new std::vector<uint8_t>();
    slots.Data[smallest]->swap(from);
    std::vector<uint8_t>().swap(from);
  }

 private:
  struct Slots {
    std::vector<uint8_t>* Data[MaxKept];
    bool Closed;
  };
  struct Closer {
    ~Closer() {
      Slots& slots = sSlots;
      for (int32_t i = 0; i < MaxKept; ++i) {
        delete slots.Data[i];
        slots.Data[i] = nullptr;
      }
      slots.Closed = true;
    }
  };
  static inline thread_local Slots sSlots{};
  static inline thread_local Closer sCloser;
};

// The nested buffers of the process-wide pool are self-holding: such a
// holder is the buffer itself, reached from its type without a virtual call
// (the same object its ShowBufferUnsafe gives); any other goes the long way.
inline const MemoryBuffer* NestedBufferOf(IMemoryBufferHolder* holder) {
  if (typeid(*holder) == typeid(MemoryBufferAsHolder)) {
    return static_cast<const MemoryBufferAsHolder*>(dynamic_cast<const void*>(holder));
  }
  return MemoryBuffer::TryCast(holder->ShowBufferUnsafe());
}

// The same for an owned object: a nested self-holding buffer is released
// through its final type.
inline void ReleaseOwned(IReleasable* owned) {
  if (typeid(*owned) == typeid(MemoryBufferAsHolder)) {
    static_cast<MemoryBufferAsHolder*>(dynamic_cast<void*>(owned))->Release();
  } else {
    owned->Release();
  }
}

}  // namespace

bool MemoryBuffer::NestingAllowed() { return tDecode.depth <= MaxNestingDepth; }

MemoryBuffer::DecodeLimits MemoryBuffer::Limits() {
  DecodeLimits limits;
  limits.MaxElements = sMaxElements.load(std::memory_order_relaxed);
  limits.MaxNestedBuffers = sMaxNestedBuffers.load(std::memory_order_relaxed);
  limits.MaxCountedArrays = sMaxCountedArrays.load(std::memory_order_relaxed);
  return limits;
}

void MemoryBuffer::SetLimits(const DecodeLimits& limits) {
  sMaxElements.store(limits.MaxElements > 0 ? limits.MaxElements : 0, std::memory_order_relaxed);
  sMaxNestedBuffers.store(limits.MaxNestedBuffers > 0 ? limits.MaxNestedBuffers : 0, std::memory_order_relaxed);
  sMaxCountedArrays.store(limits.MaxCountedArrays > 0 ? limits.MaxCountedArrays : 0, std::memory_order_relaxed);
}


MemoryBuffer::MemoryBuffer()
    : mId(mIdCounter.fetch_add(1, std::memory_order_seq_cst) + 1), mElements(InitialCapacity) {}

MemoryBuffer::~MemoryBuffer() { Clear(); }

const std::type_info* const MemoryBuffer::sSelfHoldingType = &typeid(MemoryBufferAsHolder);

std::string MemoryBuffer::ToString() const {
  if (mStreaming) const_cast<MemoryBuffer*>(this)->Materialize();
  auto scope = StringBuilderInstance::Scoped();
  std::string& sb = scope.SB();
  sb += "Buffer#";
  sb += mId.ToString();
  sb += '[';
  sb += std::to_string(Count());
  sb += '/';
  sb += std::to_string(Size());
  sb += "]{";
  bool first = true;
  for (const BufferElement& element : mElements) {
    if (!first) sb += "; ";
    first = false;
    element.WriteTo(sb);
  }
  sb += '}';
  return sb;
}

bool MemoryBuffer::Validate() {
  if (mStreaming) return true;  // every push wrote a valid element
  for (const BufferElement& element : mElements) {
    if (element.TypeData() < 0x10) return false;
    if (element.Type() == BufferElementType::Buffer) {
      IMemoryBufferHolder* holder = element.ObjectHolder();
      if (holder == nullptr || !holder->Validate()) return false;
    }
  }
  return true;
}

void MemoryBuffer::Clear() {
  if (mStreaming) {
    // Nothing but the byte form is held; its storage stays unless a large
    // message grew it.
    if (mStream.size() > KeptStreamCapacity) SpareBytes::Give(mStream);
    ResetStream();
    mStreamCount = 0;
    mHoles.clear();
    mHoleBytes = 0;
    return;
  }
  // Only elements that hold a reference need a visit.
  if (mOwnedCount > 0) {
    if (mOwned.Known()) {
      for (int32_t i = 0; i < mOwned.mCount; ++i) ReleaseOwned(mOwned.mItems[i]);
    } else {
      for (int32_t i = 0, n = mElements.Count(); i < n && mOwnedCount > 0; ++i) {
        BufferElement& element = mElements.Slot(i);
        if (element.OwnsObject()) {
          element.Clear();
          --mOwnedCount;
        }
      }
      // The copies are no element.
      if (mCopies != nullptr) mCopies->Release();
    }
  }
  mOwnedCount = 0;
  mOwned.Reset();
  mNested.Reset();
  if (mElements.Capacity() > KeptCapacity) {
    mElements.ReleaseStorage(InitialCapacity);
  } else {
    mElements.Clear();
  }
  mFlatSize = 0;
  mNestedCount = 0;
  mSizeStale = false;
  mStreaming = true;
  if (mStream.size() > KeptStreamCapacity) SpareBytes::Give(mStream);
  ResetStream();
  mStreamCount = 0;
  if (mSource != nullptr) {
    IMultiRefLowLevelByteArray* source = mSource;
    mSource = nullptr;
    source->Release();
  }
}

int32_t MemoryBuffer::CountSize() const {
  if (mSizeStale) {
    mFlatSize = 0;
    mNestedCount = 0;
    mNested.Reset();
    for (const BufferElement& element : mElements) {
      if (element.Type() == BufferElementType::Buffer) {
        ++mNestedCount;
        mFlatSize += 4;
        if (IMemoryBufferHolder* holder = element.ObjectHolder()) mNested.Add(holder);
      } else {
        mFlatSize += element.Size();
      }
    }
    mSizeStale = false;
  }
  int64_t size = mFlatSize;
  if (mNestedCount > 0 && mNested.Known()) {
    for (int32_t i = 0; i < mNested.mCount; ++i) {
      IMemoryBufferHolder* holder = mNested.mItems[i];
      if (const MemoryBuffer* ours = NestedBufferOf(holder)) {
        size += ours->Size();  // a direct call
      } else if (IMemoryBuffer* nested = holder->ShowBufferUnsafe()) {
        size += nested->Size();
      }
    }
  } else {
    int32_t nested = mNestedCount;
    for (int32_t i = 0, n = mElements.Count(); i < n && nested > 0; ++i) {
      const BufferElement& element = mElements.At(i);
      if (element.Type() == BufferElementType::Buffer) {
        size += element.Size() - 4;
        --nested;
      }
    }
  }
  return size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(size);
}

// Writes straight into the array of a ByteArraySink. The byte form and the
// failures are exactly those of the elements' own writers: whatever is not a
// plain case with room enough goes through them.
struct MemoryBuffer::ArrayCursor {
  ByteArraySink& mSink;
  uint8_t* const mBase;  // the sink's array
  uint8_t* mPos;         // where the next byte goes
  uint8_t* const mEnd;

  // Moves the sink to the cursor, so that the sink can take over.
  void Sync() { mSink.Claim(static_cast<int32_t>(mPos - (mBase + mSink.Position()))); }

  [[gnu::noinline]] bool ThroughSink(const BufferElement& element) {
    Sync();
    const bool ok = element.TryWriteToSink(mSink);
    mPos = mBase + mSink.Position();
    return ok;
  }
};

namespace {

// Where a walk over a buffer's elements stands: the run being written and
// the ring's second run, taken when the first one ends.
struct ElementRuns {
  const BufferElement* mAt;
  const BufferElement* mStop;
  const BufferElement* mNext;
  const BufferElement* mNextStop;
};

constexpr int32_t INLINE_NESTING = 16;

// Short payloads are copied with two overlapping moves instead of a library
// call; every byte stored lies inside [dst, dst + count).
inline void CopySmall(uint8_t* dst, const uint8_t* src, uint32_t count) {
  if (count >= 8 && count <= 16) {
    uint64_t head;
    uint64_t tail;
    std::memcpy(&head, src, 8);
    std::memcpy(&tail, src + count - 8, 8);
    std::memcpy(dst, &head, 8);
    std::memcpy(dst + count - 8, &tail, 8);
  } else if (count > 0) {
    std::memcpy(dst, src, count);
  }
}

}  // namespace

// Nested buffers of ours are walked in the same loop, their parents' places
// kept on a small stack (deeper nesting recurses). The position stays in a
// local: every byte stored may alias the cursor and the elements' fields.
bool MemoryBuffer::WriteElements(ArrayCursor& c) const {
  ElementRuns runs;
  int32_t length = 0;
  runs.mAt = mElements.FirstRun(length);
  runs.mStop = runs.mAt + length;
  runs.mNext = mElements.SecondRun(length);
  runs.mNextStop = runs.mNext + length;
  ElementRuns parents[INLINE_NESTING];
  int32_t depth = 0;

  uint8_t* pos = c.mPos;
  uint8_t* const end = c.mEnd;
  // Positions below this have 9 bytes of room, as much as any scalar takes
  // (none do in a smaller array).
  const uintptr_t roomy = end - c.mBase >= 9 ? reinterpret_cast<uintptr_t>(end - 8) : 0;
  const BufferElement* at = runs.mAt;
  const BufferElement* stop = runs.mStop;
  for (;;) {
    while (at != stop) {
      const BufferElement* const element = at++;
      const uint8_t type = element->TypeData();
      const intptr_t payload = ElementDetail::PAYLOADS.mBytes[type];
      if (payload >= 0 && (reinterpret_cast<uintptr_t>(pos) < roomy || end - pos > payload)) {
        const uint64_t v = element->IntValue();
        pos[0] = type;
        if constexpr (std::endian::native == std::endian::little) {
          switch (payload) {
            case 1: pos[1] = static_cast<uint8_t>(v); break;
            case 2: { const auto x = static_cast<uint16_t>(v); std::memcpy(pos + 1, &x, 2); break; }
            case 4: { const auto x = static_cast<uint32_t>(v); std::memcpy(pos + 1, &x, 4); break; }
            case 8: std::memcpy(pos + 1, &v, 8); break;
            default: break;
          }
        } else {
          for (intptr_t k = 0; k < payload; ++k) pos[1 + k] = static_cast<uint8_t>(v >> (8 * k));
        }
        pos += 1 + payload;
        continue;
      }
      const BufferElementType kind = element->Type();
      if (kind == BufferElementType::Array) {
        const int32_t param = element->InternalParam();
        std::vector<uint8_t>* array = element->ObjectPlainArray();
        if (array != nullptr && param != 0) {
          const uint32_t count = param < 15 ? static_cast<uint32_t>(param - 1) : element->ArraySize();
          const int64_t offset = element->ArrayOffset();
          const int64_t header = param < 15 ? 1 : 4;
          if (count <= static_cast<uint32_t>(BufferElement::MaxEncodedLength) && offset <= INT32_MAX &&
              ByteRange::Fits(offset, count, ByteRange::LengthOf(array)) && end - pos >= header + count) {
            pos[0] = type;
            if (header == 4) {
              pos[1] = static_cast<uint8_t>(count);
              pos[2] = static_cast<uint8_t>(count >> 8);
              pos[3] = static_cast<uint8_t>(count >> 16);
            }
            CopySmall(pos + header, array->data() + offset, count);
            pos += header + count;
            continue;
          }
        }
      } else if (kind == BufferElementType::Buffer) {
        IMemoryBufferHolder* holder = element->ObjectHolder();
        const MemoryBuffer* nested = holder != nullptr ? NestedBufferOf(holder) : nullptr;
        const int32_t size = nested != nullptr ? nested->Size() : -1;
        // A nested byte form goes in whole, or through the sink's checks.
        if (size >= 0 && size <= BufferElement::MaxEncodedLength && end - pos >= 4 &&
            (!nested->mStreaming || (nested->mHoles.empty() && end - pos >= 4 + int64_t(size)))) {
          pos[0] = type;
          pos[1] = static_cast<uint8_t>(size);
          pos[2] = static_cast<uint8_t>(size >> 8);
          pos[3] = static_cast<uint8_t>(size >> 16);
          pos += 4;
          if (nested->mStreaming) {
            if (size > 0) std::memcpy(pos, nested->mStream.data() + nested->mStreamHead, static_cast<size_t>(size));
            pos += size;
            continue;
          }
          if (depth == INLINE_NESTING) {
            c.mPos = pos;
            if (!nested->WriteElements(c)) return false;
            pos = c.mPos;
            continue;
          }
          parents[depth++] = ElementRuns{at, stop, runs.mNext, runs.mNextStop};
          at = nested->mElements.FirstRun(length);
          stop = at + length;
          runs.mNext = nested->mElements.SecondRun(length);
          runs.mNextStop = runs.mNext + length;
          continue;
        }
      }
      c.mPos = pos;
      if (!c.ThroughSink(*element)) return false;
      pos = c.mPos;
    }
    if (runs.mNext != runs.mNextStop) {
      at = runs.mNext;
      stop = runs.mNextStop;
      runs.mNext = runs.mNextStop;
      continue;
    }
    if (depth == 0) break;
    const ElementRuns& parent = parents[--depth];
    at = parent.mAt;
    stop = parent.mStop;
    runs.mNext = parent.mNext;
    runs.mNextStop = parent.mNextStop;
  }
  c.mPos = pos;
  return true;
}

bool MemoryBuffer::WriteToArraySink(ByteArraySink& sink) const {
  if (mStreaming) {
    if (!mHoles.empty()) return WriteStreamWithHoles(sink);
    const uint32_t length = mStreamTail - mStreamHead;
    if (length == 0) return true;
    uint8_t* p = sink.Claim(static_cast<int32_t>(length));
    if (p == nullptr) return false;
    std::memcpy(p, mStream.data() + mStreamHead, length);
    return true;
  }
  std::vector<uint8_t>* bytes = sink.Bytes();
  const int32_t start = sink.Position();
  if (bytes == nullptr || start < 0 || static_cast<size_t>(start) > bytes->size()) {
    for (const BufferElement& element : mElements) {
      if (!element.TryWriteToSink(sink)) return false;
    }
    return true;
  }
  uint8_t* const base = bytes->data();
  ArrayCursor cursor{sink, base, base + start, base + bytes->size()};
  const bool ok = WriteElements(cursor);
  cursor.Sync();
  return ok;
}

bool MemoryBuffer::TryWriteTo(IByteSink& sink) const {
  // A ByteArraySink behind the interface still takes the direct path.
  if (typeid(sink) == typeid(ByteArraySink)) return TryWriteToSink(static_cast<ByteArraySink&>(sink));
  return TryWriteToSink(sink);
}

namespace {

// The little-endian value of a scalar's payload bytes.
inline uint64_t LoadValue(const uint8_t* p, int32_t bytes) {
  if constexpr (std::endian::native == std::endian::little) {
    switch (bytes) {
      case 1: return p[0];
      case 2: { uint16_t x; std::memcpy(&x, p, 2); return x; }
      case 4: { uint32_t x; std::memcpy(&x, p, 4); return x; }
      case 8: { uint64_t x; std::memcpy(&x, p, 8); return x; }
      default: return 0;
    }
  } else {
    uint64_t v = 0;
    for (int32_t i = 0; i < bytes; ++i) v |= uint64_t(p[i]) << (8 * i);
    return v;
  }
}

}  // namespace

template <class TBytes>
bool MemoryBuffer::Decode(const TBytes& data, IMultiRefLowLevelByteArray* source) {
  mStreaming = false;
  DecodeScope scope;
  if (scope.TooDeep()) return false;
  const int32_t count = data.Count();
  if (count <= 0) return true;
  if (!data.IsValid()) return false;
  std::vector<uint8_t>* array = data.Array();
  const int32_t start = data.Offset();
  const int64_t end = int64_t(start) + count;
  if (source != nullptr) {
    source->AddRef();
    mSource = source;
  }
  mSizeStale = true;  // counted when asked
  // Scalars and plain arrays are read here, straight into the ring's free
  // slots; the other kinds, and every failure of theirs, by the element's
  // own decoder. Nothing resizes the array while it is read.
  const uint8_t* const bytes = array->data();
  BufferElement* run = nullptr;  // slots written since the last commit start here
  BufferElement* out = nullptr;
  BufferElement* outEnd = nullptr;
  const auto commit = [&] {
    mElements.Commit(static_cast<uint32_t>(out - run));
    run = out;
  };
  int64_t pos = start;
  while (pos < end) {
    if (out == outEnd) {
      commit();
      // One more element comes: within what the whole decode may build?
      if (mElements.Count() >= tDecode.elementsLeft) return false;
      if (!mElements.Reserve()) return false;  // past the ring's bound
      run = out = mElements.FreeRun(outEnd);
    }
    const uint8_t type = bytes[pos];
    const int32_t payload = ElementDetail::PAYLOADS.mBytes[type];
    if (payload >= 0) {
      // Each size class on its own branch: the next position then follows
      // the predicted branch instead of waiting for the table.
      int64_t next;
      switch (payload) {
        case 0: next = pos + 1; break;
        case 1: next = pos + 2; break;
        case 2: next = pos + 3; break;
        case 4: next = pos + 5; break;
        default: next = pos + 9; break;
      }
      if (next > end || type < 0x10) {  // cut short, or kind Unknown
        commit();
        return false;
      }
      *out++ = BufferElement(type, LoadValue(bytes + pos + 1, payload));
      pos = next;
      continue;
    }
    if ((type >> 4) == static_cast<uint8_t>(BufferElementType::Array)) {
      // A plain array points into the decoded bytes, which the buffer keeps
      // alive through its source (or the caller, for a plain segment).
      const int32_t param = type & BufferElement::MaxParam;
      int64_t from = pos + 1;
      int64_t length = param - 1;
      if (param == BufferElement::MaxParam) {
        if (from + 3 > end) {
          commit();
          return false;
        }
        length = int64_t(bytes[from]) | int64_t(bytes[from + 1]) << 8 | int64_t(bytes[from + 2]) << 16;
        from += 3;
      }
      if (param == 0) {
        *out++ = BufferElement(type, uint64_t(0));
        pos = from;
        continue;
      }
      if (from + length > end) {
        commit();
        return false;
      }
      *out++ = BufferElement(type, (static_cast<uint64_t>(static_cast<uint32_t>(from)) << 32) | static_cast<uint32_t>(length),
                             array);
      pos = from + length;
      continue;
    }
    // The other kinds build objects: a nested buffer, or a view of a counted
    // array (all but A0 and A1, which hold no bytes). They may throw: what
    // was written is the ring's first.
    commit();
    if ((type >> 4) == static_cast<uint8_t>(BufferElementType::Buffer)) {
      if (--tDecode.nestedLeft < 0) return false;
    } else if ((type & BufferElement::MaxParam) > 1 && --tDecode.arraysLeft < 0) {
      return false;
    }
    BufferElement element;
    int64_t at = pos;
    const bool decoded = element.DecodeAt(*array, at, end, this);
    pos = at;
    if (!decoded || element.Type() == BufferElementType::Unknown) {
      element.Clear();
      return false;
    }
    if (element.OwnsObject()) {
      ++mOwnedCount;
      mOwned.Add(element.OwnedObject());
    }
    *out++ = element;
  }
  commit();
  // Runs between the checks above may have gone past the budget.
  DecodeState& state = tDecode;
  state.elementsLeft -= mElements.Count();
  return state.elementsLeft >= 0;
}

bool MemoryBuffer::ReadFrom(const ByteArraySegment& data) {
  if (mSource != nullptr || Count() > 0 || mStreamTail != mStreamHead) Clear();
  bool ok = false;
  try {
    ok = Decode(data, nullptr);
  } catch (const std::exception&) {
    ok = false;
  }
  if (!ok) Clear();
  return ok;
}

bool MemoryBuffer::ReadFrom(IMultiRefLowLevelByteArray* data) {
  if (data == nullptr) {
    Clear();
    return false;
  }
  // A plain segment behind the interface is not a source.
  if (typeid(*data) == typeid(ByteArraySegmentRef)) return ReadFrom(static_cast<ByteArraySegmentRef*>(data)->Segment());
  if (mSource != nullptr || Count() > 0 || mStreamTail != mStreamHead) Clear();
  bool ok = false;
  try {
    ok = Decode(*data, data);
  } catch (const std::exception&) {
    ok = false;
  }
  if (!ok) Clear();
  return ok;
}

uint8_t* MemoryBuffer::StreamClaim(uint32_t length, bool before) {
  const uint32_t used = mStreamTail - mStreamHead;
  // The storage never grows past the limit, so the inline pushes stop at it.
  if (uint64_t(used) + length > StreamLimit) return nullptr;
  const size_t most = size_t(StreamLimit) * 2 + StreamHeadroom + StreamSlack;
  if (before) {
    if (mStreamHead < length) {
      // Room in front again: the bytes move behind a fresh headroom.
      const uint32_t head = length + StreamHeadroom + used / 2;
      const size_t need = size_t(head) + used + StreamSlack;
      if (mStream.size() < need) {
        std::vector<uint8_t> grown;
        const size_t size = std::min(most, std::max<size_t>({need, mStream.size() * 2, 256}));
        if (size <= KeptStreamCapacity || !SpareBytes::Take(size, grown)) grown.resize(size);
        if (used > 0) std::memcpy(grown.data() + head, mStream.data() + mStreamHead, used);
        if (mStream.size() > KeptStreamCapacity) SpareBytes::Give(mStream);
        mStream.swap(grown);
      } else if (used > 0) {
        std::memmove(mStream.data() + head, mStream.data() + mStreamHead, used);
      }
      for (Hole& hole : mHoles) hole.mPos = hole.mPos - mStreamHead + head;
      mStreamHead = head;
      mStreamTail = head + used;
    }
    mStreamHead -= length;
    return mStream.data() + mStreamHead;
  }
  const size_t need = size_t(mStreamTail) + length + StreamSlack;
  if (mStream.size() < need) GrowStream(std::min(most, std::max<size_t>({need, mStream.size() * 2, 256})));
  uint8_t* p = mStream.data() + mStreamTail;
  mStreamTail += length;
  return p;
}

void MemoryBuffer::GrowStream(size_t size) {
  // A large one comes from the spare storages when one is kept, the bytes
  // so far copied over.
  std::vector<uint8_t> grown;
  if (size > KeptStreamCapacity && SpareBytes::Take(size, grown)) {
    if (mStreamTail > 0) std::memcpy(grown.data(), mStream.data(), mStreamTail);
    if (mStream.size() > KeptStreamCapacity) SpareBytes::Give(mStream);
    mStream.swap(grown);
    return;
  }
  mStream.resize(size);
}

void MemoryBuffer::ReserveStream() {
  mStream.resize(256);
  ResetStream();
}

bool MemoryBuffer::AppendDirectAsElements(void (*write)(void*, CountingByteFormWriter&), void* context) {
  MemoryBufferAsHolder* scratch = ConcurrentUsageMemoryBufferPool::Instance()->AllocateSelfHolding();
  ScopeExit release([scratch] { scratch->Release(); });
  if (!scratch->AppendDirect([&](CountingByteFormWriter& w) { write(context, w); })) return false;
  while (scratch->Count() > 0) {
    BufferElement element = scratch->PopFirst();
    // A plain array points into the scratch buffer's bytes, which go.
    if (element.Type() == BufferElementType::Array && element.ObjectPlainArray() != nullptr) {
      ByteArraySegment bytes;
      element.AsArray(bytes);
      PushArrayCopy(bytes.Count() > 0 ? bytes.Array()->data() + bytes.Offset() : nullptr, bytes.Count(), false);
    } else {
      Push(element, false);
    }
  }
  return true;
}

void MemoryBuffer::PushScalarElement(uint8_t type, uint64_t value, bool before) {
  PushScalar(BufferElement(type, value), before);
}

void MemoryBuffer::StreamScalarSlow(uint8_t type, uint64_t value, bool before) {
  const uint32_t payload = static_cast<uint32_t>(ElementDetail::PAYLOADS.mBytes[type]);
  uint8_t* p = StreamClaim(1 + payload, before);
  if (p == nullptr) {
    Materialize();
    PushScalar(BufferElement(type, value), before);
    return;
  }
  p[0] = type;
  for (uint32_t i = 0; i < payload; ++i) p[1 + i] = static_cast<uint8_t>(value >> (8 * i));
  ++mStreamCount;
}

namespace {

inline void StoreLength(uint8_t* p, uint32_t length) {
  p[0] = static_cast<uint8_t>(length);
  p[1] = static_cast<uint8_t>(length >> 8);
  p[2] = static_cast<uint8_t>(length >> 16);
}

}  // namespace

void MemoryBuffer::StreamArray(const ByteArraySegment& bytes, bool before) {
  const BufferElement element(bytes);
  const uint32_t count = static_cast<uint32_t>(bytes.Count());
  // An array the element's writer would refuse stays an element, and fails
  // when written as it does.
  if (bytes.IsValid() && count <= static_cast<uint32_t>(BufferElement::MaxEncodedLength)) {
    const uint32_t header = element.InternalParam() < BufferElement::MaxParam ? 1 : 4;
    if (uint8_t* p = StreamClaim(header, before)) {
      p[0] = element.TypeData();
      if (header == 4) StoreLength(p + 1, count);
      if (count > 0) {
        // Written field by field in place: a copy of a whole record just
        // built would wait for its stores.
        Hole& hole = before ? *mHoles.emplace(mHoles.begin()) : mHoles.emplace_back();
        hole.mPos = static_cast<uint32_t>(p - mStream.data()) + header;
        hole.mOffset = static_cast<uint32_t>(bytes.Offset());
        hole.mCount = count;
        hole.mArray = bytes.Array();
        mHoleBytes += count;
      }
      ++mStreamCount;
      return;
    }
  } else if (!bytes.IsValid()) {  // the element without an array: its type byte alone
    if (uint8_t* p = StreamClaim(1, before)) {
      p[0] = element.TypeData();
      ++mStreamCount;
      return;
    }
  }
  Materialize();
  Push(element, before);
}

bool MemoryBuffer::StreamBlock(const uint8_t* bytes, uint32_t count, bool before) {
  // The Array element's form: short lengths in the type byte, longer ones
  // in three bytes after it.
  if (count > static_cast<uint32_t>(BufferElement::MaxEncodedLength)) return false;
  const uint32_t header = count < 14 ? 1 : 4;
  uint8_t* p = StreamClaim(header + count, before);
  if (p == nullptr) return false;
  p[0] = BufferElement::BuildTypeData(BufferElementType::Array, count < 14 ? static_cast<int32_t>(count) + 1 : 15);
  if (header == 4) StoreLength(p + 1, count);
  if (count > 0) std::memcpy(p + header, bytes, count);
  ++mStreamCount;
  return true;
}

namespace {

// Short runs (most of a message's pieces) without a call into the library:
// two overlapping fixed-size moves cover any length up to twice their size.
inline void CopyShort(uint8_t* to, const uint8_t* from, uint32_t count) {
  if (count >= 8) {
    if (count > 16) {
      std::memcpy(to, from, count);
      return;
    }
    uint64_t a, b;
    std::memcpy(&a, from, 8);
    std::memcpy(&b, from + count - 8, 8);
    std::memcpy(to, &a, 8);
    std::memcpy(to + count - 8, &b, 8);
  } else if (count >= 4) {
    uint32_t a, b;
    std::memcpy(&a, from, 4);
    std::memcpy(&b, from + count - 4, 4);
    std::memcpy(to, &a, 4);
    std::memcpy(to + count - 4, &b, 4);
  } else {
    for (uint32_t i = 0; i < count; ++i) to[i] = from[i];
  }
}

}  // namespace

bool MemoryBuffer::StreamBuffer(IMemoryBufferHolder* holder, bool before) {
  // Only a pooled buffer of ours that nobody else holds can be written now:
  // no one may push to it after this, and its reference ends here.
  if (holder == nullptr || typeid(*holder) != typeid(MemoryBufferAsHolder)) return false;
  auto* nested = static_cast<MemoryBufferAsHolder*>(dynamic_cast<void*>(holder));
  if (nested == this || !nested->mStreaming || nested->RefCount() != 1) return false;
  const uint32_t stream = nested->mStreamTail - nested->mStreamHead;
  const uint64_t size = uint64_t(stream) + nested->mHoleBytes;
  if (size > static_cast<uint64_t>(BufferElement::MaxEncodedLength)) return false;
  uint8_t* p = StreamClaim(4 + stream, before);
  if (p == nullptr) return false;
  p[0] = BufferElement::BuildTypeData(BufferElementType::Buffer, 0);
  StoreLength(p + 1, static_cast<uint32_t>(size));
  CopyShort(p + 4, nested->mStream.data() + nested->mStreamHead, stream);
  if (!nested->mHoles.empty()) {
    const uint32_t base = static_cast<uint32_t>(p - mStream.data()) + 4;
    const auto at = before ? mHoles.begin() : mHoles.end();
    const auto first = mHoles.insert(at, nested->mHoles.begin(), nested->mHoles.end());
    for (auto it = first, stop = first + static_cast<std::ptrdiff_t>(nested->mHoles.size()); it != stop; ++it) {
      it->mPos = it->mPos - nested->mStreamHead + base;
    }
    mHoleBytes += nested->mHoleBytes;
  }
  ++mStreamCount;
  nested->Release();
  return true;
}

void MemoryBuffer::StreamAppend(const std::vector<uint8_t>& from, uint32_t bytes, uint32_t length, int32_t count,
                                const Hole* holes, size_t holeCount) {
  uint8_t* p = StreamClaim(length, false);
  if (p == nullptr) throw ArgumentOutOfRangeException("length");  // a byte form larger than a byte form can be
  if (length > 0) std::memcpy(p, from.data() + bytes, length);
  const uint32_t base = static_cast<uint32_t>(p - mStream.data());
  for (size_t i = 0; i < holeCount; ++i) {
    Hole hole = holes[i];
    hole.mPos = hole.mPos - bytes + base;
    mHoles.push_back(hole);
    mHoleBytes += hole.mCount;
  }
  mStreamCount += count;
}

bool MemoryBuffer::WriteStreamWithHoles(ByteArraySink& sink) const {
  bool fit = true;
  for (const Hole& hole : mHoles) fit = fit && hole.Fits();
  if (!fit) {
    // Piece by piece, up to the array that shrank under its element.
    uint32_t at = mStreamHead;
    const auto copy = [&](const uint8_t* bytes, uint32_t count) {
      if (count == 0) return true;
      uint8_t* p = sink.Claim(static_cast<int32_t>(count));
      if (p == nullptr) return false;
      std::memcpy(p, bytes, count);
      return true;
    };
    for (const Hole& hole : mHoles) {
      if (!copy(mStream.data() + at, hole.mPos - at)) return false;
      if (!hole.Fits() || !copy(hole.mArray->data() + hole.mOffset, hole.mCount)) return false;
      at = hole.mPos;
    }
    return copy(mStream.data() + at, mStreamTail - at);
  }
  // One claim for the whole byte form, then the pieces in order.
  uint8_t* p = sink.Claim(static_cast<int32_t>(mStreamTail - mStreamHead + mHoleBytes));
  if (p == nullptr) return false;
  uint32_t at = mStreamHead;
  for (const Hole& hole : mHoles) {
    CopyShort(p, mStream.data() + at, hole.mPos - at);
    p += hole.mPos - at;
    CopyShort(p, hole.mArray->data() + hole.mOffset, hole.mCount);
    p += hole.mCount;
    at = hole.mPos;
  }
  CopyShort(p, mStream.data() + at, mStreamTail - at);
  return true;
}

namespace {

inline uint32_t ReadLength(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16; }

}  // namespace

// The byte-form bytes of the element at `pos` (only scalars, arrays and
// nested byte forms are streamed), moving `hole` past the holes inside it.
template <class THole>
static uint32_t StreamedSpan(const uint8_t* data, uint32_t pos, const THole* holes, size_t holeCount, size_t& hole) {
  const uint8_t* p = data + pos;
  const uint8_t type = p[0];
  const int32_t payload = ElementDetail::PAYLOADS.mBytes[type];
  if (payload >= 0) return 1 + static_cast<uint32_t>(payload);
  if ((type >> 4) == static_cast<uint8_t>(BufferElementType::Buffer)) {
    // Its length counts the bytes of its holes, which are not here.
    uint32_t end = pos + 4 + ReadLength(p + 1);
    while (hole < holeCount && holes[hole].mPos <= end) end -= holes[hole++].mCount;
    return end - pos;
  }
  const uint32_t param = type & BufferElement::MaxParam;
  if (param == 0) return 1;
  const uint32_t header = param < static_cast<uint32_t>(BufferElement::MaxParam) ? 1 : 4;
  if (hole < holeCount && holes[hole].mPos == pos + header) {
    ++hole;
    return header;
  }
  return header + (header == 1 ? param - 1 : ReadLength(p + 1));
}

void MemoryBuffer::EndDirect(size_t end, int32_t count) {
  mStreamTail = static_cast<uint32_t>(end);
  mStreamCount += count;
  // Past the limit a byte form turns into elements, as pushes do it.
  if (mStreamTail - mStreamHead > StreamLimit) Materialize();
}

void MemoryBuffer::Materialize() {
  if (!mStreaming) return;
  mStreaming = false;
  const uint32_t head = mStreamHead;
  const uint32_t tail = mStreamTail;
  mStreamCount = 0;
  std::vector<Hole> holes;
  holes.swap(mHoles);
  mHoleBytes = 0;
  if (head == tail) {
    ResetStream();
    mHoles.swap(holes);
    mHoles.clear();
    return;
  }
  // Arrays copied in point into the copies from now on, which Clear empties.
  if (mCopies == nullptr) mCopies = std::make_unique<CopyStore>();
  std::vector<uint8_t>& store = mCopies->mBytes;
  uint32_t from = head;
  if (store.empty()) {
    store.swap(mStream);
    ++mOwnedCount;
    mOwned.Add(mCopies.get());
  } else {
    from = static_cast<uint32_t>(store.size());
    store.insert(store.end(), mStream.begin() + head, mStream.begin() + tail);
    for (Hole& hole : holes) hole.mPos = hole.mPos - head + from;
  }
  const uint32_t end = from + (tail - head);
  ConcurrentUsageMemoryBufferPool* pool = nullptr;
  size_t hole = 0;
  for (uint32_t pos = from; pos < end;) {
    const uint8_t* p = store.data() + pos;
    const uint8_t type = p[0];
    const size_t firstHole = hole;
    const uint32_t size = StreamedSpan(store.data(), pos, holes.data(), holes.size(), hole);
    const int32_t payload = ElementDetail::PAYLOADS.mBytes[type];
    if (payload >= 0) {
      uint64_t value = 0;
      for (int32_t i = 0; i < payload; ++i) value |= uint64_t(p[1 + i]) << (8 * i);
      mElements.Put(BufferElement(type, value));
    } else if ((type >> 4) == static_cast<uint8_t>(BufferElementType::Buffer)) {
      // The nested buffer keeps its byte form, in a buffer of its own.
      if (pool == nullptr) pool = ConcurrentUsageMemoryBufferPool::Instance();
      MemoryBufferAsHolder* nested = pool->AllocateSelfHolding();
      int32_t count = 0;
      for (uint32_t at = pos + 4, inner = static_cast<uint32_t>(firstHole); at < pos + size; ++count) {
        size_t next = inner;
        at += StreamedSpan(store.data(), at, holes.data(), holes.size(), next);
        inner = static_cast<uint32_t>(next);
      }
      nested->StreamAppend(store, pos + 4, size - 4, count, holes.data() + firstHole, hole - firstHole);
      const BufferElement element(type, 0, static_cast<IMemoryBufferHolder*>(nested));
      ++mOwnedCount;
      mOwned.Add(element.OwnedObject());
      mElements.Put(element);
    } else {
      const uint32_t param = type & BufferElement::MaxParam;
      const uint32_t header = param < static_cast<uint32_t>(BufferElement::MaxParam) ? 1 : 4;
      if (param == 0) {
        mElements.Put(BufferElement(type, uint64_t(0)));
      } else if ((type >> 4) == static_cast<uint8_t>(BufferElementType::AbstractArray)) {
        // Written in place by a direct writer: popped, a counted array may
        // outlive the buffer, so it gets a copy of its own.
        const uint32_t count = size - header;
        IMultiRefByteArray* array =
            count == 0 ? static_cast<IMultiRefByteArray*>(EmptyByteArray::Instance())
                       : CollectableByteArraySegmentWrapper::CopyOf(
                             ByteArraySegment(&store, static_cast<int32_t>(pos + header), static_cast<int32_t>(count)));
        const BufferElement element(type, uint64_t(count), array);
        if (element.OwnsObject()) {
          ++mOwnedCount;
          mOwned.Add(element.OwnedObject());
        }
        mElements.Put(element);
      } else if (hole > firstHole) {  // the caller's array, as pushed
        const Hole& array = holes[firstHole];
        mElements.Put(BufferElement(type, (uint64_t(array.mOffset) << 32) | array.mCount, array.mArray));
      } else {
        mElements.Put(BufferElement(type, (uint64_t(pos + header) << 32) | (size - header), &store));
      }
    }
    pos += size;
  }
  mSizeStale = true;  // counted when asked
  ResetStream();
  holes.clear();
  mHoles.swap(holes);  // the storage stays for the next byte form
}

void MemoryBuffer::CopyStore::Release() {
  if (mBytes.capacity() > KeptCopyCapacity) {
    std::vector<uint8_t>().swap(mBytes);
  } else {
    mBytes.clear();
  }
}

void MemoryBuffer::PushArrayCopy(const uint8_t* bytes, int32_t count, bool before) {
  if (count < 0 || (bytes == nullptr && count > 0)) throw ArgumentOutOfRangeException("count");
  if (mStreaming) {  // the byte form is a copy already
    if (StreamBlock(bytes, static_cast<uint32_t>(count), before)) return;
    Materialize();
  }
  if (mCopies == nullptr) mCopies = std::make_unique<CopyStore>();
  std::vector<uint8_t>& store = mCopies->mBytes;
  const size_t at = store.size();
  if (at + size_t(count) > size_t(INT32_MAX)) throw ArgumentOutOfRangeException("count");
  if (count > 0) {
    if (at == 0) {  // from now on Clear empties it
      ++mOwnedCount;
      mOwned.Add(mCopies.get());
    }
    store.insert(store.end(), bytes, bytes + count);
  }
  Push(BufferElement(ByteArraySegment(&store, static_cast<int32_t>(at), count)), before);
}

bool MemoryBuffer::CloneFrom(IMemoryBufferHolder* buffer) {
  Clear();
  IMemoryBufferAccessor* accessor = buffer->Acquire()->ExposeAccessorOnce();
  ScopeExit dispose([accessor] { accessor->Dispose(); });
  MemoryBuffer* source = TryCast(accessor->Buffer());
  if (source == nullptr) throw std::bad_cast();
  if (source->mStreaming) {  // the copy of a byte form is its bytes
    StreamAppend(source->mStream, source->mStreamHead, source->mStreamTail - source->mStreamHead,
                 source->mStreamCount, source->mHoles.data(), source->mHoles.size());
    return true;
  }
  // Elements over the source's copies point into a copy of our own: the
  // source may be cleared first.
  std::vector<uint8_t>* const sourceCopies = source->mCopies != nullptr ? &source->mCopies->mBytes : nullptr;
  if (sourceCopies != nullptr && !sourceCopies->empty()) {
    if (mCopies == nullptr) mCopies = std::make_unique<CopyStore>();
    mCopies->mBytes = *sourceCopies;
    ++mOwnedCount;
    mOwned.Add(mCopies.get());
  }
  for (const BufferElement& element : source->mElements) {
    BufferElement copy = element.Clone();
    if (sourceCopies != nullptr && copy.ObjectPlainArray() == sourceCopies) {
      copy = BufferElement(copy.TypeData(), copy.IntValue(), &mCopies->mBytes);
    }
    Push(copy, false);
  }
  if (source->mSource != nullptr) {
    source->mSource->AddRef();
    mSource = source->mSource;
  }
  return true;
}

std::optional<std::vector<uint8_t>> Ext_IMemoryBuffer::ToArray(const IMemoryBuffer& buffer) {
  std::vector<uint8_t> array(static_cast<size_t>(buffer.Size()));
  ByteArraySink& sink = ByteArraySink::ThreadInstance(array, 0);
  bool ok;
  if (const MemoryBuffer* ours = MemoryBuffer::TryCast(const_cast<IMemoryBuffer*>(&buffer))) {
    ok = ours->TryWriteToSink(sink);
  } else {
    ok = buffer.TryWriteTo(sink);
  }
  if (!ok) return std::nullopt;
  return array;
}

}  // namespace Shared::Buffer

namespace Shared::Buffer {

std::string Ext_IMemoryBuffer::SizeText(const IMemoryBuffer* buffer) {
  if (buffer == nullptr) return "null";
  std::string text = "Buffer#";
  text += buffer->BufferId().ToString();
  text += '[';
  text += std::to_string(buffer->Count());
  text += '/';
  text += std::to_string(buffer->Size());
  text += ']';
  return text;
}

}  // namespace Shared::Buffer
