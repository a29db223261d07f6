#pragma once

// One peer's connection to the relay for one battle: it carries the battle
// from preparation to its end, deflates the peer's own sync frames into one
// stream behind its role byte and inflates every other role's stream with an
// inflater of that role's own, ticks the battle while it runs, stops a peer
// that lags too far behind and reports the peer's result once. The protocol
// and its whole transport chain run from one tick of RunLogic().
//
// Abstract: a host builds the battle and reacts to the phases.
//
// The session key given to the constructor is a credential: it travels only
// in the connection handshake and no log line, text form or stop reason of
// the protocol shows it.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "battle/common/abilitydata/ResourceFactory.h"
#include "client/battle/peer/P2PBattleInterfaces.h"
#include "client/battle/peer/P2PProtocolRunners.h"
#include "core/logic/PeriodicLogic.h"
#include "net/protocol/BattleYalProtocol.h"
#include "net/protocol/ClientProtocol.h"

namespace Shared::CommonData::Yal {
class ItemsDescriptions;
}
namespace Shared::Battle::Common {
class AiTemplateDescContainer;
class AiTemplateDescData;
class BattleData;
class Descriptions;
class IMapData;
class IMissionsData;
class MissionInfo;
}  // namespace Shared::Battle::Common
namespace Transport::Transports::Zip {
class ZLibCompressor;
class ZLibDecompressor;
}  // namespace Transport::Transports::Zip

namespace Shared::Battle::Peer {

// What a relay peer loads for its battle: the battle's own files, the meta
// item database and the bot templates.
class IP2PBattleResourcesProvider : public Common::IBattleResourcesProvider {
 public:
  // Null when there is none.
  virtual std::unique_ptr<CommonData::Yal::ItemsDescriptions> LoadItemsDescriptions() = 0;
  // Null when there are none.
  virtual std::unique_ptr<Common::AiTemplateDescContainer> LoadAiTemplatesData() = 0;
};

namespace PeerDetail {
// Holds the runner of the transport chain in a base that the protocol's
// client base is built after, so that the runner outlives the transport the
// client base destroys.
struct TransportRunnerHolder {
  explicit TransportRunnerHolder(std::unique_ptr<PeriodicMultiLogicManualDriver> runner)
      : mTransportRunner(std::move(runner)) {}
  std::unique_ptr<PeriodicMultiLogicManualDriver> mTransportRunner;
};
}  // namespace PeerDetail

class P2PBattlePeerProtocol : private PeerDetail::TransportRunnerHolder,
                              public NewProtocol::AckRawClientProtocol,
                              public IP2PFromBattleTransport,
                              public IHasTextForm {
 public:
  enum class ProtocolState : int32_t { Constructed = 0, Preparing = 1, Prepared = 2, InBattle = 3, AfterBattle = 4 };

  static constexpr DeltaTime MaxInterpolationLag = DeltaTime(30000);
  static constexpr DeltaTime StopTimeout = DeltaTime(5000);
  // The delay of the stop after Fail and ExternalStop.
  static constexpr DeltaTime FailStopTimeout = DeltaTime(1000);
  // Frames and departures kept for a battle not built yet: some minutes of
  // a full battle's streams.
  static constexpr size_t MaxEarlyEvents = 8192;
  // Received messages that may wait between two ticks. A link cut for the
  // reconnect window (30 s) brings all it missed at once when it is back:
  // in a battle of four at 20 frames a second that is 1,800 frames; beyond
  // this the protocol stops with "Buffer overflow" (sync-protocol).
  static constexpr int32_t IntakeCapacity = 8192;

  // The base protocol runs over `transportLogic.Transport` with the relay
  // protocol's model hashes, `timeProvider` and synchronized handling; the
  // provider, logger and pool are the caller's and outlive the protocol.
  P2PBattlePeerProtocol(TransportLogic transportLogic, const IDateTimeProvider& timeProvider, std::string secretKey,
                        IP2PBattleResourcesProvider& resourceProvider, ILogger& logger,
                        Buffer::IMemoryBufferPool& pool);
  ~P2PBattlePeerProtocol() override;
  P2PBattlePeerProtocol(const P2PBattlePeerProtocol&) = delete;
  P2PBattlePeerProtocol& operator=(const P2PBattlePeerProtocol&) = delete;

  // "P2PBattlePeerProtocol[id='{0}'; state='{1}'; remote='{2}']": the battle
  // id ("?" before the description came), the state, the relay's address.
  std::string ToString() const override;
  // Sync frames this peer handed to the relay and got from it, from any
  // thread (a link that loses or repeats one shows here).
  int32_t FramesSent() const { return mFramesSent.load(std::memory_order_relaxed); }
  int32_t FramesReceived() const { return mFramesReceived.load(std::memory_order_relaxed); }
  // The counts when this peer sent its result and when the relay's end
  // (FinishBattle or FailBattle) came; -1 before.
  int32_t FramesSentAtResult() const { return mFramesSentAtResult.load(std::memory_order_relaxed); }
  int32_t FramesReceivedAtEnd() const { return mFramesReceivedAtEnd.load(std::memory_order_relaxed); }

  // What the host's driver runs: the protocol and its transport chain.
  IPeriodicLogic& RunLogic() { return mRunLogic; }

  // The host has loaded the battle: Prepared, the battle is built and
  // ReadyToStart goes out (once).
  void FinishPreparingForBattle();
  // The host ends the battle: AfterBattle and a stop 1 s later.
  void ExternalStop();

  ProtocolState CurrentState() const { return mState.load(std::memory_order_acquire); }
  static std::string_view StateName(ProtocolState state);

  ::Transport::AckBytes GetAckData() override;
  // One outgoing sync frame of this peer (the reference is taken over).
  void Transfer(Buffer::IMemoryBufferHolder* buffer) override;

  // Null before the relay announced the battle.
  const ::Shared::Protocol::BattleDescription* BattleDesc() const { return mBattleDesc.get(); }
  const Common::MissionInfo* MissionInfo() const { return mMissionInfo; }
  const Common::IMapData* MapData() const { return mMapData.get(); }
  const Common::Descriptions* Descriptions() const { return mDescriptions.get(); }
  const CommonData::Yal::ItemsDescriptions* ItemsDescriptions() const { return mItemsDescriptions.get(); }
  const std::vector<const Common::AiTemplateDescData*>& AiTemplates() const { return mAiTemplateList; }
  // Null before the battle was built (and after DestroyBattle).
  IP2PBattle* Battle() const { return mBattle.get(); }
  bool IsResultSent() const { return mIsFinished; }
  // Inflaters made so far (one per sending role), until the stop.
  size_t InflaterCount() const { return mDecompressors.size(); }

 protected:
  // The host's side of the phases.
  virtual void BeginPreparingToBattle() = 0;
  virtual void BeginBattle() = 0;
  virtual void EndBattle(std::unique_ptr<Meta::BattleResult> result) = 0;
  virtual void FailBattle(const BattleRelayServer::Protocol::BattleFailedMessage& msg) = 0;
  // Builds the peer's battle once prepared; the protocol keeps it. Null
  // fails the peer.
  virtual std::unique_ptr<IP2PBattle> ConstructBattle() = 0;
  // The battle time one protocol tick covers.
  virtual DeltaTime CurrentTickLength() = 0;
  virtual void OnPrepareToBattlePlayerProgress(const BattleRelayServer::Protocol::PlayerProgress& progress) {
    (void)progress;
  }

  // The battle's data as loaded, for ConstructBattle: a relay battle's mode.
  std::unique_ptr<Common::BattleData> CreateBattleData() const;
  // The battle's Destroy, once; the protocol lets it go.
  void DestroyBattle();

  // Moves by the table of phases; false when refused (a refused pair fails
  // the peer, a second AfterBattle does not). A value outside the
  // enumeration raises Shared::ArgumentOutOfRangeException.
  bool SetState(ProtocolState requested);
  // AfterBattle, the error logged and a stop 1 s later with the reason.
  void Fail(const std::string& reason);

  std::unique_ptr<NewProtocol::Protocol> ConstructProtocol() override;
  // Refuses another protocol's hash and the relay's answer to an unknown
  // key, each with a stop reason of its own ("ProtocolMismatch",
  // "UnknownSessionKey") that a player can read.
  bool OnConnecting(bool protocolIsValid, const Shared::ByteArraySegment& ackResponse) override;
  NewProtocol::StopReasonPtr RefusalReason(bool protocolIsValid) override;
  void OnTick(DateTime now) override;
  // The stop: AfterBattle, the compressor and every inflater back to their
  // pools (a corrupted inflater is dropped). Hosts that override call it.
  void OnProtocolStopped(const NewProtocol::StopReasonPtr& reason) override;

  ILogger& Logger() const { return *mLogger; }
  // Where inflated frames come from; the battle's peer synchronizer may use it too.
  Buffer::IMemoryBufferPool& BufferPool() const { return *mBufferPool; }

 private:
  // A frame or a departure that came in battle before the battle existed.
  struct EarlyEvent {
    Common::PlayerRole Role;
    Buffer::IMemoryBufferHolder* Frame = nullptr;  // null: the role left
  };

  void OnPrepareToBattle(std::unique_ptr<BattleRelayServer::Protocol::PrepareToBattle> msg);
  void OnStartBattle();
  // God's peer back in its running battle after a cut: the relay prepares
  // it again and tells it the start, then the departures the others heard
  // (its own among them). Its battle goes on; true when `msg` is that.
  bool TakenBackIntoBattle(const BattleRelayServer::Protocol::PrepareToBattle* msg);
  void OnSyncMessageIncoming(Buffer::IMemoryBufferHolder* buffer);
  void OnFinishBattle(std::unique_ptr<Meta::BattleResult> result);
  void OnFailBattle(std::unique_ptr<BattleRelayServer::Protocol::BattleFailedMessage> msg);
  void OnPlayerDisconnected(std::unique_ptr<BattleRelayServer::Protocol::PlayerDisconnected> msg);
  // False (the peer failed) when a file the battle needs is missing.
  bool LoadBattleResources();
  // Whether `role` is a peer of the battle other than this one.
  bool IsOtherPeerRole(Common::PlayerRole role) const;
  // False, the peer failed and the event released, beyond MaxEarlyEvents.
  bool KeepEarlyEvent(EarlyEvent event);
  void HandOverEarlyEvents();
  void ReleaseEarlyEvents();
  void ReturnCompressors();
  BattleRelayServer::Protocol::BattleYalProtocol* Declarations() const { return mProtocol; }

  Buffer::IMemoryBufferPool* mBufferPool;
  std::string mSecretKey;
  BattleRelayServer::Protocol::BattleYalProtocol* mProtocol = nullptr;
  std::atomic<ProtocolState> mState{ProtocolState::Constructed};
  IP2PBattleResourcesProvider* mResourcesProvider;
  ILogger* mLogger;
  NestRunLogic mRunLogic;
  ::Transport::Transports::Zip::ZLibCompressor* mCompressor = nullptr;
  // By the role's byte; made on a role's first message.
  std::map<uint8_t, ::Transport::Transports::Zip::ZLibDecompressor*> mDecompressors;
  std::unique_ptr<::Shared::Protocol::BattleDescription> mBattleDesc;
  // Read by ToString on any thread.
  std::atomic<bool> mHasBattleId{false};
  std::atomic<int64_t> mBattleId{0};
  std::unique_ptr<Common::IMissionsData> mMissionsData;
  const Common::MissionInfo* mMissionInfo = nullptr;
  std::unique_ptr<Common::IMapData> mMapData;
  std::unique_ptr<Common::Descriptions> mDescriptions;
  std::unique_ptr<CommonData::Yal::ItemsDescriptions> mItemsDescriptions;
  std::unique_ptr<Common::AiTemplateDescContainer> mAiTemplates;
  std::vector<const Common::AiTemplateDescData*> mAiTemplateList;
  std::unique_ptr<IP2PBattle> mBattle;
  bool mBattleDestroyed = false;
  bool mIsFinished = false;
  bool mReadySent = false;
  // The StartBattle that follows a taking back is no new start.
  bool mTakenBack = false;
  bool mTooSlowHandled = false;
  // The relay answered the handshake with its refusal of the key.
  bool mKeyRefused = false;
  std::atomic<int32_t> mFramesSent{0};
  std::atomic<int32_t> mFramesReceived{0};
  std::atomic<int32_t> mFramesSentAtResult{-1};
  std::atomic<int32_t> mFramesReceivedAtEnd{-1};
  std::vector<EarlyEvent> mEarlyEvents;
};

}  // namespace Shared::Battle::Peer
