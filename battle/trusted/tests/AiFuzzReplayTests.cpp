// The AI fuzz targets' seeds and past crashes through their bodies.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "battle/common/descriptions/AiTemplates.h"
#include "battle/common/descriptions/CommonResoucesFactory.h"
#include "fuzz/bodies/AiFuzz.h"
#include "serializer/binary/DataWriter.h"
#include "serializer/tools/BlobData.h"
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

TEST(AiFuzz, TemplatesBlobCutAndFlippedStaysClean) {
  Testing::LogCapture quiet;
  using Shared::Battle::Common::AiTemplateDescContainer;
  using Shared::Battle::Common::AiTemplateDescData;
  using Shared::Battle::Common::AiTriggerAbilityData;
  auto container = std::make_unique<AiTemplateDescContainer>();
  for (int32_t id : {3, 3, 9}) {
    auto t = std::make_unique<AiTemplateDescData>();
    t->templateId = id;
    t->name = "t" + std::to_string(id);
    t->targetClassTypeMask = Shared::Battle::Common::UnitClassType(256 | 1);
    auto trigger = std::make_unique<AiTriggerAbilityData>();
    trigger->targetType = AiTriggerAbilityData::TargetType::Any;
    trigger->angleDegreesStep = 45;
    t->abilityTriggers.push_back(std::move(trigger));
    container->data.push_back(std::move(t));
  }
  Shared::Battle::Common::CommonResoucesFactory factory;
  Serializer::BlobData<AiTemplateDescContainer> blob;
  blob.Container = std::move(container);
  Serializer::DataWriter writer(factory);
  blob.Serialize(writer);
  const std::vector<uint8_t> bytes = writer.ToArray();
  EXPECT_TRUE(Fuzz::RunAiTemplates(bytes.data(), bytes.size()));
  for (size_t cut = 0; cut <= bytes.size(); ++cut) EXPECT_TRUE(Fuzz::RunAiTemplates(bytes.data(), cut)) << cut;
  for (size_t at = 0; at < bytes.size(); ++at) {
    std::vector<uint8_t> flipped = bytes;
    flipped[at] ^= 0xA5;
    EXPECT_TRUE(Fuzz::RunAiTemplates(flipped.data(), flipped.size())) << at;
  }
}

TEST(AiFuzz, RegressionsReplay) {
  Testing::LogCapture quiet;
  const struct {
    const char* target;
    bool (*body)(const uint8_t*, size_t);
  } targets[] = {{"ai_world", Fuzz::RunAiWorld},
                 {"ai_configuration", Fuzz::RunAiConfiguration},
                 {"ai_templates", Fuzz::RunAiTemplates}};
  for (const auto& t : targets) {
    for (const auto& file : FilesOf(FuzzDir() / "regressions" / t.target)) {
      const auto bytes = ReadFile(file);
      EXPECT_TRUE(t.body(bytes.data(), bytes.size())) << file;
    }
  }
}

}  // namespace
