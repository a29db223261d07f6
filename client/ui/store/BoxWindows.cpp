#include "client/ui/store/BoxWindows.h"

#include "client/app/core/CoreLoopData.h"
#include "client/app/core/ServerTimeWatcher.h"
#include "client/app/hooks/MetaWindows.h"
#include "client/app/hooks/PlatformServices.h"
#include "client/app/hooks/Texts.h"
#include "client/app/inventory/ContainersExtensions.h"
#include "client/app/inventory/ItemWithCountExtensions.h"
#include "client/app/inventory/ItemWithCountNanoPoolObject.h"
#include "client/app/inventory/ItemsExtensions.h"
#include "client/app/inventory/SubServices.h"
#include "client/app/text/StringBuilder.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/ArvWindowResourceHelper.h"
#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/Popups.h"
#include "client/ui/framework/ServiceWindows.h"
#include "client/ui/framework/Tooltips.h"
#include "client/ui/framework/UIColors.h"
#include "client/ui/framework/TopPanelWindow.h"
#include "client/ui/framework/UITemplates.h"
#include "client/ui/framework/WindowList.h"
#include "client/ui/store/RewardedVideo.h"
#include "client/ui/store/StoreExtensions.h"
#include "log/Log.h"
#include "meta/database/ItemsDescriptions.h"
#include "meta/items/ConfigDescriptions.h"

namespace Client::UI {

namespace Yal = Shared::CommonData::Yal;
using Shared::CommonData::ItemType;
using PackState = Shared::ArvMeta::Items::ContainerPackClient::PackState;
using ArvMeta::ContainersExtensions;

namespace {

const Client::CoreLoop::CoreLoopData* BoxData() { return Client::CoreLoop::CoreLoopData::Current(); }

ArvMeta::PlayerInventory* BoxInventory() {
  const Client::CoreLoop::CoreLoopData* data = BoxData();
  return data != nullptr ? data->PlayerInventory() : nullptr;
}

ArvMeta::Items::ContainersSubService* BoxContainers() {
  ArvMeta::PlayerInventory* inventory = BoxInventory();
  return inventory != nullptr ? inventory->ItemsService().Containers() : nullptr;
}

const Yal::ItemsDescriptions* BoxItems() {
  const Client::CoreLoop::CoreLoopData* data = BoxData();
  return data != nullptr ? data->ItemsDescriptions() : nullptr;
}

Shared::SystemTimeSpan RemainingTo(int64_t seconds) {
  const Client::CoreLoop::CoreLoopData* data = BoxData();
  if (data == nullptr) return Shared::SystemTimeSpan::Zero();
  Shared::SystemTimeSpan left = const_cast<Client::CoreLoop::CoreLoopData*>(data)->ServerTime().GetRemainingTime(seconds);
  return left < Shared::SystemTimeSpan::Zero() ? Shared::SystemTimeSpan::Zero() : left;
}

void DescriptionAlert(const std::string& description) {
  BasePopupWindow::ShowAlert(HelperExtension::Localize("window/container_description_header"),
                             HelperExtension::Localize(description), HelperExtension::Localize("button/ok"));
}

// The pack's fake drops as equipment descriptions, in list order; an id
// that names none is left out with an error line.
bool FakeDropEquipment(const Yal::ContainersPackDescription& pack,
                       std::vector<const Shared::CommonData::ItemBaseDescription*>& out) {
  out.clear();
  const Yal::ItemsDescriptions* items = BoxItems();
  bool complete = true;
  for (int16_t id : pack.FakeDropItems()) {
    const Yal::EquipmentItemDescription* const* found = items != nullptr ? items->Equipments.TryGet(id) : nullptr;
    if (found == nullptr || *found == nullptr) {
      Shared::Log::e("Box pack {0}: fake drop {1} is no equipment", pack.Id, id);
      complete = false;
      continue;
    }
    out.push_back(*found);
  }
  return complete;
}

}  // namespace

// ---- BoxWindows

bool BoxWindows::ShowAdditionalDrops(const Shared::ArvMeta::ItemsDropData& drop) {
  if (drop.AdditionalDropItems == nullptr || !drop.AdditionalDropItems->DropItems) return false;
  const auto& extra = *drop.AdditionalDropItems->DropItems;
  std::vector<const Yal::DropItem*> visible;
  for (const auto& d : extra) visible.push_back(d.get());
  if (ArvMeta::ItemWithCountExtensions::IsEmpty(&visible, true)) return false;
  Client::Hooks::RewardedVideoContext context;
  context.PlacementIndex = 5;
  context.BuildingItemId = ArvMeta::Inventory::ItemID(0);
  context.HeroTaskId = ArvMeta::Inventory::ItemID(0);
  Client::Hooks::MetaWindows().OpenRewardedVideoRewardsPopup(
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
  buyOneButton = &PriceDialogs::Button(window, *root, "buyOne", Vec2{0.7f, 0.45f}, UIColors::buttonGreen);
  openManyButton = &UITemplates::Button(window, *root, "openMany", Vec2{0.7f, 0.75f}, UIColors::buttonGreen);
  buyManyButton = &PriceDialogs::Button(window, *root, "buyMany", Vec2{0.7f, 0.75f}, UIColors::buttonGreen);
  buyTenLabelCanvasGroup = &root->AddChild("buyTen");
  buyTenLabelCanvasGroup->SetFixed(Vec2{0.7f, 0.95f}, Vec2{380.0f, 40.0f});
  buyTenLabel = &UITemplates::Label(*buyTenLabelCanvasGroup, "text", Vec2{0.5f, 0.5f}, Vec2{380.0f, 40.0f}, 20);
  buyTenLabelCanvasGroup->raycastTarget = false;
  openOneButton->onClick = [this] { OnOpenOneClick(); };
  openOneButton->onClickDisabled = [this] {
    if (_containersPackDescription != nullptr) ContainersExtensions::TryShowWhereToFind(*_containersPackDescription);
  };
  openManyButton->onClick = [this] { OnOpenManyClick(); };
  openManyButton->onClickDisabled = openOneButton->onClickDisabled;
  buyOneButton->onClick = [this] { OnBuyOneClick(); };
  buyManyButton->onClick = [this] { OnBuyManyClick(); };
  if (nested) window.nestedWidgets.push_back(this);
}

BoxLayout::~BoxLayout() { Unsubscribe(); }

void BoxLayout::Unsubscribe() {
  if (mInventory != nullptr && mUpdates != 0) mInventory->ItemWasUpdated.Remove(mUpdates);
  mUpdates = 0;
  mInventory = nullptr;
}

void BoxLayout::OnWindowRetain() {
  _openFreeLocalizedText = HelperExtension::Localize("button/free");
  _openOneLocalizedText = HelperExtension::Localize("button/open_one");
  _freeTimerText = HelperExtension::Localize("window/free_timer");
  openManyButton->SetCaption(HelperExtension::Localize("button/open_many"));
  buyOneButton->SetCaption(HelperExtension::Localize("button/buy_one"));
  buyManyButton->SetCaption(HelperExtension::Localize("button/buy_many"));
  if (_showBuyTenLabel) HelperExtension::SetText(buyTenLabel, HelperExtension::Localize("window/buy_ten_tip"));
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
  _containersCount = INT32_MIN;
}

void BoxLayout::SetContainerPack(const ArvMeta::Inventory::ContainersBuildingItem* building,
                                 const Yal::ContainersPackDescription* pack) {
  _containersBuildingItem = building;
  _containersPackDescription = pack;
  _containerPackClient = building != nullptr && pack != nullptr
                             ? ContainersExtensions::GetContainersPackClient(*building, *pack)
                             : nullptr;
  UpdateContainersCount();
  if (pack == nullptr) return;
  HelperExtension::SetText(nameLabel, ContainersExtensions::GetLocalizedName(*pack));
  WindowResourceHelperExtensions::LoadSprite(*boxImage, pack->Icon());
  HelperExtension::SetVisible(*timerCanvasGroup, NeedToUpdate());
  if (NeedToUpdate()) UpdateTimer();
}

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
  Arv::StringBuilderExtensions::ReplaceArgument(*b, Arv::StringBuilderExtensions::RoundUpMinutes(left), false, 0);
  HelperExtension::SetText(timerLabel, b->ToString());
  Arv::StringBuildersPool::Release(b);
}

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
  if (count != _containersCount) {
    _containersCount = count;
    HelperExtension::SetText(countLabel, std::to_string(count));
  }
  const Yal::StoreItemDescription* one = ContainersExtensions::GetOneStoreItemDescription(pack);
  const Yal::StoreItemDescription* many = ContainersExtensions::GetManyStoreItemDescription(pack);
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

void BoxLayout::OnOpenOneClick() {
  if (_containersPackDescription == nullptr) return;
  ArvMeta::PlayerInventory* inventory = BoxInventory();
  if (!FreeReadyToCollect()) {
    const ArvMeta::Inventory::ContainerItem* container = ContainersExtensions::GetOneContainer(*_containersPackDescription);
    if (container == nullptr) return;
    static std::vector<Shared::ArvMeta::Items::OpenContainer> one(1);
    one[0] = Shared::ArvMeta::Items::OpenContainer(container->ItemId, 1);
    OpenManyContainers(std::nullopt, one);
    return;
  }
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
  int32_t max = inventory->InventoryFreeSlotsCount();
  if (max == 0) {
    ArvMeta::PlayerInventory::ShowInventoryIsFullAlert();
    return;
  }
  std::optional<Shared::ArvMeta::Items::CollectAndOpenRequest::CollectInfo> collect;
  if (FreeReadyToCollect() && _containersBuildingItem != nullptr) {
    collect = Shared::ArvMeta::Items::CollectAndOpenRequest::CollectInfo{_containersBuildingItem->ItemId,
                                                                         {_containersPackDescription->Id}};
    --max;
  }
  std::vector<Shared::ArvMeta::Items::OpenContainer> open;
  if (max >= 1) {
    if (auto found = ContainersExtensions::TryGetOpenContainers(*_containersPackDescription, max)) open = std::move(*found);
  }
  OpenManyContainers(collect, open);
}

void BoxLayout::OpenManyContainers(
    const std::optional<Shared::ArvMeta::Items::CollectAndOpenRequest::CollectInfo>& collect,
    const std::vector<Shared::ArvMeta::Items::OpenContainer>& containers) {
  if (containers.empty()) {
    BasePopupWindow::ShowAlert(HelperExtension::Localize("window/containers_not_enough_header"),
                               HelperExtension::Localize("window/containers_not_enough_text"),
                               HelperExtension::Localize("button/ok"));
    return;
  }
  int64_t total = collect ? 1 : 0;
  for (const auto& c : containers) total += c.Count;
  ArvMeta::PlayerInventory* inventory = BoxInventory();
  if (inventory == nullptr || !inventory->CanAddItemToInventory(int32_t(std::min<int64_t>(total, INT32_MAX)), true)) return;
  auto* service = BoxContainers();
  if (service == nullptr) return;
  auto done = [this](const Shared::ArvMeta::ItemsDropData* drop) {
    if (drop != nullptr) OnBoxWasOpenedWithAdditionals(*drop);
  };
  if (!collect) {
    service->OpenContainers(containers, done);
  } else {
    service->CollectAndOpen(collect, containers, done);
  }
}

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
  if (ArvWindowManager* m = ArvWindowManager::Instance()) {
    m->Close(WindowList::BoxRewards, false);
    m->Close(WindowList::OpenBox, false);
  }
  if (_containersBuildingItem != nullptr && _containersPackDescription != nullptr) {
    OpenBoxWindow::Show(*_containersBuildingItem, *_containersPackDescription, drop, WindowList::OpenBox);
  } else {
    ArvMeta::ItemWithCountExtensions::ShowRewards(&drop, {});
  }
  ArvMeta::ItemsExtensions::OnSuccessResponse();
}

void BoxLayout::OnItemWasUpdated(const ArvMeta::Inventory::Item* oldItem, const ArvMeta::Inventory::Item* newItem) {
  if (_containersBuildingItem == nullptr || _containersPackDescription == nullptr) return;
  if (oldItem != nullptr && oldItem->ItemId == _containersBuildingItem->ItemId) {
    SetContainerPack(dynamic_cast<const ArvMeta::Inventory::ContainersBuildingItem*>(newItem), _containersPackDescription);
  }
  if (oldItem != nullptr && oldItem->ItemDescType() == ItemType::ContainerId) {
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
  for (UIElement* e : {weaponImage, heroImage, curtainImage, levelLabel, emptyGroup, indicatorGroup}) e->raycastTarget = false;
  HelperExtension::SetVisible(*heroImage, false);
  HelperExtension::SetVisible(*curtainImage, false);
  HelperExtension::SetVisible(*levelGroup, false);
  HelperExtension::SetVisible(*indicatorGroup, false);
}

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
  WindowResourceHelperExtensions::CancelLoading(*weaponImage);
  HelperExtension::SetVisible(*bodyGroup, false);
  HelperExtension::SetVisible(*emptyGroup, true);
}

void WeaponScrollItem::OnItemClick(PointerEventData& e) {
  if (!_isSelected && _listener != nullptr && _itemDescription != nullptr) _listener->OnSelect(*_itemDescription);
  ArvAbstractScrollItem::OnItemClick(e);
}

void WeaponScrollItem::OnRetain() {
  ArvAbstractScrollItem::OnRetain();
  WindowResourceHelperExtensions::CancelLoading(*heroImage);
  WindowResourceHelperExtensions::CancelLoading(*curtainImage);
}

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
  scroll = &window.AddWidget<ArvVerticalScroll>(view);
  scroll->content().layoutGroup.kind = UIElement::LayoutGroup::Kind::Grid;
  scroll->content().layoutGroup.cellSize = Vec2{180.0f, 180.0f};
  scroll->content().layoutGroup.gridSpacing = Vec2{10.0f, 10.0f};
  scroll->content().layoutGroup.constraintCount = 3;
  scroll->movementType = ArvAbstractScroll::MovementType::Clamped;
  scroll->dataProvider = &mProvider;
}

void ContentGrid::Refresh(WeaponScrollItem& cell, int32_t index) {
  if (index >= 0 && size_t(index) < items.size() && items[size_t(index)] != nullptr) {
    cell.Init(*items[size_t(index)], this);
  } else {
    cell.InitEmpty();
  }
}

void ContentGrid::OnSelect(const Shared::CommonData::ItemBaseDescription& itemDescription) {
  BaseTooltipWindow::Show(itemDescription);
}

// ---- BoxRewardedVideoLayout

BoxRewardedVideoLayout::BoxRewardedVideoLayout(ArvBaseWindow& window, UIElement& parent, const std::string& name,
                                               Vec2 anchor, bool nested) {
  root = &parent.AddChild(name);
  root->SetFixed(anchor, Vec2{700.0f, 420.0f});
  root->hasImage = true;
  root->color = UIColors::darkA;
  boxImage = &UITemplates::Image(*root, "box", Vec2{0.25f, 0.4f}, Vec2{200.0f, 200.0f}, UIColors::white);
  rewardLabel = &UITemplates::Label(*root, "reward", Vec2{0.7f, 0.1f}, Vec2{380.0f, 40.0f}, 22);
  UIElement& rewards = root->AddChild("rewards");
  rewards.SetFixed(Vec2{0.7f, 0.28f}, Vec2{380.0f, 90.0f});
  for (int32_t i = 0; i < REWARD_WIDGETS; ++i) {
    RewardWidget w;
    w.canvasGroup = &rewards.AddChild("reward" + std::to_string(i));
    w.canvasGroup->SetFixed(Vec2{0.17f + 0.33f * float(i), 0.5f}, Vec2{120.0f, 90.0f});
    w.iconImage = &UITemplates::Image(*w.canvasGroup, "icon", Vec2{0.5f, 0.35f}, Vec2{60.0f, 60.0f}, UIColors::white);
    w.countLabel = &UITemplates::Label(*w.canvasGroup, "count", Vec2{0.5f, 0.85f}, Vec2{120.0f, 30.0f}, 20);
    rewardWidgets.push_back(w);
  }
  UIElement& bar = UITemplates::Image(*root, "progress", Vec2{0.25f, 0.8f}, Vec2{300.0f, 24.0f}, UIColors::darkBlue);
  UIElement& fill = UITemplates::Image(bar, "fill", Vec2{0.5f, 0.5f}, Vec2{300.0f, 24.0f}, UIColors::progressBarBlue);
  fill.SetStretch();
  progressBarWidget = std::make_unique<ArvProgressBarWidget>(&fill);
  progressBarLabel = &UITemplates::Label(bar, "label", Vec2{0.5f, 0.5f}, Vec2{300.0f, 24.0f}, 18);
  timerCanvasGroup = &root->AddChild("timer");
  timerCanvasGroup->SetFixed(Vec2{0.7f, 0.55f}, Vec2{380.0f, 80.0f});
  timerHeaderLabel = &UITemplates::Label(*timerCanvasGroup, "header", Vec2{0.5f, 0.25f}, Vec2{380.0f, 36.0f}, 20);
  timerLabel = &UITemplates::Label(*timerCanvasGroup, "value", Vec2{0.5f, 0.75f}, Vec2{380.0f, 40.0f}, 24);
  collectButton = &UITemplates::Button(window, *root, "collect", Vec2{0.7f, 0.85f}, UIColors::buttonGreen);
  collectButtonIndicatorCanvasGroup =
      &UITemplates::Image(collectButton->element(), "indicator", Vec2{0.95f, 0.1f}, Vec2{30.0f, 30.0f}, UIColors::yellow);
  rewardedVideoButton = &UITemplates::Button(window, *root, "video", Vec2{0.7f, 0.85f}, UIColors::buttonGreen);
  collectButton->onClick = [this] { OnCollectClick(); };
  collectButton->onClickDisabled = [] {
    InfoPanelWindow::ShowMessage(HelperExtension::Localize("window/box_rewarded_video_not_ready"));
  };
  rewardedVideoButton->onClick = [this] { OnRewardedVideoClick(); };
  if (nested) window.nestedWidgets.push_back(this);
}

BoxRewardedVideoLayout::~BoxRewardedVideoLayout() { UIUpdater::Remove(this); }

void BoxRewardedVideoLayout::SetCountdown(bool on) {
  mCountdown = on;
  if (on) {
    UIUpdater::Add(this);
  } else {
    UIUpdater::Remove(this);
  }
}

void BoxRewardedVideoLayout::Init(const ArvMeta::Inventory::SteppedContainerClientItem& container) {
  _steppedContainerClientItem = &container;
  _nextRewardedVideoTime = container.NextUpdateTime.value_or(0);
  const Yal::SteppedContainerItemDescription* description = container.steppedContainerItemDescription;
  if (description == nullptr) {
    const Yal::ItemsDescriptions* items = BoxItems();
    const Yal::SteppedContainerItemDescription* const* found =
        items != nullptr ? items->SteppedContainers.TryGet(container.DescId) : nullptr;
    description = found != nullptr ? *found : nullptr;
  }
  if (description == nullptr) {
    Shared::Log::e("BoxRewardedVideoLayout.Init: no stepped container description {0}", container.DescId);
    return;
  }
  WindowResourceHelperExtensions::LoadSprite(*boxImage, description->Icon().value_or(std::string()));
  const int32_t steps = description->StepsCount();
  // A box that made every step shows its first step's rewards again.
  const Yal::SteppedContainerItemDescription::StepDescription* step =
      container.Step >= 0 && container.Step < steps ? description->Steps[size_t(container.Step)].get()
      : container.Step == steps && steps > 0        ? description->Steps[0].get()
                                                    : nullptr;
  size_t shown = 0;
  if (step != nullptr && step->DropItems != nullptr) {
    const auto& drops = step->DropItems->Items;
    for (; shown < rewardWidgets.size() && shown < drops.size(); ++shown) {
      const RewardWidget& w = rewardWidgets[shown];
      const Yal::DropItem& drop = *drops[shown];
      const Shared::CommonData::ItemBaseDescription* d = ArvMeta::ItemsExtensions::TryGetDescription(drop.ItemDescId);
      if (d != nullptr) {
        WindowResourceHelperExtensions::LoadSprite(*w.iconImage, ArvMeta::ItemsExtensions::GetSmallIconSpritePath(*d));
      }
      HelperExtension::SetText(w.countLabel, std::to_string(drop.Count));
      HelperExtension::SetVisible(*w.canvasGroup, true);
    }
  }
  for (size_t i = shown; i < rewardWidgets.size(); ++i) HelperExtension::SetVisible(*rewardWidgets[i].canvasGroup, false);
  HelperExtension::SetText(progressBarLabel, std::to_string(container.Step) + "/" + std::to_string(steps));
  progressBarWidget->SetProgressValue(steps > 0 ? float(container.Step) / float(steps) : 0.0f);

  if (container.ReadyToOpen) {
    collectButton->SetVisible(true);
    collectButton->SetEnable(true);
    rewardedVideoButton->SetVisible(false);
    HelperExtension::SetVisible(*collectButtonIndicatorCanvasGroup, true);
    HelperExtension::SetVisible(*timerCanvasGroup, false);
    SetCountdown(false);
  } else if (container.NextUpdateTime.has_value()) {
    collectButton->SetVisible(true);
    collectButton->SetEnable(false);
    rewardedVideoButton->SetVisible(false);
    HelperExtension::SetVisible(*collectButtonIndicatorCanvasGroup, false);
    HelperExtension::SetVisible(*timerCanvasGroup, true);
    SetCountdown(true);
    UIUpdate();
  } else {
    collectButton->SetVisible(false);
    rewardedVideoButton->SetVisible(true);
    SetCountdown(false);
  }
}

void BoxRewardedVideoLayout::UIUpdate() {
  if (!mCountdown) return;
  TimerLabel label(timerLabel);
  label.SetTextWithTest(RemainingTo(_nextRewardedVideoTime), true);
}

void BoxRewardedVideoLayout::OnRewardedVideoClick() {
  if (_steppedContainerClientItem == nullptr) return;
  IronSourceHelper::Instance().ShowRewardVideo(0, _steppedContainerClientItem->ItemId,
                                               Shared::ArvMeta::HeroTasks::HeroTaskID::Invalid, std::string(), {});
}

void BoxRewardedVideoLayout::OnCollectClick() {
  if (_steppedContainerClientItem == nullptr) return;
  const ArvMeta::PlayerInventory* inventory = BoxInventory();
  if (inventory == nullptr || !inventory->CanAddItemToInventory(1, true)) return;
  if (auto* containers = BoxContainers()) containers->OpenSteppedContainer(_steppedContainerClientItem->ItemId);
}

void BoxRewardedVideoLayout::OnWindowRetain() {
  HelperExtension::SetText(rewardLabel, HelperExtension::Localize("window/box_rewarded_video_every_watch_reward"));
  if (timerHeaderLabel != nullptr) {
    HelperExtension::SetText(timerHeaderLabel, HelperExtension::Localize("window/box_rewarded_video_timer"));
  }
  collectButton->SetCaption(HelperExtension::Localize("button/collect"));
  rewardedVideoButton->SetCaption(HelperExtension::Localize("button/watch_rewarded_video"));
}

void BoxRewardedVideoLayout::OnWindowRelease() {
  SetCountdown(false);
  WindowResourceHelperExtensions::CancelLoading(*boxImage);
  for (const RewardWidget& w : rewardWidgets) WindowResourceHelperExtensions::CancelLoading(*w.iconImage);
  _steppedContainerClientItem = nullptr;
  _nextRewardedVideoTime = 0;
}

// ---- BoxRewardedVideoWindow

BoxRewardedVideoWindow::BoxRewardedVideoWindow() : ArvBaseWindow("BoxRewardedVideoWindow") {
  root().hasImage = true;
  root().color = UIColors::darkB;
  root().raycastTarget = true;
  boxRewardedVideoLayout = &Own<BoxRewardedVideoLayout>(*this, root(), "layout", Vec2{0.25f, 0.45f});
  boxRewardedVideoDescriptionLabel =
      &UITemplates::Label(root(), "description", Vec2{0.25f, 0.75f}, Vec2{700.0f, 120.0f}, 22);
  listTitleLabel = &UITemplates::Label(root(), "listTitle", Vec2{0.72f, 0.12f}, Vec2{800.0f, 50.0f}, 32);
  scroll = &Own<ContentGrid>(*this, root(), Vec2{0.72f, 0.55f}, Vec2{600.0f, 760.0f});
  descriptionButton = &UITemplates::Button(*this, root(), "info", Vec2{0.1f, 0.88f}, UIColors::white);
  closeButton = &UITemplates::Button(*this, root(), "close", Vec2{0.93f, 0.06f}, UIColors::buttonGreen);
}

BoxRewardedVideoWindow::~BoxRewardedVideoWindow() { Unsubscribe(); }

void BoxRewardedVideoWindow::Awake() {
  ArvBaseWindow::Awake();
  descriptionButton->onClick = [this] {
    const auto* d = _steppedContainerClientItem != nullptr ? _steppedContainerClientItem->steppedContainerItemDescription
                                                           : nullptr;
    if (d != nullptr) DescriptionAlert(d->Description().value_or(std::string()));
  };
  closeButton->onClick = [this] { OnCloseClick(); };
}

void BoxRewardedVideoWindow::OnRetain() {
  ArvBaseWindow::OnRetain();
  HelperExtension::SetText(listTitleLabel, HelperExtension::Localize("window/container_content_list_header"));
  HelperExtension::SetText(boxRewardedVideoDescriptionLabel,
                           HelperExtension::Localize("window/box_rewarded_video_description"));
}

void BoxRewardedVideoWindow::Init(const ArvMeta::Inventory::SteppedContainerClientItem& container) {
  _steppedContainerClientItem = &container;
}

const Yal::ContainersPackDescription* BoxRewardedVideoWindow::GetContainerDescription() {
  const ArvMeta::PlayerInventory* inventory = BoxInventory();
  const auto* building = inventory != nullptr ? inventory->ContainersBuildingItem : nullptr;
  return building != nullptr ? ContainersExtensions::TryGetContainersPackDescription(*building, 3) : nullptr;
}

void BoxRewardedVideoWindow::SetContainer(const ArvMeta::Inventory::SteppedContainerClientItem& container) {
  _steppedContainerClientItem = &container;
  boxRewardedVideoLayout->Init(container);
  if (topPanel != nullptr) {
    HelperExtension::SetText(topPanel->headerLabel, ArvMeta::ItemsExtensions::GetLocalizedName(container.DescId));
  }
  const Yal::ContainersPackDescription* pack = GetContainerDescription();
  if (pack != nullptr) {
    FakeDropEquipment(*pack, _scrollItemsList);
  } else {
    _scrollItemsList.clear();
  }
  scroll->items = _scrollItemsList;
  scroll->scroll->RefillCells(0, true);
  const auto* d = container.steppedContainerItemDescription;
  const bool hasDescription = d != nullptr && d->Description().has_value() && !d->Description()->empty();
  descriptionButton->SetVisible(hasDescription);
}

void BoxRewardedVideoWindow::OnShow() {
  ArvBaseWindow::OnShow();
  Unsubscribe();
  mInventory = BoxInventory();
  if (mInventory == nullptr) return;
  mUpdates = mInventory->ItemWasUpdated.Add([this](const ArvMeta::Inventory::Item* o, const ArvMeta::Inventory::Item* n) {
    if (_steppedContainerClientItem == nullptr || o == nullptr || o->ItemId != _steppedContainerClientItem->ItemId) return;
    const auto* fresh = dynamic_cast<const ArvMeta::Inventory::SteppedContainerClientItem*>(n);
    if (fresh != nullptr) {
      SetContainer(*fresh);
      return;
    }
    // The box is gone (opened and taken away): nothing is left to show.
    boxRewardedVideoLayout->OnWindowRelease();
    _steppedContainerClientItem = nullptr;
    if (ArvWindowManager* m = ArvWindowManager::Instance()) m->Close(WindowList::BoxRewardedVideo, false);
  });
  // The inventory's own box: the one held may have been replaced since Init.
  const ArvMeta::Inventory::SteppedContainerClientItem* now = mInventory->RewardedVideoSteppedContainerItem;
  if (now != nullptr) {
    SetContainer(*now);
  } else {
    _steppedContainerClientItem = nullptr;
  }
}

void BoxRewardedVideoWindow::Unsubscribe() {
  if (mInventory != nullptr && mUpdates != 0) mInventory->ItemWasUpdated.Remove(mUpdates);
  mUpdates = 0;
  mInventory = nullptr;
}

void BoxRewardedVideoWindow::OnHide() {
  Unsubscribe();
  ArvBaseWindow::OnHide();
}

void BoxRewardedVideoWindow::OnRelease() {
  _steppedContainerClientItem = nullptr;
  _scrollItemsList.clear();
  scroll->items.clear();
  scroll->scroll->ClearCells();
  ArvBaseWindow::OnRelease();
}

// ---- BoxScrollItem

BoxScrollItem::BoxScrollItem(UIElement& content, const std::string& name, ArvBaseWindow& window)
    : ArvAbstractScrollItem(content, name, Vec2{760.0f, 460.0f}) {
  UIElement& cell = RectTransform();
  boxLayoutCanvasGroup = &cell.AddChild("box");
  boxLayoutCanvasGroup->SetStretch();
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

BoxScrollItem::~BoxScrollItem() { UIUpdater::Remove(this); }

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
    UIUpdater::Remove(this);
    return;
  }
  HelperExtension::SetVisible(*boxLayoutCanvasGroup, true);
  HelperExtension::SetVisible(*rewardedVideoCanvasGroup, false);
  boxLayout->SetContainerPack(&building, &pack);
  if (boxLayout->NeedToUpdate()) {
    UIUpdater::Add(this);
  } else {
    UIUpdater::Remove(this);
  }
}

void BoxScrollItem::UIUpdate() { boxLayout->UpdateTimer(); }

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
    w->Init(*inventory->RewardedVideoSteppedContainerItem);
    m->ProcessOpen(w);
    return;
  }
  auto* content = dynamic_cast<BoxContentWindow*>(m->SearchWindow(WindowList::BoxContent));
  if (content == nullptr) content = dynamic_cast<BoxContentWindow*>(m->Open(WindowList::BoxContent));
  if (content != nullptr) content->Init(building, *pack);
}

void BoxScrollItem::OnRetain() {
  ArvAbstractScrollItem::OnRetain();
  boxLayout->OnWindowRetain();
  boxRewardedVideoLayout->OnWindowRetain();
}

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
    if (mProvider.Data().empty() && !_containersPackDescriptions.empty()) scroll->RefillCells(0, false);
  }
}

BoxScrollItem* BoxesWindow::GetScrollItem(int32_t packId) {
  for (BoxScrollItem* item : mProvider.Data()) {
    if (item->packId == packId) return item;
  }
  return nullptr;
}

void BoxesWindow::Refresh(BoxScrollItem& item, int32_t index) {
  const ArvMeta::PlayerInventory* inventory = BoxInventory();
  const auto* building = inventory != nullptr ? inventory->ContainersBuildingItem : nullptr;
  if (building == nullptr || index < 0 || size_t(index) >= _containersPackDescriptions.size()) return;
  item.Init(*building, *_containersPackDescriptions[size_t(index)]);
}

void BoxesWindow::OnShow() {
  ArvBaseWindow::OnShow();
  Unsubscribe();
  mInventory = BoxInventory();
  if (mInventory != nullptr) {
    mUpdates = mInventory->ItemWasUpdated.Add([this](const ArvMeta::Inventory::Item* o, const ArvMeta::Inventory::Item* n) {
      // A removed box counts too: its entry must let go of it.
      const ArvMeta::Inventory::Item* item = n != nullptr ? n : o;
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

BoxContentWindow::~BoxContentWindow() {
  UIUpdater::Remove(this);
  Unsubscribe();
}

void BoxContentWindow::Awake() {
  ArvBaseWindow::Awake();
  countInfoButton->onClick = [this] {
    if (_containersPackDescription != nullptr) ContainersExtensions::TryShowWhereToFind(*_containersPackDescription);
  };
  timerInfoButton->onClick = [] {
    const Yal::ItemsDescriptions* items = BoxItems();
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

bool BoxContentWindow::Init(const ArvMeta::Inventory::ContainersBuildingItem* building,
                            const Yal::ContainersPackDescription& pack) {
  _containersBuildingItem = building;
  _containersPackDescription = &pack;
  boxLayout->SetContainerPack(building, &pack);
  if (boxLayout->NeedToUpdate()) {
    UIUpdater::Add(this);
  } else {
    UIUpdater::Remove(this);
  }
  if (topPanel != nullptr) HelperExtension::SetText(topPanel->headerLabel, HelperExtension::Localize(pack.Name()));
  const bool complete = FakeDropEquipment(pack, grid->items);
  grid->scroll->RefillCells(0, false);
  const std::optional<std::string> description = pack.Description();
  descriptionButton->SetVisible(description.has_value() && !description->empty());
  return complete;
}

void BoxContentWindow::UIUpdate() { boxLayout->UpdateTimer(); }

void BoxContentWindow::OnShow() {
  ArvBaseWindow::OnShow();
  Unsubscribe();
  mInventory = BoxInventory();
  if (mInventory == nullptr) return;
  mUpdates = mInventory->ItemWasUpdated.Add([this](const ArvMeta::Inventory::Item* o, const ArvMeta::Inventory::Item* n) {
    if (_containersBuildingItem == nullptr || o == nullptr || o->ItemId != _containersBuildingItem->ItemId) return;
    const auto* building = dynamic_cast<const ArvMeta::Inventory::ContainersBuildingItem*>(n);
    if (_containersPackDescription != nullptr) {
      Init(building, *_containersPackDescription);
    } else {
      _containersBuildingItem = building;
    }
  });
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

// ---- OpenBoxWindow

OpenBoxWindow::OpenBoxWindow() : ArvBaseWindow("OpenBoxWindow") {
  root().SetStretch();
  root().hasImage = true;
  root().color = Platform::Render::Color{0, 0, 0, 160};
  root().raycastTarget = true;
  boxImage = &UITemplates::Image(root(), "box", Vec2{0.5f, 0.5f}, Vec2{400.0f, 400.0f}, UIColors::white);
  // The opening: the box grows while the show state runs; its end closes the window.
  AnimationMachine::State s;
  s.stateTag = AnimationMachineStateTag::OnShow;
  s.duration = OPEN_SECONDS;
  AnimationMachine::Track t;
  t.preset = &UITemplates::PopupShowPreset();
  s.tracks.push_back(t);
  AnimationMachine::Binding b;
  b.Set(boxImage, AnimationMachine::Binding::Type::RectTransform);
  s.bindings.push_back(b);
  Machine().states.push_back(std::move(s));
  mFinished = Machine().OnStateFinished.Add([this](int32_t tag) {
    if (tag == AnimationMachineStateTag::OnShow && !isClosing()) OnCloseClick();
  });
}

OpenBoxWindow* OpenBoxWindow::OpenWith(int32_t windowId, const std::string& image,
                                       const Shared::ArvMeta::ItemsDropData& drop) {
  ArvWindowManager* m = ArvWindowManager::Instance();
  if (m == nullptr) {
    ArvMeta::ItemWithCountExtensions::ShowRewards(&drop, {});
    return nullptr;
  }
  auto* w = m->SearchWindow<OpenBoxWindow>(windowId);
  if (w == nullptr) w = m->Open<OpenBoxWindow>(windowId);
  if (w == nullptr) {
    // No window to animate in: the drop still shows.
    Shared::Log::e("Window {0} ({1}) cannot be opened", windowId, std::string(WindowList::NameOf(windowId)));
    ArvMeta::ItemWithCountExtensions::ShowRewards(&drop, {});
    return nullptr;
  }
  w->_dropData = std::make_unique<Shared::ArvMeta::ItemsDropData>(drop.Items, drop.ReplacedItems);
  WindowResourceHelperExtensions::LoadSprite(*w->boxImage, image);
  return w;
}

OpenBoxWindow* OpenBoxWindow::Show(const ArvMeta::Inventory::ContainersBuildingItem& building,
                                   const Yal::ContainersPackDescription& pack, const Shared::ArvMeta::ItemsDropData& drop,
                                   int32_t windowId) {
  OpenBoxWindow* w = OpenWith(windowId, pack.Icon(), drop);
  if (w != nullptr) {
    w->_containersBuildingItem = &building;
    w->_containersPackDescription = &pack;
  }
  return w;
}

OpenBoxWindow* OpenBoxWindow::Show(const std::string& boxImagePath, const Shared::ArvMeta::ItemsDropData& drop,
                                   int32_t windowId) {
  OpenBoxWindow* w = OpenWith(windowId, boxImagePath, drop);
  if (w != nullptr) {
    w->_containersBuildingItem = nullptr;
    w->_containersPackDescription = nullptr;
  }
  return w;
}

void OpenBoxWindow::OnHide() {
  WindowResourceHelperExtensions::CancelLoading(*boxImage);
  std::unique_ptr<Shared::ArvMeta::ItemsDropData> drop = std::move(_dropData);
  const auto* building = _containersBuildingItem;
  const auto* pack = _containersPackDescription;
  ArvBaseWindow::OnHide();
  if (drop == nullptr) return;
  if (pack != nullptr && building != nullptr && !ContainersExtensions::IsRewardedVideo(pack)) {
    ArvMeta::ItemWithCountExtensions::ShowRewards(*drop, *building, *pack, {});
  } else {
    ArvMeta::ItemWithCountExtensions::ShowRewards(drop.get(), {});
  }
}

void OpenBoxWindow::OnRelease() {
  _containersBuildingItem = nullptr;
  _containersPackDescription = nullptr;
  ArvBaseWindow::OnRelease();
}

// ---- BoxRewardsWindow

BoxRewardsWindow::BoxRewardsWindow() : RewardsWindow("BoxRewardsWindow") {
  boxLayout = &Own<BoxLayout>(*this, root(), "layout", Vec2{0.5f, 0.2f});
}

void BoxRewardsWindow::SetContainersPack(const ArvMeta::Inventory::ContainersBuildingItem& building,
                                         const Yal::ContainersPackDescription& pack,
                                         const std::vector<Shared::ArvMeta::ItemIdWithCount>& rewards,
                                         std::function<void()> onFinish) {
  _containersPackDescription = &pack;
  boxLayout->SetContainerPack(&building, &pack);
  if (topPanel != nullptr) HelperExtension::SetText(topPanel->headerLabel, HelperExtension::Localize(pack.Name()));
  Init(rewards, std::move(onFinish));
}

void BoxRewardsWindow::OnShow() {
  RewardsWindow::OnShow();
  onSubmit->SetCaption(HelperExtension::Localize("button/close"));
}

void BoxRewardsWindow::OnHide() {
  _containersPackDescription = nullptr;
  RewardsWindow::OnHide();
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
  mGuaranteed = std::make_unique<RewardElement>(*guaranteedGroup, "reward");
  mGuaranteed->RectTransform().SetFixed(Vec2{0.5f, 0.5f}, RewardElement::SIZE);
  guaranteedItemRewardElement = mGuaranteed.get();
  grid = &Own<ContentGrid>(*this, root(), Vec2{0.68f, 0.5f}, Vec2{600.0f, 760.0f});
  descriptionButton = &UITemplates::Button(*this, root(), "description", Vec2{0.1f, 0.92f}, UIColors::white);
  buyButton = &PriceDialogs::Button(*this, root(), "buy", Vec2{0.4f, 0.92f}, UIColors::buttonGreen);
  closeButton = &UITemplates::Button(*this, root(), "close", Vec2{0.93f, 0.06f}, UIColors::buttonGreen);
}

ItemContentWindow::~ItemContentWindow() {
  if (mGuaranteedRetained) mGuaranteed->OnRelease();
}

void ItemContentWindow::Awake() {
  ArvBaseWindow::Awake();
  descriptionButton->onClick = [this] { OnDescriptionClick(); };
  buyButton->onClick = [this] { OnBuyClick(); };
  closeButton->onClick = [this] { OnCloseClick(); };
}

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
  if (view != nullptr) ArvMeta::ItemWithCountNanoPoolObject::Release(view);
}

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
    if (d == nullptr) {
      Shared::Log::e("ItemContentWindow: item {0} is not in the item database", id);
      continue;
    }
    grid->items.push_back(d);
  }
  descriptionButton->SetVisible(!descriptionTextKey.empty());
  HelperExtension::SetVisible(*guaranteedGroup, guaranteed != nullptr);
  if (guaranteed != nullptr) {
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

void ItemContentWindow::OnBuyClick() {
  const Yal::StoreItemDescription* store =
      _shelfItemDescription != nullptr ? StoreExtensions::GetStoreItemDescription(*_shelfItemDescription) : nullptr;
  if (store == nullptr) return;
  StoreExtensions::TryPurchase(
      *store, 1, [this](const Shared::ArvMeta::ItemsDropData& drop) { OnPurchaseWithAdditionals(drop); },
      [](const NewProtocol::IRequestFail* fail) { ArvMeta::ItemsExtensions::OnErrorResponse(fail); });
}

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
