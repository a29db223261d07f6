/*
 * Turns a request to play into a running battle. A starter wraps the request in a context and
 * hands it to the loop's state machine for the loading state; the context builds its nest later,
 * when asked. The process-wide services record is read while that happens, and its gaps are filled
 * from the application's resource system and inventory. A battle computed here needs its mission,
 * unit descriptions, topology and players before the nest is asked for. The nest plays on copies,
 * and the heroes' end values flow back into the context when the battle finishes.
 */
#include "client/app/loop/BattleContexts.h"

#include <algorithm>
#include <utility>

#include "battle/trusted/host/AsyncPveBattleHost.h"
#include "client/app/core/CoreLoopData.h"
#include "client/app/inventory/HeroItemsExtensions.h"
#include "client/app/inventory/ItemsService.h"
#include "client/app/inventory/MissionsSubService.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/app/loop/CoreLoopStateMachine.h"
#include "client/app/loop/LoopWindows.h"
#include "client/app/resources/ResourceSystem.h"
#include "core/Numeric.h"
#include "log/Log.h"
#include "client/app/config/YALGameConfig.h"
#include "meta/models/DailyMissionModels.h"
#include "platform/prefs/Preferences.h"
#include "serializer/factory/WireCopy.h"

namespace Client::CoreLoop {

namespace {

// A function-local static is built on first use, so services can be installed before other globals
// of this file exist. The getter and the setter share this one record through the reference.
BattleServices& Installed() {
  static BattleServices services;
  return services;
}

// The nests' files through the resource system.
class ResourceSystemBattleResources final : public Mixed::IAsyncBattleResources {
 public:
  // The resource system is looked up on each call and not kept, because this object lives in a
  // static that can be made before the resource system is. Without one the load gives null.
  std::unique_ptr<Common::IMapData> LoadMapData(const std::string& path) override {
    auto* resources = Client::Resources::ResourceSystem::Instance();
    return resources != nullptr ? resources->LoadMapData(path) : nullptr;
  }
  std::unique_ptr<Common::AiTemplateDescContainer> LoadAiTemplatesData() override {
    auto* resources = Client::Resources::ResourceSystem::Instance();
    return resources != nullptr ? resources->LoadAiTemplatesData() : nullptr;
  }
  std::unique_ptr<Shared::CommonData::Yal::ItemsDescriptions> LoadItemsDescriptions() override {
    auto* resources = Client::Resources::ResourceSystem::Instance();
    return resources != nullptr ? resources->LoadItemsDescriptions() : nullptr;
  }
};

// With no default label, a compiler can point out an enumerator that has no case. The return after
// the switch serves values outside the enumeration, which a cast from a number can produce.
std::string_view ModeName(Common::BattleMode mode) {
  switch (mode) {
    case Common::BattleMode::SyncPVP: return "SyncPVP";
    case Common::BattleMode::AsyncPVP: return "AsyncPVP";
    case Common::BattleMode::AsyncPVE: return "AsyncPVE";
  }
  return "Unknown";
}

// Loads afresh on each call and gives the caller ownership, so each context has its own
// descriptions. Null when there is no provider.
std::unique_ptr<Common::Descriptions> LoadDescriptions() {
  Common::IBattleResourcesProvider* resources = BattleResourcesOrDefault();
  if (resources == nullptr) return nullptr;
  return Common::BattleResourcesLoader::LoadUnitDescriptions(*resources);
}

// Null in gives null out, so a caller can test the result once for both a missing model and a copy
// that failed.
template <class T>
std::unique_ptr<T> CopyOf(const T* model) {
  return model != nullptr ? Serializer::WireCopy(*model) : nullptr;
}

// The result is borrowed from the missions data and must not be deleted. Null also stands for a
// data root or missions data that is not there yet.
const Common::MissionInfo* FindMission(const std::string& missionID) {
  CoreLoopData* data = CoreLoopData::Current();
  if (data == nullptr || data->MissionsData() == nullptr) return nullptr;
  return data->MissionsData()->GetMission(missionID);
}

}  // namespace

// This is the live record, not a snapshot: a reference kept across SetBattleServices shows the new
// services.
const BattleServices& InstalledBattleServices() { return Installed(); }

// Passing the returned record back in restores the earlier services. The record holds plain
// pointers, so what it names must outlive its use.
BattleServices SetBattleServices(BattleServices services) {
  BattleServices before = std::move(Installed());
  Installed() = std::move(services);
  return before;
}

// The defaults are filled into a copy, so the installed record keeps its null and a later install
// still takes effect. The fallback source is static because the returned struct only points at it.
Client::Battle::BattleSessionServices SessionServicesOrDefaults() {
  static MetaMissionTypeSource missions;
  Client::Battle::BattleSessionServices services = Installed().Session;
  if (services.Missions == nullptr) services.Missions = &missions;
  // Either side can turn the developers' build on, and neither can turn it off: installed false
  // with configured true gives true.
  services.Flags.developersBuild = services.Flags.developersBuild || Client::YALGameConfig::Data().developersBuild;
  return services;
}

// Same pattern as the session services: a copy is completed, and the static fallback outlives each
// returned struct that points at it.
Mixed::AsyncNestServices NestServicesOrDefaults() {
  static ResourceSystemBattleResources resources;
  Mixed::AsyncNestServices services = Installed().Nests;
  if (services.Resources == nullptr) services.Resources = &resources;
  return services;
}

// An installed provider wins. The resource system is asked for its instance only after it is known
// to exist, otherwise the result is null.
Common::IBattleResourcesProvider* BattleResourcesOrDefault() {
  if (Installed().Resources != nullptr) return Installed().Resources;
  return Client::Resources::ResourceSystem::Exists() ? Client::Resources::ResourceSystem::Instance() : nullptr;
}

// Each link from the data root to the missions may be absent, for instance before the inventory
// has arrived. That gives no value, which is different from the None kind; callers choose what to
// make of it.
std::optional<Client::Battle::MetaMissionType> MetaMissionTypeSource::CurrentMissionType() const {
  CoreLoopData* data = CoreLoopData::Current();
  if (data == nullptr || data->PlayerInventory() == nullptr) return std::nullopt;
  const auto* missions = data->PlayerInventory()->ItemsService().Missions();
  if (missions == nullptr) return std::nullopt;
  return missions->CurrentMissionType();
}

std::string BattleContext::ToString() const { return "BattleContext(" + std::string(ModeName(mBattleMode)) + ")"; }

// --- AsyncBattleContext ------------------------------------------------------------------

AsyncBattleContext::AsyncBattleContext(Common::BattleMode mode, Common::ClientId playerID)
    : BattleContext(mode, playerID) {}

// The mission is borrowed, so it must outlive this context. It is stored even when the load fails,
// and a null mission alone does not give false: StartAsyncBattle rejects null beforehand and
// CreateBattleNest checks it again.
bool AsyncBattleContext::SetMissionInfo(const Common::MissionInfo* mission) {
  missionInfo = mission;
  descriptions = LoadDescriptions();
  if (descriptions == nullptr) {
    Shared::Log::e("AsyncBattleContext: the unit descriptions of mission '{0}' did not load",
                   mission != nullptr ? mission->Uid : std::string("null"));
    return false;
  }
  return true;
}

// Both handlers capture this context, so it must still be alive when the nest raises its events.
// The first one notes where the nest keeps its players, the second one reads them.
void AsyncBattleContext::WatchNest(Shared::Battle::IBattleNest& nest) {
  // The nest plays on its own copy of the players: the heroes' end values
  // come back here before the state machine reads them.
  nest.SubscribePreparedForBattle([this](const Common::BattleTopology&, Common::PlayerRole, const Common::MissionInfo&,
                                         const Common::IMapData&, const Common::Descriptions&,
                                         const Common::PlayerDataSet& players,
                                         const Shared::CommonData::Yal::ItemsDescriptions&) { mNestPlayers = &players; });
  nest.SubscribeBattleFinished([this](const Shared::Meta::BattleResult&) {
    // Without an earlier prepared event there is nothing to copy from, and the context's players
    // stay as they were.
    if (mNestPlayers == nullptr || playersSet == nullptr) return;
    for (const auto& [role, data] : playersSet->PlayerHeroes()) {
      const Common::PlayerData* played = mNestPlayers->GetPlayerRoleHeroes(role);
      // Heroes are paired by their position in the list, which only works for lists of equal
      // length. With three heroes here and two in the nest, the whole role is skipped.
      if (data == nullptr || played == nullptr || played->Heroes().size() != data->Heroes().size()) continue;
      for (size_t i = 0; i < data->Heroes().size(); ++i) {
        Common::PlayerHero* own = data->Heroes()[i].get();
        const Common::PlayerHero* end = played->Heroes()[i].get();
        if (own == nullptr || end == nullptr) continue;
        own->SetHealthCoeffAtBattleEnd(end->HealthCoeffAtBattleEnd());
        own->SetTotalDamageAtBattleEnd(end->TotalDamageAtBattleEnd());
        own->SetTotalHealAtBattleEnd(end->TotalHealAtBattleEnd());
      }
    }
    // The players belong to the nest. Dropping the pointer keeps it from dangling once the nest is
    // gone, and makes a second finish event do nothing.
    mNestPlayers = nullptr;
  });
}

std::unique_ptr<Shared::Battle::IBattleNest> AsyncBattleContext::CreateBattleNest(
    Client::Battle::IBattleEventListener& listener, Mixed::IPVEBattleEventListener& pveListener,
    Shared::Battle::ILogicInfoPresenterProxy& logicProxy) {
  if (mBattleMode != Common::BattleMode::AsyncPVE && mBattleMode != Common::BattleMode::AsyncPVP) {
    Shared::Log::e("AsyncBattleContext: no nest for a {0} battle", ModeName(mBattleMode));
    return nullptr;
  }
  // The message tests the members in the same order as this condition, so it names the first one
  // missing. With neither topology nor players, for example, it says "a topology".
  if (missionInfo == nullptr || descriptions == nullptr || targetTopology == nullptr || playersSet == nullptr) {
    Shared::Log::e("AsyncBattleContext: no nest without {0}",
                   missionInfo == nullptr    ? "a mission"
                   : descriptions == nullptr ? "the unit descriptions"
                   : targetTopology == nullptr ? "a topology"
                                               : "players");
    return nullptr;
  }
  // The nest takes ownership of what it is given. Copies leave the originals here, where
  // AsyncPlayersData serves them and WatchNest writes the end values.
  std::unique_ptr<Common::PlayerDataSet> players = CopyOf(playersSet.get());
  std::unique_ptr<Common::BattleTopology> topology = CopyOf(targetTopology.get());
  if (players == nullptr || topology == nullptr) {
    Shared::Log::e("AsyncBattleContext: the players or the topology of mission '{0}' do not copy", missionInfo->Uid);
    return nullptr;
  }
  std::unique_ptr<Shared::Battle::BattleNest> nest;
  // The mode check at the top leaves just two modes, so the else branch is AsyncPVP. Only the PvE
  // nest is given the PvE listener.
  if (mBattleMode == Common::BattleMode::AsyncPVE) {
    nest = Mixed::CreateAsyncPveBattleNest(mPlayerID, battleScriptType, basketType, *missionInfo, *descriptions,
                                           std::move(players), std::move(topology), listener, pveListener, &logicProxy,
                                           battleId, NestServicesOrDefaults());
  } else {
    nest = Mixed::CreateAsyncPvpBattleNest(mPlayerID, battleScriptType, basketType, *missionInfo, *descriptions,
                                           std::move(players), std::move(topology), listener, &logicProxy, battleId,
                                           NestServicesOrDefaults());
  }
  // Subscribing before the nest is returned means the caller cannot start it before the handlers
  // are in place.
  if (nest != nullptr) WatchNest(*nest);
  return nest;
}

std::string AsyncBattleContext::ToString() const {
  return "AsyncBattleContext(" + std::string(ModeName(mBattleMode)) + ", " +
         (missionInfo != nullptr ? missionInfo->Uid : std::string("no mission")) + ")";
}

std::unique_ptr<Common::PlayerHero> AsyncBattleContext::GetHeroForMission(int16_t targetHeroId, int16_t targetSkinId,
                                                                          const std::string& missionID) {
  int16_t heroId = targetHeroId;
  int16_t skinId = targetSkinId;
  // For an unknown mission the asked hero and skin go through unchanged.
  if (const Common::MissionInfo* mission = FindMission(missionID)) {
    // Hero and skin are replaced independently, each by the first entry of its list. Asked for
    // hero 5 with skin 2, a mission listing heroes 9 and 4 but no skins gives hero 9 with skin 2.
    if (!mission->PredefinedAllyHeroesIds.empty()) heroId = mission->PredefinedAllyHeroesIds.front();
    if (!mission->PredefinedAllySkinHeroesIds.empty()) skinId = mission->PredefinedAllySkinHeroesIds.front();
    const bool alternative = mission->Type == Common::MissionType::AlternativePVE ||
                             mission->Type == Common::MissionType::AlternativePVE_2 ||
                             mission->Type == Common::MissionType::AlternativePVE_3;
    const CoreLoopData* data = CoreLoopData::Current();
    if (alternative && data != nullptr && data->HeroDescriptions() != nullptr) {
      // This runs after the predefined skin was applied, so for an alternative mission the bike
      // skin has the last word. If no description is found, the skin chosen so far stays.
      if (const auto* description = data->HeroDescriptions()->FindUnitDescription(targetHeroId)) {
        skinId = description->BikeSkinId();
      }
    }
  }
  return std::make_unique<Common::PlayerHero>(heroId, skinId, int16_t(-1), std::nullopt, std::nullopt, nullptr,
                                              nullptr, -1.0f);
}

// --- SyncBattleContext -------------------------------------------------------------------

SyncBattleContext::SyncBattleContext(Common::ClientId playerID, std::string address, std::string secretKey)
    : BattleContext(Common::BattleMode::SyncPVP, playerID), mAddress(std::move(address)),
      mSecretKey(std::move(secretKey)) {}

std::unique_ptr<Shared::Battle::IBattleNest> SyncBattleContext::CreateBattleNest(
    Client::Battle::IBattleEventListener& listener, Mixed::IPVEBattleEventListener&,
    Shared::Battle::ILogicInfoPresenterProxy& logicProxy) {
  // Only the address is written to the log; the key goes to the factory and nowhere else from
  // here.
  Shared::Log::i("Connecting to '{0}'", mAddress);
  ISyncBattleNestFactory* factory = Installed().SyncNests;
  if (factory == nullptr) {
    Shared::Log::e("SyncBattleContext: no relay nest factory is installed");
    return nullptr;
  }
  return factory->CreateSyncBattleNest(mAddress, mSecretKey, listener, logicProxy);
}

std::string SyncBattleContext::ToString() const { return "SyncBattleContext(" + mAddress + ")"; }

// --- ReplayBattleContext -----------------------------------------------------------------

ReplayBattleContext::ReplayBattleContext(Common::ClientId playerID, std::unique_ptr<Common::ReplayLog> replay,
                                         const Common::IMissionsData& missionsData)
    : BattleContext(replay != nullptr ? replay->battleMode : Common::BattleMode::AsyncPVE, playerID),
      replayLog(std::move(replay)) {
  // The base class is initialised first, so the mode was read from `replay` before the pointer
  // moved into replayLog. A mission that is not found stays null and is refused in
  // CreateBattleNest, not here.
  if (replayLog != nullptr) missionInfo = missionsData.GetMission(replayLog->missionId);
  descriptions = LoadDescriptions();
}

// With roles whose ids are -1 and 7, the result is 7. An incomplete replay, or one with negative
// ids only, falls back to the player this context was made with.
Common::ClientId ReplayBattleContext::ReplayPlayerID() const {
  if (replayLog == nullptr || replayLog->dataSet == nullptr || replayLog->battleTopology == nullptr) return mPlayerID;
  for (const Common::PlayerRole role : replayLog->dataSet->PlayerRoles()) {
    const Common::ClientId id = replayLog->battleTopology->FindPlayer(role);
    if (id.mId >= 0) return id;
  }
  return mPlayerID;
}

std::unique_ptr<Shared::Battle::IBattleNest> ReplayBattleContext::CreateBattleNest(
    Client::Battle::IBattleEventListener& listener, Mixed::IPVEBattleEventListener& pveListener,
    Shared::Battle::ILogicInfoPresenterProxy& logicProxy) {
  // The log pointer is tested first because the later tests read through it.
  if (replayLog == nullptr || missionInfo == nullptr || descriptions == nullptr || replayLog->dataSet == nullptr ||
      replayLog->battleTopology == nullptr) {
    Shared::Log::e("ReplayBattleContext: no nest without {0}",
                   replayLog == nullptr      ? "a replay"
                   : missionInfo == nullptr  ? "the replay's mission '" + replayLog->missionId + "'"
                   : descriptions == nullptr ? std::string("the unit descriptions")
                                             : std::string("the replay's players and topology"));
    return nullptr;
  }
  // The nest consumes its players and topology, while the log has to keep its own: it is also
  // handed to the nest as the replay.
  std::unique_ptr<Common::PlayerDataSet> players = CopyOf(replayLog->dataSet.get());
  std::unique_ptr<Common::BattleTopology> topology = CopyOf(replayLog->battleTopology.get());
  if (players == nullptr || topology == nullptr) {
    Shared::Log::e("ReplayBattleContext: the replay's players or topology do not copy");
    return nullptr;
  }
  const Common::ClientId player = ReplayPlayerID();
  Mixed::AsyncNestServices services = NestServicesOrDefaults();
  // The log stays owned by this context, which therefore has to outlive the nest's use of it.
  services.Replay = replayLog.get();
  switch (replayLog->battleMode) {
    // A recorded relay battle is played on the asynchronous PvP nest too, so watching it needs
    // neither a relay nor a nest factory.
    case Common::BattleMode::SyncPVP:
    case Common::BattleMode::AsyncPVP:
      return Mixed::CreateAsyncPvpBattleNest(player, replayLog->scriptType, replayLog->basketType, *missionInfo,
                                             *descriptions, std::move(players), std::move(topology), listener,
                                             &logicProxy, replayLog->battleId, services);
    case Common::BattleMode::AsyncPVE:
      return Mixed::CreateAsyncPveBattleNest(player, replayLog->scriptType, replayLog->basketType, *missionInfo,
                                             *descriptions, std::move(players), std::move(topology), listener,
                                             pveListener, &logicProxy, replayLog->battleId, services);
  }
  // Reached when the recorded mode is a number outside the enumeration.
  Shared::Log::e("ReplayBattleContext: no nest for battle mode {0}", int32_t(replayLog->battleMode));
  return nullptr;
}

std::string ReplayBattleContext::ToString() const {
  return "ReplayBattleContext(" + (replayLog != nullptr ? replayLog->missionId : std::string("no replay")) + ")";
}

// --- BattleStarter -----------------------------------------------------------------------

BattleStarter::BattleStarter(CoreLoopStateMachine& machine) : mMachine(machine) {
  // The data root may have no battle service; the starter then works for the lobby's battles but
  // receives no relay battles.
  mBattles = machine.Data().BattleService();
  if (mBattles != nullptr) {
    mBattles->SetBattleStartHook([this](ArvMeta::RelayBattleStart& start) { StartRelayBattle(start); });
  }
}

BattleStarter::~BattleStarter() {
  // The hook captures this starter, so it must be gone before the starter is, or the service would
  // call into a destroyed object.
  if (mBattles != nullptr) mBattles->SetBattleStartHook(nullptr);
}

void BattleStarter::StartRelayBattle(ArvMeta::RelayBattleStart& start) {
  // No tutorial step led here: a lobby step would go on pointing at the
  // lobby's windows over the battle and take its input. The lobby makes
  // the tutorial again when the player is back.
  LoopWindows().DestroyTutorial();
  // The key is moved out of `start`, so the caller cannot count on finding it there afterwards.
  TryStartWithContext(std::make_shared<SyncBattleContext>(Common::ClientId(start.PlayerId), start.Address,
                                                          std::move(start.BattleSecretKey)));
}

std::unique_ptr<Common::PlayerHero> BattleStarter::GetHeroForMission(int16_t targetHeroId, int16_t targetSkinId,
                                                                    const std::string& missionId) {
  return AsyncBattleContext::GetHeroForMission(targetHeroId, targetSkinId, missionId);
}

void BattleStarter::StartAsyncBattle(CoreLoopStateMachine& machine, AsyncBattleStart start) {
  const auto mode = static_cast<Common::BattleMode>(start.BattleMode);
  auto context = std::make_shared<AsyncBattleContext>(mode, Common::ClientId(start.PlayerId));
  // The null test comes first because SetMissionInfo itself accepts a null mission. On failure the
  // context is dropped and the machine stays in its current state.
  if (start.MissionInfo == nullptr || !context->SetMissionInfo(start.MissionInfo)) {
    Shared::Log::e("StartAsyncBattle: no battle without the mission's unit descriptions ({0})",
                   start.MissionInfo != nullptr ? start.MissionInfo->Uid : std::string("no mission"));
    return;
  }
  // `start` was taken by value, so its topology and players can move into the context without a
  // copy.
  context->targetTopology = std::move(start.TargetTopology);
  context->playersSet = std::move(start.PlayersSet);
  context->isTutorial = start.IsTutorial;
  TryStartWithContext(machine, std::move(context));
}

// Relay and asynchronous starts both end here, which makes this the one place where a null context
// is stopped before a switch.
void BattleStarter::TryStartWithContext(CoreLoopStateMachine& machine, BattleContextPtr context) {
  if (context == nullptr) {
    Shared::Log::e("TryStartWithContext: no battle context");
    return;
  }
  machine.SwitchStateWithParameters(CoreLoopState::BattleLoading, context);
}

}  // namespace Client::CoreLoop
