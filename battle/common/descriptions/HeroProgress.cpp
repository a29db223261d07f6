/*
 * Finds a hero's level from experience in a table loaded from the storage tree, writes that table
 * back, and counts kills per unit. Loading packs the accepted transitions at the front in rising
 * order, and both lookups rely on this: they stop at the first empty entry, and the search by
 * experience also stops at the first threshold not yet reached. The kill count is independent of
 * the table and goes through the binary serializer instead.
 */
#include "battle/common/descriptions/HeroProgress.h"

#include "core/Numeric.h"
#include "core/NumberText.h"
#include "core/storage/StorageFolder.h"
#include "core/storage/StorageValues.h"
#include "log/Log.h"
#include "serializer/extensions/DictionaryExtensions.h"

namespace Shared::Battle::Common {

using Shared::Storage::StorageFloat;
using Shared::Storage::StorageFolder;
using Shared::Storage::StorageInt;

bool HeroProgress::LevelTransition::IsGraterThan(const LevelTransition* previous) const {
  if (!previous) return true;
  // EquipProgress takes no part in the comparison, so it may fall from one level to the next.
  return Level > previous->Level && Experience > previous->Experience && Progress >= previous->Progress;
}

void HeroProgress::LevelTransition::Deserialize(StorageFolder& from) {
  Level = from.GetItemAsInt(FN_LEVEL, 0);
  Experience = from.GetItemAsInt(FN_EXPERIENCE, 0);
  Progress = from.GetItemAsFloat(FN_PROGRESS, 0.0f);
  // Level has to be read before this line, since it is the fallback value.
  EquipProgress = from.GetItemAsFloat(FN_EQUIP_PROGRESS, float(Level));
}

void HeroProgress::LevelTransition::Serialize(StorageFolder& to) const {
  to.AddItem(std::make_shared<StorageInt>(FN_LEVEL, Level));
  to.AddItem(std::make_shared<StorageInt>(FN_EXPERIENCE, Experience));
  to.AddItem(std::make_shared<StorageFloat>(FN_PROGRESS, Progress));
  to.AddItem(std::make_shared<StorageFloat>(FN_EQUIP_PROGRESS, EquipProgress));
}

std::string HeroProgress::LevelTransition::ToString() const {
  return "[Level = " + std::to_string(Level) + ", Experience = " + std::to_string(Experience) +
         ", Progress = " + Numeric::ToGeneral(Progress) + ", EquipProgress = " + Numeric::ToGeneral(EquipProgress) +
         "]";
}

int32_t HeroProgress::GetLevel(int32_t experience, int32_t& startLevelExperience, int32_t& nextLevelExperience,
                               float& progress, float& equipProgress) const {
  startLevelExperience = 0;
  nextLevelExperience = 0;
  progress = 0.0f;
  equipProgress = 0.0f;
  const LevelTransition* current = nullptr;
  for (const auto& t : LevelTransitions) {
    if (!t) break;
    // Set before the test, so it ends as the first threshold not reached. With levels 1, 2 and 3
    // at 0, 100 and 250, an experience of 120 gives level 2, start 100 and next 250; 300 gives
    // level 3 with start and next both 250.
    nextLevelExperience = t->Experience;
    if (t->Experience > experience) break;
    startLevelExperience = t->Experience;
    current = &*t;
  }
  if (!current) return 0;
  progress = current->Progress;
  equipProgress = current->EquipProgress;
  return current->Level;
}

int32_t HeroProgress::GetMaxLevel(float& progress, float& equipProgress) const {
  progress = 0.0f;
  equipProgress = 0.0f;
  int32_t best = 0;
  for (const auto& t : LevelTransitions) {
    if (!t) break;
    // Only a level above 0 can win, and on a tie the earlier entry keeps its factors.
    if (t->Level > best) {
      best = t->Level;
      progress = t->Progress;
      equipProgress = t->EquipProgress;
    }
  }
  return best;
}

void HeroProgress::Serialize(StorageFolder& to) const {
  to.AddItem(std::make_shared<StorageInt>(FN_MAXIMUM_EXPERIENCE, mMaximumExperience));
  if (LevelTransitions.empty()) return;
  auto transitions = std::make_shared<StorageFolder>(FN_TRANSITIONS);
  for (const auto& t : LevelTransitions) {
    if (!t) continue;
    auto folder = std::make_shared<StorageFolder>("Level " + std::to_string(t->Level));
    t->Serialize(*folder);
    transitions->AddItem(folder);
  }
  to.AddItem(transitions);
}

void HeroProgress::Deserialize(StorageFolder& from) {
  mMaximumExperience = from.GetItemAsInt(FN_MAXIMUM_EXPERIENCE, mMaximumExperience);
  const std::shared_ptr<StorageFolder> transitions = from.GetFolder(FN_TRANSITIONS);
  if (!transitions) return;
  // All slots are made up front, so previous, which points into the vector, stays valid while the
  // loop fills it.
  LevelTransitions.assign(size_t(transitions->Count()), std::nullopt);
  const LevelTransition* previous = nullptr;
  size_t next = 0;
  for (const auto& item : transitions->Items()) {
    auto* folder = dynamic_cast<StorageFolder*>(item.get());
    if (!folder) continue;
    LevelTransition t;
    t.Deserialize(*folder);
    if (!t.IsGraterThan(previous)) {
      Log::e("Wrong team level transition {0}, previous - {1}", t.ToString(),
             previous ? previous->ToString() : std::string());
      // previous stays at the last accepted transition: after experience 0 and 100, an entry at 50
      // is dropped and the next one is again measured against 100.
      continue;
    }
    LevelTransitions[next] = t;
    if (t.Level > mMaxLevel) mMaxLevel = t.Level;
    previous = &*LevelTransitions[next];
    ++next;
  }
}

void FragsData::AddKill(int16_t descId) {
  if (!Data) Data.emplace();
  int32_t& count = (*Data)[descId];
  count = Numeric::WrapAdd(count, 1);
}

bool FragsData::Serialize(Serializer::IBinarySerializer& dst) {
  Serializer::Extensions::DictionaryExtensions::AddDictionary(dst, Data);
  return true;
}

}  // namespace Shared::Battle::Common
