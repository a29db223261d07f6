/*
 * Implements the rune screens: the grid cell, the sort order, the popup for one rune, the tabbed
 * rune window and the window that shows a merge result. A click on a cell goes to its listener,
 * which can fill the popup, and the popup's improve button opens SecondRunesWindow or redirects
 * one that is already open. Cell and popup keep item ids and look the item up again on a click, so
 * an item that has gone is ignored. SecondRunesWindow switches tabs through Init, clears the
 * inactive ones, forwards inventory updates to the current one and asks first when leaving would
 * lose a selection.
 */
#include "client/ui/heroes/RuneScreens.h"

#include "client/ui/framework/LayoutBinder.h"
#include "client/ui/framework/LayoutWidgets.h"
#include "client/ui/framework/WindowLayouts.h"

#include <algorithm>

#include "battle/common/descriptions/MetaRecords.h"
#include "client/app/inventory/BuildingExtensions.h"
#include "client/app/inventory/EquipmentExtensions.h"
#include "client/app/inventory/FeatureSubServices.h"
#include "client/app/inventory/HeroItemsExtensions.h"
#include "client/app/inventory/ItemsExtensions.h"
#include "client/app/inventory/ItemsService.h"
#include "client/app/inventory/PriceExtensions.h"
#include "client/app/inventory/RunesExtensions.h"
#include "client/app/text/StringBuilder.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/ArvWindowResourceHelper.h"
#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/Popups.h"
#include "client/ui/framework/PriceDialogs.h"
#include "client/ui/framework/UIColors.h"
#include "client/ui/framework/UITemplates.h"
#include "client/ui/framework/WindowList.h"
#include "client/ui/heroes/RuneWidgets.h"
#include "client/ui/heroes/RuneWidgetsSupport.h"
#include "core/NumberText.h"
#include "log/Log.h"

namespace Client::UI {

using RuneWidgetsSupport::RwRunes;

namespace {

// Three-way comparison built on operator< alone: (3, 5) gives -1, (5, 3) gives 1 and equal values
// give 0. Callers swap the arguments to get descending order.
template <class A, class B>
int32_t RsRuneCmp(const A& a, const B& b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

// Replaces the first "{i}" of `text`.
std::string RsReplaceArg(std::string text, int32_t index, const std::string& value) {
  const std::string key = "{" + std::to_string(index) + "}";
  // Text without the placeholder comes back unchanged. With index 0 and value "4", "Need {0}
  // runes" becomes "Need 4 runes".
  const size_t at = text.find(key);
  if (at != std::string::npos) text.replace(at, key.size(), value);
  return text;
}

// Writes the lowest four bits into the rightmost place and works left, so the result has eight
// digits with leading zeros: 0x1A2B becomes "00001A2B".
std::string RsHex8(uint32_t value) {
  static const char* digits = "0123456789ABCDEF";
  std::string s(8, '0');
  for (int32_t i = 7; i >= 0; --i) {
    s[static_cast<size_t>(i)] = digits[value & 0xFu];
    value >>= 4;
  }
  return s;
}

std::string RsWhole(float v) { return Shared::Numeric::ToGeneral(v); }

// A missing description counts as a maximum level of 0.
int32_t RsMaxLevelOf(const Shared::CommonData::Yal::RuneDescription* d, int32_t grade) {
  return d != nullptr ? RunesExtensions::GetMaxLevel(*d, grade) : 0;
}

// The price is stored on the level being reached, hence level + 1. Without a description for that
// level the result is 0, which SetLevel checks before it divides.
int32_t RsPriceOfNext(const Shared::CommonData::Yal::RuneDescription* d, int32_t grade, int32_t level) {
  const auto* next = d != nullptr ? RunesExtensions::TryGetLevelDescription(*d, grade, level + 1) : nullptr;
  return next != nullptr ? next->LevelUpExperiencePrice : 0;
}

}  // namespace

// ---- RuneTexts

std::string RuneTexts::Value(const Shared::CommonData::Yal::RpgParamDescription* description, float value) {
  Arv::StringBuilder b;
  // Without a description the value is still formatted, through the overload that takes a flag
  // instead.
  if (description != nullptr) {
    Arv::StringBuilderExtensions::AppendRpgParameterValue(b, *description, value);
  } else {
    Arv::StringBuilderExtensions::AppendRpgParameterValue(b, false, value);
  }
  return b.ToString();
}

// The chance is the success weight's share of both weights: 3 and 1 give 3 * 100 / 4, a chance of
// 75 percent. The sum is taken in 64 bits, so two large weights cannot overflow it.
std::string RuneTexts::MergeChance(int32_t successWeight, int32_t failWeight) {
  // No weights at all: no chance, rather than a division by zero.
  const int64_t sum = static_cast<int64_t>(successWeight) + failWeight;
  if (sum == 0) return "0%";
  const float chance = static_cast<float>(successWeight) * 100.0f / static_cast<float>(sum);
  return Shared::Numeric::ToGeneral(chance) + "%";
}

// ---- RunesWindowScrollItem

RunesWindowScrollItem::RunesWindowScrollItem(UIElement& parent, const std::string& name)
    : ArvAbstractScrollItem(parent, name, SIZE) {
  UIElement& cell = RectTransform();
  WindowLayouts::LoadBuiltin();
  // The cell's elements are built here, and the binder's lookups below are paths into that layout,
  // so Build has to run first.
  WindowLayouts::Build("RuneCell", cell);
  LayoutBinder layout(cell, "RuneCell");
  emptyBack = &layout.Element("empty");
  dividerLabel = &layout.Element("divider");
  contentGroup = &layout.Element("content");
  selectedForInsertionMark = &layout.Element("content/forInsertion");
  selectedForLevelUpMark = &layout.Element("content/forLevelUp");
  selectedAsFeedMark = &layout.Element("content/asFeed");
  selectedForGradeUpMark = &layout.Element("content/forGradeUp");
  itemWidget = std::make_unique<ItemWithLevelWidget>(layout.Element("content/item"));
  heroIconImage = &layout.Element("content/hero");
  insertedMark = &layout.Element("content/inserted");
  disabledMark = &layout.Element("content/disabled");
  newMark = &layout.Element("content/new");
  newLabel = &layout.Element("content/new/label");
  maxMark = &layout.Element("content/max");
  maxLabel = &layout.Element("content/max/label");
  // The marks lie over the rune's icon.
  for (UIElement* mark : {selectedForInsertionMark, selectedForLevelUpMark, selectedAsFeedMark, selectedForGradeUpMark,
                          heroIconImage, insertedMark, disabledMark, newMark, maxMark}) {
    // Each call moves one mark behind its siblings in the list, so the order of the array becomes
    // the order of the marks, with maxMark last.
    mark->SetAsLastSibling();
  }
}

bool RunesWindowScrollItem::Shown(const UIElement* mark) { return mark != nullptr && HelperExtension::IsVisible(*mark); }

// The other Init methods all end up here. A cell shows one item: a hero wins over equipment, and
// equipment wins over a rune. Cells are reused, so each call sets every mark and leaves nothing
// from the previous item.
void RunesWindowScrollItem::Init(IRunesWindowScrollItemListener* listener, const HeroItem* heroItem,
                                 const BaseEquipmentItemClient* equipmentItem, const RuneClientItem* runeItem,
                                 bool isDisabled, bool isSelectedForInsertion, bool isInserted, bool isSelectedForLevelUp,
                                 bool isSelectedAsFeed, bool isSelectedForGradeUp, bool isNew, bool isMax) {
  _listener = listener;
  // Ids are stored in place of the pointers because the item may be gone by the time the cell is
  // clicked.
  _heroItemId = heroItem != nullptr ? heroItem->ItemId : ItemID::Invalid;
  mEquipmentItemId = equipmentItem != nullptr ? equipmentItem->ItemId : ItemID::Invalid;
  _runeItemId = runeItem != nullptr ? runeItem->ItemId : ItemID::Invalid;
  const bool any = heroItem != nullptr || equipmentItem != nullptr || runeItem != nullptr;
  HelperExtension::SetVisible(*emptyBack, !any);
  HelperExtension::SetVisible(*contentGroup, any);
  if (heroItem != nullptr) {
    itemWidget->InitLayout(HeroItemsExtensions::GetHeroIcon(*heroItem), heroItem->Level(), std::string(), 0, -1, 0, -1);
  } else if (equipmentItem != nullptr) {
    itemWidget->InitWithItem(*equipmentItem, false);
  } else if (runeItem != nullptr) {
    itemWidget->InitWithItem(*runeItem, false);
  } else {
    itemWidget->Clear();
  }
  // The small hero picture is tied to the rune argument: it shows who wears the equipment holding
  // that rune. In other cases a load begun for the cell's previous rune is cancelled.
  const HeroItem* wearer = runeItem != nullptr ? RunesExtensions::GetHeroItemWhoEquippedWith(*runeItem) : nullptr;
  if (wearer != nullptr) {
    WindowResourceHelperExtensions::LoadSprite(*heroIconImage, HeroItemsExtensions::GetHeroSmallIcon(*wearer));
  } else {
    WindowResourceHelperExtensions::CancelLoading(*heroIconImage);
  }
  // Visibility and interactability take the same flag for each mark, so a hidden mark is not left
  // interactable.
  HelperExtension::SetVisibleAndInteractable(*disabledMark, isDisabled, isDisabled);
  HelperExtension::SetVisibleAndInteractable(*selectedForInsertionMark, isSelectedForInsertion, isSelectedForInsertion);
  HelperExtension::SetVisibleAndInteractable(*insertedMark, isInserted, isInserted);
  HelperExtension::SetVisibleAndInteractable(*selectedForLevelUpMark, isSelectedForLevelUp, isSelectedForLevelUp);
  HelperExtension::SetVisibleAndInteractable(*selectedAsFeedMark, isSelectedAsFeed, isSelectedAsFeed);
  HelperExtension::SetVisibleAndInteractable(*selectedForGradeUpMark, isSelectedForGradeUp, isSelectedForGradeUp);
  HelperExtension::SetVisibleAndInteractable(*newMark, isNew, isNew);
  HelperExtension::SetVisibleAndInteractable(*maxMark, isMax, isMax);
  // A reused cell may have been a divider before. InitDivider sets its text after this call for
  // the same reason.
  HelperExtension::Clear(dividerLabel);
}

// Init without an item shows the empty background, so showBack has to be applied afterwards. The
// null listener makes OnItemClick ignore clicks on this cell.
void RunesWindowScrollItem::InitEmpty(bool showBack) {
  Init(nullptr, nullptr, nullptr, nullptr, false, false, false, false, false, false, false, false);
  HelperExtension::SetVisible(*emptyBack, showBack);
}

void RunesWindowScrollItem::InitByHeroItem(IRunesWindowScrollItemListener* listener, const HeroItem& heroItem) {
  Init(listener, &heroItem, nullptr, nullptr, false, false, false, false, false, false, false, false);
}

void RunesWindowScrollItem::InitByEquipment(IRunesWindowScrollItemListener* listener,
                                            const BaseEquipmentItemClient& equipmentItem, bool isNew) {
  Init(listener, nullptr, &equipmentItem, nullptr, false, false, false, false, false, false, isNew, false);
}

void RunesWindowScrollItem::InitDivider() {
  // Passing false also hides the background, which leaves the divider text alone in the cell.
  InitEmpty(false);
  HelperExtension::SetText(dividerLabel, HelperExtension::Localize("window/runes_scroll_free_items"));
}

void RunesWindowScrollItem::OnRetain() {
  ArvAbstractScrollItem::OnRetain();
  // Captioned once per retain, so that rebinding a warm cell allocates
  // nothing.
  HelperExtension::SetText(newLabel, HelperExtension::Localize("window/new_equipment"));
  HelperExtension::SetText(maxLabel, HelperExtension::Localize("upgrade/max"));
}

// The listener and the ids are dropped before the base class releases the cell, so a released cell
// cannot report a click to the grid that used it.
void RunesWindowScrollItem::OnRelease() {
  _listener = nullptr;
  _heroItemId = ItemID::Invalid;
  mEquipmentItemId = ItemID::Invalid;
  _runeItemId = ItemID::Invalid;
  WindowResourceHelperExtensions::CancelLoading(*heroIconImage);
  itemWidget->Clear();
  ArvAbstractScrollItem::OnRelease();
}

void RunesWindowScrollItem::OnItemClick(PointerEventData& e) {
  ArvAbstractScrollItem::OnItemClick(e);
  if (_listener == nullptr) return;
  // Equipment is tested before runes. A cell that holds just a hero has neither id set and calls
  // no listener method here.
  if (mEquipmentItemId.IsValid()) {
    if (const auto* item = ItemIdExtensions::TryGetEquipmentItem(mEquipmentItemId)) _listener->OnSelectEquipment(*item);
  } else if (_runeItemId.IsValid()) {
    if (const auto* rune = ItemIdExtensions::TryGetRuneItem(_runeItemId)) _listener->OnSelectRune(*rune);
  }
}

// Price widgets are shown only when their number equals the number of price elements. Two elements
// on a button with two widgets show both, while one element on the same button, or an empty price,
// hides them all. The price itself is set in either case.
void ShowButtonPrice(ArvButtonWithPrices& button, const Shared::CommonData::Yal::ValuePrice& price) {
  const int32_t count = ArvMeta::PriceExtensions::CountElements(price);
  const bool fits = count > 0 && static_cast<size_t>(count) == button.priceWidgets.size();
  for (ArvButtonWithPrices::PriceWidget& w : button.priceWidgets) w.SetPriceVisible(fits);
  button.SetValuePrice(price, true);
}

// ---- RuneItemComparer

RuneItemComparer::Key RuneItemComparer::KeyOf(const RuneClientItem& rune) {
  Key k;
  // Free runes share the serialized invalid id, so they tie on this field and are ordered by the
  // later ones.
  k.equipmentId = IsInserted(rune) ? rune.InsertedToEquipId->SerializeTo() : ItemID::Invalid.SerializeTo();
  k.power = RunesExtensions::GetCurrentRpgParam(rune, RpgParam::POWER);
  k.grade = rune.Grade;
  k.level = rune.Level;
  k.order = rune.runeItemDescription != nullptr ? rune.runeItemDescription->Order : 0.0f;
  k.descId = rune.DescId;
  k.itemId = rune.ItemId.SerializeTo();
  // The key borrows the rune. Resort copies this pointer back, so the rune must outlive the key.
  k.rune = &rune;
  return k;
}

// The first field that differs decides. Lead, order, description id and item id ascend; equipment
// id, power, grade and level descend because their arguments are swapped. With power 120 in a and
// 100 in b, RsRuneCmp(100, 120) gives -1 and a comes first.
int32_t RuneItemComparer::Compare(const Key& a, const Key& b) {
  if (int32_t c = RsRuneCmp(a.lead, b.lead)) return c;
  if (int32_t c = RsRuneCmp(b.equipmentId, a.equipmentId)) return c;
  if (int32_t c = RsRuneCmp(b.power, a.power)) return c;
  if (int32_t c = RsRuneCmp(b.grade, a.grade)) return c;
  if (int32_t c = RsRuneCmp(b.level, a.level)) return c;
  if (int32_t c = RsRuneCmp(a.order, b.order)) return c;
  if (int32_t c = RsRuneCmp(a.descId, b.descId)) return c;
  return RsRuneCmp(a.itemId, b.itemId);
}

// Builds two full keys on each call, so longer lists are better sorted through Sort, which works
// on prepared keys.
int32_t RuneItemComparer::Compare(const RuneClientItem& a, const RuneClientItem& b) { return Compare(KeyOf(a), KeyOf(b)); }

void RuneItemComparer::Sort(std::vector<const RuneClientItem*>& runes, std::vector<Key>& keys) {
  // A constant lead makes the first step of Compare a tie, which leaves the order to the rune's
  // own values.
  Sort(runes, keys, [](const RuneClientItem&) { return 0; });
}

// Orders by the stored keys and does not read the runes again, so a rune that changed since its
// key was built keeps its old place until the keys are rebuilt.
void RuneItemComparer::Resort(std::vector<const RuneClientItem*>& runes, std::vector<Key>& keys) {
  // The item id makes the order total, so a plain sort gives the stable
  // sort's result without its buffer.
  std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return Compare(a, b) < 0; });
  // The list is overwritten in place and not resized, so it must hold at least as many entries as
  // there are keys.
  for (size_t i = 0; i < keys.size(); ++i) runes[i] = keys[i].rune;
}

// ---- RuneItemPopup

RuneItemPopup::RuneItemPopup() : ArvBaseWindow("RuneItemPopup") {
  LayoutBinder layout(*this, "RuneItemPopup");
  itemInfoWidget = &AddWidget<ItemInfoWidget>(layout.Element("panel/card"), 2);
  heroIconImage = &layout.Element("panel/hero");
  levelTitleLabel = &layout.Element("panel/levelTitle");
  levelValueLabel = &layout.Element("panel/levelValue");
  levelBarFill = &layout.Element("panel/bar/fill");
  levelProgressBar = std::make_unique<ArvProgressBarWidget>(levelBarFill);
  levelBarLabel = &layout.Element("panel/bar/label");
  perkDescriptionLabel = &layout.Element("panel/perk");
  activationDescriptionLabel = &layout.Element("panel/activation");
  buttonsGroup = &layout.Element("panel/buttons");
  oneBlueButton = &layout.Button("panel/buttons/centerBlue");
  leftBlueButton = &layout.Button("panel/buttons/leftBlue");
  rightBlueButton = &layout.Button("panel/buttons/rightBlue");
  leftImproveRuneButton = &layout.Button("panel/buttons/leftImprove");
  centerImproveRuneButton = &layout.Button("panel/buttons/centerImprove");
  centerExtractButtonWithPrices = &LayoutWidgets::PriceButton(*this, layout, "panel/buttons/centerExtract");
  rightExtractButtonWithPrices = &LayoutWidgets::PriceButton(*this, layout, "panel/buttons/rightExtract");
  closeButtons.push_back(&layout.Button("panel/close"));
}

void RuneItemPopup::Awake() {
  ArvBaseWindow::Awake();
  for (ArvButton* b : {oneBlueButton, leftBlueButton, rightBlueButton}) {
    b->onClick = [this] { OnBlueButtonClick(); };
    // Blue buttons react while disabled too: one shown with enabled set to false still closes the
    // popup and runs its callback.
    b->onClickDisabled = [this] { OnBlueButtonClick(); };
  }
  for (ArvButton* b : {leftImproveRuneButton, centerImproveRuneButton}) b->onClick = [this] { OnImproveClick(); };
  for (ArvButtonWithPrices* b : {centerExtractButtonWithPrices, rightExtractButtonWithPrices}) {
    b->onClick = [this] { OnExtractClick(); };
    // The price is checked in OnExtractClick, so a disabled extract button has to reach the same
    // handler.
    b->onClickDisabled = [this] { OnExtractClick(); };
  }
  for (ArvButton* b : closeButtons) b->onClick = [this] { OnCloseClick(); };
}

// Resets what one use of the popup left behind. Dropping the callbacks also lets go of whatever
// they captured.
void RuneItemPopup::OnRelease() {
  WindowResourceHelperExtensions::CancelLoading(*heroIconImage);
  _closeCallback = nullptr;
  _onExtractedCallback = nullptr;
  _runeItemId = ItemID::Invalid;
  ArvBaseWindow::OnRelease();
}

// Hides the group and each button in it, so the Show methods have to make both visible again.
void RuneItemPopup::HideButtons() {
  HelperExtension::SetVisible(*buttonsGroup, false);
  // The element type is spelled out because the list mixes plain and price buttons, and the
  // compiler cannot deduce a common pointer type from them.
  for (ArvButton* b : std::initializer_list<ArvButton*>{oneBlueButton, leftBlueButton, rightBlueButton, leftImproveRuneButton,
                                                        centerImproveRuneButton, centerExtractButtonWithPrices,
                                                        rightExtractButtonWithPrices}) {
    b->SetVisible(false);
  }
}

// At the maximum level the bar is full and carries a fixed text, and experience and price are not
// used.
void RuneItemPopup::SetLevel(int32_t level, int32_t maxLevel, int32_t experience, int32_t price, bool isMax) {
  HelperExtension::SetText(levelTitleLabel, HelperExtension::Localize("upgrade/level"));
  HelperExtension::SetText(levelValueLabel, std::to_string(level) + "/" + std::to_string(maxLevel));
  if (isMax) {
    levelProgressBar->SetProgressValue(1.0f);
    HelperExtension::SetText(levelBarLabel, HelperExtension::Localize("upgrade/max"));
    return;
  }
  // With 30 experience and a price of 120 the bar stands at 0.25 and reads "30/120". A price of 0
  // gives an empty bar instead of a division by zero.
  levelProgressBar->SetProgressValue(price > 0 ? static_cast<float>(experience) / static_cast<float>(price) : 0.0f);
  HelperExtension::SetText(levelBarLabel, std::to_string(experience) + "/" + std::to_string(price));
}

namespace {

// "<color=#RRGGBBAA>name c/n: </color>" and the grade's set bonus.
std::string RsPerkText(const Shared::CommonData::Yal::RunePerkDescription& perk,
                     const Shared::CommonData::Yal::RunePerkDescription::RunePerkGrade* grade, uint32_t colour,
                     int32_t count) {
  // The colour is printed as it is packed, so its top byte must be red and its lowest byte alpha
  // to match the tag.
  std::string text = "<color=#" + RsHex8(colour) + ">" + HelperExtension::Localize(perk.Name) + " " +
                     std::to_string(count) + "/" + std::to_string(perk.ActivateCount) + ": </color>";
  if (grade != nullptr) {
    // The bonus text may use {0} and {1} for the two parameters. Without a grade the result is
    // just the coloured prefix.
    std::string bonus = HelperExtension::Localize(grade->SetBonusDescription);
    bonus = RsReplaceArg(bonus, 0, RsWhole(grade->SetBonusDescriptionParameter1));
    bonus = RsReplaceArg(bonus, 1, RsWhole(grade->SetBonusDescriptionParameter2));
    text += bonus;
  }
  return text;
}

}  // namespace

// Fills the popup for an owned rune and remembers its id, which the improve and extract actions
// depend on. The blue callback of an earlier use is dropped first. Both exits hide the buttons, so
// callers choose theirs afterwards.
void RuneItemPopup::InitByRuneItem(const RuneClientItem& runeItem) {
  _closeCallback = nullptr;
  _runeItemId = runeItem.ItemId;
  // The view is a borrowed pool object. It goes back as soon as the card has been filled and must
  // not be touched after Release.
  View* v = View::Retain();
  ArvMeta::ItemWithCountNanoPoolObjectExtensions::InitByRuneItem(*v, runeItem);
  if (v->itemDescription != nullptr) itemInfoWidget->InitWithRuneItemDescription(*v);
  View::Release(v);
  const HeroItem* hero = RunesExtensions::GetHeroItemWhoEquippedWith(runeItem);
  if (hero != nullptr) {
    WindowResourceHelperExtensions::LoadSprite(*heroIconImage, HeroItemsExtensions::GetHeroSmallIcon(*hero));
  } else {
    WindowResourceHelperExtensions::CancelLoading(*heroIconImage);
  }
  const auto* d = runeItem.runeItemDescription;
  SetLevel(runeItem.Level, RsMaxLevelOf(d, runeItem.Grade), runeItem.ExperienceCount, RsPriceOfNext(d, runeItem.Grade, runeItem.Level),
           RunesExtensions::IsMaxLevel(runeItem));
  const auto* perk = d != nullptr ? RunesExtensions::GetPerkDescription(*d) : nullptr;
  if (perk == nullptr) {
    HelperExtension::Clear(perkDescriptionLabel);
    HelperExtension::Clear(activationDescriptionLabel);
    HideButtons();
    return;
  }
  // Counts the wearer's runes with this perk. A rune nobody wears counts as 0.
  const int32_t count = hero != nullptr ? HeroItemsExtensions::CountRunesWithPerkId(*hero, perk->Id) : 0;
  const auto* rarity = RunesExtensions::GetRarityDescription(runeItem);
  HelperExtension::SetText(perkDescriptionLabel, RsPerkText(*perk, RunesExtensions::GetPerkGrade(runeItem),
                                                         rarity != nullptr ? rarity->Color : 0xFFFFFFFFu, count));
  std::string activation;
  // Four cases, for a perk that needs 4 runes: without a wearer the text asks for 4; with 3 worn
  // it says 1 remains; with 4 worn but the perk missing from the activated ones it uses the "max"
  // text; otherwise it names the active perk in green.
  if (hero == nullptr) {
    activation = RsReplaceArg(HelperExtension::Localize("window/runes_needed_for_perk"), 0, std::to_string(perk->ActivateCount));
  } else if (count < perk->ActivateCount) {
    activation = "<color=#FFFFFF>" +
                 RsReplaceArg(HelperExtension::Localize("window/runes_needed_for_perk_remains"), 0,
                            std::to_string(perk->ActivateCount - count)) +
                 "</color>";
  } else if (HeroItemsExtensions::IndexOfActivatedPerk(*hero, perk->Id) == -1) {
    activation = HelperExtension::Localize("window/runes_needed_for_perk_max");
  } else {
    activation = "<color=#69FF46>" +
                 RsReplaceArg(HelperExtension::Localize("window/perk_activated"), 0, HelperExtension::Localize(perk->Name)) +
                 "</color>";
  }
  HelperExtension::SetText(activationDescriptionLabel, activation);
  HideButtons();
}

// Fills the popup from a description, grade and level without an owned rune. The stored id is
// invalid, and that is also what a blue button's callback receives.
void RuneItemPopup::InitByItemWithCount(const View& itemWithCount) {
  _closeCallback = nullptr;
  _runeItemId = ItemID::Invalid;
  // The cast gives null for a missing description as well as for one that is not a rune's, so the
  // null checks below cover both.
  const auto* d = dynamic_cast<const Shared::CommonData::Yal::RuneDescription*>(itemWithCount.itemDescription);
  if (d != nullptr) itemInfoWidget->InitWithRuneItemDescription(itemWithCount);
  WindowResourceHelperExtensions::CancelLoading(*heroIconImage);
  const int32_t max = RsMaxLevelOf(d, itemWithCount.grade);
  // There is no owned rune to take experience from, so it is 0 and the maximum is judged by level
  // alone: level 5 of 10 shows an empty bar, level 10 a full one.
  SetLevel(itemWithCount.level, max, 0, RsPriceOfNext(d, itemWithCount.grade, itemWithCount.level), itemWithCount.level >= max);
  const auto* perk = d != nullptr ? RunesExtensions::GetPerkDescription(*d) : nullptr;
  if (perk == nullptr) {
    HelperExtension::Clear(perkDescriptionLabel);
    HelperExtension::Clear(activationDescriptionLabel);
  } else {
    const auto* rarity = RunesExtensions::GetRarityDescription(*d, itemWithCount.grade);
    HelperExtension::SetText(perkDescriptionLabel, RsPerkText(*perk, RunesExtensions::GetPerkGrade(*d, itemWithCount.grade),
                                                           rarity != nullptr ? rarity->Color : 0xFFFFFFFFu, 0));
    HelperExtension::SetText(activationDescriptionLabel,
                             RsReplaceArg(HelperExtension::Localize("window/runes_needed_for_perk"), 0,
                                        std::to_string(perk->ActivateCount)));
  }
  HideButtons();
}

// The three blue buttons share _closeCallback, so the callback given last is the one that runs,
// whichever of them is clicked.
void RuneItemPopup::ShowBlue(ArvButton& button, const std::string& text, bool enabled, Callback callback) {
  HelperExtension::SetVisible(*buttonsGroup, true);
  button.SetVisible(true);
  button.SetCaption(text);
  button.SetEnable(enabled);
  _closeCallback = std::move(callback);
}

void RuneItemPopup::ShowCenterBlueButton(const std::string& text, bool enabled, Callback cb) { ShowBlue(*oneBlueButton, text, enabled, std::move(cb)); }
void RuneItemPopup::ShowLeftBlueButton(const std::string& text, bool enabled, Callback cb) { ShowBlue(*leftBlueButton, text, enabled, std::move(cb)); }
void RuneItemPopup::ShowRightBlueButton(const std::string& text, bool enabled, Callback cb) { ShowBlue(*rightBlueButton, text, enabled, std::move(cb)); }

// Needs the id stored by InitByRuneItem; if the rune cannot be found, the button stays hidden. The
// caption follows the same maximum-level test that OnImproveClick uses to choose a tab.
void RuneItemPopup::ShowImproveButton(ArvButton& improveRuneButton) {
  const RuneClientItem* rune = ItemIdExtensions::TryGetRuneItem(_runeItemId);
  if (rune == nullptr) return;
  HelperExtension::SetVisible(*buttonsGroup, true);
  improveRuneButton.SetVisible(true);
  improveRuneButton.SetCaption(HelperExtension::Localize(RunesExtensions::IsMaxLevel(*rune) ? "button/rune_merge" : "button/rune_level_up"));
}

void RuneItemPopup::ShowExtractButton(ArvButtonWithPrices& button, Callback onExtractedCallback) {
  const RuneClientItem* rune = ItemIdExtensions::TryGetRuneItem(_runeItemId);
  if (rune == nullptr) return;
  // A rune that sits in no equipment has nothing to be extracted from, so its button stays hidden.
  button.SetVisible(IsInserted(*rune));
  HelperExtension::SetVisible(*buttonsGroup, true);
  button.SetCaption(HelperExtension::Localize("button/rune_extract"));
  const auto* grade = RunesExtensions::GetCurrentGradeDescription(*rune);
  // Both branches build a ValuePrice so that the conditional has one type. A missing grade or
  // extraction price becomes a default-constructed one.
  ShowButtonPrice(button, grade != nullptr && grade->ExtractPrice ? Shared::CommonData::Yal::ValuePrice(*grade->ExtractPrice)
                                                                  : Shared::CommonData::Yal::ValuePrice());
  _onExtractedCallback = std::move(onExtractedCallback);
}

void RuneItemPopup::OnBlueButtonClick() {
  // OnRelease clears both fields, so the id and the callback are taken into locals before the
  // popup closes. The callback runs after the close and can therefore open another window or use
  // this popup again.
  const ItemID id = _runeItemId;
  Callback callback = std::move(_closeCallback);
  // A moved-from function object is not guaranteed to be empty, so it is reset explicitly.
  _closeCallback = nullptr;
  _runeItemId = ItemID::Invalid;
  OnCloseClick();
  if (callback) callback(id);
}

void RuneItemPopup::OnImproveClick() {
  const RuneClientItem* rune = ItemIdExtensions::TryGetRuneItem(_runeItemId);
  if (rune == nullptr) return;
  // Copied before closing, because the popup's own id is cleared on release.
  const ItemID id = rune->ItemId;
  OnCloseClick();
  ArvMeta::PlayerInventory* inventory = ArvMeta::RulesInventory();
  // The popup has already closed at this point. Without a purchased runes building nothing further
  // opens.
  if (inventory == nullptr || inventory->RunesBuildingItem == nullptr ||
      !ArvMeta::BuildingExtensions::IsPurchased(*inventory->RunesBuildingItem, true)) {
    return;
  }
  ArvWindowManager* m = ArvWindowManager::Instance();
  if (m == nullptr) return;
  // A window that is already open is redirected instead of opened again. TestAndGo may wait for an
  // answer in a dialog, so the lambda carries just the id and depends on neither this popup nor
  // the rune pointer.
  if (auto* open = m->SearchWindow<SecondRunesWindow>(WindowList::SecondRunesWindow)) {
    open->TestAndGo([id] { ForceOnImproveClick(id); });
    return;
  }
  auto* w = m->Get<SecondRunesWindow>(WindowList::SecondRunesWindow);
  if (w == nullptr) return;
  const int32_t tab = RunesExtensions::IsMaxLevel(*rune) ? SecondRunesWindow::Tab::RuneGradeUp : SecondRunesWindow::Tab::RuneLevelUp;
  // The choice must be stored before the window opens, because SecondRunesWindow::OnShow reads it.
  w->SetPreselectedItems(tab, 0, nullptr, rune);
  m->ProcessOpen(w);
}

// May run long after the click, once a dialog is confirmed, so it finds the window and the rune
// again and gives up if either is gone.
void RuneItemPopup::ForceOnImproveClick(ItemID runeItemId) {
  ArvWindowManager* m = ArvWindowManager::Instance();
  auto* open = m != nullptr ? m->SearchWindow<SecondRunesWindow>(WindowList::SecondRunesWindow) : nullptr;
  const RuneClientItem* rune = ItemIdExtensions::TryGetRuneItem(runeItemId);
  if (open == nullptr || rune == nullptr) return;
  const int32_t tab = RunesExtensions::IsMaxLevel(*rune) ? SecondRunesWindow::Tab::RuneGradeUp : SecondRunesWindow::Tab::RuneLevelUp;
  // Keeps the filter the window has now and does not reset the scroll position.
  open->Init(tab, open->GetRuneFilterPerkId(), false, nullptr, rune);
}

void RuneItemPopup::OnExtractClick() {
  const RuneClientItem* rune = ItemIdExtensions::TryGetRuneItem(_runeItemId);
  if (rune == nullptr || !IsInserted(*rune)) return;
  const auto* grade = RunesExtensions::GetCurrentGradeDescription(*rune);
  // A grade without an extraction price skips the price check and extracts directly.
  if (grade == nullptr || !grade->ExtractPrice) {
    ForceExtractRune();
    return;
  }
  // ForceExtractRune is passed as a continuation that may run later, which is why it repeats the
  // checks made above.
  ArvMeta::PriceExtensions::IsEnoughAsync(*grade->ExtractPrice, [this] { ForceExtractRune(); });
}

// Goes from the rune to its equipment and then to the slot that holds it. If a step fails, the
// method returns and leaves the popup open.
void RuneItemPopup::ForceExtractRune() {
  const RuneClientItem* rune = ItemIdExtensions::TryGetRuneItem(_runeItemId);
  if (rune == nullptr || !IsInserted(*rune)) return;
  const BaseEquipmentItemClient* item = ItemIdExtensions::TryGetEquipmentItem(*rune->InsertedToEquipId);
  if (item == nullptr) return;
  const int32_t slot = EquipmentExtensions::TryGetSlotIndexByInsertedRuneId(*item, rune->ItemId);
  if (slot < 0) return;
  if (auto* runes = RwRunes()) {
    std::function<void()> done;
    if (_onExtractedCallback) {
      // The callback and the id are copied into the lambda because closing the popup can clear
      // both fields before the extraction reports back.
      done = [callback = _onExtractedCallback, id = rune->ItemId] { callback(id); };
    }
    runes->ExtractRune(*item, slot, std::move(done));
  }
  OnCloseClick();
}

// ---- SecondRunesWindow

SecondRunesWindow::SecondRunesWindow() : ArvBaseWindow("SecondRunesWindow") {
  LayoutBinder layout(*this, "SecondRunesWindow");
  headerLabel = &layout.Element("header");
  backButton = &layout.Button("back");
  // Buttons are added in index order, and that index is the tab number used by WidgetOf and by the
  // captions in OnRetain.
  for (int32_t i = 0; i < TABS; ++i) tabButtons.push_back(&layout.Button("tabs/tab" + std::to_string(i)));
  tabsButtonsGroup = std::make_unique<ArvButtonsGroup>(tabButtons);
  // The mark belongs to the last tab, so the list of all runes has to stay last.
  allRunesMark = &layout.Element("tabs/tab" + std::to_string(TABS - 1) + "/mark");
  runeEquipmentImproverWidget = &AddWidget<RuneEquipmentImproverWidget>(*this, layout, "equipmentImprover");
  runesImproverWidget = &AddWidget<SecondRuneImproverWidget>(*this, layout, "levelUp");
  runeMergerWidget = &AddWidget<SecondRuneMergerWidget>(*this, layout, "merge");
  allRunesWidget = &AddWidget<AllRunesWidget>(*this, layout, "allRunes");
}

// Covers a window destroyed while still shown: the inventory's handler captures this and must not
// outlive it. After OnHide the flag is false and nothing is removed twice.
SecondRunesWindow::~SecondRunesWindow() {
  if (mSubscribed) {
    if (ArvMeta::PlayerInventory* inventory = ArvMeta::RulesInventory()) inventory->InventoryWasUpdated.Remove(mUpdates);
  }
}

void SecondRunesWindow::Awake() {
  ArvBaseWindow::Awake();
  // The back button goes through the confirmation in TestAndGo instead of closing directly.
  backButton->onClick = [this] { OnCustomCloseClick(); };
  tabsButtonsGroup->selectedIndexWasChanged.Add([this](int32_t index) { OnSelectedTabChanged(index); });
}

void SecondRunesWindow::OnRetain() {
  ArvBaseWindow::OnRetain();
  std::string header;
  ArvMeta::PlayerInventory* inventory = ArvMeta::RulesInventory();
  // The header is the runes building's name, and it stays blank if the inventory, the building or
  // its description is missing.
  if (inventory != nullptr && inventory->RunesBuildingItem != nullptr && inventory->RunesBuildingItem->itemDescription != nullptr) {
    header = ArvMeta::ItemsExtensions::GetLocalizedName(*inventory->RunesBuildingItem->itemDescription);
  }
  HelperExtension::SetText(headerLabel, header);
  // The order must match the tab numbers, since caption i goes to button i.
  static const char* const captions[TABS] = {"button/rune_improve_weapons", "button/rune_improve_runes",
                                             "button/rune_merge_runes", "button/runes"};
  for (int32_t i = 0; i < TABS; ++i) tabButtons[static_cast<size_t>(i)]->SetCaption(HelperExtension::Localize(captions[i]));
}

void SecondRunesWindow::OnShow() {
  ArvBaseWindow::OnShow();
  // The flag keeps a repeated OnShow from adding a second handler, which would process each update
  // twice.
  if (ArvMeta::PlayerInventory* inventory = ArvMeta::RulesInventory(); inventory != nullptr && !mSubscribed) {
    mUpdates = inventory->InventoryWasUpdated.Add(
        [this](const std::vector<ArvMeta::UpdatedItem>& updated) { OnInventoryWasUpdated(updated); });
    mSubscribed = true;
  }
  // Uses the choice left by SetPreselectedItems. The stored ids are looked up now, so an item that
  // has gone since then is simply not preselected.
  Init(_selectedTab, _runeFilterPerkId, true, ItemIdExtensions::TryGetEquipmentItem(_preselectedEquipmentItem),
       ItemIdExtensions::TryGetRuneItem(_preselectedRuneItem));
  // The preselection and the filter serve one showing. _selectedTab is kept, so hiding and showing
  // again without a release returns to the same tab.
  _runeFilterPerkId = 0;
  _preselectedEquipmentItem = ItemID::Invalid;
  _preselectedRuneItem = ItemID::Invalid;
}

// Updates are not followed while the window is hidden. The next OnShow runs Init, which fills the
// tab from the current inventory.
void SecondRunesWindow::OnHide() {
  if (mSubscribed) {
    if (ArvMeta::PlayerInventory* inventory = ArvMeta::RulesInventory()) inventory->InventoryWasUpdated.Remove(mUpdates);
    mSubscribed = false;
  }
  ArvBaseWindow::OnHide();
}

void SecondRunesWindow::OnRelease() {
  _preselectedEquipmentItem = ItemID::Invalid;
  _preselectedRuneItem = ItemID::Invalid;
  _selectedTab = 0;
  _runeFilterPerkId = 0;
  for (int32_t t = 0; t < TABS; ++t) WidgetOf(t)->Clear();
  // With no current widget TestAndGo does not ask, and Init treats the next opening as the first.
  _currentMainWidget = nullptr;
  ArvBaseWindow::OnRelease();
}

// Returns null for an unknown tab, which Init checks. The loops that clear tabs do not check, so
// each index below TABS needs a case here.
IRunesWindowWidget* SecondRunesWindow::WidgetOf(int32_t tab) {
  switch (tab) {
    case Tab::EquipmentImprover: return runeEquipmentImproverWidget;
    case Tab::RuneLevelUp: return runesImproverWidget;
    case Tab::RuneGradeUp: return runeMergerWidget;
    case Tab::AllRunes: return allRunesWidget;
    default: return nullptr;
  }
}

// Only stores the choice; it takes effect in the next OnShow, so it has to be called before the
// window is shown.
void SecondRunesWindow::SetPreselectedItems(int32_t selectedTab, int32_t runeFilterPerkId,
                                            const BaseEquipmentItemClient* equipmentItem, const RuneClientItem* runeItem) {
  _selectedTab = selectedTab;
  _runeFilterPerkId = runeFilterPerkId;
  _preselectedEquipmentItem = equipmentItem != nullptr ? equipmentItem->ItemId : ItemID::Invalid;
  _preselectedRuneItem = runeItem != nullptr ? runeItem->ItemId : ItemID::Invalid;
}

void SecondRunesWindow::Init(int32_t selectedTab, int32_t selectedRunePerkFilter, bool resetScroll,
                             const BaseEquipmentItemClient* equipmentItem, const RuneClientItem* runeItem) {
  IRunesWindowWidget* widget = WidgetOf(selectedTab);
  if (widget == nullptr) {
    Shared::Log::e("SecondRunesWindow.Init(selectedTab={0}, resetScroll={1}) tab not implemented", selectedTab,
                   resetScroll ? "True" : "False");
    // With no tab active there is no highlight to restore. Otherwise the selection goes back to
    // the tab that is still open.
    if (_currentMainWidget == nullptr) return;
    tabsButtonsGroup->Select(_selectedTab, true, false);
    return;
  }
  // Set before the button group is touched, so that if Select reports a change,
  // OnSelectedTabChanged sees the same index and returns.
  _selectedTab = selectedTab;
  tabsButtonsGroup->Select(selectedTab, true, false);
  // The other tabs are cleared before the chosen one is filled, so no two tabs stay shown
  // together.
  for (int32_t t = 0; t < TABS; ++t) {
    if (t != selectedTab) WidgetOf(t)->Clear();
  }
  _currentMainWidget = widget;
  widget->Init(selectedRunePerkFilter, resetScroll, equipmentItem, runeItem);
  // Read after the widget's Init, because filling the list of all runes removes the indicator.
  HelperExtension::SetVisible(*allRunesMark, RunesExtensions::IsNeedToShowIndicator());
}

// Runs the action at once when nothing would be lost. Otherwise it is handed to a dialog and the
// window stays as it is, so the action may run later and must not hold pointers to items.
void SecondRunesWindow::TestAndGo(std::function<void()> action) {
  if (_currentMainWidget == nullptr || !_currentMainWidget->NeedToAskBeforeExit()) {
    if (action) action();
    return;
  }
  BasePopupWindow::ShowDialog(HelperExtension::Localize("window/rune_will_be_unselected_title"),
                              HelperExtension::Localize("window/rune_will_be_unselected_text"),
                              HelperExtension::Localize("button/ok"), HelperExtension::Localize("button/cancel"),
                              std::move(action), nullptr, WindowList::DialogWindow);
}

void SecondRunesWindow::OnCustomCloseClick() {
  TestAndGo([this] { OnCloseClick(); });
}

void SecondRunesWindow::OnSelectedTabChanged(int32_t index) {
  if (index == _selectedTab) return;
  // The click has already moved the highlight, so it is put back until the switch is certain. On
  // tab 1, a click on tab 3 returns the highlight to 1, and Init(3) moves it once TestAndGo lets
  // the action run.
  tabsButtonsGroup->Select(_selectedTab, true, false);
  TestAndGo([this, index] { Init(index, 0, true, nullptr, nullptr); });
}

// Only the active tab hears about updates; the others are filled again when they are opened. The
// mark is refreshed because an update can bring new runes.
void SecondRunesWindow::OnInventoryWasUpdated(const std::vector<ArvMeta::UpdatedItem>& updatedItems) {
  if (_currentMainWidget != nullptr) _currentMainWidget->OnInventoryWasUpdated(updatedItems);
  HelperExtension::SetVisible(*allRunesMark, RunesExtensions::IsNeedToShowIndicator());
}

// ---- RunesMergeInfoWidget

RunesMergeInfoWidget::RunesMergeInfoWidget(UIElement& parent) {
  WindowLayouts::LoadBuiltin();
  WindowLayouts::Build("RuneMergeInfo", parent);
  LayoutBinder layout(parent, "RuneMergeInfo");
  runeIconImage = &layout.Element("icon");
  runeNameLabel = &layout.Element("name");
  perkIconMesh = &layout.Element("perkIcon");
  perkNameLabel = &layout.Element("perk");
  levelLabel = &layout.Element("level");
  experienceFill = &layout.Element("bar/fill");
  experienceProgressBar = std::make_unique<ArvProgressBarWidget>(experienceFill);
  experienceLabel = &layout.Element("bar/label");
  parameterChangeLabel = &layout.Element("parameter");
}

// Shows one rune of a merge. A non-null oldRune is the same rune's earlier state and serves to
// show what it lost. No pointer to either rune is kept after the call.
void RunesMergeInfoWidget::Init(const RuneClientItem& rune, const RuneClientItem* oldRune) {
  const auto* d = rune.runeItemDescription;
  if (d == nullptr) {
    Clear();
    return;
  }
  WindowResourceHelperExtensions::LoadSprite(*runeIconImage, RunesExtensions::GetSmallIcon(*d, rune.Grade));
  HelperExtension::SetText(runeNameLabel, ArvMeta::ItemsExtensions::GetLocalizedName(*d));
  const auto* perk = RunesExtensions::GetPerkDescription(*d);
  const auto* rarity = RunesExtensions::GetRarityDescription(rune);
  // The rarity colour tints both the perk icon and its name, with white as the fallback.
  const Color tint = rarity != nullptr ? FromPacked(rarity->Color) : UIColors::white;
  if (perk != nullptr) {
    WindowResourceHelperExtensions::LoadMesh(*perkIconMesh, perk->Icon);
    perkIconMesh->color = tint;
    HelperExtension::SetText(perkNameLabel, HelperExtension::Localize(perk->Name));
    perkNameLabel->textColor = tint;
  } else {
    WindowResourceHelperExtensions::CancelLoading(*perkIconMesh);
    HelperExtension::Clear(perkNameLabel);
  }
  const int32_t max = RsMaxLevelOf(d, rune.Grade);
  HelperExtension::SetText(levelLabel, "<color=#6fe2ff>" + HelperExtension::Localize("upgrade/level") + ":</color> " +
                                           std::to_string(rune.Level) + "/" + std::to_string(max));
  // Below the maximum level the bar is drawn empty and reads 0 out of the next level's price; the
  // rune's ExperienceCount is not used here.
  if (rune.Level < max) {
    experienceProgressBar->SetProgressValue(0.0f);
    HelperExtension::SetText(experienceLabel, "0/" + std::to_string(RsPriceOfNext(d, rune.Grade, rune.Level)));
  } else {
    experienceProgressBar->SetProgressValue(1.0f);
    HelperExtension::SetText(experienceLabel, HelperExtension::Localize("upgrade/max"));
  }
  const auto* main = RunesExtensions::GetMainRpgParameterDescription(rune);
  // If the rune has no main parameter, the earlier state's one is used, so that the value and its
  // loss can still be shown.
  if (main == nullptr && oldRune != nullptr) main = RunesExtensions::GetMainRpgParameterDescription(*oldRune);
  if (main == nullptr) {
    HelperExtension::Clear(parameterChangeLabel);
    return;
  }
  const float value = RunesExtensions::GetCurrentRpgParam(rune, main->Id);
  std::string text = "<color=#6fe2ff>" + HelperExtension::Localize(main->Name) + ":</color> " + RuneTexts::Value(main, value);
  if (oldRune != nullptr) {
    // Negative when the value fell: 90 now against 100 before gives -10, shown in red with its own
    // minus sign, which is why -loss is formatted. Differences within 0.001 count as rounding
    // noise, and gains add nothing.
    const float loss = value - RunesExtensions::GetCurrentRpgParam(*oldRune, main->Id);
    if (loss < -0.001f) text += " <color=#ff5763>(-" + RuneTexts::Value(main, -loss) + ")</color>";
  }
  HelperExtension::SetText(parameterChangeLabel, text);
}

// Init also ends here for a rune without a description, so the icon loads are cancelled and the
// texts of the previous rune removed.
void RunesMergeInfoWidget::Clear() {
  WindowResourceHelperExtensions::CancelLoading(*runeIconImage);
  WindowResourceHelperExtensions::CancelLoading(*perkIconMesh);
  for (UIElement* l : {runeNameLabel, perkNameLabel, levelLabel, experienceLabel, parameterChangeLabel}) HelperExtension::Clear(l);
}

// ---- RunesMergeWindow

RunesMergeWindow::RunesMergeWindow() : ArvBaseWindow("RunesMergeWindow") {
  LayoutBinder layout(*this, "RunesMergeWindow");
  titleLabel = &layout.Element("panel/title");
  oldRuneInfoWidget0 = &AddWidget<RunesMergeInfoWidget>(layout.Element("panel/old0"));
  oldRuneInfoWidget1 = &AddWidget<RunesMergeInfoWidget>(layout.Element("panel/old1"));
  newRuneInfoWidget = &AddWidget<RunesMergeInfoWidget>(layout.Element("panel/new"));
  continueButton = &layout.Button("panel/continue");
}

void RunesMergeWindow::Awake() {
  ArvBaseWindow::Awake();
  continueButton->onClick = [this] { OnContinueClick(); };
}

void RunesMergeWindow::OnRetain() {
  ArvBaseWindow::OnRetain();
  continueButton->SetCaption(HelperExtension::Localize("button/collect"));
}

void RunesMergeWindow::OnRelease() {
  oldRuneInfoWidget0->Clear();
  oldRuneInfoWidget1->Clear();
  newRuneInfoWidget->Clear();
  mPlayedTag = 0;
  ArvBaseWindow::OnRelease();
}

// None of the three widgets gets an earlier state, so no losses are shown.
void RunesMergeWindow::InitAsSuccess(const RuneClientItem& oldRuneItem0, const RuneClientItem& oldRuneItem1,
                                     const RuneClientItem& newRuneItem) {
  HelperExtension::SetText(titleLabel, HelperExtension::Localize("window/runes_merge_success"));
  oldRuneInfoWidget0->Init(oldRuneItem0, nullptr);
  oldRuneInfoWidget1->Init(oldRuneItem1, nullptr);
  newRuneInfoWidget->Init(newRuneItem, nullptr);
  mPlayedTag = AnimationMachineStateTag::Win;
  Machine().PlayByTag(AnimationMachineStateTag::Win, 0.0f);
}

// A null new rune means the failed merge used that rune up. With newRuneItem0 null and
// newRuneItem1 set, the first widget shows the old rune without a loss, and the second shows the
// new state compared with the old one.
void RunesMergeWindow::InitAsFail(const RuneClientItem& oldRuneItem0, const RuneClientItem& oldRuneItem1,
                                  const RuneClientItem* newRuneItem0, const RuneClientItem* newRuneItem1) {
  HelperExtension::SetText(titleLabel, HelperExtension::Localize("window/runes_merge_fail"));
  // A rune the failure used up shows as it was.
  oldRuneInfoWidget0->Init(newRuneItem0 != nullptr ? *newRuneItem0 : oldRuneItem0, newRuneItem0 != nullptr ? &oldRuneItem0 : nullptr);
  oldRuneInfoWidget1->Init(newRuneItem1 != nullptr ? *newRuneItem1 : oldRuneItem1, newRuneItem1 != nullptr ? &oldRuneItem1 : nullptr);
  // A failure produces no rune, so whatever an earlier success left in this widget is removed.
  newRuneInfoWidget->Clear();
  mPlayedTag = AnimationMachineStateTag::Lose;
  Machine().PlayByTag(AnimationMachineStateTag::Lose, 0.0f);
}

void RunesMergeWindow::OnContinueClick() { OnCloseClick(); }

}  // namespace Client::UI
