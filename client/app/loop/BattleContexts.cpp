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
#include "client/app/resources/ResourceSystem.h"
#include "core/Numeric.h"
#include "log/Log.h"
#include "log/setup/YALGameConfig.h"
#include "meta/models/DailyMissionModels.h"
#include "platform/prefs/Preferences.h"
#include "serializer/factory/WireCopy.h"

namespace Client::CoreLoop {

namespace {

BattleServices& Installed() {
  static BattleServices services;
  return services;
}

// The nests' files through the resource system.
class ResourceSystemBattleResources final : public Mixed::IAsyncBattleResources {
 public:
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

std::string_view ModeName(Common::BattleMode mode) {
  switch (mode) {
    case Common::BattleMode::SyncPVP: return "SyncPVP";
    case Common::BattleMode::AsyncPVP: return "AsyncPVP";
    case Common::BattleMode::AsyncPVE: return "AsyncPVE";
  }
  return "Unknown";
}

std::unique_ptr<Common::Descriptions> LoadDescriptions() {
  Common::IBattleResourcesProvider* resources = BattleResourcesOrDefault();
  if (resources == nullptr) return nullptr;
  return Common::BattleResourcesLoader::LoadUnitDescriptions(*resources);
}

template <class T>
std::unique_ptr<T> CopyOf(const T* model) {
  return model != nullptr ? Serializer::WireCopy(*model) : nullptr;
}

const Common::MissionInfo* FindMission(const std::string& missionID) {
  CoreLoopData* data = CoreLoopData::Current();
  if (data == nullptr || data->MissionsData() == nullptr) return nullptr;
  return data->MissionsData()->GetMission(missionID);
}

}  // namespace

const BattleServices& InstalledBattleServices() { return Installed(); }

BattleServices SetBattleServices(BattleServices services) {
  BattleServices before = std::move(Installed());
  Installed() = std::move(services);
  return before;
}

Client::Battle::BattleSessionServices SessionServicesOrDefaults() {
  static MetaMissionTypeSource missions;
  Client::Battle::BattleSessionServices services = Installed().Session;
  if (services.Missions == nullptr) services.Missions = &missions;
  services.Flags.developersBuild = services.Flags.developersBuild || Client::YALGameConfig::Data().developersBuild;
  return services;
}

Mixed::AsyncNestServices NestServicesOrDefaults() {
  static ResourceSystemBattleResources resources;
  Mixed::AsyncNestServices services = Installed().Nests;
  if (services.Resources == nullptr) services.Resources = &resources;
  return services;
}

Common::IBattleResourcesProvider* BattleResourcesOrDefault() {
  if (Installed().Resources != nullptr) return Installed().Resources;
  return Client::Resources::ResourceSystem::Exists() ? Client::Resources::ResourceSystem::Instance() : nullptr;
}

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

void AsyncBattleContext::WatchNest(Shared::Battle::IBattleNest& nest) {
  // The nest plays on its own copy of the players: the heroes' end values
  // come back here before the state machine reads them.
  nest.SubscribePreparedForBattle([this](const Common::BattleTopology&, Common::PlayerRole, const Common::MissionInfo&,
                                         const Common::IMapData&, const Common::Descriptions&,
                                         const Common::PlayerDataSet& players,
                                         const Shared::CommonData::Yal::ItemsDescriptions&) { mNestPlayers = &players; });
  nest.SubscribeBattleFinished([this](const Shared::Meta::BattleResult&) {
    if (mNestPlayers == nullptr || playersSet == nullptr) return;
    for (const auto& [role, data] : playersSet->PlayerHeroes()) {
      const Common::PlayerData* played = mNestPlayers->GetPlayerRoleHeroes(role);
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
  if (missionInfo == nullptr || descriptions == nullptr || targetTopology == nullptr || playersSet == nullptr) {
    Shared::Log::e("AsyncBattleContext: no nest without {0}",
                   missionInfo == nullptr    ? "a mission"
                   : descriptions == nullptr ? "the unit descriptions"
                   : targetTopology == nullptr ? "a topology"
                                               : "players");
    return nullptr;
  }
  std::unique_ptr<Common::PlayerDataSet> players = CopyOf(playersSet.get());
  std::unique_ptr<Common::BattleTopology> topology = CopyOf(targetTopology.get());
  if (players == nullptr || topology == nullptr) {
    Shared::Log::e("AsyncBattleContext: the players or the topology of mission '{0}' do not copy", missionInfo->Uid);
    return nullptr;
  }
  std::unique_ptr<Shared::Battle::BattleNest> nest;
  if (mBattleMode == Common::BattleMode::AsyncPVE) {
    nest = Mixed::CreateAsyncPveBattleNest(mPlayerID, battleScriptType, basketType, *missionInfo, *descriptions,
                                           std::move(players), std::move(topology), listener, pveListener, &logicProxy,
                                           battleId, NestServicesOrDefaults());
  } else {
    nest = Mixed::CreateAsyncPvpBattleNest(mPlayerID, battleScriptType, basketType, *missionInfo, *descriptions,
                                           std::move(players), std::move(topology), listener, &logicProxy, battleId,
                                           NestServicesOrDefaults());
  }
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
  if (const Common::MissionInfo* mission = FindMission(missionID)) {
    if (!mission->PredefinedAllyHeroesIds.empty()) heroId = mission->PredefinedAllyHeroesIds.front();
    if (!mission->PredefinedAllySkinHeroesIds.empty()) skinId = mission->PredefinedAllySkinHeroesIds.front();
    const bool alternative = mission->Type == Common::MissionType::AlternativePVE ||
                             mission->Type == Common::MissionType::AlternativePVE_2 ||
                             mission->Type == Common::MissionType::AlternativePVE_3;
    const CoreLoopData* data = CoreLoopData::Current();
    if (alternative && data != nullptr && data->HeroDescriptions() != nullptr) {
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
  if (replayLog != nullptr) missionInfo = missionsData.GetMission(replayLog->missionId);
  descriptions = LoadDescriptions();
}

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
  if (replayLog == nullptr || missionInfo == nullptr || descriptions == nullptr || replayLog->dataSet == nullptr ||
      replayLog->battleTopology == nullptr) {
    Shared::Log::e("ReplayBattleContext: no nest without {0}",
                   replayLog == nullptr      ? "a replay"
                   : missionInfo == nullptr  ? "the replay's mission '" + replayLog->missionId + "'"
                   : descriptions == nullptr ? std::string("the unit descriptions")
                                             : std::string("the replay's players and topology"));
    return nullptr;
  }
  std::unique_ptr<Common::PlayerDataSet> players = CopyOf(replayLog->dataSet.get());
  std::unique_ptr<Common::BattleTopology> topology = CopyOf(replayLog->battleTopology.get());
  if (players == nullptr || topology == nullptr) {
    Shared::Log::e("ReplayBattleContext: the replay's players or topology do not copy");
    return nullptr;
  }
  const Common::ClientId player = ReplayPlayerID();
  Mixed::AsyncNestServices services = NestServicesOrDefaults();
  services.Replay = replayLog.get();
  switch (replayLog->battleMode) {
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
  Shared::Log::e("ReplayBattleContext: no nest for battle mode {0}", int32_t(replayLog->battleMode));
  return nullptr;
}

std::string ReplayBattleContext::ToString() const {
  return "ReplayBattleContext(" + (replayLog != nullptr ? replayLog->missionId : std::string("no replay")) + ")";
}

// --- BattleStarter -----------------------------------------------------------------------

BattleStarter::BattleStarter(CoreLoopStateMachine& machine, TutorialRunning tutorialRunning)
    : mMachine(machine), mTutorialRunning(std::move(tutorialRunning)) {}

void BattleStarter::StartAsyncBattle(const Common::MissionInfo& missionInfo, int32_t allyMaxHeroPower,
                                     int32_t allySummHeroPower, int32_t targetMissionPower, int64_t playerId,
                                     const std::string& playerName, int64_t enemyId, const std::string& enemyName,
                                     std::vector<std::unique_ptr<Common::PlayerHero>> allyPlayerHeroes,
                                     std::vector<std::unique_ptr<Common::PlayerHero>> enemyPlayerHeroes,
                                     const std::vector<const Meta::Common::Yal::ExtraMobInfo*>& extraMobInfos) {
  Platform::Prefs::IPreferences& prefs = Platform::Prefs::Preferences();
  const std::string key = TryCounterKey(missionInfo.Name);
  const int32_t tryIndex = prefs.GetInt(key, 0) + 1;
  prefs.SetInt(key, tryIndex);
  if (Client::YALGameConfig::Data().developersBuild) {
    Shared::Log::d("<b>Start Mission</b> '{0}' allyMaxPower - '{1}' allySumPower - '{2}' targetPower - '{3}' tryIndex - '{4}'",
                   missionInfo.Name, allyMaxHeroPower, allySummHeroPower, targetMissionPower, tryIndex);
  }
  const Common::ClientId player(playerId);
  const Common::ClientId enemy(enemyId);
  std::unique_ptr<Common::BattleTopology> topology =
      Common::BattleTopologyExt::AsyncTopology(player, missionInfo.Type, 1, false);
  Shared::Battle::Trusted::AsyncPveBattleHost::ApplyMobCoefficients(*topology, missionInfo, allyMaxHeroPower,
                                                                    allySummHeroPower, targetMissionPower, tryIndex);
  if (!extraMobInfos.empty() && extraMobInfos.front() != nullptr) {
    const Meta::Common::Yal::ExtraMobInfo& mob = *extraMobInfos.front();
    topology->EventUnitId = mob.DescId;
    topology->EventUnitSkinId = mob.SkinDescId;
    topology->EventStrategyTemplateId = mob.TemplateStrategyId;
    topology->EventStrategyType = Common::StrategyType::TemplateStrategy;
  }
  auto players = std::make_unique<Common::PlayerDataSet>();
  const Common::PlayerRole playerRole = topology->FindPlayer(player);
  const Common::PlayerRole enemyRole = topology->FindPlayer(enemy);
  if (playerRole == Common::PlayerRole::InvalidRole) {
    Shared::Log::e("StartAsyncBattle: player {0} has no place in the topology of mission '{1}'", playerId,
                   missionInfo.Uid);
    return;
  }
  players->Add(playerRole, Common::PlayerData::CreatePlayerData(std::move(allyPlayerHeroes), playerName));
  // A topology without an enemy player (a plain PvE mission) has no role for the enemy's heroes.
  if (enemyRole != Common::PlayerRole::InvalidRole && enemyRole != playerRole) {
    players->Add(enemyRole, Common::PlayerData::CreatePlayerData(std::move(enemyPlayerHeroes), enemyName));
  }
  auto context = std::make_shared<AsyncBattleContext>(Common::BattleMode::AsyncPVE, player);
  context->SetMissionInfo(&missionInfo);
  context->targetTopology = std::move(topology);
  context->playersSet = std::move(players);
  context->isTutorial = mTutorialRunning ? mTutorialRunning() : false;
  TryStartWithContext(std::move(context));
}

void BattleStarter::TryStartWithContext(BattleContextPtr context) {
  if (context == nullptr) {
    Shared::Log::e("TryStartWithContext: no battle context");
    return;
  }
  mMachine.SwitchStateWithParameters(CoreLoopState::BattleLoading, context);
}

void BattleStarter::StartMissionPvE(const std::vector<Shared::ArvMeta::Items::ItemID>* heroItemIds,
                                    const std::vector<Client::Battle::PlayerFinishBattleInfo::HpData>* heroesHps,
                                    std::vector<std::unique_ptr<Common::PlayerHero>> enemyHeroes,
                                    const std::string& enemyName, const std::string& missionId, int32_t missionPower,
                                    const std::vector<const Meta::Common::Yal::ExtraMobInfo*>& extraMobInfos) {
  const Common::MissionInfo* mission = FindMission(missionId);
  if (heroItemIds == nullptr || heroItemIds->empty() || mission == nullptr) {
    Shared::Log::e("ArvLobbyState.StartMissionPvE(targetMissionId={0}, heroItemIds x{1}) missionInfo={2}", missionId,
                   heroItemIds != nullptr ? int32_t(heroItemIds->size()) : 0,
                   mission != nullptr ? mission->Uid : std::string("null"));
    return;
  }
  CoreLoopData* data = CoreLoopData::Current();
  ArvMeta::PlayerInventory* inventory = data != nullptr ? data->PlayerInventory() : nullptr;
  if (inventory == nullptr) {
    Shared::Log::e("ArvLobbyState.StartMissionPvE(targetMissionId={0}): no inventory", missionId);
    return;
  }
  constexpr int16_t POWER = 1;
  int32_t allyMaxHeroPower = 0;
  int32_t allySummHeroPower = 0;
  Shared::HashDictionary<int16_t, float> rpgParams;
  std::vector<std::unique_ptr<Common::PlayerHero>> allies;
  for (size_t i = 0; i < heroItemIds->size(); ++i) {
    ArvMeta::Inventory::HeroItem* heroItem = nullptr;
    if (!inventory->Heroes.TryGetValue((*heroItemIds)[i], heroItem) || heroItem == nullptr) {
      // A battle without one of the chosen heroes is not the one the player asked for.
      Shared::Log::e("ArvLobbyState.StartMissionPvE(targetMissionId={0}): no hero item {1}", missionId,
                     (*heroItemIds)[i].mId);
      return;
    }
    const int32_t unitSkin = ArvMeta::HeroItemsExtensions::GetUnitSkinId(*heroItem);
    ArvMeta::HeroItemsExtensions::AccumulateRpgParams(*heroItem, rpgParams);
    auto items = std::make_unique<Common::PlayerItems>();
    items->Hero = std::make_unique<Common::PlayerItem>(heroItem->DescId);
    if (const auto* weapon = ArvMeta::HeroItemsExtensions::GetEquippedOrDefaultWeaponPlayerItemDesc(*heroItem)) {
      items->WeaponFirst = std::make_unique<Common::PlayerItem>(weapon->Id);
    }
    items->Special = std::make_unique<Common::PlayerItem>(Common::PlayerItem::DEFAULT_SPECIAL_ITEM);
    items->RpgParams = Common::MetaRpgParam::Map(rpgParams, true);
    for (const Common::AbilityLevel& ability : ArvMeta::HeroItemsExtensions::GetEquippedRuneAbilities(*heroItem)) {
      items->AdditionalPassiveAbilities.push_back(std::make_unique<Common::AbilityLevel>(ability.AbilityId, ability.Level));
    }
    std::unique_ptr<Common::PlayerHero> hero = AsyncBattleContext::GetHeroForMission(
        heroItem->HeroDescId, int16_t(unitSkin == -1 ? 0 : unitSkin), missionId);
    hero->PlayerItems = std::move(items);
    hero->SetRunes(ArvMeta::HeroItemsExtensions::GetRunesData(*heroItem));
    hero->SetHealthCoeff(heroesHps != nullptr && i < heroesHps->size() ? (*heroesHps)[i].Hps : 1.0f);
    float power = 0;
    if (rpgParams.TryGetValue(POWER, power)) {
      const int32_t whole = Shared::Numeric::TruncToInt32(power);
      allyMaxHeroPower = std::max(whole, allyMaxHeroPower);
      allySummHeroPower += whole;
    }
    rpgParams.Clear();
    allies.push_back(std::move(hero));
  }
  const int64_t playerId = data->PlayerData ? data->PlayerData->PlayerID() : 0;
  StartAsyncBattle(*mission, allyMaxHeroPower, allySummHeroPower, missionPower, playerId, AccountName(), -21,
                   enemyName, std::move(allies), std::move(enemyHeroes), extraMobInfos);
}

std::string BattleStarter::AccountName() const {
  CoreLoopData* data = CoreLoopData::Current();
  if (data == nullptr || data->PlayerInventory() == nullptr || data->PlayerInventory()->AccountClientItem == nullptr) {
    return {};
  }
  return data->PlayerInventory()->AccountClientItem->Name;
}

void BattleStarter::TryStartCheatBattleAsync(const Common::MissionInfo& missionInfo, int32_t allyMaxHeroPower,
                                             int32_t allySummHeroPower, int32_t targetMissionPower,
                                             std::vector<std::unique_ptr<Common::PlayerHero>> allyPlayerHeroes,
                                             std::vector<std::unique_ptr<Common::PlayerHero>> enemyPlayerHeroes) {
  StartAsyncBattle(missionInfo, allyMaxHeroPower, allySummHeroPower, targetMissionPower, -11, AccountName(), -21,
                   "Enemy", std::move(allyPlayerHeroes), std::move(enemyPlayerHeroes), {});
}

}  // namespace Client::CoreLoop
