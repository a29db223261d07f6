/*
 * Declares the data model that one templates blob fills: a container owns the templates, and each
 * template owns its ability triggers through unique pointers. Each of the three types has a binary
 * Serialize that both reads and writes, called with the direction set by the serializer. Templates
 * and triggers also have a tree form, where Deserialize reads and the StorageFolder overload of
 * Serialize writes, using the FN_ keys. CreateFromBlob is the way in for the binary form and hands
 * ownership of the container to the caller.
 */
#pragma once

// AI templates: how a computer-controlled unit fights and moves, and the
// ability triggers that say when it may use which slot. All templates come
// in one blob loaded at start-up; the storage-tree form is the designers'.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "battle/common/descriptions/AbilityData.h"
#include "battle/common/descriptions/UnitClass.h"
#include "core/storage/InfoLoaders.h"
#include "serializer/binary/IBinarySerializer.h"

namespace Shared::Storage {
// A forward declaration is enough, since the methods here take the folder by reference.
class StorageFolder;
}

namespace Shared::Battle::Common {

// One rule for using a slot. It is stored as an item of its template's trigger list and has no id
// of its own.
class AiTriggerAbilityData final : public Serializer::IDataStruct {
 public:
  // The numbers are stored in both forms, so existing values must keep theirs; a new one needs an
  // unused number.
  enum class TargetType : int32_t { Self = 0, CurrentTarget = 1, Any = 2, AutoAttack = 3 };

  // These strings are the keys in stored trees. Changing one makes older trees fall back to the
  // default for that field.
  static constexpr const char* FN_TRIGGER = "AiAbilityTrigger";
  static constexpr const char* FN_TARGET_TYPE = "targetType";
  static constexpr const char* FN_CLASS_TYPE = "classType";
  static constexpr const char* FN_SLOT_ID = "slotId";
  static constexpr const char* FN_TRY_CAST_COOLDOWN = "tryCastCooldown";
  static constexpr const char* FN_START_COOLDOWN = "startCooldown";
  static constexpr const char* FN_NEED_ROTATE_TO_CAST_TARGET = "needRotateToCastTarget";
  static constexpr const char* FN_MIN_HP = "minHpPercent";
  static constexpr const char* FN_MAX_HP = "maxHpPercent";
  static constexpr const char* FN_MIN_RANGE = "minRange";
  static constexpr const char* FN_MAX_RANGE = "maxRange";
  static constexpr const char* FN_MAX_RANGEFROM_ABILITY = "maxRangeFromAbility";
  static constexpr const char* FN_TARGETS_COUNT = "targetsCount";
  static constexpr const char* FN_IS_LOCKED_ANGLE_AIM = "isLockedAngleAim";
  static constexpr const char* FN_CAN_FLIP = "canFlip";
  // The key is shorter than the member it fills, angleDegreesStep.
  static constexpr const char* FN_ANGLE_STEP = "angleStep";
  static constexpr const char* FN_IS_BASE_ABILITY = "isBaseAbility";

  TargetType targetType = TargetType::Self;
  // 0 only until loaded: a tree without this key gives 255.
  UnitClassType classTypeMask = UnitClassType(0);
  AbilitySlotId slotId = AbilitySlotId(0);
  int32_t tryCastCooldown = 0;
  int32_t startCooldown = 0;
  bool needRotateToCastTarget = false;
  float minHpPercent = 0;
  float maxHpPercent = 0;
  float minRange = 0;
  float maxRange = 0;
  bool maxRangeFromAbility = false;
  int32_t targetsCount = 0;
  bool isLockedAngleAim = false;
  bool canFlip = false;
  float angleDegreesStep = 0;
  bool isBaseAbility = false;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
  void Deserialize(Shared::Storage::StorageFolder& from);
  void Serialize(Shared::Storage::StorageFolder& to) const;

  bool operator==(const AiTriggerAbilityData& other) const;
};

// Declared ahead because the template's factory functions return a pointer to the container, while
// the container in turn holds templates.
class AiTemplateDescContainer;

// Has two bases because it is stored in two ways: IDataStruct for the binary pass, ISerializable
// for the storage tree.
class AiTemplateDescData final : public Serializer::IDataStruct, public Shared::Storage::ISerializable {
 public:
  // Stored by number like TargetType, so the values must not be reassigned.
  enum class MovementType : int32_t { Stand = 0, FolowPatron = 1, MoveByWaypoints = 2 };

  // A relative path, so opening it directly depends on the working directory.
  static constexpr const char* BLOB_PATH = "Assets/LogicResources/Runtime/Data/AiTemplates.bytes";

  static constexpr const char* FN_TEMPLATE_ID = "templateId";
  static constexpr const char* FN_NAME = "name";
  static constexpr const char* FN_PATRON = "patronTag";
  static constexpr const char* FN_PFOLOW_RANGE = "folowRange";
  static constexpr const char* FN_CAN_ATTACK = "canAttack";
  static constexpr const char* FN_CLASS_TYPE = "targetClassType";
  static constexpr const char* FN_AGRO_RANGE = "agroRange";
  static constexpr const char* FN_AGRO_RANGE_BASE = "agroRangeBase";
  static constexpr const char* FN_MOVE_RANGE = "moveRange";
  static constexpr const char* FN_SOS_RANGE = "receiveSOSRange";
  static constexpr const char* FN_AGRO_TIME = "agroTime";
  // The key differs from the member name, maxInvalidTime.
  static constexpr const char* FN_MAX_INVALID_TIME = "maxTargetInvalidTime";
  static constexpr const char* FN_AGRO_DPS_DELAY = "agroDpsDelay";
  static constexpr const char* FN_MOVE_BY_WP = "movementType";
  static constexpr const char* FN_LOOPED_WP = "loopedWp";
  static constexpr const char* FN_WP_SIZE = "wpSize";
  static constexpr const char* FN_ABILITY_TRIGGERS = "AbilityTriggers";
  static constexpr const char* FN_FOLLOW_TARGET = "followTarget";
  static constexpr const char* FN_PATRON_OFFSET_X = "patronOffsetX";
  static constexpr const char* FN_PATRON_OFFSET_Y = "patronOffsetY";

  int32_t templateId = 0;
  // May be null in memory; the tree form writes null as an empty string.
  std::optional<std::string> name;
  std::optional<std::string> patronTag;
  float folowRange = 0;
  bool canAttack = false;
  UnitClassType targetClassTypeMask = UnitClassType(0);
  float agroRange = 0;
  float agroRangeBase = 0;
  float moveRange = 0;
  float receiveSOSRange = 0;
  int32_t agroTime = 0;
  // Carried in the data; the AI reads nothing of it.
  int32_t maxInvalidTime = 350;
  int32_t agroDpsDelay = 0;
  MovementType movementType = MovementType::Stand;
  bool loopedWp = false;
  float wpSize = 0;
  bool followTarget = false;
  float patronOffsetX = 0;
  float patronOffsetY = 0;
  // Owns its triggers, so a template can be moved but not copied.
  std::vector<std::unique_ptr<AiTriggerAbilityData>> abilityTriggers;

  // Not const, because the same call fills the object when the serializer is a reader.
  bool Serialize(Serializer::IBinarySerializer& dst) override;
  void Deserialize(Shared::Storage::StorageFolder& from) override;
  void Serialize(Shared::Storage::StorageFolder& to) override;

  // The blob's container (its `data` holds the templates in blob order), or
  // null when the blob does not load.
  static std::unique_ptr<AiTemplateDescContainer> CreateFromBlob(std::vector<uint8_t> bytes);
  // The same from a file; a missing file logs
  // "LoadDescriptions: can't find descriptions blob, {0}" and gives null.
  static std::unique_ptr<AiTemplateDescContainer> CreateFromBlob(const std::string& path);
};

// The container model of the templates blob.
class AiTemplateDescContainer final : public Serializer::IDataStruct {
 public:
  // Owns the templates; they are destroyed with the container, so pointers into it must not
  // outlive it.
  std::vector<std::unique_ptr<AiTemplateDescData>> data;
  bool Serialize(Serializer::IBinarySerializer& dst) override { return dst.Add(data); }
};

}  // namespace Shared::Battle::Common
