/*
 * Runs the scrolling list of packs and the cells it is made of. Showing the window subscribes to
 * inventory updates and rebuilds the pack list from the containers building; the scroll then asks
 * the window for cells through the data provider, and Refresh hands each cell its pack. A cell
 * holds both an ordinary panel and a rewarded-video panel and shows the one that fits the pack.
 * Hiding ends the subscription, and releasing the window drops the list and its cells.
 */
#include "client/ui/store/BoxWindows.h"
#include "client/ui/store/BoxWindowsSupport.h"

namespace Client::UI {

using namespace BoxWindowsSupport;

// ---- BoxScrollItem

BoxScrollItem::BoxScrollItem(UIElement& content, const std::string& name, ArvBaseWindow& window)
    : ArvAbstractScrollItem(content, name, Vec2{760.0f, 460.0f}) {
  UIElement& cell = RectTransform();
  boxLayoutCanvasGroup = &cell.AddChild("box");
  boxLayoutCanvasGroup->SetStretch();
  // The false keeps the window from passing its own retain and release to the panel; OnRetain and
  // OnRelease of this cell do that instead, since a pooled cell comes and goes while the window
  // stays.
  boxLayout = &window.Own<BoxLayout>(window, *boxLayoutCanvasGroup, "layout", Vec2{0.5f, 0.5f}, false);
  rewardedVideoCanvasGroup = &cell.AddChild("video");
  rewardedVideoCanvasGroup->SetStretch();
  rewardedVideoLabel = &UITemplates::Label(*rewardedVideoCanvasGroup, "name", Vec2{0.5f, 0.1f}, Vec2{600.0f, 50.0f}, 32);
  boxRewardedVideoLayout =
      &window.Own<BoxRewardedVideoLayout>(window, *rewardedVideoCanvasGroup, "layout", Vec2{0.5f, 0.55f}, false);
  infoButton = &UITemplates::Button(window, cell, "info", Vec2{0.06f, 0.06f}, UIColors::white);
  infoButton->element().sizeDelta = Vec2{60.0f, 60.0f};
  infoButton->onClick = [this] { OnInfoClick(); };
}

// The updater is given a raw pointer to the cell, so it has to be withdrawn before the cell is
// gone.
BoxScrollItem::~BoxScrollItem() { UIUpdater::Remove(this); }

// Cells are reused for different packs, so both branches set the visibility of both groups and
// settle the updater registration, whatever the cell showed before.
void BoxScrollItem::Init(const ArvMeta::Inventory::ContainersBuildingItem& building, const Yal::ContainersPackDescription& pack) {
  packId = pack.Id;
  if (ContainersExtensions::IsRewardedVideo(&pack)) {
    HelperExtension::SetVisible(*rewardedVideoCanvasGroup, true);
    HelperExtension::SetVisible(*boxLayoutCanvasGroup, false);
    const ArvMeta::PlayerInventory* inventory = BoxInventory();
    const auto* stepped = inventory != nullptr ? inventory->RewardedVideoSteppedContainerItem : nullptr;
    if (stepped != nullptr) {
      boxRewardedVideoLayout->Init(*stepped);
      HelperExtension::SetText(rewardedVideoLabel, ArvMeta::ItemsExtensions::GetLocalizedName(stepped->DescId));
      HelperExtension::SetText(boxLayout->nameLabel, ArvMeta::ItemsExtensions::GetLocalizedName(stepped->DescId));
    } else {
      // No box any more: nothing of the last one is kept.
      boxRewardedVideoLayout->OnWindowRelease();
    }
    // This cell's update only drives the ordinary panel's timer, so a registration left from an
    // earlier pack is ended here. The video panel has an update of its own.
    UIUpdater::Remove(this);
    return;
  }
  HelperExtension::SetVisible(*boxLayoutCanvasGroup, true);
  HelperExtension::SetVisible(*rewardedVideoCanvasGroup, false);
  boxLayout->SetContainerPack(&building, &pack);
  // Asked only after SetContainerPack, so that the answer concerns the new pack and not the
  // previous one.
  if (boxLayout->NeedToUpdate()) {
    UIUpdater::Add(this);
  } else {
    UIUpdater::Remove(this);
  }
}

void BoxScrollItem::UIUpdate() { boxLayout->UpdateTimer(); }

// The pack is looked up again by its id at the tap, so the cell needs no pointer to it. A pack
// without fake drops has no grid to show and gets the text popup, even if it is a rewarded-video
// one.
void BoxScrollItem::OnInfoClick() {
  const ArvMeta::PlayerInventory* inventory = BoxInventory();
  const auto* building = inventory != nullptr ? inventory->ContainersBuildingItem : nullptr;
  const Yal::ContainersPackDescription* pack =
      building != nullptr ? ContainersExtensions::TryGetContainersPackDescription(*building, packId) : nullptr;
  if (pack == nullptr) return;
  if (pack->FakeDropItems().empty()) {
    DescriptionAlert(pack->Description().value_or(std::string()));
    return;
  }
  ArvWindowManager* m = ArvWindowManager::Instance();
  if (m == nullptr) return;
  if (ContainersExtensions::IsRewardedVideo(pack)) {
    if (inventory->RewardedVideoSteppedContainerItem == nullptr) return;
    auto* w = m->Get<BoxRewardedVideoWindow>(WindowList::BoxRewardedVideo);
    if (w == nullptr) return;
    // The container is set before the window opens, because that window displays it when shown.
    w->Init(*inventory->RewardedVideoSteppedContainerItem);
    m->ProcessOpen(w);
    return;
  }
  // A content window that already exists is reused and only given the new pack; otherwise one is
  // opened first and filled afterwards.
  auto* content = dynamic_cast<BoxContentWindow*>(m->SearchWindow(WindowList::BoxContent));
  if (content == nullptr) content = dynamic_cast<BoxContentWindow*>(m->Open(WindowList::BoxContent));
  if (content != nullptr) content->Init(building, *pack);
}

void BoxScrollItem::OnRetain() {
  ArvAbstractScrollItem::OnRetain();
  boxLayout->OnWindowRetain();
  boxRewardedVideoLayout->OnWindowRetain();
}

// Updates stop before the panels let go of their data, so no timer tick reaches an emptied panel.
// The id 0 matches none of the listed packs 1 to 4, so GetScrollItem cannot take a released cell
// for one of them.
void BoxScrollItem::OnRelease() {
  UIUpdater::Remove(this);
  packId = 0;
  boxLayout->OnWindowRelease();
  boxRewardedVideoLayout->OnWindowRelease();
  ArvAbstractScrollItem::OnRelease();
}

// ---- BoxesWindow

BoxesWindow::BoxesWindow()
    : ArvBaseWindow("BoxesWindow"),
      mPool([this] { return std::make_unique<BoxScrollItem>(scroll->content(), "pack" + std::to_string(mMade++), *this); }),
      mProvider(this) {
  root().hasImage = true;
  root().color = UIColors::darkB;
  root().raycastTarget = true;
  UIElement& list = root().AddChild("list");
  list.SetFixed(Vec2{0.5f, 0.55f}, Vec2{800.0f, 950.0f});
  list.hasImage = true;
  list.color = Platform::Render::Color{0, 0, 0, 0};
  // The pool's factory reads this pointer whenever it makes a cell, so it must be set before the
  // first cell is requested.
  scroll = &AddWidget<ArvVerticalScroll>(list);
  scroll->content().layoutGroup.kind = UIElement::LayoutGroup::Kind::Vertical;
  scroll->content().layoutGroup.spacing = 20.0f;
  scroll->movementType = ArvAbstractScroll::MovementType::Clamped;
  scroll->dataProvider = &mProvider;
  closeButton = &UITemplates::Button(*this, root(), "close", Vec2{0.93f, 0.06f}, UIColors::buttonGreen);
}

BoxesWindow::~BoxesWindow() { Unsubscribe(); }

void BoxesWindow::Awake() {
  ArvBaseWindow::Awake();
  closeButton->onClick = [this] { OnCloseClick(); };
}

void BoxesWindow::OnRetain() {
  ArvBaseWindow::OnRetain();
  Client::Hooks::CommonStatistic().WindowOpened("Boxes", "");
}

// Packs the building does not have are skipped: with 1, 3 and 4 present the list has three rows,
// and row 1 is pack 3. Without a building the list is empty.
void BoxesWindow::RefreshScroll(bool reset) {
  _containersPackDescriptions.clear();
  const ArvMeta::PlayerInventory* inventory = BoxInventory();
  const auto* building = inventory != nullptr ? inventory->ContainersBuildingItem : nullptr;
  if (building != nullptr) {
    for (const BoxElement& e : boxesElements) {
      if (const auto* pack = ContainersExtensions::TryGetContainersPackDescription(*building, e.packId)) {
        _containersPackDescriptions.push_back(pack);
      }
    }
  }
  if (reset) {
    scroll->RefillCells(0, true);
  } else {
    scroll->RefreshVisible(false);
    // RefreshVisible can only renew cells that exist. On the first showing there are none yet, so
    // the list is filled from the start.
    if (mProvider.Data().empty() && !_containersPackDescriptions.empty()) scroll->RefillCells(0, false);
  }
}

// Searches only the cells currently in use; a listed pack that is scrolled out of view may give
// null.
BoxScrollItem* BoxesWindow::GetScrollItem(int32_t packId) {
  for (BoxScrollItem* item : mProvider.Data()) {
    if (item->packId == packId) return item;
  }
  return nullptr;
}

void BoxesWindow::Refresh(BoxScrollItem& item, int32_t index) {
  const ArvMeta::PlayerInventory* inventory = BoxInventory();
  const auto* building = inventory != nullptr ? inventory->ContainersBuildingItem : nullptr;
  // An index outside the current list leaves the cell as it is.
  if (building == nullptr || index < 0 || size_t(index) >= _containersPackDescriptions.size()) return;
  item.Init(*building, *_containersPackDescriptions[size_t(index)]);
}

void BoxesWindow::OnShow() {
  ArvBaseWindow::OnShow();
  // Showing twice without a hide in between would otherwise leave two handlers, with only the
  // later one removable.
  Unsubscribe();
  // The inventory is remembered so that the handler is later removed from the same object it was
  // added to, even if the current one has changed.
  mInventory = BoxInventory();
  if (mInventory != nullptr) {
    mUpdates = mInventory->ItemWasUpdated.Add([this](const ArvMeta::Inventory::Item* o, const ArvMeta::Inventory::Item* n) {
      // A removed box counts too: its entry must let go of it.
      const ArvMeta::Inventory::Item* item = n != nullptr ? n : o;
      // The building supplies the ordinary packs and the stepped container the rewarded-video
      // cell; updates of other items do not rebuild the list.
      if (item != nullptr &&
          (item->ItemDescType() == ItemType::ContainersBuildingId || item->ItemDescType() == ItemType::SteppedContainerId)) {
        RefreshScroll(false);
      }
    });
  }
  if (topPanel != nullptr) {
    HelperExtension::SetText(topPanel->headerLabel, HelperExtension::Localize("window/containers_screen_header"));
  }
  RefreshScroll(false);
}

// May be called repeatedly: 0 stands for no subscription, so a second call does nothing. The
// destructor relies on it too, as the handler captures this window.
void BoxesWindow::Unsubscribe() {
  if (mInventory != nullptr && mUpdates != 0) mInventory->ItemWasUpdated.Remove(mUpdates);
  mUpdates = 0;
  mInventory = nullptr;
}

void BoxesWindow::OnHide() {
  Unsubscribe();
  ArvBaseWindow::OnHide();
}

void BoxesWindow::OnRelease() {
  _containersPackDescriptions.clear();
  scroll->ClearCells();
  ArvBaseWindow::OnRelease();
}

}  // namespace Client::UI
