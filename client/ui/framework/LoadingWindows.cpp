/*
 * Shows loading progress, version lines and messages in two separate ways. FakeLoadingWindow owns
 * its element tree and, once shown, is driven by UIUpdater: each update pulls the status, progress
 * and version from its source functions. LoadingWindow is an ordinary window of the window
 * manager, and its progress is pushed in through the setters. It also adds one to the manager's
 * animation count while hidden but not closing, and mHoldsInput records that so that the one is
 * given back once.
 */
#include "client/ui/framework/LoadingWindows.h"

#include <cmath>

#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/LayoutBinder.h"
#include "client/ui/framework/WindowLayouts.h"
#include "client/ui/framework/UIColors.h"
#include "client/ui/framework/UIScreen.h"
#include "client/ui/framework/UITemplates.h"
#include "core/Numeric.h"
#include "core/NumberText.h"

namespace Client::UI {

// The result has four lines whatever is known, so each value keeps its row: with only a build
// version "1.2" it is three empty lines and then "v.1.2". A playerId of 0 or less leaves its line
// empty.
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

FakeLoadingWindow::FakeLoadingWindow() : mRoot(std::make_unique<UIElement>("FakeLoadingWindow")) {
  mRoot->hasCanvas = true;
  FitScreen();
  WindowLayouts::LoadBuiltin();
  // The tree must be built before the binder is made, since a binder over a plain root does not
  // build it.
  WindowLayouts::Build("FakeLoadingWindow", *mRoot);
  LayoutBinder layout(*mRoot, "FakeLoadingWindow");
  // Stays hidden until Show; the alert and the gdpr back have canvas groups of their own and stay
  // hidden after it.
  HelperExtension::SetVisible(*mRoot, false);
  mBar = &layout.Element("progressBar");
  progressBar.target = &layout.Element("progressBar/fill");
  progressLabel = &layout.Element("progressLabel");
  versionLabel = &layout.Element("versionLabel");
  statusLabel = &layout.Element("status");
  gdprBackCanvasGroup = &layout.Element("gdprBack");
  HelperExtension::SetVisible(*gdprBackCanvasGroup, false);
  alertGroup = &layout.Element("alert");
  HelperExtension::SetVisible(*alertGroup, false);
  alertTitle = &layout.Element("alert/title");
  alertMessage = &layout.Element("alert/message");
  alertButton = layout.OwnButton("alert/button");
  // Capturing this is sound because the window owns the button, and the destructor drops it first.
  alertButton->onClick = [this] { OnAlertButtonClick(); };
  alertAnimation = std::make_unique<AnimationMachine>();
}

float FakeLoadingWindow::Scale() const {
  CanvasScaler scaler;
  ArvWindowManager::UpdateCanvasScaler(scaler);
  return scaler.ScaleFactor();
}

void FakeLoadingWindow::FitScreen() {
  // Laid out in canvas units as the windows are, drawn at Scale() pixels
  // a unit.
  const float k = Scale();
  // Dividing by the scale turns pixels into canvas units: 1920 by 1080 pixels at a scale of 1.5
  // give a root of 1280 by 720.
  mRoot->rootRect = Rect{0.0f, 0.0f, static_cast<float>(UIScreen::width()) / k, static_cast<float>(UIScreen::height()) / k};
}

void FakeLoadingWindow::SetStatus(std::string_view term) {
  // UIUpdate passes the status each time, so an unchanged term returns here before it is localized
  // again.
  if (statusLabel == nullptr || statusLabel->term == term) return;
  HelperExtension::SetText(statusLabel, HelperExtension::Localize(term));
  statusLabel->term.assign(term);
}

FakeLoadingWindow::~FakeLoadingWindow() {
  // Show gave the updater a pointer to this window, which must be gone before the members are
  // destroyed.
  UIUpdater::Remove(this);
  // The button points into the tree.
  alertButton.reset();
}

void FakeLoadingWindow::Show() {
  HelperExtension::SetVisible(*mRoot, true);
  UIUpdater::Add(this);
}

void FakeLoadingWindow::UIUpdate() {
  // Repeated in each update so that the tree follows a change of screen size.
  FitScreen();
  if (statusSource) SetStatus(statusSource());
  Client::Resources::BundlesLoadingProgress p;
  // When the source is unset or returns false, the bar and label keep their last state.
  if (progressSource && progressSource(p)) SetProgress(p);
  RefreshVersionLabel();
}

void FakeLoadingWindow::SetProgress(const Client::Resources::BundlesLoadingProgress& p) {
  double fraction;
  // A known bundle count takes precedence over bytes, and the test also keeps the division away
  // from zero. With neither bundles nor loaded bytes there is nothing to measure, so the bar is
  // hidden and the label cleared.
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
  // Halves go to the even number: 1 of 8 bundles is 12.5 and shows "12%", while 3 of 8 is 37.5 and
  // shows "38%". The bar itself gets the unrounded fraction.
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
  // Replaces the action of an earlier alert that was not clicked; with an empty function the
  // button only closes the alert.
  mOnAlertClick = std::move(onAlertClick);
  // A negative state means no animation; 0 is a valid tag and is played from its start.
  if (animationState < 0) {
    alertAnimation->Stop();
  } else {
    alertAnimation->PlayByTag(animationState, 0.0f);
  }
}

void FakeLoadingWindow::OnAlertButtonClick() {
  if (mOnAlertClick) {
    // Moved out and cleared before the call, so the action runs once per ShowAlert and the running
    // function is not the member, which the action may set anew.
    auto action = std::move(mOnAlertClick);
    mOnAlertClick = nullptr;
    action();
  }
  HelperExtension::SetVisible(*alertGroup, false);
  alertAnimation->Stop();
}

void FakeLoadingWindow::SetIsGdprBackVisible(bool isVisible) {
  HelperExtension::SetVisible(*gdprBackCanvasGroup, isVisible);
  // Must follow SetVisible, which sets interactable along with the rest. A visible back thus still
  // blocks raycasts but is not interactive itself.
  gdprBackCanvasGroup->canvasGroup.interactable = false;
}

// One source shared by all loading windows. It is empty until assigned, and OnShow then formats a
// default VersionInfo.
std::function<VersionInfo()>& LoadingWindow::VersionSource() {
  static std::function<VersionInfo()> source;
  return source;
}

LoadingWindow::LoadingWindow() : ArvBaseWindow("LoadingWindow") {
  LayoutBinder layout(*this, "LoadingWindow");
  progressBar.target = &layout.Element("progressBar/fill");
  label = &layout.Element("label");
  warningLabel = &layout.Element("warning");
  versionLabel = &layout.Element("version");
}

void LoadingWindow::ShowBar(bool show) {
  if (UIElement* bar = root().Find("progressBar")) bar->activeSelf = show;
  label->activeSelf = show;
}

void LoadingWindow::OnShow() {
  // The bar and its label stay hidden until a setter brings a progress above zero.
  ShowBar(false);
  if (windowManager != nullptr) windowManager->RegisterReciever(this);
  // Gives back the count that OnHide took. Without the flag, a first show with no hide before it
  // would lower the count by one too many.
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
  // Read before the base OnHide runs, so the decision below rests on the state in which the hide
  // began.
  const bool closing = mIsClosing;
  ArvBaseWindow::OnHide();
  if (!closing && !mHoldsInput && windowManager != nullptr) {
    mHoldsInput = true;
    windowManager->SetCurrentAnimationsCount(windowManager->CurrentAnimationsCount() + 1);
  }
}

void LoadingWindow::OnRelease() {
  ArvBaseWindow::OnRelease();
  // A window released while hidden gets no further OnShow, so the count it still holds is returned
  // here; otherwise it would stay one too high.
  if (mHoldsInput && windowManager != nullptr) {
    mHoldsInput = false;
    windowManager->SetCurrentAnimationsCount(windowManager->CurrentAnimationsCount() - 1);
  }
}

void LoadingWindow::OnWindowAdd() {
  if (windowManager != nullptr) windowManager->SwapIndex(windowManager->GetWindowIndex(this), windowManager->TotalWindows());
}

void LoadingWindow::SetProgress(float progress) {
  // Written as a negated test so that NaN is refused along with zero and negative values.
  if (!(progress > 0.0f)) return;
  ShowBar(true);
  progressBar.SetProgressValue(progress);
  std::string text = "{0}%";
  // Replaces the three characters "{0}" and leaves the percent sign; a progress of 0.5 is
  // formatted from 50.
  text.replace(0, 3, Shared::Numeric::ToGeneral(progress * 100.0f));
  HelperExtension::SetText(label, text);
}

void LoadingWindow::SetCustomMessageProgress(const std::string& message, float progress) {
  if (!(progress > 0.0f)) return;
  ShowBar(true);
  progressBar.SetProgressValue(progress);
  // The bar follows the progress, but the label shows the message in place of a percentage.
  HelperExtension::SetText(label, message);
}

}  // namespace Client::UI
