#pragma once

// The lobby, home of the meta game: it makes sure the "startup" scene is
// loaded, opens the main menu and the offers widget, hands over to the
// tutorial, runs the queued lobby-start actions and plays the menu music.
// It is the one place that turns a request to play into a battle: the
// mission start here computes the heroes, the topology and the mob strength;
// the battle contexts (installed through ILobbyBattleContexts) turn that into
// a context and the switch to BattleLoading. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "battle/common/descriptions/BattleTopology.h"
#include "battle/common/descriptions/MissionsData.h"
#include "battle/common/descriptions/PlayerData.h"
#include "client/app/loop/CoreLoopStateMachine.h"
#include "meta/models/DailyMissionModels.h"
#include "meta/models/Item.h"

namespace Client::CoreLoop {

// An asynchronous battle the lobby asks for: everything an asynchronous
// battle context is made of.
struct AsyncBattleStart {
  // The battle mode's value (AsyncPVE 4).
  int32_t BattleMode = 4;
  int64_t PlayerId = 0;
  const Shared::Battle::Common::MissionInfo* MissionInfo = nullptr;
  std::unique_ptr<Shared::Battle::Common::BattleTopology> TargetTopology;
  std::unique_ptr<Shared::Battle::Common::PlayerDataSet> PlayersSet;
  bool IsTutorial = false;
};

// What the lobby needs of the battle contexts, which fill it in.
class ILobbyBattleContexts {
 public:
  virtual ~ILobbyBattleContexts() = default;
  // The hero a mission plays for the chosen one (AsyncBattleContext.GetHeroForMission).
  virtual std::unique_ptr<Shared::Battle::Common::PlayerHero> GetHeroForMission(int16_t targetHeroId,
                                                                               int16_t targetSkinId,
                                                                               const std::string& missionId) = 0;
  // Makes the asynchronous context and starts it (TryStartWithContext):
  // the switch with parameters to BattleLoading.
  virtual void StartAsyncBattle(CoreLoopStateMachine& machine, AsyncBattleStart start) = 0;
};
ILobbyBattleContexts* LobbyBattleContexts();
// Installs `contexts` (not owned; null for none) and returns the one before.
ILobbyBattleContexts* SetLobbyBattleContexts(ILobbyBattleContexts* contexts);

class ArvLobbyState final : public CoreLoopBaseState, public ICoreLoopState {
 public:
  using HeroItemId = Shared::ArvMeta::Items::ItemID;
  using PlayerHeroes = std::vector<std::unique_ptr<Shared::Battle::Common::PlayerHero>>;
  using ExtraMobInfos = std::vector<Meta::Common::Yal::ExtraMobInfo>;

  static constexpr const char* STARTUP_SCENE = "startup";
  static constexpr int64_t ENEMY_ID = -21;
  static constexpr int64_t CHEAT_PLAYER_ID = -11;
  static constexpr double MENU_TRACK_DELAY = 1.0;

  // Installs the mission starts into the data root.
  explicit ArvLobbyState(CoreLoopStateMachine* context);
  ~ArvLobbyState() override;

  void Enter() override;
  void Exit() override;
  void Update(float) override {}
  void FixedUpdate(float) override {}
  void HandleBackAction() override;

  void OnLevelWasLoaded(const std::string& levelName);
  void Init();
  void OpenLobbyWindows();

  // `heroesHps`: the health share of the hero at the same place (1 where
  // none is given).
  void StartMissionPvE(const std::vector<HeroItemId>* heroItemIds, const std::vector<float>* heroesHps,
                       PlayerHeroes enemyHeroes, const std::string& enemyName, const std::string& missionId,
                       int32_t missionPower, const ExtraMobInfos* extraMobInfos);
  void StartAsyncBattle(const Shared::Battle::Common::MissionInfo& missionInfo, int32_t allyMaxHeroPower,
                        int32_t allySummHeroPower, int32_t targetMissionPower, int64_t playerId,
                        const std::string& playerName, int64_t enemyId, const std::string& enemyName,
                        PlayerHeroes allyPlayerHeroes, PlayerHeroes enemyPlayerHeroes,
                        const ExtraMobInfos* extraMobInfos);
  void TryStartCheatBattleAsync(const Shared::Battle::Common::MissionInfo& missionInfo, int32_t allyMaxHeroPower,
                                int32_t allySummHeroPower, int32_t targetMissionPower, PlayerHeroes allyPlayerHeroes,
                                PlayerHeroes enemyPlayerHeroes);
  void PlayMenuTrack();

  // Any battle context (the lobby's, a replay's, the test tools'): the
  // switch with parameters to BattleLoading, not forced.
  template <class TBattleContext>
  void TryStartWithContext(const TBattleContext& context) {
    _context->SwitchStateWithParameters(CoreLoopState::BattleLoading, context, false);
  }

  // The start counter's key of a mission.
  static std::string TryKey(const std::string& missionName) { return "try_mission_" + missionName; }
  bool IsInitialised() const { return mInitialised; }

 private:
  std::string AccountName() const;

  std::function<void()> MenuTrackAction;
  bool mLevelSubscribed = false;
  bool mInitialised = false;
};

}  // namespace Client::CoreLoop
