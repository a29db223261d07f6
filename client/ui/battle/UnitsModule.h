#pragma once

// One scene object (a UnitBehaviour from the scene-object pool) for every
// unit of the client world that is alive and known to the view, with the
// effect objects attached to it. Routes the units' refreshes to their
// behaviours, shows flying damage numbers and answers anchor questions for
// dispatches and target indicators.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "battle/common/abilitydata/ResourceFactory.h"
#include "battle/common/data/UniversalTarget.h"
#include "battle/common/descriptions/MissionsData.h"
#include "battle/common/units/IUnit.h"
#include "battle/common/units/VisualObjects.h"
#include "client/app/loop/ClientHelpers.h"
#include "client/ui/battle/AnchorUnitTransformLike.h"
#include "client/ui/battle/ArvFxBehaviour.h"
#include "client/ui/battle/HudModuleHooks.h"
#include "client/ui/battle/UnitBehaviour.h"
#include "client/ui/battle/ViewAssets.h"
#include "client/battle/world/ClientMessages.h"
#include "core/collections/HashDictionary.h"

namespace Shared::Battle {
class IWorldView;
class IDispatch;
}  // namespace Shared::Battle
namespace Shared::Battle::Common {
class IAbilitySetComponent;
class IUnitParamSetComponent;
}  // namespace Shared::Battle::Common

namespace Client::Battle::View {

class CameraModule2;

// An effect object on a unit (the effects' own behaviour implements it;
// the pool hands out the object, which must also be this).
class IUnitFxBehaviour {
 public:
  virtual ~IUnitFxBehaviour() = default;
  virtual void Init(UnitBehaviour& unitBehaviour, const Shared::Battle::Common::IVisualObject& effectObject) = 0;
  // Ends itself (plays out, then goes back to its pool).
  virtual void ManageRelease() = 0;
  virtual bool IsAlive() const = 0;
};

// The open hero window of the PvE missions (window id 141) as the units
// module updates it.
class IHeroHealthWindow {
 public:
  virtual ~IHeroHealthWindow() = default;
  // `heroId`: the description id, or the skin id in the alternative
  // missions; `health` in 0 to 1.
  virtual void UpdateHeroHealth(int32_t heroId, float health) = 0;
};

using Utils::AnchorUnitTransformLike;



class UnitsModule final : public IUnitAnchorProvider, public IUnitsBlueprintModule, public IHudUnits {
 public:
  // The spark every hit shows on the unit it hit.
  static constexpr std::string_view HIT_SPARK_FX = "Assets/_DATA/Prefabs/Fx/Impact.prefab";
  struct UnitEntry {
    UnitBehaviour* unitBehaviour = nullptr;
    // Created on the first effect; the pooled object and its interface.
    std::optional<std::map<Shared::Battle::Common::VisualObjectId, std::pair<Client::UI::MacroPoolObject*, IUnitFxBehaviour*>>>
        unitFxBehaviours;
  };

  // Behaviours hang under "Units" below `sceneRoot`; templates come from
  // `pool`, weapons from `weapons`; the module registers its per-frame
  // step on the director's per-state scheduler.
  UnitsModule(CameraModule2* cameraModule, Platform::Scene::SceneNode& sceneRoot, Client::UI::MacroPool& pool,
              UnitBehaviour::WeaponLoader weapons = {});
  ~UnitsModule() override;
  UnitsModule(const UnitsModule&) = delete;
  UnitsModule& operator=(const UnitsModule&) = delete;

  void ConnectToBattle(const Shared::Battle::IWorldView* world) { mWorld = world; }
  void DisconnectFromBattle();
  void RefreshHealth(Shared::Battle::IUnit& unit);
  void RemoveUnit(Shared::Battle::Common::EntityId id);
  bool IsControlledUnit(const Shared::Battle::IUnit* unit) const;
  void AddFX(Shared::Battle::IUnit& unit, const Shared::Battle::Common::IVisualObject& visual);
  void RemoveFX(Shared::Battle::IUnit& unit, Shared::Battle::Common::VisualObjectId id);
  void TEST_RemoveAllFXs();
  void RefreshPosition(Shared::Battle::Common::EntityId unitId, Untrusted::IInterpolatedPosition* interpolator);
  void RefreshAnimationState(Shared::Battle::IUnit& unit,
                             const Shared::Battle::Common::IUnitAnimationStateComponent& component);
  void RefreshAbilitySet(Shared::Battle::IUnit& unit, const Shared::Battle::IAbilitySet& abilitySet);
  void RefreshSelectedSlot(Shared::Battle::IUnit& unit, const Shared::Battle::Common::IAbilitySlotInfo* slotInfo,
                           Shared::Battle::Common::AbilitySlotId selectedSlotTypeId, const std::string& path);
  void RefreshParamSet(Shared::Battle::IUnit& unit);
  void ChangePlayerUnit(Shared::Battle::IUnit* controlledUnit, std::function<void()> onBehaviourCreated);
  // Every health-change message: damage (a delta of zero or below) shows
  // its number at the target.
  void ShowFlyingChangeHp(const Shared::Battle::Common::HPChange& message) override;
  void ShowFlyingChangeHp(Shared::Battle::Common::EntityId target, int32_t delta, bool isCritical);
  Platform::Scene::SceneNode* AnchorForUnit(Shared::Battle::Common::EntityId unitID, AnchorType anchorType) override;
  void FillTransformLikesForDispatch(Shared::Battle::IDispatch& dispatch, AnchorUnitTransformLike& from,
                                     AnchorUnitTransformLike& to);

  // The per-frame step of every behaviour placed in the scene.
  void Update();
  // Once the camera is placed for the frame: every shown unit's bar and
  // name over it, and the bars drawn in the units' depth order (the
  // nearer, smaller units' over the larger ones').
  void PlaceWidgets();

  // --- What the battle does, shown (BattleWatch's news) ---
  // The abilities' view records (their animation sets get ids from 7 up,
  // in name order) and where the sounds go; both outlive the module.
  void SetAbilityViews(const std::map<std::string, AbilityView, std::less<>>* views);
  void SetSounds(IBattleSounds* sounds) { mSounds = sounds; }
  // A cast began: the caster's animation, its effect and its sound.
  void OnCast(EntityId caster, const std::string& ability, Shared::Time start);
  // A flight landed on `target` (or where it was): the ability's hit effect.
  void OnLanding(EntityId target, const std::string& ability, Geom2d::Vector at);
  // A status of `ability` on `target`, until its end with the same key.
  void OnStatus(uint64_t key, EntityId target, const std::string& ability);
  void OnStatusEnd(uint64_t key);
  // Effects shown so far, for tests: by template path.
  const std::map<std::string, int32_t, std::less<>>& SpawnedEffects() const { return mSpawnedCount; }
  // The animation id the view gave an ability's set; 0 for none.
  uint8_t AnimationIdOf(std::string_view animation) const;

  // --- IHudUnits ---
  std::span<Shared::Battle::IUnit* const> ManagedUnits() const override { return mManagedUnits; }
  void SetMissionType(Shared::Battle::Common::MissionType type) override { missionType = type; }
  bool HasControlledBehaviour() const override { return controlledUnitBehaviour != nullptr; }
  void RefreshAbilityAnimation(const Shared::Battle::Common::IAbilitySlotInfo* slotInfo) override;
  IHudUnitWidget* ControlledWidget() override;
  void UpdateControlledReload(float progress) override;

  // The configuration's predictionVisualize.
  bool visualizePrediction = false;
  Shared::Battle::Common::MissionType missionType = Shared::Battle::Common::MissionType::BasePVE;
  UnitBehaviour* controlledUnitBehaviour = nullptr;
  const std::vector<Shared::Battle::IUnit*>& managedUnits() const { return mManagedUnits; }
  UnitBehaviour* Find(Shared::Battle::Common::EntityId id) const;
  const Shared::HashDictionary<Shared::Battle::Common::EntityId, UnitEntry>& Entries() const { return mUnitBehaviours; }
  // Behaviours placed in the scene: shown ones and those playing their death.
  const std::vector<UnitBehaviour*>& Placed() const { return mPlaced; }
  Platform::Scene::SceneNode& UnitsParent() { return *mUnitBehavioursParentTransform; }

 private:
  UnitBehaviour* CreateUnitBehaviour(Shared::Battle::IUnit& unit);
  // The localized name of the unit's description ("unit/<name>").
  std::string UnitName(const Shared::Battle::IUnit& unit) const;
  void ReleaseAllFx(UnitEntry& entry);
  void RemoveAllUnits();
  void UpdateVisibility(Shared::Battle::IUnit& unit, UnitBehaviour& behaviour);
  void TransformAnchor(const Shared::Battle::Common::UniversalTarget& target, AnchorType anchorType,
                       AnchorUnitTransformLike& out);
  void OnBehaviourReleased(UnitBehaviour& behaviour);

  CameraModule2* mCamera;
  Client::UI::MacroPool* mPool;
  UnitBehaviour::WeaponLoader mWeapons;
  Platform::Scene::SceneNode* mUnitBehavioursParentTransform;
  Platform::Scene::SceneNode* FxBehavioursParentTransform;
  std::vector<Shared::Battle::IUnit*> mManagedUnits;
  Shared::HashDictionary<Shared::Battle::Common::EntityId, UnitEntry> mUnitBehaviours;
  std::map<uint16_t, int32_t> mFxPoolMap;
  std::map<uint32_t, int32_t> mUnitPoolMap;
  Shared::Battle::IUnit* mControlledUnit = nullptr;
  const Shared::Battle::IWorldView* mWorld = nullptr;
  std::function<void()> _controlledBehaviourCreated;
  Shared::Battle::Common::AnimationNameTable _animationData;
  std::vector<UnitBehaviour*> mPlaced;
  // Kept between frames (no allocation once warm).
  std::vector<std::pair<float, UnitBehaviour*>> mDepthOrder;

  // An effect of a unit to show: now, after a delay, and held by a key.
  struct PendingFx {
    float wait = 0.0f;
    EntityId unit;
    std::string path;
    AnchorType anchor = AnchorType::Body;
    bool follow = false;
    bool turn = false;
  };
  FxHandle SpawnUnitFx(UnitBehaviour& unit, const std::string& path, AnchorType anchor, bool follow, bool turn);
  FxHandle SpawnFxAt(const std::string& path, Vector3 at, float facing);
  int32_t FxPool(const std::string& path);
  void PlaySound(const std::string& name, Vector3 at);
  void UpdatePendingFx(float dt);
  const std::map<std::string, AbilityView, std::less<>>* mAbilityViews = nullptr;
  IBattleSounds* mSounds = nullptr;
  std::vector<PendingFx> mPendingFx;
  std::map<uint64_t, FxHandle> mStatusFx;
  std::map<std::string, int32_t, std::less<>> mFxPools;
  std::map<std::string, int32_t, std::less<>> mSpawnedCount;
  bool mRegistered = false;
};

}  // namespace Client::Battle::View
