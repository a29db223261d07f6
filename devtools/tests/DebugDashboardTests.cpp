// The debug dashboard window: the battle's values, the smoothed frame rate
// and the histogram ("No stats" until a tenth of a second of frames) once a
// second while shown; the panel toggled off keeps its text; a new show
// starts the histogram afresh; windows opened later stay below it.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/WindowList.h"
#include "devtools/battletests/DebugDashboardWindow.h"
#include "devtools/battletests/BattleTestPages.h"
#include "devtools/cheats/LobbyCheatsWindow.h"
#include "testing/app/MetaRig.h"
#include "testing/ui/UiRig.h"

namespace {

using Devtools::BattleTests::DebugDashboardWindow;
using Client::UI::WindowList;

class Dashboard : public ::testing::Test {
 protected:
  void SetUp() override {
    Testing::Ui::UiRig::Options o;
    o.windows = [](Client::UI::ArvWindowSettings& s) { Devtools::BattleTests::BattleTestPages::AddTo(s); };
    ui = std::make_unique<Testing::Ui::UiRig>(o);
    window = ui->Manager().OpenExclusive<DebugDashboardWindow>(WindowList::DebugDashboardWindow);
    ASSERT_NE(window, nullptr);
  }
  // Frames of 1/60 s on the UI clock and the loop (whose scheduler refreshes).
  void Run(double seconds) {
    const int32_t frames = static_cast<int32_t>(seconds * 60.0 + 0.5);
    for (int32_t i = 0; i < frames; ++i) {
      ui->Frame(1.0f / 60.0f);
      meta.App().Loop().Frame(1.0 / 60.0);
    }
  }
  std::string Text() const { return ui->Text("DebugDashboardWindow/panel/text"); }

  Testing::App::MetaRig meta;
  std::unique_ptr<Testing::Ui::UiRig> ui;
  DebugDashboardWindow* window = nullptr;
};

}  // namespace

TEST_F(Dashboard, ValuesFrameRateAndHistogramOnceASecond) {
  window->Dashboard().SetParam("units", 12);
  window->Dashboard().MinMaxParam("ping", 30);
  window->Dashboard().MinMaxParam("ping", 80);
  Run(0.05);
  EXPECT_EQ(Text(), "");
  Run(1.0);
  const std::string first = Text();
  EXPECT_NE(first.find("units: 12"), std::string::npos) << first;
  EXPECT_NE(first.find("ping : [30; 80]"), std::string::npos) << first;
  EXPECT_NE(first.find("\n\nFPS (smoothed): 60.00\n\n"), std::string::npos) << first;
  // A second of 1/60 s frames: all of them in the 15-17 ms bucket.
  EXPECT_NE(first.find("15-17 ms"), std::string::npos) << first;
  EXPECT_EQ(first.find("No stats"), std::string::npos) << first;
  EXPECT_EQ(window->GetIntParam("units"), 12);

  // Off, the text stays as it was; on, it is new at the next refresh.
  window->TogglePanel();
  window->Dashboard().SetParam("units", 13);
  Run(1.1);
  EXPECT_EQ(Text(), first);
  window->TogglePanel();
  Run(1.0);
  EXPECT_NE(Text().find("units: 13"), std::string::npos);

  // A window opened later goes below the dashboard.
  ASSERT_NE(ui->Manager().Open(WindowList::AlertWindow), nullptr);
  ui->Frame();
  EXPECT_EQ(ui->Stack().back(), "DebugDashboardWindow");

  // Shown again, the histogram starts with "No stats".
  ui->Manager().Close(WindowList::DebugDashboardWindow, true);
  ui->Frame();
  window = ui->Manager().OpenExclusive<DebugDashboardWindow>(WindowList::DebugDashboardWindow);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->histogram.Total_Count, 0);
  Run(1.0);
  // A second of frames is past a tenth: shown as buckets, not "No stats".
  EXPECT_GT(window->histogram.Total_Count, 0);
}
