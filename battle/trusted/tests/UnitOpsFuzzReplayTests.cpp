// The unit_ops fuzz target's seeds, corpus and past crashes through its
// body.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "fuzz/bodies/UnitOpsFuzz.h"
#include "testing/FuzzCorpus.h"
#include "testing/LogCapture.h"

namespace {

using namespace Testing;
namespace Fuzz = Shared::Battle::Trusted::Fuzz;

// Script bytes: an op code, the unit, the other unit, then the op's own.
struct ScriptWriter {
  std::vector<uint8_t> Bytes;
  ScriptWriter& Op(uint8_t code, uint8_t unit, uint8_t other) {
    Bytes.insert(Bytes.end(), {code, unit, other});
    return *this;
  }
  ScriptWriter& Byte(uint8_t b) {
    Bytes.push_back(b);
    return *this;
  }
  ScriptWriter& Float(float v) {
    uint8_t b[4];
    std::memcpy(b, &v, 4);
    Bytes.insert(Bytes.end(), b, b + 4);
    return *this;
  }
};

std::vector<std::vector<uint8_t>> Seeds() {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  std::vector<std::vector<uint8_t>> seeds;
  // Modifiers, shields and hits of every mode.
  ScriptWriter a;
  a.Op(0, 0, 1).Byte(0x81).Float(50.0f).Byte(21);   // +50 % maximum health
  a.Op(0, 0, 1).Byte(7).Float(30.0f).Byte(28);      // a shield
  a.Op(0, 0, 1).Byte(0x88).Float(20.0f).Byte(17);   // incoming amplifier
  a.Op(0, 1, 0).Byte(11).Float(1.0f).Byte(21);      // certain crits
  a.Op(0, 1, 0).Byte(12).Float(0.5f).Byte(21);
  for (uint8_t mode = 0; mode < 3; ++mode) a.Op(4, 0, 1).Byte(uint8_t(0x40 | mode)).Float(120.0f);
  a.Op(1, 0, 0).Byte(0).Op(2, 0, 0).Byte(0).Op(3, 0, 0).Byte(1);
  a.Op(5, 0, 0).Float(1e9f).Byte(1);
  seeds.push_back(a.Bytes);
  // Lethal damage caught, kills, revivals and levels; NaN and infinities.
  ScriptWriter b;
  b.Op(0, 2, 2).Byte(13).Float(0.0f).Byte(16);
  b.Op(4, 2, 0).Byte(0).Float(1e30f);
  b.Op(4, 2, 0).Byte(1).Float(std::numeric_limits<float>::quiet_NaN());
  b.Op(6, 1, 1).Op(7, 1, 1).Float(0.5f);
  b.Op(7, 1, 1).Float(std::numeric_limits<float>::infinity());
  b.Op(8, 0, 0).Byte(0).Float(-5.0f).Op(8, 0, 0).Byte(1).Float(std::numeric_limits<float>::quiet_NaN());
  b.Op(5, 0, 0).Float(-3.0f).Byte(0).Op(9, 0, 0);
  seeds.push_back(b.Bytes);
  // Crowd control under the interaction rules.
  ScriptWriter c;
  for (uint8_t type : {uint8_t(0), uint8_t(8), uint8_t(6), uint8_t(1), uint8_t(7), uint8_t(13), uint8_t(13)}) {
    c.Op(0, 1, 2).Byte(15).Float(1.0f).Byte(type);
  }
  c.Op(3, 1, 1).Byte(0).Op(3, 1, 1).Byte(2);
  seeds.push_back(c.Bytes);
  // Moves of any size and kind (NaN and infinities too), ticks, resources
  // and the ability set's counts and upgrades.
  ScriptWriter d;
  d.Op(10, 0, 0).Float(3.0f).Float(0.0f).Byte(50).Float(0.0f);
  d.Op(10, 1, 0).Float(nan).Float(1.0f).Byte(20).Float(nan);
  for (uint8_t kind = 0; kind < 6; ++kind) d.Op(11, 2, 0).Byte(kind).Float(1.0f).Float(-inf).Byte(10);
  d.Op(11, 2, 0).Byte(0x84).Float(1e30f).Float(1e30f).Byte(10);
  d.Op(12, 0, 0).Float(inf).Float(2.0f).Byte(255).Op(12, 1, 0).Float(5.0f).Float(5.0f).Byte(5);
  d.Op(13, 0, 0).Op(13, 0, 0);
  d.Op(14, 0, 1).Byte(0x32).Float(50.0f).Op(14, 0, 1).Byte(0x11).Float(nan).Op(14, 1, 0).Byte(2).Float(-1e20f);
  for (uint8_t flags : {uint8_t(1), uint8_t(9), uint8_t(17), uint8_t(25), uint8_t(0), uint8_t(6)}) {
    d.Op(15, 0, 0).Byte(flags).Byte(2);
  }
  seeds.push_back(d.Bytes);
  // The whole units' own paths: deaths by health with and without respawn
  // and by termination, respawns, experience up and down, polymorph and its
  // end, invulnerability, and a unit leaving the world while others still
  // name it.
  ScriptWriter e;
  e.Op(0, 1, 0).Byte(7).Float(25.0f).Byte(28);  // a shield on the minion
  e.Op(16, 1, 0).Byte(0).Op(13, 0, 0).Op(17, 1, 0).Float(2.0f).Float(1.0f);
  e.Op(16, 2, 0).Byte(1).Op(13, 0, 0).Op(13, 0, 0).Op(17, 2, 0).Float(nan).Float(inf);
  e.Op(16, 0, 1).Byte(2).Byte(5).Op(17, 0, 1).Float(0.0f).Float(0.0f);
  e.Op(18, 0, 1).Byte(1).Float(60.0f).Op(18, 0, 1).Byte(3).Float(1e12f).Op(18, 0, 1).Byte(0).Float(-40.0f);
  for (uint8_t flags : {uint8_t(0x08), uint8_t(0x10), uint8_t(0x01), uint8_t(0x80), uint8_t(0x20), uint8_t(0x01)}) {
    e.Op(19, 0, 2).Byte(flags);
  }
  e.Op(19, 1, 1).Byte(0x82).Op(4, 1, 0).Byte(0x41).Float(500.0f).Op(19, 1, 1).Byte(0x02);
  e.Op(19, 2, 0).Byte(3).Op(4, 0, 2).Byte(0).Float(10.0f).Op(13, 0, 0);
  e.Op(4, 2, 0).Byte(0).Float(10.0f).Op(0, 0, 2).Byte(1).Float(5.0f).Byte(21).Op(13, 0, 0);
  seeds.push_back(e.Bytes);
  return seeds;
}

TEST(UnitOpsFuzz, DISABLED_WriteSeedCorpus) {
  const auto dir = FuzzDir() / "corpus" / "unit_ops";
  Testing::WriteSeeds(dir, Seeds());
}

TEST(UnitOpsFuzz, SeedsPassTheBody) {
  Testing::LogCapture quiet;
  for (const std::vector<uint8_t>& seed : Seeds()) EXPECT_TRUE(Fuzz::RunUnitOps(seed.data(), seed.size()));
  EXPECT_TRUE(Fuzz::RunUnitOps(nullptr, 0));
}

TEST(UnitOpsFuzz, CorpusCutAndFlippedStaysClean) {
  Testing::LogCapture quiet;
  const auto body = [](const uint8_t* data, size_t size) { return Fuzz::RunUnitOps(data, size); };
  EXPECT_GT(Testing::CutAndFlippedFolder(FuzzDir() / "corpus" / "unit_ops", Testing::CutAndFlip().InParts(16), body, [&] { quiet.Clear(); }), 0u);
}

TEST(UnitOpsFuzz, RegressionsReplay) {
  Testing::LogCapture quiet;
  for (const auto& file : FilesOf(FuzzDir() / "regressions" / "unit_ops")) {
    const auto bytes = ReadFile(file);
    EXPECT_TRUE(Fuzz::RunUnitOps(bytes.data(), bytes.size())) << file;
  }
}

}  // namespace
