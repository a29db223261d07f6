#pragma once

// The base of every tutorial step: its editor fields (skippable, whether
// windows opened during it are reported), the references the runner gives
// it, and the routines the step classes are made of: waits on windows, the
// lobby and dialogs, pointing the blocking window at a control, returning
// to the main menu and the end of the step. A control, window or item a
// step needs that is missing ends the step with one error line (Fail): the
// runner sets it aside for the run.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "battle/trusted/scripts/PVEExtTransport.h"
#include "meta/models/Item.h"
#include "client/ui/tutorial/TutorialRoutine.h"
#include "client/ui/tutorial/TutorialWindows.h"

namespace Shared::ArvMeta::Items {
class BuildingItem;
}

namespace Client::UI {

class ArvBaseWindow;
class CharacterSelectItem;
class CharacterSelectWindow;
class HeroesSelectionWindow;
class ConfigurableTutorial;
struct TutorialConfigEntry;
class TutorialAssetReader;

// The shared misclick texts of every step (localization keys).
struct GeneralTutorialConfig {
  static constexpr const char* FIELDS[5] = {"missclickOnRoom", "missclickOnBuyRoom", "missclickOnSkipRoomGrade",
                                            "missclickOnCollectRoomGrade", "missclickOnBackToLobby"};
  std::string missclickOnRoom;
  std::string missclickOnBuyRoom;
  std::string missclickOnSkipRoomGrade;
  std::string missclickOnCollectRoomGrade;
  std::string missclickOnBackToLobby;
};

// One line of a step's dialog.
struct DialogItem {
  std::string name;
  std::string text;
  std::string imagePath;
  Shared::Battle::Trusted::PVEImageAlign align = Shared::Battle::Trusted::PVEImageAlign::Left;
};

// The places of the global map a step may point at.
enum class GlobalMapButtons : int32_t {
  Act1 = 0, Act2, Act3, Act4, Act5, Act6, Act7, Act8, Act9, Act10, Act11, Act12,
  Tower = 100,
  AsyncPvp = 101,
  DailyMission = 102,
  Aggregator = 103,
};

class BaseTutorialStep {
 public:
  struct WindowIdWrapper {
    int32_t windowId = 0;
  };

  virtual ~BaseTutorialStep() { *mSelfHandle = nullptr; }

  bool skippable = false;
  bool sendStatistics = true;

  void Initialize(ConfigurableTutorial* runner, TutorialConfigEntry* entry, const GeneralTutorialConfig* config);
  // The step's own routine.
  virtual TutorialRoutine Execute() = 0;
  // Reads the class's fields after the base ones; false when one is bad
  // (the reader names it).
  virtual bool Read(TutorialAssetReader& reader) = 0;

  static Shared::Battle::Trusted::PVEDialog GetDialog(const std::vector<DialogItem>& lines);

 protected:
  TutorialRoutine EndStep();
  TutorialRoutine WaitForWindow(int32_t id, bool opened);
  TutorialRoutine WaitForLobby();
  TutorialRoutine WaitForWindowsOpen(const std::vector<WindowIdWrapper>& list);
  TutorialRoutine WaitForWindowsClose(const std::vector<WindowIdWrapper>& list);
  TutorialRoutine WaitForDialog(const std::vector<DialogItem>& lines);
  TutorialRoutine GracefulReturnToMainManu();
  // "The lobby opening": statistics off, the lobby, the loading window
  // closed, 0.5 s (with input blocked when guarded), the wait windows gone.
  TutorialRoutine LobbyOpening(const std::vector<WindowIdWrapper>& waitWindows, bool guarded);
  // Points the blocking window at the control at `path` of open window
  // `windowId`; a missing window or control fails the step.
  TutorialRoutine PointAt(int32_t windowId, std::string path, std::string misclickKey);
  TutorialRoutine BlockInput(bool blocked);
  TutorialRoutine Statistics(bool on);
  TutorialRoutine CloseBlockingWindow();

  // Points the blocking window at what `find` gives in open window
  // `windowId`; a missing window or control (named `what`) fails the step.
  using ElementFinder = std::function<UIElement*(ArvBaseWindow&)>;
  TutorialRoutine PointAtFound(int32_t windowId, ElementFinder find, std::string what, std::string misclickKey);
  // A 200 x 200 hole over a button of the global map (window 97).
  TutorialRoutine PointAtMapButton(int32_t button, std::string misclickKey);
  // A 300 x 300 hole over the base cell of building `descId`, following
  // the base camera; a base or cell that is missing fails the step.
  TutorialRoutine PointAtCell(int16_t descId, std::string misclickKey);
  // Opens window `id` exclusively; a window the catalogue lacks fails.
  TutorialRoutine OpenWindow(int32_t id);
  // Waits until the lobby's player base exists.
  TutorialRoutine WaitForBase();
  // The player base window on the building `building` gives: opened and the
  // cell selected when it was closed (always selected when `always`). A
  // building the player lacks fails the step.
  using BuildingFinder = std::function<const Shared::ArvMeta::Items::BuildingItem*()>;
  TutorialRoutine BaseWindowOn(BuildingFinder building, std::string what, bool always);
  TutorialRoutine StartRoomGrade(int16_t descId, int16_t fromGrade);
  TutorialRoutine SkipRoomGrade(int16_t descId, int16_t fromGrade);
  TutorialRoutine CollectRoomGrade(int16_t descId, int16_t fromGrade);
  // The hero of `descId` moved to the top of the window's list and its
  // list item; null when the list has none.
  static CharacterSelectItem* GetCharacterItem(CharacterSelectWindow& window, int16_t descId);
  static CharacterSelectItem* GetCharacterItem(HeroesSelectionWindow& window, int16_t descId);
  // The path of a global map button in window 97.
  static std::string MapButtonPath(int32_t button);
  static const Shared::ArvMeta::Items::BuildingItem* BuildingOf(int16_t descId);

  void BlockingWindow(const UIElement* target, const std::string& misclickKey);
  void BlockingWindow(float x, float y, float z, TutorialCamera camera, Vec2 size, const std::string& misclickKey);
  static bool CheckLobby();
  static void CloseAllFullscreenWindows();
  // The first hero of the player's heroes in the map's order; invalid when
  // the player has none.
  static Shared::ArvMeta::Items::ItemID GetFirstHeroItemId();
  // Starts story mission `missionUid` with one hero from the player's story
  // building (an invalid hero does nothing). A start that finds the
  // connection down or that the server refuses closes the spinner and ends
  // the step; a mission or story building that is missing fails it.
  TutorialRoutine::Status StartMission(const std::string& missionUid, Shared::ArvMeta::Items::ItemID heroItemId);
  // Ends the step now when it is still the runner's current one (a late
  // reply to a step already over changes nothing).
  void EndStepNow();
  // Ends the step as failed: one error line, the entry set aside.
  TutorialRoutine::Status Fail(const std::string& reason);

  ConfigurableTutorial* _configurableTutorial = nullptr;
  const GeneralTutorialConfig* _config = nullptr;
  TutorialConfigEntry* _data = nullptr;
  float _wait = 0.1f;
  float _waitLong = 0.5f;
  // Replies of the meta server hold this, not the step: they may come
  // after the runner and its steps are gone.
  std::shared_ptr<BaseTutorialStep*> mSelfHandle = std::make_shared<BaseTutorialStep*>(this);

 public:
  BaseTutorialStep() = default;
  BaseTutorialStep(const BaseTutorialStep&) = delete;
  BaseTutorialStep& operator=(const BaseTutorialStep&) = delete;
};

}  // namespace Client::UI
