#pragma once

// The in-battle debug dashboard (window 24): once a second while shown, the
// values the battle reports to its dashboard, the smoothed frame rate and
// the frame-time histogram since the window was shown; it keeps itself on
// top of every window opened after it. The battle reads its statistics
// from it through IDashboardForStatistics.

#include <cstdint>
#include <string>
#include <string_view>

#include "client/battle/world/Dashboard.h"
#include "client/ui/framework/ArvBaseWindow.h"
#include "client/ui/framework/ArvButton.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/UITime.h"
#include "serializer/telemetry/TimingHistogram.h"

namespace Devtools::BattleTests {

class DebugDashboardWindow final : public Client::UI::ArvBaseWindow,
                                   public Client::UI::ArvWindowManager::IEventReciever,
                                   public Client::Battle::IDashboardForStatistics,
                                   public Client::UI::IUIUpdate {
 public:
  DebugDashboardWindow();
  ~DebugDashboardWindow() override;

  Client::UI::ArvButton* toggleButton = nullptr;
  Client::UI::UIElement* wrapper = nullptr;
  Client::UI::UIElement* text = nullptr;
  Telemetry::TimingHistogram histogram;

  Client::Battle::Dashboard& Dashboard() { return _dashBoard; }

  void Awake() override;
  void OnShow() override;
  void OnHide() override;
  void Hide(bool close, bool force) override;
  int32_t priority() const override { return 999989; }
  void OnWindowAdd() override;
  void OnWindowRemove() override {}
  // Each frame: the frame's scaled duration into the histogram.
  void UIUpdate() override;

  void UpdateData();
  void TogglePanel();
  bool PanelVisible() const;

  bool GetMinMaxParam(std::string_view name, int32_t& min, int32_t& max) const override {
    return _dashBoard.GetMinMaxParam(name, min, max);
  }
  double GetDoubleParam(std::string_view name) const override { return _dashBoard.GetDoubleParam(name); }
  int32_t GetIntParam(std::string_view name) const override { return _dashBoard.GetIntParam(name); }

 private:
  Client::Battle::Dashboard _dashBoard;
  std::string _builder;
  // The frame time smoothed over the last frames (the first frame sets it).
  float mSmoothDelta = 0.0f;
};

}  // namespace Devtools::BattleTests
