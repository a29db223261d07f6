#pragma once

// A mission's table of hero levels (the experience each level starts at and
// its two progress factors), kept in the storage tree, and the kill tally
// per unit description id.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/collections/HashDictionary.h"
#include "serializer/binary/IBinarySerializer.h"

namespace Shared::Storage {
class StorageFolder;
}

namespace Shared::Battle::Common {

class IHeroProgress {
 public:
  virtual ~IHeroProgress() = default;
  virtual int32_t MaximumExperience() const = 0;
  virtual int32_t MaxLevel() const = 0;
  // The level an amount of experience gives (0 before the first level),
  // with the experience the level starts at and the next one's.
  virtual int32_t GetLevel(int32_t experience, int32_t& startLevelExperience, int32_t& nextLevelExperience,
                           float& progress, float& equipProgress) const = 0;
  // The highest level with its factors; 0 without transitions.
  virtual int32_t GetMaxLevel(float& progress, float& equipProgress) const = 0;
};

class HeroProgress final : public IHeroProgress {
 public:
  static constexpr const char* FN_MAXIMUM_EXPERIENCE = "MaximumExperience";
  static constexpr const char* FN_TRANSITIONS = "Transitions";

  struct LevelTransition {
    static constexpr const char* FN_LEVEL = "level";
    static constexpr const char* FN_EXPERIENCE = "experience";
    static constexpr const char* FN_PROGRESS = "progress";
    static constexpr const char* FN_EQUIP_PROGRESS = "equipProgress";

    int32_t Level = 0;
    int32_t Experience = 0;
    float Progress = 0.0f;
    float EquipProgress = 0.0f;

    // Level and experience rise, progress does not fall; anything is
    // greater than no transition.
    bool IsGraterThan(const LevelTransition* previous) const;
    // A missing equipProgress is the level.
    void Deserialize(Shared::Storage::StorageFolder& from);
    void Serialize(Shared::Storage::StorageFolder& to) const;
    // "[Level = {0}, Experience = {1}, Progress = {2}, EquipProgress = {3}]"
    std::string ToString() const;
  };

  int32_t mMaximumExperience = 100;
  int32_t mMaxLevel = 1;
  // Accepted transitions from index 0; the entries after them stay empty.
  std::vector<std::optional<LevelTransition>> LevelTransitions;

  int32_t MaximumExperience() const override { return mMaximumExperience; }
  int32_t MaxLevel() const override { return mMaxLevel; }
  int32_t GetLevel(int32_t experience, int32_t& startLevelExperience, int32_t& nextLevelExperience, float& progress,
                   float& equipProgress) const override;
  int32_t GetMaxLevel(float& progress, float& equipProgress) const override;

  // The cap, then the folder "Transitions" with one folder "Level <n>" per
  // transition (none without transitions). MaxLevel is not written.
  void Serialize(Shared::Storage::StorageFolder& to) const;
  // A transition that does not rise over the one before it is logged and
  // dropped; without "Transitions" the table stays as it was.
  void Deserialize(Shared::Storage::StorageFolder& from);
};

// Kills per unit description id.
class FragsData {
 public:
  // Empty until the first kill.
  std::optional<HashDictionary<int16_t, int32_t>> Data;

  bool HasData() const { return Data && Data->Count() > 0; }
  void AddKill(int16_t descId);
  // The ids as one 16-bit array, then the counts as one 32-bit array.
  bool Serialize(Serializer::IBinarySerializer& dst);
};

}  // namespace Shared::Battle::Common
