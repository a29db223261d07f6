/*
 * Runs one peer's side of a relay battle as a state machine driven by relay messages, host calls
 * and ticks. Relay messages arrive through the processors set in ConstructProtocol, and SetState
 * decides whether each phase change is allowed. Outgoing frames are deflated and then tagged with
 * the role byte. Incoming ones are matched to a role by that byte, inflated and given to the
 * battle, or queued in order until the host has built it. An end by message, failure or host leads
 * to AfterBattle and a delayed stop, after which the codecs go back.
 */
#include "client/battle/peer/P2PBattlePeerProtocol.h"

#include <algorithm>

#include "battle/common/descriptions/AiTemplates.h"
#include "battle/common/descriptions/Descriptions.h"
#include "battle/common/descriptions/MapData.h"
#include "battle/common/descriptions/MissionsData.h"
#include "battle/common/tick/BattleTick.h"
#include "core/Exceptions.h"
#include "core/buffer/MemoryBufferPools.h"
#include "meta/database/ItemsDescriptions.h"
#include "net/models/EmptyModels.h"
#include "net/transport/StopReason.h"
#include "net/transport/layers/ZipLayer.h"

namespace Shared::Battle::Peer {

using BattleRelayServer::Protocol::BattleFailedMessage;
using BattleRelayServer::Protocol::BattleYalProtocol;
using BattleRelayServer::Protocol::BattleYalProtocolVersion;
using BattleRelayServer::Protocol::PlayerProgress;
using BattleRelayServer::Protocol::PrepareToBattle;
using Common::PlayerRole;
using ::Transport::Transports::Zip::ZipInfo;
using ::Transport::Transports::Zip::ZLibCompressor;
using ::Transport::Transports::Zip::ZLibDecompressor;

namespace {

// Drops one reference when it goes.
struct PeerBufferRef {
  // Setting this to null gives the reference away: Transfer does so just before it sends the
  // buffer.
  Buffer::IMemoryBufferHolder* Buffer;
  ~PeerBufferRef() {
    if (Buffer != nullptr) Buffer->Release();
  }
};

// There is no default case, so a value without a name falls through to an empty view, which
// PeerScriptText replaces with the number.
std::string_view PeerScriptTypeName(Common::BattleScriptType type) {
  switch (type) {
    case Common::BattleScriptType::Basic_1x1: return "Basic_1x1";
    case Common::BattleScriptType::Basic_3x3: return "Basic_3x3";
    case Common::BattleScriptType::Basic_5x5: return "Basic_5x5";
    case Common::BattleScriptType::BattleScene_PVE_1: return "BattleScene_PVE_1";
    case Common::BattleScriptType::BattleScene_PVE_2: return "BattleScene_PVE_2";
    case Common::BattleScriptType::PerfTest: return "PerfTest";
    case Common::BattleScriptType::BattleScene_BalancePolygon: return "BattleScene_BalancePolygon";
    case Common::BattleScriptType::BattleScene_Spotlights_Scene: return "BattleScene_Spotlights_Scene";
    case Common::BattleScriptType::Invalid: return "Invalid";
  }
  return {};
}

std::string PeerBasketTypeName(Common::MatchMakerBasketType type) {
  switch (type) {
    case Common::MatchMakerBasketType::Common: return "Common";
    case Common::MatchMakerBasketType::FirstBattle: return "FirstBattle";
    case Common::MatchMakerBasketType::BeginnerCoop: return "BeginnerCoop";
    case Common::MatchMakerBasketType::BeginnerVersus: return "BeginnerVersus";
    case Common::MatchMakerBasketType::RankedMatch: return "RankedMatch";
    case Common::MatchMakerBasketType::Max: return "Max";
  }
  // A value the enumeration has no name for prints as its number.
  return std::to_string(int32_t(type));
}

std::string PeerScriptText(Common::BattleScriptType type) {
  const std::string_view name = PeerScriptTypeName(type);
  return name.empty() ? std::to_string(int32_t(type)) : std::string(name);
}

}  // namespace

// The two halves of transportLogic are moved out separately, the runner into the first base and
// the transport into the second. Bases are built before members, so mTransportRunner is already
// set when mRunLogic takes its raw pointer.
P2PBattlePeerProtocol::P2PBattlePeerProtocol(TransportLogic transportLogic, const IDateTimeProvider& timeProvider,
                                             std::string secretKey, IP2PBattleResourcesProvider& resourceProvider,
                                             ILogger& logger, Buffer::IMemoryBufferPool& pool)
    : PeerDetail::TransportRunnerHolder(std::move(transportLogic.Logic)),
      AckRawClientProtocol(std::move(transportLogic.Transport), &BattleYalProtocolVersion::TypeHashes(), timeProvider,
                           true, IntakeCapacity),
      mBufferPool(&pool),
      mSecretKey(std::move(secretKey)),
      mResourcesProvider(&resourceProvider),
      mLogger(&logger),
      mRunLogic(this, mTransportRunner.get()),
      mCompressor(ZLibCompressor::Acquire(ZipInfo::DefaultLevel)) {
  if (!mTransportRunner) throw ArgumentNullException("transportLogic.Logic");
}

// Teardown runs from the battle outwards: queued frames, the battle, the transport, its runner,
// then the codecs. The battle goes first because it may still hold this object as its
// IP2PFromBattleTransport and raw pointers to the loaded data.
P2PBattlePeerProtocol::~P2PBattlePeerProtocol() {
  ReleaseEarlyEvents();
  if (mBattle && !mBattleDestroyed) {
    try {
      // DestroyBattle moves the battle into a local first, so it is deleted even when its Destroy
      // raises.
      DestroyBattle();
    } catch (...) {
      // A destructor does not throw; the battle is let go all the same.
    }
  }
  mBattle.reset();
  // The transport's own logics get their stop while the transport is still
  // there (a runner that already stopped does nothing).
  if (Transport() != nullptr) Transport()->Stop(nullptr);
  mTransportRunner->LogicStopped();
  // Does nothing if OnProtocolStopped has already returned them, since the pointer is nulled and
  // the map emptied there.
  ReturnCompressors();
}

std::string_view P2PBattlePeerProtocol::StateName(ProtocolState state) {
  switch (state) {
    case ProtocolState::Constructed: return "Constructed";
    case ProtocolState::Preparing: return "Preparing";
    case ProtocolState::Prepared: return "Prepared";
    case ProtocolState::InBattle: return "InBattle";
    case ProtocolState::AfterBattle: return "AfterBattle";
  }
  // Reached only by a value outside the enumeration; SetState rejects such a request before it
  // would log its name.
  return "Unknown";
}

std::string P2PBattlePeerProtocol::ToString() const {
  // The flag is read before the id and OnPrepareToBattle writes them the other way round, so a
  // thread that sees the flag set also sees the real id and not the initial 0.
  const std::string id = mHasBattleId.load(std::memory_order_acquire)
                             ? std::to_string(mBattleId.load(std::memory_order_acquire))
                             : std::string("?");
  const auto remote = RemoteEndPoint();
  return "P2PBattlePeerProtocol[id='" + id + "'; state='" + std::string(StateName(CurrentState())) + "'; remote='" +
         (remote ? remote->ToString() : std::string()) + "']";
}

::Transport::AckBytes P2PBattlePeerProtocol::GetAckData() {
  // The key's characters go out as they are, with no length or terminator: a key of 16 characters
  // makes 16 bytes.
  return std::vector<uint8_t>(mSecretKey.begin(), mSecretKey.end());
}

// Runs before RefusalReason, which reads the mKeyRefused set here. A protocol mismatch returns
// first and leaves the flag untouched.
bool P2PBattlePeerProtocol::OnConnecting(bool protocolIsValid, const Shared::ByteArraySegment& ackResponse) {
  if (!protocolIsValid) return false;
  const std::string_view refusal = BattleRelayServer::Protocol::UNKNOWN_SESSION_KEY_ANSWER;
  // Only an answer equal to the refusal in full counts; a longer one or a mere prefix is no
  // refusal. The size test must come first because std::equal is given no end for the second
  // range. The cast makes a char above 127 compare equal to its byte where char is signed.
  mKeyRefused = ackResponse.IsValid() && size_t(ackResponse.Count()) == refusal.size() &&
                std::equal(refusal.begin(), refusal.end(), ackResponse.Array()->data() + ackResponse.Offset(),
                           [](char a, uint8_t b) { return uint8_t(a) == b; });
  return !mKeyRefused;
}

// Tests in the same order as OnConnecting, so a mismatch wins over a refused key. Null means that
// neither of the two applies.
NewProtocol::StopReasonPtr P2PBattlePeerProtocol::RefusalReason(bool protocolIsValid) {
  if (!protocolIsValid) {
    mLogger->e("The relay speaks another version of the battle protocol: this client cannot play there");
    return std::make_shared<const ::Transport::StopReasons::TextFail>(
        "relay", "ProtocolMismatch", "The battle server runs another version of the game: update the game", Shared::LogArgs{});
  }
  if (mKeyRefused) {
    mLogger->w("The relay knows no battle of this session key: the battle is over or was never made");
    return std::make_shared<const ::Transport::StopReasons::TextFail>(
        "relay", "UnknownSessionKey", "The battle is over or no longer waits for you", Shared::LogArgs{});
  }
  return nullptr;
}

// The processors capture `this`, and mProtocol stays a plain pointer into the object whose
// ownership goes to the caller. Later sends go through that pointer, so it is good only while the
// caller keeps the object.
std::unique_ptr<NewProtocol::Protocol> P2PBattlePeerProtocol::ConstructProtocol() {
  auto protocol = std::make_unique<BattleYalProtocol>();
  protocol->PrepareToBattle.SetProcessor(
      [this](std::unique_ptr<PrepareToBattle> msg) { OnPrepareToBattle(std::move(msg)); });
  protocol->PrepareToBattlePlayerProgress.SetProcessor(
      [this](std::unique_ptr<PlayerProgress> msg) { OnPrepareToBattlePlayerProgress(*msg); });
  protocol->StartBattle.SetProcessor([this](std::unique_ptr<ArvMeta::EmptyRequest>) { OnStartBattle(); });
  // The raw buffer comes with a reference, which OnSyncMessageIncoming drops on every way out.
  protocol->SyncMessageIncoming.SetProcessor([this](Buffer::IMemoryBufferHolder* buffer) {
    OnSyncMessageIncoming(buffer);
  });
  protocol->FinishBattle.SetProcessor([this](std::unique_ptr<Meta::BattleResult> msg) { OnFinishBattle(std::move(msg)); });
  protocol->FailBattle.SetProcessor(
      [this](std::unique_ptr<BattleFailedMessage> msg) { OnFailBattle(std::move(msg)); });
  protocol->PlayerDisconnected.SetProcessor(
      [this](std::unique_ptr<BattleRelayServer::Protocol::PlayerDisconnected> msg) {
        OnPlayerDisconnected(std::move(msg));
      });
  mProtocol = protocol.get();
  return protocol;
}

// The check and the store are two separate steps: the atomic serves readers on other threads,
// while the moves themselves need to come from one thread.
bool P2PBattlePeerProtocol::SetState(ProtocolState requested) {
  const ProtocolState current = CurrentState();
  if (int32_t(requested) < int32_t(ProtocolState::Constructed) ||
      int32_t(requested) > int32_t(ProtocolState::AfterBattle)) {
    throw ArgumentOutOfRangeException("requested");
  }
  mLogger->d("P2P.Protocol. Trying to change state from '{0}' to '{1}'", StateName(current), StateName(requested));
  bool accepted = false;
  // `accepted` says the request is legal, `change` that the state really moves; they differ only
  // for Prepared requested in battle.
  bool change = false;
  switch (requested) {
    case ProtocolState::Preparing:
      accepted = change = current == ProtocolState::Constructed;
      break;
    // The relay may start the battle while the host still loads: Preparing goes to InBattle, then
    // FinishPreparingForBattle asks for Prepared. That is accepted so the battle gets built, but
    // the state stays InBattle, as going back would stop the ticks and fail the next sync frame.
    case ProtocolState::Prepared:
      change = current == ProtocolState::Preparing;
      accepted = change || current == ProtocolState::InBattle;
      break;
    case ProtocolState::InBattle:
      accepted = change = current == ProtocolState::Preparing || current == ProtocolState::Prepared;
      break;
    case ProtocolState::AfterBattle:
      // A second end is no failure.
      if (current == ProtocolState::AfterBattle) return false;
      accepted = change = true;
      break;
    // Nothing returns to Constructed, so this request is refused and fails the peer.
    case ProtocolState::Constructed:
      break;
  }
  if (!accepted) {
    Fail("Received message for state '" + std::string(StateName(requested)) + "' at state '" +
         std::string(StateName(current)) + "'");
    return false;
  }
  if (change) mState.store(requested, std::memory_order_release);
  return true;
}

// The state changes before the stop is asked for, so during the delay late sync frames are dropped
// and OnTick leaves the battle alone.
void P2PBattlePeerProtocol::Fail(const std::string& reason) {
  mState.store(ProtocolState::AfterBattle, std::memory_order_release);
  mLogger->e("P2PBattlePeer failed with reason '{0}'", reason);
  GracefulStop(FailStopTimeout, reason);
}

// Neither EndBattle nor FailBattle is called from here, and a FinishBattle that arrives during the
// delay does not call EndBattle either, because SetState refuses a second AfterBattle.
void P2PBattlePeerProtocol::ExternalStop() {
  mState.store(ProtocolState::AfterBattle, std::memory_order_release);
  mLogger->i("P2PBattlePeer stopped by external logic");
  GracefulStop(FailStopTimeout, std::string());
}

// Needs mBattleDesc. Only a missing mission or map fails the peer; descriptions, items and AI
// templates may come back null and the load still succeeds.
bool P2PBattlePeerProtocol::LoadBattleResources() {
  mMissionsData = mResourcesProvider->LoadMissionData();
  // The mission is a plain pointer obtained from mMissionsData, which is therefore kept as a
  // member beside it.
  mMissionInfo = mMissionsData ? mMissionsData->GetMission(mBattleDesc->MissionId()) : nullptr;
  if (mMissionInfo == nullptr) {
    Fail("Mission '" + mBattleDesc->MissionId() + "' of the battle is not in the missions data");
    return false;
  }
  mMapData = mResourcesProvider->LoadMapData(mMissionInfo->PathToMapData);
  if (!mMapData) {
    Fail("Map data '" + mMissionInfo->PathToMapData + "' of mission '" + mMissionInfo->Uid + "' did not load");
    return false;
  }
  mDescriptions = Common::BattleResourcesLoader::LoadUnitDescriptions(*mResourcesProvider);
  mItemsDescriptions = mResourcesProvider->LoadItemsDescriptions();
  mAiTemplates = mResourcesProvider->LoadAiTemplatesData();
  // The list holds plain pointers into mAiTemplates and leaves out null entries, so it is rebuilt
  // whenever the container is replaced.
  mAiTemplateList.clear();
  if (mAiTemplates) {
    for (const auto& data : mAiTemplates->data) {
      if (data) mAiTemplateList.push_back(data.get());
    }
  }
  return true;
}

// Asked before SetState, which would fail the peer for a Preparing request in battle. Each false
// here leads to that refusal if the peer is in battle, and to normal preparation if it is still
// Constructed.
bool P2PBattlePeerProtocol::TakenBackIntoBattle(const PrepareToBattle* msg) {
  if (CurrentState() != ProtocolState::InBattle || !mBattleDesc || msg == nullptr || !msg->Description) return false;
  const Common::BattleTopology* topology = mBattleDesc->Topology();
  // A player's peer taken back would own its hero beside whoever took it:
  // it fails as before.
  if (topology == nullptr || !topology->God().HasRole(mBattleDesc->Role())) return false;
  // Both id and role must match: in battle 7 as God, a message for battle 8, or for battle 7 with
  // another role, is not a return.
  if (msg->Description->BattleId() != mBattleDesc->BattleId() || !(msg->Description->Role() == mBattleDesc->Role())) {
    return false;
  }
  mLogger->w("P2P.Protocol. The relay took this God's peer back into battle {0}", mBattleDesc->BattleId());
  // Makes OnStartBattle swallow the next StartBattle, which would otherwise be refused as InBattle
  // to InBattle.
  mTakenBack = true;
  return true;
}

void P2PBattlePeerProtocol::OnPrepareToBattle(std::unique_ptr<PrepareToBattle> msg) {
  if (TakenBackIntoBattle(msg.get())) return;
  // The state moves before the message is looked at, so a second PrepareToBattle cannot replace
  // the description of a battle under way.
  if (!SetState(ProtocolState::Preparing)) return;
  if (!msg || !msg->Description || msg->Description->Topology() == nullptr) {
    Fail("PrepareToBattle without a battle description");
    return;
  }
  mBattleDesc = std::move(msg->Description);
  // Id first, flag second: the release store of the flag publishes the id to ToString.
  mBattleId.store(mBattleDesc->BattleId(), std::memory_order_release);
  mHasBattleId.store(true, std::memory_order_release);
  if (!LoadBattleResources()) return;
  // State, description and resources are all in place by now, so a host with nothing more to load
  // may call FinishPreparingForBattle from inside this call.
  BeginPreparingToBattle();
  mLogger->i("Start battle: id='{0}' [{1}, {2}]", mBattleDesc->BattleId(), PeerScriptText(mBattleDesc->ScriptType()),
             PeerBasketTypeName(mBattleDesc->BasketType()));
  mLogger->i("Mission: [{0}, {1}]", mMissionInfo->Name, mMissionInfo->Uid);
  mLogger->i("{0}", mBattleDesc->Topology()->ToString());
  const Common::PlayerDataSet* players = mBattleDesc->PlayersData();
  mLogger->i("{0}", players != nullptr ? players->GetInfo(mDescriptions.get()) : std::string("HeroesSet:"));
}

void P2PBattlePeerProtocol::FinishPreparingForBattle() {
  if (!SetState(ProtocolState::Prepared)) return;
  // Only a repeated call in battle gets this far; a repeat while still Prepared is refused by
  // SetState and fails the peer.
  if (mBattle || mBattleDestroyed) {
    // Built already: ReadyToStart went out with it.
    mLogger->w("P2P.Protocol. The battle is prepared already");
    return;
  }
  mBattle = ConstructBattle();
  if (!mBattle) {
    Fail("The host built no battle");
    return;
  }
  // Comes before ReadyToStart and before any later frame, so the battle sees the queued events
  // first. The queue has entries only if the relay started the battle before it was built.
  HandOverEarlyEvents();
  if (!mReadySent) {
    mReadySent = true;
    mProtocol->ReadyToStart.Send(ArvMeta::EmptyRequest::Instance());
  }
}

void P2PBattlePeerProtocol::OnStartBattle() {
  // The flag covers one StartBattle; another one in battle goes to SetState and fails the peer.
  if (mTakenBack && CurrentState() == ProtocolState::InBattle) {
    mTakenBack = false;
    return;
  }
  if (SetState(ProtocolState::InBattle)) BeginBattle();
}

// False for this peer's own role and before the description has come. A role outside the God team
// counts only when its team is of type Players.
bool P2PBattlePeerProtocol::IsOtherPeerRole(PlayerRole role) const {
  if (!mBattleDesc || role == mBattleDesc->Role()) return false;
  const Common::BattleTopology* topology = mBattleDesc->Topology();
  if (topology == nullptr) return false;
  // The God team's peer and the players' peers send streams; the
  // environment has no peer.
  if (topology->God().HasRole(role)) return true;
  const Common::BattleTeam& team = topology->FindTeam(role);
  return team.Type() == Common::BattleTeam::TeamType::Players && team.HasRole(role);
}

void P2PBattlePeerProtocol::OnSyncMessageIncoming(Buffer::IMemoryBufferHolder* buffer) {
  PeerBufferRef incoming{buffer};
  if (buffer == nullptr) return;
  // Counted before the state check, so frames that arrive after the end and are dropped still show
  // in FramesReceived.
  mFramesReceived.fetch_add(1, std::memory_order_relaxed);
  const ProtocolState state = CurrentState();
  // Over for this peer: what the others sent before they heard of the end
  // is still on its way, and is no fault of theirs.
  if (state == ProtocolState::AfterBattle) return;
  if (state != ProtocolState::InBattle) {
    Fail("Protocol in wrong (" + std::string(StateName(state)) + ") state");
    return;
  }
  Buffer::IMemoryBuffer* payload = buffer->ShowBufferUnsafe();
  // Taking the role byte off leaves just the deflated data for Unpack; Transfer puts it on in the
  // same place.
  Buffer::BufferElement first = payload->PopFirst();
  uint8_t roleByte = 0;
  if (!first.AsByte(roleByte)) throw InvalidDataException("Error reading PlayerRole data");
  PlayerRole role;
  role.ConvertFrom(roleByte);
  // Checked before the map is touched, so an unknown role never gets an inflater.
  if (!IsOtherPeerRole(role)) {
    Fail("Sync stream of role " + role.ToString() + ", which is not another peer of the battle");
    return;
  }
  // The reference is to the map's own slot: operator[] makes it null on a role's first frame and
  // Acquire then fills it. Each role's frames form one continuing stream, so they must be inflated
  // in order of arrival with none left out. That is why inflating goes on even while the battle is
  // not built or is already destroyed.
  ZLibDecompressor*& decompressor = mDecompressors[roleByte];
  if (decompressor == nullptr) decompressor = ZLibDecompressor::Acquire(ZipInfo::DefaultLevel);
  PeerBufferRef frame{Buffer::MemoryBufferPoolExt::Allocate(mBufferPool)};
  // An inflate failure raises here: the message layer stops the protocol.
  if (!decompressor->Unpack(*payload, *frame.Buffer->ShowBufferUnsafe())) {
    Fail("Protocol decompression error");
    return;
  }
  // `frame` drops its reference at the end of the function, so a queued event is given one of its
  // own through Acquire. After DestroyBattle the inflated frame is simply dropped.
  if (mBattle) {
    mBattle->Transfer(role, frame.Buffer);
  } else if (!mBattleDestroyed) {
    // In battle before the battle exists: the frame waits for it, in order.
    if (!KeepEarlyEvent(EarlyEvent{role, frame.Buffer->Acquire()})) return;
  }
}

// The caller's reference is taken over in every case: `outgoing` releases it on the early returns,
// and the send takes it otherwise.
void P2PBattlePeerProtocol::Transfer(Buffer::IMemoryBufferHolder* buffer) {
  PeerBufferRef outgoing{buffer};
  if (buffer == nullptr) return;
  const ProtocolState state = CurrentState();
  if (state != ProtocolState::InBattle) {
    Fail("Protocol in wrong (" + std::string(StateName(state)) + ") state");
    return;
  }
  Buffer::IMemoryBuffer* frame = buffer->ShowBufferUnsafe();
  // Packs in place and advances the shared deflate stream. A packed frame has to go out, or the
  // receivers' inflaters would fall out of step, so nothing after a successful Pack returns early.
  if (mCompressor == nullptr || !mCompressor->Pack(*frame)) {
    Fail("Protocol compression error");
    return;
  }
  // Added after packing so that it stays uncompressed: the receiver must read the role to know
  // which inflater to use.
  frame->PushByte(mBattleDesc->Role().ConvertTo(), true);
  outgoing.Buffer = nullptr;
  (void)mProtocol->SyncMessage.Send(buffer);
  // The send's result is ignored, so this counts frames handed over, not frames delivered.
  mFramesSent.fetch_add(1, std::memory_order_relaxed);
}

void P2PBattlePeerProtocol::OnPlayerDisconnected(
    std::unique_ptr<BattleRelayServer::Protocol::PlayerDisconnected> msg) {
  const PlayerRole role = msg ? msg->Role : PlayerRole::InvalidRole;
  mLogger->w("On player[{0}] disconnected!", role.ToString());
  if (CurrentState() != ProtocolState::InBattle) return;
  // mBattleDesc is set here: InBattle is reached only by way of Preparing, and OnPrepareToBattle
  // fails the peer when there is no description.
  const Common::BattleTopology* topology = mBattleDesc->Topology();
  // God's peer back in the battle hears its own departure: its part has
  // passed to a player. A player's peer never does.
  const bool ownGodPart = role == mBattleDesc->Role() && topology != nullptr && topology->God().HasRole(role);
  if (role == mBattleDesc->Role() && !ownGodPart) {
    Fail("Client to Relay protocol fail: received PlayerDisconnected message for self role!");
    return;
  }
  if (!ownGodPart && !IsOtherPeerRole(role)) {
    mLogger->w("P2P.Protocol. Ignored the departure of {0}, not a peer of the battle", role.ToString());
    return;
  }
  // Departures share the queue with frames to keep their order: two frames of a role followed by
  // its departure reach a battle built later as Transfer, Transfer, Disconnect.
  if (mBattle) {
    mBattle->Disconnect(role);
  } else if (!mBattleDestroyed) {
    KeepEarlyEvent(EarlyEvent{role, nullptr});
  }
}

void P2PBattlePeerProtocol::OnFinishBattle(std::unique_ptr<Meta::BattleResult> result) {
  mLogger->i("Finish Battle");
  // Stored before SetState, so the count is taken even when this peer had already ended and the
  // message has no further effect.
  mFramesReceivedAtEnd.store(FramesReceived(), std::memory_order_relaxed);
  if (!SetState(ProtocolState::AfterBattle)) return;
  EndBattle(std::move(result));
  GracefulStop(StopTimeout, std::string());
}

void P2PBattlePeerProtocol::OnFailBattle(std::unique_ptr<BattleFailedMessage> msg) {
  mLogger->i("Fail Battle");
  mFramesReceivedAtEnd.store(FramesReceived(), std::memory_order_relaxed);
  if (!SetState(ProtocolState::AfterBattle)) return;
  // Stands in for a missing message, as FailBattle takes a reference and needs an object.
  const BattleFailedMessage none;
  FailBattle(msg ? *msg : none);
  GracefulStop(StopTimeout, std::string());
}

void P2PBattlePeerProtocol::OnTick(DateTime now) {
  // The base tick comes first and the state is read after it, so a battle that ended during it is
  // not ticked again.
  AckRawClientProtocol::OnTick(now);
  if (CurrentState() != ProtocolState::InBattle) return;
  // Until the host has built it there is no battle to tick.
  if (!mBattle) return;
  mBattle->Tick(CurrentTickLength());
  // A lag of exactly 30000 is still allowed, 30001 is not. The state stays InBattle, so the battle
  // goes on ticking until the stop 5 s later; the flag keeps those ticks from asking for the stop
  // again.
  if (mBattle->GetInterpolationLag() > MaxInterpolationLag && !mTooSlowHandled) {
    mTooSlowHandled = true;
    mLogger->e("Connection too slow");
    GracefulStop(StopTimeout, "Connection too slow");
  }
  // Sending the result does not end the phase: the battle ticks on and may send more frames until
  // the relay answers, so FramesSent can pass FramesSentAtResult.
  if (!mIsFinished && mBattle->IsFinished()) {
    mIsFinished = true;
    mFramesSentAtResult.store(FramesSent(), std::memory_order_relaxed);
    std::shared_ptr<Meta::BattleResult> result = mBattle->GetResult();
    if (result) {
      mProtocol->BattleCompleted.Send(*result);
    } else {
      // The relay still gets a BattleCompleted, with a default result, so that it is not left
      // waiting for this peer.
      Meta::BattleResult empty;
      mLogger->e("P2P.Protocol. The finished battle gave no result");
      mProtocol->BattleCompleted.Send(empty);
    }
  }
}

// The battle itself is not destroyed here; that is left to DestroyBattle or the destructor.
void P2PBattlePeerProtocol::OnProtocolStopped(const NewProtocol::StopReasonPtr&) {
  mState.store(ProtocolState::AfterBattle, std::memory_order_release);
  ReleaseEarlyEvents();
  ReturnCompressors();
}

void P2PBattlePeerProtocol::ReturnCompressors() {
  if (mCompressor != nullptr) {
    ZLibCompressor::Release(mCompressor);
    mCompressor = nullptr;
  }
  for (auto& [role, decompressor] : mDecompressors) {
    // A slot can be null if Acquire raised after operator[] had made the entry.
    if (decompressor != nullptr) ZLibDecompressor::Release(decompressor);
  }
  mDecompressors.clear();
}

// Takes over the frame's reference, so it must release it when the queue is full. Frames and
// departures count alike: 8192 are kept and the next one fails the peer.
bool P2PBattlePeerProtocol::KeepEarlyEvent(EarlyEvent event) {
  if (mEarlyEvents.size() >= MaxEarlyEvents) {
    if (event.Frame != nullptr) event.Frame->Release();
    Fail("Too many sync messages before the battle was built");
    return false;
  }
  mEarlyEvents.push_back(event);
  return true;
}

void P2PBattlePeerProtocol::HandOverEarlyEvents() {
  // Emptied into a local first: mBattle is already set, so anything that arrives during the loop
  // goes straight to the battle and never into the list being walked.
  std::vector<EarlyEvent> events = std::move(mEarlyEvents);
  mEarlyEvents.clear();
  for (EarlyEvent& event : events) {
    // Drops the queue's reference after each call; the battle holds its own if it keeps the frame.
    PeerBufferRef frame{event.Frame};
    if (frame.Buffer != nullptr) {
      mBattle->Transfer(event.Role, frame.Buffer);
    } else {
      mBattle->Disconnect(event.Role);
    }
  }
}

void P2PBattlePeerProtocol::ReleaseEarlyEvents() {
  for (EarlyEvent& event : mEarlyEvents) {
    if (event.Frame != nullptr) event.Frame->Release();
  }
  mEarlyEvents.clear();
}

// Null until the description and mission are loaded. The map, descriptions and items are passed as
// plain pointers and stay the protocol's, so the result must not be used after the protocol is
// gone.
std::unique_ptr<Common::BattleData> P2PBattlePeerProtocol::CreateBattleData() const {
  if (!mBattleDesc || mMissionInfo == nullptr) return nullptr;
  return std::make_unique<Common::BattleData>(mBattleDesc->ScriptType(), mBattleDesc->BasketType(),
                                              Common::BattleMode::SyncPVP, *mMissionInfo, mMapData.get(),
                                              mDescriptions.get(), mAiTemplateList, mItemsDescriptions.get());
}

void P2PBattlePeerProtocol::DestroyBattle() {
  if (!mBattle || mBattleDestroyed) return;
  // Flag and move both come before Destroy. A nested call returns at once, Battle() is already
  // null, later frames are dropped instead of queued, and FinishPreparingForBattle builds no
  // second battle.
  mBattleDestroyed = true;
  std::unique_ptr<IP2PBattle> battle = std::move(mBattle);
  battle->Destroy();
}

}  // namespace Shared::Battle::Peer
