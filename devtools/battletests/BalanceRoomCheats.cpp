/*
 * Runs one hero through one mission once per chosen weapon or hero and gathers a result line for
 * each battle, driven from a cheat page. The page fills the slots; StartTest checks them, builds
 * one battle context and calls RunMission. From there the test goes round: RunMission puts the
 * next slot into the hero and starts the battle, BattleFinish writes the line and schedules
 * RunMission again, until the slots run out and EndTest clears up. The state is shared by the
 * whole class, with TestRunning as the gate that makes late callbacks do nothing.
 */
#include "devtools/battletests/BalanceRoomCheats.h"

#include <utility>

#include "battle/common/descriptions/BattleTopology.h"
#include "battle/common/descriptions/MissionsData.h"
#include "battle/common/descriptions/PlayerData.h"
#include "battle/trusted/host/AsyncPveBattleHost.h"
#include "client/app/core/CoreLoopData.h"
#include "client/app/director/Director.h"
#include "client/app/hooks/Texts.h"
#include "client/app/loop/BattleContexts.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/Popups.h"
#include "core/Numeric.h"
#include "core/NumberText.h"
#include "devtools/battletests/AsyncTestCsv.h"
#include "devtools/battletests/PrecombatCheats.h"
#include "log/Log.h"
#include "meta/database/ItemsDescriptions.h"
#include "meta/items/EquipmentDescriptions.h"
#include "meta/items/HeroDescriptions.h"
#include "platform/loop/EngineLoop.h"

namespace Devtools::BattleTests {

namespace Common = Shared::Battle::Common;
namespace Yal = Shared::CommonData::Yal;
using Cheats::CheatElement;
using Cheats::CheatList;
using Client::CoreLoop::AsyncBattleContext;
using Client::CoreLoop::CoreLoopData;

namespace {

// The player of every balance battle.
const Common::ClientId BALANCE_PLAYER_ID(-11);
constexpr int32_t LAST_TRY = 2147483647;

// Scheduling and unscheduling each build their own action, so both go through this function to
// carry the same labels.
Client::Core::ScheduleAction CloseAction() {
  return Client::Core::ScheduleAction(nullptr, "BalanceRoomCheats", "CloseAfterBattleWindows",
                                      [] { BalanceRoomCheats::CloseAfterBattleWindows(); });
}

// The context and hero are read when the action fires, not when it is scheduled. If the test has
// ended by then, RunMission returns at once.
Client::Core::ScheduleAction NextAction() {
  return Client::Core::ScheduleAction(nullptr, "BalanceRoomCheats", "RunMission", [] {
    BalanceRoomCheats::RunMission(BalanceRoomCheats::BattleContext, BalanceRoomCheats::TargetHero);
  });
}

// Null when there is no Director; callers then skip the scheduling or, in BattleFinish, go on
// directly.
Client::Core::Scheduler* Global() {
  return Client::Core::Director::Exists() ? &Client::Core::Director::Instance().GlobalScheduler() : nullptr;
}

const Yal::ItemsDescriptions* Items() {
  const CoreLoopData* data = CoreLoopData::Current();
  return data != nullptr ? data->ItemsDescriptions() : nullptr;
}

// Refuses a start: the alert and the line name what is missing.
bool Refuse(const std::string& reason) {
  // The result is always false, so StartTest can refuse and return in one statement.
  Shared::Log::e("Balance Room: {0}; the test does not start", reason);
  Client::UI::BasePopupWindow::ShowAlert("Balance Room", reason, Client::Hooks::Localize("button/ok"), {});
  return false;
}

}  // namespace

void BalanceRoomCheats::Reset() {
  if (Client::Core::Scheduler* scheduler = Global()) {
    // The actions go first, so that neither is left waiting on state that is cleared below.
    scheduler->Unschedule(CloseAction(), false);
    scheduler->Unschedule(NextAction(), false);
  }
  TimeScale = 1.0f;
  TargetTestType = TestType::WEAPONS;
  ElementsCount = 0;
  WeaponsList.clear();
  HeroesList.clear();
  sb.str("");
  TestRunning = false;
  CurrentElement = -1;
  BattleContext.reset();
  // A plain pointer to a hero owned through the context's player set, so it is dropped together
  // with the context.
  TargetHero = nullptr;
}

CheatElement BalanceRoomCheats::Get(Window& cheatWindow) {
  return CheatElement("Balance Room",
                      [&cheatWindow] { cheatWindow.PushNewCheats(GetElements(cheatWindow, nullptr), "Balance Room"); });
}

// Only the upper bound is checked, so the index must not be negative. An empty slot, one past the
// list or a description without a name gives an empty string.
std::string BalanceRoomCheats::SlotName(int32_t index) {
  std::optional<std::string> name;
  if (TargetTestType == TestType::HEROES) {
    if (index < int32_t(HeroesList.size()) && HeroesList[size_t(index)] != nullptr) {
      name = HeroesList[size_t(index)]->Name();
    }
  } else if (index < int32_t(WeaponsList.size()) && WeaponsList[size_t(index)] != nullptr) {
    name = WeaponsList[size_t(index)]->Name();
  }
  return name.value_or("");
}

// Grows both lists and never shrinks them. Going from 5 elements to 2 and back to 5 brings the old
// picks of slots 2 to 4 back, and switching the test type keeps the picks of the other type.
void BalanceRoomCheats::PadLists() {
  if (ElementsCount < 0) return;
  if (int32_t(WeaponsList.size()) < ElementsCount) WeaponsList.resize(size_t(ElementsCount), nullptr);
  if (int32_t(HeroesList.size()) < ElementsCount) HeroesList.resize(size_t(ElementsCount), nullptr);
}

// Fills the given list in place, or a new one for null. Reusing the list lets a page already on
// show change its entries. The entries capture the window by reference, so it must outlive them.
CheatList BalanceRoomCheats::GetElements(Window& w, CheatList oldList) {
  CheatList page = oldList != nullptr ? std::move(oldList) : std::make_shared<std::vector<CheatElement>>();
  page->clear();
  // The page's own list, rebuilt in place by the entries that change it.
  std::weak_ptr<std::vector<CheatElement>> self = page;
  page->push_back(CheatElement("Print stat", [] { Shared::Log::e("{0}", sb.str()); }));
  page->push_back(CheatElement("Start", [] { StartTest(); }));
  // The label is a function, so it shows the current scale whenever it is asked for, not the one
  // from when the page was built.
  page->push_back(CheatElement([] { return "Time scale " + Shared::Numeric::ToGeneral(TimeScale); }, [&w] {
    w.ShowInputField(
        [&w](const std::string& text) {
          float scale = TimeScale;
          std::string error;
          // A scale of 0 would freeze every battle of the test: the old
          // one stays.
          if (!ParseTimeScale(text, TimeScale, scale, error)) Shared::Log::e("{0}", error);
          // Only stored here; StartTest hands it to the engine loop, so a change during a test
          // does not alter that test's loop speed.
          TimeScale = scale;
          w.Refresh();
        },
        Shared::Numeric::ToGeneral(TimeScale), {});
  }));
  page->push_back(CheatElement([] { return std::string("Type ") + BalanceRoomSettings::TypeName(TargetTestType); },
                               [&w, self] {
                                 TargetTestType =
                                     TargetTestType == TestType::HEROES ? TestType::WEAPONS : TestType::HEROES;
                                 if (CheatList list = self.lock()) GetElements(w, list);
                                 w.Refresh();
                               }));
  page->push_back(CheatElement([] { return "Elements count " + std::to_string(ElementsCount); }, [&w, self] {
    if (CheatList list = self.lock()) GetElementsCount(w, list);
  }));
  for (int32_t i = 0; i < ElementsCount; ++i) {
    page->push_back(CheatElement(
        [i] { return (TargetTestType == TestType::HEROES ? "Hero " : "Weapon ") + std::to_string(i) + " [" +
                     SlotName(i) + "]"; },
        [&w, i] {
          if (TargetTestType == TestType::HEROES) {
            w.PushNewCheats(GetHeroesList(w, i), "Hero " + std::to_string(i));
          } else {
            w.PushNewCheats(GetWeaponsList(w, i), "Weapon " + std::to_string(i));
          }
        }));
  }
  return page;
}

void BalanceRoomCheats::GetElementsCount(Window& w, CheatList parentList) {
  // Held weakly because the field's callback may run after the page is gone; the count is then
  // still stored, only the rebuild is skipped.
  std::weak_ptr<std::vector<CheatElement>> parent = parentList;
  w.ShowInputField(
      [&w, parent](const std::string& text) {
        int32_t count = 0;
        // A count that is no whole number, or below 0, keeps the old one.
        if (!Shared::Numeric::TryParseInt32(text, count) || count < 0) {
          Shared::Log::e("Elements count '{0}' is not a whole number of 0 or more; it stays {1}", text,
                         ElementsCount);
          count = ElementsCount;
        }
        ElementsCount = count;
        // The choosers write only into slots that exist, so the lists must grow before a new slot
        // can be picked.
        PadLists();
        if (CheatList list = parent.lock()) GetElements(w, list);
        w.Refresh();
      },
      std::to_string(ElementsCount), {});
}

// Lists the weapons of the item database for one slot; without a database the page is empty. The
// slot keeps a plain pointer into the database, which must outlive the lists.
CheatList BalanceRoomCheats::GetWeaponsList(Window& w, int32_t targetIndex) {
  auto page = std::make_shared<std::vector<CheatElement>>();
  const Yal::ItemsDescriptions* items = Items();
  if (items == nullptr) return page;
  for (const auto& [id, weapon] : items->Weapons) {
    if (weapon == nullptr) continue;
    const Yal::WeaponItemDescription* chosen = weapon;
    page->push_back(CheatElement([chosen] { return chosen->Name().value_or("") + " [" + std::to_string(chosen->Id) + "]"; },
                                 [&w, chosen, targetIndex] {
                                   // The index was fixed when the page was opened, so it is
                                   // checked against the list as it is at the time of the pick.
                                   if (targetIndex >= 0 && targetIndex < int32_t(WeaponsList.size())) {
                                     WeaponsList[size_t(targetIndex)] = chosen;
                                   }
                                   // Goes back to the slot page first, then refreshes it so that
                                   // the slot's label shows the new name.
                                   w.PopOldCheats();
                                   w.Refresh();
                                 }));
  }
  return page;
}

// The counterpart of GetWeaponsList for hero slots, with the same rules for empty data and
// pointers.
CheatList BalanceRoomCheats::GetHeroesList(Window& w, int32_t targetIndex) {
  auto page = std::make_shared<std::vector<CheatElement>>();
  const Yal::ItemsDescriptions* items = Items();
  if (items == nullptr) return page;
  for (const auto& [id, hero] : items->Heroes) {
    if (hero == nullptr) continue;
    const Yal::HeroItemDescription* chosen = hero;
    page->push_back(CheatElement([chosen] { return chosen->Name().value_or("") + " [" + std::to_string(chosen->Id) + "]"; },
                                 [&w, chosen, targetIndex] {
                                   if (targetIndex >= 0 && targetIndex < int32_t(HeroesList.size())) {
                                     HeroesList[size_t(targetIndex)] = chosen;
                                   }
                                   w.PopOldCheats();
                                   w.Refresh();
                                 }));
  }
  return page;
}

// Every refusal comes before TestRunning is set and the results are cleared, so a refused start
// keeps the lines of the last test. With 0 elements the start succeeds and RunMission ends the
// test at once.
bool BalanceRoomCheats::StartTest() {
  if (TestRunning) return Refuse("a test is running");
  const std::string missionId = PrecombatCheats::MissionID();
  const CoreLoopData* data = CoreLoopData::Current();
  const Common::MissionInfo* mission =
      data != nullptr && data->MissionsData() != nullptr ? data->MissionsData()->GetMission(missionId) : nullptr;
  if (mission == nullptr) return Refuse("no mission '" + missionId + "'");
  std::unique_ptr<Common::PlayerHero> hero = PrecombatCheats::GetPlayerHero(missionId, 0);
  if (hero == nullptr) return Refuse("pre-battle slot 0 has no hero");
  PadLists();
  // Checks only the list of the chosen type, up to the element count. RunMission reads the slots
  // without a null check and relies on this.
  for (int32_t i = 0; i < ElementsCount; ++i) {
    const bool empty = TargetTestType == TestType::HEROES ? HeroesList[size_t(i)] == nullptr
                                                          : WeaponsList[size_t(i)] == nullptr;
    if (empty) return Refuse("slot " + std::to_string(i) + " is empty");
  }
  auto context = std::make_shared<AsyncBattleContext>(Common::BattleMode::AsyncPVE, BALANCE_PLAYER_ID);
  if (!context->SetMissionInfo(mission)) return Refuse("the mission '" + missionId + "' does not load");

  // Must be set before RunMission is called, which does nothing while it is false.
  TestRunning = true;
  // Results are cleared at a start and not at the end, so "Print stat" still shows them after the
  // test.
  sb.str("");
  sb << "\n";
  // RunMission counts up before it plays, so -1 makes slot 0 the first battle.
  CurrentElement = -1;
  std::unique_ptr<Common::BattleTopology> topology =
      Common::BattleTopologyExt::AsyncTopology(BALANCE_PLAYER_ID, mission->Type, 1, false);
  // The pre-battle TargetPower is used as the mission's power, while the power of hero 0 fills
  // both power arguments before it.
  const int32_t missionPower = PrecombatCheats::TargetPower();
  const int32_t targetPower = Shared::Numeric::TruncToInt32(PrecombatCheats::GetHeroPower(0));
  Shared::Battle::Trusted::AsyncPveBattleHost::ApplyMobCoefficients(*topology, *mission, targetPower, targetPower,
                                                                    missionPower, LAST_TRY);
  std::vector<std::unique_ptr<Common::PlayerHero>> selected;
  selected.push_back(std::move(hero));
  std::unique_ptr<Common::PlayerData> player = Common::PlayerData::CreatePlayerData(std::move(selected), std::string());
  // Taken before the player is moved into the set. The hero sits behind its own unique_ptr, so its
  // address stays valid through the move.
  Common::PlayerHero* target = player->Heroes().empty() ? nullptr : player->Heroes().front().get();
  auto players = std::make_unique<Common::PlayerDataSet>();
  // The player is looked up while the topology is still held here; the next statement moves it
  // into the context.
  players->Add(topology->FindPlayer(BALANCE_PLAYER_ID), std::move(player));
  context->targetTopology = std::move(topology);
  context->playersSet = std::move(players);
  BattleContext = context;
  TargetHero = target;
  Platform::Loop::Loop().SetTimeScale(TimeScale);
  // The interval grows with the scale: 2 at scale 1, 8 at scale 4.
  if (Client::Core::Scheduler* scheduler = Global()) scheduler->ScheduleUpdate(CloseAction(), 2.0 * TimeScale);
  RunMission(BattleContext, TargetHero);
  return true;
}

// Puts the loop back to normal speed but keeps TimeScale, the slots and the results for the next
// start. A RunMission still scheduled is stopped by the TestRunning check.
void BalanceRoomCheats::EndTest() {
  Platform::Loop::Loop().SetTimeScale(1.0);
  if (Client::Core::Scheduler* scheduler = Global()) scheduler->Unschedule(CloseAction(), false);
  TestRunning = false;
  CurrentElement = -1;
  BattleContext.reset();
  TargetHero = nullptr;
}

// Plays the next slot or ends the test. With 3 elements the calls play slots 0, 1 and 2, and the
// fourth finds 3 and ends. The context parameter may refer to BattleContext itself, which EndTest
// resets, so it must not be used after that call.
void BalanceRoomCheats::RunMission(const std::shared_ptr<AsyncBattleContext>& context, Common::PlayerHero* hero) {
  if (!TestRunning) return;
  ++CurrentElement;
  if (CurrentElement >= ElementsCount || context == nullptr || hero == nullptr) {
    EndTest();
    return;
  }
  if (hero->PlayerItems == nullptr) hero->PlayerItems = std::make_unique<Common::PlayerItems>();
  // The one hero is changed in place, and the context's player set holds that same hero, so no new
  // context is needed per battle. A heroes test replaces hero id and hero item but leaves the
  // first weapon; a weapons test replaces only that weapon.
  if (TargetTestType == TestType::HEROES) {
    const Yal::HeroItemDescription* slot = HeroesList[size_t(CurrentElement)];
    hero->SetHeroId(slot->HeroDescId);
    hero->PlayerItems->Hero = std::make_unique<Common::PlayerItem>(slot->Id);
  } else {
    const Yal::WeaponItemDescription* slot = WeaponsList[size_t(CurrentElement)];
    hero->PlayerItems->WeaponFirst = std::make_unique<Common::PlayerItem>(slot->Id);
  }
  CoreLoopData* data = CoreLoopData::Current();
  // The starter is a callable that may be unset, so it is tested before the call.
  if (data == nullptr || !data->TryStartLevelWithContext) {
    Shared::Log::e("Balance Room: nothing starts battles here; the test ends");
    EndTest();
    return;
  }
  // The context is shared with the battle for its whole length.
  data->TryStartLevelWithContext(context);
}

void BalanceRoomCheats::BattleFinish(int32_t playTime) {
  if (!TestRunning) return;
  // Written before the next RunMission, which moves CurrentElement on and would give the line the
  // name of the wrong slot.
  sb << BalanceRoomSettings::ResultLine(TargetTestType, SlotName(CurrentElement), playTime, PrecombatCheats::MissionID());
  if (Client::Core::Scheduler* scheduler = Global()) {
    // The next battle waits for a delay scaled by the loop's current speed; without a scheduler it
    // starts directly from this call.
    scheduler->Schedule(NextAction(), 2.0 * Platform::Loop::Loop().TimeScale());
  } else {
    RunMission(BattleContext, TargetHero);
  }
}

// Scheduled by StartTest and unscheduled by EndTest, so it works beside the battles and not as a
// step of them. Windows that are not open are left alone, which lets it run repeatedly with
// nothing to close.
void BalanceRoomCheats::CloseAfterBattleWindows() {
  Client::UI::ArvWindowManager* windows = Client::UI::ArvWindowManager::Instance();
  if (windows == nullptr) return;
  for (const int32_t id : AFTER_BATTLE_WINDOWS) {
    if (windows->IsOpened(id)) windows->Close(id, false);
  }
}

}  // namespace Devtools::BattleTests
