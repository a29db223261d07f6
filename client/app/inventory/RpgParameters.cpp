#include "client/app/inventory/RpgParameters.h"

#include "client/app/inventory/EquipmentExtensions.h"
#include "client/app/inventory/HeroItemsExtensions.h"
#include "client/app/inventory/HeroRpgParametersProvider.h"
#include "client/app/inventory/ItemWithCountNanoPoolObject.h"
#include "client/app/inventory/PlayerInventory.h"

namespace ArvMeta {

namespace {

using Shared::CommonData::Yal::HeroStatistics;

HeroStatistics::Equipment& NextEquipment(RpgParameters::Set& set) {
  set.Equipments.emplace_back();
  return set.Equipments.back();
}

void FillEquipment(HeroStatistics::Equipment& entry, const Inventory::BaseEquipmentItemClient& item, int32_t level) {
  entry.Description = item.equipmentItemDescription;
  entry.Level = level;
  entry.LevelRpgParamInfoIndexes.assign(item.LevelRpgParamInfoIndexes.begin(), item.LevelRpgParamInfoIndexes.end());
  entry.Runes.clear();
  const PlayerInventory* inventory = RulesInventory();
  if (inventory == nullptr) return;
  for (const std::optional<ItemID>& runeId : item.InsertedRunes) {
    if (!runeId) continue;
    Inventory::RuneClientItem* const* rune = inventory->Runes.TryGet(*runeId);
    if (rune == nullptr || *rune == nullptr || (*rune)->runeItemDescription == nullptr) continue;
    entry.Runes.emplace_back();
    HeroStatistics::Rune& r = entry.Runes.back();
    r.Description = (*rune)->runeItemDescription;
    r.Grade = (*rune)->Grade;
    r.Level = (*rune)->Level;
    r.RpgParamsIndexes.assign((*rune)->RpgParamsIndexes.begin(), (*rune)->RpgParamsIndexes.end());
  }
}

void FillEquipmentView(HeroStatistics::Equipment& entry, const ItemWithCountNanoPoolObject& view) {
  entry.Description = dynamic_cast<const Shared::CommonData::Yal::EquipmentItemDescription*>(view.itemDescription);
  entry.Level = view.level;
  entry.LevelRpgParamInfoIndexes.clear();
  if (view.levelRpgParametersIndices != nullptr) {
    entry.LevelRpgParamInfoIndexes.assign(view.levelRpgParametersIndices->begin(), view.levelRpgParametersIndices->end());
  }
  entry.Runes.clear();
  for (const ItemWithCountNanoPoolObject* sub : view.subItems) {
    if (sub == nullptr) continue;
    const auto* rune = dynamic_cast<const Shared::CommonData::Yal::RuneDescription*>(sub->itemDescription);
    if (rune == nullptr) continue;
    entry.Runes.emplace_back();
    HeroStatistics::Rune& r = entry.Runes.back();
    r.Description = rune;
    r.Grade = sub->grade;
    r.Level = sub->level;
    r.RpgParamsIndexes.clear();
    if (sub->gradeRpgParametersIndices != nullptr) {
      r.RpgParamsIndexes.assign(sub->gradeRpgParametersIndices->begin(), sub->gradeRpgParametersIndices->end());
    }
  }
}

// A flat set answered source by source, so that its totals come from the
// same sum as every provider's.
class SetProvider final : public IHeroRpgParametersProvider {
 public:
  SetProvider(const HeroStatistics& statistics, const RpgParameters::Set& set) : mStatistics(statistics), mSet(set) {}

  float GetHeroRpgParameter(int16_t id) const override { return mStatistics.BaseValue(mSet, id); }
  float GetSkinRpgParameter(int16_t id) const override {
    return mSet.Skin != nullptr ? mSet.Skin->GetRpgParamChange(id) : 0.0f;
  }
  int32_t GetEquipmentCount() const override { return int32_t(mSet.Equipments.size()); }
  float GetEquipmentRpgParameter(int16_t id, int32_t equipmentIndex) const override {
    const HeroStatistics::Equipment* piece = Piece(equipmentIndex);
    if (piece == nullptr || piece->Description == nullptr) return 0;
    return mStatistics.TableValue(piece->Description->LevelsRpgParamTableDescId, id, piece->Level,
                                  &piece->LevelRpgParamInfoIndexes);
  }
  int32_t GetRunesCount(int32_t equipmentIndex) const override {
    const HeroStatistics::Equipment* piece = Piece(equipmentIndex);
    return piece != nullptr ? int32_t(piece->Runes.size()) : 0;
  }
  float GetRuneRpgParameter(int16_t id, int32_t equipmentIndex, int32_t runeIndex) const override {
    const HeroStatistics::Equipment* piece = Piece(equipmentIndex);
    if (piece == nullptr || runeIndex < 0 || size_t(runeIndex) >= piece->Runes.size()) return 0;
    const HeroStatistics::Rune& rune = piece->Runes[size_t(runeIndex)];
    const Shared::CommonData::Yal::RuneGradeDescription* grade =
        rune.Description != nullptr ? rune.Description->GetGrade(rune.Grade) : nullptr;
    if (grade == nullptr) return 0;
    return mStatistics.TableValue(grade->RarityRpgParamTableDescId, id, rune.Level, &rune.RpgParamsIndexes);
  }
  int16_t GetAdditionalRpgParameter(int16_t id) const override { return HeroRpgParametersProvider::LinkedParameter(id); }
  float CropValue(int16_t id, float value) const override { return HeroRpgParametersProvider::Crop(id, value); }

 private:
  const HeroStatistics::Equipment* Piece(int32_t equipmentIndex) const {
    if (equipmentIndex < 0 || size_t(equipmentIndex) >= mSet.Equipments.size()) return nullptr;
    return &mSet.Equipments[size_t(equipmentIndex)];
  }

  const HeroStatistics& mStatistics;
  const RpgParameters::Set& mSet;
};

int16_t TypeOf(const HeroStatistics::Equipment& entry) {
  return entry.Description != nullptr ? entry.Description->EquipmentTypeDescId : int16_t(0);
}

}  // namespace

void RpgParameters::FillWithHeroItem(Set& set, const Inventory::HeroItem& hero) {
  set.Description = hero.heroItemDescription;
  set.Grade = hero.Grade();
  set.Level = hero.Level();
  set.Skin = HeroItemsExtensions::GetCurrentSkinItemDescription(hero);
  const PlayerInventory* inventory = RulesInventory();
  if (inventory == nullptr) return;
  for (const ItemID& id : hero.Equipments) {
    Inventory::BaseEquipmentItemClient* const* item = inventory->Equipment.TryGet(id);
    if (item == nullptr || *item == nullptr) continue;
    FillEquipment(NextEquipment(set), **item, (*item)->Level());
  }
}

void RpgParameters::RefillWithHeroItem(Set& set, const Inventory::HeroItem& hero) {
  set.Description = hero.heroItemDescription;
  set.Grade = hero.Grade();
  set.Level = hero.Level();
  set.Skin = HeroItemsExtensions::GetCurrentSkinItemDescription(hero);
  size_t used = 0;
  const PlayerInventory* inventory = RulesInventory();
  if (inventory != nullptr) {
    for (const ItemID& id : hero.Equipments) {
      Inventory::BaseEquipmentItemClient* const* item = inventory->Equipment.TryGet(id);
      if (item == nullptr || *item == nullptr) continue;
      // An entry of the last fill keeps its lists' room.
      HeroStatistics::Equipment& entry = used < set.Equipments.size() ? set.Equipments[used] : NextEquipment(set);
      FillEquipment(entry, **item, (*item)->Level());
      ++used;
    }
  }
  set.Equipments.resize(used);
}

void RpgParameters::AddEquipmentItem(Set& set, const Inventory::BaseEquipmentItemClient& item, int32_t level) {
  FillEquipment(NextEquipment(set), item, level);
}

void RpgParameters::AddEquipmentView(Set& set, const ItemWithCountNanoPoolObject& view) {
  FillEquipmentView(NextEquipment(set), view);
}

void RpgParameters::ReplaceEquipment(Set& set, int16_t equipmentTypeId, const Inventory::BaseEquipmentItemClient& item) {
  for (HeroStatistics::Equipment& entry : set.Equipments) {
    if (TypeOf(entry) == equipmentTypeId) {
      FillEquipment(entry, item, item.Level());
      return;
    }
  }
  FillEquipment(NextEquipment(set), item, item.Level());
}

void RpgParameters::ReplaceEquipment(Set& set, int16_t equipmentTypeId, const ItemWithCountNanoPoolObject& view) {
  for (HeroStatistics::Equipment& entry : set.Equipments) {
    if (TypeOf(entry) == equipmentTypeId) {
      FillEquipmentView(entry, view);
      return;
    }
  }
  FillEquipmentView(NextEquipment(set), view);
}

float RpgParameters::Total(const Set& set, int16_t rpgParamDescId) {
  const Shared::CommonData::Yal::ItemsDescriptions* db = RulesDatabase();
  if (db == nullptr) return 0;
  const HeroStatistics statistics(*db);
  return IHeroRpgParametersProviderExtensions::GetRpgParameter(SetProvider(statistics, set), rpgParamDescId, DEPTH);
}

}  // namespace ArvMeta
