#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "fuzz/bodies/AsyncTestPresetFuzz.h"
#include "fuzz/bodies/PrecombatKeysFuzz.h"
#include "testing/FuzzCorpus.h"

namespace Fuzz = Devtools::BattleTests::Fuzz;

TEST(AsyncTestPresetFuzz, CorpusReplays) {
  const auto files = Testing::FilesOf(Testing::FuzzDir() / "corpus" / "async_test_preset");
  ASSERT_GE(files.size(), 3u);
  for (const auto& file : files) {
    const auto bytes = Testing::ReadFile(file);
    EXPECT_TRUE(Fuzz::RunAsyncTestPreset(bytes.data(), bytes.size())) << file;
  }
}

// The hand-made seeds cut and flipped: every damaged copy is read whole or
// refused with its line.
TEST(AsyncTestPresetFuzz, CutAndFlippedSeedsStayClean) {
  size_t seeds = 0;
  for (const auto& file : Testing::FilesOf(Testing::FuzzDir() / "corpus" / "async_test_preset")) {
    if (file.extension() != ".xml") continue;
    ++seeds;
    SCOPED_TRACE(file.string());
    Testing::CutAndFlipped(Testing::ReadFile(file), Testing::CutAndFlip().InParts(64),
                           [](const uint8_t* data, size_t size) { return Fuzz::RunAsyncTestPreset(data, size); });
  }
  EXPECT_EQ(seeds, 3u) << "the hand-made seeds";
}

TEST(AsyncTestPresetFuzz, RegressionsReplay) {
  for (const auto& file : Testing::FilesOf(Testing::FuzzDir() / "regressions" / "async_test_preset")) {
    const auto bytes = Testing::ReadFile(file);
    EXPECT_TRUE(Fuzz::RunAsyncTestPreset(bytes.data(), bytes.size())) << file;
  }
}

TEST(PrecombatKeysFuzz, CorpusAndRegressionsReplay) {
  const auto files = Testing::FilesOf(Testing::FuzzDir() / "corpus" / "precombat_keys");
  ASSERT_GE(files.size(), 3u);
  for (const auto& file : files) {
    const auto bytes = Testing::ReadFile(file);
    EXPECT_TRUE(Devtools::BattleTests::Fuzz::RunPrecombatKeys(bytes.data(), bytes.size())) << file;
  }
  for (const auto& file : Testing::FilesOf(Testing::FuzzDir() / "regressions" / "precombat_keys")) {
    const auto bytes = Testing::ReadFile(file);
    EXPECT_TRUE(Devtools::BattleTests::Fuzz::RunPrecombatKeys(bytes.data(), bytes.size())) << file;
  }
}

TEST(PrecombatKeysFuzz, CutAndFlippedSeedsStayClean) {
  for (const auto& file : Testing::FilesOf(Testing::FuzzDir() / "corpus" / "precombat_keys")) {
    SCOPED_TRACE(file.string());
    Testing::CutAndFlipped(Testing::ReadFile(file), Testing::CutAndFlip().InParts(16),
                           [](const uint8_t* data, size_t size) {
                             return Devtools::BattleTests::Fuzz::RunPrecombatKeys(data, size);
                           });
  }
}

namespace {

// One stored value of the precombat_keys body: the key's number in the
// body's list (0 the mission, 1 the target power, then slot 0's hero id,
// grade, level, skin, override flag and hp penalty at 2 to 7, its extra
// stat ids and values alternating from 8), how it is stored (0 as read, 1
// the other number, 2 text, 3 removed), then the value's 32 bits.
void Put(std::vector<uint8_t>& input, uint16_t key, uint16_t form, uint32_t bits) {
  const uint16_t selector = uint16_t(key | (form << 14));
  const uint8_t* s = reinterpret_cast<const uint8_t*>(&selector);
  const uint8_t* b = reinterpret_cast<const uint8_t*>(&bits);
  input.insert(input.end(), s, s + 2);
  input.insert(input.end(), b, b + 4);
}

uint32_t Bits(float value) {
  uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

}  // namespace

// The warden in slot 0 of the sample mission with stored values a battle
// cannot use: each is refused, none reaches the battle hero record.
TEST(PrecombatKeysFuzz, ValuesABattleCannotUseAreRefused) {
  struct Case {
    const char* what;
    uint16_t key;
    uint16_t form;
    uint32_t bits;
  };
  const Case cases[] = {
      {"a penalty that is no number", 7, 0, Bits(std::numeric_limits<float>::quiet_NaN())},
      {"a penalty above 1", 7, 0, Bits(3.0f)},
      {"a penalty below 0", 7, 0, Bits(-1.0f)},
      {"a penalty stored as an integer", 7, 1, 0x7fffffffu},
      {"an infinite extra stat", 9, 0, Bits(std::numeric_limits<float>::infinity())},
      {"an extra stat that is no number", 9, 0, Bits(-std::numeric_limits<float>::quiet_NaN())},
      {"a hero id stored as text", 2, 2, 0x41414141u},
      {"a grade past any table", 3, 0, 0x7fffu},
      {"a negative level", 4, 0, 0xffff8000u},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> input;
    Put(input, 0, 0, 0);  // the sample mission
    Put(input, 2, 0, 1);  // the warden
    Put(input, 8, 0, 5);  // extra stat 0: armor
    Put(input, 9, 0, Bits(2.0f));
    Put(input, c.key, c.form, c.bits);
    EXPECT_TRUE(Devtools::BattleTests::Fuzz::RunPrecombatKeys(input.data(), input.size())) << c.what;
  }
}
