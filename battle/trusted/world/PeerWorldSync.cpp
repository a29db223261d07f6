#include "battle/trusted/world/PeerWorldSync.h"

#include <exception>
#include <optional>

#include "battle/trusted/impacts/SummonSpawnPointBuildInformer.h"
#include "battle/trusted/world/TrustedLogic.h"
#include "log/Log.h"

namespace Shared::Battle::Trusted {

using LogicSynchronizer::ByteKey;
using LogicSynchronizer::IDEntityKey;
using LogicSynchronizer::IDKey;

PeerWorldSync::PeerWorldSync(TrustedLogic& world, IP2PSynchronizer& p2p, int32_t roleIndex, int32_t players)
    : mP2P(p2p), mFactory(p2p.ConstructModelFactory()), mContextIds(roleIndex, players) {
  mSync = std::make_unique<LogicSynchronizer::Synchronizer<ByteKey>>(mContextIds, *mFactory, p2p.BufferPool(), false);
  auto* root = mSync->GetRootContext();
  const auto sender = [this]() -> std::optional<PlayerRole> { return mSync->ApplyingRole(); };
  // The root's streams, in the order every peer registers them.
  mCommands = std::make_unique<WrapperICommandQueueWriter>(world, root, &world.CommandQueueWriter(), sender);
  mCasts = std::make_unique<WrapperICastsActionQueue>(world, root, &world.CastsActionQueue(), sender, &p2p);
  mEvents = std::make_unique<WrapperIEventManager>(root, &world.EventManager());
  mMessages = std::make_unique<WrapperIMessageTransport>(root, static_cast<IMessageTransport*>(&world));
  mFinish = std::make_unique<WrapperIBattleFinish>(world, root, sender);
  mCheck = std::make_unique<WrapperISyncCheck>(world, root, sender);
  mTimeLimit = std::make_unique<WrapperIBattleTimeLimit>(world, root, sender);
  mAbilitySetStates = std::make_unique<WrapperIAbilitySetStates>(world, root, sender);
  mChunksEnd = std::make_unique<WrapperIChunksEnd>(world, root, sender);
  mCommandFilter = std::make_unique<CommandQueueWriterFiltered>(*mCommands, world.CommandQueueWriter());
  mSpawnPoints = root->NewSubContext<IDKey<IUnitSpawner>>(ByteKey(2), "SpawnPoints");
  mSummonSpawnPoints = root->NewSubContext<LogicSynchronizer::CausePtr>(ByteKey(3), "SummonSpawnPoints");
  mUnits = root->NewSubContext<IDEntityKey>(ByteKey(0), "Units");
  mDispatches = root->NewSubContext<IDEntityKey>(ByteKey(1), "Dispatches");
  mDispatchBuilder = std::make_unique<WrapperIDispatchBuilder>(world, mDispatches, &p2p);
  mSummonInformer = std::make_unique<WrapperISummonSpawnPointBuildInformer>(world, mSummonSpawnPoints);
}

PeerWorldSync::~PeerWorldSync() {
  // The contexts go before the wrappers registered on them.
  mSync->Free();
}

void PeerWorldSync::ApplyReceived(DeltaTime tickLength) {
  mP2P.PrepareMessagesForApply(tickLength);
  PlayerRole sender;
  while (Buffer::IMemoryBufferHolder* frame = mP2P.ExtractNextMessage(&sender)) {
    try {
      mAbilitySetStates->Restore(sender);
      // A frame is one tick of its sender, which ended its units' movement
      // chunks where the frame's chunks' end stands: the replay ends them
      // there too, so that a second frame replayed within one tick of this
      // peer does not move on from the chunk before, and what the sender
      // recorded before its end replays before it.
      mSync->ApplySyncFrame(frame, sender);
    } catch (const std::exception& e) {
      // The frame is released by the apply; the rest of the tick goes on.
      Log::e("Sync frame of {0} not applied: {1}", sender.ToString(), e.what());
    }
  }
  if (std::optional<std::string> statistics = mSync->FlushStatistics()) Log::i("{0}", *statistics);
}

ISummonSpawnPointBuildInformer* PeerWorldSync::SummonSpawnPointBuildInformer() const { return mSummonInformer.get(); }

void PeerWorldSync::SendFrame() {
  mAbilitySetStates->Record();
  mCheck->Record();
  mP2P.Send(mSync->FlushSyncFrame());
}

}  // namespace Shared::Battle::Trusted
