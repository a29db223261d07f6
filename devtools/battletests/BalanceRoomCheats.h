#pragma once

// The balance room in the cheat menu: the pre-battle mission played once
// per slot of a list, the hero of pre-battle slot 0 in every battle with
// its first weapon (WEAPONS) or itself (HEROES) changed from slot to slot,
// unattended at a chosen engine time scale, one result line per battle.

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "devtools/battletests/BalanceRoom.h"
#include "devtools/cheats/LobbyCheatsWindow.h"

namespace Shared::Battle::Common {
class PlayerHero;
}
namespace Shared::CommonData::Yal {
class HeroItemDescription;
class WeaponItemDescription;
}  // namespace Shared::CommonData::Yal
namespace Client::CoreLoop {
class AsyncBattleContext;
}

namespace Devtools::BattleTests {

class BalanceRoomCheats {
 public:
  using TestType = BalanceRoomSettings::TestType;
  using Window = Cheats::LobbyCheatsWindow;
  // The after-battle windows a running test closes: the tower's, the
  // common one and the asynchronous PvP one.
  static constexpr int32_t AFTER_BATTLE_WINDOWS[] = {84, 18, 102};

  static inline float TimeScale = 1.0f;
  static inline TestType TargetTestType = TestType::WEAPONS;
  static inline int32_t ElementsCount = 0;
  // Padded with empty slots as the count grows, never shortened.
  static inline std::vector<const Shared::CommonData::Yal::WeaponItemDescription*> WeaponsList;
  static inline std::vector<const Shared::CommonData::Yal::HeroItemDescription*> HeroesList;
  static inline std::ostringstream sb;
  static inline bool TestRunning = false;
  static inline int32_t CurrentElement = -1;
  static inline std::shared_ptr<Client::CoreLoop::AsyncBattleContext> BattleContext;
  // Held by the context's player data, changed there for every battle.
  static inline Shared::Battle::Common::PlayerHero* TargetHero = nullptr;

  static Cheats::CheatElement Get(Window& cheatWindow);
  static Cheats::CheatList GetElements(Window& cheatWindow, Cheats::CheatList oldList);
  // False (an alert and an error line naming it) when the mission, the
  // hero of pre-battle slot 0 or a played slot is missing.
  static bool StartTest();
  static void RunMission(const std::shared_ptr<Client::CoreLoop::AsyncBattleContext>& context,
                         Shared::Battle::Common::PlayerHero* hero);
  static void BattleFinish(int32_t playTime);
  static void CloseAfterBattleWindows();
  static void GetElementsCount(Window& cheatWindow, Cheats::CheatList parentList);
  static Cheats::CheatList GetWeaponsList(Window& cheatWindow, int32_t targetIndex);
  static Cheats::CheatList GetHeroesList(Window& cheatWindow, int32_t targetIndex);

  // The result lines of the last test.
  static std::string Results() { return sb.str(); }
  // Back to the start values (tests).
  static void Reset();

 private:
  static void EndTest();
  static void PadLists();
  static std::string SlotName(int32_t index);
};

}  // namespace Devtools::BattleTests
