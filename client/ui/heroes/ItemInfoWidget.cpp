/*
 * Fills one item card with equipment, a weapon, a rune or a skin, and resolves item ids against
 * the current inventory. The constructor binds the card's elements from a named layout, and the
 * Init methods rely on those pointers. An owned piece is first turned into a pooled view, so owned
 * and merely described equipment share one filling routine; the owned item adds only the wearer
 * marker and live rune data. Parameter rows are filled from the top without gaps, then the
 * remaining ones are cleared, because the card is reused for one item after another.
 */
#include "client/ui/heroes/ItemInfoWidget.h"

#include "client/ui/framework/LayoutBinder.h"
#include "client/ui/framework/WindowLayouts.h"

#include <cstdlib>

#include "battle/common/descriptions/MetaRecords.h"
#include "client/app/core/CoreLoopData.h"
#include "client/app/inventory/EquipmentExtensions.h"
#include "client/app/inventory/HeroItemsExtensions.h"
#include "client/app/inventory/ItemsExtensions.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/app/inventory/RunesExtensions.h"
#include "client/app/localization/LocalizationController.h"
#include "client/app/text/StringBuilder.h"
#include "client/ui/framework/ArvWindowResourceHelper.h"
#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/UIColors.h"
#include "client/ui/framework/UITemplates.h"
#include "core/Numeric.h"
#include "core/text/Utf16.h"
#include "meta/database/ItemsConstants.h"
#include "meta/items/HeroDescriptions.h"
#include "meta/items/RuneDescriptions.h"
#include "meta/items/StatisticDescriptions.h"

namespace Client::UI {

using ArvMeta::ItemsExtensions;
using ArvMeta::Inventory::HeroItem;
using ArvMeta::Inventory::ItemID;
using Shared::CommonData::ItemType;
namespace Yal = Shared::CommonData::Yal;

namespace {

// Fetched on each call instead of being cached, so the card follows whichever inventory is
// current. Callers check the result for null.
ArvMeta::PlayerInventory* CardInventory() {
  return Client::CoreLoop::CoreLoopData::CurrentInventory();
}

const Yal::ItemsDescriptions* CardDatabase() {
  return Client::CoreLoop::CoreLoopData::CurrentItems();
}

// Turns the dictionary's success flag and out-parameter into a single pointer, so a missing key
// and a stored null look the same to the caller: both give null.
template <class T, class K>
const T* Lookup(const Shared::HashDictionary<K, const T*>& map, K key) {
  const T* found = nullptr;
  return map.TryGetValue(key, found) ? found : nullptr;
}

// Null for an unknown id or a missing database. Both SetRpgParameter and InitMainRpgParameter
// accept that null and clear their labels.
const Yal::RpgParamDescription* ParameterOf(int16_t id) {
  const Yal::ItemsDescriptions* db = CardDatabase();
  return db != nullptr ? Lookup(db->RpgParameters, id) : nullptr;
}

// Formats through the parameter's description, so rows and the main value write the same parameter
// in the same way.
std::string ValueText(const Yal::RpgParamDescription& description, float value) {
  Arv::StringBuilder b;
  Arv::StringBuilderExtensions::AppendRpgParameterValue(b, description, value);
  return b.ToString();
}

}  // namespace

// ---- ItemIdExtensions

const HeroItem* ItemIdExtensions::TryGetHeroItem(ItemID heroItemId) {
  ArvMeta::PlayerInventory* inventory = CardInventory();
  // Non-const because the map hands out mutable pointers; the return type adds const, so callers
  // of this lookup can only read.
  HeroItem* found = nullptr;
  // An invalid id, a missing inventory and an unknown id all give null, so callers need one test.
  // The object belongs to the inventory: keep the id, not the pointer, across updates.
  if (!heroItemId.IsValid() || inventory == nullptr || !inventory->Heroes.TryGetValue(heroItemId, found)) return nullptr;
  return found;
}

const ArvMeta::Inventory::RuneClientItem* ItemIdExtensions::TryGetRuneItem(ItemID runeItemId) {
  ArvMeta::PlayerInventory* inventory = CardInventory();
  ArvMeta::Inventory::RuneClientItem* found = nullptr;
  if (!runeItemId.IsValid() || inventory == nullptr || !inventory->Runes.TryGetValue(runeItemId, found)) return nullptr;
  return found;
}

const ArvMeta::Inventory::BaseEquipmentItemClient* ItemIdExtensions::TryGetEquipmentItem(ItemID equipmentItemId) {
  ArvMeta::PlayerInventory* inventory = CardInventory();
  ArvMeta::Inventory::BaseEquipmentItemClient* found = nullptr;
  // Weapons are found here along with other equipment; a caller that needs a weapon has to cast
  // the result.
  if (!equipmentItemId.IsValid() || inventory == nullptr || !inventory->Equipment.TryGetValue(equipmentItemId, found)) {
    return nullptr;
  }
  return found;
}

// ---- rows and slots

void ItemInfoWidget::RpgParameterLabels::SetRpgParameter(const Yal::RpgParamDescription* description, float value,
                                                         const std::string& iconSpritePath) {
  // Callers may pass the result of a failed lookup directly; the row then turns blank instead of
  // keeping the previous item's parameter.
  if (description == nullptr) {
    Clear();
    return;
  }
  HelperExtension::SetText(textLabel, HelperExtension::Localize(description->Name));
  // A row may come without an icon element, so the icon is optional here and in Clear.
  if (iconImage != nullptr) {
    // Rune rows pass their own small icon; an empty path means the parameter's usual one.
    WindowResourceHelperExtensions::LoadSprite(*iconImage, iconSpritePath.empty() ? description->Icon : iconSpritePath);
  }
  HelperExtension::SetText(valueLabel, ValueText(*description, value));
  rpgParameterDescription = description;
  rpgParameterId = description->Id;
}

void ItemInfoWidget::RpgParameterLabels::SetFakeRpgParameter(
    const Yal::EquipmentItemDescription::FakeRpgParameter* parameter, float value) {
  // A fake parameter has no icon and no id, so whatever a real parameter left in this row must go
  // first.
  Clear();
  if (parameter == nullptr) return;
  HelperExtension::SetText(textLabel, HelperExtension::Localize(parameter->Name));
  // One decimal when the first decimal digit is not zero.
  const int32_t whole = Shared::Numeric::TruncToInt32(value);
  const int32_t tenths = Shared::Numeric::TruncToInt32(value * 10.0f);
  std::string text = std::to_string(whole);
  if (whole * 10 < tenths) text += "." + std::to_string(std::abs(tenths % 10));
  // The localised suffix is UTF-16, while the label text is built as UTF-8.
  if (parameter->ShowAsSeconds) text += Shared::Utf16::ToUtf8(Client::Localization::LocalizationController::SecondsSuffix());
  HelperExtension::SetText(valueLabel, text);
}

void ItemInfoWidget::RpgParameterLabels::Clear() {
  HelperExtension::Clear(textLabel);
  HelperExtension::Clear(valueLabel);
  if (iconImage != nullptr) WindowResourceHelperExtensions::CancelLoading(*iconImage);
  // Id and description are reset together, so that they never name different parameters.
  rpgParameterId = 0;
  rpgParameterDescription = nullptr;
}

void ItemInfoWidget::RuneSlot::Clear() {
  // Shown again only for a slot the piece has: runes, skins and gear
  // without slots show no empty boxes.
  HelperExtension::SetVisible(*button, false);
  WindowResourceHelperExtensions::CancelLoading(*iconImage);
  HelperExtension::SetVisible(*addIndicator, false);
  HelperExtension::SetVisible(*improveIndicator, false);
  // Both ids go back to "nothing here", so a slot filled later cannot report the previous item's
  // rune or perk.
  runePerkDescriptionId = 0;
  runeItemId = ItemID::Invalid;
}

// ---- the card

ItemInfoWidget::ItemInfoWidget(UIElement& parent, int32_t rows) {
  // The order matters: the built-in layouts must be loaded before one is built, and its elements
  // must exist before the binder looks them up by path.
  WindowLayouts::LoadBuiltin();
  WindowLayouts::Build("ItemInfo", parent);
  LayoutBinder layout(parent, "ItemInfo");
  mLevelWidget = std::make_unique<ItemWithLevelWidget>(layout.Element("item"));
  itemWithLevelWidget = mLevelWidget.get();
  itemNameLabel = &layout.Element("name");
  classImage = &layout.Element("classIcon");
  classLabel = &layout.Element("class");
  rarityBackQuad = &layout.Element("rarity");
  rarityLabel = &layout.Element("rarity/label");
  mainPrgParameterIconImage = &layout.Element("mainIcon");
  mainPrgParameterTextLabel = &layout.Element("mainName");
  mainPrgParameterValueLabel = &layout.Element("mainValue");
  // Captures the binder by reference, which is fine because the lambda is used within this
  // constructor only.
  auto labelsOf = [&layout](const std::string& row) {
    RpgParameterLabels labels;
    labels.iconImage = &layout.Element(row + "/icon");
    labels.textLabel = &layout.Element(row + "/name");
    labels.valueLabel = &layout.Element(row + "/value");
    return labels;
  };
  // The card shows `rows` parameter rows; the layout's others stay out.
  for (int32_t i = 0;; ++i) {
    UIElement* row = parent.Find("rows/row" + std::to_string(i));
    // The number of rows in the layout is not known here, so the loop runs until a lookup fails
    // past the requested count. With 3 rows wanted and 5 in the layout, 0 to 2 are bound, 3 and 4
    // are switched off, and 5 ends the loop.
    if (row == nullptr && i >= rows) break;
    if (i < rows) {
      rpgParametersLabels.push_back(labelsOf("rows/row" + std::to_string(i)));
    } else {
      // The row cannot be null here: a missing row at or past the requested count has already
      // ended the loop.
      row->activeSelf = false;
    }
  }
  if (UIElement* list = parent.Find("rows")) {
    list->RebuildLayout();
    // The rows span the card's width, so that their values stand in one
    // column with the main value's and the runes' at the card's right.
    for (int32_t i = 0; i < rows; ++i) {
      UIElement* row = list->Find("row" + std::to_string(i));
      if (row == nullptr) continue;
      // Anchoring the right side at 1 with no extra width makes the row end where its parent ends,
      // whatever the parent's width.
      row->anchorMax.x = 1.0f;
      row->sizeDelta.x = 0.0f;
    }
  }
  for (int32_t i = 0; i < 2; ++i) {
    const std::string slotPath = "runeSlot" + std::to_string(i);
    // Rows and slots are added in pairs, so index k means the same rune position in both vectors;
    // the filling code depends on that.
    runesRpgParametersLabels.push_back(labelsOf("runeRow" + std::to_string(i)));
    RuneSlot slot;
    slot.button = &layout.Element(slotPath);
    slot.iconImage = &layout.Element(slotPath + "/icon");
    slot.addIndicator = &layout.Element(slotPath + "/add");
    slot.improveIndicator = &layout.Element(slotPath + "/improve");
    runesSlots.push_back(slot);
  }
  markerGroup = &layout.Element("marker");
  equippedByHeroImage = &layout.Element("marker/hero");
  equippedLabel = &layout.Element("marker/label");
  screenshotGroup = &layout.Element("screenshot");
  weaponPreviewImage = &layout.Element("screenshot/image");
  requirementTitleLabel = &layout.Element("requirementTitle");
  requirementTextLabel = &layout.Element("requirementText");
  // Starts the card empty with its rune slots hidden. It has to come last, since it uses the
  // pointers bound above.
  Clear();
}

void ItemInfoWidget::ShowMarker(const std::string& icon, const std::string& key) {
  // Callers with no one to show hide the group themselves; this method is the one that turns it
  // back on.
  HelperExtension::SetVisible(*markerGroup, true);
  WindowResourceHelperExtensions::LoadSprite(*equippedByHeroImage, icon);
  HelperExtension::SetText(equippedLabel, HelperExtension::Localize(key));
}

// Blanks the rows from this index to the end. After two rows were filled, a call with 2 keeps rows
// 0 and 1; a call with 0 blanks all of them.
void ItemInfoWidget::ClearRowsFrom(size_t row) {
  for (size_t i = row; i < rpgParametersLabels.size(); ++i) rpgParametersLabels[i].Clear();
}

// Chooses by the description's type. The hero is passed on for weapons only, because their extra
// rows are computed with the hero in mind, while other equipment shows its plain parameters.
void ItemInfoWidget::Init(const ArvMeta::Inventory::BaseEquipmentItemClient& equipmentItem, const HeroItem* heroItem) {
  if (equipmentItem.itemDescription != nullptr && equipmentItem.itemDescription->ItemDescType() == ItemType::WeaponId) {
    InitWithWeapon(equipmentItem, heroItem);
    return;
  }
  InitOnlyPartOfEquipmentItem(equipmentItem, nullptr);
  HelperExtension::SetVisible(*screenshotGroup, false);
}

void ItemInfoWidget::InitWithWeapon(const ArvMeta::Inventory::BaseEquipmentItemClient& weaponItem, const HeroItem* heroItem) {
  InitOnlyPartOfEquipmentItem(weaponItem, heroItem);
  const auto* d = dynamic_cast<const Yal::WeaponItemDescription*>(weaponItem.itemDescription);
  // A description of another class gives an empty path, so the load does not depend on the cast
  // succeeding.
  WindowResourceHelperExtensions::LoadSprite(*weaponPreviewImage, d != nullptr ? d->Screenshot : std::string());
  HelperExtension::SetVisible(*screenshotGroup, true);
}

void ItemInfoWidget::InitWithEquipmentItem(const ArvMeta::Inventory::BaseEquipmentItemClient& equipmentItem) {
  InitOnlyPartOfEquipmentItem(equipmentItem, nullptr);
  HelperExtension::SetVisible(*screenshotGroup, false);
}

void ItemInfoWidget::Init(const View& itemWithCount, const HeroItem* heroItem) {
  const Shared::CommonData::ItemBaseDescription* d = itemWithCount.itemDescription;
  // Without a description, or with a type not handled below, the card keeps what it showed before.
  if (d == nullptr) return;
  switch (d->ItemDescType()) {
    case ItemType::WeaponId:
      InitWithWeaponDescription(itemWithCount, heroItem);
      return;
    case ItemType::EquipmentId:
      InitWithEquipmentItemDescription(itemWithCount);
      return;
    case ItemType::HeroSkinId:
      // A skin is described by its description alone; the view's level and count play no part.
      if (const auto* skin = dynamic_cast<const Yal::HeroSkinItemDescription*>(d)) InitWithSkin(*skin);
      return;
    case ItemType::RuneId:
      InitWithRuneItemDescription(itemWithCount);
      return;
    default:
      return;
  }
}

void ItemInfoWidget::InitWithWeaponDescription(const View& itemWithCount, const HeroItem* heroItem) {
  // The view describes a piece without naming an owned one, so no item id is kept. For the same
  // reason the marker is hidden below: nobody can be wearing it.
  _itemId = ItemID::Invalid;
  itemWithLevelWidget->InitWithItemWithCount(itemWithCount, nullptr);
  // The null stands for the owned item: rune slots then take their icons from the view and offer
  // no improvement hint.
  InitOnlyPartOfEquipmentItemDescription(itemWithCount, nullptr, heroItem);
  HelperExtension::SetVisible(*markerGroup, false);
  const auto* d = dynamic_cast<const Yal::WeaponItemDescription*>(itemWithCount.itemDescription);
  WindowResourceHelperExtensions::LoadSprite(*weaponPreviewImage, d != nullptr ? d->Screenshot : std::string());
  HelperExtension::SetVisible(*screenshotGroup, true);
}

void ItemInfoWidget::InitWithEquipmentItemDescription(const View& itemWithCount) {
  _itemId = ItemID::Invalid;
  itemWithLevelWidget->InitWithItemWithCount(itemWithCount, nullptr);
  InitOnlyPartOfEquipmentItemDescription(itemWithCount, nullptr, nullptr);
  HelperExtension::SetVisible(*markerGroup, false);
  HelperExtension::SetVisible(*screenshotGroup, false);
}

// Shows an owned piece by copying its state into a view and using the same routine as for
// described items. Both the view and the piece are passed on, because rune item ids and
// improvement hints need the real item.
void ItemInfoWidget::InitOnlyPartOfEquipmentItem(const ArvMeta::Inventory::BaseEquipmentItemClient& equipmentItem,
                                                 const HeroItem* selectedHeroItem) {
  _itemId = equipmentItem.ItemId;
  itemWithLevelWidget->InitWithItem(equipmentItem, false);
  View* view = View::Retain();
  ArvMeta::ItemWithCountNanoPoolObjectExtensions::InitByEquipmentItem(*view, equipmentItem);
  InitOnlyPartOfEquipmentItemDescription(*view, &equipmentItem, selectedHeroItem);
  // The view goes back to its pool as soon as the card is filled, so nothing may keep a pointer to
  // it or to its runes after this line.
  View::Release(view);
  // Looks for whichever hero wears the piece, which need not be the selected hero used for the
  // weapon's values.
  const HeroItem* wearer = ArvMeta::EquipmentExtensions::GetHeroItemWhoEquippedWith(equipmentItem);
  if (wearer != nullptr) {
    ShowMarker(ArvMeta::HeroItemsExtensions::GetHeroSmallIcon(*wearer), "window/equipped");
  } else {
    HelperExtension::SetVisible(*markerGroup, false);
  }
}

// Fills name, class, rarity, parameters and rune slots for both paths; equipmentItem is null when
// the piece is only described. The callers set the item widget, marker and screenshot.
void ItemInfoWidget::InitOnlyPartOfEquipmentItemDescription(const View& view,
                                                            const ArvMeta::Inventory::BaseEquipmentItemClient* equipmentItem,
                                                            const HeroItem* heroItem) {
  const auto* d = dynamic_cast<const Yal::EquipmentItemDescription*>(view.itemDescription);
  if (d == nullptr) return;
  const Yal::ItemsDescriptions* db = CardDatabase();
  HelperExtension::SetText(itemNameLabel, ItemsExtensions::GetLocalizedName(*d));
  const Yal::HeroClassDescription* cls = db != nullptr ? Lookup(db->HeroClasses, d->HeroClassDescId) : nullptr;
  WindowResourceHelperExtensions::LoadSprite(*classImage, cls != nullptr ? cls->Icon : std::string());
  HelperExtension::SetText(classLabel, cls != nullptr ? HelperExtension::Localize(cls->Name) : std::string());
  const Yal::EquipmentRarityDescription* rarity = ArvMeta::EquipmentExtensions::GetEquipmentRarityDescription(*d);
  // Gray stands in for an unknown rarity, so the previous item's colour does not remain.
  rarityBackQuad->color = rarity != nullptr ? FromPacked(rarity->Color) : UIColors::gray;
  HelperExtension::SetText(rarityLabel, rarity != nullptr ? HelperExtension::Localize(rarity->Name) : std::string());
  // The main parameter: the table's own value, without bonuses.
  const int16_t mainId = d->MainRpgParameterDescriptionId;
  // Computed before the rows because the weapon's fake parameters take this value as an input.
  const float mainValue =
      ArvMeta::EquipmentExtensions::GetPureRpgParam(*d, mainId, view.level, view.levelRpgParametersIndices);
  InitMainRpgParameter(ParameterOf(mainId), mainValue);
  size_t row = 0;
  // Weapons list the fake parameters of their own description; other equipment lists real ones in
  // one fixed order, so cards of different pieces can be compared line by line.
  if (d->ItemDescType() == ItemType::WeaponId) {
    for (const auto& fake : d->FakeRpgParameters) {
      if (row >= rpgParametersLabels.size()) break;
      if (fake == nullptr) continue;
      const float value = ArvMeta::EquipmentExtensions::GetFakeRpgParameterValue(
          *d, *fake, view.level, view.levelRpgParametersIndices, heroItem, mainValue);
      // The row index advances only when something is written. Values of 120, 0 and 35 therefore
      // fill rows 0 and 1 without a gap.
      if (value > 0.0f) rpgParametersLabels[row++].SetFakeRpgParameter(fake.get(), value);
    }
  } else {
    for (int16_t id : Yal::ItemsConstants::RpgParamDescriptionId::Order) {
      if (row >= rpgParametersLabels.size()) break;
      // Already shown above the rows as the main parameter.
      if (id == mainId) continue;
      const float value = ArvMeta::EquipmentExtensions::GetRpgParam(*d, id, view.level, view.levelRpgParametersIndices);
      if (value > 0.0f) rpgParametersLabels[row++].SetRpgParameter(ParameterOf(id), value, std::string());
    }
  }
  // Removes what a previous item with more parameters left in the lower rows.
  ClearRowsFrom(row);
  // Rune rows and slots from the slots of the view (and the owned item).
  const int32_t slotCount = ArvMeta::EquipmentExtensions::GetRuneSlotsCount(*d);
  // Handles both rune positions even when the piece has fewer slots, so leftovers in the unused
  // one are cleared as well.
  for (int32_t k = 0; k < 2 && static_cast<size_t>(k) < runesSlots.size(); ++k) {
    const Yal::RunePerkDescription* perk = ArvMeta::ItemWithCountNanoPoolObjectExtensions::TryGetPerkFromEquipmentSlot(view, k);
    const View* rune = ArvMeta::ItemWithCountNanoPoolObjectExtensions::TryGetInsertedRune(view, k);
    RpgParameterLabels& runeRow = runesRpgParametersLabels[static_cast<size_t>(k)];
    const auto* runeDescription = rune != nullptr ? dynamic_cast<const Yal::RuneDescription*>(rune->itemDescription) : nullptr;
    // A rune row needs both a perk in the slot and a rune inserted there; an empty slot shows its
    // state through the slot button alone.
    if (perk == nullptr || runeDescription == nullptr) {
      runeRow.Clear();
    } else {
      const Yal::RpgParamDescription* main =
          ArvMeta::RunesExtensions::GetMainRpgParameterDescription(*runeDescription, rune->grade, rune->gradeRpgParametersIndices);
      // If the rune has no main parameter, the null passed here makes the row clear itself, and
      // the 0 is never formatted.
      runeRow.SetRpgParameter(main, main != nullptr ? ArvMeta::RunesExtensions::GetRpgParam(*runeDescription, main->Id, rune->grade, rune->level, rune->gradeRpgParametersIndices) : 0.0f,
                              ArvMeta::RunesExtensions::GetMicroIcon(*runeDescription, rune->grade));
    }
    RuneSlot& slot = runesSlots[static_cast<size_t>(k)];
    slot.Clear();
    // Clear has just hidden the button, so it is shown again by position: with one slot, k = 0 is
    // visible and k = 1 stays hidden.
    HelperExtension::SetVisible(*slot.button, k < slotCount);
    const ArvMeta::Inventory::RuneClientItem* owned =
        equipmentItem != nullptr ? ArvMeta::EquipmentExtensions::TryGetInsertedRune(*equipmentItem, k) : nullptr;
    // Three cases in order of preference: an owned rune gives its icon, an improvement hint and
    // its item id; a rune known only from the view gives just an icon; an empty slot shows its
    // perk with an add hint.
    if (owned != nullptr && owned->runeItemDescription != nullptr) {
      WindowResourceHelperExtensions::LoadSprite(*slot.iconImage,
                                                 ArvMeta::RunesExtensions::GetSmallIcon(*owned->runeItemDescription, owned->Grade));
      HelperExtension::SetVisible(*slot.improveIndicator, ArvMeta::RunesExtensions::CanBeImproved(*owned));
      slot.runeItemId = owned->ItemId;
    } else if (runeDescription != nullptr) {
      WindowResourceHelperExtensions::LoadSprite(*slot.iconImage, ArvMeta::RunesExtensions::GetSmallIcon(*runeDescription, rune->grade));
    } else if (perk != nullptr) {
      WindowResourceHelperExtensions::LoadSprite(*slot.iconImage, perk->Icon);
      HelperExtension::SetVisible(*slot.addIndicator, ArvMeta::RunesExtensions::HasFreeRunes(*perk));
      // Set for an empty slot only, while runeItemId is set for an owned rune only, so the two
      // fields tell the cases apart.
      slot.runePerkDescriptionId = perk->Id;
    }
  }
  HelperExtension::Clear(requirementTitleLabel);
  HelperExtension::Clear(requirementTextLabel);
}

void ItemInfoWidget::InitMainRpgParameter(const Yal::RpgParamDescription* description, float value) {
  // A zero or negative value counts as no main parameter, so callers can pass 0 instead of
  // clearing the labels themselves.
  if (description == nullptr || value <= 0.0f) {
    HelperExtension::Clear(mainPrgParameterTextLabel);
    HelperExtension::Clear(mainPrgParameterValueLabel);
    WindowResourceHelperExtensions::CancelLoading(*mainPrgParameterIconImage);
    // The image is switched off as well as cancelled, so no blank picture stays in its place. The
    // branch below must switch it on again for the next item.
    mainPrgParameterIconImage->enabledGraphic = false;
    return;
  }
  HelperExtension::SetText(mainPrgParameterTextLabel, HelperExtension::Localize(description->Name));
  mainPrgParameterIconImage->enabledGraphic = true;
  WindowResourceHelperExtensions::LoadSprite(*mainPrgParameterIconImage, description->Icon);
  HelperExtension::SetText(mainPrgParameterValueLabel, ValueText(*description, value));
}

void ItemInfoWidget::InitWithRuneItemDescription(const View& itemWithCount) {
  // Comes before the type check, so the id of an earlier owned piece is dropped even when the
  // method returns early.
  _itemId = ItemID::Invalid;
  const auto* rune = dynamic_cast<const Yal::RuneDescription*>(itemWithCount.itemDescription);
  if (rune == nullptr) return;
  itemWithLevelWidget->InitLayout(ArvMeta::RunesExtensions::GetIcon(*rune, itemWithCount.grade), itemWithCount.level,
                                  std::string(), 0, -1, 0, -1);
  HelperExtension::SetText(itemNameLabel, ItemsExtensions::GetLocalizedName(*rune));
  const Yal::RunePerkDescription* perk = ArvMeta::RunesExtensions::GetPerkDescription(*rune);
  // Runes have no hero class, so the class label carries the perk's name instead.
  HelperExtension::SetText(classLabel, perk != nullptr ? ArvMeta::RunesExtensions::GetLocalizedName(*perk) : std::string());
  const Yal::EquipmentRarityDescription* rarity = ArvMeta::RunesExtensions::GetRarityDescription(*rune, itemWithCount.grade);
  rarityBackQuad->color = rarity != nullptr ? FromPacked(rarity->Color) : UIColors::gray;
  HelperExtension::SetText(rarityLabel, rarity != nullptr ? HelperExtension::Localize(rarity->Name) : std::string());
  const std::vector<int32_t>* indices = itemWithCount.gradeRpgParametersIndices;
  const Yal::RpgParamDescription* main =
      ArvMeta::RunesExtensions::GetMainRpgParameterDescription(*rune, itemWithCount.grade, indices);
  // Without the indices the rune's values are not computed: the main value becomes 0, which clears
  // the main labels, and the loop below is skipped.
  const float mainValue = main != nullptr && indices != nullptr
                              ? ArvMeta::RunesExtensions::GetRpgParam(*rune, main->Id, itemWithCount.grade,
                                                                          itemWithCount.level, indices)
                              : 0.0f;
  InitMainRpgParameter(main, mainValue);
  size_t row = 0;
  if (indices != nullptr) {
    for (int16_t id : Yal::ItemsConstants::RpgParamDescriptionId::Order) {
      if (row >= rpgParametersLabels.size()) break;
      if (main != nullptr && id == main->Id) continue;
      const float value = ArvMeta::RunesExtensions::GetRpgParam(*rune, id, itemWithCount.grade, itemWithCount.level, indices);
      if (value > 0.0f) rpgParametersLabels[row++].SetRpgParameter(ParameterOf(id), value, std::string());
    }
  }
  ClearRowsFrom(row);
  // A rune has no runes of its own, so rows and slots left by an equipment card must be emptied.
  for (RpgParameterLabels& r : runesRpgParametersLabels) r.Clear();
  for (RuneSlot& slot : runesSlots) slot.Clear();
  HelperExtension::SetVisible(*markerGroup, false);
  HelperExtension::SetVisible(*screenshotGroup, false);
  HelperExtension::Clear(requirementTextLabel);
  HelperExtension::Clear(requirementTitleLabel);
}

void ItemInfoWidget::InitWithSkin(const Yal::HeroSkinItemDescription& skin) {
  _itemId = ItemID::Invalid;
  itemWithLevelWidget->InitLayout(skin.Icon().value_or(""), -1, std::string(), 0, -1, 0, -1);
  HelperExtension::SetText(itemNameLabel, ItemsExtensions::GetLocalizedName(skin));
  WindowResourceHelperExtensions::LoadSprite(*classImage, SKIN_ICON);
  HelperExtension::SetText(classLabel, ItemsExtensions::GetLocalizedTypeName(skin).value_or(""));
  const Yal::ItemsDescriptions* db = CardDatabase();
  const Yal::HeroSkinRarityDescription* rarity = db != nullptr ? Lookup(db->HeroesSkinsRarities, skin.RarityDescId) : nullptr;
  rarityBackQuad->color = rarity != nullptr ? FromPacked(rarity->Color) : UIColors::gray;
  HelperExtension::SetText(rarityLabel, rarity != nullptr ? HelperExtension::Localize(rarity->Name) : std::string());
  // The hero that wears skins of this kind, owned or not.
  const Yal::HeroItemDescription* heroDescription = nullptr;
  if (db != nullptr) {
    for (const auto& entry : db->Heroes) {
      if (entry.second == nullptr) continue;
      // Skins are linked from the hero's side, so the owner is found by searching each hero's list
      // for this id. The outer loop stops at the first hero that has it.
      for (int16_t s : entry.second->HeroesSkinsDescIds) {
        if (s == skin.Id) heroDescription = entry.second;
      }
      if (heroDescription != nullptr) break;
    }
  }
  const HeroItem* owned = nullptr;
  if (ArvMeta::PlayerInventory* inventory = CardInventory(); inventory != nullptr && heroDescription != nullptr) {
    // Stays null when the player lacks the hero; the values below then use grade 1 and level 1.
    owned = ItemsExtensions::TryGetFirstItem(inventory->Heroes, heroDescription->Id);
  }
  size_t row = 0;
  if (!skin.RpgParamsChange.empty() && skin.RpgParamsChange.front() != nullptr) {
    const Yal::RpgParam& first = *skin.RpgParamsChange.front();
    // This entry is a percentage, which says little on its own, so it is turned into absolute
    // power: the hero's power with the skin minus the power without it. If those are 1050 and
    // 1000, the card shows 50.
    if (first.RpgParamDescId == Yal::RpgParam::ADDITIONAL_ITEM_POWER_PERCENT) {
      float gain = 0.0f;
      if (heroDescription != nullptr) {
        // Both power figures must use the same grade and level, so that their difference comes
        // from the skin alone.
        const int32_t grade = owned != nullptr ? owned->Grade() : 1;
        const int32_t level = owned != nullptr ? owned->Level() : 1;
        gain = ArvMeta::HeroItemsExtensions::GetRpgParameter(*heroDescription, Yal::RpgParam::POWER, grade, level, &skin) -
               ArvMeta::HeroItemsExtensions::GetRpgParameter(*heroDescription, Yal::RpgParam::POWER, grade, level, nullptr);
      }
      // With no hero found the gain stays 0, and the main labels are cleared.
      InitMainRpgParameter(ParameterOf(Yal::RpgParam::POWER), gain);
    } else {
      InitMainRpgParameter(ParameterOf(first.RpgParamDescId), first.Value);
    }
    // Starts at 1 because the first change has already become the main parameter.
    for (size_t i = 1; i < skin.RpgParamsChange.size() && row < rpgParametersLabels.size(); ++i) {
      const Yal::RpgParam* change = skin.RpgParamsChange[i].get();
      if (change != nullptr && change->Value > 0.0f) {
        rpgParametersLabels[row++].SetRpgParameter(ParameterOf(change->RpgParamDescId), change->Value, std::string());
      }
    }
  }
  ClearRowsFrom(row);
  for (RpgParameterLabels& r : runesRpgParametersLabels) r.Clear();
  for (RuneSlot& slot : runesSlots) slot.Clear();
  HelperExtension::Clear(requirementTitleLabel);
  HelperExtension::Clear(requirementTextLabel);
  if (owned != nullptr) {
    ShowMarker(ArvMeta::HeroItemsExtensions::GetHeroSmallIcon(*owned), "window/equipped");
  } else {
    HelperExtension::SetVisible(*markerGroup, false);
  }
  HelperExtension::SetVisible(*screenshotGroup, false);
}

void ItemInfoWidget::SetRequirement(int32_t, bool) {
  HelperExtension::Clear(requirementTitleLabel);
  HelperExtension::Clear(requirementTextLabel);
}

// Drops the kept item id, pending images, parameter rows and rune slots. It uses nearly every
// bound element, so it can run only after the constructor has bound them.
void ItemInfoWidget::Clear() {
  _itemId = ItemID::Invalid;
  WindowResourceHelperExtensions::CancelLoading(*classImage);
  WindowResourceHelperExtensions::CancelLoading(*equippedByHeroImage);
  WindowResourceHelperExtensions::CancelLoading(*weaponPreviewImage);
  WindowResourceHelperExtensions::CancelLoading(*mainPrgParameterIconImage);
  ClearRowsFrom(0);
  for (RpgParameterLabels& r : runesRpgParametersLabels) r.Clear();
  for (RuneSlot& s : runesSlots) s.Clear();
}

void ItemInfoWidget::OnWindowRelease() {
  // The card empties itself first, then passes the release on to the nested item widget and
  // finally to the base class.
  Clear();
  itemWithLevelWidget->OnWindowRelease();
  ArvWindowNestedWidget::OnWindowRelease();
}

}  // namespace Client::UI
