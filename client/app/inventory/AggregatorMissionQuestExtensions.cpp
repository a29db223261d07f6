/*
 * Turns one mission quest into localized text appended to the caller's string builder. The entry
 * method picks a helper by the quest's type tag and hands it the quest cast to the matching class.
 * The hero, rarity and weapon helpers first look an id up in the current item descriptions, the
 * grade helper needs only its number, and the objective helper reads from the mission passed in. A
 * lookup that fails leaves the builder as it was, so a caller can get no text back.
 */
#include "client/app/inventory/AggregatorMissionQuestExtensions.h"

#include <string>

#include "client/app/core/CoreLoopData.h"
#include "client/app/hooks/Texts.h"
#include "client/app/inventory/ItemsExtensions.h"
#include "log/Log.h"
#include "meta/database/ItemsDescriptions.h"

namespace ArvMeta {

namespace Yal = Shared::CommonData::Yal;

namespace {

// The lookups below test this for null, so a text asked for while no descriptions are held comes
// out empty.
const Yal::ItemsDescriptions* QuestDatabase() {
  return Client::CoreLoop::CoreLoopData::CurrentItems();
}

// Localizes the term and then fills its argument 0. The value goes in as given, so a caller must
// localize it beforehand.
void AppendWith(Arv::StringBuilder& b, const char* term, const std::string& value) {
  b.Append(Client::Hooks::ReplaceArgument(Client::Hooks::Localize(term), 0, value));
}

}  // namespace

void AggregatorMissionQuestExtensions::GetTextForMissionQuest(const MissionQuest& quest, Arv::StringBuilder& b,
                                                              const MissionInfo* missionInfo) {
  using Types = MissionQuest::Types;
  // Each case also checks the class with dynamic_cast, so a quest whose tag and class disagree
  // breaks out to the error log instead of being read as the wrong type. A matching case returns
  // right after its helper, even if that helper appended nothing.
  switch (quest.Type()) {
    case Types::CompleteByHero:
      if (const auto* q = dynamic_cast<const Yal::CompleteByHeroMissionQuest*>(&quest)) {
        GetTextForCompleteByHeroMissionQuest(*q, b);
        return;
      }
      break;
    case Types::CompleteByHeroWithGrade:
      if (const auto* q = dynamic_cast<const Yal::CompleteByHeroWithGradeMissionQuest*>(&quest)) {
        GetTextForCompleteByHeroWithGradeMissionQuest(*q, b);
        return;
      }
      break;
    case Types::CompleteByHeroWithRarity:
      if (const auto* q = dynamic_cast<const Yal::CompleteByHeroWithRarityMissionQuest*>(&quest)) {
        GetTextForCompleteByHeroWithRarityMissionQuestMissionQuest(*q, b);
        return;
      }
      break;
    case Types::CompleteByWeapon:
      if (const auto* q = dynamic_cast<const Yal::CompleteByWeaponMissionQuest*>(&quest)) {
        GetTextForCompleteByWeaponMissionQuest(*q, b);
        return;
      }
      break;
    case Types::Core:
      if (const auto* q = dynamic_cast<const Yal::CoreMissionQuest*>(&quest)) {
        GetTextForCoreMissionQuest(*q, b, missionInfo);
        return;
      }
      break;
    default:
      break;
  }
  Shared::Log::e("AggregatorItemExtensions.GetText() Unexpected quest type={0}", int32_t(quest.Type()));
}

void AggregatorMissionQuestExtensions::GetTextForCompleteByHeroMissionQuest(const Yal::CompleteByHeroMissionQuest& quest,
                                                                            Arv::StringBuilder& b) {
  const Yal::ItemsDescriptions* db = QuestDatabase();
  const Yal::HeroItemDescription* hero = nullptr;
  // An id missing from the table and an id stored with a null description both end here, before
  // the term is appended, so no sentence with a blank name appears.
  if (db == nullptr || !db->Heroes.TryGetValue(quest.HeroItemDescId, hero) || hero == nullptr) return;
  AppendWith(b, "mission_quest/complete_with_hero", ItemsExtensions::GetLocalizedName(*hero));
}

void AggregatorMissionQuestExtensions::GetTextForCompleteByHeroWithGradeMissionQuest(
    const Yal::CompleteByHeroWithGradeMissionQuest& quest, Arv::StringBuilder& b) {
  AppendWith(b, "mission_quest/complete_with_hero_grade", std::to_string(quest.Grade));
}

void AggregatorMissionQuestExtensions::GetTextForCompleteByHeroWithRarityMissionQuestMissionQuest(
    const Yal::CompleteByHeroWithRarityMissionQuest& quest, Arv::StringBuilder& b) {
  const Yal::ItemsDescriptions* db = QuestDatabase();
  const Yal::HeroRarityDescription* rarity = nullptr;
  if (db == nullptr || !db->HeroRarities.TryGetValue(quest.RarityDescId, rarity) || rarity == nullptr) return;
  // The rarity's Name is itself a localization term, so it is translated before it goes into the
  // sentence.
  AppendWith(b, "mission_quest/complete_with_hero_rarity", Client::Hooks::Localize(rarity->Name));
}

void AggregatorMissionQuestExtensions::GetTextForCompleteByWeaponMissionQuest(
    const Yal::CompleteByWeaponMissionQuest& quest, Arv::StringBuilder& b) {
  const Yal::ItemsDescriptions* db = QuestDatabase();
  const Yal::WeaponItemDescription* weapon = nullptr;
  if (db == nullptr || !db->Weapons.TryGetValue(quest.WeaponItemDescId, weapon) || weapon == nullptr) return;
  AppendWith(b, "mission_quest/complete_with_weapon", ItemsExtensions::GetLocalizedName(*weapon));
}

void AggregatorMissionQuestExtensions::GetTextForCoreMissionQuest(const Yal::CoreMissionQuest& quest,
                                                                  Arv::StringBuilder& b, const MissionInfo* missionInfo) {
  // A null mission counts as zero objectives, so the range check rejects every index and the
  // dereference at the end is reached only with a mission. With 3 objectives, indexes 0 to 2 pass,
  // while -1 and 3 are logged.
  const int32_t count = missionInfo != nullptr ? int32_t(missionInfo->MissionObjectiveDescriptions.size()) : 0;
  if (quest.MissionObjectiveIndex < 0 || quest.MissionObjectiveIndex >= count) {
    Shared::Log::e(
        "AggregatorItemExtensions.GetTextForCoreMissionQuest(quest.Index={0}, missionUid={1}) Unexpected quest index! "
        "MissionObjectiveDescriptions count={2}",
        quest.MissionObjectiveIndex, missionInfo != nullptr ? missionInfo->Uid : std::string(), count);
    return;
  }
  b.Append(Client::Hooks::Localize(missionInfo->MissionObjectiveDescriptions[size_t(quest.MissionObjectiveIndex)]));
}

}  // namespace ArvMeta
