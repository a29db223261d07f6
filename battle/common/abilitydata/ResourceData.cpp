/*
 * Reads and writes the presentation records through one Serialize per class, so the order of the
 * calls is the stored layout for both directions and a moved line breaks data already stored. Each
 * ResourceData record handles its base first, then its own fields. Nested records recurse through
 * AddNested, and their results are folded into ok with &=, which doesn't short-circuit: the fields
 * after a failed one are still processed, and the failure reaches the caller in the result. The
 * file also holds the hash and the emptiness test of the ability, skin and link key.
 */
#include "battle/common/abilitydata/ResourceData.h"
#include "serializer/extensions/EnumTypesExtensions.h"

#include <functional>

#include "serializer/extensions/ColorExtensions.h"

namespace Shared::Battle::Common {

using Serializer::IBinarySerializer;
using Serializer::Extensions::EnumTypesExtensions;
using StorageForms::AddNested;

// When writing, value stays untouched. When reading, only the low 16 bits of the stored number
// count and are reinterpreted as signed: 0x00018003 becomes 0x8003, which is -32765.
void StorageForms::AddClassAsInt32(IBinarySerializer& dst, UnitClassValue& value) {
  int32_t raw = int32_t(value.Value());
  dst.Add(raw);
  if (dst.isReader()) value = UnitClassValue(UnitClassType(int16_t(uint16_t(uint32_t(raw) & 0xFFFFu))));
}

bool TargetSelectorGeomResData::Serialize(IBinarySerializer& dst) {
  bool ok = ResourceData::Serialize(dst);
  dst.Add(AreaOfEffectType);
  ok &= AddNested(dst, AreaOfTargetRadius);
  ok &= AddNested(dst, AttackRange);
  ok &= AddNested(dst, MainAxisSize);
  ok &= AddNested(dst, SecondaryAxisSize);
  ok &= AddNested(dst, SectorAngle);
  ok &= AddNested(dst, RadialOffset);
  dst.Add(WallRotateBy90);
  EnumTypesExtensions::AddEnumByte(dst, CastAnchor);
  return ok;
}

bool TargetSelectorUIResData::Serialize(IBinarySerializer& dst) {
  bool ok = ResourceData::Serialize(dst);
  dst.Add(JoysticIconTemplateId);
  dst.Add(AreaOfTargetTemplateId);
  dst.Add(SelectorTemplateId);
  ok &= AddNested(dst, CircleAOERotationSpeed);
  dst.Add(UseMiniJoystick);
  return ok;
}

bool TargetSelectorUnitResData::SerializePriorities(IBinarySerializer& dst) {
  // The count is capped because it is stored in 16 bits: 40000 entries are written as the first
  // 32767, where a bare cast would give -25536, a count the reading branch refuses.
  int16_t count = int16_t(Priorities.size() > size_t(INT16_MAX) ? INT16_MAX : Priorities.size());
  dst.Add(count);
  if (dst.isReader()) {
    Priorities.clear();
    // A negative count leaves the list empty and makes the whole record report failure, though
    // Serialize still goes on to the fields after it.
    if (count < 0) return false;
    // Sized before the loop, which fills the entries in place by index.
    Priorities.resize(size_t(count));
  }
  for (int16_t i = 0; i < count; ++i) StorageForms::AddClassAsInt32(dst, Priorities[size_t(i)]);
  return true;
}

bool TargetSelectorUnitResData::Serialize(IBinarySerializer& dst) {
  bool ok = ResourceData::Serialize(dst);
  StorageForms::AddClassAsInt32(dst, ClassMask);
  EnumTypesExtensions::AddEnumInt(dst, Side);
  dst.Add(Targetible);
  ok &= AddNested(dst, AutoCastRange);
  ok &= SerializePriorities(dst);
  ok &= AddNested(dst, AutomoveRange1);
  dst.Add(AutomoveRange2);
  ok &= AddNested(dst, HealthWeight);
  ok &= AddNested(dst, RangeWeight);
  return ok;
}

bool TargetSelectorResData::Serialize(IBinarySerializer& dst) {
  bool ok = ResourceData::Serialize(dst);
  ok &= AddNested(dst, UIData);
  ok &= AddNested(dst, GeomData);
  ok &= AddNested(dst, UnitData);
  return ok;
}

bool AbilityResData::Serialize(IBinarySerializer& dst) {
  bool ok = ResourceData::Serialize(dst);
  ok &= AddNested(dst, Cooldown);
  ok &= AddNested(dst, CISMR);
  ok &= AddNested(dst, TargetSelector);
  dst.Add(AnimationName);
  // The flag word is stored whole, so bits without a name in AbilityFlags are carried along too.
  dst.Add(Flags);
  dst.Add(NameLocalizeTag);
  dst.Add(DescLocalizeTag);
  dst.Add(BattleDescLocalizeTag);
  EnumTypesExtensions::AddEnumByte(dst, CastAnchor);
  return ok;
}

bool ButtonsLockResData::Serialize(IBinarySerializer& dst) {
  bool ok = ResourceData::Serialize(dst);
  dst.Add(TemplateId);
  dst.Add(LockAttack);
  dst.Add(LockSpells);
  dst.Add(LockMove);
  return ok;
}

bool CameraResData::Serialize(IBinarySerializer& dst) {
  bool ok = ResourceData::Serialize(dst);
  dst.Add(TemplateId);
  EnumTypesExtensions::AddEnumByte(dst, EffectType);
  dst.Add(Data);
  return ok;
}

bool DispatchResData::Serialize(IBinarySerializer& dst) {
  bool ok = ResourceData::Serialize(dst);
  dst.Add(TemplateId);
  EnumTypesExtensions::AddEnumInt(dst, ToAnchor);
  ok &= dst.Add(ToLocalPosition);
  EnumTypesExtensions::AddEnumInt(dst, FromAnchor);
  ok &= dst.Add(FromLocalPosition);
  ok &= dst.Add(LocalScale);
  dst.Add(IgnoreRotation);
  dst.Add(FlipOrientation);
  return ok;
}

bool FxObjectResData::Serialize(IBinarySerializer& dst) {
  bool ok = ResourceData::Serialize(dst);
  dst.Add(TemplateId);
  EnumTypesExtensions::AddEnumInt(dst, Anchor);
  dst.Add(FollowAnchor);
  dst.Add(IgnoreRotation);
  ok &= dst.Add(LocalPosition);
  ok &= dst.Add(LocalScale);
  dst.Add(FollowAnchorScale);
  return ok;
}

bool MaterialResData::Serialize(IBinarySerializer& dst) {
  bool ok = ResourceData::Serialize(dst);
  dst.Add(TemplateId);
  return ok;
}

bool StatusResData::Serialize(IBinarySerializer& dst) {
  bool ok = ResourceData::Serialize(dst);
  dst.Add(IconId);
  dst.Add(NameTag);
  dst.Add(DescriptionTag);
  // StatusQuality is 32 bits wide in memory, unlike the two enumerations after it, so it needs the
  // narrowing call to take one byte.
  EnumTypesExtensions::AddEnumNarrowed<uint8_t>(dst, Quality);
  EnumTypesExtensions::AddEnumByte(dst, Coloring);
  EnumTypesExtensions::AddEnumByte(dst, StatusType);
  Serializer::Extensions::ColorExtentions::AddColor(dst, CustomColor);
  return ok;
}

bool SkinnedResource::Serialize(IBinarySerializer& dst) {
  Serializer::Extensions::IDDataExtentions::AddResource(dst, EffectId);
  dst.Add(SkinName);
  return true;
}

// Exclusive or ignores position and cancels equal texts: swapping two names gives the same hash,
// and a key with the same ability and skin name and no link name hashes to 0. Equals must
// therefore settle matches. std::hash may differ between library builds, so the result is for use
// in memory, not for storing.
int32_t AbilityLinkSkinName::GetHashCode() const {
  auto hash = [](const std::optional<std::string>& text) -> uint32_t {
    return text ? uint32_t(std::hash<std::string>{}(*text)) : 0u;
  };
  return int32_t(hash(AbilityName) ^ hash(SkinName) ^ hash(LinkName));
}

// Looser than Equals: a key of three empty texts counts as empty here, yet doesn't equal a key
// whose texts are all missing.
bool AbilityLinkSkinName::IsEmpty() const {
  auto empty = [](const std::optional<std::string>& text) { return !text || text->empty(); };
  return empty(AbilityName) && empty(SkinName) && empty(LinkName);
}

bool AbilityLinkSkinName::Serialize(IBinarySerializer& dst) {
  dst.Add(AbilityName);
  dst.Add(SkinName);
  dst.Add(LinkName);
  return true;
}

}  // namespace Shared::Battle::Common
