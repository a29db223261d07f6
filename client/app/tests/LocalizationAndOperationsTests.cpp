/*
 * Checks three separate parts of the client: the operation queue, a keyed list, and localization
 * with its text elements. The queue tests call Update by hand and read operation states between
 * the calls, so the number of calls is part of what they pin down. The localization test works on
 * process-wide state (resource root, game configuration, static callbacks, the LANG variable), so
 * its steps depend on their order and it clears its callbacks and the root at the end.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "client/app/collections/ListWithIndex.h"
#include "client/app/localization/LocalizationController.h"
#include "client/app/operations/Operation.h"
#include "client/app/config/YALGameConfig.h"
#include "platform/resources/BuiltInResources.h"
#include "testing/LogCapture.h"
#include "testing/app/AppRig.h"

using namespace Brook::Operations;
using Client::Localization::LocalizationController;

namespace {

// An operation the test steers from outside: its state changes through SetState unless
// finishOnUpdate lets it finish from within its own Update.
struct Counted : Operation {
  int32_t priority;
  int32_t updates = 0;
  bool finishOnUpdate = false;
  explicit Counted(int32_t p) : priority(p) {}
  int32_t Priority() const override { return priority; }
  void Update() override {
    ++updates;
    if (finishOnUpdate) SetState(OperationState::Finished);
  }
};

// Keeps the last text it was given, so a test can compare what a label would show.
struct TextElement : Client::Localization::ITextElement {
  std::string text;
  void SetText(const std::string& t) override { text = t; }
};

// Key() returns a reference to Name, so the record and the index agree on the key without a second
// copy.
struct Keyed {
  std::string Name;
  int32_t Value = 0;
  const std::string& Key() const { return Name; }
};

}  // namespace

// Lower numbers start first: with two slots, 50 and 100 run while 103 stays New, although it was
// added first.
TEST(OperationQueue, StartsReadyOperationsByPriorityUpToTheLimit) {
  OperationQueue<Operation> queue;
  queue.SetMaxConcurrentOperations(2);
  auto a = std::make_shared<Counted>(103);
  auto b = std::make_shared<Counted>(50);
  auto c = std::make_shared<Counted>(100);
  queue.AddOperation(a);
  queue.AddOperation(b);
  queue.AddOperation(c);
  queue.Update();
  EXPECT_EQ(b->State(), OperationState::Executing);
  EXPECT_EQ(c->State(), OperationState::Executing);
  EXPECT_EQ(a->State(), OperationState::New);
  // A finished operation frees its slot only once an Update has dropped it, which is why a needs
  // two further updates.
  b->SetState(OperationState::Finished);
  queue.Update();  // b is dropped in this update, a starts in the next
  EXPECT_EQ(a->State(), OperationState::New);
  queue.Update();
  EXPECT_EQ(a->State(), OperationState::Executing);
}

// Follows one queue through a dependency, a throwing operation and an action, so the later counts
// rest on the earlier operations having left it.
TEST(OperationQueue, CompletionRunsOnceAndFailuresCancel) {
  OperationQueue<Operation> queue;
  queue.SetMaxConcurrentOperations(10);
  int completions = 0;
  auto dependency = std::make_shared<Counted>(1);
  auto dependent = std::make_shared<Counted>(2);
  // The dependency is passed as a raw pointer; the shared pointer in this test keeps it alive
  // meanwhile.
  dependent->AddDependency(dependency.get());
  dependent->AddOnComplete([&](Operation&) { ++completions; });
  dependent->finishOnUpdate = true;
  queue.AddOperation(dependency);
  queue.AddOperation(dependent);
  queue.Update();
  // There are ten slots, so it is the unfinished dependency and not the limit that holds this one
  // back.
  EXPECT_EQ(dependent->State(), OperationState::New);
  // A cancelled dependency counts as complete.
  dependency->Cancel();
  queue.Update();
  queue.Update();
  EXPECT_EQ(dependent->State(), OperationState::Finished);
  // Setting Finished a second time must not run the completion callback again.
  dependent->SetState(OperationState::Finished);
  EXPECT_EQ(completions, 1);
  // Dependencies can be added only before the start; once an operation runs, AddDependency throws.
  EXPECT_THROW(
      {
        auto running = std::make_shared<Counted>(1);
        running->Start();
        running->AddDependency(dependency.get());
      },
      std::logic_error);
  struct Throws : Operation {
    void Update() override { throw std::runtime_error("step failed"); }
  };
  auto bad = std::make_shared<Throws>();
  queue.AddOperation(bad);
  // Captured from here on, so the single expected line belongs to the update that throws.
  Testing::LogCapture log;
  queue.Update();
  // The queue catches the exception, cancels the operation and drops it within the same update;
  // the exception does not reach the caller.
  EXPECT_TRUE(bad->IsCancelled());
  // Zero also shows that the cancelled dependency and the finished dependent have left the queue.
  EXPECT_EQ(queue.Count(), 0);
  ASSERT_EQ(log.Count(), 1u);
  EXPECT_NE(log.Texts()[0].find("Exception during update of operation"), std::string::npos);
  // An action operation that finishes itself completes once.
  int runs = 0;
  // One Update is enough to start the action, run it and report its completion.
  auto action = std::make_shared<ActionOperation>([&] { ++runs; });
  int done = 0;
  action->AddOnComplete([&](Operation&) { ++done; });
  queue.AddOperation(action);
  queue.Update();
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(done, 1);
}

TEST(OperationQueue, AnOperationWhosePriorityChangedIsStillRemoved) {
  OperationQueue<Operation> queue;
  auto op = std::make_shared<Counted>(5);
  queue.AddOperation(op);
  queue.Update();
  // The priority goes from 5 to 7 while the operation is queued, so removal must not rely on
  // finding it under its old priority.
  op->priority = 7;
  op->SetState(OperationState::Finished);
  queue.Update();
  EXPECT_EQ(queue.Count(), 0);
}

TEST(ListWithIndex, KeysLookUpTheLastRecordAndAddNeverDuplicates) {
  using List = Client::Collections::ListWithIndex<std::string, Keyed>;
  // The duplicate key is kept when the list is built from records: Count is 3, while the index
  // points to the later "a" with value 3.
  List list({{"a", 1}, {"b", 2}, {"a", 3}});
  EXPECT_EQ(list.Count(), 3u);
  EXPECT_EQ(list["a"].Value, 3);
  // An unknown key yields a default record instead of an error.
  EXPECT_EQ(list["missing"].Value, 0);
  EXPECT_EQ(list["missing"].Name, "");
  // Unlike construction, Add refuses a key already present and leaves the stored value at 2.
  EXPECT_FALSE(list.Add({"b", 9}));
  EXPECT_EQ(list["b"].Value, 2);
  // Removes both records named "a", so the count drops from 3 to 1.
  list.Remove("a");
  EXPECT_EQ(list.Count(), 1u);
  List other({{"b", 20}, {"c", 30}});
  // Overwrites records whose key exists in the target, so "b" goes from 2 to 20; "c" is not taken
  // over.
  List::MergeOverwrite(&list, &other);
  EXPECT_EQ(list["b"].Value, 20);
  EXPECT_FALSE(list.Contains("c"));
}

TEST(Localization, FirstStartStoresTheDeviceLanguageAndBundlesAddTheirSource) {
  Testing::App::AppRig rig;
  rig.Dir().WriteText("builtin/I2LanguagesCore.json",
                      R"({"languages":[{"name":"English","code":"en","terms":{"build_in/x":"X"}},)"
                      R"({"name":"German","code":"de","terms":{"build_in/x":"Y","language/german":"Deutsch"}}]})");
  Platform::Resources::BuiltInResources::SetRoot(rig.Dir() / "builtin");
  // A fresh configuration makes the language start as "Undefined", whatever ran before.
  Client::YALGameConfig::Data() = Client::YALGameConfig();
  int changes = 0;
  LocalizationController::ChangeLanguage() = [&] { ++changes; };
  const char* lang = std::getenv("LANG");
  // The text is copied because setenv may invalidate the pointer from getenv; afterwards lang
  // serves only to tell whether the variable was set.
  const std::string saved = lang ? lang : "";
  ::setenv("LANG", "xx_XX.UTF-8", 1);  // unknown: English
  EXPECT_EQ(LocalizationController::CurrentLanguage(), "Undefined");
  LocalizationController::InitLocalization();
  EXPECT_EQ(LocalizationController::CurrentLanguage(), "English");
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(LocalizationController::GetAllLanguages(), (std::vector<std::string>{"English", "German"}));
  EXPECT_EQ(LocalizationController::Translate("build_in/x"), "X");
  // Setting the language already in use does not fire the change callback, so the count stays at
  // 1.
  LocalizationController::SetCurrentLanguage("English");
  EXPECT_EQ(changes, 1);
  LocalizationController::SetCurrentLanguage("German");
  EXPECT_EQ(LocalizationController::GetLocalizationBlobName(), "LOCALIZATION_DE");
  EXPECT_EQ(LocalizationController::GetAllSorcesPath("German"),
            (std::vector<std::string>{"I2LanguagesCore", "Assets/_DATA/Localization/DE/I2ArvExternal.prefab"}));
  // The display name comes from the term "language/german"; a language without such a term gets
  // the fixed fallback text.
  EXPECT_EQ(LocalizationController::GetLocalizeLanguageName("German"), "Deutsch");
  EXPECT_EQ(LocalizationController::GetLocalizeLanguageName("Klingon"), "O_o !?");
  // A stored language the sources do not know is reset to the first.
  Client::YALGameConfig::Data().currentLanguage.SetValue("Elvish");
  Testing::LogCapture log;
  LocalizationController::ValidateCurrentLanguage();
  EXPECT_EQ(LocalizationController::CurrentLanguage(), "English");
  ASSERT_GE(log.Count(), 1u);
  EXPECT_EQ(log.Texts()[0], "LocalizationController. Unexpected saved language 'Elvish', reset to 'English'");
  TextElement label;
  Client::Localization::LocalizedText text(&label);
  // Before Start, and with no lookup set by this test, the label shows the key itself between ###
  // marks.
  text.SetKey("build_in/x", std::nullopt);
  EXPECT_EQ(label.text, "###build_in/x###");
  Client::Localization::LocalizedText::GetLocalization() = [](const std::string& key, const std::vector<std::string>*) {
    return LocalizationController::Translate(key);
  };
  text.Start();
  EXPECT_EQ(label.text, "X");
  Client::Localization::LocalizedText::GetLocalization() = nullptr;
  Client::Localization::LocalizedTextByOs byOs(&label, "", "", "", "only/default");
  EXPECT_EQ(byOs.CurrentKey(), "only/default");
  // The callback holds a reference to the local counter, so it must be cleared before this
  // function returns.
  LocalizationController::ChangeLanguage() = nullptr;
  Platform::Resources::BuiltInResources::SetRoot(std::nullopt);
  if (lang) ::setenv("LANG", saved.c_str(), 1);
}
