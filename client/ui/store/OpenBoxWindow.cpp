/*
 * Plays a box opening and then hands over what the box held, and shows a box pack's rewards in a
 * window of their own. OpenWith finds or opens the animation window and stores the drop in it; the
 * end of the show animation closes the window, and hiding it is what calls ShowRewards. Where no
 * window can be had, the drop goes to ShowRewards at once. Buildings and packs are kept as plain
 * pointers, so they must stay alive until the window hides.
 */
#include "client/ui/store/BoxWindows.h"
#include "client/ui/store/BoxWindowsSupport.h"

namespace Client::UI {

using namespace BoxWindowsSupport;

// ---- OpenBoxWindow

OpenBoxWindow::OpenBoxWindow() : ArvBaseWindow("OpenBoxWindow") {
  root().SetStretch();
  root().hasImage = true;
  // Black at alpha 160 of 255, roughly 63 percent, so the screen behind stays visible but dimmed.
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
  // The tag check keeps other states from closing the window, and the isClosing check keeps a
  // close already under way from being started a second time.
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
  // A window already open under this id is reused, so its fields may still hold values from the
  // previous opening.
  auto* w = m->SearchWindow<OpenBoxWindow>(windowId);
  if (w == nullptr) w = m->Open<OpenBoxWindow>(windowId);
  if (w == nullptr) {
    // No window to animate in: the drop still shows.
    Shared::Log::e("Window {0} ({1}) cannot be opened", windowId, std::string(WindowList::NameOf(windowId)));
    ArvMeta::ItemWithCountExtensions::ShowRewards(&drop, {});
    return nullptr;
  }
  // The window owns its own ItemsDropData, since OnHide needs it long after the caller's reference
  // may be gone.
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
    // Cleared because a reused window may carry the last building and pack, which would send
    // OnHide to the wrong ShowRewards overload.
    w->_containersBuildingItem = nullptr;
    w->_containersPackDescription = nullptr;
  }
  return w;
}

void OpenBoxWindow::OnHide() {
  WindowResourceHelperExtensions::CancelLoading(*boxImage);
  // Moving the drop out makes a repeated hide find null and show nothing. The building and pack
  // are copied to locals too, so the choice below doesn't depend on what the base call does to the
  // fields.
  std::unique_ptr<Shared::ArvMeta::ItemsDropData> drop = std::move(_dropData);
  const auto* building = _containersBuildingItem;
  const auto* pack = _containersPackDescription;
  ArvBaseWindow::OnHide();
  if (drop == nullptr) return;
  // The pack form needs both pointers and a pack that isn't opened by rewarded video; otherwise
  // the drop is shown alone.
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
  // The pack is held by pointer and must outlive its display; OnHide lets go of it.
  _containersPackDescription = &pack;
  boxLayout->SetContainerPack(&building, &pack);
  if (topPanel != nullptr) HelperExtension::SetText(topPanel->headerLabel, HelperExtension::Localize(pack.Name()));
  Init(rewards, std::move(onFinish));
}

void BoxRewardsWindow::OnShow() {
  RewardsWindow::OnShow();
  // Set after the base OnShow so that this caption is the last one written.
  onSubmit->SetCaption(HelperExtension::Localize("button/close"));
}

void BoxRewardsWindow::OnHide() {
  _containersPackDescription = nullptr;
  RewardsWindow::OnHide();
}

}  // namespace Client::UI
