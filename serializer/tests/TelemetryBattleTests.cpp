/*
 * Feeds frames, counter changes and memory samples into TelemetryBattle and checks the stored
 * values, the statistics, the byte layout and the round trip through serialization. Three
 * constructor flags choose whether per-frame lists, time scales and memory statistics are
 * collected; without the frame flag, ticks leave no trace. Collection counts come from a GCCounter
 * that reads the process's memory manager, and PrepareData must run before the record is written,
 * because it ends the counter and stores its results. GCCounter is also tested alone with a
 * hand-set clock, where intervals can be checked exactly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/collections/HashDictionary.h"
#include "core/time/DateTimeProviders.h"
#include "platform/memory/MemoryManager.h"
#include "serializer/telemetry/GCCounter.h"
#include "serializer/telemetry/TelemetryBattle.h"
#include "serializer/telemetry/TelemetryFactory.h"
#include "serializer/tests/SerializerTestSupport.h"
#include "serializer/tests/TelemetryTestSupport.h"

using namespace Telemetry;
using namespace Telemetry::Telemetries;
using SerializerTest::Bytes;
using SerializerTest::Hex;
using TelemetryTest::ReadRaw;
using TelemetryTest::RoundTrip;

namespace {

// The process's memory manager replaced for the length of a test.
struct ManualMemory {
  // The member order matters: memory is constructed before its address is handed over, and the
  // destructor body puts the old manager back before memory goes away. Declare this before any
  // battle in a test, so that the battle's counter is destroyed first.
  ManualMemory() : previous(Platform::Memory::SetMemoryManager(&memory)) {}
  ~ManualMemory() { Platform::Memory::SetMemoryManager(previous); }
  Platform::Memory::HeadlessMemoryManager memory;
  Platform::Memory::IMemoryManager* previous;
};

std::unique_ptr<TelemetryBattle> Battle(bool frames, bool timescales, bool memory) {
  return std::make_unique<TelemetryBattle>(std::make_unique<BattleInfo>(2, "mission_1"),
                                           std::make_unique<ClientInfo>("Pixel", 60, "eu"), frames, timescales, memory);
}

const Shared::DateTime START(2020, 5, 1, 10, 0, 0, 0, Shared::DateTimeKind::Utc);

// Turns milliseconds after START into a time; a tick is 100 ns, so one millisecond is 10000 ticks.
Shared::DateTime At(int64_t ms) { return START + Shared::SystemTimeSpan::FromTicks(ms * 10000); }

}  // namespace

// The rounding error of one frame is taken off the next: 20 ms frames are
// stored as 21, 19, 21, 19 ..., and the stored sum stays within one step.
TEST(TelemetryBattleTests, FrameLengthsCarryTheirRoundingError) {
  auto battle = Battle(true, false, false);
  int64_t stored = 0;
  for (int i = 0; i < 100; ++i) {
    battle->AppendVisualTick(Shared::DeltaTime(20), 60.0f, 0.004f);
    int32_t length = 0;
    ASSERT_TRUE(battle->GetVisualTickInfoAt(i, length));
    // A 20 ms frame is stored as 21, which is 1 too many. The next frame therefore aims at 19,
    // which is stored exactly and clears the error, and the pattern repeats.
    EXPECT_EQ(length, i % 2 == 0 ? 21 : 19) << i;
    stored += length;
    EXPECT_LE(std::llabs(stored - 20 * (i + 1)), 1) << i;
  }
  // Long frames on the coarse part of the scale keep the sum close too.
  auto slow = Battle(true, false, false);
  int64_t sum = 0;
  for (int i = 0; i < 50; ++i) {
    slow->AppendVisualTick(Shared::DeltaTime(333), 3.0f, 0.3f);
    int32_t length = 0;
    slow->GetVisualTickInfoAt(i, length);
    sum += length;
  }
  // 50 frames of 333 ms make 16650 ms. Without the carried error, the same rounding error would
  // add up 50 times.
  EXPECT_LE(std::llabs(sum - 333 * 50), 8);
  int32_t none = 0;
  // Valid indexes here are 0 to 99; outside them the call returns false and does not throw.
  EXPECT_FALSE(battle->GetVisualTickInfoAt(100, none));
  EXPECT_FALSE(battle->GetVisualTickInfoAt(-1, none));
}

TEST(TelemetryBattleTests, FrameRatesAndTheirStatistics) {
  auto battle = Battle(true, false, false);
  battle->AppendVisualTick(Shared::DeltaTime(16), 60.0f, 0.010f);
  battle->AppendVisualTick(Shared::DeltaTime(33), 30.0f, 0.010f);
  battle->AppendVisualTick(Shared::DeltaTime(66), 15.0f, 0.090f);
  // A rate is stored in one byte as quarters of a frame per second, so the highest value is 255 /
  // 4 = 63.75. A negative calculation time is raised to 0.
  battle->AppendVisualTick(Shared::DeltaTime(16), 90.0f, -1.0f);  // stored as 63.75 and 0 ms
  EXPECT_EQ(battle->FPSCount(), 4);
  float fps = 0;
  ASSERT_TRUE(battle->GetFPSAt(3, fps));
  EXPECT_EQ(fps, 63.75f);
  EXPECT_FALSE(battle->GetFPSAt(4, fps));
  EXPECT_EQ(battle->TimesToCalculateFrame()[3].Value(), 0);
  // The total time is the sum of 1 / fps over the stored rates, not the sum of the frame lengths,
  // and so it uses the capped 63.75.
  EXPECT_NEAR(battle->TotalFPSSeconds(), 1 / 60.0 + 1 / 30.0 + 1 / 15.0 + 1 / 63.75, 1e-6);
  EXPECT_FLOAT_EQ(battle->AverageFPS(), (60 + 30 + 15 + 63.75f) / 4);
  float minimum = 0;
  float mean = 0;
  float deviation = 0;
  battle->GetFPSStats(minimum, mean, deviation);
  EXPECT_EQ(minimum, 15.0f);
  EXPECT_FLOAT_EQ(mean, 42.1875f);
  const double m = 42.1875;
  // This is the population deviation: the squared distances are divided by all 4 frames, not by 3.
  EXPECT_NEAR(deviation, std::sqrt(((m - 60) * (m - 60) + (m - 30) * (m - 30) + (m - 15) * (m - 15) +
                                    (m - 63.75) * (m - 63.75)) / 4),
              1e-4);
  // Times to calculate: 10, 10, 90 and 0 ms.
  EXPECT_EQ(battle->GetTimingHistogram(false), "0-12 ms: (75.00%) 3 (0.02 sec)\n50-inf ms: (25.00%) 1 (0.09 sec)\n");
  Shared::HashDictionary<std::string, int32_t> counts;
  battle->AddTimingHistogram(counts);
  std::vector<std::string> keys;
  for (const auto& [key, value] : counts) keys.push_back(key + "=" + std::to_string(value));
  // The dictionary form lists empty buckets too, so its keys are the same for each battle. The
  // comparison also fixes the order in which they are enumerated.
  EXPECT_EQ(keys, (std::vector<std::string>{"Below_12_Count=3", "Interval_12_15_Count=0", "Interval_15_17_Count=0",
                                            "Interval_17_20_Count=0", "Interval_20_25_Count=0",
                                            "Interval_25_30_Count=0", "Interval_30_34_Count=0",
                                            "Interval_34_36_Count=0", "Interval_36_40_Count=0",
                                            "Interval_40_50_Count=0", "Over_50_Count=1"}));
}

TEST(TelemetryBattleTests, WithoutPerFrameListsEverythingIsZero) {
  // Covers a battle built with the flags off and a default-constructed one. Both are raw pointers
  // until owned takes them over at the top of the loop body.
  for (auto* battle : {Battle(false, false, false).release(), new TelemetryBattle()}) {
    std::unique_ptr<TelemetryBattle> owned(battle);
    battle->AppendVisualTick(Shared::DeltaTime(20), 60.0f, 0.01f);
    EXPECT_EQ(battle->FPSCount(), 0);
    EXPECT_EQ(battle->VisualTickInfoCount(), 0);
    EXPECT_EQ(battle->TotalFPSSeconds(), 0.0f);
    EXPECT_EQ(battle->AverageFPS(), 0.0f);
    // Starting from 1 shows that GetFPSStats really writes zeros and does not just return early.
    float a = 1, b = 1, c = 1;
    battle->GetFPSStats(a, b, c);
    EXPECT_EQ(a + b + c, 0.0f);
    EXPECT_EQ(battle->GetTimingHistogram(true), "No stats");
  }
}

TEST(TelemetryBattleTests, CountersKeepTheirMaximum) {
  TelemetryBattle::CurrentMaxValue v;
  v.SetCurrentValue(3);
  v.SetCurrentValue(1);
  EXPECT_EQ(v.currentValue(), 1);
  EXPECT_EQ(v.maxValue, 3);
  v.SetCurrentValue(5);
  EXPECT_EQ(v.maxValue, 5);
  v.SetCurrentValue(-2);
  EXPECT_EQ(v.maxValue, 5);

  auto battle = Battle(false, false, false);
  // The second argument is a change, not a new value: 3 and then -1 leave 2 current units, while
  // the maximum stays at 3. Names that match no counter, such as Nothing, are ignored.
  battle->OnCounterChanged("Unit", 3);
  battle->OnCounterChanged("Unit", -1);
  battle->OnCounterChanged("Ability", 2);
  battle->OnCounterChanged("Passive", 1);
  battle->OnCounterChanged("Nothing", 50);
  EXPECT_EQ(battle->unitsCount.currentValue(), 2);
  EXPECT_EQ(battle->unitsCount.maxValue, 3);
  EXPECT_EQ(battle->abilitiesCount.maxValue, 2);
  EXPECT_EQ(battle->passiveAbilitiesCount.maxValue, 1);
  EXPECT_EQ(battle->statusesCount.maxValue, 0);
}

TEST(TelemetryBattleTests, LayoutOfEachGroup) {
  // The null client info and the switched-off memory group show how a missing group is written: as
  // a single 00 byte.
  auto battle = std::make_unique<TelemetryBattle>(std::make_unique<BattleInfo>(7, "m"), nullptr, true, true, false);
  battle->AppendVisualTick(Shared::DeltaTime(20), 30.0f, 0.005f);
  battle->triggersCount.SetCurrentValue(4);
  battle->abilitiesCount.SetCurrentValue(258);
  // Lists have a four-byte count followed by one byte per frame. The length byte 14 is a scale
  // step that reads back as 21 ms, and 78 is 120 quarters, or 30 fps. The tail holds eight int32
  // counters, with triggers in the fifth place and abilities in the last, where 258 = 0x0102 is
  // written as 02 01 00 00.
  EXPECT_EQ(Hex(TelemetryFactory::SerializeUncompressed(*battle)),
            "00 "                                      // no tags
            "01 02 6D 00 07 "                          // battle info: mission, mode
            "00 "                                      // no client info
            "01 01 00 00 00 14 01 00 00 00 78 01 00 00 00 05 "  // frames: 21 ms, 30 fps, 5 ms
            "01 00 00 00 00 "                          // time scales: none yet
            "00 "                                      // no memory statistics
            "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
            "04 00 00 00 00 00 00 00 00 00 00 00 02 01 00 00");
}

TEST(TelemetryBattleTests, RoundTrip) {
  ManualMemory m;
  auto battle = Battle(true, true, true);
  battle->SetTag(TelemetryBattle::PERFORMANCE_MONITORING_TAG);
  for (int i = 0; i < 300; ++i) battle->AppendVisualTick(Shared::DeltaTime(15 + i % 7), float(i % 64), 0.001f * static_cast<float>(i % 60));
  battle->AppendMemoryStats(100, 200);
  battle->AppendMemoryStats(50, 400);
  battle->vDispatchesCount.SetCurrentValue(12);
  // No memory sample follows these two collections, yet GCCount is 2 below, because PrepareData
  // takes the count from the manager and not from the recorded intervals.
  m.memory.AddCollections(1, 2);
  battle->PrepareData();

  const TelemetryBattle back = RoundTrip(*battle);
  EXPECT_TRUE(back.HasTag("performance_monitoring"));
  ASSERT_NE(back.BattleInfo, nullptr);
  EXPECT_EQ(back.BattleInfo->MissionID, "mission_1");
  EXPECT_EQ(back.BattleInfo->BattleMode, 2);
  ASSERT_NE(back.ClientInfo, nullptr);
  EXPECT_EQ(back.ClientInfo->TargetFPS, 60);
  EXPECT_TRUE(back.CollectVisualTickInfo());
  // The comparison is with the values held by the source battle, which were already rounded on
  // entry. Serialization itself must lose nothing further.
  EXPECT_EQ(back.VisualTickDTimes(), battle->VisualTickDTimes());
  EXPECT_EQ(back.FPS(), battle->FPS());
  EXPECT_EQ(back.TimesToCalculateFrame(), battle->TimesToCalculateFrame());
  EXPECT_TRUE(back.CollectTimeScaleInfo());
  EXPECT_TRUE(back.Timescales().empty());
  EXPECT_TRUE(back.ShouldCollectMemoryStats);
  // The two peaks are tracked separately: 100 comes from the first sample and 400 from the second.
  EXPECT_EQ(back.PeakUsedMemory, 100);
  EXPECT_EQ(back.PeakReservedMemory, 400);
  EXPECT_EQ(back.GCCount, 2);
  EXPECT_EQ(back.GCAverageInterval(), battle->GCAverageInterval());
  EXPECT_EQ(back.vDispatchesCount.maxValue, 12);
  EXPECT_EQ(back.GetTimingHistogram(true), battle->GetTimingHistogram(true));
  // The live counter is not part of the record. Only the count and the mean interval that
  // PrepareData stored survive.
  EXPECT_EQ(back.Counter(), nullptr);

  const std::string text = battle->ToString();
  EXPECT_NE(text.find("\nTelemetryBattle(GroupName: \"battle\")\nTags: [\nperformance_monitoring\n]\n\n"
                      "mBattleInfo: BattleInfo(BattleMode:2; MissionID:mission_1),\n"
                      "mClientInfo: ClientInfo(DeviceModel:Pixel; TargetFPS:60; ServerName:eu),\n"
                      "mCollectVisualTickInfo: True,\nmVisualTickDTimes: [\n15\n16\n"),
            std::string::npos)
      << text.substr(0, 400);
  EXPECT_NE(text.find("mFPS: [\n0\n1\n2\n"), std::string::npos);
  // A group that was not collected is left out of the text altogether.
  EXPECT_EQ(Battle(false, false, false)->ToString().find("mVisualTickDTimes"), std::string::npos);
}

// A record read from outside may carry per-frame lists of different lengths;
// its statistics read only what is there.
TEST(TelemetryBattleTests, UnevenListsFromOutside) {
  TelemetryBattle battle;
  // The lists hold 2 frame lengths, 3 rates and 1 calculation time. Code that used one list's
  // length to index another would read past its end.
  ReadRaw(battle, Bytes("00 00 00 01 | 02 00 00 00 14 15 | 03 00 00 00 78 78 78 | 01 00 00 00 05 | 00 00 "
                        "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"));
  EXPECT_EQ(battle.FPSCount(), 3);
  EXPECT_EQ(battle.VisualTickInfoCount(), 2);
  EXPECT_EQ(battle.GetTimingHistogram(false), "No stats");
  TimingHistogram h = battle.BuildTimingHistogram();
  // Only one entry is counted, the length of the shortest list.
  EXPECT_EQ(h.Total_Count, 1);
  // A record read again over an earlier one keeps nothing of it.
  ReadRaw(battle, Bytes("00 00 00 00 00 00 | 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
                        "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"));
  EXPECT_EQ(battle.FPSCount(), 0);
  EXPECT_FALSE(battle.CollectVisualTickInfo());
}

TEST(TelemetryBattleTests, CollectionCountsThroughTheRecord) {
  ManualMemory m;
  // Collections from before the battle must not count. The counter takes 40 as its baseline, so
  // the final count is 3 and not 43.
  m.memory.SetCollectionCount(1, 40);
  auto battle = Battle(false, false, true);
  ASSERT_NE(battle->Counter(), nullptr);
  // Nothing here calls Begin; constructing the battle with the memory flag already starts the
  // counter.
  EXPECT_TRUE(battle->Counter()->Collecting());
  m.memory.AddCollections(1, 1);
  battle->AppendMemoryStats(1, 1);  // the first collection sets the time base
  m.memory.AddCollections(1, 2);
  battle->AppendMemoryStats(1, 1);
  // The two collections seen by the second sample give two intervals. The first collection has no
  // earlier one to measure from and gives none.
  EXPECT_EQ(battle->Counter()->Durations(1).size(), 2u);
  battle->PrepareData();
  EXPECT_EQ(battle->GCCount, 3);
  // The battle runs on real time here, so the two samples may be almost no time apart and only the
  // sign can be checked.
  EXPECT_GE(battle->GCAverageInterval(), 0.0f);
  m.memory.AddCollections(1, 5);
  EXPECT_EQ(battle->Counter()->GetGCCount(1), 3);  // ended

  // More intervals than the counter keeps: it becomes invalid, the mean is
  // left at 0 and the count is still stored.
  auto flooded = Battle(false, false, true);
  m.memory.AddCollections(1, 1);
  flooded->AppendMemoryStats(1, 1);
  m.memory.AddCollections(1, 10001);
  flooded->AppendMemoryStats(1, 1);
  EXPECT_FALSE(flooded->Counter()->Valid());
  EXPECT_EQ(flooded->Counter()->Durations(1).size(), GCCounter::MaxDurations);
  flooded->PrepareData();
  EXPECT_EQ(flooded->GCAverageInterval(), 0.0f);
  // 1 + 10001 collections. The count is the difference from the baseline, so the limit on kept
  // intervals does not cut it.
  EXPECT_EQ(flooded->GCCount, 10002);
}

TEST(GCCounterTests, IntervalsSpreadOverCollectionsSeenTogether) {
  Platform::Memory::HeadlessMemoryManager memory;
  Shared::ThreadSafeDateTime clock(At(0));
  GCCounter counter(memory, clock);
  // Uneven starting counts for the two generations show that each is measured from its own
  // baseline.
  memory.SetCollectionCount(0, 10);
  memory.SetCollectionCount(1, 4);
  counter.Begin();
  EXPECT_TRUE(counter.Valid());
  // -1 means that no interval has been recorded yet, which differs from a true mean of 0.
  EXPECT_EQ(counter.GetAverageGCInterval(1), -1);

  clock.SetTime(At(1000));
  memory.AddCollections(1, 1);
  counter.Tick();  // time base only
  EXPECT_TRUE(counter.Durations(1).empty());
  clock.SetTime(At(1400));
  memory.AddCollections(1, 2);
  counter.Tick();
  // Two collections were seen 400 ms after the time base, so each is given 400 / 2 = 200 ms.
  EXPECT_EQ(counter.Durations(1), (std::vector<double>{200, 200}));
  clock.SetTime(At(2000));
  // A tick without new collections must not move the time base. The collection seen next is
  // measured from 1400, which gives 2000 - 1400 = 600.
  counter.Tick();  // nothing new
  memory.AddCollections(1, 1);
  counter.Tick();
  EXPECT_EQ(counter.Durations(1), (std::vector<double>{200, 200, 600}));
  EXPECT_EQ(counter.GetAverageGCInterval(1), 1000.0 / 3);
  EXPECT_TRUE(counter.Durations(0).empty());
  // 1 + 2 + 1 collections since Begin. This is one more than the number of intervals, as the first
  // collection only set the time base.
  EXPECT_EQ(counter.GetGCCount(1), 4);
  EXPECT_EQ(counter.GetGCCount(0), 0);

  counter.End();
  memory.AddCollections(1, 3);
  counter.Tick();  // not collecting
  EXPECT_EQ(counter.Durations(1).size(), 3u);
  EXPECT_EQ(counter.GetGCCount(1), 4);
  // Only generations 0 and 1 are counted; other indexes throw.
  EXPECT_THROW(counter.GetGCCount(2), Shared::ArgumentOutOfRangeException);

  // The limit applies to each generation separately: generation 1 already holds 3 intervals, and
  // 10000 more for generation 0 still leave the counter valid. The next one marks it invalid and
  // is not kept.
  for (int i = 0; i < 10000; ++i) counter.AddDuration(0, 1);
  EXPECT_TRUE(counter.Valid());
  counter.AddDuration(0, 1);
  EXPECT_FALSE(counter.Valid());
  EXPECT_EQ(counter.Durations(0).size(), GCCounter::MaxDurations);
}

TEST(TelemetryBattleTests, OverallStatistics) {
  float mean = 1, minimum = 1, dispersion = 1, duration = 1, used = 1, reserved = 1, gc = 1;
  TelemetryBattle::GetOverallStats({}, mean, minimum, dispersion, duration, used, reserved, gc);
  EXPECT_EQ(duration, 0.0f);
  // With no battles the peaks keep the lowest float, the starting value of the search for a
  // maximum, and -1 says that there was no collection interval.
  EXPECT_EQ(used, -3.4028235e38f);
  EXPECT_EQ(reserved, -3.4028235e38f);
  EXPECT_EQ(gc, -1.0f);
  EXPECT_EQ(mean + minimum + dispersion, 0.0f);

  auto a = Battle(true, false, false);
  a->AppendVisualTick(Shared::DeltaTime(16), 60.0f, 0);
  a->AppendVisualTick(Shared::DeltaTime(33), 30.0f, 0);
  a->PeakUsedMemory = 1000;
  a->PeakReservedMemory = 5000;
  auto b = Battle(true, false, false);
  b->AppendVisualTick(Shared::DeltaTime(66), 15.0f, 0);
  b->PeakUsedMemory = 3000;
  auto none = Battle(false, false, false);
  TelemetryBattle::GetOverallStats({a.get(), b.get(), none.get()}, mean, minimum, dispersion, duration, used,
                                   reserved, gc);
  // All frames are pooled: (60 + 30 + 15) / 3 = 35. Averaging the two battles' own means, 45 and
  // 15, would give 30.
  EXPECT_FLOAT_EQ(mean, 35.0f);
  EXPECT_EQ(minimum, 15.0f);
  // Despite its name the value is a standard deviation: (625 + 25 + 400) / 3 = 350, and the root
  // is taken.
  EXPECT_NEAR(dispersion, std::sqrt(350.0), 1e-4);
  EXPECT_NEAR(duration, 1 / 60.0 + 1 / 30.0 + 1 / 15.0, 1e-6);
  // The peaks are maxima over the battles and may come from different ones: used from b, reserved
  // from a.
  EXPECT_EQ(used, 3000.0f);
  EXPECT_EQ(reserved, 5000.0f);
  EXPECT_EQ(gc, -1.0f);

  // The smallest mean collection interval above 0, in seconds.
  TelemetryBattle g1;
  TelemetryBattle g2;
  TelemetryBattle g3;
  // With the memory flag set, the record holds two eight-byte peaks, the mean interval as a float
  // in milliseconds and the count. 00 00 FA 44 is 2000, so 2 seconds; g2 holds 4000 and g3 holds
  // -1.
  ReadRaw(g1, Bytes("00 00 00 00 00 01 | 00 00 00 00 00 00 00 00 | 00 00 00 00 00 00 00 00 | 00 00 FA 44 | 00 00 00 00 "
                    "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"));
  ReadRaw(g2, Bytes("00 00 00 00 00 01 | 00 00 00 00 00 00 00 00 | 00 00 00 00 00 00 00 00 | 00 00 7A 45 | 00 00 00 00 "
                    "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"));
  ReadRaw(g3, Bytes("00 00 00 00 00 01 | 00 00 00 00 00 00 00 00 | 00 00 00 00 00 00 00 00 | 00 00 80 BF | 00 00 00 00 "
                    "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"));
  EXPECT_EQ(g1.AverageGCInterval(), 2.0f);
  TelemetryBattle::GetOverallStats({&g2, &g3, &g1}, mean, minimum, dispersion, duration, used, reserved, gc);
  // g3's -1 is the smallest number but means that there is no interval, so it is skipped and 2
  // wins over 4.
  EXPECT_EQ(gc, 2.0f);
  EXPECT_EQ(used, 0.0f);
}
