/*
 * Feeds small series of values into a battle dashboard and compares its text dump, its read-back
 * values and its event collectors with results worked out by hand. The plain dashboard is checked
 * first, then the form that also moves telemetry counters and may wrap a plain one. Each test
 * builds its own dashboards, so nothing carries over between tests and the order of calls matters
 * only inside a test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "client/battle/world/Dashboard.h"

namespace {

using Client::Battle::Dashboard;
using Client::Battle::DashboardWithTelemetry;

// Names are added out of alphabetical order and across groups, so the expected text pins both the
// order of the groups and the order within each.
TEST(BattleDashboard, PrintsEachGroupInFirstAddedOrder) {
  Dashboard d;
  d.SetMaxParam("Unit", 1);
  d.SetParam("b", 2);
  d.MinMaxParam("range", 5);
  d.AvgParam("avg", 1.239);
  d.SetParam("a", 1);
  d.TrueAvgParam("w", 3.0, 1.0);
  d.MinMaxParam("fr", -1.239);
  d.AvgParam("neg", -1.239);
  // A second write replaces the value but keeps the name's first place, so b still prints before
  // a.
  d.SetParam("b", 7);
  d.MinMaxParam("range", -3);
  d.MinMaxParam("fr", 2.5);
  d.TrueAvgParam("w", 1.0, 3.0);
  // SetMaxParam adds a delta to a running count and keeps its peak: three steps of +1 reach 3, two
  // of -1 leave 1, printed as [1; 3].
  for (int i = 0; i < 2; ++i) d.SetMaxParam("Unit", 1);
  for (int i = 0; i < 2; ++i) d.SetMaxParam("Unit", -1);
  // The same name in another group is a separate entry, so this 4 leaves the count and peak alone.
  d.SetParam("Unit", 4);
  std::string text;
  d.CollectTextData(text);
  // (3*1 + 1*3) / 4 = 1.5; 1.239 and -1.239 lose their third decimal
  // toward zero.
  EXPECT_EQ(text,
            "b: 7\na: 1\nUnit: 4\n"
            "avg: 1.23\nneg: -1.23\n"
            "w: 1.5\n"
            "range : [-3; 5]\n"
            "fr : [-1.23; 2.5]\n"
            "Unit : [1; 3]\n");
}

TEST(BattleDashboard, AveragesRangesAndReads) {
  struct Case {
    const char* Name;
    double Got;
    double Want;
  };
  Dashboard d;
  d.AvgParam("x", 10);
  // The first sample is taken whole and the next moves the average a tenth of the way: 10 + (20 -
  // 10) / 10 = 11, not the plain mean of 15.
  d.AvgParam("x", 20);
  d.TrueAvgParam("zero", 10, 0);
  d.TrueAvgParam("half", 4, 0.5);
  d.IncParam("n", 3);
  d.IncParam("n", 4);
  std::string text;
  d.CollectTextData(text);
  EXPECT_NE(text.find("x: 11\n"), std::string::npos) << text;
  const Case cases[] = {
      {"a weight of zero reads 0", d.GetDoubleParam("zero"), 0.0},
      {"the weighted average", d.GetDoubleParam("half"), 4.0},
      {"an unknown name reads 0", d.GetDoubleParam("none"), 0.0},
      {"an increment starts at its delta", double(d.GetIntParam("n")), 7.0},
      {"truncation toward zero", Dashboard::Truncate2(-0.019), -0.01},
      {"below a hundredth", Dashboard::Truncate2(-0.0099), 0.0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(c.Got, c.Want) << c.Name;
  // Starting at 9 shows that a failed read still overwrites both outputs with 0.
  int32_t min = 9;
  int32_t max = 9;
  EXPECT_FALSE(d.GetMinMaxParam("never", min, max));
  EXPECT_EQ(min, 0);
  EXPECT_EQ(max, 0);
  d.MinMaxParam("r", 4);
  EXPECT_TRUE(d.GetMinMaxParam("r", min, max));
  EXPECT_EQ(min, 4);
  EXPECT_EQ(max, 4);
}

TEST(BattleDashboard, EmptyNamesAndClearLeaveNothing) {
  Dashboard d;
  d.SetParam("", 1);
  d.IncParam("", 1);
  d.AvgParam("", 1);
  d.TrueAvgParam("", 1, 1);
  // The int and double overloads feed separate groups, so each needs its own check with an empty
  // name.
  d.MinMaxParam("", 1);
  d.MinMaxParam("", 1.0);
  d.SetMaxParam("", 1);
  std::string text;
  d.CollectTextData(text);
  EXPECT_EQ(text, "");
  d.SetParam("a", 1);
  d.MinMaxParam("b", 1.0);
  d.Clear();
  d.CollectTextData(text);
  EXPECT_EQ(text, "");
  EXPECT_TRUE(d.IsActive());
  EXPECT_EQ(&d.Event("x"), &Shared::Battle::Common::VoidEventHistoryCollector::Instance());
}

TEST(BattleDashboard, EventsComeFromTheProvider) {
  // A separate object from the shared Instance(), so comparing addresses tells the provider's
  // collector from the fallback used when it returns null.
  Shared::Battle::Common::VoidEventHistoryCollector own;
  std::string asked;
  Dashboard d([&](std::string_view name) -> Shared::Battle::Common::EventHistoryCollector* {
    asked = std::string(name);
    return name == "BattleLogicEvent" ? &own : nullptr;
  });
  EXPECT_EQ(&d.Event("BattleLogicEvent"), &own);
  EXPECT_EQ(&d.Event("Other"), &Shared::Battle::Common::VoidEventHistoryCollector::Instance());
  EXPECT_EQ(asked, "Other");
}

TEST(BattleDashboard, TheTelemetryFormCountsEightEntityKinds) {
  Telemetry::Telemetries::TelemetryBattle telemetry;
  Dashboard inner;
  DashboardWithTelemetry d(&inner, &telemetry);
  const struct {
    const char* Name;
    Telemetry::Telemetries::TelemetryBattle::CurrentMaxValue* Counter;
  } counters[] = {
      {"Unit", &telemetry.unitsCount},          {"VDispatch", &telemetry.vDispatchesCount},
      {"TDispatch", &telemetry.tDispatchesCount}, {"FDispatch", &telemetry.fDispatchesCount},
      {"Trigger", &telemetry.triggersCount},    {"Status", &telemetry.statusesCount},
      {"Passive", &telemetry.passiveAbilitiesCount}, {"Ability", &telemetry.abilitiesCount},
  };
  for (const auto& c : counters) {
    d.SetMaxParam(c.Name, 2);
    d.SetMaxParam(c.Name, 1);
    // The count runs 2, 3, 1, so the peak of 3 must outlast the drop.
    d.SetMaxParam(c.Name, -2);
    EXPECT_EQ(c.Counter->currentValue(), 1) << c.Name;
    EXPECT_EQ(c.Counter->maxValue, 3) << c.Name;
  }
  d.SetMaxParam("unit", 5);
  EXPECT_EQ(telemetry.unitsCount.currentValue(), 1) << "names are compared exactly";
  d.SetParam("kept", 3);
  EXPECT_EQ(inner.GetIntParam("kept"), 3);
  EXPECT_TRUE(d.IsActive());

  // Without an inner dashboard plain parameters have nowhere to go, but counters still move: the
  // shared unit count goes from 1 to 2.
  DashboardWithTelemetry telemetryOnly(nullptr, &telemetry);
  telemetryOnly.SetParam("x", 1);
  telemetryOnly.SetMaxParam("Unit", 1);
  EXPECT_EQ(telemetry.unitsCount.currentValue(), 2);
  EXPECT_TRUE(telemetryOnly.IsActive());
  EXPECT_EQ(&telemetryOnly.Event("x"), &Shared::Battle::Common::VoidEventHistoryCollector::Instance());
  EXPECT_FALSE(DashboardWithTelemetry(nullptr, nullptr).IsActive());
}

}  // namespace
