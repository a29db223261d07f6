// The AI fuzz targets' seeds and past crashes through their bodies.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "battle/common/descriptions/AiTemplates.h"
#include "battle/common/descriptions/CommonResourcesFactory.h"
#include "core/storage/CStorageSerializer.h"
#include "core/storage/StorageFolder.h"
#include "fuzz/bodies/AiFuzz.h"
#include "serializer/binary/DataWriter.h"
#include "serializer/tools/BlobData.h"
#include "testing/FuzzCorpus.h"
#include "testing/LogCapture.h"

namespace {

using namespace Testing;
namespace Fuzz = Shared::Battle::Trusted::Fuzz;

// Bytes that walk every element: each byte value in turn, then a run of
// NaN and infinity bit patterns where coordinates are read as raw floats.
std::vector<std::vector<uint8_t>> WorldSeeds() {
  // The order of the seeds matters: DISABLED_WriteSeedCorpus names its files by index, so the ramp
  // becomes world0.bytes and the odd floats become world1.bytes.
  std::vector<std::vector<uint8_t>> seeds;
  std::vector<uint8_t> ramp;
  // The shifted part of i keeps the ramp from repeating after 256 bytes. At i = 8 the product is
  // 296, 296 ^ 1 is 297 and the cast cuts it to 41; at i = 264 the product's low byte is 40, and
  // 40 ^ 33 gives 9.
  for (int32_t i = 0; i < 4096; ++i) ramp.push_back(uint8_t((i * 37) ^ (i >> 3)));
  seeds.push_back(ramp);
  std::vector<uint8_t> odd;
  for (int32_t i = 0; i < 2048; ++i) {
    for (uint8_t b : {uint8_t(0xF5), uint8_t(0x00), uint8_t(0x00), uint8_t(0xC0), uint8_t(0x7F)}) odd.push_back(b);
    for (uint8_t b : {uint8_t(0xF8), uint8_t(0x00), uint8_t(0x00), uint8_t(0x80), uint8_t(0xFF)}) odd.push_back(b);
    // This counter is the only byte that differs from round to round. A round adds eleven bytes,
    // 22528 in all, and the cast wraps the counter to 0 at i = 256.
    odd.push_back(uint8_t(i));
  }
  seeds.push_back(odd);
  return seeds;
}

// A name "ab", then two waypoints; then a null name and a null list.
std::vector<std::vector<uint8_t>> ConfigurationSeeds() {
  // The third row is the empty input. The corpus writer skips it, so it gets its run in
  // ConfigurationBytesWriteBackAsRead. A row put in the middle shifts the index in the names of
  // the later files.
  return {
      {0x01, 0x02, 0x00, 'a', 'b', 0x01, 0x02, 0x00, 0x00, 0x00,  //
       0, 0, 0x80, 0x3F, 0, 0, 0, 0x40, 0, 0, 0, 0, 0, 0, 0, 0},
      {0x00, 0x00},
      {},
      {0x01, 0xFF, 0xFF, 0xFF, 0x7F},
  };
}

// Three templates, two of one id, each with an Any trigger.
std::vector<uint8_t> TemplatesBlob() {
  using Shared::Battle::Common::AiTemplateDescContainer;
  using Shared::Battle::Common::AiTemplateDescData;
  using Shared::Battle::Common::AiTriggerAbilityData;
  auto container = std::make_unique<AiTemplateDescContainer>();
  for (int32_t id : {3, 3, 9}) {
    auto t = std::make_unique<AiTemplateDescData>();
    t->templateId = id;
    t->name = "t" + std::to_string(id);
    // Two bits are set, 257 together, so the mask does not fit in one byte.
    t->targetClassTypeMask = Shared::Battle::Common::UnitClassType(256 | 1);
    auto trigger = std::make_unique<AiTriggerAbilityData>();
    trigger->targetType = AiTriggerAbilityData::TargetType::Any;
    trigger->angleDegreesStep = 45;
    t->abilityTriggers.push_back(std::move(trigger));
    container->data.push_back(std::move(t));
  }
  Shared::Battle::Common::CommonResoucesFactory factory;
  Serializer::BlobData<AiTemplateDescContainer> blob;
  // The blob takes the container over before Serialize, which writes from the blob; the local
  // pointer is null from here on.
  blob.Container = std::move(container);
  Serializer::DataWriter writer(factory);
  blob.Serialize(writer);
  return writer.ToArray();
}

// Copies by iterators, so a null character inside the text would be kept and no terminator is
// added at the end.
std::vector<uint8_t> Text(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// A template as the storage writer puts it, and a designer's file by hand
// with a stray trigger folder, empty integers, a text where a number belongs
// in a second template and raw float words.
std::vector<std::vector<uint8_t>> TemplateStorageSeeds() {
  using Shared::Battle::Common::AiTemplateDescData;
  using Shared::Battle::Common::AiTriggerAbilityData;
  AiTemplateDescData t;
  t.templateId = 4;
  t.name = "ranged creep";
  t.patronTag = "leader,guard";
  t.canAttack = true;
  t.agroRange = 6;
  t.movementType = AiTemplateDescData::MovementType::MoveByWaypoints;
  t.wpSize = 0.25f;
  // The two triggers differ in their target type alone, so the written tree holds the same trigger
  // fields twice under two kinds.
  for (auto type : {AiTriggerAbilityData::TargetType::CurrentTarget, AiTriggerAbilityData::TargetType::Any}) {
    auto trigger = std::make_unique<AiTriggerAbilityData>();
    trigger->targetType = type;
    trigger->slotId = Shared::Battle::Common::AbilitySlotId(1);
    trigger->maxRange = 5;
    trigger->isLockedAngleAim = true;
    trigger->angleDegreesStep = 45;
    t.abilityTriggers.push_back(std::move(trigger));
  }
  // The root here is one "template" folder, while the handwritten seed below has a "templates"
  // root with the folders "a" and "b", so the two seeds differ in depth as well as in content.
  Shared::Storage::StorageFolder written("template");
  t.Serialize(written);
  return {
      Text(Shared::Storage::CStorageSerializer::saveStorageToString(written)),
      Text("<folder name=\"templates\">"
           "<folder name=\"a\"><int name=\"templateId\" value=\"2\"/><int name=\"targetClassType\" value=\"\"/>"
           "<float name=\"wpSize\" value=\"NaN\"/><str name=\"patronTag\" value=\",,x\"/>"
           "<folder name=\"AbilityTriggers\"><folder name=\"Trigger\"/><int name=\"AiAbilityTrigger\" value=\"1\"/>"
           "<folder name=\"AiAbilityTrigger\"><int name=\"slotId\" value=\"300\"/>"
           "<float name=\"angleStep\" value=\"Infinity\"/><bool name=\"isLockedAngleAim\" value=\"true\"/></folder>"
           "</folder></folder>"
           "<folder name=\"b\"><str name=\"templateId\" value=\"twelve\"/></folder>"
           "</folder>"),
  };
}

// Writes the seed corpora anew (run by hand after a change of the seeds):
//   battle_trusted_tests --gtest_also_run_disabled_tests --gtest_filter='AiFuzz.DISABLED_WriteSeedCorpus'
TEST(AiFuzz, DISABLED_WriteSeedCorpus) {
  // The DISABLED_ prefix keeps gtest from running this in a normal pass, so ordinary runs only
  // read the corpus. Nothing here deletes files: when a seed is dropped, its old file has to be
  // removed by hand.
  const auto corpus = FuzzDir() / "corpus";
  const auto worlds = WorldSeeds();
  for (size_t i = 0; i < worlds.size(); ++i) {
    Testing::WriteFile(corpus / "ai_world" / ("world" + std::to_string(i) + ".bytes"), worlds[i]);
  }
  const auto configurations = ConfigurationSeeds();
  for (size_t i = 0; i < configurations.size(); ++i) {
    // The index still counts the skipped row, so the files written are configuration0,
    // configuration1 and configuration3.
    if (configurations[i].empty()) continue;
    const std::string name = "configuration" + std::to_string(i) + ".bytes";
    Testing::WriteFile(corpus / "ai_configuration" / name, configurations[i]);
  }
  Testing::WriteFile(corpus / "ai_templates" / "three.bytes", TemplatesBlob());
  const auto trees = TemplateStorageSeeds();
  for (size_t i = 0; i < trees.size(); ++i) {
    Testing::WriteFile(corpus / "ai_template_storage" / ("template" + std::to_string(i) + ".xml"), trees[i]);
  }
}

TEST(AiFuzz, EveryTargetHasASeedCorpusThatPasses) {
  Testing::LogCapture quiet;
  // The target names double as folder names under corpus and must match the ones
  // DISABLED_WriteSeedCorpus writes to. The bodies share one signature, which lets one loop run
  // them.
  const struct {
    const char* target;
    bool (*body)(const uint8_t*, size_t);
  } targets[] = {{"ai_world", Fuzz::RunAiWorld},
                 {"ai_configuration", Fuzz::RunAiConfiguration},
                 {"ai_templates", Fuzz::RunAiTemplates},
                 {"ai_template_storage", Fuzz::RunAiTemplateStorage}};
  for (const auto& t : targets) {
    const size_t count = Testing::ReplayFolder(FuzzDir() / "corpus" / t.target, [&](const uint8_t* data, size_t size) {
      EXPECT_TRUE(t.body(data, size));
    });
    // Without this check an empty folder would pass, because the lambda with the real expectation
    // would not be called at all.
    EXPECT_GT(count, 0u) << t.target;
  }
}

TEST(AiFuzz, TemplateTreesCutAndFlippedStayClean) {
  Testing::LogCapture quiet;
  for (const auto& seed : TemplateStorageSeeds()) {
    EXPECT_TRUE(Fuzz::RunAiTemplateStorage(seed.data(), seed.size()));
    // On ASCII text the masks do different damage: 0x01 turns '2' into '3', 0x20 turns 'a' into
    // 'A', and 0xA5 sets the high bit, which takes the byte out of ASCII.
    Testing::CutAndFlipped(seed, Testing::CutAndFlip().InParts(64).Xor({0xA5, 0x01, 0x20}),
                           [](const uint8_t* data, size_t size) { return Fuzz::RunAiTemplateStorage(data, size); });
    // Emptied after each seed so that the messages of its damaged variants do not pile up over the
    // whole test.
    quiet.Clear();
  }
}

TEST(AiFuzz, WorldSeedsKeepOneCommandOfEachKindPerBot) {
  Testing::LogCapture quiet;
  // The command rule itself is checked inside RunAiWorld; this test sees only its verdict as a
  // bool.
  for (const auto& seed : WorldSeeds()) EXPECT_TRUE(Fuzz::RunAiWorld(seed.data(), seed.size()));
  // No bytes at all, with a null pointer, must pass as well.
  EXPECT_TRUE(Fuzz::RunAiWorld(nullptr, 0));
}

TEST(AiFuzz, ConfigurationBytesWriteBackAsRead) {
  Testing::LogCapture quiet;
  // The empty row comes through here too, with size 0 and a data() that may be null.
  for (const auto& row : ConfigurationSeeds()) EXPECT_TRUE(Fuzz::RunAiConfiguration(row.data(), row.size()));
}

TEST(AiFuzz, TemplatesBlobCutAndFlippedStaysClean) {
  Testing::LogCapture quiet;
  const std::vector<uint8_t> bytes = TemplatesBlob();
  EXPECT_TRUE(Fuzz::RunAiTemplates(bytes.data(), bytes.size()));
  // Both ends are included: cut 0 is an empty input and cut bytes.size() is the whole blob, so a
  // blob of n bytes gives n + 1 runs.
  for (size_t cut = 0; cut <= bytes.size(); ++cut) EXPECT_TRUE(Fuzz::RunAiTemplates(bytes.data(), cut)) << cut;
  for (size_t at = 0; at < bytes.size(); ++at) {
    // A fresh copy for each position keeps the damage to one byte; the mask is not zero, so that
    // byte does change.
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
                 {"ai_templates", Fuzz::RunAiTemplates},
                 {"ai_template_storage", Fuzz::RunAiTemplateStorage}};
  for (const auto& t : targets) {
    // Unlike the corpus test, this one does not count its files: a target whose folder is empty
    // passes without a run.
    for (const auto& file : FilesOf(FuzzDir() / "regressions" / t.target)) {
      const auto bytes = ReadFile(file);
      EXPECT_TRUE(t.body(bytes.data(), bytes.size())) << file;
    }
  }
}

}  // namespace
