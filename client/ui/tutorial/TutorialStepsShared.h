#pragma once

// What the step classes share: the inventory, the window manager, hero
// look-ups and a game-time wait.

#include <cstdint>
#include <memory>
#include <optional>

#include "client/app/core/CoreLoopData.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/UITime.h"
#include "client/ui/framework/CustomEventSystem.h"
#include "client/ui/tutorial/TutorialRoutine.h"

namespace Client::UI {

inline ArvMeta::PlayerInventory* TutInventory() {
  Client::CoreLoop::CoreLoopData* data = Client::CoreLoop::CoreLoopData::Current();
  return data != nullptr ? data->PlayerInventory() : nullptr;
}

inline ArvWindowManager* TutManager() { return ArvWindowManager::Instance(); }

inline bool TutIsOpen(int32_t id) {
  ArvWindowManager* m = TutManager();
  return m != nullptr && m->IsOpened(id);
}

inline const ArvMeta::Inventory::HeroItem* TutHeroOf(int16_t descId) {
  ArvMeta::PlayerInventory* inventory = TutInventory();
  if (inventory == nullptr) return nullptr;
  for (const auto& [id, hero] : inventory->Heroes) {
    if (hero != nullptr && hero->DescId == descId) return hero;
  }
  return nullptr;
}

// The character panel's buttons the steps point at.
enum class TutPanelButton { AutoEquip, LevelUp, Battle };
// A button of the heroes screen's character panel: by its name on the heroes
// screen, by its path there ("panel/autoEquip", "panel/levelUp",
// "panel/battle") on a screen of another kind; null when it has none.
UIElement* TutPanelControl(ArvBaseWindow& window, TutPanelButton button);
// The panel's equipment slot of a type (1 to 6), likewise by name or by its
// path ("panel/equipment/slot<type>"); null for any other type.
UIElement* TutPanelSlot(ArvBaseWindow& window, int16_t equipmentTypeId);

// Controls of the lobby several steps point at, by their paths.
inline constexpr const char* TUT_MENU_MAP = "bar/missionMap";
inline constexpr const char* TUT_BASE_ACT = "panel/buttons/act";

// Game (scaled) time from the frame it starts: slowed with the battle.
inline void TutWaitGameTime(TutorialRoutine& r, float seconds) {
  auto start = std::make_shared<std::optional<float>>();
  r.Then([start, seconds] {
    const float now = UITime::time();
    if (!start->has_value()) *start = now;
    if (now - **start + 1e-5f < seconds) return TutorialRoutine::Status::Wait;
    start->reset();
    return TutorialRoutine::Status::Next;
  });
}

}  // namespace Client::UI
