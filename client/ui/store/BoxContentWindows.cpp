/*
 * Fills and runs two windows that list what a box or a store entry can contain. BoxContentWindow
 * is given a pack and, if there is one, the player's building for it; it runs the same Init again
 * when an inventory update concerns that building, and it stays subscribed and in UIUpdater no
 * longer than it is shown. ItemContentWindow is filled once from a shelf entry, before it opens,
 * and its grid cells are built in OnShow. Its purchase goes through StoreExtensions, and the reply
 * decides how the drop is presented. OnRelease drops the pointers of either window so the next use
 * starts empty.
 */
#include "client/ui/store/BoxWindows.h"
#include "client/ui/store/BoxWindowsSupport.h"

namespace Client::UI {

using namespace BoxWindowsSupport;

// ---- BoxContentWindow

BoxContentWindow::BoxContentWindow() : ArvBaseWindow("BoxContentWindow") {
  root().hasImage = true;
  root().color = UIColors::darkB;
  root().raycastTarget = true;
  boxLayout = &Own<BoxLayout>(*this, root(), "layout", Vec2{0.25f, 0.45f});
  listTitleLabel = &UITemplates::Label(root(), "listTitle", Vec2{0.72f, 0.12f}, Vec2{800.0f, 50.0f}, 32);
  grid = &Own<ContentGrid>(*this, root(), Vec2{0.72f, 0.55f}, Vec2{600.0f, 760.0f});
  countInfoButton = &UITemplates::Button(*this, root(), "countInfo", Vec2{0.1f, 0.85f}, UIColors::white);
  timerInfoButton = &UITemplates::Button(*this, root(), "timerInfo", Vec2{0.25f, 0.85f}, UIColors::white);
  descriptionButton = &UITemplates::Button(*this, root(), "description", Vec2{0.4f, 0.85f}, UIColors::white);
  closeButton = &UITemplates::Button(*this, root(), "close", Vec2{0.93f, 0.06f}, UIColors::buttonGreen);
}

// UIUpdater and the inventory event both hold this window's address, so both are undone here too,
// for a window destroyed without passing through OnHide.
BoxContentWindow::~BoxContentWindow() {
  UIUpdater::Remove(this);
  Unsubscribe();
}

void BoxContentWindow::Awake() {
  ArvBaseWindow::Awake();
  // The click reads the pack field when it happens rather than capturing a pack, so the one
  // handler serves every Init and does nothing once OnRelease has nulled the field.
  countInfoButton->onClick = [this] {
    if (_containersPackDescription != nullptr) ContainersExtensions::TryShowWhereToFind(*_containersPackDescription);
  };
  timerInfoButton->onClick = [] {
    const Yal::ItemsDescriptions* items = BoxItems();
    // TryGet returns a pointer to the stored pointer, so two things can be null: the entry may be
    // missing, or it may hold null. Either way no alert is shown.
    const Yal::TooltipDescription* const* tip = items != nullptr ? items->Tooltips.TryGet(2) : nullptr;
    if (tip == nullptr || *tip == nullptr) return;
    BasePopupWindow::ShowAlert(HelperExtension::Localize((*tip)->header), HelperExtension::Localize((*tip)->text),
                               HelperExtension::Localize("button/ok"));
  };
  descriptionButton->onClick = [this] {
    if (_containersPackDescription != nullptr) DescriptionAlert(_containersPackDescription->Description().value_or(""));
  };
  closeButton->onClick = [this] { OnCloseClick(); };
}

void BoxContentWindow::OnRetain() {
  ArvBaseWindow::OnRetain();
  HelperExtension::SetText(listTitleLabel, HelperExtension::Localize("window/container_content_list_header"));
  Client::Hooks::CommonStatistic().WindowOpened("BoxContent", "");
}

// Keeps the addresses of the building and the pack, not copies, so both must outlive their use
// here. The building may be null; the pack may not. It can be called again while the window is
// shown, as the inventory handler does, and each call replaces the whole content.
bool BoxContentWindow::Init(const ArvMeta::Inventory::ContainersBuildingItem* building,
                            const Yal::ContainersPackDescription& pack) {
  _containersBuildingItem = building;
  _containersPackDescription = &pack;
  boxLayout->SetContainerPack(building, &pack);
  // Asked only after SetContainerPack, since the answer depends on the pack just set. The else
  // branch matters on a repeated Init: a layout that no longer needs ticking must leave the
  // updater.
  if (boxLayout->NeedToUpdate()) {
    UIUpdater::Add(this);
  } else {
    UIUpdater::Remove(this);
  }
  if (topPanel != nullptr) HelperExtension::SetText(topPanel->headerLabel, HelperExtension::Localize(pack.Name()));
  const bool complete = FakeDropEquipment(pack, grid->items);
  // The cells are refilled after FakeDropEquipment has rewritten the grid's items; the other order
  // would show the previous pack.
  grid->scroll->RefillCells(0, false);
  const std::optional<std::string> description = pack.Description();
  descriptionButton->SetVisible(description.has_value() && !description->empty());
  return complete;
}

void BoxContentWindow::UIUpdate() { boxLayout->UpdateTimer(); }

void BoxContentWindow::OnShow() {
  ArvBaseWindow::OnShow();
  // Drops an earlier subscription first, so that showing the window twice in a row leaves one
  // handler, not two.
  Unsubscribe();
  mInventory = BoxInventory();
  if (mInventory == nullptr) return;
  mUpdates = mInventory->ItemWasUpdated.Add([this](const ArvMeta::Inventory::Item* o, const ArvMeta::Inventory::Item* n) {
    // The old state identifies the item, because the new one can be null. With no building
    // remembered, updates are ignored.
    if (_containersBuildingItem == nullptr || o == nullptr || o->ItemId != _containersBuildingItem->ItemId) return;
    // The cast gives null both for a null new state and for an item of another type, and Init then
    // shows the pack without a building.
    const auto* building = dynamic_cast<const ArvMeta::Inventory::ContainersBuildingItem*>(n);
    if (_containersPackDescription != nullptr) {
      Init(building, *_containersPackDescription);
    } else {
      _containersBuildingItem = building;
    }
  });
  // Changes made while the window was not subscribed were missed, so the building is looked up
  // again by its id and the content rebuilt from the current object.
  if (_containersBuildingItem != nullptr) {
    ArvMeta::Inventory::BuildingItem* const* now = mInventory->Buildings.TryGet(_containersBuildingItem->ItemId);
    const auto* building = now != nullptr ? dynamic_cast<const ArvMeta::Inventory::ContainersBuildingItem*>(*now) : nullptr;
    if (building != nullptr && _containersPackDescription != nullptr) {
      Init(building, *_containersPackDescription);
    } else {
      _containersBuildingItem = building;
    }
  }
}

// May be called at any time and repeatedly: a zero subscription means there is nothing to remove,
// and both fields are reset afterwards.
void BoxContentWindow::Unsubscribe() {
  if (mInventory != nullptr && mUpdates != 0) mInventory->ItemWasUpdated.Remove(mUpdates);
  mUpdates = 0;
  mInventory = nullptr;
}

void BoxContentWindow::OnHide() {
  UIUpdater::Remove(this);
  Unsubscribe();
  ArvBaseWindow::OnHide();
}

void BoxContentWindow::OnRelease() {
  _containersBuildingItem = nullptr;
  _containersPackDescription = nullptr;
  grid->items.clear();
  grid->scroll->ClearCells();
  ArvBaseWindow::OnRelease();
}

// ---- ItemContentWindow

ItemContentWindow::ItemContentWindow() : ArvBaseWindow("ItemContentWindow") {
  root().hasImage = true;
  root().color = UIColors::darkB;
  root().raycastTarget = true;
  titleLabel = &UITemplates::Label(root(), "title", Vec2{0.5f, 0.06f}, Vec2{1000.0f, 60.0f}, 40);
  itemImage = &UITemplates::Image(root(), "item", Vec2{0.22f, 0.4f}, Vec2{300.0f, 300.0f}, UIColors::white);
  guaranteedGroup = &root().AddChild("guaranteed");
  guaranteedGroup->SetFixed(Vec2{0.22f, 0.75f}, Vec2{200.0f, 200.0f});
  // The window owns the reward element through mGuaranteed; guaranteedItemRewardElement is a plain
  // pointer to the same object and must not be deleted.
  mGuaranteed = std::make_unique<RewardElement>(*guaranteedGroup, "reward");
  mGuaranteed->RectTransform().SetFixed(Vec2{0.5f, 0.5f}, RewardElement::SIZE);
  guaranteedItemRewardElement = mGuaranteed.get();
  grid = &Own<ContentGrid>(*this, root(), Vec2{0.68f, 0.5f}, Vec2{600.0f, 760.0f});
  descriptionButton = &UITemplates::Button(*this, root(), "description", Vec2{0.1f, 0.92f}, UIColors::white);
  buyButton = &PriceDialogs::Button(*this, root(), "buy", Vec2{0.4f, 0.92f}, UIColors::buttonGreen);
  closeButton = &UITemplates::Button(*this, root(), "close", Vec2{0.93f, 0.06f}, UIColors::buttonGreen);
}

// Balances the OnRetain made in Init when the window is destroyed before its own OnRelease.
ItemContentWindow::~ItemContentWindow() {
  if (mGuaranteedRetained) mGuaranteed->OnRelease();
}

void ItemContentWindow::Awake() {
  ArvBaseWindow::Awake();
  descriptionButton->onClick = [this] { OnDescriptionClick(); };
  buyButton->onClick = [this] { OnBuyClick(); };
  closeButton->onClick = [this] { OnCloseClick(); };
}

// Init runs before ProcessOpen because OnShow builds the cells from the items that Init collects.
// Returns null, after logging, when there is no window manager or it has no such window.
ItemContentWindow* ItemContentWindow::Open(const Yal::StoreShelfItemWithListDescription& shelfItem) {
  ArvWindowManager* m = ArvWindowManager::Instance();
  auto* w = m != nullptr ? m->Get<ItemContentWindow>(WindowList::ItemContentWindow) : nullptr;
  if (w == nullptr) {
    Shared::Log::e("Window {0} ({1}) cannot be opened", WindowList::ItemContentWindow,
                   std::string(WindowList::NameOf(WindowList::ItemContentWindow)));
    return nullptr;
  }
  w->Init(shelfItem);
  m->ProcessOpen(w);
  return w;
}

// Turns a shelf entry into the arguments of the longer Init. The guaranteed view stays null if the
// entry has none, its id is below 1 or the id has no description; an id of 0, for example, ends
// with the guaranteed group hidden.
void ItemContentWindow::Init(const Yal::StoreShelfItemWithListDescription& shelfItem) {
  ArvMeta::ItemWithCountNanoPoolObject* view = nullptr;
  if (shelfItem.GuaranteedItem != nullptr && shelfItem.GuaranteedItem->ItemDescId >= 1) {
    if (const auto* d = ArvMeta::ItemsExtensions::TryGetDescription(shelfItem.GuaranteedItem->ItemDescId)) {
      view = ArvMeta::ItemWithCountNanoPoolObject::Retain();
      ArvMeta::ItemWithCountNanoPoolObjectExtensions::InitByItemDescription(*view, d, shelfItem.GuaranteedItem->Count);
    }
  }
  Init(shelfItem.Name, shelfItem.Icon, view, shelfItem.FakeItemIdsList, shelfItem.InfoTitle, shelfItem.InfoText,
       &shelfItem);
  // The view is borrowed from a pool and lent to Init for the length of that call only, so it goes
  // back here and not earlier.
  if (view != nullptr) ArvMeta::ItemWithCountNanoPoolObject::Release(view);
}

// Replaces the whole content but does not refill the cells; that waits for OnShow. A null
// guaranteed view hides its group, and a null shelf entry hides the buy button.
void ItemContentWindow::Init(const std::string& titleKey, const std::string& itemSpritePath,
                             const ArvMeta::ItemWithCountNanoPoolObject* guaranteed,
                             const std::vector<int16_t>& itemDescriptionIds, const std::string& descriptionTitleKey,
                             const std::string& descriptionTextKey, const Yal::ShelfItemDescription* shelfItemDescription) {
  HelperExtension::SetText(titleLabel, HelperExtension::Localize(titleKey));
  if (topPanel != nullptr) HelperExtension::SetText(topPanel->headerLabel, HelperExtension::Localize(titleKey));
  _descriptionTitleKey = descriptionTitleKey;
  _descriptionTextKey = descriptionTextKey;
  _shelfItemDescription = shelfItemDescription;
  grid->items.clear();
  for (int16_t id : itemDescriptionIds) {
    const auto* d = ArvMeta::ItemsExtensions::TryGetDescription(id);
    // An unknown id is logged and skipped, so the grid gets no null entries: three ids with one
    // unknown give two cells. Repeated ids are kept.
    if (d == nullptr) {
      Shared::Log::e("ItemContentWindow: item {0} is not in the item database", id);
      continue;
    }
    grid->items.push_back(d);
  }
  descriptionButton->SetVisible(!descriptionTextKey.empty());
  HelperExtension::SetVisible(*guaranteedGroup, guaranteed != nullptr);
  if (guaranteed != nullptr) {
    // The flag keeps OnRetain and OnRelease of the reward element in pairs. A second Init with a
    // guaranteed item only refills the element, and one without it releases the element once.
    if (!mGuaranteedRetained) {
      mGuaranteed->OnRetain();
      mGuaranteedRetained = true;
    }
    mGuaranteed->Init(*guaranteed);
  } else if (mGuaranteedRetained) {
    mGuaranteed->OnRelease();
    mGuaranteedRetained = false;
  }
  WindowResourceHelperExtensions::LoadSprite(*itemImage, itemSpritePath);
  const Yal::StoreItemDescription* store =
      shelfItemDescription != nullptr ? StoreExtensions::GetStoreItemDescription(*shelfItemDescription) : nullptr;
  buyButton->SetVisible(store != nullptr);
  if (store != nullptr && store->Price != nullptr) {
    buyButton->SetValuePrice(Yal::ValuePrice(*store->Price), true);
  }
}

void ItemContentWindow::OnDescriptionClick() {
  BasePopupWindow::ShowAlert(HelperExtension::Localize(_descriptionTitleKey), HelperExtension::Localize(_descriptionTextKey),
                             HelperExtension::Localize("button/ok"));
}

// The store entry is looked up again at the click, so nothing from Init has to be kept but the
// shelf entry. One unit is bought per click.
void ItemContentWindow::OnBuyClick() {
  const Yal::StoreItemDescription* store =
      _shelfItemDescription != nullptr ? StoreExtensions::GetStoreItemDescription(*_shelfItemDescription) : nullptr;
  if (store == nullptr) return;
  StoreExtensions::TryPurchase(
      *store, 1, [this](const Shared::ArvMeta::ItemsDropData& drop) { OnPurchaseWithAdditionals(drop); },
      [](const NewProtocol::IRequestFail* fail) { ArvMeta::ItemsExtensions::OnErrorResponse(fail); });
}

// Reads the shelf entry when the reply comes, not when the button was pressed. If it is null by
// then, the drop is shown by ShowRewards, as for an entry without an animation.
void ItemContentWindow::OnPurchaseWithAdditionals(const Shared::ArvMeta::ItemsDropData& drop) {
  if (_shelfItemDescription != nullptr && _shelfItemDescription->ShowAnimation) {
    OpenBoxWindow::Show(_shelfItemDescription->AnimationIcon, drop, WindowList::OpenBooster);
  } else {
    ArvMeta::ItemWithCountExtensions::ShowRewards(&drop, {});
  }
  ArvMeta::ItemsExtensions::OnSuccessResponse();
}

void ItemContentWindow::OnRetain() {
  ArvBaseWindow::OnRetain();
  descriptionButton->SetCaption(HelperExtension::Localize("button/info"));
  buyButton->SetCaption(HelperExtension::Localize("button/buy"));
  Client::Hooks::CommonStatistic().WindowOpened("BoxContent", "");
}

void ItemContentWindow::OnShow() {
  ArvBaseWindow::OnShow();
  grid->scroll->RefillCells(0, true);
}

void ItemContentWindow::OnRelease() {
  // Init may have started a sprite load that has not finished; it is cancelled so that it does not
  // carry over into the next use.
  WindowResourceHelperExtensions::CancelLoading(*itemImage);
  _descriptionTitleKey.clear();
  _descriptionTextKey.clear();
  _shelfItemDescription = nullptr;
  grid->items.clear();
  grid->scroll->ClearCells();
  if (mGuaranteedRetained) {
    mGuaranteed->OnRelease();
    mGuaranteedRetained = false;
  }
  ArvBaseWindow::OnRelease();
}

}  // namespace Client::UI
