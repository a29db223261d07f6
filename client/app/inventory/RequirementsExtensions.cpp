/*
 * Decides whether requirements hold for a given item or for the player's inventory, and explains a
 * failure to the player. The public checks read the inventory and hand it to Evaluate, which picks
 * the test by the requirement's kind; list entries first try the shorter route in MetQuietly. And,
 * Or and Not requirements call back into Check for their children. A list check with alerts tests
 * quietly first and speaks afterwards, so one check of a list does not raise an alert for each
 * failed entry. No results are kept between calls, so each check sees the inventory as it is then.
 */
#include "client/app/inventory/RequirementsExtensions.h"

#include <algorithm>
#include <typeinfo>

#include "client/app/core/CoreLoopData.h"
#include "client/app/inventory/RulesData.h"
#include "client/app/hooks/MetaScreens.h"
#include "client/app/hooks/MetaWindows.h"
#include "client/app/hooks/Texts.h"
#include "client/app/inventory/HeroItemsExtensions.h"
#include "client/app/inventory/ItemsExtensions.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/app/inventory/StoryMissionsBuildingExtensions.h"
#include "log/Log.h"
#include "meta/database/ItemsConstants.h"
#include "meta/items/ItemLevels.h"

namespace ArvMeta {

namespace Yal = Shared::CommonData::Yal;
using Client::Hooks::Localize;
using Client::Hooks::ReplaceArgument;
using RequirementType = Yal::Requirement::RequirementType;

namespace {

// The position in the list is the argument number: the first value replaces argument 0, the second
// argument 1. Callers must keep the order the localized texts expect.
std::string Fill(std::string text, std::initializer_list<std::string> values) {
  int32_t index = 0;
  for (const std::string& value : values) text = ReplaceArgument(std::move(text), index++, value);
  return text;
}

void Alert(const std::string& title, const std::string& text) {
  Client::Hooks::MetaScreens().ShowAlert(title, text, Localize("button/ok"));
}

// The bank dialog of the two main currencies: tab 1 for soft, 0 for hard.
void BankDialog(const std::string& title, const std::string& text, int16_t currency) {
  Client::Hooks::DialogRequest dialog;
  dialog.Title = title;
  dialog.Text = text;
  dialog.ConfirmCaption = Localize("button/shop");
  dialog.CancelCaption = Localize("button/cancel");
  const int32_t tab = currency == Yal::ItemsConstants::ItemDescriptionId::Currency::Soft ? 1 : 0;
  // The tab is captured by value because the button may be pressed after this function has
  // returned.
  dialog.OnConfirm = [tab] { Client::Hooks::StoreWindows().OpenBank(tab); };
  Client::Hooks::MetaScreens().ShowDialog(dialog);
}

// A linear walk over Items that skips null entries. The pointer still belongs to the inventory.
// Both the existence and the active checks go through here.
const Inventory::Item* FirstInItems(const PlayerInventory* inventory, int16_t descId) {
  if (inventory == nullptr) return nullptr;
  for (const auto& [id, item] : inventory->Items) {
    if (item && item->DescId == descId) return item.get();
  }
  return nullptr;
}

// No inventory is treated like an item that is not owned, so callers have a single null case to
// handle.
const Inventory::Item* FirstOwned(const PlayerInventory* inventory, int16_t descId) {
  return inventory != nullptr ? inventory->TryGetFirstItem(descId) : nullptr;
}

// Reads the inventory itself, for the alerts and texts, which are not handed one.
const Inventory::Item* FirstOwned(int16_t descId) { return FirstOwned(RulesInventory(), descId); }

// No value is not the same as grade 0: the checks treat it as not met whatever the operation, and
// the texts show it as a dash.
std::optional<int32_t> GradeOf(const Inventory::Item* item) {
  // Heroes are what grade rows ask about; their kind is their class, so
  // they need no cast through the interfaces.
  if (item != nullptr && item->ItemDescType() == Shared::CommonData::ItemType::HeroId) {
    // The static cast holds only as long as the HeroId kind is reported by HeroItem objects alone.
    return static_cast<const Inventory::HeroItem*>(item)->Grade();
  }
  // A null item also ends up here; a dynamic_cast of null gives null, so the result is no grade.
  if (const auto* graded = dynamic_cast<const Yal::IWithGrade*>(item)) return graded->Grade();
  return std::nullopt;
}

// As with grades, an item without a level, or no item at all, gives no value rather than 0.
std::optional<int32_t> LevelOf(const Inventory::Item* item) {
  if (const auto* levelled = dynamic_cast<const Yal::IWithLevel*>(item)) return levelled->Level();
  return std::nullopt;
}

std::string ValueText(std::optional<int32_t> value) { return value ? std::to_string(*value) : "-"; }

// Prefers the description the item carries; the id alone still gives a name when the player owns
// no such item.
std::string NameOfItem(const Inventory::Item* item, int16_t fallbackId) {
  if (item != nullptr && item->itemDescription != nullptr) return ItemsExtensions::GetLocalizedName(*item->itemDescription);
  return ItemsExtensions::GetLocalizedName(fallbackId);
}

// --- alerts ---

[[gnu::cold, gnu::noinline]] void ShowItemAlert(int16_t itemDescId) {
  // Heroes have their own wording. The table hands out a pointer to its slot, so both the slot and
  // the description in it are checked; an id that is not found gets the general item wording.
  const Yal::ItemsDescriptions* db = RulesDatabase();
  const Shared::CommonData::ItemBaseDescription* const* description =
      db != nullptr ? db->Items.TryGet(itemDescId) : nullptr;
  const bool hero = description != nullptr && *description != nullptr &&
                    (*description)->ItemDescType() == Shared::CommonData::ItemType::HeroId;
  const std::string name = ItemsExtensions::GetLocalizedName(itemDescId);
  if (hero) {
    Alert(Fill(Localize("window/task_item_requirement_header"), {name}),
          Fill(Localize("window/task_item_requirement_text"), {name}));
  } else {
    Alert(Fill(Localize("window/item_requirement_header"), {name}), Fill(Localize("window/item_requirement_text"), {name}));
  }
}

std::string HeroClassName(int16_t classId) {
  const Yal::ItemsDescriptions* db = RulesDatabase();
  const Yal::HeroClassDescription* const* heroClass = db != nullptr ? db->HeroClasses.TryGet(classId) : nullptr;
  // The alert still has to name something, so an unknown class is logged and shown by its number.
  if (heroClass == nullptr || *heroClass == nullptr) {
    Shared::Log::e("RequirementsExtensions: hero class {0} is not in the item database", classId);
    return std::to_string(classId);
  }
  return HeroClassesExtensions::GetLocalizedName(**heroClass);
}

[[gnu::cold, gnu::noinline]] void ShowCountAlert(int16_t itemDescId, int32_t required, int32_t owned) {
  const std::string name = ItemsExtensions::GetLocalizedName(itemDescId);
  // The header takes name, required and owned; the text also takes the shortfall as argument 3.
  // For 10 required and 4 owned, the text gets 10, 4 and 6.
  const std::string title =
      Fill(Localize("window/item_count_requirement_header"), {name, std::to_string(required), std::to_string(owned)});
  const std::string text = Fill(Localize("window/item_count_requirement_text"),
                                {name, std::to_string(required), std::to_string(owned), std::to_string(required - owned)});
  // Only these two currencies lead to the bank. Any other item gets the plain alert, which has no
  // way to the shop.
  if (itemDescId == Yal::ItemsConstants::ItemDescriptionId::Currency::Soft ||
      itemDescId == Yal::ItemsConstants::ItemDescriptionId::Currency::Hard) {
    BankDialog(title, text, itemDescId);
    return;
  }
  Alert(title, text);
}

// Fills name, required value and current value, in this order. Levels use it as well as grades, so
// their texts must share the same argument positions.
std::string GradeText(const std::string& key, const std::string& name, int32_t required, std::optional<int32_t> current) {
  return Fill(Localize(key), {name, std::to_string(required), ValueText(current)});
}

// Player variant: a core building offers the way to it outside a tutorial.
[[gnu::cold, gnu::noinline]] void ShowPlayerGradeAlert(int16_t itemDescId, int32_t required) {
  const Inventory::Item* owned = FirstOwned(itemDescId);
  const std::string name = NameOfItem(owned, itemDescId);
  const std::optional<int32_t> current = GradeOf(owned);
  const std::string title = GradeText("window/item_grade_requirement_header", name, required, current);
  const std::string text = GradeText("window/item_grade_requirement_text", name, required, current);
  const Inventory::Item* known = owned;
  const Shared::CommonData::ItemBaseDescription* description = known != nullptr ? known->itemDescription : nullptr;
  // The kind of item is needed below to recognise a core building, so an item without its own
  // description is looked up in the database.
  if (description == nullptr) {
    const Yal::ItemsDescriptions* db = RulesDatabase();
    const Shared::CommonData::ItemBaseDescription* const* found = db != nullptr ? db->Items.TryGet(itemDescId) : nullptr;
    if (found != nullptr) description = *found;
  }
  if (!Client::Hooks::WindowStack().IsTutorialRunning() && description != nullptr &&
      description->ItemDescType() == Shared::CommonData::ItemType::CoreBuildingId) {
    Client::Hooks::DialogRequest dialog;
    dialog.Title = title;
    dialog.Text = text;
    dialog.ConfirmCaption = Localize("button/go_to");
    dialog.CancelCaption = Localize("button/ok");
    // Only the id goes into the callback, so it does not depend on the description still being
    // there when the button is pressed.
    const int16_t buildingId = description->Id;
    dialog.OnConfirm = [buildingId] { Client::Hooks::WindowStack().GoToBaseBuilding(buildingId); };
    Client::Hooks::MetaScreens().ShowDialog(dialog);
    return;
  }
  Alert(title, text);
}

[[gnu::cold, gnu::noinline]] void ShowPlayerLevelAlert(int16_t itemDescId, int32_t required) {
  // The level counterpart of the grade alert, with a plain alert for each kind of item, core
  // buildings included.
  const Inventory::Item* owned = FirstOwned(itemDescId);
  const std::string name = NameOfItem(owned, itemDescId);
  const std::optional<int32_t> current = LevelOf(owned);
  Alert(GradeText("window/item_level_requirement_header", name, required, current),
        GradeText("window/item_level_requirement_text", name, required, current));
}

// The item under test may be null and there is no id to fall back on, so the name becomes a dash.
std::string ItemVariantName(const Inventory::Item* item) {
  return item != nullptr && item->itemDescription != nullptr ? ItemsExtensions::GetLocalizedName(*item->itemDescription)
                                                             : "-";
}

// --- the kinds ---
// The alerts are off the checks' path: a list of met requirements is what
// every screen row checks, each frame it redraws.
[[gnu::cold, gnu::noinline]] void ShowHeroClassAlert(int16_t heroClassDescId) {
  const std::string name = HeroClassName(heroClassDescId);
  Alert(Fill(Localize("window/hero_class_requirement_header"), {name}),
        Fill(Localize("window/hero_class_requirement_text"), {name}));
}

// `keyStem` + "_header" and "_text".
[[gnu::cold, gnu::noinline]] void ShowItemValueAlert(const std::string& keyStem, const Inventory::Item* item,
                                                     int32_t required, std::optional<int32_t> current) {
  // The stem selects both texts: "window/item_grade_requirement" leads to
  // "window/item_grade_requirement_header" and "window/item_grade_requirement_text".
  const std::string name = ItemVariantName(item);
  Alert(GradeText(keyStem + "_header", name, required, current), GradeText(keyStem + "_text", name, required, current));
}


// One matching class among those the hero's description lists is enough. Null, an item that is not
// a hero and a hero without a description all fail.
bool CheckHeroClassItemRequirement(const Yal::HeroClassItemRequirement& r, const Inventory::Item* item, bool alert) {
  const auto* hero = dynamic_cast<const Inventory::HeroItem*>(item);
  bool met = false;
  if (hero != nullptr && hero->heroItemDescription != nullptr) {
    const std::vector<int16_t>& classes = hero->heroItemDescription->HeroClassDescIds;
    met = std::find(classes.begin(), classes.end(), r.HeroClassDescId) != classes.end();
  }
  if (!met && alert) ShowHeroClassAlert(r.HeroClassDescId);
  return met;
}

// Compares the description id of the one item under test; what else the player owns plays no part.
bool CheckItemDescItemRequirement(const Yal::ItemDescItemRequirement& r, const Inventory::Item* item, bool alert) {
  const bool met = item != nullptr && item->DescId == r.ItemDescId;
  if (!met && alert) ShowItemAlert(r.ItemDescId);
  return met;
}

bool CheckItemGradeItemRequirement(const Yal::ItemGradeItemRequirement& r, const Inventory::Item* item, bool alert) {
  const std::optional<int32_t> grade = GradeOf(item);
  // The grade must exist before it is compared. An item that has none fails, and the alert then
  // shows a dash as its current grade.
  const bool met = grade && RequirementsExtensions::CheckValue(r.Operation, r.Grade, *grade);
  if (!met && alert) ShowItemValueAlert("window/item_grade_requirement", item, r.Grade, grade);
  return met;
}

bool CheckItemLevelItemRequirement(const Yal::ItemLevelItemRequirement& r, const Inventory::Item* item, bool alert) {
  const std::optional<int32_t> level = LevelOf(item);
  // The same rule as for grades: no level means not met, whatever the operation.
  const bool met = level && RequirementsExtensions::CheckValue(r.Operation, r.Level, *level);
  if (!met && alert) ShowItemValueAlert("window/item_level_requirement", item, r.Level, level);
  return met;
}

[[gnu::cold, gnu::noinline]] void ShowAlwaysFalseAlert(const Yal::AlwaysFalsePlayerRequirement& r) {
  // The record's own texts are used either way: a window with title, text and button, or a brief
  // message that carries the text alone.
  if (r.ShowAlertWindow) {
    Client::Hooks::MetaScreens().ShowAlert(Localize(r.Title), Localize(r.Text), Localize(r.Button));
  } else {
    Client::Hooks::MetaScreens().ShowInfoMessage(Localize(r.Text));
  }
}

bool CheckAlwaysFalsePlayerRequirement(const Yal::AlwaysFalsePlayerRequirement& r, bool alert) {
  if (alert) ShowAlwaysFalseAlert(r);
  return false;
}

bool CheckItemGradePlayerRequirement(const Yal::ItemGradePlayerRequirement& r, const PlayerInventory* inventory,
                                     bool alert) {
  // Heroes are what grade rows ask about: their index first, with no
  // description look-up and no cast.
  if (inventory == nullptr) return false;
  // Holds the grade from either route, so heroes and other items share the comparison below.
  std::optional<int32_t> grade;
  if (const Inventory::HeroItem* hero = inventory->FirstHero(r.ItemDescId)) {
    grade = hero->Grade();
  } else {
    const Inventory::Item* owned = inventory->TryGetFirstItem(r.ItemDescId);
    // Absence is decided before the operation is looked at, so a rule that would accept a low
    // grade is not met by owning nothing.
    if (owned == nullptr) return false;
    grade = GradeOf(owned);
  }
  const bool met = grade && RequirementsExtensions::CheckValue(r.Operation, r.Grade, *grade);
  if (!met && alert) ShowPlayerGradeAlert(r.ItemDescId, r.Grade);
  return met;
}

bool CheckItemLevelPlayerRequirement(const Yal::ItemLevelPlayerRequirement& r, const PlayerInventory* inventory,
                                     bool alert) {
  const Inventory::Item* owned = FirstOwned(inventory, r.ItemDescId);
  // Not owning the item fails here for each operation, as in the grade check.
  if (owned == nullptr) return false;
  const std::optional<int32_t> level = LevelOf(owned);
  const bool met = level && RequirementsExtensions::CheckValue(r.Operation, r.Level, *level);
  if (!met && alert) ShowPlayerLevelAlert(r.ItemDescId, r.Level);
  return met;
}

bool CheckItemsCountPlayerRequirement(const Yal::ItemsCountPlayerRequirement& r, const PlayerInventory* inventory,
                                      bool alert) {
  // Unlike grades and levels, absence is a real value here: owning nothing is a count of 0 and is
  // compared as such, so an operation that accepts 0 is met.
  const int32_t owned = inventory != nullptr ? inventory->GetItemsCount(r.ItemDescId, 0) : 0;
  const bool met = RequirementsExtensions::CheckValue(r.Operation, r.Count, owned);
  if (!met && alert) ShowCountAlert(r.ItemDescId, r.Count, owned);
  return met;
}

bool CheckItemStagePlayerRequirement(const Yal::ItemStagePlayerRequirement& r, const PlayerInventory* inventory) {
  // An item that is not owned, or one without stages, gives null and fails. The function takes no
  // alert flag, so this kind fails quietly.
  const auto* staged = dynamic_cast<const Yal::IWithStage*>(FirstOwned(inventory, r.ItemDescId));
  return staged != nullptr && RequirementsExtensions::CheckValue(r.Operation, r.Stage, staged->StageId());
}

bool CheckMaxHeroLevelRequirement(const Yal::MaxHeroLevelRequirement& r, const PlayerInventory* inventory,
                                  bool alert) {
  // Starts from 0, which is also the value compared when there are no heroes. Heroes of levels 3,
  // 7 and 5 give 7.
  int32_t maxLevel = 0;
  if (inventory != nullptr) {
    for (const auto& [id, hero] : inventory->Heroes) {
      if (hero != nullptr) maxLevel = std::max<int32_t>(maxLevel, hero->Level());
    }
  }
  const bool met = RequirementsExtensions::CheckValue(r.Operation, r.MaxLevel, maxLevel);
  if (!met) {
    Shared::Log::e(
        "Client.CoreLoop.Data.RequirementsExtensions.CheckMaxHeroLevelRequirement(requirement.MaxLevel={0}, "
        "showAlertIfFail={1})",
        r.MaxLevel, alert ? "True" : "False");
  }
  return met;
}

bool CheckStoryMissionCompletedPlayerRequirement(const Yal::StoryMissionCompletedPlayerRequirement& r,
                                                 const PlayerInventory* inventory, bool alert) {
  // Without an inventory or story missions the player has 0 stars, so a requirement of 0 stars is
  // still met.
  const int32_t stars = inventory != nullptr && inventory->StoryMissions != nullptr
                            ? StoryMissionsBuildingExtensions::GetStarsForMission(*inventory->StoryMissions, r.MissionUid)
                            : 0;
  const bool met = stars >= r.Stars;
  if (!met && alert) RequirementsExtensions::ShowAlertForStoryMissionCompletedPlayerRequirement(r.MissionUid);
  return met;
}

// Every kind's test against the inventory the caller read. The list loops
// inline it, so a met row costs one kind dispatch and the kind's own loads.
[[gnu::always_inline]] inline bool Evaluate(const Yal::Requirement& requirement, const Inventory::Item* item,
                                            const PlayerInventory* inventory, bool showAlertIfFail) {
  // Each cast below relies on Type() naming the object's real class. A new kind needs a case here;
  // until it has one, it falls to the default and counts as not met.
  switch (requirement.Type()) {
    case RequirementType::HeroClassItemRequirement:
      return CheckHeroClassItemRequirement(static_cast<const Yal::HeroClassItemRequirement&>(requirement), item,
                                           showAlertIfFail);
    case RequirementType::ItemDescItemRequirement:
      return CheckItemDescItemRequirement(static_cast<const Yal::ItemDescItemRequirement&>(requirement), item,
                                          showAlertIfFail);
    case RequirementType::ItemGradeItemRequirement:
      return CheckItemGradeItemRequirement(static_cast<const Yal::ItemGradeItemRequirement&>(requirement), item,
                                           showAlertIfFail);
    case RequirementType::ItemLevelItemRequirement:
      return CheckItemLevelItemRequirement(static_cast<const Yal::ItemLevelItemRequirement&>(requirement), item,
                                           showAlertIfFail);
    case RequirementType::AlwaysFalsePlayerRequirement:
      return CheckAlwaysFalsePlayerRequirement(static_cast<const Yal::AlwaysFalsePlayerRequirement&>(requirement),
                                               showAlertIfFail);
    case RequirementType::AndPlayerRequirement: {
      // All children must hold, and an empty list holds. They are judged without the item, so only
      // what they ask of the player can be met. The list check also does the explaining, so two
      // failed children share one alert.
      const auto& children = static_cast<const Yal::AndPlayerRequirement&>(requirement).Requirements;
      return RequirementsExtensions::Check(&children, nullptr, showAlertIfFail);
    }
    case RequirementType::ItemExistsPlayerRequirement:
      // Being present in Items is all that counts; a failure shows no alert.
      return FirstInItems(inventory, static_cast<const Yal::ItemExistsPlayerRequirement&>(requirement).ItemDescId) != nullptr;
    case RequirementType::ItemActivePlayerRequirement: {
      // An item that is missing and one that cannot be active both give null here, and both count
      // as not active.
      const auto* active = dynamic_cast<const Shared::ArvMeta::Items::ICanBeActive*>(
          FirstInItems(inventory, static_cast<const Yal::ItemActivePlayerRequirement&>(requirement).ItemDescId));
      return active != nullptr && active->IsActive();
    }
    case RequirementType::ItemGradePlayerRequirement:
      return CheckItemGradePlayerRequirement(static_cast<const Yal::ItemGradePlayerRequirement&>(requirement), inventory,
                                             showAlertIfFail);
    case RequirementType::ItemLevelPlayerRequirement:
      return CheckItemLevelPlayerRequirement(static_cast<const Yal::ItemLevelPlayerRequirement&>(requirement), inventory,
                                             showAlertIfFail);
    case RequirementType::ItemsCountPlayerRequirement:
      return CheckItemsCountPlayerRequirement(static_cast<const Yal::ItemsCountPlayerRequirement&>(requirement), inventory,
                                              showAlertIfFail);
    case RequirementType::ItemStagePlayerRequirement:
      return CheckItemStagePlayerRequirement(static_cast<const Yal::ItemStagePlayerRequirement&>(requirement), inventory);
    case RequirementType::MaxHeroLevelRequirement:
      return CheckMaxHeroLevelRequirement(static_cast<const Yal::MaxHeroLevelRequirement&>(requirement), inventory,
                                          showAlertIfFail);
    case RequirementType::NotPlayerRequirement: {
      // Holds only when no child does: with children met and unmet the result is false, with none
      // met it is true. A null child counts as unmet. The children are tested quietly because
      // their failure is the wanted outcome.
      for (const auto& child : static_cast<const Yal::NotPlayerRequirement&>(requirement).Requirements) {
        if (RequirementsExtensions::Check(child.get(), nullptr, false)) return false;
      }
      return true;
    }
    case RequirementType::OrPlayerRequirement: {
      // One met child is enough, and the rest are not looked at. An empty list is not met, the
      // opposite of an And requirement with no children.
      const auto& children = static_cast<const Yal::OrPlayerRequirement&>(requirement).Requirements;
      for (const auto& child : children) {
        if (RequirementsExtensions::Check(child.get(), nullptr, false)) return true;
      }
      // The children were tested quietly, since an early failure means nothing while a later one
      // may hold. Once all have failed, the first is run again just to show its alert, so the
      // player is told of one alternative.
      if (showAlertIfFail && !children.empty()) RequirementsExtensions::Check(children.front().get(), nullptr, true);
      return false;
    }
    case RequirementType::StoryMissionCompletedPlayerRequirement:
      return CheckStoryMissionCompletedPlayerRequirement(
          static_cast<const Yal::StoryMissionCompletedPlayerRequirement&>(requirement), inventory, showAlertIfFail);
    default:
      // A kind this switch does not know is refused rather than let through.
      return false;
  }
}


// The quiet test of kinds the quick path does not take.
[[gnu::noinline]] bool EvaluateQuietly(const Yal::Requirement& requirement, const Inventory::Item* item,
                                       const PlayerInventory* inventory) {
  // Kept out of line so that the whole switch is not copied into MetQuietly, which is itself
  // inlined into the list loops.
  return Evaluate(requirement, item, inventory, false);
}

// The quiet test of one list entry. Counts and grades are what list rows
// carry: they are told apart by their type's identity (a load, no call) and
// judged right here from the inventory's indexes; a type that is not matched
// here, whatever its kind, takes the kind dispatch, so a missed match costs
// time, never a wrong answer.
[[gnu::always_inline]] inline bool MetQuietly(const Yal::Requirement& requirement, const Inventory::Item* item,
                                              const PlayerInventory* inventory) {
  // For a polymorphic object reached by reference, typeid gives its real class, not the declared
  // one.
  const std::type_info& type = typeid(requirement);
  // Without an inventory the entry takes the long route, where the missing inventory is handled.
  if (&type == &typeid(Yal::ItemsCountPlayerRequirement) && inventory != nullptr) {
    const auto& r = static_cast<const Yal::ItemsCountPlayerRequirement&>(requirement);
    return RequirementsExtensions::CheckValue(r.Operation, r.Count, inventory->GetItemsCount(r.ItemDescId, 0));
  }
  if (&type == &typeid(Yal::ItemGradePlayerRequirement) && inventory != nullptr) {
    const auto& r = static_cast<const Yal::ItemGradePlayerRequirement&>(requirement);
    // When the id belongs to no owned hero, nothing is decided here; the full check below looks
    // among the other items.
    if (const Inventory::HeroItem* hero = inventory->FirstHero(r.ItemDescId)) {
      return RequirementsExtensions::CheckValue(r.Operation, r.Grade, hero->Grade());
    }
  }
  return EvaluateQuietly(requirement, item, inventory);
}

}  // namespace

// The first entry that fails settles the answer. A null list and an empty one ask for nothing and
// are met, while a null entry in the list counts as a failure.
template <class R>
bool RequirementsExtensions::CheckList(const List<R>* requirements, const Inventory::Item* item, bool showAlertIfFail) {
  // With alerts on, stopping at the first failure would hide whether there is a second one, so
  // that case has its own loop.
  if (showAlertIfFail) return CheckListWithAlert(requirements, item);
  if (requirements == nullptr) return true;
  // The inventory once per list: screens check a list per row.
  const PlayerInventory* inventory = RulesInventory();
  for (const auto& requirement : *requirements) {
    if (requirement == nullptr || !MetQuietly(*requirement, item, inventory)) return false;
  }
  return true;
}

// Looks for up to two failures before it says anything. If the second and fourth of five entries
// fail, one alert quotes both and the fifth is never tested. If only the second fails, the loop
// runs to the end and that entry shows its own, more detailed alert.
template <class R>
bool RequirementsExtensions::CheckListWithAlert(const List<R>* requirements, const Inventory::Item* item) {
  if (requirements == nullptr || requirements->empty()) return true;
  const Requirement* first = nullptr;
  const PlayerInventory* inventory = RulesInventory();
  for (const auto& requirement : *requirements) {
    if (requirement != nullptr && MetQuietly(*requirement, item, inventory)) continue;
    if (first == nullptr) {
      first = requirement.get();
      continue;
    }
    // A requirement whose kind has no text of its own is quoted as an empty string.
    Alert(Localize("window/multiple_requirements_header"),
          Fill(Localize("window/multiple_requirements_text"), {GetText(first), GetText(requirement.get())}));
    return false;
  }
  if (first != nullptr) {
    // Run a second time only for the alert; the quiet pass has already decided the result, so the
    // answer is dropped.
    Check(first, item, true);
    return false;
  }
  return true;
}

// The list templates are defined in this file, so callers reach them through these overloads for
// the two element types. A list of another type would need its own overload here.
bool RequirementsExtensions::Check(const List<Requirement>* requirements, const Inventory::Item* item,
                                   bool showAlertIfFail) {
  return CheckList(requirements, item, showAlertIfFail);
}

bool RequirementsExtensions::Check(const List<Yal::PlayerRequirement>* requirements, const Inventory::Item* item,
                                   bool showAlertIfFail) {
  return CheckList(requirements, item, showAlertIfFail);
}

// Goes straight to the alerting loop, the same as Check with the flag set.
bool RequirementsExtensions::CheckWithAlert(const List<Requirement>* requirements, const Inventory::Item* item) {
  return CheckListWithAlert(requirements, item);
}

bool RequirementsExtensions::CheckWithAlert(const List<Yal::PlayerRequirement>* requirements,
                                            const Inventory::Item* item) {
  return CheckListWithAlert(requirements, item);
}

// A null requirement fails here, while a null list of requirements is met. Callers that treat a
// missing requirement as no condition must test for it first. The inventory is read on each call,
// which is why the list loops do not go through this function.
bool RequirementsExtensions::Check(const Requirement* requirement, const Inventory::Item* item, bool showAlertIfFail) {
  return requirement != nullptr && Evaluate(*requirement, item, RulesInventory(), showAlertIfFail);
}

// An operation that cannot be judged counts as not met; its number goes to the log so that the
// faulty record can be traced.
bool RequirementsExtensions::RefuseOperation(RequirementOperation operation) {
  Shared::Log::e("RequirementsExtensions.CheckValue(Unexpected Operation={0}", int32_t(operation));
  return false;
}

// Gives the sentence the combined alert quotes, using the wording of the kind's own alert. Null
// and kinds without a case, such as counts, stages and the And, Or and Not groups, give an empty
// string.
std::string RequirementsExtensions::GetText(const Requirement* requirement) {
  if (requirement == nullptr) return {};
  switch (requirement->Type()) {
    case RequirementType::ItemGradePlayerRequirement: {
      const auto& r = static_cast<const Yal::ItemGradePlayerRequirement&>(*requirement);
      // The current grade is read here again, since the caller passes the requirement alone; the
      // text shows a dash when the item is not owned.
      const Inventory::Item* owned = FirstOwned(r.ItemDescId);
      return GradeText("window/item_grade_requirement_text", NameOfItem(owned, r.ItemDescId), r.Grade, GradeOf(owned));
    }
    case RequirementType::ItemLevelPlayerRequirement: {
      const auto& r = static_cast<const Yal::ItemLevelPlayerRequirement&>(*requirement);
      const Inventory::Item* owned = FirstOwned(r.ItemDescId);
      return GradeText("window/item_level_requirement_text", NameOfItem(owned, r.ItemDescId), r.Level, LevelOf(owned));
    }
    case RequirementType::HeroClassItemRequirement:
      return Fill(Localize("window/hero_class_requirement_text"),
                  {HeroClassName(static_cast<const Yal::HeroClassItemRequirement&>(*requirement).HeroClassDescId)});
    case RequirementType::ItemDescItemRequirement:
      return Fill(Localize("window/item_requirement_text"),
                  {ItemsExtensions::GetLocalizedName(
                      static_cast<const Yal::ItemDescItemRequirement&>(*requirement).ItemDescId)});
    case RequirementType::StoryMissionCompletedPlayerRequirement: {
      const auto& r = static_cast<const Yal::StoryMissionCompletedPlayerRequirement&>(*requirement);
      const Client::CoreLoop::CoreLoopData* data = Client::CoreLoop::CoreLoopData::Current();
      const Shared::Battle::Common::MissionsData* missions = data != nullptr ? data->MissionsData() : nullptr;
      int32_t chapter = 0;
      int32_t mission = 0;
      std::string name;
      // Without mission data, or when the mission is not found, there is no number or name to
      // show, so the text stays empty.
      if (missions == nullptr || !missions->GetChapterNumberAndMissionName(r.MissionUid, chapter, mission, name)) return {};
      return Fill(Localize("window/story_mission_complete_requirement_text"),
                  {std::to_string(chapter), std::to_string(mission), Localize(name)});
    }
    case RequirementType::AlwaysFalsePlayerRequirement:
      // The record carries the localization key itself, so nothing has to be filled in.
      return Localize(static_cast<const Yal::AlwaysFalsePlayerRequirement&>(*requirement).Text);
    default:
      return {};
  }
}

// The header alone, filled as in the alert for this kind, for callers that show it in their own
// place.
std::string RequirementsExtensions::GetHeader(const Yal::HeroClassItemRequirement& requirement) {
  return Fill(Localize("window/hero_class_requirement_header"), {HeroClassName(requirement.HeroClassDescId)});
}

std::string RequirementsExtensions::GetHeader(const Yal::ItemDescItemRequirement& requirement) {
  return Fill(Localize("window/item_requirement_header"), {ItemsExtensions::GetLocalizedName(requirement.ItemDescId)});
}

int16_t RequirementsExtensions::TryGetHeroClassDescriptionId(const List<Requirement>* requirements) {
  // Turns a missing class into -1, so callers must test for a negative id before they use it.
  return Yal::RequirementsExtensions::TryGetHeroClassDescId(requirements).value_or(int16_t(-1));
}

const Yal::HeroClassDescription* RequirementsExtensions::TryGetHeroClassDescription(
    const List<Requirement>* requirements) {
  const int16_t id = TryGetHeroClassDescriptionId(requirements);
  const Yal::ItemsDescriptions* db = RulesDatabase();
  // A list that names no class gives a negative id and never reaches the table.
  if (id < 0 || db == nullptr) return nullptr;
  const Yal::HeroClassDescription* const* found = db->HeroClasses.TryGet(id);
  // An id the database does not hold gives null as well, so callers cannot tell it from a list
  // without a class.
  return found != nullptr ? *found : nullptr;
}

void RequirementsExtensions::ShowAlertForStoryMissionCompletedPlayerRequirement(const std::string& missionUid) {
  const Client::CoreLoop::CoreLoopData* data = Client::CoreLoop::CoreLoopData::Current();
  const Shared::Battle::Common::MissionsData* missions = data != nullptr ? data->MissionsData() : nullptr;
  int32_t chapter = 0;
  int32_t mission = 0;
  std::string name;
  // An alert without chapter, number and name would say nothing useful, so no window opens when
  // the mission is unknown.
  if (missions == nullptr || !missions->GetChapterNumberAndMissionName(missionUid, chapter, mission, name)) return;
  // The array behind a named initializer_list lives as long as the variable, so both texts can be
  // filled from the same values.
  const std::initializer_list<std::string> values = {std::to_string(chapter), std::to_string(mission), Localize(name)};
  Alert(Fill(Localize("window/story_mission_complete_requirement_header"), values),
        Fill(Localize("window/story_mission_complete_requirement_text"), values));
}

}  // namespace ArvMeta
