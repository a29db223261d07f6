#pragma once

// The trusted side's replay layers. The writer stands between the trusted
// world and its live transport and appends one trusted tick record per
// logic tick (the tick's command blocks, the connects since the previous
// record, a check number from the shared random generator and, in
// full-state mode, a snapshot of the world). The reader feeds a parsed log
// back to a fresh world tick by tick and checks that it stays in step; the
// read wrapper puts it in front of a live transport so that the world sees
// only recorded input.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "battle/common/replay/ReplayLog.h"
#include "battle/common/tick/ILogWriter.h"
#include "battle/common/tick/TrustedSideTransport.h"
#include "battle/trusted/entities/IServerWorld.h"
#include "core/Event.h"
#include "serializer/binary/IBinarySerializer.h"
#include "serializer/factory/ModelFactory.h"

namespace Serializer::Extensions::Pool {
class DataWriterWithPool;
}

namespace Shared::Battle::Trusted {


class ReplayHelper {
 public:
  // The check number's exclusive upper bound.
  static constexpr int32_t RANDOM_CHECK_BOUND = 1000000;

  // Told where each part of a snapshot starts: an entity ("unit 12
  // (Mossling)", "dispatch 40", "the tick head"), each of its components
  // in the main stream and its position in the extra stream. The fields
  // inside come through the writers' field marks.
  class IStateMarks {
   public:
    virtual void Entity(std::string record) = 0;
    virtual void Component(std::string name) = 0;
    virtual void Position(std::string name) = 0;

   protected:
    ~IStateMarks() = default;
  };

  // The world's snapshot as two streams walked side by side: the tick id and
  // span, then every unit and every dispatch of the selector in order, its
  // full component state into `mainWriter` and its position component into
  // `extraWriter`. Given verifying writers over the recorded streams, the
  // same walk checks the components and the positions.
  static void WriteWorldState(Serializer::IBinarySerializer& mainWriter, Serializer::IBinarySerializer& extraWriter,
                              IServerWorld& provider, IStateMarks* marks = nullptr);
  // Reads the position stream back into the world's units and dispatches,
  // in the snapshot's order.
  static void RestorePositions(Serializer::IBinarySerializer& positions, IServerWorld& provider);
};

// The first thing of a replay that the replaying world did not reproduce.
struct ReplayMismatch {
  // The trusted tick record, counted from 1.
  int32_t Tick = 0;
  // What differs: an entity ("unit 12 (Mossling)"), "the tick head",
  // "the world state", "the random check", "the tick time".
  std::string Record;
  // The value: "wrong short value at byte 37 of its state".
  std::string Field;

  std::string ToString() const;
};

class ReplayWriterTransport final : public Common::TrustedSideTransportWrapped {
 public:
  // Neither is owned; both outlive the transport. Its own connect handlers
  // are subscribed first, before the world's.
  ReplayWriterTransport(Common::ILogWriter& dataWriter, Common::ITrustedSideTransport& transport);
  ~ReplayWriterTransport() override;

  // The recorded world, once it is built.
  void Init(IServerWorld& provider) { mProvider = &provider; }
  // Told the main snapshot stream of every recorded tick (full-state
  // writers only), as it goes into the record.
  using StateObserver = std::function<void(const uint8_t* data, int32_t size)>;
  void ObserveState(StateObserver observer) { mStateObserver = std::move(observer); }
  void Connect(PlayerRole role) { mConnectsInfo.emplace_back(role, false); }
  void Disconnect(PlayerRole role) { mConnectsInfo.emplace_back(role, true); }

  // Writes the tick's record and returns the live commands unchanged.
  List<Common::ClientInfo>* ExtractClientsCommands(TimeSpan tickSpan) override;
  // The snapshot streams as two byte arrays.
  static void WriteWorldState(IServerWorld& provider, Serializer::IBinarySerializer& writer);
  // The wrapped transport, then the log writer.
  void Close() override;
  void* QueryImplementator(std::type_index type) override;

 private:
  Common::ILogWriter& mDataWriter;
  IServerWorld* mProvider = nullptr;
  StateObserver mStateObserver;
  std::vector<Common::ConnectInfo> mConnectsInfo;
  Serializer::ModelFactory mFactory;
  // The tick's record and its two snapshot streams, rewound every tick so
  // that their buffers are reused.
  std::unique_ptr<Serializer::Extensions::Pool::DataWriterWithPool> mRecord;
  std::unique_ptr<Serializer::Extensions::Pool::DataWriterWithPool> mMain;
  std::unique_ptr<Serializer::Extensions::Pool::DataWriterWithPool> mExtra;
  ConnectEvent::Subscription mOwnConnect = 0;
  ConnectEvent::Subscription mOwnDisconnect = 0;
};

class ReplayReader {
 public:
  using RoleEvent = Shared::Event<PlayerRole>;

  // The log is not owned and outlives the reader; its records are consumed.
  explicit ReplayReader(Common::ReplayLog& replay) : mReplay(replay) {}
  void Init(IServerWorld& world) { mWorld = &world; }
  // Told the replaying world's own main snapshot stream of every checked
  // tick: the same bytes the writer saw while the replay holds.
  void ObserveState(ReplayWriterTransport::StateObserver observer) { mStateObserver = std::move(observer); }

  RoleEvent& Connect() { return mConnect; }
  RoleEvent& Disconnect() { return mDisconnect; }

  // Raises the connects and disconnects of the next record, in order.
  void PrepareForTick();
  // The next record's blocks (the caller frees the list), after the
  // snapshot check, the random check and the time check; the record is
  // consumed. Raises Shared::InvalidOperationException when no trusted tick
  // record is left, or when the reader has no world.
  List<Common::ClientInfo>* ExtractClientsCommands(Time time);
  void Close();
  bool IsClosed() const { return mIsClosed; }
  Common::ReplayLog& Replay() const { return mReplay; }
  // The first mismatch of the records read so far; none while every check
  // held. Checks go on after it (the world keeps its recorded positions),
  // but only the first is kept.
  const std::optional<ReplayMismatch>& FirstMismatch() const { return mFirstMismatch; }
  // The trusted tick records read so far.
  int32_t TicksRead() const { return mTicksRead; }

 private:
  void VerifyState(const Common::TickInfo& tick);
  void Mismatch(std::string record, std::string field);

  Common::ReplayLog& mReplay;
  ReplayWriterTransport::StateObserver mStateObserver;
  std::optional<ReplayMismatch> mFirstMismatch;
  int32_t mTicksRead = 0;
  IServerWorld* mWorld = nullptr;
  bool mIsClosed = false;
  RoleEvent mConnect;
  RoleEvent mDisconnect;
};

class ReplayReadTransportWrapper final : public Common::TrustedSideTransportWrapped {
 public:
  // The log and the live transport outlive the wrapper.
  ReplayReadTransportWrapper(Common::ReplayLog& replay, PlayerRole clientRole,
                             Common::ITrustedSideTransport& trustedSideTransport);
  ~ReplayReadTransportWrapper() override;

  // The replaying world; the reader's recorded connects reach the world's
  // handlers from now on.
  void Init(IServerWorld& provider);
  // Live connects and disconnects never reach the world.
  void FireConnect(PlayerRole) override {}
  void FireDisconnect(PlayerRole) override {}
  bool IsSharedTransport() const override { return false; }
  void PrepareForTick(IWorld& world) override;
  // The live blocks are drained and released; the recorded ones returned.
  List<Common::ClientInfo>* ExtractClientsCommands(TimeSpan tickSpan) override;
  void Close() override;
  void* QueryImplementator(std::type_index type) override;

  ReplayReader& Reader() { return mReplayReader; }
  Common::ReplayLog& Replay() const { return mReplayReader.Replay(); }
  PlayerRole ObserveRole() const { return mObserveRole; }

 private:
  ReplayReader mReplayReader;
  PlayerRole mObserveRole;
  ReplayReader::RoleEvent::Subscription mConnectBinding = 0;
  ReplayReader::RoleEvent::Subscription mDisconnectBinding = 0;
};

}  // namespace Shared::Battle::Trusted
