#include "client/app/inventory/HeroRpgParametersProvider.h"

#include "client/app/inventory/EquipmentExtensions.h"
#include "client/app/inventory/ItemWithCountNanoPoolObject.h"
#include "client/app/inventory/RpgParamExtensions.h"
#include "meta/database/ItemsDescriptions.h"
#include "meta/items/EquipmentDescriptions.h"
#include "meta/items/HeroDescriptions.h"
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
  if (maxRecursionDepth <= 0) return 0;
  const float hero = provider.GetHeroRpgParameter(rpgParameterDescriptionId);
  float total = hero + provider.GetSkinRpgParameter(rpgParameterDescriptionId);
  const int32_t equipmentCount = provider.GetEquipmentCount();
  for (int32_t equipmentIndex = 0; equipmentIndex < equipmentCount; ++equipmentIndex) {
    total += provider.GetEquipmentRpgParameter(rpgParameterDescriptionId, equipmentIndex);
    const int32_t runesCount = provider.GetRunesCount(equipmentIndex);
    for (int32_t runeIndex = 0; runeIndex < runesCount; ++runeIndex) {
      total += provider.GetRuneRpgParameter(rpgParameterDescriptionId, equipmentIndex, runeIndex);
    }
  }
  const int16_t linked = provider.GetAdditionalRpgParameter(rpgParameterDescriptionId);
  if (linked != -1) total *= 1.0f + GetRpgParameter(provider, linked, maxRecursionDepth - 1);
  // Only the hero's own grade and level part earns the power bonus.
  if (rpgParameterDescriptionId == Yal::RpgParam::POWER) {
    total += hero * GetRpgParameter(provider, Yal::RpgParam::ADDITIONAL_ITEM_POWER_PERCENT, maxRecursionDepth - 1);
  }
  return provider.CropValue(rpgParameterDescriptionId, total);
}

void IHeroRpgParametersProviderExtensions::AccumulateRpgParameters(const IHeroRpgParametersProvider& provider,
                                                                   const std::vector<int16_t>& rpgParameterIds,
                                                                   Shared::HashDictionary<int16_t, float>& result) {
  result.Clear();
  for (int16_t id : rpgParameterIds) {
    const float total = GetRpgParameter(provider, id, DEFAULT_DEPTH);
    if (total > 0) result.Set(id, total);
  }
}

// ---------------------------------------------------------------- set-up

HeroRpgParametersProvider::~HeroRpgParametersProvider() { Reset(); }

Client::Collections::NanoPool<HeroRpgParametersProvider>& HeroRpgParametersProvider::Pool() {
  static auto* pool = new Client::Collections::NanoPool<HeroRpgParametersProvider>();
  return *pool;
}

void HeroRpgParametersProvider::Reset() {
  if (itemWithCount == nullptr) return;
  View::Release(itemWithCount);
  itemWithCount = nullptr;
}

View& HeroRpgParametersProvider::FreshRoot() {
  Reset();
  itemWithCount = View::Retain();
  return itemWithCount->Reset();
}

HeroRpgParametersProvider& HeroRpgParametersProvider::InitWithHeroItemDescription(
    const HeroItemDescription* heroItemDescription, int16_t grade, int16_t level) {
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
  piece->level = level;
  root.subItems.push_back(piece);
  return *this;
}

HeroRpgParametersProvider& HeroRpgParametersProvider::InitWithEquipmentItem(
    const ItemWithCountNanoPoolObject& equipmentItemWithCount) {
  View& root = FreshRoot();
  if (IsEquipment(&equipmentItemWithCount)) {
    View* piece = View::Retain();
    Ext::CopyTo(equipmentItemWithCount, *piece);
    root.subItems.push_back(piece);
  }
  return *this;
}

HeroRpgParametersProvider& HeroRpgParametersProvider::ChangeEquipment(
    const ItemWithCountNanoPoolObject& equipmentItemWithCount, int16_t equipmentTypeDescriptionId) {
  View& root = itemWithCount != nullptr ? *itemWithCount : FreshRoot();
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

HeroRpgParametersProvider& HeroRpgParametersProvider::ChangeEquipment(
    const Inventory::BaseEquipmentItemClient& equipmentItem, int16_t level) {
  if (equipmentItem.equipmentItemDescription == nullptr) return *this;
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

HeroRpgParametersProvider& HeroRpgParametersProvider::ChangeSkin(const HeroSkinItemDescription* skinItemDescription) {
  View& root = itemWithCount != nullptr ? *itemWithCount : FreshRoot();
  for (size_t i = 0; i < root.subItems.size(); ++i) {
    if (KindOf(root.subItems[i]) != Kind::HeroSkinId) continue;
    if (skinItemDescription != nullptr) {
      Ext::InitBySkinItemDescription(*root.subItems[i], skinItemDescription);
    } else {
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

HeroRpgParametersProvider& HeroRpgParametersProvider::SetGradeAndLevel(int16_t grade, int16_t level) {
  View& root = itemWithCount != nullptr ? *itemWithCount : FreshRoot();
  root.grade = grade;
  root.level = level;
  return *this;
}

// ---------------------------------------------------------------- sources

float HeroRpgParametersProvider::GetHeroRpgParameter(int16_t rpgParameterDescriptionId) const {
  if (KindOf(itemWithCount) != Kind::HeroId) return 0;
  const auto* hero = dynamic_cast<const Yal::HeroItemDescription*>(itemWithCount->itemDescription);
  if (hero == nullptr) return 0;
  // The hero's own tables have no rolled alternatives.
  return RpgParamExtensions::GetRpgParam(hero->GradesRpgParamTableDescId, rpgParameterDescriptionId,
                                         itemWithCount->grade, nullptr) +
         RpgParamExtensions::GetRpgParam(hero->LevelsRpgParamTableDescId, rpgParameterDescriptionId,
                                         itemWithCount->level, nullptr);
}

float HeroRpgParametersProvider::GetSkinRpgParameter(int16_t rpgParameterDescriptionId) const {
  if (itemWithCount == nullptr) return 0;
  for (const View* child : itemWithCount->subItems) {
    if (KindOf(child) != Kind::HeroSkinId) continue;
    const auto* skin = dynamic_cast<const Yal::HeroSkinItemDescription*>(child->itemDescription);
    return skin != nullptr ? skin->GetRpgParamChange(rpgParameterDescriptionId) : 0.0f;
  }
  return 0;
}

int32_t HeroRpgParametersProvider::GetEquipmentCount() const {
  if (itemWithCount == nullptr) return 0;
  int32_t count = 0;
  for (const View* child : itemWithCount->subItems) {
    if (IsEquipment(child)) ++count;
  }
  return count;
}

const View* HeroRpgParametersProvider::EquipmentAt(int32_t equipmentIndex) const {
  if (itemWithCount == nullptr || equipmentIndex < 0) return nullptr;
  int32_t seen = 0;
  for (const View* child : itemWithCount->subItems) {
    if (!IsEquipment(child)) continue;
    if (seen == equipmentIndex) return child;
    ++seen;
  }
  return nullptr;
}

float HeroRpgParametersProvider::GetEquipmentRpgParameter(int16_t rpgParameterDescriptionId,
                                                          int32_t equipmentIndex) const {
  const View* piece = EquipmentAt(equipmentIndex);
  const Yal::EquipmentItemDescription* description = EquipmentOf(piece);
  if (description == nullptr) return 0;
  return RpgParamExtensions::GetRpgParam(description->LevelsRpgParamTableDescId, rpgParameterDescriptionId,
                                         piece->level, piece->levelRpgParametersIndices);
}

int32_t HeroRpgParametersProvider::GetRunesCount(int32_t equipmentIndex) const {
  const View* piece = EquipmentAt(equipmentIndex);
  if (piece == nullptr) return 0;
  int32_t count = 0;
  for (const View* slot : piece->subItems) {
    if (KindOf(slot) == Kind::RuneId) ++count;
  }
  return count;
}

float HeroRpgParametersProvider::GetRuneRpgParameter(int16_t rpgParameterDescriptionId, int32_t equipmentIndex,
                                                     int32_t runeIndex) const {
  const View* piece = EquipmentAt(equipmentIndex);
  if (piece == nullptr || runeIndex < 0) return 0;
  int32_t seen = 0;
  for (const View* slot : piece->subItems) {
    if (KindOf(slot) != Kind::RuneId) continue;
    if (seen++ != runeIndex) continue;
    const auto* rune = dynamic_cast<const Yal::RuneDescription*>(slot->itemDescription);
    const Yal::RuneGradeDescription* grade = rune != nullptr ? rune->GetGrade(slot->grade) : nullptr;
    if (grade == nullptr) return 0;
    return RpgParamExtensions::GetRpgParam(grade->RarityRpgParamTableDescId, rpgParameterDescriptionId, slot->level,
                                           slot->gradeRpgParametersIndices);
  }
  return 0;
}

int16_t HeroRpgParametersProvider::GetAdditionalRpgParameter(int16_t rpgParameterDescriptionId) const {
  return LinkedParameter(rpgParameterDescriptionId);
}

float HeroRpgParametersProvider::CropValue(int16_t rpgParameterDescriptionId, float value) const {
  return Crop(rpgParameterDescriptionId, value);
}

int16_t HeroRpgParametersProvider::LinkedParameter(int16_t rpgParameterDescriptionId) {
  const Yal::RpgParamDescription* description = ParameterOf(rpgParameterDescriptionId);
  return description != nullptr && description->AdditionalRpgParameter ? *description->AdditionalRpgParameter
                                                                         : int16_t(-1);
}

float HeroRpgParametersProvider::Crop(int16_t rpgParameterDescriptionId, float value) {
  const Yal::RpgParamDescription* description = ParameterOf(rpgParameterDescriptionId);
  return description != nullptr ? description->CropValue(value) : value;
}

}  // namespace ArvMeta
