#include "core/buffer/MemoryBuffer.h"

#include <exception>
#include <typeinfo>

#include "core/buffer/MemoryBufferHolders.h"
#include "core/text/StringBuilderInstance.h"

namespace Shared::Buffer {

std::atomic<int64_t> MemoryBuffer::mIdCounter{0};

namespace {

// Decoding activations on this thread: a nested buffer decodes inside its
// parent's decoding, so this is the depth of the buffer being decoded.
thread_local int32_t tDecodeDepth = 0;

class DecodeDepthScope {
 public:
  DecodeDepthScope() { ++tDecodeDepth; }
  ~DecodeDepthScope() { --tDecodeDepth; }
  DecodeDepthScope(const DecodeDepthScope&) = delete;
  DecodeDepthScope& operator=(const DecodeDepthScope&) = delete;
  // The top-level buffer is depth 1.
  bool TooDeep() const { return tDecodeDepth > MemoryBuffer::MaxNestingDepth + 1; }
};

}  // namespace

MemoryBuffer::MemoryBuffer()
    : mId(mIdCounter.fetch_add(1, std::memory_order_seq_cst) + 1), mElements(10, true) {}

MemoryBuffer::~MemoryBuffer() { Clear(); }

const std::type_info* const MemoryBuffer::sSelfHoldingType = &typeid(MemoryBufferAsHolder);

std::string MemoryBuffer::ToString() const {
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
  // Only elements that hold a reference need a visit.
  if (mOwnedCount > 0 && mOwned.Known()) {
    for (int32_t i = 0; i < mOwned.mCount; ++i) mOwned.mItems[i]->Release();
  } else {
    for (int32_t i = 0, n = mElements.Count(); i < n && mOwnedCount > 0; ++i) {
      BufferElement* element = mElements.TryAt(i);
      if (element != nullptr && element->OwnsObject()) {
        element->Clear();
        --mOwnedCount;
      }
    }
  }
  mOwnedCount = 0;
  mOwned.Reset();
  mNested.Reset();
  mElements.Clear();
  mFlatSize = 0;
  mNestedCount = 0;
  mSizeStale = false;
  if (mSource != nullptr) {
    IMultiRefLowLevelByteArray* source = mSource;
    mSource = nullptr;
    source->Release();
  }
}

int32_t MemoryBuffer::Size() const {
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
      IMemoryBuffer* nested = mNested.mItems[i]->ShowBufferUnsafe();
      if (nested != nullptr) size += nested->Size();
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

bool MemoryBuffer::TryWriteTo(IByteSink& sink) const {
  // A ByteArraySink behind the interface still takes the direct path.
  if (typeid(sink) == typeid(ByteArraySink)) return TryWriteToSink(static_cast<ByteArraySink&>(sink));
  return TryWriteToSink(sink);
}

template <class TBytes>
bool MemoryBuffer::Decode(const TBytes& data, IMultiRefLowLevelByteArray* source) {
  DecodeDepthScope depth;
  if (depth.TooDeep()) return false;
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
  int64_t pos = start;
  while (pos < end) {
    BufferElement element;
    if (!element.DecodeAt(*array, pos, end, this) || element.Type() == BufferElementType::Unknown) {
      element.Clear();
      return false;
    }
    if (element.OwnsObject()) {
      ++mOwnedCount;
      mOwned.Add(element.OwnedObject());
    }
    mElements.Put(element);
  }
  return true;
}

bool MemoryBuffer::ReadFrom(const ByteArraySegment& data) {
  if (mSource != nullptr || mElements.Count() > 0) Clear();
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
  if (mSource != nullptr || mElements.Count() > 0) Clear();
  bool ok = false;
  try {
    ok = Decode(*data, data);
  } catch (const std::exception&) {
    ok = false;
  }
  if (!ok) Clear();
  return ok;
}

bool MemoryBuffer::CloneFrom(IMemoryBufferHolder* buffer) {
  Clear();
  IMemoryBufferAccessor* accessor = buffer->Acquire()->ExposeAccessorOnce();
  struct DisposeAtEnd {
    IMemoryBufferAccessor* mAccessor;
    ~DisposeAtEnd() { mAccessor->Dispose(); }
  } disposeAtEnd{accessor};
  MemoryBuffer* source = TryCast(accessor->Buffer());
  if (source == nullptr) throw std::bad_cast();
  for (const BufferElement& element : source->mElements) Push(element.Clone(), false);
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
