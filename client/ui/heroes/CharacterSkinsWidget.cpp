/*
 * Runs the skins tab of the hero panel: a horizontal list of skin cards, with buttons to wear,
 * take off or buy the selected one. SetHero rebuilds the list from the hero's description, picks a
 * selection and hands it to SelectSkin, which redraws the cards, refreshes the buttons and tells
 * the window which skin to preview; a click on a card comes back through OnSkinClick to the same
 * method. Wearing and buying are requests that leave the selection alone, and their result shows
 * at the next redraw. OnWindowRetain has to run before the buttons are refreshed, as it loads
 * their captions.
 */
#include "client/ui/heroes/CharacterSkinsWidget.h"

#include "client/ui/framework/LayoutBinder.h"
#include "client/ui/framework/LayoutWidgets.h"
#include "client/ui/framework/WindowLayouts.h"

#include <algorithm>

#include "battle/common/descriptions/MetaRecords.h"
#include "client/app/core/CoreLoopData.h"
#include "client/app/inventory/HeroItemsExtensions.h"
#include "client/app/inventory/ItemWithCountExtensions.h"
#include "client/app/inventory/ItemsExtensions.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/app/inventory/PriceExtensions.h"
#include "client/app/inventory/StorePurchase.h"
#include "client/app/text/StringBuilder.h"
#include "client/ui/framework/ArvWindowResourceHelper.h"
#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/UIColors.h"
#include "client/ui/framework/UITemplates.h"
#include "client/ui/heroes/CharacterSelectWindow.h"
#include "log/Log.h"
#include "meta/database/Prices.h"
#include "meta/items/StoreDescriptions.h"
#include "meta/models/HeroModels.h"

namespace Client::UI {

using ArvMeta::Inventory::HeroItem;
using ArvMeta::Inventory::ItemID;
namespace Yal = Shared::CommonData::Yal;

namespace {

// Asked for at each use instead of being kept; the callers here test it for null.
ArvMeta::PlayerInventory* SkinsInventory() {
  return Client::CoreLoop::CoreLoopData::CurrentInventory();
}

// The cast also turns the description of another kind of item into null, so callers need a single
// null test.
const Yal::HeroSkinItemDescription* SkinDescription(int16_t id) {
  return dynamic_cast<const Yal::HeroSkinItemDescription*>(ArvMeta::ItemsExtensions::TryGetDescription(id));
}

// Finds the player's item for a skin description by comparing DescId over all owned skins, null
// entries skipped. Null means the player has no such skin.
const ArvMeta::Inventory::HeroSkinClientItem* OwnedSkinItem(const Yal::HeroSkinItemDescription& skin) {
  ArvMeta::PlayerInventory* inventory = SkinsInventory();
  if (inventory == nullptr) return nullptr;
  for (const auto& entry : inventory->HeroSkins) {
    if (entry.second != nullptr && entry.second->DescId == skin.Id) return entry.second;
  }
  return nullptr;
}

std::string ParameterText(int16_t id, float value) {
  Arv::StringBuilder b;
  Arv::StringBuilderExtensions::AppendRpgParameterValue(b, id, value);
  return b.ToString();
}

// Gives an empty path when the tables are not loaded or the parameter is unknown; Init then loads
// no sprite for that row.
std::string ParameterIcon(int16_t id) {
  auto* data = Client::CoreLoop::CoreLoopData::Current();
  const auto* db = data != nullptr ? data->ItemsDescriptions() : nullptr;
  const Yal::RpgParamDescription* d = nullptr;
  if (db != nullptr) db->RpgParameters.TryGetValue(id, d);
  return d != nullptr ? d->Icon : std::string();
}

// The skin's store price, copied: the purchase runs after the inventory
// may have replaced what it was read from.
std::optional<Yal::ValuePrice> SkinPrice(const Yal::HeroSkinItemDescription& skin) {
  // A skin without a price gives no value, and RefreshButtons then offers no buy button for it.
  const Yal::Price* price = ArvMeta::HeroesSkinsExtensions::GetPrice(skin);
  if (price == nullptr) return std::nullopt;
  return Yal::ValuePrice(*price);
}

// Buys the store item once in game currency; the bought skin arrives as an
// item update.
void PurchaseOnce(int16_t storeItemId) {
  auto* data = Client::CoreLoop::CoreLoopData::Current();
  const Yal::StoreItemDescription* storeItem = nullptr;
  // The tests run left to right, so the table is read only once it is known to exist. Any failure,
  // a missing inventory included, is logged with the store id and no purchase is sent.
  if (SkinsInventory() == nullptr || data == nullptr || data->StoreDescriptions() == nullptr ||
      !data->StoreDescriptions()->StoreItems.TryGetValue(storeItemId, storeItem) || storeItem == nullptr) {
    Shared::Log::e("CharacterSkinsWidget: store item {0} not found", storeItemId);
    return;
  }
  // Neither callback captures anything, so both may run after the widget has been released or has
  // moved to another hero.
  ArvMeta::StorePurchase::TryPurchase(
      *storeItem, 1,
      [](const Shared::ArvMeta::ItemsDropData& drop) {
        ArvMeta::ItemWithCountExtensions::ShowRewards(&drop, nullptr);
        ArvMeta::ItemsExtensions::OnSuccessResponse();
      },
      [](const NewProtocol::IRequestFail* fail) { ArvMeta::ItemsExtensions::OnErrorResponse(fail); });
}

}  // namespace

// ---- CharacterSkinScrollItem

CharacterSkinScrollItem::CharacterSkinScrollItem(UIElement& content, const std::string& name)
    : ArvAbstractScrollItem(content, name, Vec2{220.0f, 330.0f}) {
  // The row's elements must be built into the cell before the binder can look them up by name.
  UIElement& cell = RectTransform();
  WindowLayouts::BuildRow("CharacterSelectWindow", "panel/skins/list", cell);
  LayoutBinder layout(cell, "CharacterSelectWindow");
  selectedGroup = &layout.Element("selected");
  icon = &layout.Element("icon");
  nameLabel = &layout.Element("name");
  equippedGroup = &layout.Element("equipped");
  notOwnedGroup = &layout.Element("notOwned");
  shardsGroup = &layout.Element("shards");
  shardsBar = &layout.Element("shards/bar");
  // The full bar width is taken here, before Init first scales the bar. Scaling from the current
  // width instead would shrink a reused card's bar again at each Init.
  mShardsBarWidth = shardsBar->sizeDelta.x;
  shardsLabel = &layout.Element("shards/label");
  marker = &layout.Element("marker");
  // As many parameter rows as the card's layout holds (at most
  // PARAMETER_WIDGETS); a skin's further changes are not shown.
  for (int32_t i = 0; i < PARAMETER_WIDGETS; ++i) {
    RpgParameterWidget w;
    const std::string param = "param" + std::to_string(i);
    // Rows are expected to be numbered without gaps: the search ends at the first missing one, so
    // with param0 and param2 but no param1 the card gets one row.
    if (cell.Find(param) == nullptr) break;
    w.group = &layout.Element(param);
    w.icon = &layout.Element(param + "/icon");
    w.valueLabel = &layout.Element(param + "/value");
    rpgParameterWidgets.push_back(w);
  }
}

// Fills a pooled card that may still show another skin, so each group is switched on or off
// explicitly. The widget and skin are kept by pointer until OnRelease. A null heroItem means the
// hero is not owned.
void CharacterSkinScrollItem::Init(CharacterSkinsWidget& widget, const Yal::HeroItemDescription& heroDescription,
                                   const HeroItem* heroItem, const Yal::HeroSkinItemDescription& skin, bool isSet,
                                   bool isSelected) {
  using Ids = Shared::CommonData::Yal::RpgParam;
  mWidget = &widget;
  mSkin = &skin;
  HelperExtension::SetVisible(*equippedGroup, isSet);
  HelperExtension::SetVisible(*selectedGroup, isSelected);
  WindowResourceHelperExtensions::LoadSprite(*icon, ArvMeta::ItemsExtensions::GetSmallIconSpritePath(skin));
  HelperExtension::SetText(nameLabel, ArvMeta::ItemsExtensions::GetLocalizedName(skin));
  const bool owned = ArvMeta::HeroesSkinsExtensions::IsPurchased(skin);
  HelperExtension::SetVisible(*notOwnedGroup, !owned);
  // An owned skin is given no shards, which hides the progress group; so does a price without
  // shards.
  const Yal::ItemWithCount* shards = owned ? nullptr : ArvMeta::HeroesSkinsExtensions::GetShardsFromPrice(skin);
  HelperExtension::SetVisible(*shardsGroup, shards != nullptr);
  if (shards != nullptr) {
    ArvMeta::PlayerInventory* inventory = SkinsInventory();
    const int32_t have = inventory != nullptr ? inventory->GetItemsCount(shards->ItemDescId, 0) : 0;
    const int32_t need = shards->Count;
    // Progress is capped at the price: 30 shards held against 20 needed read "20/20" with a full
    // bar, while 5 of 20 read "5/20" with a quarter of the width.
    const int32_t shown = std::min(have, need);
    HelperExtension::SetText(shardsLabel, std::to_string(shown) + "/" + std::to_string(need));
    // A price of zero shards counts as complete, which also avoids dividing by zero.
    const float fill = need > 0 ? static_cast<float>(shown) / static_cast<float>(need) : 1.0f;
    shardsBar->sizeDelta.x = mShardsBarWidth * fill;
  }
  HelperExtension::SetVisible(*marker, ArvMeta::HeroesSkinsExtensions::IsNeedToShowIndicator(skin));
  // Counts the rows filled, not the changes visited, so a null change leaves no empty row between
  // two others.
  size_t i = 0;
  for (const auto& change : skin.RpgParamsChange) {
    if (i >= rpgParameterWidgets.size()) break;
    if (change == nullptr) continue;
    int16_t id = change->RpgParamDescId;
    float value = change->Value;
    // This conversion applies to the first row alone; the same parameter further down keeps its
    // own icon and value.
    if (i == 0 && id == Ids::ADDITIONAL_ITEM_POWER_PERCENT) {
      // A power bonus reads as the power it adds, not as its fraction.
      id = Ids::POWER;
      // The added power is the hero's power with the skin minus the power without any skin, at the
      // hero's own grade and level. With 1150 against 1000 the row shows 150 under the power icon.
      // For a hero not owned both figures are taken with 1 and 1 instead.
      if (heroItem != nullptr) {
        value = ArvMeta::HeroItemsExtensions::GetRpgParameter(*heroItem, Ids::POWER, heroItem->Grade(), heroItem->Level(),
                                                             &skin, nullptr) -
                ArvMeta::HeroItemsExtensions::GetRpgParameter(*heroItem, Ids::POWER, heroItem->Grade(), heroItem->Level(),
                                                             nullptr, nullptr);
      } else {
        value = ArvMeta::HeroItemsExtensions::GetRpgParameter(heroDescription, Ids::POWER, 1, 1, &skin) -
                ArvMeta::HeroItemsExtensions::GetRpgParameter(heroDescription, Ids::POWER, 1, 1, nullptr);
      }
    }
    RpgParameterWidget& w = rpgParameterWidgets[i++];
    HelperExtension::SetVisible(*w.group, true);
    const std::string iconPath = ParameterIcon(id);
    if (!iconPath.empty()) WindowResourceHelperExtensions::LoadSprite(*w.icon, iconPath);
    HelperExtension::SetText(w.valueLabel, ParameterText(id, value));
  }
  // Hides the rows this skin did not fill, which may still hold the previous skin's values: with
  // three rows and one change, the last two disappear.
  for (; i < rpgParameterWidgets.size(); ++i) HelperExtension::SetVisible(*rpgParameterWidgets[i].group, false);
}

void CharacterSkinScrollItem::OnItemClick(PointerEventData& e) {
  ArvAbstractScrollItem::OnItemClick(e);
  // Both pointers are null between OnRelease and the next Init, and a click on the card then does
  // nothing more.
  if (mWidget != nullptr && mSkin != nullptr) mWidget->OnSkinClick(*mSkin);
}

void CharacterSkinScrollItem::OnRelease() {
  // Pending loads are cancelled before the card returns to the pool, so a late sprite cannot
  // appear on it once it shows another skin.
  WindowResourceHelperExtensions::CancelLoading(*icon);
  for (RpgParameterWidget& w : rpgParameterWidgets) WindowResourceHelperExtensions::CancelLoading(*w.icon);
  mWidget = nullptr;
  mSkin = nullptr;
  ArvAbstractScrollItem::OnRelease();
}

// ---- CharacterSkinsWidget

CharacterSkinsWidget::CharacterSkinsWidget(ArvBaseWindow& window, LayoutBinder& layout, const std::string& path)
    : group(&layout.Element(path)),
      mPool([this] { return std::make_unique<CharacterSkinScrollItem>(scroll->content(), "skin" + std::to_string(mMade++)); }),
      mProvider(this) {
  (void)window;
  // The pool's factory creates cards inside this scroll's content, so the scroll must be set
  // before the first card is requested.
  scroll = &layout.HorizontalList(path + "/list");
  scroll->dataProvider = &mProvider;
  setSkinButton = &layout.Button(path + "/setSkin");
  getShardsButton = &layout.Button(path + "/getShards");
  buyButton = &LayoutWidgets::PriceButton(window, layout, path + "/buy");
  buyTwoPricesButton = &LayoutWidgets::PriceButton(window, layout, path + "/buy2");
  buyMarker = &layout.Element(path + "/buyMarker");
  setSkinButton->onClick = [this] { OnSetSkinClick(); };
  getShardsButton->onClick = [this] { OnGetShardsClick(); };
  buyButton->onClick = [this] { OnBuyClick(); };
  // Both buy buttons share one handler; they differ only in how many price elements they have room
  // for.
  buyTwoPricesButton->onClick = [this] { OnBuyClick(); };
  HelperExtension::SetVisible(*group, false);
}

// Loads the localized captions. The set button's two texts are stored because RefreshButtons
// switches between them with the selection.
void CharacterSkinsWidget::OnWindowRetain() {
  _setSkinText = HelperExtension::Localize("button/set_skin");
  _resetSkinText = HelperExtension::Localize("button/reset_skin");
  getShardsButton->SetCaption(HelperExtension::Localize("button/get_fragments"));
  buyButton->SetCaption(HelperExtension::Localize("button/buy"));
  buyTwoPricesButton->SetCaption(HelperExtension::Localize("button/buy"));
}

void CharacterSkinsWidget::OnWindowRelease() {
  // Cards go first, while the skins and the hero they were filled from are still set. With the
  // description null afterwards, Refresh ignores requests and the next SetHero with a hero counts
  // as a new one.
  scroll->ClearCells();
  _scrollItemsData.clear();
  _heroItemDescription = nullptr;
  _heroItemId = ItemID::Invalid;
  _selectedSkinItemDescription = nullptr;
}

// The hero is looked up by id on each call because an inventory update may replace the object;
// don't keep the result across one. Null means no inventory, no valid id or a hero not owned.
const HeroItem* CharacterSkinsWidget::Hero() const {
  ArvMeta::PlayerInventory* inventory = SkinsInventory();
  HeroItem* hero = nullptr;
  if (inventory == nullptr || !_heroItemId.IsValid() || !inventory->Heroes.TryGetValue(_heroItemId, hero)) return nullptr;
  return hero;
}

// Tells whether some skin of the hero has its indicator on, stopping at the first. It uses no
// widget state, so it works for heroes other than the one shown.
bool CharacterSkinsWidget::NeedsAttention(const HeroItemDescription& heroItemDescription) {
  for (int16_t id : heroItemDescription.HeroesSkinsDescIds) {
    const HeroSkinItemDescription* skin = SkinDescription(id);
    if (skin != nullptr && ArvMeta::HeroesSkinsExtensions::IsNeedToShowIndicator(*skin)) return true;
  }
  return false;
}

void CharacterSkinsWidget::SetHero(const HeroItemDescription* heroItemDescription, const HeroItem* heroItem) {
  // Compared before the fields below are overwritten. The item id counts too, so a hero that has
  // just become owned is treated as a different one and the earlier choice is dropped.
  const bool sameHero = heroItemDescription == _heroItemDescription &&
                        (heroItem != nullptr ? heroItem->ItemId : ItemID::Invalid) == _heroItemId;
  if (heroItemDescription != _heroItemDescription) scroll->ClearCells();
  _heroItemDescription = heroItemDescription;
  _heroItemId = heroItem != nullptr ? heroItem->ItemId : ItemID::Invalid;
  _scrollItemsData.clear();
  if (heroItemDescription != nullptr) {
    for (int16_t id : heroItemDescription->HeroesSkinsDescIds) {
      // Ids without a skin description are left out, so a position in this list may differ from
      // the position in the hero's id list.
      if (const HeroSkinItemDescription* skin = SkinDescription(id)) _scrollItemsData.push_back(skin);
    }
  }
  // A redraw of the same hero (an inventory update, as after a purchase)
  // keeps the skin the player chose, so a skin just bought stays chosen.
  const HeroSkinItemDescription* keep = nullptr;
  if (sameHero && mShown && _selectedSkinItemDescription != nullptr) {
    // The old choice is kept only if the rebuilt list still contains it.
    for (const HeroSkinItemDescription* s : _scrollItemsData) keep = s == _selectedSkinItemDescription ? s : keep;
  }
  // Otherwise the worn skin is selected, also when the player had cleared the selection. A hero
  // not owned ends with none.
  if (keep == nullptr && heroItem != nullptr) keep = ArvMeta::HeroItemsExtensions::GetCurrentSkinItemDescription(*heroItem);
  SelectSkin(keep, true);
}

// The single place where the selection changes. Null is allowed and selects nothing. With
// selectedIndex the list is refilled from the chosen card; without it, or when the skin is not in
// the list, the visible cards are redrawn where they are, so a click does not move the list.
void CharacterSkinsWidget::SelectSkin(const HeroSkinItemDescription* skinItemDescription, bool selectedIndex) {
  _selectedSkinItemDescription = skinItemDescription;
  int32_t index = -1;
  for (size_t i = 0; i < _scrollItemsData.size(); ++i) {
    if (_scrollItemsData[i] == skinItemDescription) index = static_cast<int32_t>(i);
  }
  if (selectedIndex && index >= 0) {
    scroll->RefillCells(index, false);
  } else {
    scroll->RefreshVisible(false);
  }
  RefreshButtons();
  // The window is told last, when the selection, cards and buttons already agree.
  if (_characterSelectWindow != nullptr) _characterSelectWindow->SetSkin(skinItemDescription);
}

// Chooses the buttons from the selection, the worn skin and ownership. All flags start false, so
// each case names just what it shows, and a skin without a price leaves every button hidden.
void CharacterSkinsWidget::RefreshButtons() {
  const HeroItem* hero = Hero();
  const HeroSkinItemDescription* skin = _selectedSkinItemDescription;
  const HeroSkinItemDescription* current =
      hero != nullptr ? ArvMeta::HeroItemsExtensions::GetCurrentSkinItemDescription(*hero) : nullptr;
  bool showSet = false;
  bool showBuy = false;
  bool showBuyTwo = false;
  bool affordable = false;
  if (skin == nullptr) {
    // With nothing selected, the one possible action is to take off the skin the hero wears.
    showSet = hero != nullptr && current != nullptr;
    if (showSet) setSkinButton->SetCaption(_resetSkinText);
  } else if (hero == nullptr) {
    // A hero not owned wears nothing: the tab only shows its skins.
  } else if (ArvMeta::HeroesSkinsExtensions::IsPurchased(*skin)) {
    showSet = true;
    // The worn skin offers a reset and another owned skin offers to be set; OnSetSkinClick makes
    // the same distinction.
    setSkinButton->SetCaption(skin == current ? _resetSkinText : _setSkinText);
  } else if (std::optional<Shared::CommonData::Yal::ValuePrice> price = SkinPrice(*skin)) {
    const int32_t elements = ArvMeta::PriceExtensions::CountElements(*price);
    // One price element goes to the single-price button and two or more to the other. A price with
    // no elements shows neither, and the marker stays hidden with them.
    if (elements == 1) {
      showBuy = true;
      buyButton->SetValuePrice(*price, false);
    } else if (elements > 1) {
      showBuyTwo = true;
      buyTwoPricesButton->SetValuePrice(*price, false);
    }
    affordable = ArvMeta::PriceExtensions::IsEnoughSync(*price, false);
  }
  setSkinButton->SetVisible(showSet);
  buyButton->SetVisible(showBuy);
  buyTwoPricesButton->SetVisible(showBuyTwo);
  HelperExtension::SetVisible(*buyMarker, (showBuy || showBuyTwo) && affordable);
  getShardsButton->SetVisible(false);
}

void CharacterSkinsWidget::SetVisible(bool value) {
  // SetHero reads this flag: a selection survives a redraw only while the tab is shown.
  mShown = value;
  HelperExtension::SetVisible(*group, value);
  if (value) {
    // Opening the tab starts the list at its first card, whichever skin is selected.
    scroll->RefillCells(0, false);
    RefreshButtons();
    return;
  }
  // Leaving the tab drops a preview of a skin not worn.
  const HeroItem* hero = Hero();
  const HeroSkinItemDescription* current =
      hero != nullptr ? ArvMeta::HeroItemsExtensions::GetCurrentSkinItemDescription(*hero) : nullptr;
  // Skipped when the worn skin is already selected, so that closing the tab does not make the
  // window redraw its preview for nothing.
  if (current != _selectedSkinItemDescription) SelectSkin(current, false);
}

void CharacterSkinsWidget::Refresh(CharacterSkinScrollItem& item, int32_t index) {
  // An index outside the current list, or a call after the release, leaves the card as it is.
  if (_heroItemDescription == nullptr || index < 0 || static_cast<size_t>(index) >= _scrollItemsData.size()) return;
  const HeroSkinItemDescription* skin = _scrollItemsData[static_cast<size_t>(index)];
  const HeroItem* hero = Hero();
  const HeroSkinItemDescription* current =
      hero != nullptr ? ArvMeta::HeroItemsExtensions::GetCurrentSkinItemDescription(*hero) : nullptr;
  item.Init(*this, *_heroItemDescription, hero, *skin, skin == current, skin == _selectedSkinItemDescription);
}

void CharacterSkinsWidget::OnSkinClick(const HeroSkinItemDescription& skin) {
  // A second click on the selected card clears the selection, which brings the hero's own look
  // back to the preview.
  if (&skin == _selectedSkinItemDescription) {
    SelectSkin(nullptr, false);
    return;
  }
  // Done before SelectSkin, so the cards are redrawn after the skin has been marked.
  ArvMeta::HeroesSkinsExtensions::MarkAsOld(skin);
  SelectSkin(&skin, false);
}

// Wears the selected skin if it is not the worn one. If the worn skin or none is selected, it
// takes the current skin off by passing null.
void CharacterSkinsWidget::OnSetSkinClick() {
  const HeroItem* hero = Hero();
  if (hero == nullptr) return;
  const HeroSkinItemDescription* current = ArvMeta::HeroItemsExtensions::GetCurrentSkinItemDescription(*hero);
  const HeroSkinItemDescription* skin = _selectedSkinItemDescription;
  if (skin != nullptr && skin != current) {
    // Wearing needs the player's own item, not the description. If it is not found, the error is
    // logged and the hero keeps its present skin.
    const ArvMeta::Inventory::HeroSkinClientItem* item = OwnedSkinItem(*skin);
    if (item == nullptr) {
      Shared::Log::e("CharacterSkinsWidget.OnSetSkinClick() HeroSkinClientItem(DescId={0}) not found", skin->Id);
      return;
    }
    ArvMeta::HeroItemsExtensions::SetSkin(*hero, item);
    return;
  }
  ArvMeta::HeroItemsExtensions::SetSkin(*hero, nullptr);
}

void CharacterSkinsWidget::OnBuyClick() {
  const HeroSkinItemDescription* skin = _selectedSkinItemDescription;
  // Ownership is tested again at the click, as it may have changed since the button was drawn.
  if (skin == nullptr || ArvMeta::HeroesSkinsExtensions::IsPurchased(*skin)) return;
  // Copied so that the callback below holds just the id and depends on neither the widget nor the
  // selection at the time it runs.
  const int16_t storeItemId = skin->StoreItemId;
  if (const Yal::ItemWithCount* shards = ArvMeta::HeroesSkinsExtensions::GetShardsFromPrice(*skin)) {
    // The check before the purchase covers the shards alone. For a price of 50 shards and 100 of a
    // currency, it is asked about the 50 shards, and the purchase follows from its callback.
    Yal::Price shardsOnly;
    shardsOnly.Add(shards->ItemDescId, shards->Count);
    ArvMeta::PriceExtensions::IsEnoughAsync(Yal::ValuePrice(shardsOnly), [storeItemId] { PurchaseOnce(storeItemId); });
    return;
  }
  PurchaseOnce(storeItemId);
}

void CharacterSkinsWidget::OnGetShardsClick() {
  const HeroSkinItemDescription* skin = _selectedSkinItemDescription;
  const Yal::ItemWithCount* shards = skin != nullptr ? ArvMeta::HeroesSkinsExtensions::GetShardsFromPrice(*skin) : nullptr;
  // Nothing happens without a selection or when the skin's price has no shards in it.
  if (shards == nullptr) return;
  if (const auto* d = ArvMeta::ItemsExtensions::TryGetDescription(shards->ItemDescId)) {
    ArvMeta::ItemsExtensions::TryShowWhereToFind(*d);
  }
}

}  // namespace Client::UI
