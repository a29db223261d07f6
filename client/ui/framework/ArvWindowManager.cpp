/*
 * Keeps the stack of open windows over one canvas, with a pool of windows for each id. Open takes
 * a window from its pool, pushes it, shows it, tells the receivers and restacks; Close takes it
 * off the list and hides it, and ProcessClose hands it back to the pool and restacks.
 * ProcessWindowStack hides what lies under a fullscreen window, and UpdateZ copies the list order
 * into the sorting order. Window code run on the way may open, close or clear, so CallScope counts
 * the calls in progress and a cleared manager is destroyed only once none is left.
 */
#include "client/ui/framework/ArvWindowManager.h"

#include <algorithm>
#include <cmath>

#include "client/app/hooks/Texts.h"
#include "client/ui/framework/CustomEventSystem.h"
#include "client/ui/framework/HelperExtension.h"
#include "log/Log.h"

namespace Client::UI {

namespace {
std::unique_ptr<ArvWindowManager>& TheManager() {
  static std::unique_ptr<ArvWindowManager> manager;
  return manager;
}
// Cleared managers whose windows may still be on the stack.
std::vector<std::unique_ptr<ArvWindowManager>>& Retired() {
  static std::vector<std::unique_ptr<ArvWindowManager>> retired;
  return retired;
}
int32_t& CallDepth() {
  static int32_t depth = 0;
  return depth;
}
ArvWindowManager::CatalogueLoader& TheLoader() {
  static ArvWindowManager::CatalogueLoader loader;
  return loader;
}
// Before the first click every click passes.
float& LockTime() {
  static float lockTime = -1.0f;
  return lockTime;
}
}  // namespace

// Blends the width and height ratios in log space. With a width ratio of 2 and a height ratio of
// 1, a match of 0 gives 2, a match of 1 gives 1, and 0.5 gives 2 to the power 0.5, about 1.41.
float CanvasScaler::ScaleFactor() const {
  const float w = static_cast<float>(UIScreen::width());
  const float h = static_cast<float>(UIScreen::height());
  if (!(referenceResolution.x > 0.0f) || !(referenceResolution.y > 0.0f)) return 1.0f;
  const float logW = std::log2(w / referenceResolution.x);
  const float logH = std::log2(h / referenceResolution.y);
  return std::exp2(logW + (logH - logW) * matchWidthOrHeight);
}

void ArvWindowManager::SetCatalogueLoader(CatalogueLoader loader) { TheLoader() = std::move(loader); }

ArvWindowManager* ArvWindowManager::Instance() { return TheManager().get(); }

void ArvWindowManager::Create() {
  if (TheManager()) return;
  std::unique_ptr<ArvWindowSettings> settings = TheLoader() ? TheLoader()(bundlePath) : nullptr;
  if (!settings) {
    Shared::Log::e("ArvWindowManager.Create: no window catalogue at '{0}'", bundlePath);
    return;
  }
  Create(std::move(settings));
}

void ArvWindowManager::Create(std::unique_ptr<ArvWindowSettings> settings) {
  if (TheManager() || !settings) return;
  CustomEventSystem::Create();
  TheManager().reset(new ArvWindowManager(std::move(settings)));
}

ArvWindowManager::ArvWindowManager(std::unique_ptr<ArvWindowSettings> settings) : mSettings(std::move(settings)) {
  mCanvas = std::make_unique<UIElement>("ArvWindows");
  mCanvas->hasCanvas = true;
  mCanvas->AddCanvasGroup();
  mStretch = &mCanvas->AddChild("Stretch");
  mSafe = &mCanvas->AddChild("Safe");
  mSettings->Initialize();
  UpdateCanvasScaler(mCanvasScaler);
  // Must follow UpdateCanvasScaler, whose match value decides the factor that FitCanvas divides
  // by.
  FitCanvas();
  UIUpdater::Add(this);
  // A new language: every open window's texts show in it at once.
  mLanguageSubscription = Client::Hooks::LanguageChanged().Add([this] { RefreshTexts(); });
}

ArvWindowManager::~ArvWindowManager() {
  Client::Hooks::LanguageChanged().Remove(mLanguageSubscription);
  UIUpdater::Remove(this);
  // Windows point at the root's rectangles: they go first.
  mOpenedWindows.clear();
  mPoolHolder.clear();
}

void ArvWindowManager::RefreshTexts() {
  CallScope scope;
  // A window's refresh may open or close others: the list as it was.
  const std::vector<ArvBaseWindow*> open = mOpenedWindows;
  for (ArvBaseWindow* w : open) {
    if (std::find(mOpenedWindows.begin(), mOpenedWindows.end(), w) != mOpenedWindows.end()) w->RefreshTexts();
  }
}

ArvWindowManager::CallScope::CallScope() { ++CallDepth(); }
ArvWindowManager::CallScope::~CallScope() { --CallDepth(); }

void ArvWindowManager::Clear() {
  if (std::unique_ptr<ArvWindowManager> gone = std::move(TheManager())) {
    // No longer the instance before any window closes: a release action
    // that clears again (a reconnect) or opens a window finds none.
    gone->OnWindowStackChange.Clear();
    gone->mEventRecievers.clear();
    gone->CloseAll(true);
    Retired().push_back(std::move(gone));
    // An animation count above zero may have switched the input off, and the manager that would
    // switch it back is gone.
    CustomEventSystem::SetInput(true);
  }
  DestroyRetired();
}

size_t ArvWindowManager::RetiredCount() { return Retired().size(); }

void ArvWindowManager::DestroyRetired() {
  if (Retired().empty()) return;
  // A window whose close cleared the manager returns into its own code
  // (and a frame's machine or routine into theirs): they go afterwards.
  if (CallDepth() > 0 || UITime::InFrame()) {
    UITime::SetFrameEnd(&ArvWindowManager::DestroyRetired);
    return;
  }
  // Moved to a local first, so a nested call during the destruction finds the list empty.
  std::vector<std::unique_ptr<ArvWindowManager>> gone = std::move(Retired());
  Retired().clear();
  // Latest first, the reverse of their making.
  while (!gone.empty()) gone.pop_back();
}

// Returns true for a click to be dropped. A click passed at time 10 locks until 10 +
// CLICK_LOCK_TIME; a dropped one doesn't extend the lock, so steady tapping still gets through.
bool ArvWindowManager::ClickLock() {
  const float now = UITime::realtimeSinceStartup();
  if (now > LockTime()) {
    LockTime() = now + CLICK_LOCK_TIME;
    return false;
  }
  return true;
}

void ArvWindowManager::ResetClickLock() { LockTime() = -1.0f; }

void ArvWindowManager::UpdateCanvasScaler(CanvasScaler& scaler) {
  const float aspect = static_cast<float>(UIScreen::width()) / static_cast<float>(UIScreen::height());
  // 1 follows the height on screens wider than maxAspectRatio, 0 follows the width on the others.
  scaler.matchWidthOrHeight = aspect > maxAspectRatio ? 1.0f : 0.0f;
}

void ArvWindowManager::FitCanvas() {
  const float k = mCanvasScaler.ScaleFactor();
  mCanvas->rootRect = Rect{0.0f, 0.0f, static_cast<float>(UIScreen::width()) / k,
                           static_cast<float>(UIScreen::height()) / k};
}

void ArvWindowManager::UIUpdate() {
  FitCanvas();
  const Rect safe = UIScreen::safeArea();
  const ScreenOrientation orientation = UIScreen::orientation();
  if (safe == mLastSafeArea && orientation == mLastOrientation) return;
  const float w = static_cast<float>(UIScreen::width());
  if (w > 0.0f) {
    // Anchors are fractions of the screen width: a safe area at x 100 and 1800 wide on a 2000
    // pixel screen gives 0.05 and 0.95.
    mSafe->anchorMin = Vec2{safe.x / w, 0.0f};
    mSafe->anchorMax = Vec2{(safe.x + safe.w) / w, 1.0f};
    mSafe->sizeDelta = Vec2{};
    mSafe->anchoredPosition = Vec2{};
  }
  mLastSafeArea = safe;
  mLastOrientation = orientation;
}

// Takes a window without opening it, so a caller can set it up before ProcessOpen. The result is
// null for an id the catalogue lacks or when the pool yields no window.
ArvBaseWindow* ArvWindowManager::Get(int32_t id) {
  const ArvWindowSettings::Entry* entry = mSettings->Find(id);
  if (entry == nullptr) return nullptr;
  auto& pool = mPoolHolder[id];
  if (!pool) pool = std::make_unique<MicroPool<ArvBaseWindow>>(entry->windowTemplate);
  ArvBaseWindow* w = pool->GetObject();
  if (w == nullptr) return nullptr;
  // ReturnToPool and ProcessClose find the pool through these settings, so they are in place
  // before the window is handed out.
  w->settings = entry;
  w->windowManager = this;
  UIElement* parent = entry->useSafeArea ? mSafe : mStretch;
  if (w->root().parent() != parent) w->root().SetLayoutParent(parent);
  w->root().overrideSorting = true;
  return w;
}

void ArvWindowManager::ReturnToPool(ArvBaseWindow* window) {
  if (window == nullptr || window->settings == nullptr) return;
  auto it = mPoolHolder.find(window->settings->id);
  if (it != mPoolHolder.end()) it->second->Return(window);
}

ArvBaseWindow* ArvWindowManager::Open(int32_t id) {
  ArvBaseWindow* w = Get(id);
  if (w != nullptr) ProcessOpen(w);
  return w;
}

void ArvWindowManager::ProcessOpen(ArvBaseWindow* window) {
  if (window == nullptr) return;
  CallScope scope;
  window->OnRetain();
  // On the list before OnShow, so code run there already finds the window through IsOpened.
  mOpenedWindows.push_back(window);
  window->OnShow();
  ProcessEvent(true);
  UpdateZ();
  ProcessWindowStack();
  OnWindowStackChange.Invoke(window, true);
}

void ArvWindowManager::Close(ArvBaseWindow* window, bool force) {
  CallScope scope;
  auto it = std::find(mOpenedWindows.begin(), mOpenedWindows.end(), window);
  if (it == mOpenedWindows.end()) return;
  // Off the list before Hide, so a nested Close of the same window stops at the lookup above. The
  // pool gets the window back only in ProcessClose.
  mOpenedWindows.erase(it);
  ProcessEvent(false);
  window->Hide(true, force);
  OnWindowStackChange.Invoke(window, false);
}

void ArvWindowManager::Close(int32_t id, bool force) {
  if (ArvBaseWindow* w = SearchWindow(id)) Close(w, force);
}

void ArvWindowManager::ProcessClose(ArvBaseWindow* window) {
  CallScope scope;
  auto it = mPoolHolder.find(window->settings->id);
  if (it == mPoolHolder.end()) return;
  // Released once: a second report of the same close finds it free.
  if (it->second->IsFree(window)) return;
  it->second->Release(window);
  ProcessWindowStack();
  UpdateZ();
}

void ArvWindowManager::ProcessWindowStack() {
  if (mOpenedWindows.empty()) return;
  // Walks a copy, as Hide and OnShow may change the list. The buffer is shared: a nested pass
  // refills and clears it, and the check in the loop then ends this pass.
  mProcessStackBackup.assign(mOpenedWindows.begin(), mOpenedWindows.end());
  bool covered = false;
  for (size_t i = mProcessStackBackup.size(); i-- > 0;) {
    if (mProcessStackBackup.empty() || i >= mProcessStackBackup.size()) break;
    ArvBaseWindow* w = mProcessStackBackup[i];
    if (covered) {
      // The first argument is false where Close passes true: the window stays on the list and is
      // shown again by a later pass once nothing covers it. With A, fullscreen B and popup C from
      // the bottom up, C and B are shown and A is hidden.
      if (w->IsShown()) w->Hide(false, true);
    } else {
      if (!w->IsShown()) w->OnShow();
      covered = w->settings != nullptr && w->settings->isFullscreen;
    }
  }
  mProcessStackBackup.clear();
}

void ArvWindowManager::UpdateZ() {
  for (size_t i = 0; i < mOpenedWindows.size(); ++i) mOpenedWindows[i]->root().sortingOrder = static_cast<int32_t>(i);
}

void ArvWindowManager::ProcessEvent(bool add) {
  mIsEventRecieversListBusy = true;
  // Receivers added during the pass are told from the next one on.
  const size_t n = mEventRecievers.size();
  for (size_t i = 0; i < n && i < mEventRecievers.size(); ++i) {
    if (add) {
      mEventRecievers[i]->OnWindowAdd();
    } else {
      mEventRecievers[i]->OnWindowRemove();
    }
  }
  mIsEventRecieversListBusy = false;
}

// Goes from the bottom up, reading the front anew each time because a close may change the list.
// Close erases before it hides, so each turn makes progress.
void ArvWindowManager::CloseAll(bool force) {
  CallScope scope;
  while (!mOpenedWindows.empty()) Close(mOpenedWindows.front(), force);
}

void ArvWindowManager::CloseAllFullScreenWindows() {
  CallScope scope;
  while (ArvBaseWindow* w = FindTopWindow(true)) Close(w, true);
}

bool ArvWindowManager::IsOpened(int32_t id) const { return SearchWindow(id) != nullptr; }

// With several windows of one id open this finds the lowest, and that is the one Close closes by
// id.
ArvBaseWindow* ArvWindowManager::SearchWindow(int32_t id) const {
  for (ArvBaseWindow* w : mOpenedWindows) {
    if (w->settings != nullptr && w->settings->id == id) return w;
  }
  return nullptr;
}

// The flag must match exactly: false finds the top window that isn't fullscreen, even one lying
// under a fullscreen window.
ArvBaseWindow* ArvWindowManager::FindTopWindow(bool fullscreen) const {
  for (size_t i = mOpenedWindows.size(); i-- > 0;) {
    ArvBaseWindow* w = mOpenedWindows[i];
    if (w->settings != nullptr && w->settings->isFullscreen == fullscreen) return w;
  }
  return nullptr;
}

ArvBaseWindow* ArvWindowManager::TryGetTopWindow() const {
  return mOpenedWindows.empty() ? nullptr : mOpenedWindows.back();
}

int32_t ArvWindowManager::GetWindowIndex(const ArvBaseWindow* window) const {
  for (size_t i = 0; i < mOpenedWindows.size(); ++i) {
    if (mOpenedWindows[i] == window) return static_cast<int32_t>(i);
  }
  return -1;
}

void ArvWindowManager::SwapIndex(int32_t from, int32_t to) {
  const int32_t n = TotalWindows();
  if (from == to || from < 0 || from >= n || n <= 0) return;
  to = std::clamp(to, 0, n);
  ArvBaseWindow* w = mOpenedWindows[static_cast<size_t>(from)];
  mOpenedWindows.erase(mOpenedWindows.begin() + from);
  // The target is a slot in the list before the removal, so a move upwards loses one. In [A, B,
  // C], 0 to 2 gives [B, A, C], 0 to 3 gives [B, C, A], and 0 to 1 changes nothing.
  const int32_t at = from < to ? to - 1 : to;
  mOpenedWindows.insert(mOpenedWindows.begin() + at, w);
  // Drawn and hit in the stack's new order at once: a window moved under a
  // popup must not stay drawn over it until the next open.
  UpdateZ();
}

int32_t ArvWindowManager::FullscreenWindows() const {
  int32_t n = 0;
  for (ArvBaseWindow* w : mOpenedWindows) {
    if (w->settings != nullptr && w->settings->isFullscreen) ++n;
  }
  return n;
}

void ArvWindowManager::SetCurrentAnimationsCount(int32_t value) {
  // Floored at zero, so one decrement too many can't leave the input off.
  mCurrentAnimationsCount = value < 0 ? 0 : value;
  CustomEventSystem::SetInput(mCurrentAnimationsCount == 0);
}

// During a pass the call is logged but still carried out. A receiver registered twice is kept
// once.
void ArvWindowManager::RegisterReciever(IEventReciever* reciever) {
  if (mIsEventRecieversListBusy) {
    Shared::Log::e("ArvWindowManager.RegisterReciever({0}) Attempt to change eventRecievers list when event is processing!",
                   reciever != nullptr ? reciever->priority() : 0);
  }
  if (reciever == nullptr) return;
  if (std::find(mEventRecievers.begin(), mEventRecievers.end(), reciever) != mEventRecievers.end()) return;
  // Kept sorted by insertion (after equal priorities): no allocation once
  // the list has grown.
  const int32_t p = reciever->priority();
  // Lower priorities come first: into 1, 5, 5 a new 3 goes second and a new 5 last. A receiver's
  // priority must stay fixed while it is registered, or the search runs over an unsorted list.
  auto at = std::upper_bound(mEventRecievers.begin(), mEventRecievers.end(), p,
                             [](int32_t value, IEventReciever* r) { return value < r->priority(); });
  mEventRecievers.insert(at, reciever);
}

void ArvWindowManager::UnregisterReciever(IEventReciever* reciever) {
  if (mIsEventRecieversListBusy) {
    Shared::Log::e(
        "ArvWindowManager.UnregisterReciever({0}) Attempt to change eventRecievers list when event is processing!",
        reciever != nullptr ? reciever->priority() : 0);
  }
  mEventRecievers.erase(std::remove(mEventRecievers.begin(), mEventRecievers.end(), reciever), mEventRecievers.end());
}

void ArvWindowManager::HideUI() { mCanvas->canvasGroup.alpha = 0.0f; }
void ArvWindowManager::ShowUI() { mCanvas->canvasGroup.alpha = 1.0f; }

// Empty until something is assigned, so test it before the call: calling an empty std::function
// throws std::bad_function_call.
std::function<void()>& ArvWindowManager::QuitAction() {
  static std::function<void()> quit;
  return quit;
}

}  // namespace Client::UI
