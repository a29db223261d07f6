// The ability_data fuzz target's seeds, corpus and past crashes through
// its body.

#include <gtest/gtest.h>

#include <algorithm>

#include "battle/common/abilitydata/StaticDataTypes.h"
#include "fuzz/bodies/AbilityDataFuzz.h"
#include "testing/FuzzCorpus.h"
#include "testing/LogCapture.h"
#include "testing/battle/AbilityDataRig.h"
#include "testing/trusted/TrustedTestNames.h"

namespace {

using namespace TrustedTestNames;
using namespace Testing;
namespace Fuzz = Shared::Battle::Trusted::Fuzz;

// A default record of every registered kind, runes with influences and an
// ability.
std::vector<uint8_t> AlgorithmsSeed(bool deflated) {
  AlgorithmsFile file;
  const StaticDataTypes& table = StaticDataTypes::Instance();
  // Ids are probed one by one and the ones without a row are skipped, so a kind registered within
  // 1 to 160 joins the seed by itself, while one above 160 needs this bound raised.
  for (int32_t typeId = 1; typeId <= 160; ++typeId) {
    const StaticDataType* row = table.Find(typeId);
    if (row == nullptr) continue;
    std::unique_ptr<StaticData> record = row->Make();
    file.List(AlgorithmID(typeId, file.AddBytes(row->DataTypeId, RecordBytes(*record))));
  }
  // The root is added first because AddAbility below needs its id. Each influence pairs a key with
  // a value, here 1 with 0.5 and 2 with 2.
  const AlgorithmID root = file.Add(137, 3, *Rune<FloatRuneStaticData>({1, 2, 3}, {{1, 0.5f}, {2, 2}}));
  file.Add(136, 4, *Rune<DeltaTimeRuneStaticData>({DeltaTime::FromMiliseconds(5)}, {{1, DeltaTime::FromMiliseconds(1)}},
                                                  RuneParameterFunction::Max));
  file.Add(139, 8, *Rune<StringRuneStaticData>({std::string("a")}, {{3, std::string("b")}}));
  file.AddAbility(1, 1, std::string("A"), root, AlgorithmID(43, 1), 3);
  return file.Bytes(deflated);
}

std::vector<uint8_t> ResourcesSeed() {
  ResourcesFile file;
  file.Add(8, *Rune<FloatRuneResourceData>({2.5f}, {{1, 1.0f}}, RuneParameterFunction::Mult));
  file.Add(11, *Rune<IntRuneResourceData>({-4, 5}));
  StatusResData status;
  status.NameTag = "Stunned";
  file.Add(7, status);
  file.AddAbility(1, 1, std::string("A"), ResourceID(1, 1));
  file.AddName(1, "A");
  return file.Bytes(true);
}

// The DISABLED_ prefix keeps gtest from running this unless disabled tests are asked for, because
// it writes into the corpus folder that the tests below read. Run it by hand after changing a seed
// builder.
TEST(AbilityDataFuzz, DISABLED_WriteSeedCorpus) {
  const auto dir = FuzzDir() / "corpus" / "ability_data";
  WriteFile(dir / "algorithms.bytes", AlgorithmsSeed(false));
  WriteFile(dir / "algorithms_deflated.bytes", AlgorithmsSeed(true));
  WriteFile(dir / "resources_deflated.bytes", ResourcesSeed());
}

TEST(AbilityDataFuzz, SeedsPassTheBody) {
  Testing::LogCapture quiet;
  for (const std::vector<uint8_t>& seed : {AlgorithmsSeed(false), AlgorithmsSeed(true), ResourcesSeed()}) {
    EXPECT_TRUE(Fuzz::RunAbilityData(seed.data(), seed.size()));
  }
}

TEST(AbilityDataFuzz, CorpusCutAndFlippedStaysClean) {
  Testing::LogCapture quiet;
  const auto files = FilesOf(FuzzDir() / "corpus" / "ability_data");
  // With no files the loop below would pass without checking anything, for instance when the
  // folder is not found.
  ASSERT_FALSE(files.empty());
  const auto body = [](const uint8_t* data, size_t size) { return Fuzz::RunAbilityData(data, size); };
  for (const auto& file : files) {
    SCOPED_TRACE(file.string());
    const auto seed = ReadFile(file);
    EXPECT_TRUE(body(seed.data(), seed.size()));
    Testing::CutAndFlipped(seed, Testing::CutAndFlip().InParts(48), body);
    // One capture serves the whole loop, so it is emptied after each file to keep the lines of the
    // cut and flipped inputs from piling up.
    quiet.Clear();
  }
}

TEST(AbilityDataFuzz, RegressionsReplay) {
  Testing::LogCapture quiet;
  // Unlike the corpus, an empty list is accepted here: with no recorded inputs the test simply
  // passes.
  for (const auto& file : FilesOf(FuzzDir() / "regressions" / "ability_data")) {
    const auto bytes = ReadFile(file);
    EXPECT_TRUE(Fuzz::RunAbilityData(bytes.data(), bytes.size())) << file;
  }
}

}  // namespace
