#include "client/battle/peer/P2PBattleGod.h"

#include <algorithm>

#include <utility>
#include <vector>

#include "battle/common/messages/BattleMessages.h"
#include "battle/common/movement/MovementUtils.h"
#include "battle/trusted/ai/AiResources.h"
#include "battle/trusted/world/PeerWorldSync.h"
#include "battle/trusted/world/ClientDB.h"
#include "battle/trusted/world/ConstructBattleScriptHelper.h"
#include "core/time/DateTimeProviders.h"
#include "core/time/Stopwatch.h"
#include "log/ILogger.h"

namespace Shared::Battle::Peer {

namespace Common = Shared::Battle::Common;
using Common::PlayerRole;

namespace {

// The machine's milliseconds since an arbitrary origin, wrapped to 32 bits:
// each peer seeds its own generator; what one peer draws reaches the
// others through its frames.
int32_t MillisecondTickCount() {
  const int64_t ms = SteadyTickSource::Instance().ElapsedTicks() / 10000;
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(ms)));
}

// Every role of the topology's player teams, in topology order.
std::vector<PlayerRole> PlayerTeamRoles(const Common::BattleTopology& topology) {
  std::vector<PlayerRole> roles;
  for (int32_t i = 0; i < topology.PlayerTeamCount(); ++i) {
    Common::RoleEnumerable* teamRoles = topology.GetPlayerTeamAt(i).AllRoles();
    for (int32_t r = 0; r < teamRoles->Count(); ++r) roles.push_back((*teamRoles)[r]);
    teamRoles->Release();
  }
  return roles;
}

}  // namespace

P2PBattleGod::P2PBattleGod(std::unique_ptr<Protocol::BattleDescription> battleDesc,
                           std::unique_ptr<Common::BattleData> battleData,
                           std::unique_ptr<Trusted::BattleStatisticsTracker> statisticsTracker,
                           IP2PFromBattleTransport& fromBattleTransport, std::unique_ptr<IP2pStrategy> aiStrategy,
                           ILogger& logger, Buffer::IMemoryBufferPool& pool,
                           InterpolationLagHandler interpolationLagHandler)
    : mLogger(logger), mInterpolationLagHandler(std::move(interpolationLagHandler)) {
  // The logic clock and the peer's own generator.
  mRandom = std::make_unique<Common::SubtractiveRandom>(MillisecondTickCount());
  const Common::BattleTopology* topology = battleDesc->Topology();
  // The factory map, and from it the movement solver of the map.
  mFactoryMap = Trusted::FactoryMap::CreateFactoryMap();
  if (battleData->MapData != nullptr) mMovement = mFactoryMap->CreateMovement(*battleData->MapData);
  if (mMovement == nullptr) mMovement = std::make_unique<Common::FakeMovement>();
  mSharedData = std::make_unique<Common::SharedData>(topology, mRandom.get(), mMovement.get(), *mFactoryMap);
  Construct(mSharedData.get());
  mBattleDesc = std::move(battleDesc);
  mBattleData = std::move(battleData);
  mAiStrategy = std::move(aiStrategy);
  mStatisticsTracker = std::move(statisticsTracker);
  mTransportVoid = std::make_unique<Common::TrustedTransportVoid>();
  mTransport = std::make_unique<Common::TransportInjector>(*mTransportVoid);
  mP2PSynchronizer = std::make_unique<Trusted::P2PSynchronizerInterpolated>(
      mBattleDesc->Role(), &pool, DeltaTime(Trusted::P2PSynchronizerInterpolated::HeadlessMaxBufferMs));
  IP2PFromBattleTransport* out = &fromBattleTransport;
  mP2PSynchronizer->Broadcasted.Add([out](Buffer::IMemoryBufferHolder* frame) { out->Transfer(frame); });
  mAiResources = Trusted::Ai::BuildStaticResources();
  mTrustedLogic = Trusted::ConstructBattleScriptHeper::ConstructTrustedLogic(
      mBattleDesc->Role(), *mFactoryMap, *mBattleData,
      Trusted::ConstructBattleScriptHeper::ConstructCoopBattleScript(*topology), *mSharedData,
      mP2PSynchronizer.get(), *mTransport, true, mBattleDesc->PlayersData(), nullptr, mStatisticsTracker.get(),
      mAiResources.get(), UtcNowDateTimeProvider::Instance());
  mBattleLogic = std::make_unique<Common::BattleMixed>(*mTrustedLogic, mClientSide);
  for (const PlayerRole role : PlayerTeamRoles(*topology)) mTransport->Connect(role);
}

P2PBattleGod::~P2PBattleGod() { Destroy(); }

bool P2PBattleGod::IsPlayerPeer() const {
  const Common::BattleTopology& topology = *mBattleDesc->Topology();
  const PlayerRole role = mBattleDesc->Role();
  return role.TeamId() != topology.Environment().TeamId() && role.TeamId() != topology.God().TeamId();
}

bool P2PBattleGod::IsGodPeer() const {
  return mBattleDesc->Role().TeamId() == mBattleDesc->Topology()->God().TeamId();
}

bool P2PBattleGod::SpeaksForGod() const {
  if (mTrustedLogic == nullptr) return false;
  return Trusted::PeerOwnership::ActingGod(*mBattleDesc->Topology(), mTrustedLogic->ClientDB()) == mBattleDesc->Role();
}

std::vector<Common::TeamResult> P2PBattleGod::ResultsOnTime() {
  const Common::BattleTopology& topology = *mBattleDesc->Topology();
  struct Standing {
    Common::Team Team;
    std::vector<PlayerRole> Roles;
    int64_t Health = 0;
  };
  // In the topology's team order: the same on every run.
  std::vector<Standing> teams;
  for (int32_t i = 0; i < topology.PlayerTeamCount(); ++i) {
    const Common::BattleTeam& team = topology.GetPlayerTeamAt(i);
    Standing standing{Common::TeamExt::GetTeamId(team), {}, 0};
    Common::RoleEnumerable* roles = team.AllRoles();
    for (int32_t r = 0; r < roles->Count(); ++r) standing.Roles.push_back((*roles)[r]);
    roles->Release();
    teams.push_back(std::move(standing));
  }
  for (Trusted::IUnitImpl* unit : mTrustedLogic->UnitRepository().All()) {
    if (unit == nullptr || !unit->IsAlive()) continue;
    const Common::Team team = Common::TeamExt::GetTeamId(topology, unit->Role());
    for (Standing& standing : teams) {
      if (standing.Team == team) standing.Health += std::max(0, unit->Health());
    }
  }
  int64_t best = 0;
  int32_t leaders = 0;
  for (const Standing& standing : teams) {
    if (standing.Health > best) {
      best = standing.Health;
      leaders = 1;
    } else if (standing.Health == best && best > 0) {
      ++leaders;
    }
  }
  std::vector<Common::TeamResult> results;
  for (const Standing& standing : teams) {
    const bool wins = teams.size() > 1 && leaders == 1 && standing.Health == best;
    results.emplace_back(standing.Team, wins ? Common::PlayerResultType::Win : Common::PlayerResultType::DefeatTimeout,
                         standing.Roles);
  }
  return results;
}

void P2PBattleGod::Tick(DeltaTime deltaTime) {
  if (mDestroyed) return;
  SharedLogic::Tick(deltaTime);
}

void P2PBattleGod::OnTick(DeltaTime deltaTime) {
  if (mAiStrategy != nullptr) {
    const PlayerRole role = mTrustedLogic->WorldRole();
    if (mAiStrategy->ControlledUnit() == nullptr) {
      Trusted::ControllableHeroes* heroes = mTrustedLogic->ClientDB().GetPlayerRoleControlledHeroSet(role);
      if (heroes != nullptr && heroes->CurrentHero() != nullptr) mAiStrategy->SetControlledUnit(heroes->CurrentHero());
    }
    // The bot's commands are the role's block of this tick.
    if (Trusted::CommandWriter* commands = mTransport->GetCommandsInjector(role)) {
      mAiStrategy->ProcessStep(*mTrustedLogic, *commands);
    }
  }
  Trusted::PeerWorldSync* peer = mTrustedLogic->Peer();
  // God's limit goes to every peer with its first frame: a player's peer
  // that takes God's part ends the battle by it.
  if (mTimeLimit && IsGodPeer() && peer != nullptr && !peer->TimeLimit().Limit()) peer->TimeLimit().Announce(*mTimeLimit);
  mBattleLogic->Tick(deltaTime);
  const std::optional<DeltaTime> limit = mTimeLimit ? mTimeLimit : (peer != nullptr ? peer->TimeLimit().Limit() : std::nullopt);
  if (limit && SpeaksForGod() && !mTrustedLogic->IsFinished() &&
      mTrustedLogic->GameTime().MilliSeconds() >= limit->MilliSeconds()) {
    mLogger.i("P2PBattleGod: the battle's time limit of {0} ms is reached", limit->MilliSeconds());
    mTrustedLogic->FinishBattleSyncP2p(ResultsOnTime(), Common::BattleFinishState::Normal);
    // This world ticks no more: the frame that carries the finish goes now.
    mTrustedLogic->SendPeerFrame();
  }
  if (!mDivergenceEnded && SpeaksForGod() && !mTrustedLogic->IsFinished() && FirstDivergence()) {
    // Peers that no longer agree play no result: every team loses.
    mDivergenceEnded = true;
    mLogger.e("P2PBattleGod: the battle ends on the sync check's divergence: {0}", FirstDivergence()->ToString());
    std::vector<Common::TeamResult> results = ResultsOnTime();
    for (Common::TeamResult& result : results) {
      result.Result = Common::PlayerResultType::DefeatTimeout;
      for (auto& role : result.resultByRole) role.Result = Common::PlayerResultType::DefeatTimeout;
    }
    mTrustedLogic->FinishBattleSyncP2p(std::move(results), Common::BattleFinishState::Normal);
    mTrustedLogic->SendPeerFrame();
  }
  if (mInterpolationLagHandler) {
    for (const PlayerRole role : PlayerTeamRoles(*mBattleDesc->Topology())) {
      int32_t lag = 0;
      if (mP2PSynchronizer->TryGetInterpolationLag(role, lag)) mInterpolationLagHandler(lag);
    }
  }
}

void P2PBattleGod::SetSyncCheck(bool on) {
  if (Trusted::PeerWorldSync* peer = mTrustedLogic->Peer()) peer->Check().SetEnabled(on);
}

const std::optional<Trusted::SyncDivergence>& P2PBattleGod::FirstDivergence() const {
  static const std::optional<Trusted::SyncDivergence> NO_DIVERGENCE;
  Trusted::PeerWorldSync* peer = mTrustedLogic != nullptr ? mTrustedLogic->Peer() : nullptr;
  return peer != nullptr ? peer->Check().FirstDivergence() : NO_DIVERGENCE;
}

std::optional<std::string> P2PBattleGod::SyncDivergence() const {
  if (mDestroyed) return std::nullopt;
  const std::optional<Trusted::SyncDivergence>& first = FirstDivergence();
  if (!first) return std::nullopt;
  return first->ToString();
}

void P2PBattleGod::ForceComplete() {
  if (mDestroyed) return;
  const Common::BattleTopology& topology = *mBattleDesc->Topology();
  std::vector<Common::TeamResult> results;
  for (int32_t i = 0; i < topology.PlayerTeamCount(); ++i) {
    const Common::BattleTeam& team = topology.GetPlayerTeamAt(i);
    std::vector<PlayerRole> roles;
    Common::RoleEnumerable* teamRoles = team.AllRoles();
    for (int32_t r = 0; r < teamRoles->Count(); ++r) roles.push_back((*teamRoles)[r]);
    teamRoles->Release();
    results.emplace_back(Common::TeamExt::GetTeamId(team), Common::PlayerResultType::Win, roles);
  }
  // The other peers' worlds end when they apply the finish (a God peer's
  // only). This world ticks no more, so the frame that carries it goes now.
  mTrustedLogic->FinishBattleSyncP2p(std::move(results), Common::BattleFinishState::Cheat);
  mTrustedLogic->SendPeerFrame();
}

void P2PBattleGod::Transfer(PlayerRole playerRole, Buffer::IMemoryBufferHolder* buffer) {
  if (buffer == nullptr) return;
  // The synchronizer takes a reference over; the caller keeps its own.
  buffer->AddRef();
  if (mDestroyed) {
    buffer->Release();
    return;
  }
  // Only the other roles of the battle send frames: one of this peer's own
  // role or of no role of the topology would open a pipe nobody feeds.
  const Common::BattleTopology& topology = *mBattleDesc->Topology();
  if (playerRole == mBattleDesc->Role() || topology.GetRoleIndex(playerRole) < 0) {
    mLogger.e("P2PBattleGod: a frame of {0} dropped: not another role of the battle", playerRole.ToString());
    buffer->Release();
    return;
  }
  mP2PSynchronizer->OnReceived(playerRole, buffer, LOGIC_PERIOD);
}

void P2PBattleGod::Disconnect(PlayerRole playerRole) {
  if (mDestroyed) return;
  const Common::BattleTopology& topology = *mBattleDesc->Topology();
  if (topology.God().HasRole(playerRole)) {
    // God's peer is no player of the transport: its part passes on, also
    // when this is God's peer, told on its return that the others heard it
    // leave (the player who took its part keeps it).
    if (mTrustedLogic->ClientDB().GodLeft()) return;
    mTrustedLogic->ClientDB().SetGodLeft();
    const PlayerRole next = Trusted::PeerOwnership::ActingGod(topology, mTrustedLogic->ClientDB());
    if (playerRole == mBattleDesc->Role()) {
      mLogger.w("P2PBattleGod: the other peers heard this God's peer leave; {0} has taken the environment's and "
                "God's part, this peer owns them no more",
                next.ToString());
      return;
    }
    mLogger.w("P2PBattleGod: God's peer left; {0} takes the environment's and God's part{1}", next.ToString(),
              next == mBattleDesc->Role() ? std::string(" (this peer)") : std::string());
    return;
  }
  mTransport->Disconnect(playerRole);
}

DeltaTime P2PBattleGod::GetInterpolationLag() {
  if (mDestroyed || !IsPlayerPeer()) return DeltaTime(0);
  int32_t lag = 0;
  // Toward the peer that speaks for God (none when it is this one).
  const PlayerRole god = Trusted::PeerOwnership::ActingGod(*mBattleDesc->Topology(), mTrustedLogic->ClientDB());
  if (god == mBattleDesc->Role()) return DeltaTime(0);
  mP2PSynchronizer->TryGetInterpolationLag(god, lag);
  return DeltaTime(lag * LOGIC_PERIOD.MilliSeconds());
}

std::shared_ptr<Meta::BattleResult> P2PBattleGod::GetResult() {
  return std::shared_ptr<Meta::BattleResult>(mStatisticsTracker->PrepareBattleResult(
      *mBattleDesc, Common::BattleMode::SyncPVP, *StatisticsSummary(), GameTime().MilliSeconds()));
}

void P2PBattleGod::Destroy() {
  if (mDestroyed) return;
  mDestroyed = true;
  if (mAiStrategy != nullptr) {
    mLogger.i("P2PBattleBot Battle finished, targets count: {0}", mAiStrategy->GetUnitsCount());
  }
  // The bot's hero goes with the world.
  if (mAiStrategy != nullptr) mAiStrategy->SetControlledUnit(nullptr);
  if (mTrustedLogic != nullptr) mTrustedLogic->Destroy();
  if (mSharedData != nullptr) mSharedData->Destroy();
  if (mP2PSynchronizer != nullptr) mP2PSynchronizer->Destroy();
}

}  // namespace Shared::Battle::Peer
