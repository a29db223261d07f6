// The logic_impacts fuzz target's seeds, corpus and past crashes through
// its body.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/bodies/LogicImpactsFuzz.h"
#include "testing/FuzzCorpus.h"
#include "testing/LogCapture.h"

namespace {

using namespace Testing;
namespace Fuzz = Shared::Battle::Trusted::Fuzz;

// A replicated logic impact: its model index, caster, target and type,
// then the kind's own bytes.
struct Stream {
  std::vector<uint8_t> Bytes;
  Stream& Model(uint16_t index) {
    Bytes.push_back(uint8_t(index));
    Bytes.push_back(uint8_t(index >> 8));
    return *this;
  }
  Stream& Int(int32_t v) {
    for (int i = 0; i < 4; ++i) Bytes.push_back(uint8_t(uint32_t(v) >> (8 * i)));
    return *this;
  }
  Stream& Byte(uint8_t b) {
    Bytes.push_back(b);
    return *this;
  }
  Stream& Impact(uint16_t model, int32_t target, int32_t type) { return Model(model).Int(12).Int(target).Int(type); }
};

std::vector<std::vector<uint8_t>> Seeds() {
  std::vector<std::vector<uint8_t>> seeds;
  // Crowd control on the second unit under the rules: a root, a stun that
  // joins it, a stasis that rejects nothing present, then a silence it
  // rejects.
  Stream a;
  a.Impact(53, 34, 7).Int(2500);
  a.Impact(43, 34, 8).Byte(4).Byte(0).Int(2500).Byte(0);
  a.Impact(55, 34, 6).Byte(0).Byte(0).Int(0).Byte(0);
  a.Impact(54, 34, 9).Int(900);
  seeds.push_back(a.Bytes);
  // Modifiers and protections on the first unit: a damage amplifier with a
  // data id nobody has, a shield, an RPG modifier, lethal-damage catching.
  Stream b;
  b.Impact(33, 12, 17).Int(1).Byte(1).Int(0x41C80000).Int(49).Int(3);
  b.Impact(39, 12, 28).Int(0x43160000);
  b.Impact(37, 12, 21).Int(0x3F000000).Byte(1).Int(1);
  b.Impact(41, 12, 16);
  seeds.push_back(b.Bytes);
  // Shapes and states: initial restrictions, two polymorphs, a cast, a
  // spawn protection, an animation and a knock-up.
  Stream c;
  c.Impact(47, 34, 39).Model(31).Int(0x81).Int(500).Int(500);
  for (int i = 0; i < 2; ++i) {
    c.Impact(59, 34, 15).Model(31).Int(0).Int(0).Int(700).Model(32).Byte(0x02).Byte(0x01).Byte(3).Byte(4).Byte(1).Byte(0xFF).Byte(0xFF);
  }
  c.Impact(40, 34, 33).Int(1800).Byte(2).Byte(1).Byte(0);
  c.Impact(60, 12, 40).Byte(0).Byte(0).Int(0).Byte(0).Byte(1);
  c.Impact(42, 12, 32).Byte(5).Byte(1);
  c.Impact(51, 34, 5).Byte(0).Byte(0).Int(1500).Byte(1).Int(0x40A00000);
  seeds.push_back(c.Bytes);
  // What a peer's status asks of another's unit beside those: a dash's
  // restriction and a charm by the first unit on the second, a panic
  // around (1, 2) by the second unit on the first, an immunity to stuns and
  // roots that dispels them, and an immunity to negative statuses of tag 2
  // or name 5 for two blocks, its holding status none.
  Stream d;
  d.Impact(78, 34, 2).Byte(0).Byte(0).Int(1200).Byte(1).Int(0x41200000);
  d.Impact(79, 34, 11).Int(0x3E800000).Int(12).Int(0x3FC00000).Byte(1).Int(0).Int(0).Int(0).Int(0).Byte(0).Int(0).Byte(0);
  d.Impact(79, 12, 12).Int(0).Int(34).Int(0).Byte(0).Int(0x3F800000).Int(0x40000000).Int(0x40400000).Int(0x3F000000)
      .Byte(0).Int(0).Byte(0);
  d.Impact(80, 12, 30).Byte(3).Int(8).Int(7).Byte(1);
  d.Impact(81, 34, 31).Byte(1).Byte(2).Byte(5).Byte(0).Byte(2).Int(4).Byte(0).Int(2).Int(-1);
  seeds.push_back(d.Bytes);
  // A force field's push of 10 units a second by the first unit on the
  // second, one of 2000 (past any impact's speed, refused), a pull of 10
  // resting 0.5 from its centre on the first, a force of an unknown kind
  // (refused), and
  // a scenario's strategy of doing nothing, without a configuration.
  Stream e;
  e.Impact(82, 34, 1).Int(0x41200000).Byte(0).Int(0);
  e.Impact(82, 34, 1).Int(0x44FA0000).Byte(0).Int(0);
  e.Impact(82, 12, 1).Int(0x41200000).Byte(1).Int(0x3F000000);
  e.Impact(82, 34, 1).Int(0x41200000).Byte(7).Int(0);
  e.Impact(79, 12, 38).Int(0).Int(-1).Int(0).Byte(0).Int(0).Int(0).Int(0).Int(0).Byte(1).Int(0).Byte(0);
  seeds.push_back(e.Bytes);
  return seeds;
}

TEST(LogicImpactsFuzz, DISABLED_WriteSeedCorpus) {
  const auto dir = FuzzDir() / "corpus" / "logic_impacts";
  Testing::WriteSeeds(dir, Seeds());
}

TEST(LogicImpactsFuzz, SeedsReachTheUnitsAndPassTheBody) {
  Testing::LogCapture quiet;
  const std::vector<int32_t> admitted = {3, 4, 7, 5, 3};
  const auto seeds = Seeds();
  for (size_t i = 0; i < seeds.size(); ++i) {
    int32_t taken = -1;
    EXPECT_TRUE(Fuzz::RunLogicImpacts(seeds[i].data(), seeds[i].size(), &taken)) << i;
    EXPECT_EQ(taken, admitted[i]) << i;
  }
  EXPECT_TRUE(Fuzz::RunLogicImpacts(nullptr, 0));
}

TEST(LogicImpactsFuzz, CorpusCutAndFlippedStaysClean) {
  Testing::LogCapture quiet;
  const auto body = [](const uint8_t* data, size_t size) { return Fuzz::RunLogicImpacts(data, size); };
  EXPECT_GT(Testing::CutAndFlippedFolder(FuzzDir() / "corpus" / "logic_impacts", Testing::CutAndFlip().InParts(16), body, [&] { quiet.Clear(); }), 0u);
}

TEST(LogicImpactsFuzz, RegressionsReplay) {
  Testing::LogCapture quiet;
  for (const auto& file : FilesOf(FuzzDir() / "regressions" / "logic_impacts")) {
    const auto bytes = ReadFile(file);
    EXPECT_TRUE(Fuzz::RunLogicImpacts(bytes.data(), bytes.size())) << file;
  }
}

}  // namespace
