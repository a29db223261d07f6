#pragma once

// The one window manager: the UI root, the catalogue, a pool per window
// id and the stack of open windows (index 0 at the bottom). It keeps the
// draw order equal to the stack order, hides what lies under the topmost
// full-screen window, lets receivers keep themselves on top, fits the safe
// area, picks the canvas scaler's match from the aspect ratio, gates input
// while full-screen windows animate and throttles clicks for every control.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/ui/framework/ArvBaseWindow.h"
#include "client/ui/framework/ArvWindowSettings.h"
#include "client/ui/framework/MicroPool.h"
#include "client/ui/framework/UIElement.h"
#include "client/ui/framework/UIScreen.h"
#include "client/ui/framework/UITime.h"
#include "core/Event.h"

namespace Client::UI {

struct CanvasScaler {
  Vec2 referenceResolution{1920.0f, 1080.0f};
  // 0 scales by the reference width, 1 by the height.
  float matchWidthOrHeight = 0.0f;
  // Screen pixels per canvas unit.
  float ScaleFactor() const;
};

class ArvWindowManager final : public IUIUpdate {
 public:
  class IEventReciever {
   public:
    virtual ~IEventReciever() = default;
    virtual int32_t priority() const = 0;
    virtual void OnWindowAdd() = 0;
    virtual void OnWindowRemove() = 0;
  };

  static constexpr float maxAspectRatio = 16.0f / 9.0f;
  static constexpr const char* bundlePath = "Assets/_DATA/ArvWindows/Settings/ArvWindows";
  static constexpr float CLICK_LOCK_TIME = 0.15f;

  // What Create loads the catalogue through (the UI resources install it):
  // the catalogue at an asset path, or null.
  using CatalogueLoader = std::function<std::unique_ptr<ArvWindowSettings>(const std::string& path)>;
  static void SetCatalogueLoader(CatalogueLoader loader);

  static ArvWindowManager* Instance();
  static void Create();
  // A manager over a catalogue at hand (tests, tools).
  static void Create(std::unique_ptr<ArvWindowSettings> settings);
  // Tears the manager down: it is no longer the instance, then every
  // window is force-closed (release actions fire, finding no manager: a
  // second Clear or an Open from one does nothing, a Create makes the next
  // manager), then it is destroyed with its windows and pools. While
  // window code is on the stack (a manager call, a frame's machines and
  // routines) the destruction waits for it to end: the frame's end or the
  // next Clear outside both.
  static void Clear();
  // Managers cleared and not yet destroyed (0 outside window code).
  static size_t RetiredCount();
  static bool ClickLock();
  // The next click passes (a new clock, in tests).
  static void ResetClickLock();
  static void UpdateCanvasScaler(CanvasScaler& scaler);

  ArvBaseWindow* Open(int32_t id);
  ArvBaseWindow* Get(int32_t id);
  void ProcessOpen(ArvBaseWindow* window);
  void Close(ArvBaseWindow* window, bool force);
  void Close(int32_t id, bool force);
  void ProcessClose(ArvBaseWindow* window);
  void CloseAll(bool force);
  void CloseAllFullScreenWindows();
  bool IsOpened(int32_t id) const;
  ArvBaseWindow* SearchWindow(int32_t id) const;
  ArvBaseWindow* FindTopWindow(bool fullscreen) const;
  ArvBaseWindow* TryGetTopWindow() const;
  int32_t GetWindowIndex(const ArvBaseWindow* window) const;
  void SwapIndex(int32_t from, int32_t to);

  template <class T>
  T* Get(int32_t id) {
    ArvBaseWindow* w = Get(id);
    if (w == nullptr) return nullptr;
    T* typed = dynamic_cast<T*>(w);
    // Another type goes back to its pool rather than leaking out of it.
    if (typed == nullptr) ReturnToPool(w);
    return typed;
  }
  template <class T>
  T* Open(int32_t id) {
    T* w = Get<T>(id);
    if (w != nullptr) ProcessOpen(w);
    return w;
  }
  template <class T>
  T* SearchWindow(int32_t id) const {
    return dynamic_cast<T*>(SearchWindow(id));
  }
  template <class T>
  T* OpenExclusive(int32_t id) {
    if (ArvBaseWindow* open = SearchWindow(id)) return dynamic_cast<T*>(open);
    return Open<T>(id);
  }

  const std::vector<ArvBaseWindow*>& OpenedWindows() const { return mOpenedWindows; }
  int32_t TotalWindows() const { return static_cast<int32_t>(mOpenedWindows.size()); }
  int32_t FullscreenWindows() const;
  int32_t CurrentAnimationsCount() const { return mCurrentAnimationsCount; }
  void SetCurrentAnimationsCount(int32_t value);

  void RegisterReciever(IEventReciever* reciever);
  void UnregisterReciever(IEventReciever* reciever);
  const std::vector<IEventReciever*>& Recievers() const { return mEventRecievers; }

  void HideUI();
  void ShowUI();
  // The open windows' texts in the current language (on every language
  // change).
  void RefreshTexts();

  // The back key in the lobby: the walk from the top.
  void OnBackKey();
  // What quitting does (the quit dialog's submit).
  static std::function<void()>& QuitAction();

  Shared::Event<ArvBaseWindow*, bool> OnWindowStackChange;

  UIElement& rootCanvas() { return *mCanvas; }
  CanvasGroup& canvasGroup() { return mCanvas->canvasGroup; }
  CanvasScaler& canvasScaler() { return mCanvasScaler; }
  UIElement& stretchRectTransform() { return *mStretch; }
  UIElement& safeRectTransform() { return *mSafe; }
  const ArvWindowSettings& settings() const { return *mSettings; }
  // Lays the root out for the current screen (done each frame).
  void FitCanvas();
  // The safe-area fit of every frame.
  void UIUpdate() override;

  ~ArvWindowManager() override;

 private:
  // Marks a manager call that may run window code (hides, releases and
  // their result actions): a Clear inside it only retires the manager.
  class CallScope {
   public:
    CallScope();
    ~CallScope();
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;
  };
  // Destroys the retired managers when no window code is on the stack.
  static void DestroyRetired();

  explicit ArvWindowManager(std::unique_ptr<ArvWindowSettings> settings);
  void ProcessWindowStack();
  void UpdateZ();
  void ProcessEvent(bool add);
  void ReturnToPool(ArvBaseWindow* window);

  int32_t mCurrentAnimationsCount = 0;
  std::vector<IEventReciever*> mEventRecievers;
  bool mIsEventRecieversListBusy = false;
  std::unique_ptr<UIElement> mCanvas;
  UIElement* mStretch = nullptr;
  UIElement* mSafe = nullptr;
  CanvasScaler mCanvasScaler;
  std::unique_ptr<ArvWindowSettings> mSettings;
  std::map<int32_t, std::unique_ptr<MicroPool<ArvBaseWindow>>> mPoolHolder;
  std::vector<ArvBaseWindow*> mOpenedWindows;
  ScreenOrientation mLastOrientation = ScreenOrientation::LandscapeLeft;
  Rect mLastSafeArea{-1.0f, -1.0f, -1.0f, -1.0f};
  std::vector<ArvBaseWindow*> mProcessStackBackup;
  Shared::Event<>::Subscription mLanguageSubscription = 0;
};

}  // namespace Client::UI
