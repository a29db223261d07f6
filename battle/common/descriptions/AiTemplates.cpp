/*
 * Converts AI templates and their ability triggers between objects in memory, a binary stream and
 * a tree of named storage items. The binary Serialize methods work in both directions and depend
 * on field order; the tree methods look fields up by key and fall back to a default when a key is
 * absent. A template handles its own fields and then passes each trigger on to the trigger's
 * methods. Loading from a path reads the whole file and goes on through the byte overload, which
 * builds the container. A new field has to be added to the binary pass and both tree methods, and
 * for a trigger to operator== too.
 */
#include "battle/common/descriptions/AiTemplates.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "battle/common/descriptions/CommonResourcesFactory.h"
#include "core/storage/StorageFolder.h"
#include "core/storage/StorageValues.h"
#include "log/Log.h"
#include "serializer/extensions/EnumTypesExtensions.h"
#include "serializer/extensions/IdTypesExtensions.h"
#include "serializer/tools/DataConstructor.h"

namespace Shared::Battle::Common {

using Serializer::Extensions::EnumTypesExtensions;
using Serializer::Extensions::IdSByteTypesExtensions;
using Shared::Storage::StorageBool;
using Shared::Storage::StorageFloat;
using Shared::Storage::StorageFolder;
using Shared::Storage::StorageInt;
using Shared::Storage::StorageString;

namespace {

// The 16-bit class mask travels as an Int32.
void AddClassMask(Serializer::IBinarySerializer& dst, UnitClassType& mask) {
  // Going through uint16_t stops sign extension: a mask with only the top bit set travels as
  // 32768, not -32768.
  int32_t wide = int32_t(uint16_t(mask));
  dst.Add(wide);
  // When reading, `wide` now holds the value from the stream, and its low 16 bits become the mask.
  // When writing, the mask is left alone.
  if (dst.isReader()) mask = UnitClassType(int16_t(uint16_t(uint32_t(wide))));
}

// The low eight bits set, used when a folder has no mask key. It differs from the 0 that a newly
// created object starts with.
constexpr int32_t DEFAULT_CLASS_MASK = 255;  // Hero through Supervisor

// Cuts the stored integer to 16 bits just as AddClassMask does, so both forms give the same mask.
UnitClassType ClassMaskFrom(StorageFolder& from, const char* key) {
  return UnitClassType(int16_t(uint16_t(uint32_t(from.GetItemAsInt(key, DEFAULT_CLASS_MASK)))));
}

void AddInt(StorageFolder& to, const char* key, int32_t value) { to.AddItem(std::make_shared<StorageInt>(key, value)); }
void AddFloat(StorageFolder& to, const char* key, float value) {
  to.AddItem(std::make_shared<StorageFloat>(key, value));
}
void AddBool(StorageFolder& to, const char* key, bool value) { to.AddItem(std::make_shared<StorageBool>(key, value)); }

}  // namespace

// --- Ability trigger ----------------------------------------------------------

bool AiTriggerAbilityData::Serialize(Serializer::IBinarySerializer& dst) {
  EnumTypesExtensions::AddEnumInt(dst, targetType);
  AddClassMask(dst, classTypeMask);
  IdSByteTypesExtensions::AddId(dst, slotId);
  dst.Add(tryCastCooldown);
  dst.Add(startCooldown);
  dst.Add(needRotateToCastTarget);
  dst.Add(minHpPercent);
  dst.Add(maxHpPercent);
  dst.Add(minRange);
  dst.Add(maxRange);
  dst.Add(maxRangeFromAbility);
  dst.Add(targetsCount);
  dst.Add(isLockedAngleAim);
  dst.Add(canFlip);
  dst.Add(angleDegreesStep);
  dst.Add(isBaseAbility);
  return true;
}

void AiTriggerAbilityData::Deserialize(StorageFolder& from) {
  // The number is cast without a range check, so a value outside TargetType is kept as it is.
  targetType = TargetType(from.GetItemAsInt(FN_TARGET_TYPE, 0));
  classTypeMask = ClassMaskFrom(from, FN_CLASS_TYPE);
  // Keeps the low 8 bits and reads them as signed: 3 stays 3, 255 becomes -1 and 257 becomes 1.
  slotId = AbilitySlotId(int8_t(uint8_t(uint32_t(from.GetItemAsInt(FN_SLOT_ID, 0)))));
  tryCastCooldown = from.GetItemAsInt(FN_TRY_CAST_COOLDOWN, 0);
  startCooldown = from.GetItemAsInt(FN_START_COOLDOWN, 0);
  needRotateToCastTarget = from.GetItemAsBool(FN_NEED_ROTATE_TO_CAST_TARGET, false);
  minHpPercent = from.GetItemAsFloat(FN_MIN_HP, 0);
  maxHpPercent = from.GetItemAsFloat(FN_MAX_HP, 0);
  minRange = from.GetItemAsFloat(FN_MIN_RANGE, 0);
  maxRange = from.GetItemAsFloat(FN_MAX_RANGE, 0);
  maxRangeFromAbility = from.GetItemAsBool(FN_MAX_RANGEFROM_ABILITY, false);
  targetsCount = from.GetItemAsInt(FN_TARGETS_COUNT, 0);
  isLockedAngleAim = from.GetItemAsBool(FN_IS_LOCKED_ANGLE_AIM, false);
  canFlip = from.GetItemAsBool(FN_CAN_FLIP, false);
  angleDegreesStep = from.GetItemAsFloat(FN_ANGLE_STEP, 0);
  isBaseAbility = from.GetItemAsBool(FN_IS_BASE_ABILITY, false);
}

void AiTriggerAbilityData::Serialize(StorageFolder& to) const {
  AddInt(to, FN_TARGET_TYPE, int32_t(targetType));
  // Widened without a sign, so the tree shows the mask as a number from 0 to 65535.
  AddInt(to, FN_CLASS_TYPE, int32_t(uint16_t(classTypeMask)));
  AddInt(to, FN_SLOT_ID, int32_t(slotId.SerializeTo()));
  AddInt(to, FN_TRY_CAST_COOLDOWN, tryCastCooldown);
  AddInt(to, FN_START_COOLDOWN, startCooldown);
  AddBool(to, FN_NEED_ROTATE_TO_CAST_TARGET, needRotateToCastTarget);
  AddFloat(to, FN_MIN_HP, minHpPercent);
  AddFloat(to, FN_MAX_HP, maxHpPercent);
  AddFloat(to, FN_MIN_RANGE, minRange);
  AddFloat(to, FN_MAX_RANGE, maxRange);
  AddBool(to, FN_MAX_RANGEFROM_ABILITY, maxRangeFromAbility);
  AddInt(to, FN_TARGETS_COUNT, targetsCount);
  AddBool(to, FN_IS_LOCKED_ANGLE_AIM, isLockedAngleAim);
  AddBool(to, FN_CAN_FLIP, canFlip);
  AddFloat(to, FN_ANGLE_STEP, angleDegreesStep);
  AddBool(to, FN_IS_BASE_ABILITY, isBaseAbility);
}

// Compares all sixteen fields, floats exactly and without tolerance, so two triggers differ even
// when a range is off by the smallest step.
bool AiTriggerAbilityData::operator==(const AiTriggerAbilityData& o) const {
  return targetType == o.targetType && classTypeMask == o.classTypeMask && slotId == o.slotId &&
         tryCastCooldown == o.tryCastCooldown && startCooldown == o.startCooldown &&
         needRotateToCastTarget == o.needRotateToCastTarget && minHpPercent == o.minHpPercent &&
         maxHpPercent == o.maxHpPercent && minRange == o.minRange && maxRange == o.maxRange &&
         maxRangeFromAbility == o.maxRangeFromAbility && targetsCount == o.targetsCount &&
         isLockedAngleAim == o.isLockedAngleAim && canFlip == o.canFlip && angleDegreesStep == o.angleDegreesStep &&
         isBaseAbility == o.isBaseAbility;
}

// --- Template -----------------------------------------------------------------

bool AiTemplateDescData::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(templateId);
  dst.Add(name);
  dst.Add(patronTag);
  dst.Add(folowRange);
  dst.Add(canAttack);
  AddClassMask(dst, targetClassTypeMask);
  dst.Add(agroRange);
  dst.Add(agroRangeBase);
  dst.Add(moveRange);
  dst.Add(receiveSOSRange);
  dst.Add(agroTime);
  dst.Add(maxInvalidTime);
  dst.Add(agroDpsDelay);
  EnumTypesExtensions::AddEnumInt(dst, movementType);
  dst.Add(loopedWp);
  dst.Add(wpSize);
  dst.Add(followTarget);
  dst.Add(patronOffsetX);
  dst.Add(patronOffsetY);
  // The list goes as a record array; writing leaves it as it was. A null
  // array cannot become the list, so a blob holding one fails.
  std::optional<std::vector<std::unique_ptr<AiTriggerAbilityData>>> triggers;
  // The serializer takes an optional vector, so the list is moved into one for the pass. When
  // reading, the optional starts empty and is filled by Add.
  if (!dst.isReader()) triggers = std::move(abilityTriggers);
  const bool ok = dst.Add(triggers);
  if (dst.isReader()) {
    // The old triggers go before the null check, so a failed read leaves an empty list rather than
    // a stale one. The fields above have been overwritten by then.
    abilityTriggers.clear();
    if (!triggers) return false;
    for (auto& trigger : *triggers) abilityTriggers.push_back(std::move(trigger));
  } else {
    // Moves the list back whatever `ok` says, so a failed write does not cost the template its
    // triggers.
    abilityTriggers = std::move(*triggers);
  }
  return ok;
}

void AiTemplateDescData::Deserialize(StorageFolder& from) {
  templateId = from.GetItemAsInt(FN_TEMPLATE_ID, 0);
  name = from.GetItemAsString(FN_NAME, std::string());
  patronTag = from.GetItemAsString(FN_PATRON, std::string());
  folowRange = from.GetItemAsFloat(FN_PFOLOW_RANGE, 0);
  canAttack = from.GetItemAsBool(FN_CAN_ATTACK, false);
  targetClassTypeMask = ClassMaskFrom(from, FN_CLASS_TYPE);
  agroRange = from.GetItemAsFloat(FN_AGRO_RANGE, 0);
  agroRangeBase = from.GetItemAsFloat(FN_AGRO_RANGE_BASE, 0);
  moveRange = from.GetItemAsFloat(FN_MOVE_RANGE, 0);
  receiveSOSRange = from.GetItemAsFloat(FN_SOS_RANGE, 0);
  agroTime = from.GetItemAsInt(FN_AGRO_TIME, 0);
  // The fallback is the member's present value, so a new template keeps 350, and one being loaded
  // again keeps what it had.
  maxInvalidTime = from.GetItemAsInt(FN_MAX_INVALID_TIME, maxInvalidTime);
  agroDpsDelay = from.GetItemAsInt(FN_AGRO_DPS_DELAY, 0);
  movementType = MovementType(from.GetItemAsInt(FN_MOVE_BY_WP, 0));
  loopedWp = from.GetItemAsBool(FN_LOOPED_WP, false);
  // An absent key gives 0.01 here, whereas a template that was never loaded has 0.
  wpSize = from.GetItemAsFloat(FN_WP_SIZE, 0.01f);
  followTarget = from.GetItemAsBool(FN_FOLLOW_TARGET, false);
  patronOffsetX = from.GetItemAsFloat(FN_PATRON_OFFSET_X, 0);
  patronOffsetY = from.GetItemAsFloat(FN_PATRON_OFFSET_Y, 0);
  // Cleared before the folder lookup, so loading into a used object without a trigger folder ends
  // with no triggers instead of the former ones.
  abilityTriggers.clear();
  std::shared_ptr<StorageFolder> triggers = from.GetFolder(FN_ABILITY_TRIGGERS);
  if (!triggers) return;
  for (const auto& item : triggers->Items()) {
    // Null entries are passed over silently; an entry that is no folder or has another name is
    // logged and skipped, and the rest still load.
    if (!item) continue;
    auto* folder = dynamic_cast<StorageFolder*>(item.get());
    const std::string itemName = item->Name().value_or(std::string());
    if (folder == nullptr || itemName != AiTriggerAbilityData::FN_TRIGGER) {
      Log::e("Ai templates descriptions, wrong trigger folder name : \"" + itemName + "\"");
      continue;
    }
    auto trigger = std::make_unique<AiTriggerAbilityData>();
    trigger->Deserialize(*folder);
    abilityTriggers.push_back(std::move(trigger));
  }
}

void AiTemplateDescData::Serialize(StorageFolder& to) {
  AddInt(to, FN_TEMPLATE_ID, templateId);
  // A null name or patron tag is written as an empty string, so the tree does not keep the
  // difference between the two.
  to.AddItem(std::make_shared<StorageString>(FN_NAME, name.value_or(std::string())));
  to.AddItem(std::make_shared<StorageString>(FN_PATRON, patronTag.value_or(std::string())));
  AddFloat(to, FN_PFOLOW_RANGE, folowRange);
  AddBool(to, FN_CAN_ATTACK, canAttack);
  AddInt(to, FN_CLASS_TYPE, int32_t(uint16_t(targetClassTypeMask)));
  AddFloat(to, FN_AGRO_RANGE, agroRange);
  AddFloat(to, FN_AGRO_RANGE_BASE, agroRangeBase);
  AddFloat(to, FN_MOVE_RANGE, moveRange);
  AddFloat(to, FN_SOS_RANGE, receiveSOSRange);
  AddInt(to, FN_AGRO_TIME, agroTime);
  AddInt(to, FN_MAX_INVALID_TIME, maxInvalidTime);
  AddInt(to, FN_AGRO_DPS_DELAY, agroDpsDelay);
  AddInt(to, FN_MOVE_BY_WP, int32_t(movementType));
  AddBool(to, FN_LOOPED_WP, loopedWp);
  AddFloat(to, FN_WP_SIZE, wpSize);
  AddBool(to, FN_FOLLOW_TARGET, followTarget);
  AddFloat(to, FN_PATRON_OFFSET_X, patronOffsetX);
  AddFloat(to, FN_PATRON_OFFSET_Y, patronOffsetY);
  // The folder is added even when the list is empty. Null triggers are left out of it.
  auto triggers = std::make_shared<StorageFolder>(FN_ABILITY_TRIGGERS);
  for (const auto& trigger : abilityTriggers) {
    if (!trigger) continue;
    auto folder = std::make_shared<StorageFolder>(AiTriggerAbilityData::FN_TRIGGER);
    trigger->Serialize(*folder);
    triggers->AddItem(folder);
  }
  to.AddItem(triggers);
}

// The root object is the container, so the bytes have to hold the whole list, not a single
// template. The buffer is taken by value and moved on, which spares a copy.
std::unique_ptr<AiTemplateDescContainer> AiTemplateDescData::CreateFromBlob(std::vector<uint8_t> bytes) {
  return Serializer::CommonDataConstructor<AiTemplateDescContainer, CommonResoucesFactory>::CreateFromBytes(
      std::move(bytes), true);
}

std::unique_ptr<AiTemplateDescContainer> AiTemplateDescData::CreateFromBlob(const std::string& path) {
  std::error_code error;
  std::ifstream file;
  // The error_code overload reports a failed lookup as false instead of throwing. A path that is
  // missing, names a directory or cannot be opened ends in the same log line and null.
  if (std::filesystem::is_regular_file(path, error)) file.open(path, std::ios::binary);
  if (!file.is_open()) {
    Log::e("LoadDescriptions: can't find descriptions blob, {0}", path);
    return nullptr;
  }
  // Stream buffer iterators take every byte, whitespace included. The extra parentheses keep the
  // line from being parsed as a function declaration.
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  return CreateFromBlob(std::move(bytes));
}

}  // namespace Shared::Battle::Common
