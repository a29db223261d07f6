#pragma once

// The boot loading screen (a scene object of its own, shown before any
// window can exist: bundle progress, version lines and a one-button alert)
// and the battle loading window (progress, a warning and the version
// lines, kept above ordinary windows).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "client/app/resources/AssetBundlesManager.h"
#include "client/ui/framework/ArvBaseWindow.h"
#include "client/ui/framework/ArvButton.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/UITime.h"
#include "client/ui/framework/ValueWidgets.h"

namespace Client::UI {

struct VersionInfo {
  std::string importantResourceHash;
  std::string resourceVersion;
  int64_t playerId = 0;
  std::string buildVersion;
};

// "hash {h}\n{resource version}\nid {id}\nv.{build}", each part only when known.
std::string FormatVersionLines(const VersionInfo& info);

class FakeLoadingWindow final : public IUIUpdate {
 public:
  static constexpr uint64_t REMOTE_DIVISOR_BYTES = 1048576;
  FakeLoadingWindow();
  ~FakeLoadingWindow() override;

  // What the screen reads each frame (the application core installs them).
  std::function<bool(Client::Resources::BundlesLoadingProgress&)> progressSource;
  std::function<VersionInfo()> versionSource;
  // The term of what the client is doing ("window/status_loading", the
  // sign-in, the connection); read each frame when installed.
  std::function<std::string_view()> statusSource;

  UIElement& root() { return *mRoot; }
  ArvProgressBarWidget progressBar{nullptr};
  UIElement* progressLabel = nullptr;
  UIElement* versionLabel = nullptr;
  UIElement* statusLabel = nullptr;
  UIElement* alertGroup = nullptr;
  UIElement* alertTitle = nullptr;
  UIElement* alertMessage = nullptr;
  UIElement* gdprBackCanvasGroup = nullptr;
  std::unique_ptr<ArvButton> alertButton;
  std::unique_ptr<AnimationMachine> alertAnimation;

  void Show();
  // Screen pixels per canvas unit: the screen's tree is laid out in canvas
  // units (1920 x 1080 at 16:9) and drawn at this scale.
  float Scale() const;
  // Shows the term's text as what the client is doing (once per change).
  void SetStatus(std::string_view term);
  void SetProgress(const Client::Resources::BundlesLoadingProgress& progress);
  void RefreshVersionLabel();
  void ShowAlert(const std::string& title, const std::string& message, const std::string& buttonLabel,
                 std::function<void()> onAlertClick, int32_t animationState);
  void OnAlertButtonClick();
  void SetIsGdprBackVisible(bool isVisible);
  void UIUpdate() override;

 private:
  void FitScreen();
  std::unique_ptr<UIElement> mRoot;
  UIElement* mBar = nullptr;
  std::function<void()> mOnAlertClick;
};

class LoadingWindow final : public ArvBaseWindow, public ArvWindowManager::IEventReciever {
 public:
  LoadingWindow();
  static std::function<VersionInfo()>& VersionSource();
  ArvProgressBarWidget progressBar{nullptr};
  UIElement* label = nullptr;
  UIElement* warningLabel = nullptr;
  UIElement* versionLabel = nullptr;

  void SetProgress(float progress);
  void SetCustomMessageProgress(const std::string& message, float progress);
  void OnShow() override;
  void Hide(bool close, bool force) override;
  void OnHide() override;
  void OnRelease() override;
  int32_t priority() const override { return 1000; }
  void OnWindowAdd() override;
  void OnWindowRemove() override {}

 private:
  void ShowBar(bool show);
  // Input stays off while the loading screen is covered; the hold is given
  // back when it shows again or is released.
  bool mHoldsInput = false;
};

}  // namespace Client::UI
