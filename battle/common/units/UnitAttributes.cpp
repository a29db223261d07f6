/*
 * Keeps five attributes of a unit and carries changes in four of them to other copies of the unit.
 * In those four, a setter or update stores the new value and sends an event, ApplyEvent stores a
 * received value without sending again, and ReadWriteFull carries the complete state in either
 * direction. The rune set sends nothing: Init takes its data from the unit description and the
 * creation data, then works out the enabled runes in advance as bits. Instances come from object
 * pools, so DeInit puts the fields back to their starting values before the base class finishes.
 */
#include "battle/common/units/UnitAttributes.h"

#include <algorithm>
#include <cmath>

#include "battle/common/abilitydata/FormulaEvaluators.h"
#include "battle/common/descriptions/Descriptions.h"
#include "battle/common/descriptions/UnitDescriptionData.h"
#include "battle/common/entities/IWorld.h"
#include "core/diag/Diagnostics.h"
#include "log/Log.h"
#include "serializer/binary/IBinarySerializer.h"
#include "serializer/extensions/EnumTypesExtensions.h"
#include "serializer/extensions/IdTypesExtensions.h"

namespace Shared::Battle::Common {

using ComponentEvents::UnitAggroChange;
using ComponentEvents::UnitAggroIdList;
using Serializer::Extensions::EnumTypesExtensions;
using Serializer::Extensions::IdTypesExtensions;

namespace {
// Bits of the first byte in the aggro full state; a target plus possible targets is 2 | 8 = 10.
// Writer and reader must agree on them.
constexpr uint8_t RADIUS_FLAG = 1;
constexpr uint8_t TARGET_FLAG = 2;
constexpr uint8_t VISIBLE_FLAG = 4;
constexpr uint8_t POSSIBLE_FLAG = 8;

// Only the presence of the key counts; the bool stored with it is a filler.
bool Contains(const EntityIdSet& set, EntityId id) { return set.TryGet(id) != nullptr; }
}  // namespace

AggroComponent* AggroComponent::Construct(IUnitData* owner) {
  AggroComponent* component = Shared::ObjectPool<AggroComponent>::Allocate();
  component->SetOwner(owner);
  return component;
}

// Compares membership in both directions, so order and repeats do not matter: the set {1, 2}
// equals the list 2, 1, 1. One direction alone would miss either added or removed ids. The list
// must not be null; UpdateData checks that first.
bool AggroComponent::DiffersFrom(const EntityIdSet& set, const std::vector<EntityId>* ids) {
  for (const EntityId id : *ids) {
    if (!Contains(set, id)) return true;
  }
  for (const auto& entry : set) {
    if (std::find(ids->begin(), ids->end(), entry.first) == ids->end()) return true;
  }
  return false;
}

// Thirteen ids give groups of 6, 6 and 1; an empty set gives no group. The output list is emptied
// first, so a buffer can be reused.
void AggroComponent::ConvertToEvents(const EntityIdSet& ids, std::vector<UnitAggroIdList>& outList) {
  outList.clear();
  UnitAggroIdList group;
  group.Units.SetLength(0);
  for (const auto& entry : ids) {
    // A refused Add means the group is full. It is stored, and the same id opens the next group;
    // without that second Add the id would be lost.
    if (!group.Units.Add(entry.first)) {
      outList.push_back(group);
      group = UnitAggroIdList{};
      group.Units.SetLength(0);
      group.Units.Add(entry.first);
    }
  }
  if (group.Units.Length() > 0) outList.push_back(group);
}

// Works in a fixed order: compare, clear, send the update, then refill and send the groups. If the
// visible units go from {1, 2} to {2, 3}, the update asks for a clear and one group brings 2 and
// 3, so a changed set travels whole and not as a difference.
void AggroComponent::UpdateData(float radius, const std::vector<EntityId>* newVisibleUnits,
                                const std::vector<EntityId>* newPossibleTargets, EntityId newCurrentTarget) {
  // Set even when nothing changes below; until it is set, the full state is a single zero byte.
  mNeedSerialize = true;
  bool changed = false;
  // Smaller differences count as float noise and send nothing. The comparison is with the last
  // stored radius, so slow drift is still noticed once it adds up.
  if (std::fabs(radius - mRadius) > 1e-5f) {
    mRadius = radius;
    changed = true;
  }
  // Without a collection the new set is empty, so it differs exactly when the old one holds
  // something. Both comparisons must run before the sets are cleared.
  const bool visibleChanged =
      newVisibleUnits != nullptr ? DiffersFrom(mVisibleUnits, newVisibleUnits) : !mVisibleUnits.Empty();
  const bool possibleChanged =
      newPossibleTargets != nullptr ? DiffersFrom(mPossibleTargets, newPossibleTargets) : !mPossibleTargets.Empty();
  if (visibleChanged) {
    mVisibleUnits.Clear();
    changed = true;
  }
  if (possibleChanged) {
    mPossibleTargets.Clear();
    changed = true;
  }
  // A new target alone is enough to send. Both clear marks are then false, and the receiver keeps
  // its sets.
  if (newCurrentTarget != mCurrentTarget || changed) {
    mCurrentTarget = newCurrentTarget;
    UnitAggroChange evt;
    evt.CurrentTarget = mCurrentTarget;
    evt.Radius = mRadius;
    // These marks must arrive ahead of the groups, because a group only adds ids and would
    // otherwise mix with the old set.
    evt.ClearVisibleUnits = visibleChanged;
    evt.ClearPossibleTargets = possibleChanged;
    SendEvent(EventUnion::ConstructAggroUpdate(evt));
  }
  // The set was cleared above, so it now takes exactly the new ids. Groups are built from the set
  // and not from the list, which keeps repeated ids out of the events.
  if (visibleChanged && newVisibleUnits != nullptr) {
    for (const EntityId id : *newVisibleUnits) mVisibleUnits.TryAdd(id, true);
    ConvertToEvents(mVisibleUnits, mBuffer);
    for (const UnitAggroIdList& group : mBuffer) SendEvent(EventUnion::ConstructAggroNewVisibleUnits(group));
  }
  if (possibleChanged && newPossibleTargets != nullptr) {
    for (const EntityId id : *newPossibleTargets) mPossibleTargets.TryAdd(id, true);
    ConvertToEvents(mPossibleTargets, mBuffer);
    for (const UnitAggroIdList& group : mBuffer) SendEvent(EventUnion::ConstructAggroNewPossibleTargets(group));
  }
}

// Mirrors UpdateData on the receiving side. False means the event belongs to another kind of
// component.
bool AggroComponent::ApplyEvent(EventUnion& evt) {
  switch (evt.Type()) {
    case EventUnion::EventUnionType::AggroUpdate: {
      const UnitAggroChange& e = evt.AggroUpdate();
      mRadius = e.Radius;
      mCurrentTarget = e.CurrentTarget;
      if (e.ClearVisibleUnits) mVisibleUnits.Clear();
      if (e.ClearPossibleTargets) mPossibleTargets.Clear();
      // A copy filled by events must also be able to write its full state.
      mNeedSerialize = true;
      return true;
    }
    case EventUnion::EventUnionType::AggroNewVisibleUnits:
    case EventUnion::EventUnionType::AggroNewPossibleTargets: {
      const bool visible = evt.Type() == EventUnion::EventUnionType::AggroNewVisibleUnits;
      const UnitAggroIdList& group = visible ? evt.AggroNewVisibleUnits() : evt.AggroNewPossibleTargets();
      EntityIdSet& set = visible ? mVisibleUnits : mPossibleTargets;
      // Adds to what is there, since one set may arrive in several groups.
      for (int32_t i = 0; i < group.Units.Length(); ++i) set.TryAdd(group.Units.Item(i), true);
      mNeedSerialize = true;
      return true;
    }
    default:
      return false;
  }
}

// Writes or reads one set. With 300 ids, the count byte says 255 and the first 255 in the set's
// order follow.
void AggroComponent::SerializeSet(Serializer::IBinarySerializer& serializer, EntityIdSet& ids, const char* what) {
  if (!serializer.isReader()) {
    int32_t count = ids.Count();
    if (count > 255) {
      Log::e("Aggro of unit {0}: {1} {2} ids, the full state holds 255",
             mOwner != nullptr ? mOwner->Id() : EntityId::Invalid, count, what);
      count = 255;
    }
    uint8_t raw = uint8_t(count);
    serializer.Add(raw);
    int32_t written = 0;
    for (const auto& entry : ids) {
      // The check comes before the write, so exactly as many ids go out as the count byte
      // announced. One more or one less would shift everything the reader takes after it.
      if (written++ == count) break;
      IdTypesExtensions::WriteId(serializer, entry.first);
    }
    return;
  }
  uint8_t count = 0;
  serializer.Add(count);
  // Adds without clearing; ReadWriteFull empties both sets beforehand.
  for (int32_t i = 0; i < count; ++i) ids.TryAdd(IdTypesExtensions::ReadId<IEntity>(serializer), true);
}

// The two branches must handle the same parts in the same order, as only the flags byte tells the
// reader what follows.
void AggroComponent::ReadWriteFull(Serializer::IBinarySerializer& serializer) {
  if (!serializer.isReader()) {
    uint8_t flags = 0;
    if (mNeedSerialize) {
      // A radius of zero or less is not written, and the reader then ends up with 0.
      if (mRadius > 0.0f) flags |= RADIUS_FLAG;
      if (mCurrentTarget.IsValid()) flags |= TARGET_FLAG;
      if (!mVisibleUnits.Empty()) flags |= VISIBLE_FLAG;
      if (!mPossibleTargets.Empty()) flags |= POSSIBLE_FLAG;
    }
    serializer.Field("Flags");
    serializer.Add(flags);
    if (flags == 0) return;
    serializer.Field("Radius");
    if (flags & RADIUS_FLAG) serializer.Add(mRadius);
    serializer.Field("CurrentTarget");
    if (flags & TARGET_FLAG) IdTypesExtensions::AddId(serializer, mCurrentTarget);
    serializer.Field("VisibleUnits");
    if (flags & VISIBLE_FLAG) SerializeSet(serializer, mVisibleUnits, "visible");
    serializer.Field("PossibleTargets");
    if (flags & POSSIBLE_FLAG) SerializeSet(serializer, mPossibleTargets, "possible target");
    return;
  }
  uint8_t flags = 0;
  serializer.Add(flags);
  // Everything is reset before the flags are looked at, so a part that is not announced becomes
  // empty instead of keeping its earlier value.
  mRadius = 0.0f;
  mCurrentTarget = EntityId::Invalid;
  mVisibleUnits.Clear();
  mPossibleTargets.Clear();
  if (flags == 0) return;
  mNeedSerialize = true;
  if (flags & RADIUS_FLAG) serializer.Add(mRadius);
  if (flags & TARGET_FLAG) IdTypesExtensions::AddId(serializer, mCurrentTarget);
  if (flags & VISIBLE_FLAG) SerializeSet(serializer, mVisibleUnits, "visible");
  if (flags & POSSIBLE_FLAG) SerializeSet(serializer, mPossibleTargets, "possible target");
}

void AggroComponent::DeInit() {
  mVisibleUnits.Clear();
  mPossibleTargets.Clear();
  mCurrentTarget = EntityId::Invalid;
  mRadius = 0.0f;
  mNeedSerialize = false;
  mBuffer.clear();
  EventBasedChangeableComponent::DeInit();
}

// ---------------------------------------------------------------------------

RuneSetComponent* RuneSetComponent::Construct(IUnitData* owner, const IUnitDataProviderStatic& unitData,
                                              const Battle::IWorld& world) {
  RuneSetComponent* component = Shared::ObjectPool<RuneSetComponent>::Allocate();
  component->Init(owner, unitData, world);
  return component;
}

// FillBits must come last because it reads both the rune description and the active list. Without
// descriptions, an owner or a matching description, the unit simply has no runes.
void RuneSetComponent::Init(IUnitData* owner, const IUnitDataProviderStatic& unitData, const Battle::IWorld& world) {
  SetOwner(owner);
  const Descriptions* descriptions = world.Descriptions();
  const UnitDescription* description =
      descriptions != nullptr && owner != nullptr ? descriptions->GetUnitDescription(owner->DescriptionId()) : nullptr;
  if (description != nullptr) {
    mUnitRunesDesc = description->UnitRunes();
    // An empty list is not taken over, so here it ends up the same as an absent one.
    if (unitData.ActiveRunes() && !unitData.ActiveRunes()->empty()) mActiveRunesData = unitData.ActiveRunes();
  }
  FillBits();
}

// The descriptions and the active list are fixed from Init to DeInit, so
// every answer IsRuneEnabled gives without a report is kept as a bit: all
// ids when the unit has no runes, else those of its runes (a larger id
// still reaches IsRuneEnabled and its report).
void RuneSetComponent::FillBits() {
  mBits = RuneBits{};
  const int32_t count = mUnitRunesDesc != nullptr ? mUnitRunesDesc->RunesCount() : 0;
  // With 5 runes, ids 0 to 4 are covered. With none, the full range is covered and no bit is set,
  // so each covered id reads as disabled.
  mBits.Covered = count <= 0 || count > RuneBits::MAX_IDS ? RuneBits::MAX_IDS : count;
  if (count <= 0) return;
  // Covered never exceeds the rune count here, so this loop cannot trigger the index assertion in
  // GetRuneDesc.
  for (int32_t id = 0; id < mBits.Covered; ++id) {
    if (IsRuneEnabled(id)) mBits.Set(uint8_t(id));
  }
}

const IBaseUnitRuneItem* RuneSetComponent::GetRuneDesc(int32_t runeId) const {
  if (mUnitRunesDesc == nullptr || mUnitRunesDesc->RunesCount() == 0) return nullptr;
  if (runeId >= 0 && runeId < mUnitRunesDesc->RunesCount()) return mUnitRunesDesc->Runes()[size_t(runeId)];
  DBG::Diagnostics::Assert(false, "Incorrect rune index: {0}", runeId);
  return nullptr;
}

// A rune counts as enabled only if its description exists and allows it and its id is in the
// active list.
bool RuneSetComponent::IsRuneEnabled(int32_t runeId) const {
  const IBaseUnitRuneItem* rune = GetRuneDesc(runeId);
  if (rune == nullptr || !rune->Enabled() || !mActiveRunesData) return false;
  return std::find(mActiveRunesData->begin(), mActiveRunesData->end(), uint8_t(runeId)) != mActiveRunesData->end();
}

bool RuneSetComponent::FillFunctionsContext(FunctionsContextElements& ctxElements) const {
  if (mUnitRunesDesc == nullptr) return true;
  bool ok = true;
  const std::vector<const IBaseUnitRuneItem*>& runes = mUnitRunesDesc->Runes();
  for (size_t i = 0; i < runes.size(); ++i) {
    // A null entry is skipped but still uses up its index, because the index is the rune id.
    if (runes[i] == nullptr) continue;
    const std::string& tag = runes[i]->Tag();
    if (ctxElements.ContainsKey(tag)) {
      Log::e("Duplicate encountered rune \"{0}\" in abilityId func context", tag);
      // The loop goes on after a duplicate, so the remaining runes are still added although the
      // result is false.
      ok = false;
      continue;
    }
    // The evaluator receives the answer as it stands now, not a link back to this component.
    ctxElements.Add(tag, RuneEvaluator::Construct(IsRuneEnabled(int32_t(i))));
  }
  return ok;
}

void RuneSetComponent::DeInit() {
  mUnitRunesDesc = nullptr;
  mActiveRunesData.reset();
  // Run after both sources are gone, so that no bit of the previous unit survives.
  FillBits();
  BaseComponent::DeInit();
}

// ---------------------------------------------------------------------------

UnitModelComponent* UnitModelComponent::Construct(IUnitData* owner, const IUnitDataProviderStatic& staticData) {
  UnitModelComponent* component = Shared::ObjectPool<UnitModelComponent>::Allocate();
  component->Init(owner, staticData);
  return component;
}

// Uses the setters, so each id that differs from the record sends its own event. If both differ,
// the first event still carries the old skin.
void UnitModelComponent::Init(IUnitData* owner, const IUnitDataProviderStatic& staticData) {
  SetOwner(owner);
  SetDescriptionId(staticData.DescriptionId());
  SetSkinId(staticData.SkinId());
}

void UnitModelComponent::SetDescriptionId(int16_t id) {
  if (id == mData.Description) return;
  mData.Description = id;
  SendEvent(EventUnion::ConstructUnitModel(mData));
}

void UnitModelComponent::SetSkinId(int16_t id) {
  if (id == mData.SkinId) return;
  mData.SkinId = id;
  SendEvent(EventUnion::ConstructUnitModel(mData));
}

// Compares exactly, unlike the aggro radius, so even a tiny change is sent.
void UnitModelComponent::SetVisibilityRadius(float radius) {
  if (radius == mData.VisibilityRadius) return;
  mData.VisibilityRadius = radius;
  SendEvent(EventUnion::ConstructUnitModel(mData));
}

void UnitModelComponent::InitParams(const IInitUnitParams& unitParams, bool redefineDescId) {
  if (redefineDescId) {
    // The parameters may or may not also be a unit description. The pointer form of the cast gives
    // null if they are not, and the id then stays as it was; the visibility radius is taken either
    // way.
    if (const auto* description = dynamic_cast<const IUnitDescription*>(&unitParams)) {
      SetDescriptionId(description->DescriptionId());
    }
  }
  SetVisibilityRadius(unitParams.VisibilityRadius());
}

void UnitModelComponent::ReadWriteFull(Serializer::IBinarySerializer& serializer) {
  // Serves both directions through a copy: writing leaves the copy as it was, reading fills it.
  // The record is replaced only once Serialize has returned.
  ComponentEvents::UnitModelChangeEvent data = mData;
  serializer.Field("Model");
  data.Serialize(serializer);
  mData = data;
}

bool UnitModelComponent::ApplyEvent(EventUnion& evt) {
  if (evt.Type() != EventUnion::EventUnionType::UnitModel) return false;
  // Assigned directly and not through the setters, which would send the change out again.
  mData = evt.UnitModel();
  return true;
}

void UnitModelComponent::DeInit() {
  mData = ComponentEvents::UnitModelChangeEvent{};
  EventBasedChangeableComponent::DeInit();
}

// ---------------------------------------------------------------------------

UnitClassTypeComponent* UnitClassTypeComponent::Construct(IUnitData* owner, const IUnitDataProviderStatic& staticData) {
  UnitClassTypeComponent* component = Shared::ObjectPool<UnitClassTypeComponent>::Allocate();
  component->Init(owner, staticData);
  return component;
}

void UnitClassTypeComponent::Init(IUnitData* owner, const IUnitDataProviderStatic& staticData) {
  SetOwner(owner);
  SetClassType(staticData.ClassType());
}

void UnitClassTypeComponent::SetClassType(UnitClassValue value) {
  mCurrentClassType = value;
  SendEvent(EventUnion::ConstructUnitType(Shared::Union::Short(int16_t(mCurrentClassType.Value()))));
}

// OR keeps the other class bits. A second call leaves the mask the same but sends it again.
void UnitClassTypeComponent::UnitDied() {
  SetClassType(UnitClassValue(UnitClassType(int16_t(uint16_t(mCurrentClassType.Value()) | uint16_t(UnitClassType::Corpse)))));
}

// Clears the bit: toggling it would mark a living unit dead.
void UnitClassTypeComponent::UnitRevived() {
  // AND with the complement removes this one bit and keeps the rest; a unit that is not a corpse
  // keeps its mask.
  SetClassType(
      UnitClassValue(UnitClassType(int16_t(uint16_t(mCurrentClassType.Value()) & uint16_t(~uint16_t(UnitClassType::Corpse))))));
}

void UnitClassTypeComponent::ReadWriteFull(Serializer::IBinarySerializer& serializer) {
  // The local carries the value both ways: it is what gets written, or it is overwritten by what
  // is read.
  int16_t value = int16_t(mCurrentClassType.Value());
  serializer.Field("ClassType");
  serializer.Add(value);
  mCurrentClassType = UnitClassValue(UnitClassType(value));
}

bool UnitClassTypeComponent::ApplyEvent(EventUnion& evt) {
  if (evt.Type() != EventUnion::EventUnionType::UnitType) return false;
  mCurrentClassType = UnitClassValue(UnitClassType(evt.UnitType().Value()));
  return true;
}

void UnitClassTypeComponent::DeInit() {
  mCurrentClassType = UnitClassValue::Unknown;
  EventBasedChangeableComponent::DeInit();
}

// ---------------------------------------------------------------------------

UnitControlComponent* UnitControlComponent::Construct(IUnitData* owner) {
  UnitControlComponent* component = Shared::ObjectPool<UnitControlComponent>::Allocate();
  component->SetOwner(owner);
  // Set directly, so a new component starts with this side without sending an event.
  component->mControlledBy = WorldType::Trusted;
  return component;
}

void UnitControlComponent::SetControlledBy(WorldType side) {
  // Unlike SetClassType, setting the same side again sends nothing.
  if (side == mControlledBy) return;
  mControlledBy = side;
  SendEvent(EventUnion::ConstructUnitControl(Shared::Union::Byte(uint8_t(side))));
}

void UnitControlComponent::ReadWriteFull(Serializer::IBinarySerializer& serializer) {
  serializer.Field("ControlledBy");
  EnumTypesExtensions::AddEnumByte(serializer, mControlledBy);
}

bool UnitControlComponent::ApplyEvent(EventUnion& evt) {
  if (evt.Type() != EventUnion::EventUnionType::UnitControl) return false;
  mControlledBy = WorldType(evt.UnitControl().Value());
  return true;
}

void UnitControlComponent::DeInit() {
  mControlledBy = WorldType::Trusted;
  EventBasedChangeableComponent::DeInit();
}

}  // namespace Shared::Battle::Common
