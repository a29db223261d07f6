/*
 * Judges whether a player, or one item of theirs, meets the requirements of the game's
 * descriptions, and answers with text: empty when met, else the reason. The Unmet overloads are
 * the way in; they pass single requirements to UnmetKind and lists to UnmetList, which calls Unmet
 * again for each element, so nested conditions recurse through the same null check. The small
 * helpers find items, read their grade or level and word the reasons. Nothing here changes the
 * player's state, and a kind without a case counts as unmet.
 */
#include "servers/game/PlayerRequirements.h"

#include <algorithm>
#include <optional>

#include "meta/items/HeroDescriptions.h"
#include "meta/items/ItemLevels.h"
#include "meta/models/CurrencyModels.h"
#include "meta/models/HeroModels.h"
#include "servers/game/Grants.h"

namespace Servers::Game {

// A namespace of its own: the servers' sources build as one unit.
namespace RequirementsDetail {

namespace Yal = Shared::CommonData::Yal;
using Kind = Yal::Requirement::RequirementType;
using Shared::ArvMeta::Items::HeroItem;

// Gives "item 12 ('Name')", or just "item 12" when the database has no such description or the
// description has no name, so a reason can be worded for an unknown id too.
std::string ItemName(const RuleContext& context, int16_t descId) {
  std::string name = "item " + std::to_string(descId);
  const Shared::CommonData::ItemBaseDescription* description = nullptr;
  if (context.ItemsDb.Items.TryGetValue(descId, description) && description != nullptr && description->Name()) {
    name += " ('" + *description->Name() + "')";
  }
  return name;
}

std::string Wanted(Yal::RequirementOperation operation, int64_t value) {
  switch (operation) {
    case Yal::RequirementOperation::Equal:
      return "exactly " + std::to_string(value);
    case Yal::RequirementOperation::GreaterThanOrEqual:
      return "at least " + std::to_string(value);
    case Yal::RequirementOperation::LessThanOrEqual:
      return "at most " + std::to_string(value);
  }
  // Reached when the operation's value is none of the three named ones, as data read from outside
  // may hold.
  return "an unknown comparison with " + std::to_string(value);
}

// "" when `current` compares as asked, else "<what> is <current>, <wanted> asked".
std::string Compared(const Yal::Requirement& r, const std::string& what, int64_t required, int64_t current) {
  // Compare takes the required value first and the current one second, the reverse of the order in
  // the text. When it refuses a current 3 against a required 5 with GreaterThanOrEqual, the text
  // reads "... is 3, at least 5 asked".
  if (Yal::Requirement::Compare(r.Operation, required, current)) return {};
  return what + " is " + std::to_string(current) + ", " + Wanted(r.Operation, required) + " asked";
}

// Of several items with the same description the first in the state's order is the one judged.
// Entries without an item are passed over.
const Item* FirstOf(const PlayerState& state, int16_t descId) {
  for (const auto& entry : state.Items) {
    if (entry->Item != nullptr && entry->Item->DescId == descId) return entry->Item.get();
  }
  return nullptr;
}

// A null item is allowed: the cast of a null pointer gives null, so it reads as having no grade,
// like an item of a kind without grades.
std::optional<int32_t> GradeOf(const Item* item) {
  if (const auto* graded = dynamic_cast<const Yal::IWithGrade*>(item)) return graded->Grade();
  return std::nullopt;
}

std::optional<int32_t> LevelOf(const Item* item) {
  if (const auto* levelled = dynamic_cast<const Yal::IWithLevel*>(item)) return levelled->Level();
  return std::nullopt;
}

// Names the item by its own id, where ItemName goes by the description's id; the two numbers in
// one reason are therefore of different sorts.
std::string ItemOfRule(const Item* item) {
  return item != nullptr ? "item " + std::to_string(item->ItemId.mId) : std::string("no item");
}

// Null when the database does not list the hero, which the class check then treats like an item
// that is no hero.
const Yal::HeroItemDescription* HeroDescription(const RuleContext& context, const HeroItem& hero) {
  const Yal::HeroItemDescription* found = nullptr;
  return context.ItemsDb.Heroes.TryGetValue(hero.DescId, found) ? found : nullptr;
}

// A player's count of `descId`: a currency's or shards' count, else the
// number of such items.
int64_t CountOf(const PlayerState& state, int16_t descId) {
  int64_t items = 0;
  for (const auto& entry : state.Items) {
    const Item* item = entry->Item.get();
    if (item == nullptr || item->DescId != descId) continue;
    if (dynamic_cast<const Shared::ArvMeta::Items::CurrencyItem*>(item) != nullptr ||
        dynamic_cast<const Shared::ArvMeta::Items::ShardItem*>(item) != nullptr) {
      // A currency or shard entry stands for an amount, so the first one found settles the answer
      // through HeldCount. Other items count one per entry: three entries of the same description
      // give 3, and none gives 0.
      return HeldCount(state, descId);
    }
    ++items;
  }
  return items;
}

// A template because lists of Requirement and lists of PlayerRequirement are separate types. The
// list is met when each element is, so an empty one is met; otherwise the first unmet element in
// list order gives the reason and the rest are not judged.
template <class R>
std::string UnmetList(const RuleContext& context, const Yal::RecordList<R>& requirements, const Item* item) {
  for (const auto& requirement : requirements) {
    std::string reason = Unmet(context, requirement.get(), item);
    if (!reason.empty()) return reason;
  }
  return {};
}

// Each case casts by Type() without a check, so a kind's value must match the object's real class.
// The kinds named ItemRequirement judge `item`, which may be null; the others judge the player's
// state and ignore it.
std::string UnmetKind(const RuleContext& context, const Yal::Requirement& requirement, const Item* item) {
  const PlayerState& state = context.State;
  switch (requirement.Type()) {
    case Kind::HeroClassItemRequirement: {
      const auto& r = static_cast<const Yal::HeroClassItemRequirement&>(requirement);
      const auto* hero = dynamic_cast<const HeroItem*>(item);
      const auto* description = hero != nullptr ? HeroDescription(context, *hero) : nullptr;
      // Null here covers no item, an item that is no hero and a hero without a description; all of
      // them fall through to the refusal below.
      if (description != nullptr) {
        const auto& classes = description->HeroClassDescIds;
        if (std::find(classes.begin(), classes.end(), r.HeroClassDescId) != classes.end()) return {};
      }
      return ItemOfRule(item) + " is not a hero of class " + std::to_string(r.HeroClassDescId);
    }
    case Kind::ItemDescItemRequirement: {
      const auto& r = static_cast<const Yal::ItemDescItemRequirement&>(requirement);
      if (item != nullptr && item->DescId == r.ItemDescId) return {};
      return ItemOfRule(item) + " is not " + ItemName(context, r.ItemDescId);
    }
    case Kind::ItemGradeItemRequirement: {
      const auto& r = static_cast<const Yal::ItemGradeItemRequirement&>(requirement);
      const std::optional<int32_t> grade = GradeOf(item);
      // Having no grade is a refusal of its own and is not read as grade 0, so "at most 3" is
      // unmet too for an item without grades.
      if (!grade) return ItemOfRule(item) + " has no grade; " + Wanted(r.Operation, r.Grade) + " asked";
      return Compared(r, ItemOfRule(item) + "'s grade", r.Grade, *grade);
    }
    case Kind::ItemLevelItemRequirement: {
      const auto& r = static_cast<const Yal::ItemLevelItemRequirement&>(requirement);
      const std::optional<int32_t> level = LevelOf(item);
      if (!level) return ItemOfRule(item) + " has no level; " + Wanted(r.Operation, r.Level) + " asked";
      return Compared(r, ItemOfRule(item) + "'s level", r.Level, *level);
    }
    case Kind::AlwaysFalsePlayerRequirement: {
      const auto& r = static_cast<const Yal::AlwaysFalsePlayerRequirement&>(requirement);
      return "closed" + (r.Text.empty() ? std::string() : " ('" + r.Text + "')");
    }
    case Kind::AndPlayerRequirement:
      // The children are judged against the player, with no item passed on; an item requirement
      // placed among them would see a null item. With no children the condition is met.
      return UnmetList(context, static_cast<const Yal::AndPlayerRequirement&>(requirement).Requirements, nullptr);
    case Kind::OrPlayerRequirement: {
      // The first child that is met ends the search. Only the first reason is kept, so with two
      // unmet children the text quotes the earlier one. With no children the condition is unmet,
      // the opposite of the And case.
      const auto& children = static_cast<const Yal::OrPlayerRequirement&>(requirement).Requirements;
      std::string first;
      for (const auto& child : children) {
        std::string reason = Unmet(context, child.get(), nullptr);
        if (reason.empty()) return {};
        if (first.empty()) first = std::move(reason);
      }
      return children.empty() ? "none of no alternatives is met" : "none of the alternatives is met (" + first + ")";
    }
    case Kind::NotPlayerRequirement: {
      // Unmet as soon as one child holds, so the children are joined as "none of these" and not as
      // "not all of these". With children A unmet and B met the answer is a refusal.
      for (const auto& child : static_cast<const Yal::NotPlayerRequirement&>(requirement).Requirements) {
        if (child != nullptr && Unmet(context, child.get(), nullptr).empty()) return "a condition that must not hold holds";
      }
      return {};
    }
    case Kind::ItemExistsPlayerRequirement: {
      const auto& r = static_cast<const Yal::ItemExistsPlayerRequirement&>(requirement);
      return FirstOf(state, r.ItemDescId) != nullptr ? std::string() : "the player has no " + ItemName(context, r.ItemDescId);
    }
    case Kind::ItemActivePlayerRequirement: {
      const auto& r = static_cast<const Yal::ItemActivePlayerRequirement&>(requirement);
      // A player without the item and an item of a kind that cannot be active both end as null
      // here, and both get the "is not active" reason.
      const auto* active = dynamic_cast<const Shared::ArvMeta::Items::ICanBeActive*>(FirstOf(state, r.ItemDescId));
      return active != nullptr && active->IsActive() ? std::string() : ItemName(context, r.ItemDescId) + " is not active";
    }
    case Kind::ItemGradePlayerRequirement: {
      const auto& r = static_cast<const Yal::ItemGradePlayerRequirement&>(requirement);
      const Item* owned = FirstOf(state, r.ItemDescId);
      // A missing item is told apart from an item without a grade, and either one refuses whatever
      // the comparison is.
      if (owned == nullptr) return "the player has no " + ItemName(context, r.ItemDescId);
      const std::optional<int32_t> grade = GradeOf(owned);
      if (!grade) return ItemName(context, r.ItemDescId) + " has no grade";
      return Compared(r, ItemName(context, r.ItemDescId) + "'s grade", r.Grade, *grade);
    }
    case Kind::ItemLevelPlayerRequirement: {
      const auto& r = static_cast<const Yal::ItemLevelPlayerRequirement&>(requirement);
      const Item* owned = FirstOf(state, r.ItemDescId);
      if (owned == nullptr) return "the player has no " + ItemName(context, r.ItemDescId);
      const std::optional<int32_t> level = LevelOf(owned);
      if (!level) return ItemName(context, r.ItemDescId) + " has no level";
      return Compared(r, ItemName(context, r.ItemDescId) + "'s level", r.Level, *level);
    }
    case Kind::ItemsCountPlayerRequirement: {
      const auto& r = static_cast<const Yal::ItemsCountPlayerRequirement&>(requirement);
      // Unlike the grade and level kinds, a missing item is compared as a count of 0, so "at most
      // 2" or "exactly 0" can be met by a player who has none.
      return Compared(r, "the count of " + ItemName(context, r.ItemDescId), r.Count, CountOf(state, r.ItemDescId));
    }
    case Kind::ItemStagePlayerRequirement: {
      const auto& r = static_cast<const Yal::ItemStagePlayerRequirement&>(requirement);
      // One cast covers both a missing item and an item without stages, hence the shared reason.
      const auto* staged = dynamic_cast<const Yal::IWithStage*>(FirstOf(state, r.ItemDescId));
      if (staged == nullptr) return "the player has no " + ItemName(context, r.ItemDescId) + " with a stage";
      return Compared(r, ItemName(context, r.ItemDescId) + "'s stage", r.Stage, staged->StageId());
    }
    case Kind::MaxHeroLevelRequirement: {
      const auto& r = static_cast<const Yal::MaxHeroLevelRequirement&>(requirement);
      // Starts at 0, so a player without heroes is compared as level 0. Heroes of levels 4, 9 and
      // 6 give 9, which is then compared with MaxLevel by the requirement's own operation.
      int32_t highest = 0;
      for (const auto& entry : state.Items) {
        if (const auto* hero = dynamic_cast<const HeroItem*>(entry->Item.get())) highest = std::max<int32_t>(highest, hero->Level());
      }
      return Compared(r, "the heroes' highest level", r.MaxLevel, highest);
    }
    case Kind::HeroMaxReachedLevelRequirement: {
      const auto& r = static_cast<const Yal::HeroMaxReachedLevelRequirement&>(requirement);
      // Takes the highest level among the entries of this hero, where the item level kind looks at
      // the first entry only. A hero the player does not own counts as level 0 and is still
      // compared.
      int32_t level = 0;
      for (const auto& entry : state.Items) {
        const auto* hero = dynamic_cast<const HeroItem*>(entry->Item.get());
        if (hero != nullptr && hero->DescId == r.HeroDescId) level = std::max<int32_t>(level, hero->Level());
      }
      return Compared(r, "the level of " + ItemName(context, r.HeroDescId), r.Level, level);
    }
    case Kind::StoryMissionCompletedPlayerRequirement: {
      const auto& r = static_cast<const Yal::StoryMissionCompletedPlayerRequirement&>(requirement);
      // The cast is there only to call StoryOf on a const state; the progress it returns is read
      // and not written.
      const StoryProgress* progress = const_cast<PlayerState&>(state).StoryOf(r.MissionUid);
      // A mission without progress counts as 0 stars, so a requirement of 0 stars is met even
      // then. This kind has no operation of its own: the stars asked for are a minimum.
      const int32_t stars = progress != nullptr ? progress->Stars : 0;
      if (stars >= r.Stars) return {};
      return "story mission '" + r.MissionUid + "' is won with " + std::to_string(stars) + " stars, " +
             std::to_string(int32_t(r.Stars)) + " asked";
    }
    case Kind::PlayerIdPlayerRequirement: {
      const auto& r = static_cast<const Yal::PlayerIdPlayerRequirement&>(requirement);
      return state.PlayerId == r.PlayerId ? std::string() : "only for player " + std::to_string(r.PlayerId);
    }
    case Kind::PlayersIdsRequirement: {
      const auto& ids = static_cast<const Yal::PlayersIdsRequirement&>(requirement).PlayersIds;
      return std::find(ids.begin(), ids.end(), state.PlayerId) != ids.end() ? std::string() : "not for this player";
    }
    case Kind::PlayerIdDividePlayerRequirement: {
      const auto& r = static_cast<const Yal::PlayerIdDividePlayerRequirement&>(requirement);
      // The divisor must be positive before the next line may divide by it, since a remainder by 0
      // is undefined in C++.
      if (r.Number <= 0) return "a player group of divisor " + std::to_string(r.Number);
      // Splits the players into groups by id: with Number 5 and Remainder 2, player 17 belongs (17
      // % 5 = 2) and player 18 does not (18 % 5 = 3).
      return state.PlayerId % r.Number == r.Remainder ? std::string() : "not for this player's group";
    }
    default:
      // An unknown kind refuses and names its number, so a new kind stays closed until it has a
      // case above.
      return "requirement kind " + std::to_string(int32_t(requirement.Type())) + " is not judged by this server";
  }
}

}  // namespace RequirementsDetail

namespace Yal = Shared::CommonData::Yal;

// Nested requirements come back through here too, so a null child in a list or group is refused at
// this one place and UnmetKind can take a reference.
std::string Unmet(const RuleContext& context, const Yal::Requirement* requirement, const Item* item) {
  if (requirement == nullptr) return "an empty requirement";
  return RequirementsDetail::UnmetKind(context, *requirement, item);
}

// The same item is held against each element, and the text returned is that of the first one
// unmet.
std::string Unmet(const RuleContext& context, const Yal::RecordList<Yal::Requirement>& requirements, const Item* item) {
  return RequirementsDetail::UnmetList(context, requirements, item);
}

std::string Unmet(const RuleContext& context, const Yal::RecordList<Yal::PlayerRequirement>& requirements,
                  const Item* item) {
  return RequirementsDetail::UnmetList(context, requirements, item);
}

}  // namespace Servers::Game
