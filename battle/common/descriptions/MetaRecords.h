#pragma once

// What the descriptions need of the layers above them, declared here and
// filled there: the AI configuration a bot-played hero carries (the AI
// layer registers its reader), the meta bots' rune sets of the protocol
// models, the meta item database's stat ids, item kinds, where-to-find
// hints and the database itself.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "battle/common/descriptions/GrowthAndEquipment.h"
#include "serializer/binary/IBinarySerializer.h"

namespace Shared::Battle::Common {

// The AI configuration of a hero that a bot plays, written inline in the
// hero's record. Its fields belong to the AI layer, which derives the
// record and registers the maker of the form it reads.
class AiConfiguration : public Serializer::IDataStruct {
 public:
  using Maker = std::function<std::unique_ptr<AiConfiguration>()>;

  // Replaces the maker (an empty one removes it). Start-up only.
  static void SetReader(Maker maker);
  // A new configuration from the registered maker; null when there is none.
  static std::unique_ptr<AiConfiguration> Create();
  static bool HasReader();
};

// The rune set of a meta bot (type id 300).
class MetaBotRuneSet final : public Serializer::IDataStruct {
 public:
  MetaBotRuneSet() = default;
  MetaBotRuneSet(uint8_t minLevelValue, std::vector<uint8_t> runeSetValue)
      : runeSet(std::move(runeSetValue)), minLevel(minLevelValue) {}

  std::vector<uint8_t> runeSet;
  uint8_t minLevel = 0;

  // The rune set as a length-prefixed byte array, then the minimum level.
  bool Serialize(Serializer::IBinarySerializer& dst) override {
    dst.Add(runeSet);
    dst.Add(minLevel);
    return true;
  }
};

}  // namespace Shared::Battle::Common

namespace Shared::CommonData {

// The stat ids of the meta item database that battles take over.
struct RpgParam {
  static constexpr int16_t MAX_HEALTH = 2;
  static constexpr int16_t ATTACK_DAMAGE = 3;
  static constexpr int16_t ABILITY_POWER = 4;
  static constexpr int16_t ARMOR = 5;
  static constexpr int16_t CRIT_CHANCE = 6;
  static constexpr int16_t CRIT_POWER = 7;
  static constexpr int16_t CD_REDUCTION = 8;
  static constexpr int16_t VAMPIRIC = 9;
  static constexpr int16_t HEALTH_PERCENT = 10;
  static constexpr int16_t ATTACK_DAMAGE_PERCENT = 11;

  // Meta stat id to battle statistic.
  static const std::unordered_map<int16_t, Battle::Common::RpgParameter>& BATTLE_PARAMS_MAP();
};

// The item kinds of the meta item database; the database names them.
enum class ItemType : uint8_t {};

// A hint where an item can be found (type id 493); the meta item database
// derives the hints it knows and registers them.
class WhereToFindItem : public Serializer::IDataStruct {
 public:
  virtual std::string ToString() const { return std::string(); }
  bool Serialize(Serializer::IBinarySerializer&) override { return true; }
};

// The loaded meta item database (defined by the meta layer).
class ItemsDescriptions;

}  // namespace Shared::CommonData
