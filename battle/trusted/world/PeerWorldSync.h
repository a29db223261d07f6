#pragma once

// What a peer world adds to the trusted world: its synchronizer (context
// ids r + kP), the recording wrappers of the world's services on the root
// (command queue writer 2, casts queue 3, event manager 4, message
// transport 5, the battle's finish 6, the sync check 7,
// the battle's time limit 8, the heroes' ability set states 9, the end of
// the movement chunks of its units in its tick 10), the root's
// four collections (SpawnPoints, SummonSpawnPoints,
// Units, Dispatches, in that order), the dispatch builder on the last and
// the summon spawn point informer on the second.
// The abilities step applies the frames the peer synchronizer released,
// each judged by the role that sent it (the heroes it owns put back to the
// ability set states it sent last before, and the movement chunks of the
// units it owns ended where its tick ended them); the send step writes the owned
// heroes' changed ability set states and hands the tick's frame to the
// peer synchronizer.

#include <cstdint>
#include <memory>

#include "battle/common/sync/P2PSynchronizer.h"
#include "battle/common/sync/Synchronizer.h"
#include "battle/trusted/entities/IServerWorld.h"
#include "battle/trusted/entities/UnitLogicSet.h"
#include "battle/trusted/replication/TrustedWrappers.h"
#include "battle/trusted/world/AbilitySetReplication.h"
#include "battle/trusted/world/ClientDB.h"
#include "battle/trusted/world/SyncCheck.h"
#include "battle/trusted/world/WorldServiceWrappers.h"
#include "core/ids/ID.h"

namespace Shared::Battle::Trusted {

class TrustedLogic;
class IUnitSpawner;
class ISummonSpawnPointBuildInformer;
class WrapperISummonSpawnPointBuildInformer;

class PeerWorldSync {
 public:
  using UnitsContext = LogicSynchronizer::SyncContext<LogicSynchronizer::ByteKey, LogicSynchronizer::IDEntityKey>;

  // `roleIndex` of `players`; `p2p` outlives the world.
  PeerWorldSync(TrustedLogic& world, IP2PSynchronizer& p2p, int32_t roleIndex, int32_t players);
  PeerWorldSync(const PeerWorldSync&) = delete;
  PeerWorldSync& operator=(const PeerWorldSync&) = delete;
  ~PeerWorldSync();

  LogicSynchronizer::Synchronizer<LogicSynchronizer::ByteKey>& Sync() { return *mSync; }
  IP2PSynchronizer& P2P() { return mP2P; }
  // Moves and casts straight to the queue, the rest recorded first.
  CommandWriter& CommandSet() { return *mCommandFilter; }
  ICastsActionQueue& Casts() { return *mCasts; }
  IEventManager& Events() { return *mEvents; }
  IMessageTransport& Messages() { return *mMessages; }
  WrapperIBattleFinish& Finish() { return *mFinish; }
  WrapperISyncCheck& Check() { return *mCheck; }
  WrapperIBattleTimeLimit& TimeLimit() { return *mTimeLimit; }
  WrapperIAbilitySetStates& AbilitySetStates() { return *mAbilitySetStates; }
  // Recorded where the tick ends its units' movement chunks.
  WrapperIChunksEnd& ChunksEnd() { return *mChunksEnd; }
  IDispatchBuilder& Dispatches() { return *mDispatchBuilder; }
  IServerWorld::SpawnPointsContext* SpawnPoints() const { return mSpawnPoints; }
  IServerWorld::SummonSpawnPointsContext* SummonSpawnPoints() const { return mSummonSpawnPoints; }
  ISummonSpawnPointBuildInformer* SummonSpawnPointBuildInformer() const;
  UnitsContext* Units() const { return mUnits; }
  UnitsContext* DispatchesContext() const { return mDispatches; }

  // Abilities step: the frames released for a tick of `tickLength`, applied
  // in order. A frame that fails is logged and dropped; the tick goes on.
  void ApplyReceived(DeltaTime tickLength);
  // Send step: the sync check's record (when on) ends the frame.
  void SendFrame();

 private:
  IP2PSynchronizer& mP2P;
  std::unique_ptr<Serializer::IDataStructFactory> mFactory;
  IDSourceImpl<LogicSynchronizer::ISyncContextCtl<>> mContextIds;
  std::unique_ptr<LogicSynchronizer::Synchronizer<LogicSynchronizer::ByteKey>> mSync;
  std::unique_ptr<WrapperICommandQueueWriter> mCommands;
  std::unique_ptr<WrapperICastsActionQueue> mCasts;
  std::unique_ptr<WrapperIEventManager> mEvents;
  std::unique_ptr<WrapperIMessageTransport> mMessages;
  std::unique_ptr<WrapperIBattleFinish> mFinish;
  std::unique_ptr<WrapperISyncCheck> mCheck;
  std::unique_ptr<WrapperIBattleTimeLimit> mTimeLimit;
  std::unique_ptr<WrapperIAbilitySetStates> mAbilitySetStates;
  std::unique_ptr<WrapperIChunksEnd> mChunksEnd;
  std::unique_ptr<CommandQueueWriterFiltered> mCommandFilter;
  IServerWorld::SpawnPointsContext* mSpawnPoints = nullptr;
  IServerWorld::SummonSpawnPointsContext* mSummonSpawnPoints = nullptr;
  UnitsContext* mUnits = nullptr;
  UnitsContext* mDispatches = nullptr;
  std::unique_ptr<WrapperIDispatchBuilder> mDispatchBuilder;
  std::unique_ptr<WrapperISummonSpawnPointBuildInformer> mSummonInformer;
};

}  // namespace Shared::Battle::Trusted
