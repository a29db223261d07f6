/*
 * Computes what each source of a hero (its own tables, skin, worn pieces and their runes) adds to
 * a parameter, for real or supposed equipment. The Init methods build a tree of pooled views with
 * the hero at the root, and the Change, Add and Set methods edit it; they reach the root through
 * FreshRoot or Root, which call Changed. The getters go through Ready, which runs Sum when the
 * last summing was not for the loaded database. Sum lays the values of all table sources end to
 * end in mValues and keeps index ranges into it, which the getters search. HeroStatistics combines
 * these parts into a total.
 */
#include "client/app/inventory/HeroRpgParametersProvider.h"

#include "client/app/inventory/EquipmentExtensions.h"
#include "client/app/inventory/ItemWithCountNanoPoolObject.h"
#include "client/app/inventory/RpgParamExtensions.h"
#include "meta/database/ItemsDescriptions.h"
#include "meta/items/EquipmentDescriptions.h"
#include "meta/items/HeroDescriptions.h"
#include "meta/items/HeroStatistics.h"
#include "meta/items/RuneDescriptions.h"

namespace ArvMeta {

namespace {

namespace Yal = Shared::CommonData::Yal;
using Kind = Shared::CommonData::ItemType;
using View = ItemWithCountNanoPoolObject;
using Ext = ItemWithCountNanoPoolObjectExtensions;

uint8_t KindOf(const View* view) {
  return view != nullptr && view->itemDescription != nullptr ? view->itemDescription->ItemDescType() : uint8_t(0);
}

bool IsEquipment(const View* view) {
  const uint8_t kind = KindOf(view);
  return kind == Kind::WeaponId || kind == Kind::EquipmentId;
}

const Yal::EquipmentItemDescription* EquipmentOf(const View* view) {
  return IsEquipment(view) ? dynamic_cast<const Yal::EquipmentItemDescription*>(view->itemDescription) : nullptr;
}

// The table stores pointers, so an entry can be present and still null; both cases, and a missing
// database, come out as null.
const Yal::RpgParamDescription* ParameterOf(int16_t rpgParameterDescriptionId) {
  const Yal::ItemsDescriptions* db = RulesDatabase();
  if (db == nullptr) return nullptr;
  const Yal::RpgParamDescription* const* description = db->RpgParameters.TryGet(rpgParameterDescriptionId);
  return description != nullptr ? *description : nullptr;
}

}  // namespace

// ---------------------------------------------------------------- the sum

float IHeroRpgParametersProviderExtensions::GetRpgParameter(const IHeroRpgParametersProvider& provider,
                                                            int16_t rpgParameterDescriptionId,
                                                            int32_t maxRecursionDepth) {
  return Yal::HeroStatistics::Combine(provider, rpgParameterDescriptionId, maxRecursionDepth);
}

void IHeroRpgParametersProviderExtensions::AccumulateRpgParameters(const IHeroRpgParametersProvider& provider,
                                                                   const std::vector<int16_t>& rpgParameterIds,
                                                                   Shared::HashDictionary<int16_t, float>& result) {
  result.Clear();
  for (int16_t id : rpgParameterIds) {
    const float total = GetRpgParameter(provider, id, DEFAULT_DEPTH);
    // Totals of 0 or less are left out, so an id absent from `result` means that nothing positive
    // was found for it.
    if (total > 0) result.Set(id, total);
  }
}

// ---------------------------------------------------------------- set-up

HeroRpgParametersProvider::~HeroRpgParametersProvider() { Reset(); }

// Allocated once and not deleted, so the pool still exists while other static objects are
// destroyed at exit.
Client::Collections::NanoPool<HeroRpgParametersProvider>& HeroRpgParametersProvider::Pool() {
  static auto* pool = new Client::Collections::NanoPool<HeroRpgParametersProvider>();
  return *pool;
}

// Clearing the pointer after the release makes a second Reset, such as the destructor's, do
// nothing more to the view.
void HeroRpgParametersProvider::Reset() {
  Changed();
  if (itemWithCount == nullptr) return;
  View::Release(itemWithCount);
  itemWithCount = nullptr;
}

View& HeroRpgParametersProvider::FreshRoot() {
  Reset();
  itemWithCount = View::Retain();
  return itemWithCount->Reset();
}

// Without an earlier Init this makes an empty root, so the Change methods also work on a provider
// with no hero; the hero's own part is then 0.
View& HeroRpgParametersProvider::Root() {
  Changed();
  return itemWithCount != nullptr ? *itemWithCount : FreshRoot();
}

HeroRpgParametersProvider& HeroRpgParametersProvider::InitWithHeroItemDescription(
    const HeroItemDescription* heroItemDescription, int16_t grade, int16_t level) {
  // Needs no owned hero, only a description with a grade and level. No skin or pieces are added
  // here; ChangeSkin and ChangeEquipment can supply them.
  FreshRoot().Init(heroItemDescription, 0, grade, level, nullptr, nullptr, nullptr, nullptr);
  return *this;
}

HeroRpgParametersProvider& HeroRpgParametersProvider::InitWithHeroItem(const Inventory::HeroItem& heroItem) {
  Ext::InitByHeroItem(FreshRoot(), heroItem);
  return *this;
}

HeroRpgParametersProvider& HeroRpgParametersProvider::InitWithHero(
    const Shared::ArvMeta::AsyncPvpArena::MetaPlayerHero& hero) {
  Ext::InitByHero(FreshRoot(), hero);
  return *this;
}

HeroRpgParametersProvider& HeroRpgParametersProvider::InitWithEquipmentItem(
    const Inventory::BaseEquipmentItemClient& equipmentItem, int16_t level) {
  View& root = FreshRoot();
  View* piece = View::Retain();
  Ext::InitByEquipmentItem(*piece, equipmentItem);
  // Must follow InitByEquipmentItem, so that the requested level wins over the item's own: an item
  // at level 4 asked for at 10 is summed at 10.
  piece->level = level;
  root.subItems.push_back(piece);
  return *this;
}

HeroRpgParametersProvider& HeroRpgParametersProvider::InitWithEquipmentItem(
    const ItemWithCountNanoPoolObject& equipmentItemWithCount) {
  View& root = FreshRoot();
  // A view of another kind leaves the root empty, and the getters then give 0. The piece is a
  // copy, so the caller keeps its own view.
  if (IsEquipment(&equipmentItemWithCount)) {
    View* piece = View::Retain();
    Ext::CopyTo(equipmentItemWithCount, *piece);
    root.subItems.push_back(piece);
  }
  return *this;
}

HeroRpgParametersProvider& HeroRpgParametersProvider::ChangeEquipment(
    const ItemWithCountNanoPoolObject& equipmentItemWithCount, int16_t equipmentTypeDescriptionId) {
  View& root = Root();
  // Replaces the first piece of this type in place, which leaves the equipment indexes of the
  // other pieces as they were; with no such piece the copy goes to the end. The type comes from
  // the argument and is not compared with the incoming view's own, so the caller must pass the
  // matching one.
  for (View* child : root.subItems) {
    const Yal::EquipmentItemDescription* description = EquipmentOf(child);
    if (description != nullptr && description->EquipmentTypeDescId == equipmentTypeDescriptionId) {
      Ext::CopyTo(equipmentItemWithCount, *child);
      return *this;
    }
  }
  View* piece = View::Retain();
  Ext::CopyTo(equipmentItemWithCount, *piece);
  root.subItems.push_back(piece);
  return *this;
}

bool HeroRpgParametersProvider::AddRuneToFirstEquipment(const ItemWithCountNanoPoolObject& rune) {
  View& root = Root();
  // The skin is a child of the root too, so the first child is not necessarily a piece. False
  // means there was no piece to take the rune.
  for (View* child : root.subItems) {
    if (!IsEquipment(child)) continue;
    View* copy = View::Retain();
    Ext::CopyTo(rune, *copy);
    child->subItems.push_back(copy);
    return true;
  }
  return false;
}

HeroRpgParametersProvider& HeroRpgParametersProvider::ChangeEquipment(
    const Inventory::BaseEquipmentItemClient& equipmentItem, int16_t level) {
  // Leaves before a view is retained, since the equipment type needed to find the place comes from
  // this description.
  if (equipmentItem.equipmentItemDescription == nullptr) return *this;
  // A temporary view that carries the changed level into the other overload. That one copies it
  // into the tree, so this view goes back to the pool afterwards.
  View* piece = View::Retain();
  Ext::InitByEquipmentItem(*piece, equipmentItem);
  piece->level = level;
  ChangeEquipment(*piece, equipmentItem.equipmentItemDescription->EquipmentTypeDescId);
  View::Release(piece);
  return *this;
}

HeroRpgParametersProvider& HeroRpgParametersProvider::ChangeEquipment(
    const Inventory::BaseEquipmentItemClient& equipmentItem) {
  return ChangeEquipment(equipmentItem, equipmentItem.Level());
}

// A null description takes the skin off, and does nothing if there is none. An existing skin view
// is filled anew instead of being replaced, so repeated changes add no second skin.
HeroRpgParametersProvider& HeroRpgParametersProvider::ChangeSkin(const HeroSkinItemDescription* skinItemDescription) {
  View& root = Root();
  for (size_t i = 0; i < root.subItems.size(); ++i) {
    if (KindOf(root.subItems[i]) != Kind::HeroSkinId) continue;
    if (skinItemDescription != nullptr) {
      Ext::InitBySkinItemDescription(*root.subItems[i], skinItemDescription);
    } else {
      // Released before the erase drops the pointer to it. The return below ends the loop, so the
      // shifted indexes do no harm.
      View::Release(root.subItems[i]);
      root.subItems.erase(root.subItems.begin() + std::ptrdiff_t(i));
    }
    return *this;
  }
  if (skinItemDescription != nullptr) {
    View* skin = View::Retain();
    Ext::InitBySkinItemDescription(*skin, skinItemDescription);
    root.subItems.push_back(skin);
  }
  return *this;
}

// Touches the hero's own two tables only: Sum reads the root's grade and level for those, while
// pieces and runes carry their own.
HeroRpgParametersProvider& HeroRpgParametersProvider::SetGradeAndLevel(int16_t grade, int16_t level) {
  View& root = Root();
  root.grade = grade;
  root.level = level;
  return *this;
}

// ---------------------------------------------------------------- sources

HeroRpgParametersProvider::Source HeroRpgParametersProvider::SumTables(int16_t rpgParamTableSetDescId, int32_t level,
                                                                       const std::vector<int32_t>* rows) const {
  // The result is a range [first, end) of mValues, kept as indexes because the vector may move
  // when later sources are appended. A missing table set gives an empty range, in which Find finds
  // 0. mSummed must already be set and not null.
  Source source;
  source.first = uint32_t(mValues.size());
  source.end = source.first;
  const Yal::RpgParamTableSetDescription* const* set = mSummed->RpgParamTableSetDescriptions.TryGet(rpgParamTableSetDescId);
  if (set == nullptr || *set == nullptr) return source;
  mScratch.Clear();
  RpgParamExtensions::AccumulateRpgParams(**set, mScratch, level, rows);
  for (const auto& [parameter, value] : mScratch) mValues.push_back(Value{parameter, value});
  source.end = uint32_t(mValues.size());
  return source;
}

void HeroRpgParametersProvider::Sum() const {
  const Yal::ItemsDescriptions* db = RulesDatabase();
  mValues.clear();
  mPieces.clear();
  mRunes.clear();
  mHeroGrades = Source{};
  mHeroLevels = Source{};
  mSkin = nullptr;
  // Set before the tables are summed, because SumTables reads the database through it. Standing
  // before the early return, it also spares an empty tree from being summed again on each request.
  mSummed = db;
  if (db == nullptr || itemWithCount == nullptr) return;
  if (KindOf(itemWithCount) == Kind::HeroId) {
    if (const auto* hero = dynamic_cast<const Yal::HeroItemDescription*>(itemWithCount->itemDescription)) {
      // The hero's own tables have no rolled alternatives.
      mHeroGrades = SumTables(hero->GradesRpgParamTableDescId, itemWithCount->grade, nullptr);
      mHeroLevels = SumTables(hero->LevelsRpgParamTableDescId, itemWithCount->level, nullptr);
    }
  }
  for (const View* child : itemWithCount->subItems) {
    // The first skin counts. A later one fails this test, is no equipment either, and is passed
    // over.
    if (mSkin == nullptr && KindOf(child) == Kind::HeroSkinId) {
      mSkin = dynamic_cast<const Yal::HeroSkinItemDescription*>(child->itemDescription);
      continue;
    }
    if (!IsEquipment(child)) continue;
    Piece piece;
    if (const Yal::EquipmentItemDescription* description = EquipmentOf(child)) {
      piece.piece = SumTables(description->LevelsRpgParamTableDescId, child->level, child->levelRpgParametersIndices);
    }
    // The runes of all pieces share one list. A first piece with two runes and a second with one
    // get the ranges [0, 2) and [2, 3). Children that are not runes take no index, so a rune index
    // need not equal a slot number.
    piece.firstRune = uint32_t(mRunes.size());
    for (const View* slot : child->subItems) {
      if (KindOf(slot) != Kind::RuneId) continue;
      const auto* rune = dynamic_cast<const Yal::RuneDescription*>(slot->itemDescription);
      const Yal::RuneGradeDescription* grade = rune != nullptr ? rune->GetGrade(slot->grade) : nullptr;
      // A rune without its grade counts and adds nothing.
      mRunes.push_back(grade != nullptr
                           ? SumTables(grade->RarityRpgParamTableDescId, slot->level, slot->gradeRpgParametersIndices)
                           : Source{uint32_t(mValues.size()), uint32_t(mValues.size())});
    }
    piece.endRune = uint32_t(mRunes.size());
    mPieces.push_back(piece);
  }
}

bool HeroRpgParametersProvider::Ready() const {
  const Yal::ItemsDescriptions* db = RulesDatabase();
  if (db == nullptr) return false;
  // Summing waits until a value is asked for, so several edits in a row cost one pass. A newly
  // loaded database triggers it as well.
  if (mSummed != db) Sum();
  return true;
}

// A parameter the source does not list gives 0, the same as one it lists with no effect, so
// callers need not tell them apart.
float HeroRpgParametersProvider::Find(const std::vector<Value>& values, Source source, int16_t parameter) {
  for (uint32_t i = source.first; i < source.end; ++i) {
    if (values[i].parameter == parameter) return values[i].value;
  }
  return 0;
}

float HeroRpgParametersProvider::GetHeroRpgParameter(int16_t rpgParameterDescriptionId) const {
  if (!Ready()) return 0;
  // Grade and level parts are joined before anything else is added, in the order
  // HeroPowerTotals::Take uses, so that both ways round alike.
  return Find(mValues, mHeroGrades, rpgParameterDescriptionId) + Find(mValues, mHeroLevels, rpgParameterDescriptionId);
}

float HeroRpgParametersProvider::GetSkinRpgParameter(int16_t rpgParameterDescriptionId) const {
  if (!Ready() || mSkin == nullptr) return 0;
  return mSkin->GetRpgParamChange(rpgParameterDescriptionId);
}

int32_t HeroRpgParametersProvider::GetEquipmentCount() const {
  if (!Ready()) return 0;
  return int32_t(mPieces.size());
}

float HeroRpgParametersProvider::GetEquipmentRpgParameter(int16_t rpgParameterDescriptionId,
                                                          int32_t equipmentIndex) const {
  if (!Ready() || equipmentIndex < 0 || size_t(equipmentIndex) >= mPieces.size()) return 0;
  return Find(mValues, mPieces[size_t(equipmentIndex)].piece, rpgParameterDescriptionId);
}

int32_t HeroRpgParametersProvider::GetRunesCount(int32_t equipmentIndex) const {
  if (!Ready() || equipmentIndex < 0 || size_t(equipmentIndex) >= mPieces.size()) return 0;
  const Piece& piece = mPieces[size_t(equipmentIndex)];
  // Includes runes whose grade was not found; they hold an empty range and give 0 for any
  // parameter.
  return int32_t(piece.endRune - piece.firstRune);
}

float HeroRpgParametersProvider::GetRuneRpgParameter(int16_t rpgParameterDescriptionId, int32_t equipmentIndex,
                                                     int32_t runeIndex) const {
  if (!Ready() || equipmentIndex < 0 || size_t(equipmentIndex) >= mPieces.size() || runeIndex < 0) return 0;
  const Piece& piece = mPieces[size_t(equipmentIndex)];
  // Turns the index within the piece into one in the shared list: with firstRune 2, rune 0 is
  // entry 2. The test against endRune keeps an index too high from reading the next piece's rune.
  const uint32_t rune = piece.firstRune + uint32_t(runeIndex);
  if (rune >= piece.endRune) return 0;
  return Find(mValues, mRunes[rune], rpgParameterDescriptionId);
}

int16_t HeroRpgParametersProvider::GetAdditionalRpgParameter(int16_t rpgParameterDescriptionId) const {
  return LinkedParameter(rpgParameterDescriptionId);
}

float HeroRpgParametersProvider::CropValue(int16_t rpgParameterDescriptionId, float value) const {
  return Crop(rpgParameterDescriptionId, value);
}

int16_t HeroRpgParametersProvider::LinkedParameter(int16_t rpgParameterDescriptionId) {
  const Yal::RpgParamDescription* description = ParameterOf(rpgParameterDescriptionId);
  // -1 stands for no link, for a missing description as well as for one without an additional
  // parameter; HeroPowerTotals marks it the same way.
  return description != nullptr && description->AdditionalRpgParameter ? *description->AdditionalRpgParameter
                                                                         : int16_t(-1);
}

float HeroRpgParametersProvider::Crop(int16_t rpgParameterDescriptionId, float value) {
  const Yal::RpgParamDescription* description = ParameterOf(rpgParameterDescriptionId);
  // A parameter without a description has no known limit, so its value passes unchanged.
  return description != nullptr ? description->CropValue(value) : value;
}

}  // namespace ArvMeta
