// The stored record of the heroes last taken into battle: its JSON form,
// the invalid id as 0, the daily entries per class, unreadable texts, and
// the fuzz target's corpus.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/app/inventory/LastSelectedHeroesItemsIds.h"
#include "fuzz/bodies/LastSelectedHeroesFuzz.h"
#include "platform/prefs/Preferences.h"
#include "testing/FuzzCorpus.h"
#include "testing/LogCapture.h"

namespace {

using ArvMeta::ItemID;
using ArvMeta::LastSelectedHeroesItemsIds;
using Record = LastSelectedHeroesItemsIds;

class LastSelectedHeroes : public ::testing::Test {
 protected:
  // Load and Save work on the preferences installed for the whole process, so an in-memory store
  // is put in their place and the former one is remembered.
  void SetUp() override { previous = Platform::Prefs::SetPreferences(&prefs); }
  // Must run before prefs is destroyed with the fixture, or the process would keep a pointer to a
  // dead store.
  void TearDown() override { Platform::Prefs::SetPreferences(previous); }
  size_t Errors(const Testing::LogCapture& log) {
    size_t n = 0;
    for (const auto& line : log.Lines()) n += line.Severity == "ERROR" ? 1 : 0;
    return n;
  }

  Platform::Prefs::MemoryPreferences prefs;
  Platform::Prefs::IPreferences* previous = nullptr;
};

TEST_F(LastSelectedHeroes, ModesAndDailyClassesKeepOneHeroEach) {
  Record record;
  EXPECT_EQ(record.GetHeroItemIdForStory(), ItemID::Invalid) << "0 reads as no hero";
  record.SetHeroItemIdForNotPreCombat(ItemID(5));
  record.SetHeroItemIdForStory(ItemID(7));
  record.SetHeroItemIdForCoop(ItemID::Invalid);
  record.SetHeroItemIdForHalloween(ItemID(11));
  record.SetHeroItemIdForAggregator(ItemID(13));
  EXPECT_EQ(record.coop, 0) << "no hero is written as 0";
  // The daily list does not exist until a daily hero is set, and a read such as the one below
  // finds no hero.
  EXPECT_FALSE(record.daily.has_value());
  EXPECT_EQ(record.GetHeroItemIdForDaily(1), ItemID::Invalid);
  record.SetHeroItemIdForDaily(1, ItemID(5));
  record.SetHeroItemIdForDaily(3, ItemID(8));
  record.SetHeroItemIdForDaily(1, ItemID(9));
  ASSERT_TRUE(record.daily.has_value());
  // Class 1 was set to 5 and then to 9. The entry is changed where it stands, so it stays ahead of
  // class 3 and no second entry for class 1 appears.
  EXPECT_EQ(*record.daily, (std::vector<Record::ClassAndHero>{{1, 9}, {3, 8}})) << "a class's entry is overwritten";
  EXPECT_EQ(record.GetHeroItemIdForDaily(1), ItemID(9));
  EXPECT_EQ(record.GetHeroItemIdForDaily(2), ItemID::Invalid);
  // The text is compared exactly, so member order and the lack of spaces are fixed here. A missing
  // daily list is written as null, not as an empty array.
  EXPECT_EQ(record.ToJson(),
            "{\"notPreCombat\":5,\"story\":7,\"coop\":0,\"halloween\":11,\"aggregator\":13,"
            "\"daily\":[{\"classId\":1,\"heroId\":9},{\"classId\":3,\"heroId\":8}]}");
  EXPECT_EQ(Record().ToJson(),
            "{\"notPreCombat\":0,\"story\":0,\"coop\":0,\"halloween\":0,\"aggregator\":0,\"daily\":null}");

  record.Save();
  EXPECT_EQ(prefs.GetString(Record::PLAYER_PREFS_KEY, ""), record.ToJson());
  EXPECT_EQ(Record::Load(), record);
}

TEST_F(LastSelectedHeroes, UnreadableTextsGiveTheEmptyRecordAndOneErrorLine) {
  struct Case {
    std::string name;
    std::string text;
    bool readable;
  };
  // The limits are checked by kind: 4294967296 is 2 to the power 32, too large for 32 bits, and
  // 70000 is above 65535, the most 16 bits can hold.
  const std::vector<Case> cases = {
      {"MissingMembersStay0", "{\"story\":4}", true},
      {"NullDailyIsNone", "{\"daily\":null}", true},
      {"UnknownMembersAreIgnored", "{\"story\":4,\"extra\":[1]}", true},
      {"NotJson", "{\"story\":", false},
      {"NotAnObject", "[1,2]", false},
      {"AnEmptyText", "", false},
      {"AWrongKind", "{\"story\":\"4\"}", false},
      {"PastThe32Bits", "{\"coop\":4294967296}", false},
      {"AClassPastThe16Bits", "{\"daily\":[{\"classId\":70000,\"heroId\":1}]}", false},
      {"ADailyEntryNotAnObject", "{\"daily\":[3]}", false},
  };
  for (const Case& c : cases) {
    prefs.SetString(Record::PLAYER_PREFS_KEY, c.text);
    // A new capture for each text, so the error count starts at 0 and one case cannot hide
    // another's line.
    Testing::LogCapture log;
    const Record record = Record::Load();
    EXPECT_EQ(Errors(log), c.readable ? 0u : 1u) << c.name;
    if (c.readable) {
      EXPECT_EQ(record, Record::FromJson(c.text)) << c.name;
    } else {
      // One bad member spoils the whole text: the result equals a new record, with nothing kept
      // from the readable part.
      EXPECT_EQ(record, Record()) << c.name;
    }
  }
  EXPECT_EQ(Record::FromJson("{\"story\":4}").GetHeroItemIdForStory(), ItemID(4));
  // A missing key is not the same as a stored empty text: both give the empty record, but just the
  // latter logs an error.
  prefs.DeleteKey(Record::PLAYER_PREFS_KEY);
  Testing::LogCapture log;
  EXPECT_EQ(Record::Load(), Record());
  EXPECT_EQ(Errors(log), 0u) << "nothing stored is no error";
}

TEST_F(LastSelectedHeroes, TheFuzzCorpusReplays) {
  const auto corpus = Testing::ContentsOf(Testing::FuzzDir() / "corpus" / "last_selected_heroes");
  EXPECT_FALSE(corpus.empty());
  // The count must lie strictly between 0 and the corpus size, so the corpus has to keep both
  // texts that read and texts that do not.
  size_t readable = 0;
  for (const auto& input : corpus) readable += Client::Fuzz::LastSelectedHeroesInput(input.data(), input.size()) ? 1 : 0;
  EXPECT_GT(readable, 0u);
  EXPECT_LT(readable, corpus.size());
  // Results are ignored here: replaying these inputs without a crash is the whole check, and an
  // empty folder passes.
  for (const auto& input : Testing::ContentsOf(Testing::FuzzDir() / "regressions" / "last_selected_heroes")) {
    Client::Fuzz::LastSelectedHeroesInput(input.data(), input.size());
  }
}

}  // namespace
