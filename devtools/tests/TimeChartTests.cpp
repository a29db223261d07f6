#include <gtest/gtest.h>

#include <vector>

#include "devtools/battletests/TimeChart.h"

using Devtools::BattleTests::TimeChart;

namespace {

using Texel = TimeChart::Texel;
constexpr Texel RED{1, 0, 0, 1};
constexpr Texel GREEN{0, 1, 0, 1};
constexpr Texel BLUE{0, 0, 1, 1};
constexpr Texel ZERO{0, 0, 0, 0};

const Texel& At(const TimeChart& chart, int32_t x, int32_t y) {
  return chart.DataTexture().texels[size_t(y * chart.DataTexture().width + x)];
}

// A chart on a manual clock.
struct ManualChart {
  float now = 0.0f;
  TimeChart chart{true, [this] { return now; }};
};

}  // namespace

TEST(TimeChartTest, SetUpWritesOneRedIntervalAndTheRealClockClipsIt) {
  ManualChart m;
  TimeChart& chart = m.chart;
  ASSERT_TRUE(chart.IsValid());
  EXPECT_EQ(chart.DataTexture().width, 64);
  EXPECT_EQ(chart.DataTexture().height, 2);
  EXPECT_EQ(chart.ChartMesh().vertices.size(), 64u * 4u);
  EXPECT_EQ(chart.ChartMaterial()._DataTex, &chart.DataTexture());
  EXPECT_EQ(chart.ChartMaterial().mWindowSeconds, 2.0f);
  chart.OnRenderObject();
  // Start 0, the queue's first window (1 s): middle 0.5.
  EXPECT_EQ(At(chart, 0, 0), (Texel{0.5f, 0, 1, 1}));
  EXPECT_EQ(At(chart, 0, 1), RED);
  EXPECT_EQ(At(chart, 1, 0), ZERO);
  m.now = 10.0f;
  chart.Update();
  chart.OnRenderObject();
  // Clipped to the 2 s window: from 8, 2 long.
  EXPECT_EQ(At(chart, 0, 0), (Texel{9.0f, 0, 2, 1}));
  EXPECT_EQ(chart.ChartMaterial().mTimeAnchor, 10.0f);
  EXPECT_EQ(chart.Queue()->GetRawData(), (std::vector<float>{2.0f}));
}

TEST(TimeChartTest, EventsCloseIntervalsGreenAndBlueInTurn) {
  ManualChart m;
  TimeChart& chart = m.chart;
  chart.AutomaticTimeRefresh = false;
  chart.SetTimeSliceEnd(0.0f);
  chart.Update();
  Shared::Battle::Common::EventHistoryCollector& events = chart.EventCollector();
  events.AddEvent(1.0f);
  events.AddEvent(1.5f);
  events.AddEvent(2.0f);
  EXPECT_EQ(events.TimeSliceEnd(), 2.0f);
  EXPECT_EQ(events.TimeSliceLength(), 2.0f);
  EXPECT_EQ(chart.Queue()->GetRawData(), (std::vector<float>{1.0f, 0.5f, 0.5f, 0.0f}));
  chart.OnRenderObject();
  const Texel colours[] = {GREEN, BLUE, GREEN, RED};
  const Texel data[] = {{0.5f, 0, 1.0f, 1}, {1.25f, 0, 0.5f, 1}, {1.75f, 0, 0.5f, 1}, {2.0f, 0, 0.0f, 1}};
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(At(chart, i, 0), data[i]) << i;
    EXPECT_EQ(At(chart, i, 1), colours[i]) << i;
  }
  // Drawn as the shader draws: 8 pixels over the 2 s up to 2.0.
  const std::vector<Texel> pixels = TimeChart::Shade(chart.ChartMaterial(), 8, 2);
  const Texel expected[] = {GREEN, GREEN, GREEN, GREEN, BLUE, BLUE, GREEN, GREEN};
  for (int32_t x = 0; x < 8; ++x) {
    EXPECT_EQ(pixels[size_t(x)], expected[x]) << x;
    EXPECT_EQ(pixels[size_t(8 + x)], expected[x]) << x;
  }
  // Later time: the open interval grows, the old ones leave the window and
  // the oldest left (1.5 to 2.0) is clipped to the window's start, 2.0.
  chart.SetTimeSliceEnd(4.0f);
  EXPECT_EQ(chart.Queue()->GetRawData(), (std::vector<float>{0.0f, 2.0f}));
  chart.OnRenderObject();
  // Columns 0 and 1 ended more than 2 s ago: row 0 all zero.
  EXPECT_EQ(At(chart, 0, 0), ZERO);
  EXPECT_EQ(At(chart, 1, 0), ZERO);
  EXPECT_EQ(At(chart, 2, 0), (Texel{2.0f, 0, 0.0f, 1}));
  EXPECT_EQ(At(chart, 3, 0), (Texel{3.0f, 0, 2.0f, 1}));
}

TEST(TimeChartTest, AFullRingPushesOutTheOldestAndWraps) {
  ManualChart m;
  TimeChart& chart = m.chart;
  chart.AutomaticTimeRefresh = false;
  chart.TimeWindow = 1000.0f;
  chart.Update();
  for (int32_t i = 1; i <= 64; ++i) chart.AppendEvent(float(i));
  // 64 held: the first interval (0 to 1) went although inside the window.
  TimeChart::Queue2Texture& queue = *chart.Queue();
  EXPECT_EQ(queue.Count(), 64);
  const std::vector<float> raw = queue.GetRawData();
  ASSERT_EQ(raw.size(), 64u);
  EXPECT_EQ(raw.front(), 1.0f);
  EXPECT_EQ(raw.back(), 0.0f);
  // The newest sits in slot 0 again: columns no longer follow time order.
  EXPECT_EQ(queue.SlotOf(63), 0);
  EXPECT_EQ(queue.Slot(0).startTime, 64.0f);
  EXPECT_EQ(queue.Slot(1).startTime, 1.0f);
}

TEST(TimeChartTest, AnEventPastTheCurrentTimeMovesItFirst) {
  ManualChart m;
  TimeChart& chart = m.chart;
  chart.AutomaticTimeRefresh = false;
  chart.Update();
  chart.AppendEvent(0.75f);
  EXPECT_EQ(chart.TimeSliceEnd(), 0.75f);
  EXPECT_EQ(chart.Queue()->GetRawData(), (std::vector<float>{0.75f, 0.0f}));
  // An invalid chart does nothing.
  TimeChart none(false);
  EXPECT_FALSE(none.IsValid());
  none.AppendEvent(3.0f);
  none.Update();
  none.OnRenderObject();
  EXPECT_EQ(none.TimeSliceEnd(), 0.0f);
  EXPECT_EQ(none.Queue(), nullptr);
}
