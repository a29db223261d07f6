// The sound bank: sounds written read back within the 16-bit rounding,
// and bytes that break the format read as nothing with the reason.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/audio/SoundBank.h"

using namespace Platform::Audio;

namespace {

// Samples evenly spaced from -1 to 1, both ends included: five give -1, -0.5, 0, 0.5 and 1. It
// divides by n - 1, so n must be at least 2.
std::shared_ptr<const SoundBuffer> Ramp(int32_t rate, size_t n) {
  auto b = std::make_shared<SoundBuffer>();
  b->SampleRate = rate;
  for (size_t i = 0; i < n; ++i) b->Samples.push_back(-1.0f + 2.0f * float(i) / float(n - 1));
  return b;
}

// The bytes both reading tests start from. The two sounds differ in rate, length and loop flag, so
// a mix-up between entries would show.
std::vector<uint8_t> SampleBank() {
  std::string error;
  // Written in any order; the bank sorts.
  std::vector<uint8_t> bytes = SoundBank::Write({{"zap", false, Ramp(32000, 5)}, {"loop", true, Ramp(24000, 9)}}, error);
  EXPECT_FALSE(bytes.empty()) << error;
  return bytes;
}

}  // namespace

TEST(SoundBank, WrittenSoundsReadBack) {
  const std::vector<uint8_t> bytes = SampleBank();
  // Header, two entries of name, rate, flags, count and samples.
  EXPECT_EQ(bytes.size(), 8u + (2 + 4 + 4 + 1 + 4 + 9 * 2) + (2 + 3 + 4 + 1 + 4 + 5 * 2));
  SoundBank bank;
  std::string error;
  ASSERT_TRUE(bank.Read(bytes.data(), bytes.size(), error)) << error;
  ASSERT_EQ(bank.Entries().size(), 2u);
  // "loop" was written second but comes first, as entries are kept sorted by name.
  EXPECT_EQ(bank.Entries()[0].name, "loop");
  EXPECT_TRUE(bank.Entries()[0].loop);
  EXPECT_FALSE(bank.FindEntry("zap")->loop);
  const auto zap = bank.Find("zap");
  ASSERT_NE(zap, nullptr);
  EXPECT_EQ(zap->SampleRate, 32000);
  ASSERT_EQ(zap->Samples.size(), 5u);
  const float want[5] = {-1.0f, -0.5f, 0.0f, 0.5f, 1.0f};
  // Samples are stored in 16 bits, so a value may come back off by up to one step of 1/32767.
  for (size_t i = 0; i < 5; ++i) EXPECT_NEAR(zap->Samples[i], want[i], 1.0f / 32767.0f) << i;
  EXPECT_EQ(bank.Find("boom"), nullptr);
}

TEST(SoundBank, BrokenBytesReadAsNothing) {
  const std::vector<uint8_t> good = SampleBank();
  // Each cut.
  for (size_t n = 0; n < good.size(); ++n) {
    SoundBank bank;
    std::string error;
    // No shorter piece is accepted, from no bytes at all to all but the last, and a failed Read
    // leaves no entries behind, not even those that were whole.
    EXPECT_FALSE(bank.Read(good.data(), n, error)) << n;
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(bank.Entries().empty());
  }
  struct Case {
    size_t at;
    uint8_t value;
    const char* reason;
  };
  // The first entry ("loop") starts at 8: name length 2 bytes, name 4, rate 4, flags 1, count 4.
  const Case cases[] = {
      {0, 'X', "no sound bank"},
      {4, 9, "version 9"},
      {7, 0xff, "sounds (at most"},
      {8, 0, "a cut or bad name"},
      {10, 'z', "out of order"},
      {15, 0, "sample rate"},
      {16, 0x10, "sample rate"},
      {18, 2, "unknown flags"},
      {19, 0, "0 samples"},
      {22, 0x7f, "samples"},
  };
  // Each case spoils one byte, low bytes coming first. The rate 24000 is 0x5DC0: clearing byte 15
  // leaves 0xC0 = 192, too low, and 0x10 in byte 16 makes 0x105DC0, too high. A 'z' at 10 turns
  // "loop" into "zoop", which sorts after "zap".
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at);
    std::vector<uint8_t> bad = good;
    bad[c.at] = c.value;
    SoundBank bank;
    std::string error;
    EXPECT_FALSE(bank.Read(bad.data(), bad.size(), error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_TRUE(bank.Entries().empty());
  }
  std::vector<uint8_t> longer = good;
  longer.push_back(1);
  SoundBank bank;
  std::string error;
  EXPECT_FALSE(bank.Read(longer.data(), longer.size(), error));
  EXPECT_NE(error.find("after the last sound"), std::string::npos) << error;
  // A null pointer with a size is refused, not read.
  EXPECT_FALSE(bank.Read(nullptr, 10, error));
}

TEST(SoundBank, WritingRefusesWhatCannotBeRead) {
  std::string error;
  // Refused in turn: an empty name, a rate too low, a missing buffer and a name used twice. A
  // refusal returns no bytes at all, so a partial bank cannot be saved by mistake.
  EXPECT_TRUE(SoundBank::Write({{"", false, Ramp(32000, 4)}}, error).empty());
  EXPECT_TRUE(SoundBank::Write({{"a", false, Ramp(100, 4)}}, error).empty());
  EXPECT_TRUE(SoundBank::Write({{"a", false, nullptr}}, error).empty());
  EXPECT_TRUE(SoundBank::Write({{"a", false, Ramp(32000, 4)}, {"a", false, Ramp(32000, 4)}}, error).empty());
  EXPECT_NE(error.find("twice"), std::string::npos) << error;
}
