#pragma once

// One peer's end of call replication: it owns the peer's context tree and
// the two writers its calls are recorded into, packs them into one sync
// frame per tick (the sizes list as a nested buffer, then the records) and
// applies the frames of the other peers, mapping their context ids to its
// own contexts.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "battle/common/sync/SyncContext.h"
#include "core/buffer/MemoryBufferPools.h"
#include "core/collections/HashDictionary.h"
#include "core/diag/Diagnostics.h"

namespace Shared::LogicSynchronizer {

class StatisticsCollector {
 public:
  struct SizeData {
    int32_t Size = 0;
    int32_t Count = 0;
    SizeData Add(int32_t size) const {
      return SizeData{static_cast<int32_t>(static_cast<uint32_t>(Size) + static_cast<uint32_t>(size)), Count + 1};
    }
  };

  StatisticsCollector();
  void InformAboutIncoming(const ISyncContextCtl<>& context, StreamId streamId, int32_t size);
  // One line per entry, largest size first: "{Size}:{Count} {key}".
  std::string Flush();

 private:
  void AddIncoming(const std::string& key, int32_t size);

  HashDictionary<std::string, SizeData> mTable;
  std::vector<std::pair<std::string, SizeData>> mList;
};

// Walks a frame without changing it: the first element is the sizes list
// of UInt16 elements, the records match it one for one (a remove record
// has no size) and end with the frame. False names no record: a frame that
// fails is refused whole.
bool CheckSyncFrameStructure(const Buffer::MemoryBuffer& frame);

template <class TRootKey>
class Synchronizer final : public ISyncStreamWriter {
 public:
  using RootContext = SyncContext<VoidKey, TRootKey>;

  Synchronizer(IDSource<ISyncContextCtl<>>& contextIdSource, Serializer::IDataStructFactory& factory,
               Buffer::IMemoryBufferPool* bufferPool, bool collectStatistics)
      : mContextIdSource(contextIdSource),
        mBufferPool(bufferPool),
        mStreamsReader(factory, nullptr),
        mSizesReader(factory, nullptr),
        mStreamsWriter(Buffer::BufferWriter(Buffer::MemoryBufferPoolExt::Allocate(bufferPool)), factory),
        mSizesWriter(Buffer::BufferWriter(Buffer::MemoryBufferPoolExt::Allocate(bufferPool)), factory) {
    // A frame goes out at the end of the tick, after the byte arrays of the
    // calls it recorded are gone: it holds copies, never views of them.
    mStreamsWriter.Writer.SetCopiesArrays(true);
    if (collectStatistics) mStatCollector = std::make_unique<StatisticsCollector>();
    mRoot = std::make_unique<RootContext>(SyncContextId(-1), nullptr, this, VoidKey(), "root");
    mContexts.Set(SyncContextId(-1), mRoot.get());
  }
  Synchronizer(const Synchronizer&) = delete;
  Synchronizer& operator=(const Synchronizer&) = delete;
  ~Synchronizer() override { Free(); }

  RootContext* GetRootContext() const { return mRoot.get(); }

  // Everything recorded since the last flush; the caller owns the one
  // reference.
  Buffer::IMemoryBufferHolder* FlushSyncFrame() {
    Buffer::IMemoryBufferHolder* records = mStreamsWriter.Writer.ExtractBuffer();
    mStreamsWriter.Writer.SetBuffer(Buffer::MemoryBufferPoolExt::Allocate(mBufferPool));
    Buffer::IMemoryBufferHolder* sizes = mSizesWriter.Writer.ExtractBuffer();
    mSizesWriter.Writer.SetBuffer(Buffer::MemoryBufferPoolExt::Allocate(mBufferPool));
    records->ShowBufferUnsafe()->PushBuffer(sizes, true);
    return records;
  }

  // Takes over the caller's reference and releases it before returning,
  // also when it raises. A frame whose structure is broken is refused whole
  // ("Wrong sync frame"); a call that cannot be replayed stops the frame
  // with "Synchronization error!", the records before it staying applied.
  // `sender`: the role of the peer that recorded the frame, which the
  // replays read as ApplyingRole.
  void ApplySyncFrame(Buffer::IMemoryBufferHolder* frame,
                      std::optional<Battle::Common::PlayerRole> sender = std::nullopt) {
    if (frame == nullptr) return;
    Buffer::IMemoryBufferHolder* sizes = nullptr;
    mApplyingRole = sender;
    struct Cleanup {
      Synchronizer* self;
      Buffer::IMemoryBufferHolder* frame;
      Buffer::IMemoryBufferHolder*& sizes;
      ~Cleanup() {
        self->mApplyingRole.reset();
        self->mStreamsReader.Reader.SetBuffer(nullptr);
        self->mSizesReader.Reader.SetBuffer(nullptr);
        if (sizes != nullptr) sizes->Release();
        frame->Release();
      }
    } cleanup{this, frame, sizes};

    Buffer::IMemoryBuffer* buffer = frame->ShowBufferUnsafe();
    const Buffer::MemoryBuffer* ours = Buffer::MemoryBuffer::TryCast(buffer);
    if (ours == nullptr || !CheckSyncFrameStructure(*ours)) {
      Log::e("Wrong sync frame {0}", Buffer::Ext_IMemoryBuffer::SizeText(buffer));
      throw SynchronizationException("Wrong sync frame");
    }
    mStreamsReader.Reader.SetBuffer(buffer);
    sizes = mStreamsReader.Reader.ReadBuffer();
    mSizesReader.Reader.SetBuffer(sizes->ShowBufferUnsafe());
    ApplyRecords();
    DBG_ASSERT(mSizesReader.Reader.Count() == 0);
  }

  // While a frame is applied: the role of the peer that sent it, when the
  // caller named one; none otherwise.
  const std::optional<Battle::Common::PlayerRole>& ApplyingRole() const { return mApplyingRole; }

  // The statistics text, or none when they are off.
  std::optional<std::string> FlushStatistics() {
    if (!mStatCollector) return std::nullopt;
    return mStatCollector->Flush();
  }

  // Ends the tree without announcing anything; what was recorded and not
  // flushed is dropped.
  void Free() {
    if (mRoot) {
      mRoot->Free();
      mRoot.reset();
    }
    mContexts.Clear();
    mStreamsReader.Reader.SetBuffer(nullptr);
    mSizesReader.Reader.SetBuffer(nullptr);
    mStreamsWriter.Writer.SetBuffer(nullptr);
    mSizesWriter.Writer.SetBuffer(nullptr);
  }

  BufferDataWriter& Writer() override { return mStreamsWriter; }
  BufferDataWriter& SizesWriter() override { return mSizesWriter; }
  SyncContextId NewContextId() override { return SyncContextId(mContextIdSource.GenNewId()); }
  void ContextDropped(ISyncContextCtl<>* context) override {
    const auto it = mMappedIds.find(context);
    if (it == mMappedIds.end()) return;
    for (const SyncContextId id : it->second) mContexts.Remove(id);
    mMappedIds.erase(it);
  }

  // Other peers' ids this peer maps (the root included).
  int32_t MappedContextCount() const { return mContexts.Count(); }

 private:
  void ApplyRecords() {
    Buffer::BufferReader& records = mStreamsReader.Reader;
    while (records.Count() > 0) {
      const SyncContextId contextId = SyncContextId::DeserializeFrom(records.ReadInt32());
      const StreamId streamId = StreamIdExtensions::ReadStreamId(mStreamsReader);
      if (streamId == SynchronizerConsts::RemoveContextStreamId) {
        Unmap(contextId);
        continue;
      }
      const int32_t size = mSizesReader.ReadUInt16();
      ISyncContextCtl<>* const* found = mContexts.TryGet(contextId);
      ISyncContextCtl<>* context = found != nullptr ? *found : nullptr;
      if (context == nullptr || !context->IsValid()) {
        records.SkipElements(size);
        continue;
      }
      const int32_t left = records.Count() - size;
      if (streamId == SynchronizerConsts::AddContextStreamId) {
        const SyncContextId newId = SyncContextId::DeserializeFrom(records.ReadInt32());
        ISyncContextCtl<>* child = context->SubContextAdded(mStreamsReader);
        if (records.Count() != left) throw SynchronizationException("Synchronization error!");
        if (child == nullptr) continue;
        if (mContexts.ContainsKey(newId)) {
          // The first mapping stays; the rest of the frame still applies.
          Log::e("Duplicate sync context id {0} announced for {1}", newId.SerializeTo(), child->Name());
          continue;
        }
        mContexts.Add(newId, child);
        mMappedIds[child].push_back(newId);
        continue;
      }
      if (mStatCollector) mStatCollector->InformAboutIncoming(*context, streamId, size);
      if (!context->ApplyStream(streamId, mStreamsReader)) throw SynchronizationException("Synchronization error!");
      if (records.Count() != left) {
        Log::e("Sync record on {0} stream {1} was not read as recorded", context->Name(), streamId.Id);
        throw SynchronizationException("Synchronization error!");
      }
    }
  }

  void Unmap(SyncContextId id) {
    ISyncContextCtl<>* context = nullptr;
    if (!mContexts.Remove(id, context) || context == nullptr) return;
    const auto it = mMappedIds.find(context);
    if (it == mMappedIds.end()) return;
    std::vector<SyncContextId>& ids = it->second;
    ids.erase(std::remove(ids.begin(), ids.end(), id), ids.end());
    if (ids.empty()) mMappedIds.erase(it);
  }

  IDSource<ISyncContextCtl<>>& mContextIdSource;
  Buffer::IMemoryBufferPool* mBufferPool;
  std::unique_ptr<RootContext> mRoot;
  std::unique_ptr<StatisticsCollector> mStatCollector;
  HashDictionary<SyncContextId, ISyncContextCtl<>*> mContexts;
  // The ids each mapped context is known under, so that a context that
  // goes is unmapped at once (lookups only).
  std::unordered_map<ISyncContextCtl<>*, std::vector<SyncContextId>> mMappedIds;
  BufferDataReader mStreamsReader;
  BufferDataReader mSizesReader;
  BufferDataWriter mStreamsWriter;
  BufferDataWriter mSizesWriter;
  std::optional<Battle::Common::PlayerRole> mApplyingRole;
};

}  // namespace Shared::LogicSynchronizer
