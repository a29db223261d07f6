#pragma once

// A peer of a relay battle without a client: the peer protocol with a
// battle built by a server battle factory (the God peer's, or a bot's for
// load and test runs). It finishes loading on the tick after the relay
// announced the battle, ticks the battle by a fixed length per protocol
// tick, and keeps how the relay ended the battle and why the protocol
// stopped. It runs on whatever drives RunLogic() (a manual driver in
// tests, with the clock given to it); the battle goes at the stop.

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "client/battle/peer/P2PBattleInterfaces.h"
#include "client/battle/peer/P2PBattlePeerProtocol.h"

namespace Shared::Battle::Peer {

class HeadlessPeerHost final : public P2PBattlePeerProtocol {
 public:
  static constexpr DeltaTime DefaultTickLength = DeltaTime(50);

  // The resources, the factory, the logger and the pool are the caller's
  // and outlive the host. A tick length of zero or less raises
  // Shared::ArgumentOutOfRangeException.
  HeadlessPeerHost(TransportLogic transportLogic, const IDateTimeProvider& clock, std::string secretKey,
                   IP2PBattleResourcesProvider& resources, IP2PServerBattleFactory& battleFactory, ILogger& logger,
                   Buffer::IMemoryBufferPool& pool, DeltaTime tickLength = DefaultTickLength);
  ~HeadlessPeerHost() override;
  HeadlessPeerHost(const HeadlessPeerHost&) = delete;
  HeadlessPeerHost& operator=(const HeadlessPeerHost&) = delete;

  // Ends the battle at the next protocol tick: every player team wins, the
  // finish forced (nothing when the battle is not built yet, already
  // finished or gone). Any thread.
  void ForceComplete() { mForceCompleteRequested.store(true, std::memory_order_release); }

  // The battle the factory built; null before it and after the stop. On the
  // protocol's thread only.
  IP2PServerBattle* ServerBattle() const { return mServerBattle; }

  // How the relay ended the battle, as the host heard it.
  enum class Ending : int32_t { None = 0, Finished = 1, Failed = 2 };
  Ending HowEnded() const { return mEnding.load(std::memory_order_acquire); }
  // Whether BeginBattle came.
  bool HasBattleBegun() const { return mBegun.load(std::memory_order_acquire); }
  // The rest on the protocol's thread only (or once it stopped).
  // The relay's final result after FinishBattle; null before.
  const Meta::BattleResult* FinalResult() const { return mFinalResult.get(); }
  // The relay's reason after FailBattle.
  std::optional<BattleRelayServer::Protocol::FailBattleReason> FailReason() const { return mFailReason; }
  // The sync check's first divergence this peer found; none before (on
  // the protocol's thread, or once it stopped).
  const std::optional<std::string>& SyncDivergence() const { return mDivergence; }
  // The reason the protocol stopped with; null while it runs.
  const NewProtocol::StopReasonPtr& StoppedWith() const { return mStoppedWith; }

  // Called on the protocol's thread after each tick of the battle while it
  // plays (a run's progress lines read the world there). Set before the
  // protocol runs.
  using BattleTicked = std::function<void(IP2PServerBattle&)>;
  void SetOnBattleTicked(BattleTicked handler) { mOnBattleTicked = std::move(handler); }

 protected:
  void BeginPreparingToBattle() override;
  void BeginBattle() override;
  void EndBattle(std::unique_ptr<Meta::BattleResult> result) override;
  void FailBattle(const BattleRelayServer::Protocol::BattleFailedMessage& msg) override;
  std::unique_ptr<IP2PBattle> ConstructBattle() override;
  DeltaTime CurrentTickLength() override { return mTickLength; }
  void OnTick(DateTime now) override;
  void OnProtocolStopped(const NewProtocol::StopReasonPtr& reason) override;

 private:
  IP2PServerBattleFactory* mBattleFactory;
  Buffer::IMemoryBufferPool* mPool;
  DeltaTime mTickLength;
  // Owned by the protocol (its Battle()); cleared when it goes.
  IP2PServerBattle* mServerBattle = nullptr;
  bool mLoadPending = false;
  bool mDivergenceTold = false;
  std::optional<std::string> mDivergence;
  BattleTicked mOnBattleTicked;
  std::atomic<bool> mForceCompleteRequested{false};
  std::atomic<bool> mBegun{false};
  std::atomic<Ending> mEnding{Ending::None};

  std::unique_ptr<Meta::BattleResult> mFinalResult;
  std::optional<BattleRelayServer::Protocol::FailBattleReason> mFailReason;
  NewProtocol::StopReasonPtr mStoppedWith;
};

}  // namespace Shared::Battle::Peer
