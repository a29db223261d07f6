/*
 * Collects a frame duration on each UI update and turns the collected values into panel text from
 * a scheduled UpdateData. OnShow hooks the window up in three places: the window manager, the UI
 * updater and the state scheduler. Hide undoes the first and OnHide the other two, while the
 * destructor undoes all three for a window destroyed while still shown. The toggle button flips
 * only the panel inside the window, so sampling goes on while the panel is closed.
 */
#include "devtools/battletests/DebugDashboardWindow.h"

#include <cstdio>

#include "client/app/director/Director.h"
#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/UIColors.h"
#include "client/ui/framework/UITemplates.h"

namespace Devtools::BattleTests {

using Client::UI::UIElement;
using Client::UI::Vec2;

namespace {
// How much of each new frame the smoothed frame time takes.
constexpr float SMOOTHING = 0.2f;
}  // namespace

DebugDashboardWindow::DebugDashboardWindow()
    : ArvBaseWindow("DebugDashboardWindow"), _dashBoard([](std::string_view) { return nullptr; }) {
  root().SetStretch();
  toggleButton = &Client::UI::UITemplates::Button(*this, root(), "toggle", Vec2{0.96f, 0.9f}, Client::UI::UIColors::gray);
  UIElement& panel = root().AddChild("panel");
  panel.SetFixed(Vec2{0.8f, 0.5f}, Vec2{700.0f, 900.0f});
  panel.hasImage = true;
  panel.color = Client::UI::UIColors::darkA;
  wrapper = &panel;
  text = &Client::UI::UITemplates::Label(panel, "text", Vec2{0.5f, 0.5f}, Vec2{680.0f, 880.0f}, 20);
  text->align = Platform::Render::TextAlign::Left;
}

DebugDashboardWindow::~DebugDashboardWindow() {
  Client::UI::UIUpdater::Remove(this);
  if (windowManager != nullptr) windowManager->UnregisterReciever(this);
  // The scheduled action captures this, so it must be gone before the window is. The director may
  // already have been torn down, hence the check before Instance().
  if (Client::Core::Director::Exists()) Client::Core::Director::Instance().StateScheduler().UnscheduleAllByTarget(this);
}

void DebugDashboardWindow::Awake() {
  ArvBaseWindow::Awake();
  toggleButton->onClick = [this] { TogglePanel(); };
}

void DebugDashboardWindow::OnShow() {
  ArvBaseWindow::OnShow();
  if (windowManager != nullptr) windowManager->RegisterReciever(this);
  Client::UI::UIUpdater::Add(this);
  Client::Core::Director::Instance().StateScheduler().ScheduleUpdate(
      Client::Core::ScheduleAction::Of(this, "UpdateData", [this] { UpdateData(); }), 1.0);
}

void DebugDashboardWindow::OnHide() {
  ArvBaseWindow::OnHide();
  histogram.Clear();
  // Zero marks "no frame yet", so the next showing starts from its own first frame instead of
  // blending in the old value.
  mSmoothDelta = 0.0f;
  Client::UI::UIUpdater::Remove(this);
  if (Client::Core::Director::Exists()) Client::Core::Director::Instance().StateScheduler().UnscheduleAllByTarget(this);
}

void DebugDashboardWindow::Hide(bool close, bool force) {
  if (windowManager != nullptr) windowManager->UnregisterReciever(this);
  ArvBaseWindow::Hide(close, force);
}

void DebugDashboardWindow::OnWindowAdd() {
  // Above every window opened after it.
  if (windowManager != nullptr) windowManager->SwapIndex(windowManager->GetWindowIndex(this), windowManager->TotalWindows());
}

void DebugDashboardWindow::UIUpdate() {
  const float delta = Client::UI::UITime::deltaTime();
  histogram.AddSample(delta);
  // Each frame closes a fifth of the gap: a smoothed 0.020 s followed by a 0.030 s frame becomes
  // 0.022 s.
  mSmoothDelta = mSmoothDelta <= 0.0f ? delta : mSmoothDelta + (delta - mSmoothDelta) * SMOOTHING;
}

void DebugDashboardWindow::TogglePanel() { wrapper->activeSelf = !wrapper->activeSelf; }

bool DebugDashboardWindow::PanelVisible() const { return wrapper->activeSelf; }

void DebugDashboardWindow::UpdateData() {
  // Skips only the text work; the histogram keeps filling in UIUpdate, so a reopened panel also
  // covers the time it was closed.
  if (!wrapper->activeSelf) return;
  _builder.clear();
  _dashBoard.CollectTextData(_builder);
  char fps[64];
  // Before the first frame the smoothed time is zero and 0.00 is printed instead of dividing by
  // it; 0.020 s prints 50.00.
  std::snprintf(fps, sizeof fps, "FPS (smoothed): %.2f", mSmoothDelta > 0.0f ? 1.0 / mSmoothDelta : 0.0);
  _builder += "\n";
  _builder += fps;
  _builder += "\n";
  _builder += "\n";
  histogram.FillStringBuilder(_builder, false);
  Client::UI::HelperExtension::SetText(text, _builder);
}

}  // namespace Devtools::BattleTests
