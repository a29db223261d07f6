/*
 * Shows a pack of boxes with buttons to open, buy or collect them, and a grid of item cells that
 * open a tooltip when tapped. SetContainerPack brings in the building and the pack, and
 * UpdateContainersCount then works out the buttons, again after each inventory change that
 * concerns them. The click handlers go through the container service or the store, and a
 * successful reply ends in OnBoxWasOpenedWithAdditionals, which shows the drop. BoxLayout listens
 * to the inventory from OnWindowRetain to OnWindowRelease. The grid reuses its cells, so a cell
 * must be fully set each time it is given an index.
 */
#include "client/ui/store/BoxWindows.h"
#include "client/ui/store/BoxWindowsSupport.h"

namespace Client::UI {

using namespace BoxWindowsSupport;

// ---- BoxWindows

bool BoxWindows::ShowAdditionalDrops(const Shared::ArvMeta::ItemsDropData& drop) {
  // Offers the extra drops in a video popup and returns whether the popup was opened. A missing
  // list and a list that counts as empty both return false.
  if (drop.AdditionalDropItems == nullptr || !drop.AdditionalDropItems->DropItems) return false;
  const auto& extra = *drop.AdditionalDropItems->DropItems;
  // IsEmpty takes bare pointers, so this list is built just for the check. The popup is given the
  // original list.
  std::vector<const Yal::DropItem*> visible;
  for (const auto& d : extra) visible.push_back(d.get());
  if (ArvMeta::ItemWithCountExtensions::IsEmpty(&visible, true)) return false;
  Client::Hooks::RewardedVideoContext context;
  context.PlacementIndex = 5;
  context.BuildingItemId = ArvMeta::Inventory::ItemID(0);
  context.HeroTaskId = ArvMeta::Inventory::ItemID(0);
  Client::Hooks::RewardWindows().OpenRewardedVideoRewardsPopup(
      HelperExtension::Localize("window/tower_rewarded_video_increase_reward_header"),
      HelperExtension::Localize("window/tower_rewarded_video_increase_reward_text"), extra, context);
  return true;
}

// ---- BoxLayout

BoxLayout::BoxLayout(ArvBaseWindow& window, UIElement& parent, const std::string& name, Vec2 anchor, bool nested) {
  root = &parent.AddChild(name);
  root->SetFixed(anchor, Vec2{700.0f, 420.0f});
  root->hasImage = true;
  root->color = UIColors::darkA;
  nameLabel = &UITemplates::Label(*root, "name", Vec2{0.5f, 0.08f}, Vec2{600.0f, 50.0f}, 32);
  boxImage = &UITemplates::Image(*root, "box", Vec2{0.25f, 0.45f}, Vec2{200.0f, 200.0f}, UIColors::white);
  countLabel = &UITemplates::Label(*root, "count", Vec2{0.25f, 0.78f}, Vec2{200.0f, 40.0f}, 28);
  timerCanvasGroup = &root->AddChild("timer");
  timerCanvasGroup->SetFixed(Vec2{0.7f, 0.2f}, Vec2{380.0f, 50.0f});
  timerLabel = &UITemplates::Label(*timerCanvasGroup, "value", Vec2{0.5f, 0.5f}, Vec2{380.0f, 50.0f}, 24);
  freeIndicatorCanvasGroup = &UITemplates::Image(*root, "free", Vec2{0.95f, 0.06f}, Vec2{36.0f, 36.0f}, UIColors::yellow);
  openOneButton = &UITemplates::Button(window, *root, "openOne", Vec2{0.7f, 0.45f}, UIColors::buttonGreen);
  // Each buy button lies exactly over the open button of its pair. UpdateContainersCount hides all
  // four and then shows one from each pair.
  buyOneButton = &PriceDialogs::Button(window, *root, "buyOne", Vec2{0.7f, 0.45f}, UIColors::buttonGreen);
  openManyButton = &UITemplates::Button(window, *root, "openMany", Vec2{0.7f, 0.75f}, UIColors::buttonGreen);
  buyManyButton = &PriceDialogs::Button(window, *root, "buyMany", Vec2{0.7f, 0.75f}, UIColors::buttonGreen);
  buyTenLabelCanvasGroup = &root->AddChild("buyTen");
  buyTenLabelCanvasGroup->SetFixed(Vec2{0.7f, 0.95f}, Vec2{380.0f, 40.0f});
  buyTenLabel = &UITemplates::Label(*buyTenLabelCanvasGroup, "text", Vec2{0.5f, 0.5f}, Vec2{380.0f, 40.0f}, 20);
  // The tip is only text, so it is kept from catching taps.
  buyTenLabelCanvasGroup->raycastTarget = false;
  openOneButton->onClick = [this] { OnOpenOneClick(); };
  // A disabled open button still answers a tap, by trying to show where boxes of this pack can be
  // found.
  openOneButton->onClickDisabled = [this] {
    if (_containersPackDescription != nullptr) ContainersExtensions::TryShowWhereToFind(*_containersPackDescription);
  };
  openManyButton->onClick = [this] { OnOpenManyClick(); };
  // Copies the handler set just above, so this line must come after that assignment.
  openManyButton->onClickDisabled = openOneButton->onClickDisabled;
  buyOneButton->onClick = [this] { OnBuyOneClick(); };
  buyManyButton->onClick = [this] { OnBuyManyClick(); };
  // Only a nested layout is entered in the window's list, and it is entered as a bare pointer.
  if (nested) window.nestedWidgets.push_back(this);
}

BoxLayout::~BoxLayout() { Unsubscribe(); }

// The id 0 stands for no subscription, so calling this again changes nothing. Removal uses the
// remembered inventory, because the id belongs to that object.
void BoxLayout::Unsubscribe() {
  if (mInventory != nullptr && mUpdates != 0) mInventory->ItemWasUpdated.Remove(mUpdates);
  mUpdates = 0;
  mInventory = nullptr;
}

void BoxLayout::OnWindowRetain() {
  // These three texts are kept because they are used again later: the open button switches between
  // two captions, and the timer text is a template filled in at each update. Retain should
  // therefore run before SetContainerPack.
  _openFreeLocalizedText = HelperExtension::Localize("button/free");
  _openOneLocalizedText = HelperExtension::Localize("button/open_one");
  _freeTimerText = HelperExtension::Localize("window/free_timer");
  openManyButton->SetCaption(HelperExtension::Localize("button/open_many"));
  buyOneButton->SetCaption(HelperExtension::Localize("button/buy_one"));
  buyManyButton->SetCaption(HelperExtension::Localize("button/buy_many"));
  if (_showBuyTenLabel) HelperExtension::SetText(buyTenLabel, HelperExtension::Localize("window/buy_ten_tip"));
  // Ends any earlier subscription, so a second retain does not make each update arrive twice.
  Unsubscribe();
  mInventory = BoxInventory();
  if (mInventory != nullptr) {
    mUpdates = mInventory->ItemWasUpdated.Add(
        [this](const ArvMeta::Inventory::Item* o, const ArvMeta::Inventory::Item* n) { OnItemWasUpdated(o, n); });
  }
}

void BoxLayout::OnWindowRelease() {
  Unsubscribe();
  WindowResourceHelperExtensions::CancelLoading(*boxImage);
  _containersBuildingItem = nullptr;
  _containerPackClient = nullptr;
  _containersPackDescription = nullptr;
  // No real count has this value, so the next UpdateContainersCount is certain to write the label.
  _containersCount = INT32_MIN;
}

// Takes the pack to show, either argument of which may be null. The pointers are kept, so both
// objects must outlive their use here or be replaced by another call.
void BoxLayout::SetContainerPack(const ArvMeta::Inventory::ContainersBuildingItem* building,
                                 const Yal::ContainersPackDescription* pack) {
  _containersBuildingItem = building;
  _containersPackDescription = pack;
  _containerPackClient = building != nullptr && pack != nullptr
                             ? ContainersExtensions::GetContainersPackClient(*building, *pack)
                             : nullptr;
  // Runs before the null check on purpose: without a pack it still hides the buttons left from the
  // previous one.
  UpdateContainersCount();
  if (pack == nullptr) return;
  HelperExtension::SetText(nameLabel, ContainersExtensions::GetLocalizedName(*pack));
  WindowResourceHelperExtensions::LoadSprite(*boxImage, pack->Icon());
  HelperExtension::SetVisible(*timerCanvasGroup, NeedToUpdate());
  if (NeedToUpdate()) UpdateTimer();
}

// A pack is either generating its free box, with the timer shown, or waiting for it to be
// collected. Without pack data both tests are false, and only the owned boxes and the store decide
// the buttons.
bool BoxLayout::NeedToUpdate() const {
  return _containerPackClient != nullptr && _containerPackClient->State == PackState::Generating;
}

bool BoxLayout::FreeReadyToCollect() const {
  return _containerPackClient != nullptr && _containerPackClient->State == PackState::WaitingForCollect;
}

bool BoxLayout::CanToBuyOne() const {
  return _containersPackDescription != nullptr &&
         ContainersExtensions::GetOneStoreItemDescription(*_containersPackDescription) != nullptr;
}

bool BoxLayout::CanToBuyMany() const {
  return _containersPackDescription != nullptr &&
         ContainersExtensions::GetManyStoreItemDescription(*_containersPackDescription) != nullptr;
}

void BoxLayout::UpdateTimer() {
  if (!NeedToUpdate()) return;
  const Shared::SystemTimeSpan left = RemainingTo(_containerPackClient->NextCollectTime.value_or(0));
  Arv::StringBuilder* b = Arv::StringBuildersPool::Retain();
  b->Append(_freeTimerText);
  // Argument 0 of the template is replaced by the remaining time, rounded up to minutes.
  Arv::StringBuilderExtensions::ReplaceArgument(*b, Arv::StringBuilderExtensions::RoundUpMinutes(left), false, 0);
  HelperExtension::SetText(timerLabel, b->ToString());
  // The builder goes back to the pool only after its text has been used, since the next user of
  // the pool may get the same one.
  Arv::StringBuildersPool::Release(b);
}

// Hides everything first and then shows what applies, so nothing from an earlier state stays
// visible. It must be called again whenever the pack, its free box or the number of owned boxes
// changes.
void BoxLayout::UpdateContainersCount() {
  openOneButton->SetVisible(false);
  openManyButton->SetVisible(false);
  buyOneButton->SetVisible(false);
  buyManyButton->SetVisible(false);
  HelperExtension::SetVisible(*freeIndicatorCanvasGroup, false);
  HelperExtension::SetVisible(*buyTenLabelCanvasGroup, false);
  if (_containersPackDescription == nullptr) return;
  const Yal::ContainersPackDescription& pack = *_containersPackDescription;
  // The count takes a ready free box in already.
  const int32_t count = ContainersExtensions::CountContainers(pack);
  // Only the label depends on the number alone. The buttons below are worked out each time,
  // because the free box or the store items may differ at an equal count.
  if (count != _containersCount) {
    _containersCount = count;
    HelperExtension::SetText(countLabel, std::to_string(count));
  }
  const Yal::StoreItemDescription* one = ContainersExtensions::GetOneStoreItemDescription(pack);
  const Yal::StoreItemDescription* many = ContainersExtensions::GetManyStoreItemDescription(pack);
  // A ready free box comes first. Otherwise a count of 2 gives an enabled open button, and a count
  // of 0 gives the buy button if the store sells a single box, or else a disabled open button that
  // leads to the hint.
  if (FreeReadyToCollect()) {
    openOneButton->SetCaption(_openFreeLocalizedText);
    openOneButton->SetEnable(true);
    openOneButton->SetVisible(true);
    HelperExtension::SetVisible(*freeIndicatorCanvasGroup, true);
  } else if (one == nullptr || count > 0) {
    openOneButton->SetCaption(_openOneLocalizedText);
    openOneButton->SetVisible(true);
    openOneButton->SetEnable(count > 0);
    HelperExtension::SetVisible(*freeIndicatorCanvasGroup, count > 0);
  } else {
    if (one->Price != nullptr) {
      buyOneButton->SetValuePrice(Yal::ValuePrice(*one->Price), true);
    }
    buyOneButton->SetVisible(true);
  }
  // With a store item for many, counts 0 and 1 offer the purchase and 2 offers opening. Without
  // one, the open button is always shown but stays disabled until the count reaches 2.
  if (many != nullptr && count <= 1) {
    if (many->Price != nullptr) {
      buyManyButton->SetValuePrice(Yal::ValuePrice(*many->Price), true);
    }
    buyManyButton->SetVisible(true);
    if (_showBuyTenLabel && ContainersExtensions::ShowBuyTenLabel(&pack)) {
      HelperExtension::SetVisible(*buyTenLabelCanvasGroup, true);
    }
  } else {
    openManyButton->SetVisible(true);
    openManyButton->SetEnable(count > 1);
  }
}

// Takes one of two routes: a ready free box is collected from the building, otherwise one owned
// box is opened through OpenManyContainers.
void BoxLayout::OnOpenOneClick() {
  if (_containersPackDescription == nullptr) return;
  ArvMeta::PlayerInventory* inventory = BoxInventory();
  if (!FreeReadyToCollect()) {
    const ArvMeta::Inventory::ContainerItem* container = ContainersExtensions::GetOneContainer(*_containersPackDescription);
    if (container == nullptr) return;
    // The list keeps its single element between clicks, and that element is overwritten before
    // each use.
    static std::vector<Shared::ArvMeta::Items::OpenContainer> one(1);
    one[0] = Shared::ArvMeta::Items::OpenContainer(container->ItemId, 1);
    OpenManyContainers(std::nullopt, one);
    return;
  }
  // The free route checks for room itself, as it does not pass through OpenManyContainers, which
  // makes that check for the other route.
  if (inventory == nullptr || _containersBuildingItem == nullptr || !inventory->CanAddItemToInventory(1, true)) return;
  auto* containers = BoxContainers();
  if (containers == nullptr) return;
  containers->CollectPack(_containersBuildingItem->ItemId, _containersPackDescription->Id,
                          [this](const Shared::ArvMeta::ItemsDropData* drop) {
                            if (drop != nullptr) OnBoxWasOpenedWithAdditionals(*drop);
                          });
}

void BoxLayout::OnOpenManyClick() {
  if (_containersPackDescription == nullptr) return;
  ArvMeta::PlayerInventory* inventory = BoxInventory();
  if (inventory == nullptr) return;
  // The free slots limit how many boxes one click may open, so a full inventory ends here with an
  // alert.
  int32_t max = inventory->InventoryFreeSlotsCount();
  if (max == 0) {
    ArvMeta::PlayerInventory::ShowInventoryIsFullAlert();
    return;
  }
  std::optional<Shared::ArvMeta::Items::CollectAndOpenRequest::CollectInfo> collect;
  if (FreeReadyToCollect() && _containersBuildingItem != nullptr) {
    collect = Shared::ArvMeta::Items::CollectAndOpenRequest::CollectInfo{_containersBuildingItem->ItemId,
                                                                         {_containersPackDescription->Id}};
    // The free box takes one of the slots. With 5 free slots and a free box ready, at most 4 owned
    // boxes are requested beside it.
    --max;
  }
  std::vector<Shared::ArvMeta::Items::OpenContainer> open;
  if (max >= 1) {
    if (auto found = ContainersExtensions::TryGetOpenContainers(*_containersPackDescription, max)) open = std::move(*found);
  }
  OpenManyContainers(collect, open);
}

// Common end of both open buttons: it checks the list and the room, then sends one request, with
// or without the free box.
void BoxLayout::OpenManyContainers(
    const std::optional<Shared::ArvMeta::Items::CollectAndOpenRequest::CollectInfo>& collect,
    const std::vector<Shared::ArvMeta::Items::OpenContainer>& containers) {
  if (containers.empty()) {
    BasePopupWindow::ShowAlert(HelperExtension::Localize("window/containers_not_enough_header"),
                               HelperExtension::Localize("window/containers_not_enough_text"),
                               HelperExtension::Localize("button/ok"));
    return;
  }
  // The free box counts as one, so with two entries of 3 and 4 boxes the total is 8. The sum is
  // 64-bit to keep it from overflowing, and is capped at INT32_MAX before it is passed on as a
  // 32-bit number.
  int64_t total = collect ? 1 : 0;
  for (const auto& c : containers) total += c.Count;
  ArvMeta::PlayerInventory* inventory = BoxInventory();
  if (inventory == nullptr || !inventory->CanAddItemToInventory(int32_t(std::min<int64_t>(total, INT32_MAX)), true)) return;
  auto* service = BoxContainers();
  if (service == nullptr) return;
  // Both requests share this callback, so the drop is shown the same way. A null drop shows
  // nothing.
  auto done = [this](const Shared::ArvMeta::ItemsDropData* drop) {
    if (drop != nullptr) OnBoxWasOpenedWithAdditionals(*drop);
  };
  if (!collect) {
    service->OpenContainers(containers, done);
  } else {
    service->CollectAndOpen(collect, containers, done);
  }
}

// Accepts null, so the click handlers can pass the result of a store lookup straight in. A
// purchase shows its drop just as opening a box does.
void BoxLayout::Buy(const Yal::StoreItemDescription* storeItem) {
  if (storeItem == nullptr) return;
  StoreExtensions::TryPurchase(
      *storeItem, 1, [this](const Shared::ArvMeta::ItemsDropData& drop) { OnBoxWasOpenedWithAdditionals(drop); },
      [](const NewProtocol::IRequestFail* fail) { ArvMeta::ItemsExtensions::OnErrorResponse(fail); });
}

void BoxLayout::OnBuyOneClick() {
  if (_containersPackDescription != nullptr) Buy(ContainersExtensions::GetOneStoreItemDescription(*_containersPackDescription));
}

void BoxLayout::OnBuyManyClick() {
  if (_containersPackDescription != nullptr) Buy(ContainersExtensions::GetManyStoreItemDescription(*_containersPackDescription));
}

void BoxLayout::OnBoxWasOpenedWithAdditionals(const Shared::ArvMeta::ItemsDropData& drop) {
  BoxWindows::ShowAdditionalDrops(drop);
  // Earlier windows are closed before the new one is shown. In the reverse order, closing OpenBox
  // would take away the window that had just been opened.
  if (ArvWindowManager* m = ArvWindowManager::Instance()) {
    m->Close(WindowList::BoxRewards, false);
    m->Close(WindowList::OpenBox, false);
  }
  // The reply comes after the click, and by then OnWindowRelease may have cleared both pointers.
  // The rewards are then shown without the box window.
  if (_containersBuildingItem != nullptr && _containersPackDescription != nullptr) {
    OpenBoxWindow::Show(*_containersBuildingItem, *_containersPackDescription, drop, WindowList::OpenBox);
  } else {
    ArvMeta::ItemWithCountExtensions::ShowRewards(&drop, {});
  }
  ArvMeta::ItemsExtensions::OnSuccessResponse();
}

// Handles two separate changes: a new state of the building, which renews the whole pack, and a
// change to any container item, which only affects the count and the buttons.
void BoxLayout::OnItemWasUpdated(const ArvMeta::Inventory::Item* oldItem, const ArvMeta::Inventory::Item* newItem) {
  if (_containersBuildingItem == nullptr || _containersPackDescription == nullptr) return;
  if (oldItem != nullptr && oldItem->ItemId == _containersBuildingItem->ItemId) {
    // If the building was removed, the cast gives null, and SetContainerPack then drops the free
    // box state and hides the timer.
    SetContainerPack(dynamic_cast<const ArvMeta::Inventory::ContainersBuildingItem*>(newItem), _containersPackDescription);
  }
  if (oldItem != nullptr && oldItem->ItemDescType() == ItemType::ContainerId) {
    // Returning here keeps an update whose old and new items are both containers from being
    // counted twice. The check below catches a box that was just added and has no old item.
    UpdateContainersCount();
    return;
  }
  if (newItem != nullptr && newItem->ItemDescType() == ItemType::ContainerId) UpdateContainersCount();
}

// ---- WeaponScrollItem and ContentGrid

WeaponScrollItem::WeaponScrollItem(UIElement& content, const std::string& name)
    : ArvAbstractScrollItem(content, name, Vec2{180.0f, 180.0f}) {
  UIElement& cell = RectTransform();
  cell.hasImage = true;
  cell.color = UIColors::darkBlue;
  bodyGroup = &cell.AddChild("body");
  bodyGroup->SetFixed(Vec2{0.5f, 0.5f}, Vec2{180.0f, 180.0f});
  weaponImage = &UITemplates::Image(*bodyGroup, "weapon", Vec2{0.5f, 0.5f}, Vec2{160.0f, 160.0f}, UIColors::white);
  heroImage = &UITemplates::Image(*bodyGroup, "hero", Vec2{0.8f, 0.2f}, Vec2{50.0f, 50.0f}, UIColors::white);
  heroImage->sprite.clear();
  curtainImage = &UITemplates::Image(*bodyGroup, "curtain", Vec2{0.5f, 0.5f}, Vec2{180.0f, 180.0f}, Color{0, 0, 0, 140});
  curtainImage->sprite.clear();
  levelGroup = &cell.AddChild("level");
  levelGroup->SetFixed(Vec2{0.8f, 0.85f}, Vec2{60.0f, 36.0f});
  levelLabel = &UITemplates::Label(*levelGroup, "label", Vec2{0.5f, 0.5f}, Vec2{60.0f, 36.0f}, 22);
  emptyGroup = &UITemplates::Image(cell, "empty", Vec2{0.5f, 0.5f}, Vec2{160.0f, 160.0f}, UIColors::darkA);
  indicatorGroup = &UITemplates::Image(cell, "indicator", Vec2{0.15f, 0.15f}, Vec2{28.0f, 28.0f}, UIColors::red);
  // The child images and the level text do not take taps, so a touch anywhere on them reaches the
  // cell.
  for (UIElement* e : {weaponImage, heroImage, curtainImage, levelLabel, emptyGroup, indicatorGroup}) e->raycastTarget = false;
  HelperExtension::SetVisible(*heroImage, false);
  HelperExtension::SetVisible(*curtainImage, false);
  HelperExtension::SetVisible(*levelGroup, false);
  HelperExtension::SetVisible(*indicatorGroup, false);
}

// Prepares a cell that may have shown something else, so it undoes what InitEmpty and OnRelease
// hid. The description is kept by pointer and must stay alive while the cell shows it.
void WeaponScrollItem::Init(const Shared::CommonData::ItemBaseDescription& itemDescription,
                            IWeaponScrollItemListener* weaponSelectionListener) {
  _itemDescription = &itemDescription;
  _listener = weaponSelectionListener;
  HelperExtension::SetVisible(*levelGroup, false);
  WindowResourceHelperExtensions::LoadSprite(*weaponImage, ArvMeta::ItemsExtensions::GetSmallIconSpritePath(itemDescription));
  HelperExtension::SetVisible(*bodyGroup, true);
  HelperExtension::SetVisible(*emptyGroup, false);
  HelperExtension::SetVisible(*indicatorGroup, false);
}

void WeaponScrollItem::InitEmpty() {
  // A cell that showed an item before must not answer for it when tapped.
  _itemDescription = nullptr;
  // Stops a load started for the earlier item, so its picture does not arrive in a cell that is
  // now empty.
  WindowResourceHelperExtensions::CancelLoading(*weaponImage);
  HelperExtension::SetVisible(*bodyGroup, false);
  HelperExtension::SetVisible(*emptyGroup, true);
}

void WeaponScrollItem::OnItemClick(PointerEventData& e) {
  // An empty or already selected cell tells the listener nothing, but the base class still handles
  // the tap.
  if (!_isSelected && _listener != nullptr && _itemDescription != nullptr) _listener->OnSelect(*_itemDescription);
  ArvAbstractScrollItem::OnItemClick(e);
}

void WeaponScrollItem::OnRetain() {
  ArvAbstractScrollItem::OnRetain();
  WindowResourceHelperExtensions::CancelLoading(*heroImage);
  WindowResourceHelperExtensions::CancelLoading(*curtainImage);
}

// Hides both the item and the empty picture and forgets the item and the listener. A released cell
// therefore shows neither until Init or InitEmpty chooses one.
void WeaponScrollItem::OnRelease() {
  HelperExtension::SetVisible(*bodyGroup, false);
  HelperExtension::SetVisible(*emptyGroup, false);
  _itemDescription = nullptr;
  _listener = nullptr;
  WindowResourceHelperExtensions::CancelLoading(*weaponImage);
  WindowResourceHelperExtensions::CancelLoading(*heroImage);
  ArvAbstractScrollItem::OnRelease();
}

ContentGrid::ContentGrid(ArvBaseWindow& window, UIElement& parent, Vec2 anchor, Vec2 size)
    : mPool([this] { return std::make_unique<WeaponScrollItem>(scroll->content(), "cell" + std::to_string(mMade++)); }),
      mProvider(this) {
  UIElement& view = parent.AddChild("grid");
  view.SetFixed(anchor, size);
  view.hasImage = true;
  view.color = Platform::Render::Color{0, 0, 0, 0};
  // The pool's factory reads this pointer when it makes a cell, so no cell may be requested before
  // this assignment.
  scroll = &window.AddWidget<ArvVerticalScroll>(view);
  scroll->content().layoutGroup.kind = UIElement::LayoutGroup::Kind::Grid;
  scroll->content().layoutGroup.cellSize = Vec2{180.0f, 180.0f};
  scroll->content().layoutGroup.gridSpacing = Vec2{10.0f, 10.0f};
  // Three columns of 180 with two gaps of 10 take 560 units, so a grid narrower than that cannot
  // hold a full row.
  scroll->content().layoutGroup.constraintCount = 3;
  scroll->movementType = ArvAbstractScroll::MovementType::Clamped;
  scroll->dataProvider = &mProvider;
}

// An index outside the list, or a null entry, gives an empty cell. With 4 items, indexes 0 to 3
// show items and index 4 shows the empty picture.
void ContentGrid::Refresh(WeaponScrollItem& cell, int32_t index) {
  if (index >= 0 && size_t(index) < items.size() && items[size_t(index)] != nullptr) {
    cell.Init(*items[size_t(index)], this);
  } else {
    cell.InitEmpty();
  }
}

// Called from a cell's tap, and only for a cell with an item, so the reference always comes from a
// set description.
void ContentGrid::OnSelect(const Shared::CommonData::ItemBaseDescription& itemDescription) {
  BaseTooltipWindow::Show(itemDescription);
}

}  // namespace Client::UI
