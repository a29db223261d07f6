#pragma once

// The sync-context tree: one node per replicated object, found on every
// peer by its path of keys. A recorded call is addressed by its context's
// id (private to the peer that made it; announced to the others with the
// key) and a stream id (the registration order of the context's receivers,
// the same on every peer).

#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include "battle/common/sync/SyncKeys.h"
#include "core/Event.h"
#include "core/Exceptions.h"
#include "core/TypeName.h"
#include "core/buffer/MemoryBuffer.h"
#include "core/ids/ID.h"
#include "log/Log.h"

namespace Shared::LogicSynchronizer {

template <class TChildrenKey = void>
class ISyncContextCtl;
template <class TChildKey = void>
class ISyncContextView;
template <class TOwnerKey, class TChildrenKey>
class SyncContext;

using SyncContextId = ID<ISyncContextCtl<>>;

// A stream receiver: replays one recorded call.
class ILogicStream {
 public:
  virtual ~ILogicStream() = default;
  // False when the stream id is none of the receiver's.
  virtual bool Receive(StreamId streamId, BufferDataReader& reader) = 0;
};

// What the contexts of one tree record into: the synchronizer.
class ISyncStreamWriter {
 public:
  virtual ~ISyncStreamWriter() = default;
  virtual BufferDataWriter& Writer() = 0;
  virtual BufferDataWriter& SizesWriter() = 0;
  virtual SyncContextId NewContextId() = 0;
  // A context is being destroyed: whatever refers to it forgets it.
  virtual void ContextDropped(ISyncContextCtl<>* context) = 0;
};

// One open recording. Dispose closes it with its size entry; a session
// dropped without Dispose (an argument write that raised) takes its record
// out of the frame again, so that no peer receives half a call.
class Session {
 public:
  // The most elements one record may hold: its size travels as 16 bits.
  static constexpr int32_t MaxRecordElements = 65535;

  Session(BufferDataWriter& writer, BufferDataWriter& sizesWriter, int32_t start)
      : mWriter(&writer), mSizesWriter(&sizesWriter), mPreCount(writer.Writer.Count()), mStart(start) {}
  Session(Session&& other) noexcept
      : mWriter(std::exchange(other.mWriter, nullptr)),
        mSizesWriter(other.mSizesWriter),
        mPreCount(other.mPreCount),
        mStart(other.mStart) {}
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  Session& operator=(Session&&) = delete;
  ~Session() {
    if (mWriter != nullptr) Cancel();
  }

  BufferDataWriter& Writer() const { return *mWriter; }

  // Appends the record's size; a record of more than MaxRecordElements
  // leaves the frame with an error.
  void Dispose() {
    if (mWriter == nullptr) return;
    const int32_t size = mWriter->Writer.Count() - mPreCount;
    if (size > MaxRecordElements) {
      Cancel();
      mWriter = nullptr;
      Log::e("Sync record of {0} elements is over the limit of {1}", size, MaxRecordElements);
      throw SyncRecordException("Sync record is too long");
    }
    mSizesWriter->AddUInt16(static_cast<uint16_t>(size));
    mWriter = nullptr;
  }

 private:
  // Takes the record back out: the elements before it go round to the
  // tail again, its own are dropped (a failure path, so a walk will do).
  void Cancel() {
    Buffer::MemoryBuffer* buffer = Buffer::MemoryBuffer::TryCast(mWriter->Writer.Buffer());
    if (buffer == nullptr) return;
    const int32_t count = buffer->Count();
    for (int32_t i = 0; i < count; ++i) {
      Buffer::BufferElement element = buffer->PopFirst();
      if (i < mStart) {
        buffer->Push(element, false);
      } else {
        element.Clear();
      }
    }
  }

  BufferDataWriter* mWriter;
  BufferDataWriter* mSizesWriter;
  int32_t mPreCount;
  int32_t mStart;
};

template <>
class ISyncContextView<void> {
 public:
  virtual ~ISyncContextView() = default;
  virtual std::string Name() const = 0;
  virtual std::string GetStreamName(StreamId id) const = 0;
  virtual Event<>::Subscription SubscribeBufferApplied(Event<>::Handler handler) = 0;
  virtual bool UnsubscribeBufferApplied(Event<>::Subscription subscription) = 0;
  virtual StreamId NewDataStream(ILogicStream* logicStream) = 0;
  virtual Session Send(StreamId stream) = 0;
};

template <>
class ISyncContextCtl<void> : public virtual ISyncContextView<> {
 public:
  virtual SyncContextId ID() const = 0;
  virtual bool IsValid() const = 0;
  // The child whose key the reader holds next, or null.
  virtual ISyncContextCtl<>* SubContextAdded(BufferDataReader& reader) = 0;
  virtual bool ApplyStream(StreamId streamId, BufferDataReader& reader) = 0;
  virtual void Free() = 0;
};

template <class TChildrenKey>
class ISyncContextCtl : public virtual ISyncContextCtl<>, public virtual ISyncContextView<> {
 public:
  virtual void RemoveSubContext(const TChildrenKey& key) = 0;
};

template <class TChildKey>
class ISyncContextView : public virtual ISyncContextView<> {
 public:
  virtual SyncContext<TChildKey, VoidKey>* NewSubContext(const TChildKey& id, const std::string& debugName) = 0;
};

template <class TKey>
class ISyncContextViewForWrapper : public virtual ISyncContextView<> {
 public:
  virtual const TKey& Key() const = 0;
};

template <class TKey>
struct SubContextInfo {
  TKey ContextId;
  ISyncContextCtl<>* Context = nullptr;  // owned by the set
};

// The children of one context: insertion order, a removal moves the last
// child into the removed one's place.
template <class TKey>
class SubContextSet {
 public:
  SubContextSet() = default;
  SubContextSet(const SubContextSet&) = delete;
  SubContextSet& operator=(const SubContextSet&) = delete;
  ~SubContextSet() {
    for (SubContextInfo<TKey>& info : mContextList) delete info.Context;
  }

  // Takes ownership; an equal key raises ArgumentException and changes
  // nothing (the context is then still the caller's).
  void Append(const TKey& key, ISyncContextCtl<>* context) {
    if (!mContexts.emplace(key, static_cast<int32_t>(mContextList.size())).second) {
      throw ArgumentException("An item with the same key has already been added. Key: " +
                              SyncKeyTraits<TKey>::ToString(key));
    }
    mContextList.push_back(SubContextInfo<TKey>{key, context});
  }
  // Hands the context back to the caller; null when the key is unknown.
  ISyncContextCtl<>* Remove(const TKey& key) {
    const auto it = mContexts.find(key);
    if (it == mContexts.end()) return nullptr;
    const size_t i = static_cast<size_t>(it->second);
    ISyncContextCtl<>* context = mContextList[i].Context;
    mContexts.erase(it);
    if (i + 1 != mContextList.size()) {
      mContextList[i] = std::move(mContextList.back());
      mContexts[mContextList[i].ContextId] = static_cast<int32_t>(i);
    }
    mContextList.pop_back();
    return context;
  }
  bool TryGet(const TKey& key, ISyncContextCtl<>*& context) const {
    const auto it = mContexts.find(key);
    if (it == mContexts.end()) {
      context = nullptr;
      return false;
    }
    context = mContextList[static_cast<size_t>(it->second)].Context;
    return true;
  }
  const std::vector<SubContextInfo<TKey>>& List() const { return mContextList; }
  auto begin() const { return mContextList.begin(); }
  auto end() const { return mContextList.end(); }

 private:
  // Lookups only; the list keeps the order.
  std::unordered_map<TKey, int32_t, SyncKeyHash<TKey>, SyncKeyEqual<TKey>> mContexts;
  std::vector<SubContextInfo<TKey>> mContextList;
};

template <class TOwnerKey, class TChildrenKey>
class SyncContext final : public virtual ISyncContextViewForWrapper<TOwnerKey>,
                          public virtual ISyncContextView<>,
                          public virtual ISyncContextCtl<TChildrenKey>,
                          public virtual ISyncContextCtl<>,
                          public virtual ISyncContextView<TChildrenKey> {
 public:
  // The most streams of one context: ids 2 to 65535.
  static constexpr int32_t MaxStreams = 65534;

  SyncContext(SyncContextId id, ISyncContextCtl<TOwnerKey>* owner, ISyncStreamWriter* streamWriter,
              TOwnerKey contextKey, std::string debugName)
      : mID(id),
        mOwner(owner),
        mContextKey(std::move(contextKey)),
        mDebugName(std::move(debugName)),
        mStreamWriter(streamWriter) {}
  SyncContext(const SyncContext&) = delete;
  SyncContext& operator=(const SyncContext&) = delete;
  ~SyncContext() override {
    if (mStreamWriter != nullptr) mStreamWriter->ContextDropped(this);
  }

  SyncContextId ID() const override { return mID; }
  const TOwnerKey& Key() const override { return mContextKey; }
  bool IsValid() const override { return mID.IsValid(); }

  std::string Name() const override {
    std::string own = mDebugName.empty() ? std::string() : "[" + mDebugName + "]";
    own += "#" + SyncKeyTraits<TOwnerKey>::ToString(mContextKey);
    if (mOwner == nullptr) return own;
    return mOwner->Name() + "." + own;
  }

  std::string GetStreamName(StreamId id) const override {
    const int32_t index = static_cast<int32_t>(id.Id) - 2;
    if (index < 0 || index >= static_cast<int32_t>(mLogicStreams.size())) return std::string();
    const ILogicStream& stream = *mLogicStreams[static_cast<size_t>(index)];
    return TypeNameOf(typeid(stream));
  }

  Event<>::Subscription SubscribeBufferApplied(Event<>::Handler handler) override {
    return mBufferApplied.Add(std::move(handler));
  }
  bool UnsubscribeBufferApplied(Event<>::Subscription subscription) override {
    return mBufferApplied.Remove(subscription);
  }

  StreamId NewDataStream(ILogicStream* logicStream) override {
    if (static_cast<int32_t>(mLogicStreams.size()) >= MaxStreams) {
      Log::e("Sync context {0} holds {1} streams already", Name(), MaxStreams);
      throw SyncRecordException("Too many sync streams");
    }
    mLogicStreams.push_back(logicStream);
    return StreamId(static_cast<uint16_t>(mLogicStreams.size() + 1));
  }

  Session Send(StreamId stream) override {
    const int32_t index = static_cast<int32_t>(stream.Id) - 2;
    if (index >= static_cast<int32_t>(mLogicStreams.size())) throw std::runtime_error("");
    BufferDataWriter& writer = mStreamWriter->Writer();
    const int32_t start = writer.Writer.Count();
    writer.AddInt32(mID.SerializeTo());
    StreamIdExtensions::AddStreamId(writer, stream);
    return Session(writer, mStreamWriter->SizesWriter(), start);
  }

  template <class TSubContextChildKey>
  SyncContext<TChildrenKey, TSubContextChildKey>* NewSubContext(const TChildrenKey& key, const std::string& debugName) {
    const SyncContextId id = mStreamWriter->NewContextId();
    auto* child = new SyncContext<TChildrenKey, TSubContextChildKey>(id, this, mStreamWriter, key, debugName);
    try {
      mSubContexts.Append(key, child);
    } catch (...) {
      delete child;
      throw;
    }
    try {
      Session session = Send(SynchronizerConsts::AddContextStreamId);
      session.Writer().AddInt32(id.SerializeTo());
      SyncKeyTraits<TChildrenKey>::Write(session.Writer(), key);
      session.Dispose();
    } catch (...) {
      // Not announced: the child goes again.
      delete mSubContexts.Remove(key);
      throw;
    }
    return child;
  }
  SyncContext<TChildrenKey, VoidKey>* NewSubContext(const TChildrenKey& key, const std::string& debugName) override {
    return NewSubContext<VoidKey>(key, debugName);
  }

  void RemoveSubContext(const TChildrenKey& key) override {
    ISyncContextCtl<>* child = mSubContexts.Remove(key);
    if (child == nullptr) return;
    if (IsValid()) {
      BufferDataWriter& writer = mStreamWriter->Writer();
      writer.AddInt32(child->ID().SerializeTo());
      StreamIdExtensions::AddStreamId(writer, SynchronizerConsts::RemoveContextStreamId);
    }
    child->Free();
    delete child;
  }

  // Asks the parent to remove this context (which ends it); nothing for
  // the root.
  void Remove() {
    if (mOwner != nullptr) mOwner->RemoveSubContext(mContextKey);
  }

  template <class TSubContextChildKey>
  bool TryGetContext(const TChildrenKey& key, SyncContext<TChildrenKey, TSubContextChildKey>*& context) const {
    ISyncContextCtl<>* found = nullptr;
    context = nullptr;
    if (!mSubContexts.TryGet(key, found)) return false;
    context = dynamic_cast<SyncContext<TChildrenKey, TSubContextChildKey>*>(found);
    if (context == nullptr) throw InvalidCastException("The sync context is of another type");
    return true;
  }

  void Free() override {
    for (const SubContextInfo<TChildrenKey>& info : mSubContexts) info.Context->Free();
    mID = SyncContextId::Invalid;
  }

  ISyncContextCtl<>* SubContextAdded(BufferDataReader& reader) override {
    TChildrenKey key{};
    SyncKeyTraits<TChildrenKey>::Read(reader, key);
    ISyncContextCtl<>* child = nullptr;
    mSubContexts.TryGet(key, child);
    return child;
  }

  bool ApplyStream(StreamId streamId, BufferDataReader& reader) override {
    const int32_t index = static_cast<int32_t>(streamId.Id) - 2;
    if (index < 0 || index >= static_cast<int32_t>(mLogicStreams.size())) {
      Log::e("Wrong sync buffer ID={0}", streamId.Id);
      return false;
    }
    if (!mLogicStreams[static_cast<size_t>(index)]->Receive(streamId, reader)) return false;
    if (mBufferApplied.Count() > 0) mBufferApplied.Invoke();
    return true;
  }

  const SubContextSet<TChildrenKey>& SubContexts() const { return mSubContexts; }
  int32_t StreamCount() const { return static_cast<int32_t>(mLogicStreams.size()); }

 private:
  SyncContextId mID;
  ISyncContextCtl<TOwnerKey>* mOwner;
  TOwnerKey mContextKey;
  std::string mDebugName;
  ISyncStreamWriter* mStreamWriter;
  std::vector<ILogicStream*> mLogicStreams;
  SubContextSet<TChildrenKey> mSubContexts;
  Event<> mBufferApplied;
};

}  // namespace Shared::LogicSynchronizer
