// The cheat menu's pages over the pre-battle set-up: the mission chooser,
// the hero slots and each slot's hero, equipment, runes and extra stats.
// Pages hold nothing: every label is read from the preferences when the
// window refills it, every choice is stored at once.

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "battle/common/descriptions/MetaRecords.h"
#include "battle/common/descriptions/MissionsData.h"
#include "client/app/core/CoreLoopData.h"
#include "client/app/inventory/HeroItemsExtensions.h"
#include "client/ui/framework/HelperExtension.h"
#include "core/NumberText.h"
#include "devtools/battletests/PrecombatCheats.h"
#include "devtools/cheats/LobbyCheatsWindow.h"
#include "log/Log.h"
#include "meta/database/ItemsDescriptions.h"
#include "meta/items/EquipmentDescriptions.h"
#include "meta/items/HeroDescriptions.h"
#include "meta/items/RuneDescriptions.h"

namespace Devtools::BattleTests {

namespace {

namespace Common = Shared::Battle::Common;
namespace Yal = Shared::CommonData::Yal;
using Cheats::CheatElement;
using Cheats::CheatList;
using Cheats::LobbyCheatsWindow;
using Client::CoreLoop::CoreLoopData;

// Builds a fresh empty page for each call. Builders that lack data, a hero or a mission hand this
// back empty instead of a null pointer, so a caller can push the result without a check.
CheatList PagesNew() { return std::make_shared<std::vector<CheatElement>>(); }

// Asks for the loop data on each call instead of keeping a pointer, so null is an ordinary answer
// while no data is loaded. Callers test for it and must not delete what they get: the descriptions
// belong to the loop data.
const Yal::ItemsDescriptions* PagesItems() {
  const CoreLoopData* data = CoreLoopData::Current();
  return data != nullptr ? data->ItemsDescriptions() : nullptr;
}

const Common::MissionsData* PagesMissions() {
  const CoreLoopData* data = CoreLoopData::Current();
  return data != nullptr ? data->MissionsData() : nullptr;
}

// Goes from a slot to its hero through the stored id, so it reflects the last SetHeroID. Null
// stands both for missing item data and for a stored id the data doesn't know; callers can't tell
// the two apart.
const Yal::HeroItemDescription* PagesHeroOf(int32_t index) {
  const Yal::ItemsDescriptions* items = PagesItems();
  const Yal::HeroItemDescription* hero = nullptr;
  return items != nullptr && items->Heroes.TryGetValue(PrecombatCheats::GetHeroID(index), hero) ? hero : nullptr;
}

// The equipment counterpart of PagesHeroOf: slot index and type tag together pick the stored id,
// which is then looked up in the item data. An id with no entry there gives null.
const Yal::EquipmentItemDescription* PagesEquipmentOf(int32_t index, const std::string& tag) {
  const Yal::ItemsDescriptions* items = PagesItems();
  const Yal::EquipmentItemDescription* item = nullptr;
  const int16_t id = PrecombatCheats::GetEquipment(index, PrecombatCheats::EQUIPMENT_ID, tag);
  return items != nullptr && items->Equipments.TryGetValue(id, item) ? item : nullptr;
}

// The tag is part of the key under which a slot's equipment is stored. Types without a tag yield
// the empty string, so they would share one set of stored values.
std::string PagesTagOf(const Yal::EquipmentTypeDescription& type) { return type.Tag.value_or(""); }

std::string PagesFormatted(float v, const char* format) {
  std::string text;
  Shared::Numeric::AppendFormatted(text, v, format);
  return text;
}

// A stored value clamped to the item's count: 0 becomes 1 when there are
// several, so a fresh choice starts at the first real grade or level.
int16_t PagesAdjusted(int16_t stored, size_t count) {
  // The last valid index is count - 1: stored 7 with 5 entries gives 4, stored 0 with 5 gives 1,
  // stored 0 with a single entry stays 0. The count is made signed before the subtraction, so 0
  // entries give -1 and not a huge unsigned number. Negative stored values pass through, as only
  // an exact 0 is raised.
  int32_t value = std::min<int32_t>(stored, int32_t(count) - 1);
  if (value == 0 && count > 1) value = 1;
  return int16_t(value);
}

// "0" up to count - 1, each storing its index and going back.
CheatList PagesIndexPage(LobbyCheatsWindow& w, size_t count, std::function<void(int16_t)> store) {
  // The setter is copied into each entry because the entries run after this call has returned. The
  // window is held by reference and must outlive the page.
  CheatList page = PagesNew();
  // The second bound keeps the cast to int16_t lossless: entries stop at 32767 however large the
  // count is.
  for (size_t i = 0; i < count && i <= size_t(INT16_MAX); ++i) {
    const int16_t value = int16_t(i);
    page->push_back(CheatElement(std::to_string(i), [&w, store, value] {
      // Stored before going back, so labels read on the page below already see the new value.
      store(value);
      w.PopOldCheats();
    }));
  }
  return page;
}

std::string PagesDifficultyName(Common::DifficultyLevel level) {
  switch (level) {
    case Common::DifficultyLevel::Undefined: return "Undefined";
    case Common::DifficultyLevel::Easy: return "Easy";
    case Common::DifficultyLevel::Normal: return "Normal";
    case Common::DifficultyLevel::Hard: return "Hard";
  }
  // Reached for a level outside the named ones, which then shows as its number, so new data still
  // gets a usable label.
  return std::to_string(int32_t(level));
}

// The rpg parameter names by id: the order of the stats page.
std::map<int16_t, std::string> PagesStatNames() {
  // Copied into a std::map so that iteration runs by ascending id whatever order the source
  // container has. Each call makes a new copy, which the caller may keep or search freely.
  const auto& names = Shared::CommonData::RpgParam::PARAMS_NAMES_MAP();
  return std::map<int16_t, std::string>(names.begin(), names.end());
}

}  // namespace

// --- the pre-battle page and the mission chooser ---

CheatElement PrecombatCheats::Get(LobbyCheatsWindow& w) {
  // The page is built inside the click handler and not when this entry is made, so it starts from
  // the preferences and mission data as they are at that moment.
  return CheatElement("Precombat", [&w] { w.PushNewCheats(GetElements(w), "Precombat"); });
}

CheatList PrecombatCheats::GetElements(LobbyCheatsWindow& w) {
  CheatList page = PagesNew();
  // Entries come in two kinds: a plain string is fixed when the page is built, while a function as
  // label can be asked again. Anything that shows a stored value uses the function form, as here.
  page->push_back(CheatElement([] { return GetFightName(); }, [] { StartMissionButton(); }));
  page->push_back(CheatElement("Set target power", [&w] {
    w.ShowInputField(
        [&w](const std::string& text) {
          int32_t power = 0;
          // Text that doesn't parse leaves the stored power alone and is only logged. The refresh
          // below runs in both cases.
          if (Shared::Numeric::TryParseInt32(text, power)) {
            SetTargetPower(power);
          } else {
            Shared::Log::e("Target power '{0}' is not a whole number; kept {1}", text, TargetPower());
          }
          w.Refresh();
        },
        std::to_string(TargetPower()), {});
  }));
  // With no mission name available the label is just "Map " with nothing after it.
  page->push_back(CheatElement([] { return "Map " + MissionName().value_or(""); },
                               [&w] { w.PushNewCheats(GetDifficulties(w), "Map"); }));
  page->push_back(CheatElement("Heroes", [&w] { w.PushNewCheats(OnManageHeroes(w), "Heroes"); }));
  return page;
}

// First of three nested choosers: difficulty, then chapter, then mission. OnMissionSelect counts
// on exactly this depth.
CheatList PrecombatCheats::GetDifficulties(LobbyCheatsWindow& w) {
  CheatList page = PagesNew();
  const Common::MissionsData* missions = PagesMissions();
  const auto* list = missions != nullptr ? missions->DifficultiesList() : nullptr;
  // Covers both missing mission data and data without a difficulties list.
  if (list == nullptr) return page;
  for (const auto& difficulty : *list) {
    if (difficulty == nullptr || difficulty->ChaptersInfoList.empty()) continue;
    // A block of no level (the PvP arena's) holds no mission to play against creeps.
    if (difficulty->Level == Common::DifficultyLevel::Undefined) continue;
    // The handler keeps a raw pointer into the mission data, so that data must stay loaded for as
    // long as the page can be clicked. The same holds for the chapter and mission pointers in the
    // next two pages.
    const Common::MissionsDifficultyInfo* d = difficulty.get();
    const std::string name = PagesDifficultyName(d->Level);
    page->push_back(CheatElement(name, [&w, d, name] { w.PushNewCheats(GetChapters(w, *d), name); }));
  }
  return page;
}

CheatList PrecombatCheats::GetChapters(LobbyCheatsWindow& w, const Common::MissionsDifficultyInfo& difficulty) {
  CheatList page = PagesNew();
  for (const auto& chapter : difficulty.ChaptersInfoList) {
    if (chapter == nullptr) continue;
    const Common::ChapterInfo* c = chapter.get();
    // Localized once while the page is built; the one string then serves as both the button label
    // and the title of the page it opens.
    const std::string name = Client::UI::HelperExtension::Localize(c->Name);
    page->push_back(CheatElement(name, [&w, c, name] { w.PushNewCheats(GetMissions(w, *c), name); }));
  }
  return page;
}

CheatList PrecombatCheats::GetMissions(LobbyCheatsWindow& w, const Common::ChapterInfo& chapter) {
  CheatList page = PagesNew();
  for (const auto& mission : chapter.MissionsInfo) {
    if (mission == nullptr) continue;
    const Common::MissionInfo* m = mission.get();
    page->push_back(CheatElement(m->Name, [&w, m] { OnMissionSelect(w, *m); }));
  }
  return page;
}

// Only the uid is stored; the mission itself is looked up again by OnManageHeroes.
void PrecombatCheats::OnMissionSelect(LobbyCheatsWindow& w, const Common::MissionInfo& mission) {
  SetMissionID(mission.Uid);
  // One pop each for the mission, chapter and difficulty pages, which brings the pre-battle page
  // back on top. Adding or removing a chooser level means changing this count.
  for (int32_t i = 0; i < 3; ++i) w.PopOldCheats();
}

CheatList PrecombatCheats::OnManageHeroes(LobbyCheatsWindow& w) {
  CheatList page = PagesNew();
  // Without a chosen mission the number of heroes is unknown, so the page stays empty.
  if (MissionID().empty()) return page;
  const Common::MissionsData* missions = PagesMissions();
  const Common::MissionInfo* mission = missions != nullptr ? missions->GetMission(MissionID()) : nullptr;
  // A stored uid the data no longer has: no type, so no slots.
  if (mission == nullptr) {
    Shared::Log::w("Precombat mission '{0}' is not in the mission data", MissionID());
    return page;
  }
  // Both sides share one run of slot indexes, allies first, and that index is the key for
  // everything stored per hero. With 2 allies and 3 enemies the entries are "AllyHero 0",
  // "AllyHero 1", "EnemyHero 2", "EnemyHero 3" and "EnemyHero 4": enemy numbers carry on and don't
  // restart at 0.
  const int32_t allies = AllyCount(mission);
  const int32_t slots = allies + EnemyCount(mission);
  for (int32_t i = 0; i < slots; ++i) {
    const std::string label = (i < allies ? "Ally" : "Enemy") + std::string("Hero ") + std::to_string(i);
    // The counts are captured by value, so a slot page opened from here lists copy targets for the
    // mission this page was built from.
    page->push_back(CheatElement([label] { return label; },
                                 [&w, i, allies, slots, label] { w.PushNewCheats(GetSelectHeroes(w, i, allies, slots), label); }));
  }
  return page;
}

// --- one slot ---

CheatList PrecombatCheats::GetSelectHeroes(LobbyCheatsWindow& w, int32_t index, int32_t allyHeroesCount,
                                           int32_t heroesCount) {
  // The handlers carry only the slot index and read the preferences when they run. The values can
  // therefore change on a deeper page without this one holding an outdated copy.
  CheatList page = PagesNew();
  page->push_back(CheatElement(
      [index] { return "Hero [" + std::to_string(GetHeroID(index)) + "]" + GetHeroName(index).value_or(""); },
      [&w, index] { w.PushNewCheats(GetHeroes(w, index), "Hero"); }));
  page->push_back(CheatElement([index] { return "Hero grade " + std::to_string(GetHeroGrade(index)); },
                               [&w, index] { w.PushNewCheats(GetHeroGrades(w, index), "Hero grade"); }));
  page->push_back(CheatElement([index] { return "Hero level " + std::to_string(GetHeroLevel(index)); },
                               [&w, index] { w.PushNewCheats(GetHeroLevels(w, index), "Hero level"); }));
  page->push_back(CheatElement("Equipment", [&w, index] { w.PushNewCheats(GetEquipmentTypeList(w, index), "Equipment"); }));
  page->push_back(CheatElement([index] { return "Hero hp penalty " + PagesFormatted(GetHeroHpPenalty(index), "0.00"); },
                               [&w, index] { w.PushNewCheats(GetHeroHps(w, index), "Hero hp penalty"); }));
  page->push_back(CheatElement(
      [index] {
        // No stored skin is different from skin 0: the first leaves the label blank after "Hero
        // skin ", the second shows "0".
        const std::optional<int16_t> skin = GetHeroSkinID(index);
        return "Hero skin " + (skin ? std::to_string(*skin) : std::string());
      },
      [&w, index] { w.PushNewCheats(GetHeroSkins(w, index), "Hero skin"); }));
  page->push_back(CheatElement("Rune perks", [&w, index] {
    w.PushNewCheats(GetRunePerks(w, index, RUNE_PERKS_COUNT), "Rune perks");
  }));
  page->push_back(CheatElement(RPG_STATS_SETUP_NAME, [&w, index] {
    w.PushNewCheats(GetAdditionalStatsSetup(w, index), RPG_STATS_SETUP_NAME);
  }));
  page->push_back(CheatElement("Set Default for Hero", [&w, index] { SetDefaultHero(w, index); }));
  // Offers the other slots on both sides as targets and skips the slot itself. For index 1 with 2
  // allies out of 3 heroes this gives "Copy to 'AllyHero 0'" and "Copy to 'EnemyHero 2'". Copying
  // leaves the page open, so several targets can be filled in a row.
  for (int32_t j = 0; j < heroesCount; ++j) {
    if (j == index) continue;
    const std::string label =
        "Copy to '" + std::string(j < allyHeroesCount ? "Ally" : "Enemy") + "Hero " + std::to_string(j) + "'";
    page->push_back(CheatElement(label, [index, j] { CopyHero(index, j); }));
  }
  return page;
}

// Resets the slot around the hero it already has: the hero id is kept, as are rune perks and extra
// stats.
void PrecombatCheats::SetDefaultHero(LobbyCheatsWindow& w, int32_t index) {
  const Yal::HeroItemDescription* hero = PagesHeroOf(index);
  const Yal::ItemsDescriptions* items = PagesItems();
  // Checked before the first write, so a slot with no known hero is left entirely as it was and
  // the page stays open.
  if (hero == nullptr || items == nullptr) return;
  SetHeroGrade(index, 1);
  SetHeroLevel(index, 1);
  SetHeroHpPenalty(index, 0.0f);
  SetHeroSkinID(index, 0);
  for (const auto& [typeId, type] : items->EquipmentTypes) {
    if (type == nullptr) continue;
    const std::string tag = PagesTagOf(*type);
    for (const auto& [itemId, item] : items->Equipments) {
      // Candidates must be of this equipment type and have rarity id 1.
      if (item == nullptr || item->EquipmentTypeDescId != type->Id || item->EquipmentRarityDescId != 1) continue;
      // The first candidate the hero can equip wins, in the order the container yields them, and
      // the break ends the search for this type. If there is none, the stored item id isn't
      // touched.
      if (!ArvMeta::HeroItemsExtensions::CanEquip(*hero, *item, false)) continue;
      SetEquipment(index, EQUIPMENT_ID, tag, item->Id);
      break;
    }
    // Runs for each type whether or not an item was found above.
    SetEquipment(index, EQUIPMENT_GRADE, tag, 1);
    SetEquipment(index, EQUIPMENT_LEVEL, tag, 1);
  }
  w.PopOldCheats();
}

// Overwrites the target slot value by value through the same getters and setters the pages use.
// Rune perks and extra stats are not part of the copy.
void PrecombatCheats::CopyHero(int32_t from, int32_t to) {
  SetHeroID(to, GetHeroID(from));
  SetHeroGrade(to, GetHeroGrade(from));
  SetHeroLevel(to, GetHeroLevel(from));
  SetHeroHpPenalty(to, GetHeroHpPenalty(from));
  // A source without a stored skin is written to the target as skin 0.
  SetHeroSkinID(to, GetHeroSkinID(from).value_or(int16_t(0)));
  const Yal::ItemsDescriptions* items = PagesItems();
  // The equipment tags come from the item data. Without it the hero values above are already
  // copied and the target's equipment stays as it was.
  if (items == nullptr) return;
  for (const auto& [typeId, type] : items->EquipmentTypes) {
    if (type == nullptr) continue;
    const std::string tag = PagesTagOf(*type);
    // Three stored values per type tag: item, grade and level. They are copied unclamped, since
    // item and hero move together with them.
    for (const char* sort : {EQUIPMENT_ID, EQUIPMENT_GRADE, EQUIPMENT_LEVEL}) {
      SetEquipment(to, sort, tag, GetEquipment(from, sort, tag));
    }
  }
}

CheatList PrecombatCheats::GetHeroes(LobbyCheatsWindow& w, int32_t index) {
  CheatList page = PagesNew();
  const Yal::ItemsDescriptions* items = PagesItems();
  if (items == nullptr) return page;
  for (const auto& [id, hero] : items->Heroes) {
    if (hero == nullptr) continue;
    // The label shows HeroDescId, but Id is what gets stored, as PagesHeroOf looks heroes up by
    // the stored value. The two numbers may differ on screen.
    const int16_t heroId = hero->Id;
    page->push_back(CheatElement("[" + std::to_string(hero->HeroDescId) + "]" + hero->Name().value_or(""),
                                 [&w, index, heroId] {
                                   // The id has to be stored first, because PagesHeroOf on the
                                   // next line finds the hero through it. Grade and level left
                                   // from the previous hero are then fitted to the new one: a
                                   // stored level of 40 becomes 29 for a hero with 30 levels.
                                   SetHeroID(index, heroId);
                                   if (const Yal::HeroItemDescription* chosen = PagesHeroOf(index)) {
                                     SetHeroGrade(index, PagesAdjusted(GetHeroGrade(index), chosen->Grades().size()));
                                     SetHeroLevel(index, PagesAdjusted(GetHeroLevel(index), chosen->Levels().size()));
                                   }
                                   w.PopOldCheats();
                                 }));
  }
  return page;
}

// The choices depend on the hero currently stored for the slot, so an unknown hero gives an empty
// page. Index 0 is offered here too, although PagesAdjusted steps over it for a newly chosen hero
// with several grades.
CheatList PrecombatCheats::GetHeroGrades(LobbyCheatsWindow& w, int32_t index) {
  const Yal::HeroItemDescription* hero = PagesHeroOf(index);
  if (hero == nullptr) return PagesNew();
  return PagesIndexPage(w, hero->Grades().size(), [index](int16_t v) { SetHeroGrade(index, v); });
}

CheatList PrecombatCheats::GetHeroLevels(LobbyCheatsWindow& w, int32_t index) {
  const Yal::HeroItemDescription* hero = PagesHeroOf(index);
  if (hero == nullptr) return PagesNew();
  return PagesIndexPage(w, hero->Levels().size(), [index](int16_t v) { SetHeroLevel(index, v); });
}

CheatList PrecombatCheats::GetHeroSkins(LobbyCheatsWindow& w, int32_t index) {
  CheatList page = PagesNew();
  const Yal::HeroItemDescription* hero = PagesHeroOf(index);
  if (hero == nullptr) return page;
  // Skins are stored by description id, not by position in the list, which is why PagesIndexPage
  // isn't used here.
  for (const int16_t skin : hero->HeroesSkinsDescIds) {
    page->push_back(CheatElement(std::to_string(skin), [&w, index, skin] {
      SetHeroSkinID(index, skin);
      w.PopOldCheats();
    }));
  }
  return page;
}

CheatList PrecombatCheats::GetHeroHps(LobbyCheatsWindow& w, int32_t index) {
  CheatList page = PagesNew();
  // These steps are exact in binary floating point, so the two-decimal labels show just what is
  // stored.
  for (const float penalty : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
    page->push_back(CheatElement(PagesFormatted(penalty, "0.00"), [&w, index, penalty] {
      SetHeroHpPenalty(index, penalty);
      w.PopOldCheats();
    }));
  }
  return page;
}

// --- equipment ---

CheatList PrecombatCheats::GetEquipmentTypeList(LobbyCheatsWindow& w, int32_t index) {
  CheatList page = PagesNew();
  const Yal::ItemsDescriptions* items = PagesItems();
  if (items == nullptr) return page;
  for (const auto& [id, type] : items->EquipmentTypes) {
    if (type == nullptr) continue;
    // The handler captures this plain pointer because the loop's own binding is gone once the pass
    // ends. It points into the item data, which must outlive the page.
    const EquipmentType* t = type;
    page->push_back(CheatElement(PagesTagOf(*t), [&w, index, t] { w.PushNewCheats(GetEquipmentMap(w, index, *t), PagesTagOf(*t)); }));
  }
  return page;
}

CheatList PrecombatCheats::GetEquipmentMap(LobbyCheatsWindow& w, int32_t index, const EquipmentType& type) {
  CheatList page = PagesNew();
  // The address is kept in handlers that run after this call returns, so `type` must be a lasting
  // object from the item data and never a temporary. The tag is copied as a string and carries no
  // such condition.
  const EquipmentType* t = &type;
  const std::string tag = PagesTagOf(type);
  page->push_back(CheatElement(
      [index, tag] {
        return "Equipment [" + std::to_string(GetEquipment(index, EQUIPMENT_ID, tag)) + "]" +
               GetEquipmentName(index, tag).value_or("");
      },
      [&w, index, t] { w.PushNewCheats(GetEquipmentList(w, index, *t), "Equipment"); }));
  page->push_back(CheatElement([index, tag] { return "Equipment grade " + std::to_string(GetEquipment(index, EQUIPMENT_GRADE, tag)); },
                               [&w, index, t] { w.PushNewCheats(GetEquipmentGrades(w, index, *t), "Equipment grade"); }));
  page->push_back(CheatElement([index, tag] { return "Equipment level " + std::to_string(GetEquipment(index, EQUIPMENT_LEVEL, tag)); },
                               [&w, index, t] { w.PushNewCheats(GetEquipmentLevels(w, index, *t), "Equipment level"); }));
  return page;
}

CheatList PrecombatCheats::GetEquipmentList(LobbyCheatsWindow& w, int32_t index, const EquipmentType& type) {
  CheatList page = PagesNew();
  const std::string tag = PagesTagOf(type);
  // Added before the item data is checked, so a slot can be emptied even when no items can be
  // listed.
  page->push_back(CheatElement("Clear slot", [&w, index, tag] {
    ClearEquipment(index, tag);
    w.PopOldCheats();
  }));
  const Yal::ItemsDescriptions* items = PagesItems();
  if (items == nullptr) return page;
  const Yal::HeroItemDescription* hero = PagesHeroOf(index);
  // The class filter applies only when the hero is known and names at least one class. Otherwise
  // all equipment of this type is listed.
  const bool byClass = hero != nullptr && !hero->HeroClassDescIds.empty();
  // Walks the general item collection, so the cast picks out the equipment. It gives null for
  // other kinds of item and for null entries alike, and one test drops both.
  for (const auto& [id, item] : items->Items) {
    const auto* equipment = dynamic_cast<const Yal::EquipmentItemDescription*>(item);
    if (equipment == nullptr || equipment->EquipmentTypeDescId != type.Id) continue;
    if (byClass && std::find(hero->HeroClassDescIds.begin(), hero->HeroClassDescIds.end(), equipment->HeroClassDescId) ==
                       hero->HeroClassDescIds.end()) {
      continue;
    }
    const int16_t itemId = equipment->Id;
    page->push_back(CheatElement("[" + std::to_string(itemId) + "]" + equipment->Name().value_or(""),
                                 [&w, index, tag, itemId] {
                                   // Same order as when choosing a hero: the id is stored first,
                                   // because PagesEquipmentOf reads it back, and then the old
                                   // grade and level are fitted to the new item's counts.
                                   SetEquipment(index, EQUIPMENT_ID, tag, itemId);
                                   if (const Yal::EquipmentItemDescription* chosen = PagesEquipmentOf(index, tag)) {
                                     SetEquipment(index, EQUIPMENT_GRADE, tag,
                                                  PagesAdjusted(GetEquipment(index, EQUIPMENT_GRADE, tag), chosen->Grades().size()));
                                     SetEquipment(index, EQUIPMENT_LEVEL, tag,
                                                  PagesAdjusted(GetEquipment(index, EQUIPMENT_LEVEL, tag), chosen->Levels().size()));
                                   }
                                   w.PopOldCheats();
                                 }));
  }
  return page;
}

CheatList PrecombatCheats::GetEquipmentGrades(LobbyCheatsWindow& w, int32_t index, const EquipmentType& type) {
  const std::string tag = PagesTagOf(type);
  // Grades belong to the stored item and not to the type, so an item must be chosen before this
  // page has entries.
  const Yal::EquipmentItemDescription* item = PagesEquipmentOf(index, tag);
  if (item == nullptr) return PagesNew();
  return PagesIndexPage(w, item->Grades().size(), [index, tag](int16_t v) { SetEquipment(index, EQUIPMENT_GRADE, tag, v); });
}

CheatList PrecombatCheats::GetEquipmentLevels(LobbyCheatsWindow& w, int32_t index, const EquipmentType& type) {
  const std::string tag = PagesTagOf(type);
  const Yal::EquipmentItemDescription* item = PagesEquipmentOf(index, tag);
  if (item == nullptr) return PagesNew();
  return PagesIndexPage(w, item->Levels().size(), [index, tag](int16_t v) { SetEquipment(index, EQUIPMENT_LEVEL, tag, v); });
}

// --- rune perks ---

CheatList PrecombatCheats::GetRunePerks(LobbyCheatsWindow& w, int32_t index, int32_t slots) {
  CheatList page = PagesNew();
  page->push_back(CheatElement("Clear", [&w, index, slots] {
    // Id and grade are cleared together in all slots, so no grade remains without its perk.
    for (int32_t s = 0; s < slots; ++s) {
      SetRunePerksID(index, s, -1);
      SetRunePerksGrade(index, s, -1);
    }
    // Replaces the page with a newly built one at the same depth: the pop removes the current
    // page, the push puts its successor in its place.
    w.PopOldCheats();
    w.PushNewCheats(GetRunePerks(w, index, slots), "Rune perks");
  }));
  for (int32_t s = 0; s < slots; ++s) {
    // Both parts are optional on their own. A filled slot reads "Slot0 id:12, grade: (2)", an
    // empty one "Slot0 id:(None), grade: (-)".
    auto label = [index, s] {
      const std::optional<int16_t> id = GetRunePerksID(index, s);
      const std::optional<int16_t> grade = GetRunePerksGrade(index, s);
      return "Slot" + std::to_string(s) + " id:" + (id ? std::to_string(*id) : std::string("(None)")) + ", grade:" +
             (grade ? " (" + std::to_string(*grade) + ")" : std::string(" (-)"));
    };
    page->push_back(CheatElement(label, [&w, index, slots, s] {
      // The perk list is built when the slot is clicked, and without item data it is pushed empty.
      CheatList perks = PagesNew();
      if (const Yal::ItemsDescriptions* items = PagesItems()) {
        for (const auto& [id, perk] : items->RunesPerks) {
          if (perk == nullptr) continue;
          const int16_t perkId = perk->Id;
          const size_t grades = perk->Grades.size();
          perks->push_back(CheatElement(perk->Name + " " + std::to_string(perkId), [&w, index, slots, s, perkId, grades] {
            // The perk is stored as soon as it is picked, before a grade is chosen. The grade is
            // written only by the page opened next, so going back from there keeps the new perk
            // with the grade stored earlier.
            SetRunePerksID(index, s, perkId);
            CheatList gradePage = PagesNew();
            for (size_t g = 0; g < grades && g <= size_t(INT16_MAX); ++g) {
              const int16_t grade = int16_t(g);
              gradePage->push_back(CheatElement("Grade " + std::to_string(g), [&w, index, slots, s, grade] {
                SetRunePerksGrade(index, s, grade);
                // Three pages lie above the slot's page at this point: the grades, the runes and
                // the perk overview. All three go, and a new overview is pushed in place of the
                // old one.
                for (int32_t i = 0; i < 3; ++i) w.PopOldCheats();
                w.PushNewCheats(GetRunePerks(w, index, slots), "Rune perks");
              }));
            }
            w.PushNewCheats(gradePage, "Rune Grade");
          }));
        }
      }
      w.PushNewCheats(perks, "Rune");
    }));
  }
  return page;
}

// --- extra stats ---

CheatList PrecombatCheats::GetAdditionalStatsSetup(LobbyCheatsWindow& w, int32_t index) {
  CheatList page = PagesNew();
  page->push_back(CheatElement([index] { return std::string("Override stats, ") + (GetStatsOverride(index) ? "On" : "Off"); },
                               [&w, index] {
                                 // Flips the stored flag, then swaps this page for a rebuilt one
                                 // so that the On/Off label follows.
                                 SetStatsOverride(index, !GetStatsOverride(index));
                                 w.PopOldCheats();
                                 w.PushNewCheats(GetAdditionalStatsSetup(w, index), RPG_STATS_SETUP_NAME);
                               }));
  page->push_back(CheatElement(RPG_STATS_NAME, [&w, index] {
    w.PushNewCheats(GetAdditionalStats(w, index, RPG_STATS_COUNT), RPG_STATS_NAME);
  }));
  return page;
}

CheatList PrecombatCheats::GetAdditionalStats(LobbyCheatsWindow& w, int32_t index, int32_t slots) {
  CheatList page = PagesNew();
  // Empties all slots: parameter -1 and value 0 are written together, the same pair the
  // single-slot Clear uses. The list itself is the only page to replace, hence level 1.
  page->push_back(CheatElement("Clear", [&w, index, slots] {
    for (int32_t s = 0; s < slots; ++s) {
      SetStatParam(index, s, -1);
      SetStatParamValue(index, s, 0.0f);
    }
    ReinitStats(w, index, slots, 1);
  }));
  for (int32_t s = 0; s < slots; ++s) {
    auto label = [index, s] {
      const std::optional<int16_t> parameter = GetStatParam(index, s);
      // A slot without a parameter reads just "None". A stored parameter whose id has no known
      // name reads "None" followed by a comma and its value, so the two cases can be told apart.
      if (!parameter) return std::string("None");
      const auto names = PagesStatNames();
      const auto name = names.find(*parameter);
      return (name != names.end() ? name->second : std::string("None")) + ", " +
             PagesFormatted(GetStatParamValue(index, s), "");
    };
    page->push_back(CheatElement(label, [&w, index, slots, s] {
      CheatList stats = PagesNew();
      stats->push_back(CheatElement("Clear", [&w, index, slots, s] {
        SetStatParam(index, s, -1);
        SetStatParamValue(index, s, 0.0f);
        // Level 2 here: this "Stats" page and the list beneath it both have to go.
        ReinitStats(w, index, slots, 2);
      }));
      const std::optional<int16_t> parameter = GetStatParam(index, s);
      // Parameter names are offered only while the slot is free. To change the parameter of a
      // filled slot it must be cleared first; clicking such a slot leads straight to editing its
      // value.
      if (!parameter) {
        for (const auto& [id, name] : PagesStatNames()) {
          const int16_t paramId = id;
          stats->push_back(CheatElement(name, [&w, index, slots, s, paramId] {
            EditStatValue(w, index, slots, s, 2, paramId, 0.0f, false);
          }));
        }
      }
      // Pushed before the input field opens, so that both ways into EditStatValue find the same
      // two pages on top and can pass level 2.
      w.PushNewCheats(stats, "Stats");
      if (parameter) EditStatValue(w, index, slots, s, 2, *parameter, GetStatParamValue(index, s), false);
    }));
  }
  return page;
}

// Asks for a number and stores parameter and value together once it parses. Until then nothing is
// written, so picking a parameter for a free slot and entering bad text leaves the slot free.
// `level` is the number of pages ReinitStats must remove afterwards.
void PrecombatCheats::EditStatValue(LobbyCheatsWindow& w, int32_t index, int32_t slots, int32_t slot, int32_t level,
                                    int16_t paramId, float stsValue, bool reinitOnClose) {
  w.ShowInputField(
      [&w, index, slots, slot, level, paramId](const std::string& text) {
        float value = 0.0f;
        if (Shared::Numeric::TryParseFloat(text, value)) {
          SetStatParam(index, slot, paramId);
          SetStatParamValue(index, slot, value);
        } else {
          Shared::Log::e("Stat value '{0}' is not a number; slot {1} kept", text, slot);
        }
        // Runs after bad input as well, so the user lands on the rebuilt list either way.
        ReinitStats(w, index, slots, level);
      },
      PagesFormatted(stsValue, ""),
      [&w, index, slots, level, reinitOnClose] {
        // When the flag is false, closing the field leaves the pages beneath as they are.
        if (reinitOnClose) ReinitStats(w, index, slots, level);
      });
}

// Removes `level` pages and pushes a newly built stats list. `level` must count the old list
// itself: 1 when called from the list, 2 from the page above it. One too few would leave the old
// list under the new one, one too many would drop the set-up page.
void PrecombatCheats::ReinitStats(LobbyCheatsWindow& w, int32_t index, int32_t slots, int32_t level) {
  for (int32_t i = 0; i < level; ++i) w.PopOldCheats();
  w.PushNewCheats(GetAdditionalStats(w, index, slots), RPG_STATS_NAME);
}

}  // namespace Devtools::BattleTests
