/*
 * Lets the HUD module run without the real battle around it. Some fakes answer from public fields
 * that a test fills in; others write down the calls they get, as counters, last values or short
 * strings whose order can be compared. Nothing is simulated: time does not pass, casts use up no
 * charges, and a state change shows only after a test has made it. References and raw pointers
 * handed to these fakes are borrowed, so their targets must outlive the use.
 */
#pragma once

// The HUD module's neighbours for its tests and benchmarks (no test
// framework here): a slot with settable timing, an ability set of such
// slots with replacements, the units module, the target indicator, the
// camera, the input handler, the world control and a window that stands in
// for the windows others build.

#include <memory>
#include <string>
#include <vector>

#include "battle/common/slots/AbilitySlot.h"
#include "battle/common/units/AbilitySetComponents.h"
#include "client/battle/world/UntrustedInterfaces.h"
#include "client/battle/session/PVEExtension.h"
#include "client/ui/battle/HUDModule.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "testing/battle/FakeSlotSet.h"
#include "testing/ui/HudFakes.h"

namespace HudTest {

using namespace Shared::Battle::Common;
using Client::Battle::View::IHudUnitWidget;

// A slot whose timing, counts and flags are plain fields, with fixed answers for the rest. The
// fields are not kept consistent: lowering InClip does not start a reload, so a test that wants
// one sets ClipReloading and ReloadDoneAt as well.
class HudSlot final : public IAbilitySlotInfo {
 public:
  HudSlot(AbilitySlotType type, AbilitySlotId id, int32_t ability) : Type(type), Id(id), Ability(ability) {}
  AbilitySlotType SlotType() const override { return Type; }
  AbilitySlotId SlotTypeId() const override { return Id; }
  int32_t SlotLevel() const override { return 0; }
  bool IsLocked() const override { return false; }
  bool HasSlotUpgrade() const override { return false; }
  AbilitySlotId UpgradeSynonymId() const override { return AbilitySlotId::Invalid; }
  AbilitySlotId ActiveItemId() const override { return AbilitySlotId(0); }
  int32_t AbilityId() const override { return Ability; }
  std::string AbilityName() const override { return Name; }
  bool IsPublic() const override { return true; }
  bool IsRemoveOnDeath() const override { return false; }
  Time CastReadiness() const override { return ReadyAt; }
  Time ClipReloadComplete() const override { return ReloadDoneAt; }
  // The same field as CastReadiness, so the two moments cannot be set apart.
  Time TimeReadyToUse() const override { return ReadyAt; }
  Time LastCastLockTime() const override { return Time(); }
  bool UseCastLimits() const override { return CastLimits; }
  // Derived from the one flag, so a slot is either limited or endless, never both. By default it
  // is endless, and CountLimit matters only to callers that read it regardless.
  bool IsEndlessCasts() const override { return !CastLimits; }
  bool CanCastByCountLimit() const override { return true; }
  int32_t CastCountLimit() const override { return CountLimit; }
  int32_t CastsInClip() const override { return Clip; }
  DeltaTime ClipReloadCooldown() const override { return ReloadCooldown; }
  int32_t AvailableCastCount() const override { return Available; }
  int32_t AvailableCastInClipCount() const override { return InClip; }
  bool IsRemoveOnCastLimit() const override { return false; }
  bool CanRemoveByCastCountLimit() const override { return false; }
  bool IsAutoConsumeCast() const override { return false; }
  bool IsClipReloading() const override { return ClipReloading; }
  bool IsBackgroundReloading() const override { return Background; }
  DeltaTime StartBackgroundReloadOffset() const override { return DeltaTime(); }
  uint8_t RechargePoints() const override { return 0; }
  uint8_t RechargePointsPerSec() const override { return 0; }
  bool CanRecharge() const override { return false; }
  float RechargeProgress() const override { return Recharge; }
  bool Recharging() const override { return IsRecharging; }
  float RechargeProgressPoints() const override { return 0.0f; }
  bool ModifyClipCount() const override { return ModifiesClip; }
  DeltaTime CastCooldown() const override { return Cooldown; }
  bool IsDynamicCooldown() const override { return false; }
  bool IsAttack() const override { return false; }
  bool IsLastInCombo() const override { return true; }
  bool IsSelfMove() const override { return false; }
  bool CanIgnoreSelfMoveRestriction() const override { return false; }
  bool IsPassive() const override { return false; }
  bool IsForceCast() const override { return false; }
  bool IsNotIgnoreUntargetable() const override { return false; }
  bool IsNotInterrupt() const override { return false; }
  const ITargetSelectorData* TargetSelector() const override { return nullptr; }
  std::string AnimationName() const override { return {}; }
  // True at any time, even before ReadyAt; a cooldown is visible through the times and not through
  // this answer.
  bool CanCast(Time) const override { return true; }
  float CooldownModificator() const override { return 1.0f; }
  int32_t ItemsCount() const override { return 1; }
  const IAbilitySlotItemInfo* GetItem(int32_t) const override { return nullptr; }
  DeltaTime GlobalCooldown() const override { return DeltaTime(); }
  std::string NameLocalizeTag() const override { return {}; }
  std::string DescLocalizeTag() const override { return {}; }
  // The index is set to 0 even when the ability does not match, so only the return value tells
  // whether it was found.
  bool ContainsAbility(int32_t abilityId, int32_t& index) const override {
    index = 0;
    return abilityId == Ability;
  }
  // Assigning Ability raises nothing. A test that swaps the ability must also invoke Changed for
  // subscribers to hear of it.
  ChangedEvent::Subscription SubscribeOnActiveAbilityChanged(ChangedEvent::Handler handler) override {
    return Changed.Add(std::move(handler));
  }
  bool UnsubscribeOnActiveAbilityChanged(ChangedEvent::Subscription subscription) override {
    return Changed.Remove(subscription);
  }

  AbilitySlotType Type;
  AbilitySlotId Id;
  int32_t Ability;
  Time ReadyAt;
  Time ReloadDoneAt;
  DeltaTime Cooldown;
  DeltaTime ReloadCooldown;
  bool CastLimits = false;
  int32_t CountLimit = 0;
  int32_t Clip = 0;
  std::string Name;
  int32_t Available = 0;
  int32_t InClip = 0;
  bool ClipReloading = false;
  bool Background = false;
  bool IsRecharging = false;
  bool ModifiesClip = false;
  float Recharge = 0.0f;
  ChangedEvent Changed;
};

// Slot storage and the other lookups come from the shared fake set; only the search by ability is
// replaced, and it fails for every id.
class HudAbilitySet final : public Testing::Battle::FakeSlotSet<HudSlot> {
 public:
  // The HUD finds no slot by its ability.
  IAbilitySlotInfo* FindAbilitySlot(int32_t) const override { return nullptr; }
};

// Holds the last values it was given. The fields start at -1, so a test can tell a widget that was
// never updated from one that was set to 0.
class FakeWidget final : public IHudUnitWidget {
 public:
  void SetReload(float progress) override { reload = progress; }
  void SetAmmo(int32_t current, int32_t total) override {
    ammo = current;
    clip = total;
  }
  float reload = -1.0f;
  int32_t ammo = -1, clip = -1;
};

// Units are borrowed pointers that a test puts in the list. The span from ManagedUnits looks
// straight into that vector, so adding units while a caller still holds the span can leave it
// dangling.
class FakeUnits final : public Client::Battle::View::IHudUnits {
 public:
  std::span<Shared::Battle::IUnit* const> ManagedUnits() const override { return units; }
  void SetMissionType(MissionType type) override { missionType = type; }
  bool HasControlledBehaviour() const override { return behaviour; }
  void RefreshAbilityAnimation(const IAbilitySlotInfo* slot) override { aims.push_back(slot); }
  // Follows the same flag as HasControlledBehaviour: with behaviour false there is no widget, and
  // the caller has to handle null. Switching the flag keeps the widget's recorded values, as the
  // object itself stays.
  IHudUnitWidget* ControlledWidget() override { return behaviour ? &widget : nullptr; }
  // Kept apart from the widget's reload value, so a test can check which of the two paths received
  // the progress.
  void UpdateControlledReload(float progress) override { skeletonReload = progress; }
  std::vector<Shared::Battle::IUnit*> units;
  MissionType missionType = MissionType(-1);
  bool behaviour = false;
  FakeWidget widget;
  std::vector<const IAbilitySlotInfo*> aims;
  float skeletonReload = -1.0f;
};

// Writes each call as a line into the caller's log, for example "show 12 1" for unit 12 with
// indicator type 1. Since the log is passed in, other recorders can share it and the order between
// them is preserved. The unit must not be null, because its id is read.
class FakeTargets final : public Client::Battle::View::IHudTargetSelector {
 public:
  explicit FakeTargets(std::vector<std::string>& log) : mLog(log) {}
  void SetCasterID(EntityId id) override { mLog.push_back("caster " + std::to_string(id.mId)); }
  void ShowTargetIndicator(Shared::Battle::IUnit* u, int32_t type) override {
    mLog.push_back("show " + std::to_string(u->Id().mId) + " " + std::to_string(type));
  }
  void HideTargetIndicator(int32_t type) override { mLog.push_back("hide " + std::to_string(type)); }
  void OnBattleExit() override { mLog.push_back("exit"); }

 private:
  // A reference, so the log must outlive this object.
  std::vector<std::string>& mLog;
};

// Counts the moves and drops the requested argument, so a test can check that a move was asked for
// but not with what value.
class FakeCamera final : public Client::Battle::View::IHudCamera {
 public:
  void MoveToPlayer(float) override { ++moves; }
  void ResetCameraShake() override { ++shakeResets; }
  int32_t UserVisibility() const override { return visibility; }
  int moves = 0, shakeResets = 0;
  int32_t visibility = 0;
};

// Keeps only the latest value of each setting; weapon switches leave no trace.
class FakeInput final : public Client::Battle::IUserInputHandler {
 public:
  void SetJumpEnabled(bool value) override { jump = value; }
  void SwitchWeapon() override {}
  void SetTargetListener(Client::Battle::ITargetListener* l) override { listener = l; }
  void SetAttackSlot(AbilitySlotId id) override { attackSlot = id; }
  // Empty until the first call, which separates "never told" from "told false".
  std::optional<bool> jump;
  Client::Battle::ITargetListener* listener = nullptr;
  AbilitySlotId attackSlot = AbilitySlotId::Invalid;
};

class FakePve final : public Mixed::IPVEUserInputHandler {
 public:
  void CloseDialog(const std::optional<std::string>& id) override { closed.push_back(id.value_or("<none>")); }
  void StopHighlight(const std::string& id) override { stopped.push_back(id); }
  void CloseBattleHelpWindow(const std::string&) override {}
  void WindowState(int32_t, bool, int32_t) override {}
  std::vector<std::string> closed, stopped;
};

// Records hero choices, cheats and respawns. Upgrades, pings, chat messages and surrenders are
// accepted and dropped, so a test cannot observe them here. The world view is held by reference
// and must outlive this object.
class FakeWorldCtl final : public Client::Battle::Untrusted::IUntrustedWorldCtl {
 public:
  explicit FakeWorldCtl(const Shared::Battle::IWorldView& world) : mWorld(world) {}
  const Shared::Battle::IWorldView& WorldView() const override { return mWorld; }
  void SelectActiveHero(int32_t heroId) override { selected.push_back(heroId); }
  void TryUpgradeActiveAbility(AbilitySlotId) override {}
  void PushCheat(const std::string& text) override { cheats.push_back(text); }
  void PushPing(PingNotification, Geom2d::Vector) override {}
  void PushChatMessage(ChatMessageGroup, int16_t) override {}
  void PushSurrender(SurrenderMessageGroup) override {}
  void Respawn() override { ++respawns; }
  std::vector<int32_t> selected;
  std::vector<std::string> cheats;
  int respawns = 0;

 private:
  const Shared::Battle::IWorldView& mWorld;
};

// A window standing in for another's: a quest list, the announce window,
// a damage share window and an after-battle window at once.
class StandInWindow final : public Client::UI::ArvBaseWindow,
                            public Client::Battle::View::IVisibilityElement,
                            public Client::Battle::View::IHudQuestWindow,
                            public Client::Battle::View::IHudAnnounceWindow,
                            public Client::Battle::View::IHudDamageWindow,
                            public Client::Battle::View::IHudTowerWindow,
                            public Client::Battle::View::IHudForceClose {
 public:
  // The root is stretched at construction, before the window is given to any manager.
  StandInWindow(std::string name, int32_t id) : ArvBaseWindow(std::move(name)), mId(id) { root().SetStretch(); }
  // Ids 33 and 4 both answer 9, so windows made with either look like the same element to code
  // that matches by identifier. Others get 900 plus their id: 12 gives 912.
  int32_t Identifier() const override { return mId == 33 || mId == 4 ? 9 : 900 + mId; }
  void ShowElement() override { calls.push_back("show"); }
  void HideElement() override { calls.push_back("hide"); }
  // The callback is dropped and nothing is recorded; RecordingElement is the one to use when a
  // test has to end a highlight.
  void HightlightElement(std::function<void()>) override {}
  void HightlightOffElement() override {}
  void UpdateQuest(const Shared::Battle::Trusted::QuestInfo& q) override { calls.push_back("quest " + std::to_string(q.ID)); }
  void ShowTooltip(const std::string& id, const std::string& text) override { calls.push_back("tooltip " + id + " " + text); }
  void HideTooltip(const std::string& id) override { calls.push_back("untooltip " + id); }
  void ShowStageWidget(const std::string& uid) override { calls.push_back("stage " + uid); }
  // The share is always 42 whatever the damage, so a test can recognise that the value came back
  // from this window. AddDamage(30, true, p) records "damage 30 ally" and sets p to 42.
  void AddDamage(int32_t delta, bool ally, int32_t& percent) override {
    calls.push_back("damage " + std::to_string(delta) + (ally ? " ally" : " own"));
    percent = 42;
  }
  void UpdateHero(int16_t desc, int16_t skin) override {
    calls.push_back("hero " + std::to_string(desc) + " " + std::to_string(skin));
  }
  void ForceClose() override {
    // Recorded before the close, so the entry is already there while the manager handles the
    // window. The window must be known to a manager by then, as the pointer is used without a
    // check.
    calls.push_back("force close");
    windowManager->Close(this, true);
  }
  std::vector<std::string> calls;

 private:
  int32_t mId;
};

}  // namespace HudTest
