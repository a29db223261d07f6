/*
 * Runs two battle windows: a foldable list of side quests and a bar that shows how far the camera
 * has come along the level's rail. In the quest window UpdateQuestInfo finds or borrows a line by
 * quest id and fills in its text and state, while folding goes through _isShowed and ApplyState.
 * The map window measures the rail in Initialize and then registers for UI updates, in which it
 * turns the camera's position into a share of the total length. OnRelease returns the lines to
 * their pool in the one and clears the measurements and progress in the other, so that both can be
 * opened again.
 */
#include "client/ui/battle/IngameSideQuestsWindow.h"

#include <algorithm>
#include <cmath>

#include "client/ui/battle/WindowParts.h"
#include "client/ui/battle/BattleCamera.h"
#include "client/ui/battle/LevelDataStorage.h"
#include "client/ui/framework/ArvWindowResourceHelper.h"
#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/WindowLayouts.h"
#include "core/text/Utf16.h"

namespace Client::Battle::View {

using namespace Client::UI;
using Shared::Battle::Trusted::PVEQuestState;

namespace {
float Distance(Platform::Engine::Vector2 a, Platform::Engine::Vector2 b) {
  const float dx = a.x - b.x;
  const float dy = a.y - b.y;
  return std::sqrt(dx * dx + dy * dy);
}
// The width of a rectangle along the horizontal axis with its anchors as they are.
}  // namespace

// One element serves as both wrapper and canvas group, so the group has to be added before the
// item is used. The text or the icon may be missing from the layout, and the methods test for
// that.
IngameSideQuestsItem::IngameSideQuestsItem(UIElement& element) {
  wrapper = &element;
  canvasGroup = &element;
  questText = element.Find("text");
  iconImage = element.Find("icon");
}

void IngameSideQuestsItem::UpdateState(PVEQuestState newState) {
  const ItemState* s = newState == PVEQuestState::InProgress ? &progressItemState
                       : newState == PVEQuestState::Done     ? &doneItemState
                       : newState == PVEQuestState::Fail     ? &failItemState
                                                             : nullptr;
  // A state other than in progress, done or failed has no look of its own, so the line keeps the
  // one it has.
  if (s == nullptr) return;
  if (iconImage != nullptr) {
    if (ArvWindowResourceHelper* res = ArvWindowResourceHelper::Instance()) res->LoadSprite(*iconImage, s->iconSpritePath);
    HelperExtension::SetColorWithTest(*iconImage, s->iconColor);
  }
  if (questText != nullptr && questText->textColor != s->textColor) questText->textColor = s->textColor;
}

// Hides the text alone. The icon stays, so a folded panel still shows one icon for each quest.
void IngameSideQuestsItem::Show(bool isShown) {
  if (questText != nullptr) questText->activeSelf = isShown;
}

void IngameSideQuestsItem::UpdateQuestText(const Arv::StringBuilder& text) {
  CustomTextLabel label(questText);
  Arv::LabelArvStringBuilderExtensions::SetText(label, text);
}

// Undoes OnRelease: the line is visible and takes part in the layout again. Moving it to the end
// puts a reused line below the quests already listed, wherever it stood before.
void IngameSideQuestsItem::OnRetain() {
  HelperExtension::SetVisible(*canvasGroup, true);
  wrapper->ignoreLayout = false;
  wrapper->activeSelf = true;
  wrapper->SetAsLastSibling();
}

void IngameSideQuestsItem::OnRelease() {
  // Resets the look so that the next quest does not inherit a done or failed one. It comes before
  // the cancel below because UpdateState itself requests a sprite.
  UpdateState(PVEQuestState::InProgress);
  if (iconImage != nullptr) {
    if (ArvWindowResourceHelper* res = ArvWindowResourceHelper::Instance()) res->CancelLoading(*iconImage);
  }
  HelperExtension::SetVisible(*canvasGroup, false);
  wrapper->ignoreLayout = true;
  wrapper->activeSelf = false;
}

IngameSideQuestsWindow::IngameSideQuestsWindow() : BaseQuestWindow("IngameSideQuests") {
  WindowLayouts::LoadBuiltin();
  if (!WindowLayouts::Build("IngameSideQuests", *this)) return;
  UIElement& r = root();
  wrapper = WindowLayouts::Bind(r, "wrapper");
  itemsRoot = WindowLayouts::Bind(r, "wrapper/items");
  arrowIconTransform = WindowLayouts::Bind(r, "wrapper/button/arrow");
  if (UIElement* b = WindowLayouts::Bind(r, "wrapper/button")) button = &AddWidget<ArvButton>(*b);
}

IngameSideQuestsWindow::~IngameSideQuestsWindow() = default;

void IngameSideQuestsWindow::Awake() {
  BaseQuestWindow::Awake();
  // The factory makes a fresh line with a running number in its name, such as quest0 and then
  // quest1. The row must be built before the item is constructed, because the item looks up its
  // text and icon right away.
  _itemsPool = std::make_unique<MicroPool<IngameSideQuestsItem>>([this]() -> std::unique_ptr<IngameSideQuestsItem> {
    if (itemsRoot == nullptr) return nullptr;
    UIElement& line = itemsRoot->AddChild("quest" + std::to_string(mMade++));
    WindowLayouts::BuildRow("IngameSideQuests", "wrapper/items", line);
    line.AddCanvasGroup();
    return std::make_unique<IngameSideQuestsItem>(line);
  });
  if (button != nullptr) button->onClick = [this] { Toggle(); };
}

void IngameSideQuestsWindow::OnShow() {
  BaseQuestWindow::OnShow();
  ApplyState();
}

void IngameSideQuestsWindow::Toggle() {
  _isShowed = !_isShowed;
  ApplyState();
}

// Derives the whole appearance from _isShowed and changes no state of its own, so it can be called
// repeatedly, as OnShow and Toggle do.
void IngameSideQuestsWindow::ApplyState() {
  if (arrowIconTransform != nullptr) {
    arrowIconTransform->localScale = Vec2{_isShowed ? 1.0f : -1.0f, 1.0f};
    // A text arrow does not mirror: it points the way the tab moves the panel.
    if (arrowIconTransform->hasLabel) HelperExtension::SetText(arrowIconTransform, _isShowed ? "<" : ">");
  }
  for (auto& [id, line] : _items) line->Show(_isShowed);
  // The pair holds two widths, not a width and a height: x for the folded panel and y for the open
  // one.
  const float width = _isShowed ? sizes.y : sizes.x;
  if (itemsRoot != nullptr) WindowParts::SetWidth(*itemsRoot, width);
  // The tab sits at the panel's edge, folded or not.
  if (button != nullptr) button->element().anchoredPosition.x = itemsRoot != nullptr ? itemsRoot->anchoredPosition.x + width : width;
}

// The quest id is the key: the first report of an id borrows a line, and later reports rewrite
// that same line. If no pool or line is available the report is dropped.
void IngameSideQuestsWindow::UpdateQuestInfo(const Shared::Battle::Trusted::QuestInfo& info) {
  IngameSideQuestsItem* line = nullptr;
  auto it = _items.find(info.ID);
  if (it != _items.end()) {
    line = it->second;
  } else {
    if (!_itemsPool) return;
    line = _itemsPool->Retain();
    if (line == nullptr) return;
    // A new line must take on the panel's current fold state, or its text would show in a folded
    // panel.
    line->Show(_isShowed);
    _items[info.ID] = line;
    if (itemsRoot != nullptr) itemsRoot->RebuildLayout();
  }
  Arv::StringBuilder* text = Arv::StringBuildersPool::Retain();
  text->Append(HelperExtension::Localize(info.ProgressInfo));
  // Argument 0 is the current value and argument 1 the goal, so a term such as "{0}/{1}" with 3
  // and 10 reads "3/10". The text is handed to the line before the builder goes back to its pool.
  text->ReplaceArgument(info.CurrValue, 0);
  text->ReplaceArgument(info.MaxValue, 1);
  line->UpdateQuestText(*text);
  Arv::StringBuildersPool::Release(text);
  line->UpdateState(info.State);
}

IngameSideQuestsItem* IngameSideQuestsWindow::Line(int32_t questId) const {
  auto it = _items.find(questId);
  return it == _items.end() ? nullptr : it->second;
}

void IngameSideQuestsWindow::HightlightElement(std::function<void()>) {
  // Toggle flips the state, so the test keeps a second highlight from folding the panel again.
  // HightlightOffElement does the reverse.
  if (!_isShowed) Toggle();
}

void IngameSideQuestsWindow::HightlightOffElement() {
  if (_isShowed) Toggle();
}

void IngameSideQuestsWindow::OnRelease() {
  // Folding comes first, while _items still holds the lines, so their texts are hidden too. The
  // map is cleared after the release so that it keeps no pointers to lines the pool may hand out
  // again.
  if (_isShowed) Toggle();
  for (auto& [id, line] : _items) _itemsPool->Release(line);
  _items.clear();
  BaseQuestWindow::OnRelease();
}

// Returns a reference, so the reader can be replaced. The default one reports failure without a
// camera or outside the Player state, and the bar then keeps its last value.
IngameMapProgressWindow::CameraReader& IngameMapProgressWindow::CameraSource() {
  static CameraReader reader = [](CameraView& view) {
    SmartCamera* smart = CameraModule2::GetSmartCamera();
    const Client::CameraRecord* camera = CameraModule2::Camera();
    if (smart == nullptr || camera == nullptr) return false;
    if (CameraModule2::State() != CameraModule2::CameraState::Player) return false;
    view.railIndex = smart->currentRailIndex;
    view.position = Platform::Engine::Vector2(camera->Position.x, camera->Position.y);
    return true;
  };
  return reader;
}

IngameMapProgressWindow::IngameMapProgressWindow() : IngameUserInputWindow("IngameMapProgressWindow") {
  WindowLayouts::LoadBuiltin();
  if (!WindowLayouts::Build("IngameMapProgressWindow", *this)) return;
  if (UIElement* fill = WindowLayouts::Bind(root(), "bar/fill")) {
    progressBar = &Own<ArvProgressBarWidget>(fill);
    // Every step of the camera shows.
    progressBar->threshold = 0.0f;
    progressBar->SetProgressValue(0.0f);
  }
}

// Covers a window destroyed without OnRelease, so that the updater is not left with a pointer to
// it.
IngameMapProgressWindow::~IngameMapProgressWindow() { UIUpdater::Remove(this); }

void IngameMapProgressWindow::Initialize(IHUDWindowHost* hudModule,
                                         const Shared::Battle::Trusted::ManageWindowEvent& eventData) {
  IngameUserInputWindow::Initialize(hudModule, eventData);
  _levelDataStorage = hudModule != nullptr ? hudModule->LevelData() : nullptr;
  // Starts from zero so that a second Initialize does not add to the earlier rail.
  _totalDistance = 0.0f;
  _distances.clear();
  if (_levelDataStorage != nullptr) {
    const auto& rail = _levelDataStorage->cameraRailSegments;
    // Each entry is the length from the start to the end of that segment. Points (0,0), (3,4) and
    // (3,10) give 5 and 11, with 11 as the total. Writing i + 1 < size keeps an empty rail from
    // wrapping below zero.
    for (size_t i = 0; i + 1 < rail.size(); ++i) {
      _totalDistance += Distance(rail[i].pos, rail[i + 1].pos);
      _distances.push_back(_totalDistance);
    }
  }
  UIUpdater::Add(this);
}

void IngameMapProgressWindow::UIUpdate() {
  if (_hudModule == nullptr || !(_totalDistance > 0.0f) || _levelDataStorage == nullptr) return;
  CameraView camera;
  if (!CameraSource() || !CameraSource()(camera)) return;
  const auto& rail = _levelDataStorage->cameraRailSegments;
  if (rail.empty()) return;
  const int32_t last = static_cast<int32_t>(rail.size()) - 1;
  // The index can only grow, so a camera that moves back does not reopen an earlier segment.
  _currentIndex = std::max(_currentIndex, std::clamp(camera.railIndex, 0, last));
  // At the last point there is nothing ahead to measure against: the bar
  // keeps what it showed (a full rail has been shown as full on the way).
  if (_currentIndex >= last) return;
  const auto& p = rail[static_cast<size_t>(_currentIndex)].pos;
  const auto& q = rail[static_cast<size_t>(_currentIndex) + 1].pos;
  const float segment = Distance(p, q);
  float travelled = 0.0f;
  // Two rail points at the same place make a segment of length zero, which must not be divided by.
  if (segment > 0.0f) {
    // Progress within the segment is the straight distance from its start, capped at the segment's
    // length, so a camera away from the rail cannot count for more than the whole segment.
    const float f = std::clamp(Distance(camera.position, p) / segment, 0.0f, 1.0f);
    travelled = f * segment;
  }
  // Adds the segments already passed. With lengths 5 and 6, a camera 3 units into the second one
  // has travelled 5 + 3 = 8 of 11, about 0.73.
  if (_currentIndex > 0) travelled += _distances[static_cast<size_t>(_currentIndex) - 1];
  const float progress = travelled / _totalDistance;
  // Keeps the highest value reached, at most 1, so the bar does not run backwards. A result that
  // is not finite is ignored.
  if (std::isfinite(progress)) _progress = std::max(_progress, std::min(progress, 1.0f));
  if (progressBar != nullptr) progressBar->SetProgressValue(_progress);
}

void IngameMapProgressWindow::OnRelease() {
  IngameUserInputWindow::OnRelease();
  UIUpdater::Remove(this);
  _levelDataStorage = nullptr;
  _distances.clear();
  _totalDistance = 0.0f;
  // Index and progress are kept as maxima while the window runs, so without this reset the next
  // battle would begin with the last one's progress.
  _currentIndex = 0;
  _progress = 0.0f;
  if (progressBar != nullptr) progressBar->SetProgressValue(0.0f);
}

}  // namespace Client::Battle::View
