/*
 * Turns refreshes of battle units into pooled scene objects and keeps the two in step.
 * RefreshHealth is the hub: it creates a behaviour for a living unit it has no entry for, updates
 * one it knows, and starts the death of one that is no longer alive. mUnitBehaviours holds the
 * living units by id and answers the lookups of the other refresh methods, while mPlaced also
 * holds behaviours still playing their death, which Update goes on stepping until they return to
 * the pool. The world must be connected before the first refresh, because unit descriptions, and
 * through them the model paths, come from it. Flying numbers, hit sparks, anchor lookups and
 * widget ordering build on the same two collections.
 */
#include "client/ui/battle/UnitsModule.h"

#include "client/ui/framework/HelperExtension.h"

#include <algorithm>

#include "battle/common/abilitydata/ResourceData.h"
#include "battle/common/descriptions/Descriptions.h"
#include "battle/common/descriptions/UnitDescriptionData.h"
#include "battle/common/dispatches/DispatchData.h"
#include "battle/common/entities/IWorld.h"
#include "battle/common/messages/BattleMessages.h"
#include "battle/common/slots/AbilitySlot.h"
#include "battle/common/units/AbilitySetComponents.h"
#include "battle/common/units/UnitParamSetComponent.h"
#include "client/app/director/Director.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/MacroPool.h"
#include "log/Log.h"
#include "platform/loop/EngineLoop.h"

namespace Client::Battle::View {

namespace Common = Shared::Battle::Common;
using Common::EntityId;
using Shared::Battle::IUnit;

namespace {
constexpr int32_t HERO_WINDOW_ID = 141;

bool IsHero(const IUnit& unit) { return unit.ClassType().Matches(Common::UnitClassType::Hero, false); }

bool HeroWindowMission(Common::MissionType type) {
  switch (type) {
    case Common::MissionType::BasePVE:
    case Common::MissionType::BasePVE_2:
    case Common::MissionType::BasePVE_3:
    case Common::MissionType::AlternativePVE:
    case Common::MissionType::AlternativePVE_2:
    case Common::MissionType::AlternativePVE_3:
      return true;
    default:
      return false;
  }
}

// Separates a subset of the types in HeroWindowMission. A type listed only here has no effect,
// because RefreshHealth asks HeroWindowMission first and this one only picks which id is sent.
bool AlternativeMission(Common::MissionType type) {
  return type == Common::MissionType::AlternativePVE || type == Common::MissionType::AlternativePVE_2 ||
         type == Common::MissionType::AlternativePVE_3;
}

// Battle coordinates are two-dimensional and map straight onto scene x and y, with z at 0. Facing
// matches this by turning about the z axis, in degrees.
Vector3 Flat(Geom2d::Vector v) { return Vector3(v.x, v.y, 0.0f); }
Quaternion Facing(Geom2d::Rotation r) { return Quaternion::Euler(0.0f, 0.0f, r.AngleDegrees()); }
}  // namespace

UnitsModule::UnitsModule(CameraModule2* cameraModule, Platform::Scene::SceneNode& sceneRoot,
                         Client::UI::MacroPool& pool, UnitBehaviour::WeaponLoader weapons)
    : mCamera(cameraModule),
      mPool(&pool),
      mWeapons(std::move(weapons)),
      mUnitBehavioursParentTransform(&sceneRoot.AddChild("Units")),
      FxBehavioursParentTransform(&sceneRoot.AddChild("FXs")) {
  // Names from the resource data go in first, and the built-in ones below fill only ids still
  // absent, so a resource name wins over the default with the same id.
  if (std::optional<Common::AnimationNameTable> names = Common::ResourceFactory::Instance().GetAnimationNames()) {
    _animationData = std::move(*names);
  }
  // Resource data without animation names still shows the built-in ones
  // (idle, run, deaths, stun, revive).
  for (const auto& [id, name] : Common::AnimationHelper::EnumDefaultAnimation()) {
    if (!_animationData.ContainsKey(id)) _animationData.Add(id, name);
  }
  Core::Director& director = Core::Director::Instance();
  // The destructor builds the same binding (object, "Update", method) to unschedule it, so the two
  // must be changed together.
  director.StateScheduler().ScheduleUpdate(Core::ScheduleAction::Bind(this, "Update", &UnitsModule::Update), 0.0);
  mRegistered = true;
}

// RemoveAllUnits reaches only units that have an entry. A dying behaviour lost its entry in
// RefreshHealth and is found only in mPlaced, hence the second pass.
UnitsModule::~UnitsModule() {
  RemoveAllUnits();
  // Behaviours still playing their death go back too.
  std::vector<UnitBehaviour*> placed = mPlaced;
  // The loop walks a copy because a release reports back through onReleased, and
  // OnBehaviourReleased then erases from mPlaced.
  for (UnitBehaviour* b : placed) mPool->Release(b);
  // At shutdown the director can be gone before this module, so its existence is checked before
  // Instance is called.
  if (mRegistered && Core::Director::Exists()) {
    Core::Director::Instance().StateScheduler().Unschedule(
        Core::ScheduleAction::Bind(this, "Update", &UnitsModule::Update), false);
  }
}

// Behaviours playing their death stay in mPlaced and are still stepped by Update. The pool id
// caches are emptied, remembered failures included, so the next battle looks its paths up again. A
// stored creation callback is dropped without being called.
void UnitsModule::DisconnectFromBattle() {
  RemoveAllUnits();
  mControlledUnit = nullptr;
  mWorld = nullptr;
  mFxPoolMap.clear();
  mUnitPoolMap.clear();
  controlledUnitBehaviour = nullptr;
  _controlledBehaviourCreated = nullptr;
}

// Gives null for an unknown unit and also for a dying one, whose entry is removed before its death
// animation starts. Refreshes that arrive during the animation are therefore ignored.
UnitBehaviour* UnitsModule::Find(EntityId id) const {
  const UnitEntry* entry = mUnitBehaviours.TryGet(id);
  return entry != nullptr ? entry->unitBehaviour : nullptr;
}

// Compares ids, not addresses, so two objects standing for the same entity count as the same unit.
bool UnitsModule::IsControlledUnit(const IUnit* unit) const {
  return unit != nullptr && mControlledUnit != nullptr && unit->Id() == mControlledUnit->Id();
}

// Whether an entry exists and whether the unit is alive decide between four cases: both, update
// the bar; entry only, play the death; alive only, create a behaviour; neither, do nothing.
void UnitsModule::RefreshHealth(IUnit& unit) {
  const bool alive = unit.IsAlive();
  UnitEntry* entry = mUnitBehaviours.TryGet(unit.Id());
  if (entry != nullptr && alive) {
    entry->unitBehaviour->SetHP(unit, unit.Health(), unit.MaxHealth(), unit.Shield());
    if (HeroWindowMission(missionType) && IsHero(unit) && IsControlledUnit(&unit)) {
      Client::UI::ArvWindowManager* windows = Client::UI::ArvWindowManager::Instance();
      IHeroHealthWindow* window = windows != nullptr ? windows->SearchWindow<IHeroHealthWindow>(HERO_WINDOW_ID) : nullptr;
      // The zero check guards the division, and the casts keep it from being an integer one: 150
      // of 600 gives 0.25, where integers would give 0.
      if (window != nullptr && unit.MaxHealth() != 0) {
        const int32_t hero = AlternativeMission(missionType) ? unit.SkinId() : unit.DescriptionId();
        window->UpdateHeroHealth(hero, static_cast<float>(unit.Health()) / static_cast<float>(unit.MaxHealth()));
      }
    }
    return;
  }
  if (entry != nullptr) {
    // The entry is copied because Remove ends the life of what `entry` points to, and the
    // behaviour and its effects are still needed below.
    UnitEntry dead = *entry;
    mUnitBehaviours.Remove(unit.Id());
    auto it = std::find(mManagedUnits.begin(), mManagedUnits.end(), &unit);
    if (it != mManagedUnits.end()) mManagedUnits.erase(it);
    ReleaseAllFx(dead);
    if (controlledUnitBehaviour == dead.unitBehaviour) controlledUnitBehaviour = nullptr;
    PlaySound("death", dead.unitBehaviour->node().position());
    // The behaviour is not released here. It stays in mPlaced so that Update can play the death
    // out, and it leaves the list when it goes back to the pool.
    dead.unitBehaviour->OnDeath();
    return;
  }
  // Further refreshes of a unit already dead end here, so the death and its sound are not started
  // again.
  if (!alive) return;
  UnitBehaviour* behaviour = CreateUnitBehaviour(unit);
  // No entry is stored on failure, so the next refresh of this living unit tries the creation
  // again.
  if (behaviour == nullptr) {
    Shared::Log::e("UnitBehaviour is null");
    return;
  }
  mUnitBehaviours.Set(unit.Id(), UnitEntry{behaviour, std::nullopt});
  mManagedUnits.push_back(&unit);
  // Enemy is the fallback, also when no world is connected. An equal role is tested before the
  // alliance, so units of the world's own role are marked Player and not Ally.
  UnitRole side = UnitRole::Enemy;
  const Common::BattleTopology* topology = mWorld != nullptr ? mWorld->Topology() : nullptr;
  if (mWorld != nullptr && unit.Role() == mWorld->WorldRole()) {
    side = UnitRole::Player;
  } else if (topology != nullptr && mWorld != nullptr && Common::BattleTopology::IsAlly(unit.Role(), mWorld->WorldRole())) {
    side = UnitRole::Ally;
  }
  behaviour->CreateUnitUI(side, UnitName(unit));
  behaviour->SetHP(unit, unit.Health(), unit.MaxHealth(), unit.Shield());
  UpdateVisibility(unit, *behaviour);
  // Runs last, so the callback finds the entry, the unit's UI, its health and its visibility
  // already set. The callback stays stored, so a new behaviour for the same controlled unit, as
  // after a death and revival, runs it again.
  if (_controlledBehaviourCreated && IsControlledUnit(&unit)) {
    controlledUnitBehaviour = behaviour;
    _controlledBehaviourCreated();
  }
}

UnitBehaviour* UnitsModule::CreateUnitBehaviour(IUnit& unit) {
  const Common::Descriptions* descriptions = mWorld != nullptr ? mWorld->Descriptions() : nullptr;
  const Common::UnitDescription* description =
      descriptions != nullptr ? descriptions->GetUnitDescription(unit.DescriptionId()) : nullptr;
  if (description == nullptr) {
    Shared::Log::e("UnitManager.InstantiateUnitPrefab: description is null");
    return nullptr;
  }
  // Packs the description id into the upper 16 bits and the skin id into the lower: description 3
  // with skin 2 gives 0x00030002. The inner casts stop a negative skin id from spreading its sign
  // over the upper half. Both ids must fit in 16 bits for keys to stay distinct.
  const uint32_t key = (static_cast<uint32_t>(static_cast<uint16_t>(unit.DescriptionId())) << 16) |
                       static_cast<uint16_t>(unit.SkinId());
  std::string path;
  if (const Common::UnitSkinSetData* skins = description->SkinData()) {
    path = skins->GetData(Common::UnitSkinDataKind::Model, unit.SkinId(), true);
  }
  auto cached = mUnitPoolMap.find(key);
  // The pool is asked once per key. An empty path is cached as -1, so later attempts fail at the
  // check below without another lookup, until DisconnectFromBattle clears the map.
  if (cached == mUnitPoolMap.end()) {
    cached = mUnitPoolMap.emplace(key, path.empty() ? -1 : mPool->GetPoolId(path)).first;
  }
  const int32_t poolId = cached->second;
  if (poolId < 0) {
    Shared::Log::e("Can't find pool for prefab path {0} | Unit Description ID {1} Name {2}", path,
                   unit.DescriptionId(), description->Name());
    return nullptr;
  }
  UnitBehaviour* behaviour = mPool->Get<UnitBehaviour>(poolId);
  if (behaviour == nullptr) {
    Shared::Log::e("Can't instantiate prefab with path {0} | Unit Description ID {1} Name {2}", path,
                   unit.DescriptionId(), description->Name());
    return nullptr;
  }
  behaviour->SetPool(mPool);
  behaviour->OnLoad(false);
  behaviour->SetWeaponLoader(mWeapons);
  behaviour->onReleased = [this](UnitBehaviour& b) { OnBehaviourReleased(b); };
  // Reads the module's flag at each call instead of copying it now, so a later change reaches
  // behaviours that already exist.
  behaviour->visualizePrediction = [this] { return visualizePrediction; };
  behaviour->PlaceUnder(*mUnitBehavioursParentTransform, false);
  // From here on Update steps the behaviour and the destructor can find it, whether or not
  // RefreshHealth has stored its entry yet.
  mPlaced.push_back(behaviour);
  Geom2d::Vector position;
  Geom2d::Rotation direction;
  unit.GetPositionDirection(position, direction);
  behaviour->node().localPosition = Vector3(position.x, position.y, 0.0f);
  behaviour->UpdateDirection(direction);
  behaviour->sounds = mSounds;
  behaviour->Init(unit, unit.Id(), unit.Role(), _animationData);
  behaviour->OnRetain();
  return behaviour;
}

// Called through the onReleased hook set in CreateUnitBehaviour. It keeps mPlaced free of objects
// that have gone back to the pool, whichever path released them.
void UnitsModule::OnBehaviourReleased(UnitBehaviour& behaviour) {
  auto it = std::find(mPlaced.begin(), mPlaced.end(), &behaviour);
  if (it != mPlaced.end()) mPlaced.erase(it);
  behaviour.onReleased = nullptr;
}

void UnitsModule::UpdateVisibility(IUnit& unit, UnitBehaviour& behaviour) {
  const Shared::Battle::IUnitParams* params = unit.UnitParams();
  // A unit without a parameter set counts as visible.
  behaviour.SetVisible(params == nullptr || params->IsVisible(unit.Role()));
}

// Takes the unit away at once, with no death animation or sound. For a unit already dying there is
// no entry, so the call does nothing and the animation runs on.
void UnitsModule::RemoveUnit(EntityId id) {
  UnitEntry* entry = mUnitBehaviours.TryGet(id);
  if (entry == nullptr) return;
  UnitEntry removed = *entry;
  mUnitBehaviours.Remove(id);
  mManagedUnits.erase(std::remove_if(mManagedUnits.begin(), mManagedUnits.end(),
                                     [id](const IUnit* u) { return u->Id() == id; }),
                      mManagedUnits.end());
  ReleaseAllFx(removed);
  if (controlledUnitBehaviour == removed.unitBehaviour) controlledUnitBehaviour = nullptr;
  mPool->Release(removed.unitBehaviour);
}

// Cuts the effects off at once, whereas RemoveFX lets an effect play out. One that is no longer
// alive is skipped, since it ended by itself and must not be released a second time.
void UnitsModule::ReleaseAllFx(UnitEntry& entry) {
  if (!entry.unitFxBehaviours) return;
  for (auto& [id, fx] : *entry.unitFxBehaviours) {
    if (fx.second != nullptr && fx.second->IsAlive()) mPool->Release(fx.first);
  }
  entry.unitFxBehaviours->clear();
}

void UnitsModule::RemoveAllUnits() {
  // Releasing inside this loop is possible because the release hook changes mPlaced and not the
  // dictionary being walked. The entries are cleared only afterwards.
  for (auto& [id, entry] : mUnitBehaviours) {
    ReleaseAllFx(entry);
    mPool->Release(entry.unitBehaviour);
  }
  mUnitBehaviours.Clear();
  mManagedUnits.clear();
  controlledUnitBehaviour = nullptr;
}

// Visuals of other types, and effects for a unit without an entry, are dropped silently and not
// kept for later, so the unit's behaviour has to exist first.
void UnitsModule::AddFX(IUnit& unit, const Common::IVisualObject& visual) {
  if (visual.ObjectType() != Common::VisualType::Fx) return;
  UnitEntry* entry = mUnitBehaviours.TryGet(unit.Id());
  if (entry == nullptr) return;
  if (!entry->unitFxBehaviours) entry->unitFxBehaviours.emplace();
  auto& map = *entry->unitFxBehaviours;
  auto existing = map.find(visual.Id());
  // Only a living effect blocks its id. An ended one may still sit in the map, and the assignment
  // further down overwrites it.
  if (existing != map.end() && existing->second.second != nullptr && existing->second.second->IsAlive()) {
    Shared::Log::e("FXBehaviour for unit {0} already exists", visual.Id().ToString());
    return;
  }
  const auto* fxObject = dynamic_cast<const Common::IFxObject*>(&visual);
  const Common::IFxObjectResData* data = fxObject != nullptr ? fxObject->EffectData() : nullptr;
  if (data == nullptr) return;
  const uint16_t prefabId = data->GetTemplateId();
  const std::string* name = Common::ResourcesHelper::Instance().GetResource(prefabId);
  const std::string path = name != nullptr ? *name : std::string();
  auto cached = mFxPoolMap.find(prefabId);
  if (cached == mFxPoolMap.end()) {
    // Works like the unit pool cache: an empty path is stored as -1 and reported again on each
    // attempt, without asking the pool.
    cached = mFxPoolMap.emplace(prefabId, path.empty() ? -1 : mPool->GetPoolId(path)).first;
  }
  if (cached->second < 0) {
    Shared::Log::e("FX pool is invalid! Check fx with prefab id {0}, path {1}", prefabId, path);
    return;
  }
  Client::UI::MacroPoolObject* object = mPool->Get<Client::UI::MacroPoolObject>(cached->second);
  IUnitFxBehaviour* fx = dynamic_cast<IUnitFxBehaviour*>(object);
  if (fx == nullptr) {
    // The pool did hand out an object, but it lacks the effect interface. It goes back here
    // because no map entry would exist to release it later.
    if (object != nullptr) mPool->Release(object);
    Shared::Log::e("FX is broken! Check fx with prefab id {0}, path {1}", prefabId, path);
    return;
  }
  map[visual.Id()] = {object, fx};
  fx->Init(*entry->unitBehaviour, visual);
  object->OnRetain();
}

// The effect is asked to end itself and its record is erased right away, so a new effect with the
// same id can be added while the old one still plays out.
void UnitsModule::RemoveFX(IUnit& unit, Common::VisualObjectId id) {
  UnitEntry* entry = mUnitBehaviours.TryGet(unit.Id());
  if (entry == nullptr || !entry->unitFxBehaviours) return;
  auto it = entry->unitFxBehaviours->find(id);
  if (it == entry->unitFxBehaviours->end()) return;
  if (it->second.second != nullptr && it->second.second->IsAlive()) it->second.second->ManageRelease();
  entry->unitFxBehaviours->erase(it);
}

void UnitsModule::TEST_RemoveAllFXs() {
  for (auto& [id, entry] : mUnitBehaviours) ReleaseAllFx(entry);
}

void UnitsModule::RefreshPosition(EntityId unitId, Untrusted::IInterpolatedPosition* interpolator) {
  if (UnitBehaviour* b = Find(unitId)) b->SetInterpolator(interpolator);
}

void UnitsModule::RefreshAnimationState(IUnit& unit, const Common::IUnitAnimationStateComponent& component) {
  if (UnitBehaviour* b = Find(unit.Id())) b->SetAnimation(component);
}

// Fetches fresh data for the slot the behaviour already has selected and passes false, where
// RefreshSelectedSlot passes true for a selection coming from outside. Without a valid selection
// there is nothing to update.
void UnitsModule::RefreshAbilitySet(IUnit& unit, const Shared::Battle::IAbilitySet& abilitySet) {
  UnitBehaviour* b = Find(unit.Id());
  if (b == nullptr || !b->GetSelectedActiveSlot().IsValid()) return;
  const Common::IAbilitySlotInfo* slot = abilitySet.GetSlotInfo(Common::AbilitySlotType::Active, b->GetSelectedActiveSlot());
  if (slot != nullptr) b->RefreshSelectedActiveSlot(slot, false, Common::AbilitySlotId::Invalid, std::string());
}

void UnitsModule::RefreshSelectedSlot(IUnit& unit, const Common::IAbilitySlotInfo* slotInfo,
                                      Common::AbilitySlotId selectedSlotTypeId, const std::string& path) {
  if (UnitBehaviour* b = Find(unit.Id())) b->RefreshSelectedActiveSlot(slotInfo, true, selectedSlotTypeId, path);
}

void UnitsModule::RefreshParamSet(IUnit& unit) {
  UnitBehaviour* b = Find(unit.Id());
  // While no controlled unit is set, the visibility chosen at creation stays as it is.
  if (b != nullptr && mControlledUnit != nullptr) UpdateVisibility(unit, *b);
}

// The callback runs at once if the unit already has a behaviour. Otherwise it is stored, and
// RefreshHealth calls it after creating one. Passing null drops both the behaviour and a waiting
// callback.
void UnitsModule::ChangePlayerUnit(IUnit* controlledUnit, std::function<void()> onBehaviourCreated) {
  mControlledUnit = controlledUnit;
  if (controlledUnit == nullptr) {
    controlledUnitBehaviour = nullptr;
    _controlledBehaviourCreated = nullptr;
    return;
  }
  if (UnitBehaviour* b = Find(controlledUnit->Id())) {
    controlledUnitBehaviour = b;
    // An older waiting callback is cleared before the new one runs, so a callback that itself
    // calls ChangePlayerUnit does not have its stored value wiped afterwards.
    _controlledBehaviourCreated = nullptr;
    if (onBehaviourCreated) onBehaviourCreated();
    return;
  }
  controlledUnitBehaviour = nullptr;
  _controlledBehaviourCreated = std::move(onBehaviourCreated);
}

void UnitsModule::ShowFlyingChangeHp(const Common::HPChange& message) {
  ShowFlyingChangeHp(message.Target(), message.HPDelta(), message.IsCritical());
}

void UnitsModule::ShowFlyingChangeHp(EntityId target, int32_t delta, bool isCritical) {
  // Healing shows nothing here. For a visible unit a delta of -40 gives a number, a spark and a
  // sound; 0 gives only the number; +25 ends at this check.
  if (mControlledUnit == nullptr || delta > 0) return;
  UnitBehaviour* b = Find(target);
  if (b == nullptr) return;
  b->FlyOffHPChange(delta, isCritical, 1, target == mControlledUnit->Id(), FxBehavioursParentTransform);
  // Every hit sparks on the unit it hit (the screen is not flashed).
  if (delta < 0 && b->Visible()) {
    const Vector3 at = b->anchorsManager().GetAnchor(AnchorType::Body).position();
    SpawnFxAt(std::string(HIT_SPARK_FX), at, 1.0f);
    PlaySound(isCritical ? "hit_critical" : "hit", at);
  }
}

// The pointer is null for an unknown or dying unit, so callers must check it. The node belongs to
// a pooled behaviour and should be looked up again rather than kept.
Platform::Scene::SceneNode* UnitsModule::AnchorForUnit(EntityId unitID, AnchorType anchorType) {
  UnitBehaviour* b = Find(unitID);
  return b != nullptr ? &b->anchorsManager().GetAnchor(anchorType) : nullptr;
}

// Fills all three transforms in every case. A target with a live behaviour takes its anchor from
// that behaviour; any other target, including an entity that has just died, falls back to a plain
// position.
void UnitsModule::TransformAnchor(const Common::UniversalTarget& target, AnchorType anchorType,
                                  AnchorUnitTransformLike& out) {
  UnitBehaviour* b = target.HasEntity() ? Find(target.TargetAsEntity()) : nullptr;
  if (b != nullptr) {
    const Common::UniversalTargetType kind = target.Type();
    // For these kinds the anchor comes from the behaviour's current pose. The target's offset
    // shifts only the unit transform, and the anchor stays where the body part is.
    if (kind == Common::UniversalTargetType::Entity || kind == Common::UniversalTargetType::EntityOffset) {
      out.AnchorTransform = Utils::TransformLike::FromTransform(b->AnchorPose(anchorType));
      out.UnitTransform = Utils::TransformLike::FromUnitView(*b);
      if (target.HasOffset()) out.UnitTransform.SetOffset(Flat(target.OffsetVector()));
      out.UnitUncorrectedTransform = out.UnitTransform;
      return;
    }
    Vector3 p;
    Quaternion r;
    b->GetInterpolatedAnchorData(anchorType, p, r);
    out.AnchorTransform = Utils::TransformLike(p, r);
    // Other kinds naming an entity use the interpolated anchor, while the unit transform prefers
    // the position recorded in the target over where the unit stands now.
    const Vector3 raw = target.HasRawPosition() ? Flat(target.RawPosition()) : b->Position();
    out.UnitTransform = Utils::TransformLike(raw, b->GetInterpolatedRotation());
    out.UnitUncorrectedTransform = out.UnitTransform;
    return;
  }
  Vector3 p;
  Quaternion r = Quaternion::identity();
  if (mWorld != nullptr && target.HasPosition()) {
    // Position and Direction are called on a copy, so the caller's target stays unchanged.
    Common::UniversalTarget copy = target;
    p = Flat(copy.Position(*mWorld));
    if (target.HasDirection()) r = Facing(copy.Direction(*mWorld));
  } else if (target.HasRawPosition()) {
    p = Flat(target.RawPosition());
    if (target.HasRawDirection()) r = Facing(target.RawDirection());
  }
  // With no behaviour there is no body part to tell apart from the unit, so anchor and unit share
  // one transform. If the target has no usable position either, `p` keeps its default and the
  // rotation is the identity.
  out.AnchorTransform = Utils::TransformLike(p, r);
  out.UnitTransform = out.AnchorTransform;
  out.UnitUncorrectedTransform = out.AnchorTransform;
}

void UnitsModule::FillTransformLikesForDispatch(Shared::Battle::IDispatch& dispatch, AnchorUnitTransformLike& from,
                                                AnchorUnitTransformLike& to) {
  const Common::IDispatchResData* data = dispatch.EffectData();
  // Without effect data both outputs keep what the caller put in them, so they need sensible
  // values beforehand.
  if (data == nullptr) return;
  // The anchor passes through its number, so the values in the dispatch data must match those of
  // AnchorType.
  TransformAnchor(dispatch.From(), static_cast<AnchorType>(static_cast<int32_t>(data->GetFromAnchor())), from);
  TransformAnchor(dispatch.To(), static_cast<AnchorType>(static_cast<int32_t>(data->GetToAnchor())), to);
}

void UnitsModule::Update() {
  const float dt = static_cast<float>(Platform::Loop::Loop().DeltaTime());
  UpdatePendingFx(dt);
  // A behaviour may go back to its pool during its step (its death ended).
  for (size_t i = 0; i < mPlaced.size();) {
    UnitBehaviour* b = mPlaced[i];
    b->Update(dt);
    // The index moves on only if the same behaviour is still in its slot. With A, B, C placed and
    // A released during its step, B slides to index 0 and is stepped next; a plain increment would
    // skip it for this frame.
    if (i < mPlaced.size() && mPlaced[i] == b) ++i;
  }
}

std::string UnitsModule::UnitName(const IUnit& unit) const {
  const Common::Descriptions* descriptions = mWorld != nullptr ? mWorld->Descriptions() : nullptr;
  const Common::UnitDescription* d = descriptions != nullptr ? descriptions->GetUnitDescription(unit.DescriptionId()) : nullptr;
  if (d == nullptr) return {};
  return Client::UI::HelperExtension::Localize("unit/" + d->Name());
}

void UnitsModule::PlaceWidgets() {
  mDepthOrder.clear();
  for (UnitBehaviour* b : mPlaced) {
    // Dying units are still in mPlaced but are left out here, as are hidden ones and those without
    // a widget.
    if (b == nullptr || !b->InScene() || b->IsDying() || !b->Visible() || b->Widget() == nullptr) continue;
    b->PlaceWidget();
    // Depth is taken from the skeleton node if there is one, otherwise from the behaviour's own
    // node.
    const SceneNode* skeleton = b->SkeletonNode();
    mDepthOrder.emplace_back(skeleton != nullptr ? skeleton->position().z : b->node().position().z, b);
  }
  // Farther first: a nearer unit's bar is drawn over a farther one's.
  std::stable_sort(mDepthOrder.begin(), mDepthOrder.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  // Each raise puts a bar above those raised before it: depths 2 and 5 are raised as 5, then 2,
  // leaving the nearer on top. Equal depths keep their order in mPlaced thanks to the stable sort,
  // so their bars do not swap from frame to frame.
  for (const auto& [depth, b] : mDepthOrder) b->RaiseWidget();
}

// --- The HUD's view of the controlled unit ---

void UnitsModule::RefreshAbilityAnimation(const Shared::Battle::Common::IAbilitySlotInfo* slotInfo) {
  if (controlledUnitBehaviour != nullptr) controlledUnitBehaviour->RefreshAbilityAnimation(slotInfo);
}

// Null means either that no controlled behaviour exists or that its widget is absent or does not
// implement the HUD interface.
IHudUnitWidget* UnitsModule::ControlledWidget() {
  if (controlledUnitBehaviour == nullptr) return nullptr;
  return dynamic_cast<IHudUnitWidget*>(controlledUnitBehaviour->Widget());
}

void UnitsModule::UpdateControlledReload(float progress) {
  if (controlledUnitBehaviour == nullptr) return;
  // A behaviour may have no spine controller, in which case the progress is dropped.
  if (SpineController* spine = controlledUnitBehaviour->spineController()) spine->UpdateReload(progress);
}

}  // namespace Client::Battle::View
