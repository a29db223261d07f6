#pragma once

// The peer synchronizer: carries sync frames between the world and the
// relay. Outgoing frames are stamped with this peer's dependency vector;
// incoming ones wait in one pipe per sending role until this peer has
// applied everything their sender had applied, which gives the peers a
// causal order of replicated calls without lockstep.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

#include "battle/common/descriptions/BattleTopology.h"
#include "battle/common/sync/Interpolator.h"
#include "core/Event.h"
#include "core/buffer/MemoryBufferPools.h"
#include "core/collections/QueueWithValve.h"
#include "core/collections/TinyDictionary.h"
#include "core/time/Time.h"
#include "serializer/factory/ModelFactory.h"

namespace Shared::LogicSynchronizer {

using Battle::Common::PlayerRole;

// A peer vector that cannot be read: names the field ("mRole", "count",
// "role" or "gen").
class DependencyVectorException : public std::runtime_error {
 public:
  explicit DependencyVectorException(const std::string& field) : std::runtime_error(field) {}
};

template <class TRole>
class DependencyVector {
 public:
  explicit DependencyVector(TRole role = TRole()) : mRole(role) { mGenerations.SetItem(role, 0); }

  TRole Role() const { return mRole; }
  void IncDependency() { mGenerations.SetItem(mRole, GetGeneration(mRole) + 1); }
  int32_t GetGeneration(TRole role) const {
    const int32_t* g = mGenerations.TryGet(role);
    return g != nullptr ? *g : 0;
  }
  int32_t Count() const { return mGenerations.Count(); }

  // Every entry of `other` but its owner's is covered here.
  bool ContainsDependencies(const DependencyVector& other) const {
    for (int32_t i = 0; i < other.mGenerations.Count(); ++i) {
      const auto& entry = other.mGenerations.EntryAt(i);
      if (entry.Key == other.mRole) continue;
      if (GetGeneration(entry.Key) < entry.Value) return false;
    }
    return true;
  }

  void CombineWith(const DependencyVector& other);

  // In front of the buffer: the entries (generation, then role, last entry
  // innermost), the count, then the owner; the buffer then starts with the
  // owner, the count and the entries in reverse order.
  void WriteTo(Buffer::IMemoryBuffer& dst) const {
    for (int32_t i = 0; i < mGenerations.Count(); ++i) {
      const auto& entry = mGenerations.EntryAt(i);
      dst.PushInt32(entry.Value, true);
      dst.PushByte(entry.Key.ConvertTo(), true);
    }
    dst.PushByte(static_cast<uint8_t>(mGenerations.Count()), true);
    dst.PushByte(mRole.ConvertTo(), true);
  }

  // Pops the vector off the buffer's front.
  void ReadFrom(Buffer::IMemoryBuffer& src) {
    mRole = PopRole(src, "mRole");
    const int32_t count = PopByte(src, "count");
    mGenerations.Clear();
    for (int32_t i = 0; i < count; ++i) {
      const TRole role = PopRole(src, "role");
      Buffer::BufferElement gen = src.PopFirst();
      int32_t value = 0;
      if (gen.Type() != Buffer::BufferElementType::Int32) {
        gen.Clear();
        throw DependencyVectorException("gen");
      }
      gen.AsInt32(value);
      mGenerations.SetItem(role, value);
    }
  }

 private:
  static int32_t PopByte(Buffer::IMemoryBuffer& src, const char* field) {
    Buffer::BufferElement element = src.PopFirst();
    if (element.Type() != Buffer::BufferElementType::Byte) {
      element.Clear();
      throw DependencyVectorException(field);
    }
    uint8_t value = 0;
    element.AsByte(value);
    return value;
  }
  static TRole PopRole(Buffer::IMemoryBuffer& src, const char* field) {
    TRole role;
    role.ConvertFrom(static_cast<uint8_t>(PopByte(src, field)));
    return role;
  }

  TinyDictionary<TRole, int32_t> mGenerations;
  TRole mRole;
};

extern template class DependencyVector<PlayerRole>;

}  // namespace Shared::LogicSynchronizer

namespace Shared::Battle::Trusted {

using LogicSynchronizer::DependencyVector;

class IP2PSynchronizer {
 public:
  virtual ~IP2PSynchronizer() = default;
  // The length of the role's released frames not yet extracted.
  virtual DeltaTime GetInterpolationBuffer(PlayerRole role) const = 0;
  // The logic time the role's extracted frames cover, each frame a tick of
  // its sender: while a frame of the role is applied, the end of the
  // sender's tick that recorded it (zero before the role's first frame).
  virtual Time GetAppliedTime(PlayerRole role) const = 0;
  virtual std::unique_ptr<Serializer::IDataStructFactory> ConstructModelFactory() = 0;
  // Takes the flushed frame over.
  virtual void Send(Buffer::IMemoryBufferHolder* buffer) = 0;
  virtual void PrepareMessagesForApply(DeltaTime dt) = 0;
  // The next released frame (the caller owns it), or null; `sender`, when
  // given, gets the role of the peer that sent it (the replays of its calls
  // are judged by that role's ownership).
  virtual Buffer::IMemoryBufferHolder* ExtractNextMessage(PlayerRole* sender = nullptr) = 0;
  virtual Buffer::IMemoryBufferPool* BufferPool() const = 0;
};

// The model table of sync frames: 83 rows by name, each filled by the layer
// that owns the model. A row nobody filled fails the read of its index.
class P2PSyncModels {
 public:
  static constexpr int32_t Count = 83;
  static const char* const Names[Count];
  // False, with an error, for a row of another name or one filled already.
  static bool Register(int32_t index, const char* name, std::unique_ptr<Serializer::IModelConstructor> constructor);
  static bool IsRegistered(int32_t index);
  // The factory over the table: a model's index is its row.
  static std::unique_ptr<Serializer::ModelWrapperFactory> ConstructModelFactory();
  // Empties the rows (tests).
  static void ResetForTests();
};

class P2PSynchronizer : public IP2PSynchronizer {
 public:
  // Frames one sender may have waiting before its pipe is closed.
  static constexpr int32_t DefaultMaxQueuedFrames = 2400;

  struct SyncMessage {
    PlayerRole Role;
    DeltaTime Length;
    Buffer::IMemoryBufferHolder* Buffer = nullptr;
  };

  class IMessagesPipe {
   public:
    virtual ~IMessagesPipe() = default;
    virtual std::optional<DeltaTime> TryExtract(DependencyVector<PlayerRole>& selfVector,
                                                Buffer::IMemoryBufferHolder*& data) = 0;
    virtual void PushData(Buffer::IMemoryBufferHolder* data, DeltaTime length) = 0;
    virtual void Destroy() = 0;
  };

  class MessagesPipe : public IMessagesPipe {
   public:
    MessagesPipe(PlayerRole role, int32_t maxQueued);
    void Destroy() override;
    std::optional<DeltaTime> TryExtract(DependencyVector<PlayerRole>& selfVector,
                                        Buffer::IMemoryBufferHolder*& data) override;
    void PushData(Buffer::IMemoryBufferHolder* data, DeltaTime length) override;
    std::optional<DeltaTime> Peak() const;
    int32_t GetSelfRemoteGeneration() const { return mSelfRemoteGeneration; }
    bool IsClosed() const { return mBuffer.IsClosed(); }
    int32_t QueuedCount() const { return mBuffer.Count(); }

   protected:
    // Closes the pipe for good: its frames and every later one released.
    void Close(const std::string& reason);

    PlayerRole mRole;
    QueueWithValve<std::pair<Buffer::IMemoryBufferHolder*, DeltaTime>> mBuffer;
    DependencyVector<PlayerRole> mHeadVector;
    int32_t mSelfRemoteGeneration = 0;
    bool mIsHead = false;
    int32_t mMaxQueued;
  };

  P2PSynchronizer(PlayerRole selfRole, Buffer::IMemoryBufferPool* bufferPool);
  ~P2PSynchronizer() override;
  P2PSynchronizer(const P2PSynchronizer&) = delete;
  P2PSynchronizer& operator=(const P2PSynchronizer&) = delete;

  std::unique_ptr<Serializer::IDataStructFactory> ConstructModelFactory() override;
  void Send(Buffer::IMemoryBufferHolder* buffer) override;
  Buffer::IMemoryBufferHolder* ExtractNextMessage(PlayerRole* sender = nullptr) override;
  Buffer::IMemoryBufferPool* BufferPool() const override { return mBufferPool; }
  DeltaTime GetInterpolationBuffer(PlayerRole role) const override;
  Time GetAppliedTime(PlayerRole role) const override;
  void PrepareMessagesForApply(DeltaTime dt) override;

  // A frame of `playerRole` from the relay; taken over.
  void OnReceived(PlayerRole playerRole, Buffer::IMemoryBufferHolder* buffer, DeltaTime length);
  // The listener takes each outgoing frame over.
  Event<Buffer::IMemoryBufferHolder*> Broadcasted;
  void Destroy();

  const DependencyVector<PlayerRole>& SelfVector() const { return mSelfVector; }
  // Applies to pipes built from now on.
  void SetMaxQueuedFrames(int32_t count) { mMaxQueuedFrames = count; }
  IMessagesPipe* Pipe(PlayerRole role) const;

 protected:
  virtual IMessagesPipe* BuildMessagePipe(PlayerRole role);
  // One release pass over the pipes in map order; the frames released.
  int32_t ReleasePass();

  TinyDictionary<PlayerRole, IMessagesPipe*> mSyncData;
  DependencyVector<PlayerRole> mSelfVector;
  TinyDictionary<PlayerRole, DeltaTime> mMessagesForApplySumLen;
  TinyDictionary<PlayerRole, DeltaTime> mExtractedSumLen;
  QueueWithValve<SyncMessage> mMessagesForApply;
  Buffer::IMemoryBufferPool* mBufferPool;
  int32_t mMaxQueuedFrames = DefaultMaxQueuedFrames;
  bool mDestroyed = false;
};

class P2PSynchronizerInterpolated final : public P2PSynchronizer {
 public:
  static constexpr int32_t PlayerMaxBufferMs = 1100;
  static constexpr int32_t HeadlessMaxBufferMs = 700;

  class MessagesPipeInterpolated final : public MessagesPipe {
   public:
    MessagesPipeInterpolated(PlayerRole role, int32_t maxQueued, DeltaTime maxBuffer)
        : MessagesPipe(role, maxQueued), mInterpolator(role, maxBuffer.MilliSeconds()) {}
    void PushData(Buffer::IMemoryBufferHolder* data, DeltaTime length) override;
    std::optional<DeltaTime> TryExtract(DependencyVector<PlayerRole>& selfVector,
                                        Buffer::IMemoryBufferHolder*& data) override;
    void MoveTime(DeltaTime dt) { mInterpolator.MoveInterpolation(dt); }
    void FinalizeTick();
    DeltaTime GetInterpolationBuffer() const { return mInterpolator.GetInterpolationBuffer(); }
    const Interpolator& GetInterpolator() const { return mInterpolator; }

   private:
    Interpolator mInterpolator;
  };

  P2PSynchronizerInterpolated(PlayerRole selfRole, Buffer::IMemoryBufferPool* bufferPool, DeltaTime maxBuffer)
      : P2PSynchronizer(selfRole, bufferPool), mMaxBuffer(maxBuffer) {}

  void PrepareMessagesForApply(DeltaTime dt) override;
  // False with 0 before the role's first frame; else this peer's own
  // generation less the one the sender's last released frame reported.
  bool TryGetInterpolationLag(PlayerRole role, int32_t& lag) const;
  const MessagesPipeInterpolated* InterpolatedPipe(PlayerRole role) const;

 protected:
  IMessagesPipe* BuildMessagePipe(PlayerRole role) override;

 private:
  TinyDictionary<PlayerRole, MessagesPipeInterpolated*> mPipesDict;
  DeltaTime mMaxBuffer;
};

}  // namespace Shared::Battle::Trusted
