// A battle of statuses from "algorithms.bytes" replays bit for bit: a
// stacking damage over time cast three times, a blink ended by a stun that
// tenacity shortens, a stun refused in stasis, a charm, a fear over it and a
// return to origin drawing from the world's generator, and a summon that
// dies; twice from the same data, seed and casts. Every tick is one line
// (each unit's health, the float bits of its position and its statuses'
// names, stacks and lifetimes), and the digest of the lines is kept in
// tests/data/statuses_battle.txt. This file also runs in the determinism
// stage, under the other compiler, optimised. Write the digest anew after
// an intended change:
//   battle_trusted_tests_determinism --gtest_also_run_disabled_tests --gtest_filter='*RecordStatusesBattle'

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "battle/trusted/tests/StatusScenarioRig.h"
#include "testing/RecordedDigest.h"

namespace statuses_determinism {

using namespace StatusScenario;

constexpr int32_t TICKS = 240;
enum Ability : int32_t { kDot = 401, kStun, kBlink, kStasis, kCharm, kFear, kSummon };

std::string Bits(float value) { return std::to_string(std::bit_cast<uint32_t>(value)); }

std::vector<std::string> RunOnce() {
  StatusWorld world;
  AddDamageOverTime(world.File, kDot);
  AddStun(world.File, kStun);
  AddBlink(world.File, kBlink);
  AddStasis(world.File, kStasis);
  AddControllerStrategy(world.File, kCharm, true);
  AddControllerStrategy(world.File, kFear, false);
  AddSummon(world.File, kSummon);
  world.File.Install();
  UnitImpl* hero = world.Spawn(105, PlayerRole(2, 0), 7, Geom2d::Vector(0, 0));
  UnitImpl* fearer = world.Spawn(106, PlayerRole(2, 1), 7, Geom2d::Vector(3, 4));
  UnitImpl* dotted = world.Spawn(107, PlayerRole(3, 0), 8, Geom2d::Vector(1, 0));
  UnitImpl* tenacious = world.Spawn(108, PlayerRole(3, 0), 9, Geom2d::Vector(2, 2));
  UnitImpl* charmed = world.Spawn(109, PlayerRole(3, 0), 8, Geom2d::Vector(0, 4));
  std::vector<std::string> lines;
  if (hero == nullptr || fearer == nullptr || dotted == nullptr || tenacious == nullptr || charmed == nullptr) {
    return lines;
  }
  world.Rig.World->SetStrategy(StrategyType::ReturnToOrigin, 0, nullptr, charmed, charmed);
  // The casts by tick.
  std::map<int32_t, std::vector<std::function<bool()>>> casts;
  for (int32_t tick : {10, 22, 34}) casts[tick].push_back([&] { return world.Cast(*hero, kDot, *dotted); });
  casts[10].push_back([&] { return world.Cast(*tenacious, kBlink, Geom2d::Vector(5, 2)); });
  casts[13].push_back([&] { return world.Cast(*hero, kStun, *tenacious); });
  casts[80].push_back([&] { return world.Cast(*tenacious, kStasis, Geom2d::Vector(5, 2)); });
  casts[82].push_back([&] { return world.Cast(*hero, kStun, *tenacious); });
  casts[10].push_back([&] { return world.Cast(*hero, kCharm, *charmed); });
  casts[20].push_back([&] { return world.Cast(*fearer, kFear, *charmed); });
  casts[15].push_back([&] { return world.Cast(*hero, kSummon, Geom2d::Vector(3, 1)); });
  for (int32_t tick = 0; tick < TICKS; ++tick) {
    std::string line = std::to_string(world.Now());
    for (auto& cast : casts[tick]) line += cast() ? " cast" : " refused";
    if (tick == 40) {
      for (IUnitImpl* unit : world.Rig.World->UnitRepository().All()) {
        if (unit->Spawner() != nullptr && unit->Id() != hero->Id()) unit->KillMe(true);
      }
    }
    world.Rig.Tick();
    std::vector<IUnitImpl*> units(world.Rig.World->UnitRepository().All().begin(),
                                  world.Rig.World->UnitRepository().All().end());
    std::sort(units.begin(), units.end(), [](IUnitImpl* a, IUnitImpl* b) { return a->Id().mId < b->Id().mId; });
    for (IUnitImpl* unit : units) {
      auto* real = dynamic_cast<UnitImpl*>(unit);
      line += " | " + std::to_string(unit->Id().mId) + " " +
              std::to_string(real != nullptr ? StatusWorld::Health(*real) : -1) + " " + Bits(unit->Position().x) +
              " " + Bits(unit->Position().y);
      for (BaseStatus* status : world.StatusesOn(*unit)) {
        line += " s" + std::to_string(status->NameId()) + "/" + std::to_string(status->CurStackCount()) + "/" +
                std::to_string(status->Info()->LifeTime().MilliSeconds());
      }
    }
    lines.push_back(std::move(line));
  }
  world.Drain();
  return lines;
}

std::filesystem::path DigestPath() {
  return std::filesystem::path(CLIENT_SOURCE_DIR) / "battle" / "trusted" / "tests" / "data" / "statuses_battle.txt";
}

TEST(StatusesDeterminism, DISABLED_RecordStatusesBattle) {
  ASSERT_TRUE(Testing::WriteRecordedDigest(DigestPath(), "FNV-1a of the per-tick lines of the statuses battle (seed 42)",
                                           Testing::LinesDigest(RunOnce())));
}

TEST(StatusesDeterminism, TwoRunsGiveTheSameLines) {
  const std::vector<std::string> first = RunOnce();
  ASSERT_EQ(first.size(), size_t(TICKS));
  EXPECT_EQ(RunOnce(), first);
}

TEST(StatusesDeterminism, TheBattleReplaysItsRecordedDigest) {
  const std::string recorded = Testing::ReadRecordedDigest(DigestPath());
  ASSERT_FALSE(recorded.empty()) << DigestPath();
  EXPECT_EQ(Testing::LinesDigest(RunOnce()), recorded);
}

}  // namespace statuses_determinism
