#include "client/ui/framework/LoadingWindows.h"

#include <cmath>

#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/UIColors.h"
#include "client/ui/framework/UIScreen.h"
#include "client/ui/framework/UITemplates.h"
#include "core/Numeric.h"
#include "core/NumberText.h"

namespace Client::UI {

std::string FormatVersionLines(const VersionInfo& info) {
  std::string out;
  if (!info.importantResourceHash.empty()) out += "hash " + info.importantResourceHash;
  out += "\n";
  if (!info.resourceVersion.empty()) out += info.resourceVersion;
  out += "\n";
  if (info.playerId > 0) out += "id " + std::to_string(info.playerId);
  out += "\n";
  out += "v." + info.buildVersion;
  return out;
}

namespace {
UIElement& MakeBar(UIElement& parent, UIElement*& fill) {
  UIElement& bar = parent.AddChild("progressBar");
  bar.SetFixed(Vec2{0.5f, 0.85f}, Vec2{1200.0f, 30.0f});
  bar.hasImage = true;
  bar.color = UIColors::darkA;
  UIElement& f = bar.AddChild("fill");
  f.anchorMin = Vec2{0.0f, 0.0f};
  f.anchorMax = Vec2{1.0f, 1.0f};
  f.hasImage = true;
  f.color = UIColors::progressBarBlue;
  fill = &f;
  return bar;
}
}  // namespace

FakeLoadingWindow::FakeLoadingWindow() : mRoot(std::make_unique<UIElement>("FakeLoadingWindow")) {
  mRoot->rootRect = Rect{0.0f, 0.0f, static_cast<float>(UIScreen::width()), static_cast<float>(UIScreen::height())};
  mRoot->hasCanvas = true;
  HelperExtension::SetVisible(*mRoot, false);
  UIElement* fill = nullptr;
  mBar = &MakeBar(*mRoot, fill);
  progressBar.target = fill;
  progressLabel = &UITemplates::Label(*mRoot, "progressLabel", Vec2{0.5f, 0.9f}, Vec2{400.0f, 40.0f}, 28);
  versionLabel = &UITemplates::Label(*mRoot, "versionLabel", Vec2{0.1f, 0.9f}, Vec2{400.0f, 160.0f}, 18);
  UIElement& gdpr = mRoot->AddChild("gdprBack");
  gdpr.SetStretch();
  gdpr.hasImage = true;
  gdpr.color = Color{0, 0, 0, 200};
  HelperExtension::SetVisible(gdpr, false);
  gdprBackCanvasGroup = &gdpr;
  UIElement& alert = mRoot->AddChild("alert");
  alert.SetFixed(Vec2{0.5f, 0.5f}, Vec2{900.0f, 500.0f});
  alert.hasImage = true;
  alert.color = UIColors::darkBlue;
  HelperExtension::SetVisible(alert, false);
  alertGroup = &alert;
  alertTitle = &UITemplates::Label(alert, "title", Vec2{0.5f, 0.15f}, Vec2{800.0f, 60.0f}, 40);
  alertMessage = &UITemplates::Label(alert, "message", Vec2{0.5f, 0.45f}, Vec2{800.0f, 200.0f}, 30);
  UIElement& button = UITemplates::Image(alert, "button", Vec2{0.5f, 0.82f}, Vec2{300.0f, 100.0f}, UIColors::buttonGreen);
  UIElement& caption = UITemplates::Label(button, "caption", Vec2{0.5f, 0.5f}, Vec2{280.0f, 80.0f}, 30);
  alertButton = std::make_unique<ArvButton>(button);
  alertButton->captionLabel = &caption;
  alertButton->onClick = [this] { OnAlertButtonClick(); };
  alertAnimation = std::make_unique<AnimationMachine>();
  // The same aspect rule as the window manager's scaler; the screen has no
  // scaler of its own here, so it is drawn at the screen's pixels.
}

FakeLoadingWindow::~FakeLoadingWindow() {
  UIUpdater::Remove(this);
  // The button points into the tree.
  alertButton.reset();
}

void FakeLoadingWindow::Show() {
  HelperExtension::SetVisible(*mRoot, true);
  UIUpdater::Add(this);
}

void FakeLoadingWindow::UIUpdate() {
  Client::Resources::BundlesLoadingProgress p;
  if (progressSource && progressSource(p)) SetProgress(p);
  RefreshVersionLabel();
}

void FakeLoadingWindow::SetProgress(const Client::Resources::BundlesLoadingProgress& p) {
  double fraction;
  if (p.TotalBundlesCount >= 1) {
    fraction = static_cast<double>(p.LoadedBundlesCount) / static_cast<double>(p.TotalBundlesCount);
  } else if (p.TotalLoadedBytes == 0) {
    mBar->activeSelf = false;
    HelperExtension::SetText(progressLabel, "");
    return;
  } else {
    double divisor = 100.0;
    if (p.CurrentBundleSource == Client::Resources::SourceType::Remote && p.TotalDownloadedBytes >= REMOTE_DIVISOR_BYTES) {
      divisor = static_cast<double>(p.TotalDownloadedBytes);
    }
    fraction = static_cast<double>(p.LoadedBytes) / divisor;
  }
  mBar->activeSelf = true;
  progressBar.SetProgressValue(static_cast<float>(fraction));
  const double percent = Shared::Numeric::RoundHalfEven(fraction * 100.0);
  HelperExtension::SetText(progressLabel, std::to_string(static_cast<int64_t>(percent)) + "%");
}

void FakeLoadingWindow::RefreshVersionLabel() {
  if (versionSource) HelperExtension::SetText(versionLabel, FormatVersionLines(versionSource()));
}

void FakeLoadingWindow::ShowAlert(const std::string& title, const std::string& message, const std::string& buttonLabel,
                                  std::function<void()> onAlertClick, int32_t animationState) {
  HelperExtension::SetVisible(*alertGroup, true);
  HelperExtension::SetText(alertTitle, title);
  HelperExtension::SetText(alertMessage, message);
  alertButton->SetCaption(buttonLabel);
  mOnAlertClick = std::move(onAlertClick);
  if (animationState < 0) {
    alertAnimation->Stop();
  } else {
    alertAnimation->PlayByTag(animationState, 0.0f);
  }
}

void FakeLoadingWindow::OnAlertButtonClick() {
  if (mOnAlertClick) {
    auto action = std::move(mOnAlertClick);
    mOnAlertClick = nullptr;
    action();
  }
  HelperExtension::SetVisible(*alertGroup, false);
  alertAnimation->Stop();
}

void FakeLoadingWindow::SetIsGdprBackVisible(bool isVisible) {
  HelperExtension::SetVisible(*gdprBackCanvasGroup, isVisible);
  gdprBackCanvasGroup->canvasGroup.interactable = false;
}

std::function<VersionInfo()>& LoadingWindow::VersionSource() {
  static std::function<VersionInfo()> source;
  return source;
}

LoadingWindow::LoadingWindow() : ArvBaseWindow("LoadingWindow") {
  root().SetStretch();
  UIElement& back = root().AddChild("back");
  back.SetStretch();
  back.hasImage = true;
  back.color = UIColors::darkA;
  back.raycastTarget = true;
  UIElement* fill = nullptr;
  MakeBar(root(), fill);
  progressBar.target = fill;
  label = &UITemplates::Label(root(), "label", Vec2{0.5f, 0.9f}, Vec2{600.0f, 40.0f}, 28);
  warningLabel = &UITemplates::Label(root(), "warning", Vec2{0.5f, 0.7f}, Vec2{1200.0f, 60.0f}, 28);
  versionLabel = &UITemplates::Label(root(), "version", Vec2{0.1f, 0.9f}, Vec2{400.0f, 160.0f}, 18);
}

void LoadingWindow::ShowBar(bool show) {
  if (UIElement* bar = root().Find("progressBar")) bar->activeSelf = show;
  label->activeSelf = show;
}

void LoadingWindow::OnShow() {
  ShowBar(false);
  if (windowManager != nullptr) windowManager->RegisterReciever(this);
  if (mHoldsInput && windowManager != nullptr) {
    mHoldsInput = false;
    windowManager->SetCurrentAnimationsCount(windowManager->CurrentAnimationsCount() - 1);
  }
  ArvBaseWindow::OnShow();
  HelperExtension::SetText(warningLabel, HelperExtension::Localize("window/loading_warning_text"));
  HelperExtension::SetText(versionLabel, FormatVersionLines(VersionSource() ? VersionSource()() : VersionInfo{}));
}

void LoadingWindow::Hide(bool close, bool force) {
  if (windowManager != nullptr) windowManager->UnregisterReciever(this);
  ArvBaseWindow::Hide(close, force);
}

void LoadingWindow::OnHide() {
  const bool closing = mIsClosing;
  ArvBaseWindow::OnHide();
  if (!closing && !mHoldsInput && windowManager != nullptr) {
    mHoldsInput = true;
    windowManager->SetCurrentAnimationsCount(windowManager->CurrentAnimationsCount() + 1);
  }
}

void LoadingWindow::OnRelease() {
  ArvBaseWindow::OnRelease();
  if (mHoldsInput && windowManager != nullptr) {
    mHoldsInput = false;
    windowManager->SetCurrentAnimationsCount(windowManager->CurrentAnimationsCount() - 1);
  }
}

void LoadingWindow::OnWindowAdd() {
  if (windowManager != nullptr) windowManager->SwapIndex(windowManager->GetWindowIndex(this), windowManager->TotalWindows());
}

void LoadingWindow::SetProgress(float progress) {
  if (!(progress > 0.0f)) return;
  ShowBar(true);
  progressBar.SetProgressValue(progress);
  std::string text = "{0}%";
  text.replace(0, 3, Shared::Numeric::ToGeneral(progress * 100.0f));
  HelperExtension::SetText(label, text);
}

void LoadingWindow::SetCustomMessageProgress(const std::string& message, float progress) {
  if (!(progress > 0.0f)) return;
  ShowBar(true);
  progressBar.SetProgressValue(progress);
  HelperExtension::SetText(label, message);
}

}  // namespace Client::UI
