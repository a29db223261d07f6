/*
 * Runs the lobby and starts battles from it. Entering makes sure the start scene is current, then
 * Init opens the lobby windows and schedules the menu track; Exit cancels the pending subscription
 * and timer. The constructor hangs the battle starts on the shared loop data and the destructor
 * takes them off, so they can be called for as long as the state object lives, not just while it
 * is current. Mission and cheat starts meet in StartAsyncBattle, which builds the topology and the
 * player set and hands them to the installed battle contexts.
 */
#include "client/app/loop/ArvLobbyState.h"

#include <algorithm>
#include <cmath>

#include "battle/common/descriptions/BalancePowerCoefficientHelper.h"
#include "client/app/director/Director.h"
#include "client/app/hooks/PlatformServices.h"
#include "client/app/hooks/Texts.h"
#include "client/app/inventory/BuildingExtensions.h"
#include "client/app/inventory/HeroItemsExtensions.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/app/loop/LoopWindows.h"
#include "client/app/loop/StartUpStates.h"
#include "client/app/network/MetaProtocol.h"
#include "client/app/resources/ResourceSystem.h"
#include "core/Numeric.h"
#include "log/Log.h"
#include "client/app/config/YALGameConfig.h"
#include "platform/prefs/Preferences.h"

namespace Client::CoreLoop {

namespace {

namespace Common = Shared::Battle::Common;

// A plain pointer that is not owned here: whoever installs the contexts keeps them alive and takes
// them out before destroying them.
ILobbyBattleContexts*& InstalledContexts() {
  static ILobbyBattleContexts* contexts = nullptr;
  return contexts;
}

// The role-playing parameter that holds a hero's power.
constexpr int16_t POWER_PARAMETER = 1;

}  // namespace

ILobbyBattleContexts* LobbyBattleContexts() { return InstalledContexts(); }

// Returns the earlier pointer so that a caller can put it back later. Null is accepted and
// uninstalls: mission starts then log an error and return.
ILobbyBattleContexts* SetLobbyBattleContexts(ILobbyBattleContexts* contexts) {
  ILobbyBattleContexts* previous = InstalledContexts();
  InstalledContexts() = contexts;
  return previous;
}

ArvLobbyState::ArvLobbyState(CoreLoopStateMachine* context) : CoreLoopBaseState(context) {
  CoreLoopData& data = _context->Data();
  // These callbacks capture the state's bare address, so they must not outlast it; the destructor
  // sets each of them to null.
  data.TryStartLevelWithContext = [this](const std::shared_ptr<BattleContext>& battleContext) {
    TryStartWithContext(battleContext);
  };
  data.TryStartMissionPvE = [this](const std::vector<HeroItemId>* heroItemIds, const std::vector<float>* heroesHps,
                                   PlayerHeroes enemyHeroes, const std::string& enemyName, const std::string& missionId,
                                   int32_t missionPower, const ExtraMobInfos* extraMobInfos) {
    StartMissionPvE(heroItemIds, heroesHps, std::move(enemyHeroes), enemyName, missionId, missionPower, extraMobInfos);
  };
  data.TryStartCheatBattleAsync = [this](const Common::MissionInfo& missionInfo, int32_t allyMaxHeroPower,
                                         int32_t allySummHeroPower, int32_t targetMissionPower,
                                         PlayerHeroes allyPlayerHeroes, PlayerHeroes enemyPlayerHeroes) {
    TryStartCheatBattleAsync(missionInfo, allyMaxHeroPower, allySummHeroPower, targetMissionPower,
                             std::move(allyPlayerHeroes), std::move(enemyPlayerHeroes));
  };
  // The rules' starts (buildings, events) carry a plain request: the ids as
  // numbers and the enemy team as the server recorded it.
  data.StartMissionPvE = [this](const MissionStartRequest& request) {
    std::vector<HeroItemId> ids;
    ids.reserve(request.HeroItemIds.size());
    for (int32_t id : request.HeroItemIds) ids.emplace_back(id);
    // The enemy team goes into the battle with its items, parameters and runes.
    PlayerHeroes enemies;
    // A request without an enemy team goes on with an empty enemy list; it is not an error.
    if (request.EnemyHeroes != nullptr) {
      enemies = ArvMeta::AsyncPvpArenaBuildingExtensions::ConvertForBattleFormat(
          *request.EnemyHeroes, request.MissionId,
          [](int16_t heroId, int16_t skinId, const std::string& missionId) -> std::unique_ptr<Common::PlayerHero> {
            // The contexts are looked up for each hero during the conversion. With none installed
            // the converter gets null, and StartMissionPvE below then stops with an error of its
            // own.
            ILobbyBattleContexts* contexts = LobbyBattleContexts();
            return contexts != nullptr ? contexts->GetHeroForMission(heroId, skinId, missionId) : nullptr;
          });
    }
    // The id list is a local lent by address, which works because StartMissionPvE reads it before
    // returning. The last argument is null, so a plain request brings no extra mobs.
    StartMissionPvE(&ids, request.HeroesHps, std::move(enemies), request.EnemyName, request.MissionId,
                    request.MissionPower, nullptr);
  };
  // A member and not a direct call: the timer set in Init runs whatever this holds at the moment
  // it fires, so replacing it later still takes effect.
  MenuTrackAction = [this] { PlayMenuTrack(); };
}

ArvLobbyState::~ArvLobbyState() {
  // The loop data may be gone before the state is, so it is asked for again here and checked for
  // null.
  if (CoreLoopData* data = CoreLoopData::Current()) {
    data->TryStartLevelWithContext = nullptr;
    data->TryStartMissionPvE = nullptr;
    data->TryStartCheatBattleAsync = nullptr;
    data->StartMissionPvE = nullptr;
  }
  // The machine goes with its states; its scene subscription with it.
  if (Client::Core::Director::Exists()) Client::Core::Director::Instance().GlobalScheduler().UnscheduleAllByTarget(this);
}

// Takes one of two ways to Init: at once when the start scene is already current, otherwise from
// the level-loaded event. mInitialised stays false until Init has run to its end.
void ArvLobbyState::Enter() {
  mInitialised = false;
  CoreLoopData& data = _context->Data();
  // Done before either way to Init, because Init already reads the inventory; offline it works on
  // the fake data.
  if (!Client::Network::MetaProtocol::IsConnected()) {
    if (ArvMeta::PlayerInventory* inventory = data.PlayerInventory()) inventory->CreateFakeData();
  }
  if (data.CurrentSceneName == STARTUP_SCENE) {
    Init();
    return;
  }
  // Subscribed before LoadLevel is called, so that a load finishing inside that call still reaches
  // Init.
  _context->OnLevelWasLoadedEvent = [this](const std::string& name) { OnLevelWasLoaded(name); };
  mLevelSubscribed = true;
  auto* resources = Client::Resources::ResourceSystem::Exists() ? Client::Resources::ResourceSystem::Instance() : nullptr;
  if (resources == nullptr || !resources->LoadLevel(STARTUP_SCENE, false)) {
    Shared::Log::e("ArvLobbyState: the scene '{0}' did not load", STARTUP_SCENE);
  }
}

void ArvLobbyState::OnLevelWasLoaded(const std::string&) {
  // Decided by the loop data's current scene, not by the event's name. The load of another scene
  // changes nothing and the subscription stays for the next one.
  if (_context->Data().CurrentSceneName != STARTUP_SCENE) return;
  // Unsubscribed before Init, so that a later scene load does not set up the lobby a second time.
  _context->OnLevelWasLoadedEvent = nullptr;
  mLevelSubscribed = false;
  Init();
}

// May run twice per entry. While the reward popup is due, the first run only shows the alert and
// returns; submitting it marks the popup as seen and calls Init again, which relies on that mark
// to get past this branch. The windows, the ads and the start actions therefore wait for the
// player's answer.
void ArvLobbyState::Init() {
  CoreLoopData& data = _context->Data();
  ArvMeta::PlayerInventory* inventory = data.PlayerInventory();
  if (inventory != nullptr && inventory->GetShowSoftLaunchRewardInfoPopup()) {
    AlertRequest alert;
    alert.TitleTerm = "window/soft_launch_reward_info_popup_title";
    alert.Title = Client::Hooks::Localize(alert.TitleTerm);
    alert.Text = Client::Hooks::Localize("window/soft_launch_reward_info_popup_text");
    alert.Button = Client::Hooks::Localize("button/continue");
    alert.OnSubmit = [this] {
      // The alert can still be on screen after the machine has moved on; a submit then must not
      // open the lobby over another state.
      if (_context->CurrentState() != this) return;
      if (ArvMeta::PlayerInventory* shown = _context->Data().PlayerInventory()) {
        shown->MarkSoftLaunchRewardInfoPopupAsSeen();
      }
      Init();
    };
    LoopWindows().ShowAlert(alert);
    return;
  }
  OpenLobbyWindows();
  Client::YALGameConfig& config = Client::YALGameConfig::Data();
  // The start-up services are optional hooks: an unset IsAutoRun counts as false, and an unset
  // InitAds is skipped.
  const auto& isAutoRun = TheStartUpServices().IsAutoRun;
  const bool autoRun = isAutoRun && isAutoRun();
  const bool connected = Client::Network::MetaProtocol::IsConnected();
  // The tutorial has to be created before the next check asks whether one is running. In the
  // reverse order, a player about to begin the tutorial would be registered for notifications
  // first.
  if (!autoRun && connected && !config.skipTutorial.Value()) LoopWindows().CreateAndSyncTutorial();
  // Registration waits while a tutorial runs, unless skipTutorial is set. Connected with a running
  // tutorial: no registration on this entry. With skipTutorial on: registered at once. On an
  // automatic run: neither tutorial nor registration.
  if (!autoRun && (!LoopWindows().IsTutorialRunning() || config.skipTutorial.Value())) {
    Client::Hooks::MetricsService().RegisterForRemoteNotifications();
  }
  if (TheStartUpServices().InitAds) TheStartUpServices().InitAds(std::to_string(_context->PlayerData().PlayerID()));
  // Hands the screen's timeout back to the device's own setting; a value set earlier by other code
  // would otherwise stay in force in the lobby.
  ScreenSettings::Current().SleepTimeout = ScreenSettings::SystemSetting;
  _context->SendFirstMainMenuEnter();
  data.ProcessLobbyStartActions();
  // Exit sets this flag again, so the inventory is silent between lobby visits. It is cleared
  // after the start actions, which thus still run with the flag as they found it.
  if (inventory != nullptr) inventory->silent = false;
  data.isLobbyLoadedOnce = true;
  // Closed after the lobby windows are open and the start actions have run, so that the loading
  // window stays up while the lobby is being built.
  LoopWindows().Close(LoopWindowIds::LoadingWindow);
  if (config.useJoystickInput.Value()) {
    LoopWindows().InitCustomInput();
    LoopWindows().OpenExclusive(LoopWindowIds::PointerWindow);
  }
  // Scheduled with this state as the target, which is what lets Exit and the destructor cancel it.
  // A timer left behind would call into a state that was left or destroyed.
  Client::Core::Director::Instance().GlobalScheduler().Schedule(
      Client::Core::ScheduleAction::Of(this, "MenuTrackAction", [this] { MenuTrackAction(); }), MENU_TRACK_DELAY);
  mInitialised = true;
}

// The explicit moves fix the order of the two windows, the offers widget at 0 and the main menu at
// 1, so it does not hang on the order of opening alone.
void ArvLobbyState::OpenLobbyWindows() {
  ILoopWindows& windows = LoopWindows();
  windows.OpenExclusive(LoopWindowIds::OffersWidget);
  windows.MoveToPosition(LoopWindowIds::OffersWidget, 0);
  windows.OpenExclusive(LoopWindowIds::MainMenuWindow);
  windows.MoveToPosition(LoopWindowIds::MainMenuWindow, 1);
  if (Client::YALGameConfig::Data().developersBuild) windows.ShowLobbyCheats();
}

void ArvLobbyState::PlayMenuTrack() { LoopWindows().PlayMenuTrack(); }

// Works wherever Enter or Init stopped, for example while the scene is still loading or the reward
// alert is open. The event is cleared only while mLevelSubscribed is set, so that a handler
// another state has put there is left alone.
void ArvLobbyState::Exit() {
  mInitialised = false;
  if (ArvMeta::PlayerInventory* inventory = _context->Data().PlayerInventory()) inventory->silent = true;
  if (mLevelSubscribed) {
    _context->OnLevelWasLoadedEvent = nullptr;
    mLevelSubscribed = false;
  }
  Client::Core::Director::Instance().GlobalScheduler().UnscheduleAllByTarget(this);
}

// Asks the open windows from the top down, and the first that does not skip decides; one press
// thus closes one window at most. With a Skip window over a Close window over an Exit window, the
// first press closes the middle one and the next, with it gone, shows the exit dialog. If all of
// them skip, nothing happens.
void ArvLobbyState::HandleBackAction() {
  ILoopWindows& windows = LoopWindows();
  if (!windows.HasWindowManager()) return;
  for (const OpenWindow& window : windows.OpenWindowsFromTop()) {
    switch (window.OnBack) {
      case BackAction::Close:
        windows.Close(window.Id);
        return;
      case BackAction::Skip:
        continue;
      case BackAction::Exit: {
        DialogRequest dialog;
        dialog.Text = Client::Hooks::Localize("window/exit");
        dialog.OkButton = Client::Hooks::Localize("button/ok");
        dialog.CancelButton = Client::Hooks::Localize("button/cancel");
        // The application quits only from this answer; no handler is set for cancelling.
        dialog.OnOk = [] { Client::Hooks::QuitApplication("the player left from the lobby"); };
        windows.ShowDialog(dialog);
        return;
      }
    }
  }
}

// Gives an empty name when there is no inventory or no account item, so a battle can start without
// one.
std::string ArvLobbyState::AccountName() const {
  const ArvMeta::PlayerInventory* inventory = _context->Data().PlayerInventory();
  return inventory != nullptr && inventory->AccountClientItem != nullptr ? inventory->AccountClientItem->Name
                                                                          : std::string();
}

// Builds one battle hero per item id, in the given order, and gathers the team's highest and
// summed power on the way. An unknown mission, an empty id list, a missing inventory, a hero the
// player does not own or one the contexts cannot supply logs an error and returns before
// StartAsyncBattle, so a battle does not start with part of the team and no try is counted.
void ArvLobbyState::StartMissionPvE(const std::vector<HeroItemId>* heroItemIds, const std::vector<float>* heroesHps,
                                    PlayerHeroes enemyHeroes, const std::string& enemyName,
                                    const std::string& missionId, int32_t missionPower,
                                    const ExtraMobInfos* extraMobInfos) {
  CoreLoopData& data = _context->Data();
  const Common::MissionInfo* mission = data.MissionsData() != nullptr ? data.MissionsData()->GetMission(missionId) : nullptr;
  ArvMeta::PlayerInventory* inventory = data.PlayerInventory();
  if (heroItemIds == nullptr || heroItemIds->empty() || mission == nullptr || inventory == nullptr) {
    Shared::Log::e("ArvLobbyState.StartMissionPvE(targetMissionId={0}, heroItemIds x{1}) missionInfo={2}", missionId,
                   heroItemIds != nullptr ? heroItemIds->size() : 0, mission != nullptr ? mission->Uid : "null");
    return;
  }
  ILobbyBattleContexts* contexts = LobbyBattleContexts();
  if (contexts == nullptr) {
    Shared::Log::e("ArvLobbyState.StartMissionPvE({0}): no battle contexts are installed", missionId);
    return;
  }
  PlayerHeroes allies;
  // One dictionary serves all heroes in turn and is emptied at the end of each round.
  Shared::HashDictionary<int16_t, float> rpgParams;
  int32_t allyMaxHeroPower = 0;
  int32_t allySummHeroPower = 0;
  for (size_t i = 0; i < heroItemIds->size(); ++i) {
    ArvMeta::Inventory::HeroItem* found = nullptr;
    if (!inventory->Heroes.TryGetValue((*heroItemIds)[i], found) || found == nullptr) {
      Shared::Log::e("ArvLobbyState.StartMissionPvE({0}): the player owns no hero {1}", missionId,
                     (*heroItemIds)[i].ToString());
      return;
    }
    const ArvMeta::Inventory::HeroItem& heroItem = *found;
    // A result of -1 becomes skin 0 in the hero lookup below; other ids are passed on, narrowed to
    // 16 bits.
    const int32_t skin = ArvMeta::HeroItemsExtensions::GetUnitSkinId(heroItem);
    ArvMeta::HeroItemsExtensions::AccumulateRpgParams(heroItem, rpgParams);
    auto items = std::make_unique<Common::PlayerItems>();
    items->Hero = std::make_unique<Common::PlayerItem>(heroItem.DescId);
    // Stays 0 when the hero has neither an equipped nor a default weapon; the first weapon slot is
    // filled in either case.
    int16_t weapon = 0;
    if (const auto* weaponDesc = ArvMeta::HeroItemsExtensions::GetEquippedOrDefaultWeaponPlayerItemDesc(heroItem)) {
      weapon = weaponDesc->Id;
    }
    items->WeaponFirst = std::make_unique<Common::PlayerItem>(weapon);
    items->Special = std::make_unique<Common::PlayerItem>(Common::PlayerItem::DEFAULT_SPECIAL_ITEM);
    items->RpgParams = Common::MetaRpgParam::Map(rpgParams, false);
    for (const Common::AbilityLevel& ability : ArvMeta::HeroItemsExtensions::GetEquippedRuneAbilities(heroItem)) {
      items->AdditionalPassiveAbilities.push_back(std::make_unique<Common::AbilityLevel>(ability));
    }
    // The battle plays the hero's unit, not its item description.
    std::unique_ptr<Common::PlayerHero> hero = contexts->GetHeroForMission(
        heroItem.HeroDescId, static_cast<int16_t>(skin == -1 ? 0 : skin), missionId);
    if (!hero) {
      Shared::Log::e("ArvLobbyState.StartMissionPvE({0}): no hero for {1}", missionId, heroItem.DescId);
      return;
    }
    hero->PlayerItems = std::move(items);
    hero->SetRunes(ArvMeta::HeroItemsExtensions::GetRunesData(heroItem));
    // Health goes by position: entry i belongs to id i. A null or shorter list leaves the
    // remaining heroes at 1, so three heroes with the list 0.5, 0.2 enter with 0.5, 0.2 and 1.
    hero->SetHealthCoeff(heroesHps != nullptr && i < heroesHps->size() ? (*heroesHps)[i] : 1.0f);
    if (float power = 0; rpgParams.TryGetValue(POWER_PARAMETER, power)) {
      // Each power is cut to a whole number before it is added: 120.9 and 80.9 give a maximum of
      // 120 and a sum of 200, not 201. A hero without the parameter adds nothing to either.
      const int32_t value = Shared::Numeric::TruncToInt32(power);
      allyMaxHeroPower = std::max(allyMaxHeroPower, value);
      allySummHeroPower += value;
    }
    // Must come after the parameters were mapped and the power was read. Without it the next hero
    // would accumulate on top of this one's values.
    rpgParams.Clear();
    allies.push_back(std::move(hero));
  }
  StartAsyncBattle(*mission, allyMaxHeroPower, allySummHeroPower, missionPower, _context->PlayerData().PlayerID(),
                   AccountName(), ENEMY_ID, enemyName, std::move(allies), std::move(enemyHeroes), extraMobInfos);
}

// Takes both teams by value and moves them into the player set, so the caller's lists are spent
// whether or not the battle starts.
void ArvLobbyState::StartAsyncBattle(const Common::MissionInfo& missionInfo, int32_t allyMaxHeroPower,
                                     int32_t allySummHeroPower, int32_t targetMissionPower, int64_t playerId,
                                     const std::string& playerName, int64_t enemyId, const std::string& enemyName,
                                     PlayerHeroes allyPlayerHeroes, PlayerHeroes enemyPlayerHeroes,
                                     const ExtraMobInfos* extraMobInfos) {
  ILobbyBattleContexts* contexts = LobbyBattleContexts();
  if (contexts == nullptr) {
    Shared::Log::e("ArvLobbyState.StartAsyncBattle({0}): no battle contexts are installed", missionInfo.Uid);
    return;
  }
  Platform::Prefs::IPreferences& prefs = Platform::Prefs::Preferences();
  const std::string key = TryKey(missionInfo.Name);
  // Tries are counted per mission name in the preferences, starting at 1: a missing key reads as
  // 0, and a stored 2 makes this the third try. The count is written before the battle, so one
  // that is abandoned counts too.
  const int32_t tryIndex = prefs.GetInt(key, 0) + 1;
  prefs.SetInt(key, tryIndex);
  if (Client::YALGameConfig::Data().developersBuild) {
    Shared::Log::d("<b>Start Mission</b> '{0}' allyMaxPower - '{1}' allySumPower - '{2}' targetPower - '{3}' tryIndex - '{4}'",
                   missionInfo.Name, allyMaxHeroPower, allySummHeroPower, targetMissionPower, tryIndex);
  }
  const Common::ClientId player(playerId);
  std::unique_ptr<Common::BattleTopology> topology =
      Common::BattleTopologyExt::AsyncTopology(player, missionInfo.Type, 1, false);
  using Helper = Common::BalancePowerCoefficientHelper;
  // The three mob coefficients share the mission, the powers and the try index and differ only in
  // the stat, so a change to those inputs reaches health, attack damage and ability power alike.
  const auto coefficient = [&](Common::MobStat stat) {
    return Helper::GetCoefficient(missionInfo.Uid, allyMaxHeroPower, allySummHeroPower, targetMissionPower,
                                  missionInfo.Type, stat, tryIndex);
  };
  topology->SetMobHpCoef(coefficient(Common::MobStat::Health));
  topology->SetMobAdCoef(coefficient(Common::MobStat::AttackDamage));
  topology->SetMobApCoef(coefficient(Common::MobStat::AbilityPower));
  // Only the first extra mob is used, since the topology takes a single event unit; further
  // entries are ignored.
  if (extraMobInfos != nullptr && !extraMobInfos->empty()) {
    const auto& mob = extraMobInfos->front();
    topology->EventUnitId = mob.DescId;
    topology->EventUnitSkinId = mob.SkinDescId;
    topology->EventStrategyTemplateId = mob.TemplateStrategyId;
    topology->EventStrategyType = Common::StrategyType::TemplateStrategy;
  }
  // The player set is keyed by role, so both places are asked of the topology first. Without a
  // role for the player there is no key to add the team under, and the start ends.
  const Common::PlayerRole playerRole = topology->FindPlayer(player);
  const Common::PlayerRole enemyRole = topology->FindPlayer(Common::ClientId(enemyId));
  if (playerRole == Common::PlayerRole::InvalidRole) {
    Shared::Log::e("ArvLobbyState.StartAsyncBattle: player {0} has no place in the topology of mission '{1}'", playerId,
                   missionInfo.Uid);
    return;
  }
  auto players = std::make_unique<Common::PlayerDataSet>();
  players->Add(playerRole, Common::PlayerData::CreatePlayerData(std::move(allyPlayerHeroes), playerName));
  // A topology without an enemy player has no place for the enemy's heroes.
  if (enemyRole != Common::PlayerRole::InvalidRole && enemyRole != playerRole) {
    // The role must also differ from the player's, or the enemy's data would be added under the
    // role the player's team already holds.
    players->Add(enemyRole, Common::PlayerData::CreatePlayerData(std::move(enemyPlayerHeroes), enemyName));
  }
  AsyncBattleStart start;
  start.BattleMode = 4;
  start.PlayerId = playerId;
  // Passed by address and not copied, so the caller's mission info has to live for as long as the
  // contexts use it; the topology and the player set are handed over with their ownership.
  start.MissionInfo = &missionInfo;
  start.TargetTopology = std::move(topology);
  start.PlayersSet = std::move(players);
  start.IsTutorial = LoopWindows().IsTutorialRunning();
  contexts->StartAsyncBattle(*_context, std::move(start));
}

// Skips the inventory checks and the building of heroes: teams and powers arrive ready, and the
// player gets the fixed cheat id in place of the account's. The try still counts under the
// mission's name, in the same counter as ordinary starts.
void ArvLobbyState::TryStartCheatBattleAsync(const Common::MissionInfo& missionInfo, int32_t allyMaxHeroPower,
                                             int32_t allySummHeroPower, int32_t targetMissionPower,
                                             PlayerHeroes allyPlayerHeroes, PlayerHeroes enemyPlayerHeroes) {
  StartAsyncBattle(missionInfo, allyMaxHeroPower, allySummHeroPower, targetMissionPower, CHEAT_PLAYER_ID, AccountName(),
                   ENEMY_ID, "Enemy", std::move(allyPlayerHeroes), std::move(enemyPlayerHeroes), nullptr);
}

}  // namespace Client::CoreLoop
