// Scenario tag functions: tags as outside names that are true once reported
// in the current cycle, every evaluation starting a new one; the data that
// reads as an empty function.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "battle/trusted/scripts/ScenarioFunction.h"
#include "core/bytes/ByteArray.h"
#include "core/storage/StorageBinary.h"
#include "core/storage/StorageValues.h"
#include "formula/compiler/Compiler.h"
#include "formula/serialization/Serialization.h"
#include "testing/LogCapture.h"

namespace {

using Shared::Battle::Trusted::ScenarioFunction;
using Shared::Storage::StorageFolder;

// Checks how a trigger's boolean function is read from storage and evaluated. Formula text is
// compiled with its tag names registered as constants, serialized, and stored as bytes under "Fn"
// beside a folder "Fn_folder" that lists the tags. ScenarioFunction reads that pair; the tests
// then report tags with AddTag and evaluate with Recalculate. An evaluation also clears the
// reports, so the order of these calls decides each answer. Errors are read from a log capture,
// which has to exist before the step that logs them.
std::vector<uint8_t> Compiled(const std::string& text, const std::vector<std::string>& names) {
  auto compiler = Quill::Compiler::Compiler::Construct();
  for (const std::string& name : names) compiler->RegisterConstant(name);
  std::unique_ptr<Quill::Core::IExpression> built = compiler->Build(text);
  EXPECT_NE(built, nullptr) << text;
  // A gtest ASSERT cannot be used in a function that returns a value, so the failure is recorded
  // above and empty bytes let the test run on.
  if (built == nullptr) return {};
  Shared::ByteArray* stored = Quill::Serialization::BaseFactory::Instance().ExprSerialize(built.get());
  // The bytes are copied out, up to Length(), before the Release below gives the array back.
  std::vector<uint8_t> bytes(stored->Data().begin(), stored->Data().begin() + stored->Length());
  stored->Release();
  return bytes;
}

// A trigger's folder holding the function "Fn" over the tags; the formula
// is compiled with the tags as its outside names unless others are given.
std::shared_ptr<StorageFolder> Folder(const std::string& text, const std::vector<std::string>& tags, bool withTagFolder = true,
                                      const std::vector<std::string>* names = nullptr) {
  auto folder = std::make_shared<StorageFolder>("trigger");
  folder->AddItem(std::make_shared<Shared::Storage::StorageBinary>("Fn", Compiled(text, names ? *names : tags)));
  if (withTagFolder) {
    auto tagFolder = std::make_shared<StorageFolder>("Fn_folder");
    for (size_t i = 0; i < tags.size(); ++i) {
      tagFolder->AddItem(std::make_shared<Shared::Storage::StorageString>(std::to_string(i), tags[i]));
    }
    folder->AddItem(tagFolder);
  }
  return folder;
}

size_t CountLines(const Testing::LogCapture& log, const std::string& part) {
  size_t n = 0;
  for (const std::string& text : log.Texts()) n += text.find(part) != std::string::npos ? 1 : 0;
  return n;
}

// Three rounds against "A && B": A alone is false, B alone is false, and A, A, B is true. If the
// first evaluation kept its reports, the second round would already hold both tags and be true.
TEST(ScenarioFunction, TagsReportedInOneCycleDecideAndEachEvaluationForgetsThem) {
  auto folder = Folder("A && B", {"A", "B"});
  ScenarioFunction function(*folder, "Fn");
  ASSERT_FALSE(function.IsEmpty());
  EXPECT_EQ(function.Tags, (std::vector<std::string>{"A", "B"}));
  EXPECT_TRUE(function.ContainsTag("B"));
  EXPECT_FALSE(function.ContainsTag("C"));
  function.AddTag("A");
  EXPECT_FALSE(function.Recalculate());
  function.AddTag("B");
  EXPECT_FALSE(function.Recalculate()) << "A was forgotten by the last evaluation";
  function.AddTag("A");
  function.AddTag("A");
  function.AddTag("B");
  EXPECT_EQ(function.Context()->CompletedTags().size(), 2u) << "a repeated report keeps one entry";
  EXPECT_TRUE(function.Recalculate());
  EXPECT_TRUE(function.Context()->CompletedTags().empty());
}

TEST(ScenarioFunction, AnyNameTheFormulaUsesIsFalseUntilReported) {
  const std::vector<std::string> names = {"A", "C"};
  // The formula is compiled with A and C as names, while the stored tag folder lists A alone. The
  // list therefore does not limit which reports the formula can see.
  auto folder = Folder("A || C", {"A"}, true, &names);
  ScenarioFunction function(*folder, "Fn");
  function.AddTag("C");
  EXPECT_TRUE(function.Recalculate()) << "C is no listed tag but answers as one";
  EXPECT_FALSE(function.Recalculate());
}

TEST(ScenarioFunction, ANonBooleanResultIsReportedWithTheKeyAndAnswersFalse) {
  auto folder = Folder("1 + 2", {"A"});
  ScenarioFunction function(*folder, "Fn");
  function.AddTag("A");
  // The capture opens after the function has been read, so the lines counted below come from the
  // evaluation: a sum compiles and loads like any formula, and its type is found out only when it
  // runs.
  Testing::LogCapture log;
  EXPECT_FALSE(function.Recalculate());
  EXPECT_EQ(CountLines(log, "ScenarioFunction Fn has wrong output type: "), 1u);
  EXPECT_EQ(CountLines(log, " Should be bool"), 1u);
  EXPECT_TRUE(function.Context()->CompletedTags().empty()) << "cleared all the same";
}

TEST(ScenarioFunction, DataWithoutAUsableFormulaReadsAsAnEmptyFunction) {
  struct Case {
    const char* name;
    std::shared_ptr<StorageFolder> folder;
    size_t errors;
  };
  auto notBinary = std::make_shared<StorageFolder>("trigger");
  notBinary->AddItem(std::make_shared<Shared::Storage::StorageString>("Fn", "A"));
  auto tagsOnly = std::make_shared<StorageFolder>("trigger");
  auto tagFolder = std::make_shared<StorageFolder>("Fn_folder");
  tagFolder->AddItem(std::make_shared<Shared::Storage::StorageString>("0", "A"));
  tagsOnly->AddItem(tagFolder);
  const std::vector<Case> cases = {
      {"no formula item", tagsOnly, 0},
      {"not a binary item", notBinary, 0},
      {"a formula without its tag folder", Folder("A", {"A"}, false), 1},
  };
  // The formula item is looked at first: the string item has no tag folder either, yet logs
  // nothing, and only a real binary formula without its folder is an error. The capture is made
  // before the function because that error comes from the constructor. Reporting and evaluating
  // stay allowed on an empty function and answer false.
  for (const Case& c : cases) {
    Testing::LogCapture log;
    ScenarioFunction function(*c.folder, "Fn");
    EXPECT_TRUE(function.IsEmpty()) << c.name;
    EXPECT_TRUE(function.Tags.empty()) << c.name;
    EXPECT_FALSE(function.ContainsTag("A")) << c.name;
    function.AddTag("A");
    EXPECT_FALSE(function.Recalculate()) << c.name;
    EXPECT_EQ(CountLines(log, "ScenarioFunction Fn has no tag folder Fn_folder: read as empty"), c.errors) << c.name;
  }
}

TEST(ScenarioFunction, BytesThatHoldNoFormulaGiveAFunctionThatAnswersFalse) {
  auto folder = std::make_shared<StorageFolder>("trigger");
  folder->AddItem(std::make_shared<Shared::Storage::StorageBinary>("Fn", std::vector<uint8_t>{0xFF, 0x01}));
  // The tag folder is present, though empty, so reading gets past the missing-folder case above.
  // The unusable bytes then show up at evaluation, as a result of the wrong type.
  folder->AddItem(std::make_shared<StorageFolder>("Fn_folder"));
  Testing::LogCapture log;
  ScenarioFunction function(*folder, "Fn");
  EXPECT_FALSE(function.Recalculate());
  EXPECT_EQ(CountLines(log, "ScenarioFunction Fn has wrong output type: "), 1u);
}

}  // namespace
