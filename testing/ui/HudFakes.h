/*
 * Supplies hand-driven implementations of interfaces the battle HUD reads from or calls. A test
 * writes the public fields, lets the HUD code run, then reads back counters and recorded calls.
 * The fields are independent of one another: nothing here advances a clock or derives one value
 * from another. The owner hands out the world view and the input object, while the element and the
 * pad stand alone.
 */
#pragma once

// Stand-ins for the HUD tests and benchmarks: a world view with a settable clock, an owner
// of the battle HUD, a recording visibility element and a named gamepad.

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "battle/common/entities/IWorld.h"
#include "client/battle/world/BattleInput.h"
#include "client/ui/battle/BattleHud.h"

namespace HudTest {

using namespace Shared;
using namespace Shared::Battle;

// Only the three times can be set. Lookups by id and the description getters return null, so code
// driven by this view must cope with that, or a test must derive from the class and override them.
class FakeWorldView : public IWorldView {
 public:
  Common::PlayerRole WorldRole() const override { return Common::PlayerRole{}; }
  Common::WorldType Type() const override { return Common::WorldType(0); }
  const Common::BattleTopology* Topology() const override { return nullptr; }
  ID<Common::LogicTick> TickId() const override { return ID<Common::LogicTick>(); }
  TimeSpan TickSpan() const override { return TimeSpan::ZeroFromZero(); }
  Time TickStart() const override { return tickStart; }
  // Equal to the start, so a tick has no length; moving tickStart moves both ends.
  Time TickEnd() const override { return tickStart; }
  Time ServerTime() const override { return serverTime; }
  Time GameTime() const override { return gameTime; }
  const Common::Descriptions* Descriptions() const override { return nullptr; }
  const Common::IMissionConstants* MissionConstants() const override { return nullptr; }
  const Common::IAbilitySlotUpgradeSettings* AbilitySlotUpgradeSettings() const override { return nullptr; }
  const CommonData::ItemsDescriptions* ItemsDescriptions() const override { return nullptr; }
  Common::IDashboard* Dashboard() const override { return nullptr; }
  IUnit* FindUnit(Common::EntityId) const override { return nullptr; }
  IDispatch* FindDispatch(Common::EntityId) const override { return nullptr; }
  Common::SpawnTimes* SpawnTimes() const override { return nullptr; }
  Common::BattleScriptType BattleScriptType() const override { return Common::BattleScriptType(0); }
  Common::BattleMode BattleMode() const override { return Common::BattleMode(4); }
  Common::IMovement* Movement() const override { return nullptr; }

  Time tickStart;
  Time serverTime;
  Time gameTime;
};

// The world pointer is borrowed and null until a test sets it; the view must live as long as the
// owner is asked for it.
class FakeOwner final : public Client::Battle::View::IBattleHudOwner {
 public:
  const IWorldView* WorldView() const override { return world; }
  void ResetCameraShake() override { ++shakeResets; }
  BattleInput* PlayerInput() const override { return &input; }
  const IWorldView* world = nullptr;
  // Mutable because PlayerInput is const yet hands out a pointer through which the input can be
  // changed.
  mutable BattleInput input;
  int shakeResets = 0;
};

// Records what it is told: "show", "hide", "hl", "hloff".
class RecordingElement final : public Client::Battle::View::IVisibilityElement {
 public:
  explicit RecordingElement(int32_t id) : mId(id) {}
  int32_t Identifier() const override { return mId; }
  void ShowElement() override { calls.push_back("show"); }
  void HideElement() override { calls.push_back("hide"); }
  void HightlightElement(std::function<void()> onStop) override {
    calls.push_back("hl");
    // Kept but not called here, not even by HightlightOffElement: a test calls stop itself to play
    // the end of the highlight. A second highlight replaces the callback.
    stop = std::move(onStop);
  }
  void HightlightOffElement() override { calls.push_back("hloff"); }
  std::vector<std::string> calls;
  std::function<void()> stop;

 private:
  int32_t mId;
};

// Axes missing from the map read as 0. The held and released sets are separate, so taking a name
// out of held does not report a release; a test puts it into released, where it stays until
// removed.
class FakePad final : public Client::Battle::View::IGamepadInput {
 public:
  float GetAxis(const char* name) const override {
    auto it = axes.find(name);
    return it != axes.end() ? it->second : 0.0f;
  }
  bool GetButton(const char* name) const override { return held.count(name) != 0; }
  bool GetButtonUp(const char* name) const override { return released.count(name) != 0; }
  std::map<std::string, float> axes;
  std::set<std::string> held;
  std::set<std::string> released;
};

}  // namespace HudTest
