/*
 * Answers the player's requests on heroes, equipment, skins and runes by changing the items in the
 * player's state. RegisterHeroRules ties request names to handlers; a handler casts the model to
 * its request type, finds the named items through Owned and their data through Described, and
 * replies with a refusal or an answer. Checks come first, then payment through Charge, then the
 * changes, so that a refused request leaves the items as they were. Links between items are stored
 * on both sides (hero and piece, hero and skin, piece and rune), so both must change together and
 * both items be reported through context.Changed. Between requests the code here keeps nothing but
 * the random engine of FuseRandom.
 */
#include "servers/game/HeroRules.h"

#include <algorithm>
#include <random>
#include <utility>

#include "core/time/UnixTime.h"
#include "log/Log.h"
#include "meta/buildings/BuildingDescriptions.h"
#include "meta/database/ItemsConstants.h"
#include "meta/items/EquipmentDescriptions.h"
#include "meta/items/HeroDescriptions.h"
#include "meta/items/RuneDescriptions.h"
#include "meta/items/StatisticDescriptions.h"
#include "meta/models/BuildingModels.h"
#include "meta/models/CurrencyModels.h"
#include "meta/models/EquipmentModels.h"
#include "meta/models/HeroModels.h"
#include "meta/models/RuneModels.h"
#include "net/models/EmptyModels.h"
#include "servers/game/Grants.h"
#include "servers/game/PlayerRequirements.h"

namespace Servers::Game {

namespace {

namespace Yal = Shared::CommonData::Yal;
namespace Items = Shared::ArvMeta::Items;
namespace Runes = ::Meta::Common::Yal::Rune;
namespace Skins = ::Meta::Common::Yal::HeroSkins;
using Items::BaseEquipmentItemClient;
using Items::HeroItem;
using Runes::RuneClientItem;
using Shared::ArvMeta::ItemsDropData;
using Reply = std::optional<Meta::RuleReply>;

// A refusal is a reply with a null answer and a text, an answer is one with an empty text. Both
// fill the optional, so no handler here returns an empty Reply.
Reply Refuse(std::string text) { return Meta::RuleReply{nullptr, std::move(text)}; }
Reply Answer(std::unique_ptr<Serializer::IDataStruct> answer) { return Meta::RuleReply{std::move(answer), {}}; }
Reply Done() { return Answer(std::make_unique<Shared::ArvMeta::EmptyResponse>()); }

// The player's item `id` as a T. An item of another kind gives null just as a missing one does, so
// a request that names a rune's id where a hero is expected is refused as not owned. The pointer
// is borrowed from the state and must not be used once the item is removed.
template <class T>
T* Owned(RuleContext& context, ItemID id) {
  return dynamic_cast<T*>(context.State.Find(id));
}

// The entry stays owned by the map; null stands for an id the map lacks, and the callers test for
// it before they read.
template <class T>
const T* Described(const Yal::IdMap<T>& map, int16_t descId) {
  const T* found = nullptr;
  return map.TryGetValue(descId, found) ? found : nullptr;
}

// Builds the "kind id" text used in refusals and as the `what` of drops, such as "hero 12" for an
// id that prints as 12.
std::string Named(const char* kind, ItemID id) { return std::string(kind) + " " + id.ToString(); }

// What keeps a hero from a level-up, a grade-up or a change of gear; null
// when nothing does.
const char* BusyWith(const HeroItem& hero) {
  // The first reason that holds is the one named, so a hero both on a task and mining is reported
  // with the task. The skin handlers do not ask this: a busy hero can still change its skin.
  if (hero.IsOnTask()) return "a task";
  if (hero.IsOnUpgrade()) return "an upgrade";
  if (hero.IsMining()) return "the mine";
  if (hero.IsCrafting()) return "crafting";
  return nullptr;
}

// The step after `current` of a level or grade table, taken: its price
// paid and its drop given. A refusal (nothing changed) at the top step or
// when the player cannot pay.
std::string TakeStep(RuleContext& context, Yal::PtrListView<Yal::ItemLevel> table, int16_t current,
                     const std::string& what, ItemsDropData& given, const Item& item) {
  // Entry i of the table is the step that leads to level or grade i, so an item at 4 takes entry 5
  // and one at -1 takes entry 0. Anything below -1 is turned away before the cast to size_t, which
  // would make a huge index of it.
  const Yal::ItemLevel* next = current >= -1 ? table.At(size_t(current + 1)) : nullptr;
  if (next == nullptr) return what + " is at its highest step (" + std::to_string(current) + ")";
  // The step's own requirements, judged on the item that takes it.
  if (std::string unmet = Unmet(context, next->Requirements, &item); !unmet.empty()) {
    // The text names the step asked for, not the one the item stands at: from 4 it reads "... 5 is
    // locked".
    return what + " " + std::to_string(current + 1) + " is locked: " + unmet;
  }
  // Requirements are judged before the price is taken and the drop is given last, so both refusals
  // leave the player unchanged. The step itself is not written here: the caller raises the level
  // or grade once the returned text is empty, and must do so, since the price is gone by then.
  Bill bill;
  bill.Add(next->Price.get());
  if (std::string shortfall = Charge(context, bill); !shortfall.empty()) return shortfall;
  GiveDrop(context, next->DropItems.get(), what, given);
  return {};
}

// Null when the model is of another type. The handlers test this first, before they read a field
// of the request.
template <class TModel>
const TModel* As(const Serializer::IDataStruct& model) {
  return dynamic_cast<const TModel*>(&model);
}

// ---------------------------------------------------------------- heroes

// The hero of a level or grade request, with its description; a refusal
// for a hero the player lacks, one without a description, or a busy one.
struct HeroOfRequest {
  // Hero can be set while Refusal is not empty (a busy hero, or one without a description), so
  // callers must test Refusal and not the pointers. With an empty Refusal both pointers are set.
  HeroItem* Hero = nullptr;
  const Yal::HeroItemDescription* Description = nullptr;
  std::string Refusal;
};

// Shared by level-up, grade-up and reset. The checks run from ownership to description to
// business, and the first that fails gives the refusal. Nothing is changed here.
HeroOfRequest ReadyHero(RuleContext& context, ItemID id) {
  HeroOfRequest found;
  found.Hero = Owned<HeroItem>(context, id);
  if (found.Hero == nullptr) {
    found.Refusal = "the player owns no " + Named("hero", id);
    return found;
  }
  // The state holds what the player's hero is now (level, grade, gear), the description what the
  // data says of its kind; DescId leads from one to the other.
  found.Description = Described(context.ItemsDb.Heroes, found.Hero->DescId);
  if (found.Description == nullptr) {
    found.Refusal = Named("hero", id) + " has no description " + std::to_string(found.Hero->DescId);
  } else if (const char* busy = BusyWith(*found.Hero)) {
    found.Refusal = Named("hero", id) + " is busy with " + busy;
  }
  return found;
}

// The level rises within the request itself: the answer is OkCompleted and no time is waited. The
// seat is checked but not written, so the hero does not occupy it afterwards.
Reply StartHeroLevelUp(RuleContext& context, const Serializer::IDataStruct& model) {
  const auto* request = As<Items::StartHeroLevelUpRequest>(model);
  if (request == nullptr) return Refuse("not a hero level-up request");
  HeroOfRequest hero = ReadyHero(context, request->HeroItemId);
  if (!hero.Refusal.empty()) return Refuse(hero.Refusal);
  // The training seat the client names: the player's hero building's, free or the hero's own.
  auto* building = Owned<Items::HeroBuildingItem>(context, request->BuildingItemId);
  if (building == nullptr) return Refuse("the player owns no " + Named("hero building", request->BuildingItemId));
  // A seat may be missing in two ways, by an index past the list or by a null entry in it; both
  // are refused before the seat is read.
  if (request->SlotIndex >= building->Slots.size() || building->Slots[request->SlotIndex] == nullptr) {
    return Refuse(Named("hero building", building->ItemId) + " has no seat " + std::to_string(request->SlotIndex));
  }
  // A seat counts as free when it has no hero id or an invalid one. The hero's own id is let
  // through, so a hero already seated can be levelled there.
  const auto& seated = building->Slots[request->SlotIndex]->HeroId;
  if (seated && seated->IsValid() && *seated != hero.Hero->ItemId) {
    return Refuse("seat " + std::to_string(request->SlotIndex) + " holds " + Named("hero", *seated));
  }
  // GivenItems is made before TakeStep because the step's drop is written straight into it. On a
  // refusal the whole response is simply dropped.
  auto response = std::make_unique<Items::StartHeroLevelUpRequest::Response>();
  response->GivenItems = std::make_unique<ItemsDropData>();
  const std::string refusal = TakeStep(context, hero.Description->Levels(), hero.Hero->Level(),
                                       Named("hero", hero.Hero->ItemId) + "'s level", *response->GivenItems, *hero.Hero);
  if (!refusal.empty()) return Refuse(refusal);
  // The client refuses a reset while the building names a time-out at all:
  // one that has run out goes.
  if (building->LevelsResetTimeOut &&
      *building->LevelsResetTimeOut <= Shared::UnixTime::DateTimeToUnixTime(Shared::DateTime::UtcNow())) {
    building->LevelsResetTimeOut.reset();
    context.Changed(*building);
  }
  // TakeStep has already paid for the entry after the present level, so the level must rise by
  // exactly one here: at 4, entry 5 was paid and the hero becomes 5.
  hero.Hero->SetLevel(int16_t(hero.Hero->Level() + 1));
  context.Changed(*hero.Hero);
  response->Result = Items::StartHeroLevelUpRequest::ResultCode::OkCompleted;
  return Answer(std::move(response));
}

// Same path as a level-up over the grade table, but without a building or a seat: the hero being
// ready and the step being paid is enough.
Reply StartHeroGradeUp(RuleContext& context, const Serializer::IDataStruct& model) {
  const auto* request = As<Items::StartHeroGradeUpRequest>(model);
  if (request == nullptr) return Refuse("not a hero grade-up request");
  HeroOfRequest hero = ReadyHero(context, request->HeroItemId);
  if (!hero.Refusal.empty()) return Refuse(hero.Refusal);
  auto response = std::make_unique<Items::StartHeroGradeUpRequest::Response>();
  response->GivenItems = std::make_unique<ItemsDropData>();
  const std::string refusal = TakeStep(context, hero.Description->Grades(), hero.Hero->Grade(),
                                       Named("hero", hero.Hero->ItemId) + "'s grade", *response->GivenItems, *hero.Hero);
  if (!refusal.empty()) return Refuse(refusal);
  hero.Hero->SetGrade(int16_t(hero.Hero->Grade() + 1));
  context.Changed(*hero.Hero);
  response->Result = Items::StartHeroGradeUpRequest::ResultCode::OkCompleted;
  return Answer(std::move(response));
}

// Levels back to 1: the hero experience the levels cost comes back, the
// hero building's reset price is paid, and its time-out (when the data
// gives one) starts.
Reply ResetHeroLevels(RuleContext& context, const Serializer::IDataStruct& model) {
  const auto* request = As<Items::ResetHeroLevelRequest>(model);
  if (request == nullptr) return Refuse("not a hero reset request");
  HeroOfRequest hero = ReadyHero(context, request->HeroId);
  if (!hero.Refusal.empty()) return Refuse(hero.Refusal);
  auto* building = Owned<Items::HeroBuildingItem>(context, request->BuildingItemId);
  if (building == nullptr) return Refuse("the player owns no " + Named("hero building", request->BuildingItemId));
  const auto* description = Described(context.ItemsDb.Buildings, building->DescId);
  // Null when the building has no description or one of another type. The reset then puts a null
  // price on the bill and counts 0 minutes of time-out.
  const auto* heroBuilding = dynamic_cast<const Yal::HeroBuildingItemDescription*>(description);
  const int64_t now = Shared::UnixTime::DateTimeToUnixTime(Shared::DateTime::UtcNow());
  // The time-out is a Unix time in seconds. One equal to or before the present moment no longer
  // blocks, which agrees with StartHeroLevelUp, where such a time-out is cleared.
  if (building->LevelsResetTimeOut && *building->LevelsResetTimeOut > now) {
    return Refuse("the hero building's reset waits until " + std::to_string(*building->LevelsResetTimeOut));
  }
  // Level 1 is where a reset ends, so a hero at 1 or below is refused before the price is taken.
  if (hero.Hero->Level() <= 1) return Refuse(Named("hero", hero.Hero->ItemId) + " has no level to reset");
  Bill bill;
  bill.Add(heroBuilding != nullptr ? heroBuilding->HeroLevelResetPrice.get() : nullptr);
  // The reset is paid before the experience comes back, so the returned experience cannot help to
  // pay for it.
  if (std::string shortfall = Charge(context, bill); !shortfall.empty()) return Refuse(shortfall);
  // What the levels up to the hero's cost in hero experience.
  Yal::DropItems back;
  const auto levels = hero.Description->Levels();
  int64_t experience = 0;
  // Runs over the table entries up to the hero's level and stops early if the table is shorter.
  // The cast is sound because the level is above 1 here.
  for (size_t i = 0; i < levels.size() && i <= size_t(hero.Hero->Level()); ++i) {
    const Yal::ItemLevel* level = levels[i];
    if (level == nullptr || level->Price == nullptr) continue;
    for (const auto& entry : level->Price->Items()) {
      // Hero experience is the one item that comes back. Gold or other items that a level's price
      // asked for are passed over, and a price may name experience in more than one entry, so they
      // are summed.
      if (entry != nullptr && entry->ItemDescId == Yal::ItemsConstants::ItemDescriptionId::Currency::HeroExperience) {
        experience += entry->Count;
      }
    }
  }
  // The sum is kept in 64 bits and cut to INT32_MAX, as a drop entry carries a 32-bit count. With
  // nothing to return, `back` stays empty and no entry of count 0 is made.
  if (experience > 0) {
    back.Items.push_back(std::make_unique<Yal::DropItem>(Yal::ItemsConstants::ItemDescriptionId::Currency::HeroExperience,
                                                         int32_t(std::min<int64_t>(experience, INT32_MAX))));
  }
  auto given = std::make_unique<ItemsDropData>();
  GiveDrop(context, &back, Named("hero", hero.Hero->ItemId) + "'s reset", *given);
  hero.Hero->SetLevel(1);
  context.Changed(*hero.Hero);
  // Minutes become seconds on top of the present time: 30 minutes give now + 1800. With 0 minutes
  // the time-out is cleared, so the next reset can follow at once.
  const int32_t minutes = heroBuilding != nullptr ? heroBuilding->HeroLevelsResetTimeOutMinutes : 0;
  building->LevelsResetTimeOut =
      minutes > 0 ? std::optional<int32_t>(int32_t(now + int64_t(minutes) * 60)) : std::nullopt;
  context.Changed(*building);
  return Answer(std::move(given));
}

// ---------------------------------------------------------------- equipment

const Yal::EquipmentItemDescription* PieceDescription(RuleContext& context, const BaseEquipmentItemClient& piece) {
  return Described(context.ItemsDb.Equipments, piece.DescId);
}

// Takes the piece off whoever wears it.
void TakeOff(RuleContext& context, BaseEquipmentItemClient& piece) {
  if (auto* wearer = Owned<HeroItem>(context, piece.EquippedOnHeroItemId)) {
    std::erase(wearer->Equipments, piece.ItemId);
    context.Changed(*wearer);
  }
  piece.EquippedOnHeroItemId = ItemID::Invalid;
  context.Changed(piece);
}

// Items that are not owned or not described are refused with a text, while a wrong class or a busy
// hero is an ordinary answer that carries a result code. Once those checks pass, the old piece of
// the slot comes off, the new piece leaves its former wearer, and both sides of the new link are
// written.
Reply HeroEquip(RuleContext& context, const Serializer::IDataStruct& model) {
  using Result = Items::HeroEquipEquipmentRequest::ResultCode;
  const auto* request = As<Items::HeroEquipEquipmentRequest>(model);
  if (request == nullptr) return Refuse("not an equip request");
  auto* hero = Owned<HeroItem>(context, request->HeroItemId);
  if (hero == nullptr) return Refuse("the player owns no " + Named("hero", request->HeroItemId));
  auto* piece = Owned<BaseEquipmentItemClient>(context, request->EquipmentItemId);
  if (piece == nullptr) return Refuse("the player owns no " + Named("equipment", request->EquipmentItemId));
  const auto* heroDescription = Described(context.ItemsDb.Heroes, hero->DescId);
  const auto* pieceDescription = PieceDescription(context, *piece);
  if (heroDescription == nullptr || pieceDescription == nullptr) {
    return Refuse(Named("hero", hero->ItemId) + " or " + Named("equipment", piece->ItemId) + " has no description");
  }
  auto answer = [](Result result) { return Answer(std::make_unique<Shared::ArvMeta::Response<Result>>(result)); };
  const auto& classes = heroDescription->HeroClassDescIds;
  // A hero may belong to several classes; the piece names one, and it must be among them.
  if (std::find(classes.begin(), classes.end(), pieceDescription->HeroClassDescId) == classes.end()) {
    return answer(Result::ClassNotMatch);
  }
  if (BusyWith(*hero) != nullptr) return answer(Result::IsBusy);
  // Worn already, and both sides agree: nothing to do. If just one side names the other, the code
  // goes on, and TakeOff followed by the new link brings the two into line.
  if (piece->EquippedOnHeroItemId == hero->ItemId &&
      std::find(hero->Equipments.begin(), hero->Equipments.end(), piece->ItemId) != hero->Equipments.end()) {
    return answer(Result::Ok);
  }
  // The piece of the same body slot comes off; one body slot holds one piece.
  for (size_t i = hero->Equipments.size(); i-- > 0;) {
    // The walk goes from the back because TakeOff erases from this same list: entries behind the
    // erased one move down, and those have been visited already. A worn id without an item or a
    // description is left where it is, since its body slot cannot be told.
    auto* worn = Owned<BaseEquipmentItemClient>(context, hero->Equipments[i]);
    const auto* wornDescription = worn != nullptr ? PieceDescription(context, *worn) : nullptr;
    if (wornDescription != nullptr && wornDescription->EquipmentTypeDescId == pieceDescription->EquipmentTypeDescId) {
      TakeOff(context, *worn);
    }
  }
  // Must come before the new link is written, since TakeOff sets EquippedOnHeroItemId to Invalid.
  // It also removes the piece from another hero's list, so that two heroes do not both name it.
  TakeOff(context, *piece);
  piece->EquippedOnHeroItemId = hero->ItemId;
  hero->Equipments.push_back(piece->ItemId);
  context.Changed(*piece);
  context.Changed(*hero);
  return answer(Result::Ok);
}

Reply HeroUnEquip(RuleContext& context, const Serializer::IDataStruct& model) {
  const auto* request = As<Items::HeroUnEquipEquipmentRequest>(model);
  if (request == nullptr) return Refuse("not an unequip request");
  auto* hero = Owned<HeroItem>(context, request->HeroItemId);
  if (hero == nullptr) return Refuse("the player owns no " + Named("hero", request->HeroItemId));
  auto* piece = Owned<BaseEquipmentItemClient>(context, request->EquipmentItemId);
  // What counts as worn is the piece's own record of its hero, the same field TakeOff follows. A
  // missing piece gets the same refusal as one worn elsewhere.
  if (piece == nullptr || piece->EquippedOnHeroItemId != hero->ItemId) {
    return Refuse(Named("hero", hero->ItemId) + " wears no " + Named("equipment", request->EquipmentItemId));
  }
  if (const char* busy = BusyWith(*hero)) return Refuse(Named("hero", hero->ItemId) + " is busy with " + busy);
  TakeOff(context, *piece);
  return Done();
}

// A level or grade step of a piece.
template <class TRequest>
Reply PieceStep(RuleContext& context, const Serializer::IDataStruct& model, bool grade) {
  const auto* request = As<TRequest>(model);
  if (request == nullptr) return Refuse("not an equipment step request");
  auto* piece = Owned<BaseEquipmentItemClient>(context, request->EquipmentItemId);
  if (piece == nullptr) return Refuse("the player owns no " + Named("equipment", request->EquipmentItemId));
  const auto* description = PieceDescription(context, *piece);
  if (description == nullptr) return Refuse(Named("equipment", piece->ItemId) + " has no description");
  // Both kinds of running upgrade block both kinds of step: a piece being graded up cannot be
  // levelled meanwhile, nor the other way round.
  if (piece->IsLevelingUp() || piece->IsGradingUp()) return Refuse(Named("equipment", piece->ItemId) + " is on an upgrade");
  auto response = std::make_unique<typename TRequest::Response>();
  response->GivenItems = std::make_unique<ItemsDropData>();
  const std::string what = Named("equipment", piece->ItemId) + (grade ? "'s grade" : "'s level");
  // `grade` chooses the table and the present step together; they must match, and so must the
  // setter called below, or the player would pay for one step and receive another.
  const std::string refusal = grade ? TakeStep(context, description->Grades(), piece->Grade(), what, *response->GivenItems, *piece)
                                    : TakeStep(context, description->Levels(), piece->Level(), what, *response->GivenItems, *piece);
  if (!refusal.empty()) return Refuse(refusal);
  if (grade) {
    piece->SetGrade(int16_t(piece->Grade() + 1));
  } else {
    piece->SetLevel(int16_t(piece->Level() + 1));
  }
  context.Changed(*piece);
  response->Result = TRequest::ResultCode::OkCompleted;
  return Answer(std::move(response));
}

// Pieces broken down: each gives the deconstruction drop of its level's
// step and is gone; runes in it come out loose. A worn piece or one the
// player lacks refuses the whole request.
Reply DeconstructEquipment(RuleContext& context, const Serializer::IDataStruct& model) {
  const auto* request = As<Shared::Meta::Common::EquipmentDeconstructRequest>(model);
  if (request == nullptr) return Refuse("not a deconstruct request");
  if (request->ItemIds.empty()) return Refuse("no equipment to break down");
  std::vector<BaseEquipmentItemClient*> pieces;
  for (const ItemID id : request->ItemIds) {
    auto* piece = Owned<BaseEquipmentItemClient>(context, id);
    if (piece == nullptr || PieceDescription(context, *piece) == nullptr) {
      return Refuse("the player owns no " + Named("equipment", id));
    }
    if (piece->EquippedOnHeroItemId.IsValid()) return Refuse(Named("equipment", id) + " is worn");
    // A piece named twice would give its drop twice and be removed twice.
    if (std::find(pieces.begin(), pieces.end(), piece) != pieces.end()) return Refuse(Named("equipment", id) + " is named twice");
    pieces.push_back(piece);
  }
  auto given = std::make_unique<ItemsDropData>();
  for (BaseEquipmentItemClient* piece : pieces) {
    // The drop belongs to the entry of the piece's present level, not the one after it: a piece at
    // level 3 reads entry 3. A negative level, a missing entry or one of another type gives no
    // drop, and the piece is still broken down.
    const auto* step = dynamic_cast<const Yal::EquipmentItemLevel*>(
        piece->Level() >= 0 ? PieceDescription(context, *piece)->Levels().At(size_t(piece->Level())) : nullptr);
    if (step != nullptr) GiveDrop(context, step->DeconstructDropItems.get(), Named("equipment", piece->ItemId), *given);
    // Runes stay the player's items. Their link to the piece is cleared before the piece goes,
    // since InsertRune and FeedRune refuse a rune that still names a piece.
    for (const auto& slot : piece->InsertedRunes) {
      auto* rune = slot ? Owned<RuneClientItem>(context, *slot) : nullptr;
      if (rune == nullptr) continue;
      rune->InsertedToEquipId.reset();
      context.Changed(*rune);
    }
    context.Removed(piece->ItemId);
  }
  return Answer(std::move(given));
}

// ---------------------------------------------------------------- skins

Reply EquipSkin(RuleContext& context, const Serializer::IDataStruct& model) {
  const auto* request = As<Skins::EquipHeroSkinRequest>(model);
  if (request == nullptr) return Refuse("not a skin request");
  auto* hero = Owned<HeroItem>(context, request->HeroId);
  if (hero == nullptr) return Refuse("the player owns no " + Named("hero", request->HeroId));
  auto* skin = Owned<Skins::HeroSkinClientItem>(context, request->SkinId);
  if (skin == nullptr) return Refuse("the player owns no " + Named("skin", request->SkinId));
  const auto* description = Described(context.ItemsDb.Heroes, hero->DescId);
  // The hero's description lists the skins made for it, so the skin is matched by its DescId and
  // not by its item id.
  const bool own = description != nullptr &&
                   std::find(description->HeroesSkinsDescIds.begin(), description->HeroesSkinsDescIds.end(),
                             skin->DescId) != description->HeroesSkinsDescIds.end();
  if (!own) return Refuse(Named("skin", skin->ItemId) + " is not one of " + Named("hero", hero->ItemId) + "'s");
  // The old skin is released before the new link is written. The order matters when the hero
  // already wears the requested skin: `worn` and `skin` are then the same item, and clearing it
  // afterwards would leave the hero naming a skin that does not name the hero.
  if (hero->EquippedSkinId) {
    if (auto* worn = Owned<Skins::HeroSkinClientItem>(context, *hero->EquippedSkinId)) {
      worn->EquippedToHero.reset();
      context.Changed(*worn);
    }
  }
  hero->EquippedSkinId = skin->ItemId;
  skin->EquippedToHero = hero->ItemId;
  context.Changed(*hero);
  context.Changed(*skin);
  return Done();
}

Reply UnEquipSkin(RuleContext& context, const Serializer::IDataStruct& model) {
  const auto* request = As<Skins::UnEquipSkinRequest>(model);
  if (request == nullptr) return Refuse("not a skin request");
  auto* hero = Owned<HeroItem>(context, request->HeroItemId);
  if (hero == nullptr) return Refuse("the player owns no " + Named("hero", request->HeroItemId));
  // A hero without a skin is answered as done with nothing changed. The hero's side is cleared
  // even when the skin item itself is not found.
  if (hero->EquippedSkinId) {
    if (auto* worn = Owned<Skins::HeroSkinClientItem>(context, *hero->EquippedSkinId)) {
      worn->EquippedToHero.reset();
      context.Changed(*worn);
    }
    hero->EquippedSkinId.reset();
    context.Changed(*hero);
  }
  return Done();
}

// ---------------------------------------------------------------- runes

// The rune with its description; null description when it has none.
struct RuneOfRequest {
  RuneClientItem* Rune = nullptr;
  const Yal::RuneDescription* Description = nullptr;
};

// Rune is null when the player lacks it, and Description is then null too. A rune whose
// description is missing still comes back, which ExtractRune relies on to tell the cases apart.
RuneOfRequest RuneOf(RuleContext& context, ItemID id) {
  RuneOfRequest found;
  found.Rune = Owned<RuneClientItem>(context, id);
  if (found.Rune != nullptr) found.Description = Described(context.ItemsDb.Runes, found.Rune->DescId);
  return found;
}

// The level list hangs on the grade, not on the rune's description alone, so a rune's highest
// level and its prices can change with its grade. Null when the grade or its list is not in the
// data.
const Yal::RuneLevelsDescription* LevelsOf(RuleContext& context, const Yal::RuneDescription& rune, int32_t grade) {
  const Yal::RuneGradeDescription* g = rune.GetGrade(grade);
  return g != nullptr ? Described(context.ItemsDb.RuneLevels, g->Levels) : nullptr;
}

// The experience of a rune at `level` with `into` gathered towards the next:
// the prices of the levels it climbed and what it gathered.
int64_t TotalExperience(const Yal::RuneLevelsDescription& levels, int32_t level, int32_t into) {
  // Turns level and remainder into one number, so experience can be added or taken without
  // stepping through levels. With prices of 100 for level 1 and 150 for level 2, a rune at level 2
  // with 30 gathered totals 100 + 150 + 30 = 280. Entry 0 is not counted, and a negative remainder
  // counts as 0.
  int64_t total = std::max(into, 0);
  for (int32_t l = 1; l <= level && l <= levels.MaxLevel(); ++l) {
    if (levels.Levels[size_t(l)] != nullptr) total += levels.Levels[size_t(l)]->LevelUpExperiencePrice;
  }
  return total;
}

// Puts the rune at the level `total` experience reaches from level 0, with
// the rest gathered towards the next (none at the top level).
void SetExperience(RuneClientItem& rune, const Yal::RuneLevelsDescription& levels, int64_t total) {
  const int32_t level = std::min(levels.LevelsFromExperience(0, total), std::max(levels.MaxLevel(), 0));
  const int64_t rest = total - TotalExperience(levels, level, 0);
  rune.Level = int16_t(level);
  rune.ExperienceCount = level >= levels.MaxLevel() ? 0 : int32_t(std::clamp<int64_t>(rest, 0, INT32_MAX));
}

// The equipment's rune slot count and the perk of slot `slot`.
std::optional<int16_t> SlotPerk(RuleContext& context, const BaseEquipmentItemClient& piece, int32_t slot, size_t& slots) {
  slots = 0;
  const auto* description = PieceDescription(context, piece);
  if (description == nullptr || !description->RuneSlots) return std::nullopt;
  const auto* set = Described(context.ItemsDb.RuneSlotsSets, *description->RuneSlots);
  if (set == nullptr) return std::nullopt;
  slots = set->Slots.size();
  if (slot < 0) return std::nullopt;
  return set->SlotPerk(size_t(slot), &piece.RuneSlotsIndexes);
}

Reply InsertRune(RuleContext& context, const Serializer::IDataStruct& model) {
  const auto* request = As<Runes::InsertRuneRequest>(model);
  if (request == nullptr) return Refuse("not a rune insert request");
  auto* piece = Owned<BaseEquipmentItemClient>(context, request->EquipmentItemId);
  if (piece == nullptr) return Refuse("the player owns no " + Named("equipment", request->EquipmentItemId));
  RuneOfRequest rune = RuneOf(context, request->RuneItemId);
  if (rune.Rune == nullptr || rune.Description == nullptr) {
    return Refuse("the player owns no " + Named("rune", request->RuneItemId));
  }
  // A rune sits in one piece at a time; moving it needs an ExtractRune first, which is where the
  // extraction price is charged.
  if (rune.Rune->InsertedToEquipId) {
    return Refuse(Named("rune", rune.Rune->ItemId) + " sits in " + Named("equipment", *rune.Rune->InsertedToEquipId));
  }
  size_t slots = 0;
  const std::optional<int16_t> perk = SlotPerk(context, *piece, request->SlotIndex, slots);
  // The range is tested before the perk so that a slot that does not exist gets its own text. The
  // perk must then equal the rune's.
  if (request->SlotIndex < 0 || size_t(request->SlotIndex) >= slots) {
    return Refuse(Named("equipment", piece->ItemId) + " has no rune slot " + std::to_string(request->SlotIndex));
  }
  if (!perk || *perk != rune.Description->perkId) {
    return Refuse(Named("rune", rune.Rune->ItemId) + " does not fit slot " + std::to_string(request->SlotIndex) +
                  " of " + Named("equipment", piece->ItemId));
  }
  const size_t slot = size_t(request->SlotIndex);
  // InsertedRunes may be shorter than the slot count, so the index is tested before the entry is
  // read; a slot past its end is empty.
  if (slot < piece->InsertedRunes.size() && piece->InsertedRunes[slot]) {
    return Refuse("slot " + std::to_string(slot) + " of " + Named("equipment", piece->ItemId) + " holds " +
                  Named("rune", *piece->InsertedRunes[slot]));
  }
  // Grown to the full slot count and not just to the index: with 3 slots and an empty list, a rune
  // for slot 2 makes a list of 3 with the first two empty.
  if (piece->InsertedRunes.size() < slots) piece->InsertedRunes.resize(slots);
  piece->InsertedRunes[slot] = rune.Rune->ItemId;
  rune.Rune->InsertedToEquipId = piece->ItemId;
  context.Changed(*piece);
  context.Changed(*rune.Rune);
  return Done();
}

Reply ExtractRune(RuleContext& context, const Serializer::IDataStruct& model) {
  const auto* request = As<Runes::ExtractRuneRequest>(model);
  if (request == nullptr) return Refuse("not a rune extract request");
  auto* piece = Owned<BaseEquipmentItemClient>(context, request->EquipmentId);
  if (piece == nullptr) return Refuse("the player owns no " + Named("equipment", request->EquipmentId));
  const int32_t slot = request->SlotIndex;
  // The range is that of the runes inserted so far, not of the slot set, so a slot that was never
  // filled is refused just like one that was emptied.
  if (slot < 0 || size_t(slot) >= piece->InsertedRunes.size() || !piece->InsertedRunes[size_t(slot)]) {
    return Refuse("slot " + std::to_string(slot) + " of " + Named("equipment", piece->ItemId) + " holds no rune");
  }
  RuneOfRequest rune = RuneOf(context, *piece->InsertedRunes[size_t(slot)]);
  if (rune.Rune != nullptr && rune.Description != nullptr) {
    // The extraction price is that of the rune's present grade. It is charged before either side
    // of the link is cleared, so a player who cannot pay keeps the rune in its slot.
    const Yal::RuneGradeDescription* grade = rune.Description->GetGrade(rune.Rune->Grade);
    Bill bill;
    bill.Add(grade != nullptr ? grade->ExtractPrice.get() : nullptr);
    if (std::string shortfall = Charge(context, bill); !shortfall.empty()) return Refuse(shortfall);
    rune.Rune->InsertedToEquipId.reset();
    context.Changed(*rune.Rune);
  }
  // A slot naming a rune the player no longer has is only emptied.
  piece->InsertedRunes[size_t(slot)].reset();
  context.Changed(*piece);
  return Done();
}

// Runs over the food once without changing anything, adding up experience and price, then charges
// one bill for the lot. The target is raised and the food removed after that, so one bad id or a
// missing coin refuses the whole feeding.
Reply FeedRune(RuleContext& context, const Serializer::IDataStruct& model) {
  const auto* request = As<Runes::FeedRuneLevelFeedRequest>(model);
  if (request == nullptr) return Refuse("not a rune feed request");
  RuneOfRequest target = RuneOf(context, request->FedRuneItemId);
  if (target.Rune == nullptr || target.Description == nullptr) {
    return Refuse("the player owns no " + Named("rune", request->FedRuneItemId));
  }
  const Yal::RuneLevelsDescription* levels = LevelsOf(context, *target.Description, target.Rune->Grade);
  if (levels == nullptr) return Refuse(Named("rune", target.Rune->ItemId) + " has no level list at its grade");
  if (target.Rune->Level >= levels->MaxLevel()) return Refuse(Named("rune", target.Rune->ItemId) + " is at its highest level");
  if (request->FeedingRuneItemIds.empty()) return Refuse("no rune is fed to " + Named("rune", target.Rune->ItemId));
  Bill bill;
  int64_t gained = 0;
  std::vector<ItemID> fed;
  for (const ItemID id : request->FeedingRuneItemIds) {
    RuneOfRequest food = RuneOf(context, id);
    if (food.Rune == nullptr || food.Description == nullptr) return Refuse("the player owns no " + Named("rune", id));
    // The target cannot be its own food, as it would be removed after being raised, and a repeated
    // id would count its experience twice.
    if (id == target.Rune->ItemId || std::find(fed.begin(), fed.end(), id) != fed.end()) {
      return Refuse(Named("rune", id) + " is fed twice or to itself");
    }
    if (food.Rune->InsertedToEquipId) return Refuse(Named("rune", id) + " sits in equipment");
    const Yal::RuneLevelsDescription* foodLevels = LevelsOf(context, *food.Description, food.Rune->Grade);
    // Experience and price come from the food's level entry at its own grade; what the food had
    // gathered towards its next level is not added. A level outside its list adds neither.
    const auto* level = foodLevels != nullptr && food.Rune->Level >= 0 && food.Rune->Level <= foodLevels->MaxLevel()
                            ? foodLevels->Levels[size_t(food.Rune->Level)].get()
                            : nullptr;
    if (level != nullptr) {
      gained += level->FeedingExperienceCount;
      bill.Add(level->FeedingPrice.get());
    }
    fed.push_back(id);
  }
  if (std::string shortfall = Charge(context, bill); !shortfall.empty()) return Refuse(shortfall);
  // The gain is added to the whole total, so one feeding can climb several levels. With prices 100
  // and 150, a rune at level 1 with 20 gathered that gains 140 totals 260: level 2 is reached at
  // 250 and 10 remain.
  SetExperience(*target.Rune, *levels,
                TotalExperience(*levels, target.Rune->Level, target.Rune->ExperienceCount) + gained);
  context.Changed(*target.Rune);
  for (const ItemID id : fed) context.Removed(id);
  return Done();
}

// A new roll of a rune grade's statistic tables, one entry per table by weight.
std::vector<int32_t> RollTables(RuleContext& context, const Yal::RuneGradeDescription& grade, std::mt19937& random) {
  std::vector<int32_t> rolled;
  const auto* set = Described(context.ItemsDb.RpgParamTableSetDescriptions, grade.RarityRpgParamTableDescId);
  if (set == nullptr) return rolled;
  for (const auto& table : set->rpgParamTables) {
    std::vector<int32_t> weights;
    if (table != nullptr) {
      // A missing entry or a negative weight becomes 0 instead of being skipped, so positions in
      // `weights` stay those of the table's entries.
      for (const auto& entry : table->rpgParams) weights.push_back(entry != nullptr ? std::max(entry->Weight(), 0) : 0);
    }
    int64_t sum = 0;
    for (int32_t w : weights) sum += w;
    int32_t pick = 0;
    if (sum > 0) {
      // Walks the weights until the draw falls inside one. With weights 5, 0, 3 the draw is 0 to
      // 7; a 6 leaves 1 after the first, passes the zero weight, and stops at index 2 because 1 <
      // 3. The draw is below the sum, so the walk ends within the list, and a weight of 0 is not
      // picked.
      int64_t at = std::uniform_int_distribution<int64_t>(0, sum - 1)(random);
      while (at >= weights[size_t(pick)]) at -= weights[size_t(pick++)];
    }
    // Pushed for empty, missing or weightless tables too, as index 0, so that entry n of the roll
    // belongs to table n.
    rolled.push_back(pick);
  }
  return rolled;
}

// Seeded once, on the first call; later calls go on with the same sequence. The success draw and
// the statistic roll of FuseRunes both take from it.
std::mt19937& FuseRandom() {
  static std::mt19937 random{std::random_device{}()};
  return random;
}

// Two runes of one perk and grade, both at their highest level, become one rune of the next grade,
// or fail and lose experience. The price is paid either way, as it is charged before the draw.
// Grade data and the new rune's description come from Rune1.
Reply FuseRunes(RuleContext& context, const Serializer::IDataStruct& model) {
  const auto* request = As<Runes::FuseRunesRequest>(model);
  if (request == nullptr) return Refuse("not a rune fuse request");
  RuneOfRequest a = RuneOf(context, request->Rune1);
  RuneOfRequest b = RuneOf(context, request->Rune2);
  if (a.Rune == nullptr || a.Description == nullptr) return Refuse("the player owns no " + Named("rune", request->Rune1));
  if (b.Rune == nullptr || b.Description == nullptr) return Refuse("the player owns no " + Named("rune", request->Rune2));
  if (a.Rune == b.Rune) return Refuse(Named("rune", a.Rune->ItemId) + " cannot fuse with itself");
  if (a.Description->perkId != b.Description->perkId || a.Rune->Grade != b.Rune->Grade) {
    return Refuse(Named("rune", a.Rune->ItemId) + " and " + Named("rune", b.Rune->ItemId) + " differ in perk or grade");
  }
  // At most one of the two may sit in equipment, because the one new rune can take over just one
  // slot.
  if (a.Rune->InsertedToEquipId && b.Rune->InsertedToEquipId) return Refuse("both runes sit in equipment");
  for (const RuneOfRequest* r : {&a, &b}) {
    // A missing level list refuses here too, which is why the failure branch below can use the
    // list without testing it again: neither rune's grade changes in between.
    const Yal::RuneLevelsDescription* levels = LevelsOf(context, *r->Description, r->Rune->Grade);
    if (levels == nullptr || r->Rune->Level < levels->MaxLevel()) {
      return Refuse(Named("rune", r->Rune->ItemId) + " is below its highest level");
    }
  }
  const int32_t grade = a.Rune->Grade;
  const Yal::RuneGradeDescription* gradeDescription = a.Description->GetGrade(grade);
  const Yal::RuneGradeDescription* nextGrade = a.Description->GetGrade(grade + 1);
  // The next grade must exist in the rune's description and also lie within the limit that
  // MaxGrade gives for the number of equipment rarities.
  if (gradeDescription == nullptr || nextGrade == nullptr ||
      grade >= a.Description->MaxGrade(context.ItemsDb.EquipmentRarities.Count())) {
    return Refuse(Named("rune", a.Rune->ItemId) + " is at its highest grade");
  }
  Bill bill;
  bill.Add(gradeDescription->FusePrice.get());
  if (std::string shortfall = Charge(context, bill); !shortfall.empty()) return Refuse(shortfall);

  auto response = std::make_unique<Runes::FuseRunesRequest::Response>();
  const int64_t success = std::max(gradeDescription->SuccessFuseWeight, 0);
  const int64_t failure = std::max(gradeDescription->FailFuseWeight, 0);
  std::mt19937& random = FuseRandom();
  // With weights 70 and 30 the draw is 0 to 99 and succeeds below 70, so 70 times in 100. When
  // both weights are 0 the fusion succeeds without a draw, as the range 0 to -1 would not be
  // valid.
  const bool fused = success + failure <= 0 || std::uniform_int_distribution<int64_t>(0, success + failure - 1)(random) < success;
  if (!fused) {
    for (const RuneOfRequest* r : {&a, &b}) {
      const Yal::RuneLevelsDescription* levels = LevelsOf(context, *r->Description, r->Rune->Grade);
      // Both runes survive a failure. The loss is taken from the total, so it can cost levels and
      // not just gathered experience, and it stops at 0. An inserted rune stays in its slot.
      const int64_t total = TotalExperience(*levels, r->Rune->Level, r->Rune->ExperienceCount);
      SetExperience(*r->Rune, *levels, std::max<int64_t>(total - gradeDescription->FailFuseExperienceTake, 0));
      context.Changed(*r->Rune);
    }
    response->Success = false;
    return Answer(std::move(response));
  }
  // The new rune takes the slot of the inserted one.
  const RuneOfRequest& inserted = a.Rune->InsertedToEquipId ? a : b;
  // Empty when neither rune sits in equipment: `inserted` is then Rune2, whose link is not set,
  // and the new rune stays loose.
  const std::optional<ItemID> pieceId = inserted.Rune->InsertedToEquipId;
  auto made = std::make_unique<RuneClientItem>(ItemID::Invalid, a.Rune->DescId, int16_t(1), int16_t(grade + 1), 0,
                                               RollTables(context, *nextGrade, random), std::nullopt);
  if (const Yal::RuneLevelsDescription* levels = LevelsOf(context, *a.Description, grade + 1)) {
    // The new rune starts at level 1, or at 0 when its grade's list goes no higher than that.
    made->Level = int16_t(std::min(1, std::max(levels->MaxLevel(), 0)));
  }
  // The rune was made with ItemID::Invalid, so its id is read from the item that Add returns and
  // not from `made`, which has been moved away.
  auto& rune = static_cast<RuneClientItem&>(context.State.Add(std::move(made)));
  // The slot is overwritten in place before the old runes are removed, so the piece goes straight
  // from the old id to the new one, and the new rune gets the link back to the piece.
  if (pieceId) {
    if (auto* piece = Owned<BaseEquipmentItemClient>(context, *pieceId)) {
      for (auto& slot : piece->InsertedRunes) {
        if (slot && *slot == inserted.Rune->ItemId) slot = rune.ItemId;
      }
      rune.InsertedToEquipId = piece->ItemId;
      context.Changed(*piece);
    }
  }
  context.Changed(rune);
  // The ids are copied out first, so the removals do not read through the rune pointers once the
  // items begin to go.
  const ItemID gone[] = {a.Rune->ItemId, b.Rune->ItemId};
  for (const ItemID id : gone) context.Removed(id);
  response->Success = true;
  response->NewRuneId = rune.ItemId;
  return Answer(std::move(response));
}

}  // namespace

// The names are the keys by which requests reach these handlers, so they must match the request
// names exactly. A new handler has no effect until it is added here.
void RegisterHeroRules(RuleTable& rules) {
  rules.OnRequest("Heroes.StartHeroLevelUp", StartHeroLevelUp);
  rules.OnRequest("Heroes.StartHeroGradeUp", StartHeroGradeUp);
  rules.OnRequest("Heroes.ResetHeroLevels", ResetHeroLevels);
  rules.OnRequest("Heroes.HeroEquip", HeroEquip);
  rules.OnRequest("Heroes.HeroUnEquip", HeroUnEquip);
  rules.OnRequest("Heroes.EquipHeroSkin", EquipSkin);
  rules.OnRequest("Heroes.UnEquipSkin", UnEquipSkin);
  // PieceStep is a template with an extra argument, so a lambda fixes both. The request type and
  // the flag must agree: `false` goes with the level request, `true` with the grade request below.
  rules.OnRequest("Equipment.StartEquipmentLevelUp", [](RuleContext& context, const Serializer::IDataStruct& model) {
    return PieceStep<Items::StartEquipmentLevelUpRequest>(context, model, false);
  });
  rules.OnRequest("Equipment.StartEquipmentGradeUp", [](RuleContext& context, const Serializer::IDataStruct& model) {
    return PieceStep<Items::StartEquipmentGradeUpRequest>(context, model, true);
  });
  rules.OnRequest("Equipment.DeconstructEquipment", DeconstructEquipment);
  rules.OnRequest("Runes.InsertRune", InsertRune);
  rules.OnRequest("Runes.ExtractRune", ExtractRune);
  rules.OnRequest("Runes.FeedRune", FeedRune);
  rules.OnRequest("Runes.FuseRunes", FuseRunes);
}

}  // namespace Servers::Game
