// The AI fuzz targets' seeds and past crashes through their bodies.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/bodies/AiFuzz.h"
#include "testing/FuzzCorpus.h"
#include "testing/LogCapture.h"

namespace {

using Testing::FilesOf;
using Testing::FuzzDir;
using Testing::ReadFile;
namespace Fuzz = Shared::Battle::Trusted::Fuzz;

// Bytes that walk every element: each byte value in turn, then a run of
// NaN and infinity bit patterns where coordinates are read as raw floats.
std::vector<std::vector<uint8_t>> WorldSeeds() {
  std::vector<std::vector<uint8_t>> seeds;
  std::vector<uint8_t> ramp;
  for (int32_t i = 0; i < 4096; ++i) ramp.push_back(uint8_t((i * 37) ^ (i >> 3)));
  seeds.push_back(ramp);
  std::vector<uint8_t> odd;
  for (int32_t i = 0; i < 2048; ++i) {
    for (uint8_t b : {uint8_t(0xF5), uint8_t(0x00), uint8_t(0x00), uint8_t(0xC0), uint8_t(0x7F)}) odd.push_back(b);
    for (uint8_t b : {uint8_t(0xF8), uint8_t(0x00), uint8_t(0x00), uint8_t(0x80), uint8_t(0xFF)}) odd.push_back(b);
    odd.push_back(uint8_t(i));
  }
  seeds.push_back(odd);
  return seeds;
}

TEST(AiFuzz, WorldSeedsKeepOneCommandOfEachKindPerBot) {
  Testing::LogCapture quiet;
  for (const auto& seed : WorldSeeds()) EXPECT_TRUE(Fuzz::RunAiWorld(seed.data(), seed.size()));
  EXPECT_TRUE(Fuzz::RunAiWorld(nullptr, 0));
}

TEST(AiFuzz, ConfigurationBytesWriteBackAsRead) {
  Testing::LogCapture quiet;
  // A name "ab", then two waypoints; then a null name and a null list.
  const std::vector<std::vector<uint8_t>> rows = {
      {0x01, 0x02, 0x00, 'a', 'b', 0x01, 0x02, 0x00, 0x00, 0x00, 0, 0, 0x80, 0x3F, 0, 0, 0, 0x40, 0, 0, 0, 0, 0, 0, 0, 0},
      {0x00, 0x00},
      {},
      {0x01, 0xFF, 0xFF, 0xFF, 0x7F},
  };
  for (const auto& row : rows) EXPECT_TRUE(Fuzz::RunAiConfiguration(row.data(), row.size()));
}

TEST(AiFuzz, RegressionsReplay) {
  Testing::LogCapture quiet;
  for (const char* target : {"ai_world", "ai_configuration"}) {
    for (const auto& file : FilesOf(FuzzDir() / "regressions" / target)) {
      const auto bytes = ReadFile(file);
      const bool ok = std::string(target) == "ai_world" ? Fuzz::RunAiWorld(bytes.data(), bytes.size())
                                                        : Fuzz::RunAiConfiguration(bytes.data(), bytes.size());
      EXPECT_TRUE(ok) << file;
    }
  }
}

}  // namespace
