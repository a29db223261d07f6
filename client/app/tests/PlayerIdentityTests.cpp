/*
 * Checks that a player's identity, an integer dictionary and the launch arguments survive storage
 * and bad input. The identity tests work from both sides: they put raw text into the preferences
 * and read it with Load, or call Save and inspect the raw text left behind. The account key takes
 * its own path into the credential store, while the other identity fields stay in the preferences.
 * The preferences and credentials come from the fixture, but the launch arguments are static state
 * that the last test clears itself.
 */
#include <string>

#include <gtest/gtest.h>

#include "client/app/account/AccountModels.h"
#include "client/app/account/PlayerInfo.h"
#include "client/app/account/PlayerPrefsDictionary.h"
#include "client/app/resources/StartArguments.h"
#include "core/ids/ID.h"
#include "platform/device/DeviceInfo.h"
#include "platform/prefs/CredentialStore.h"
#include "platform/prefs/Preferences.h"
#include "testing/LogCapture.h"
#include "testing/TempFolder.h"
#include "testing/app/MemoryPrefsScope.h"

using Client::PlayerPrefsDictionary;
using Client::Auth::PlayerInfo;

namespace {

// Fresh preferences and credentials.
struct IdentityFixture : ::testing::Test, Testing::App::MemoryPrefsScope {};

// Empty tag that only gives Shared::ID a type; ID<ItemTag>(3) must reach the same record as the
// plain number 3.
struct ItemTag {};

}  // namespace

TEST_F(IdentityFixture, AKeyLeftInThePreferencesMovesIntoTheCredentialStoreOnce) {
  prefs.SetString("PlayerInfo.AccountID", "old-key");
  prefs.SetString("PlayerInfo.PlayerID", "42");
  const PlayerInfo first = PlayerInfo::Load();
  EXPECT_EQ(first.AccountKey, "old-key");
  EXPECT_EQ(first.PlayerID, 42);
  EXPECT_FALSE(prefs.HasKey("PlayerInfo.AccountID"));
  EXPECT_EQ(credentials.Read("PlayerInfo.AccountID").value_or(""), "old-key");
  // The preference is gone by now, so this second load can only take the key from the credential
  // store.
  const PlayerInfo second = PlayerInfo::Load();
  EXPECT_EQ(second.AccountKey, "old-key");
}

TEST_F(IdentityFixture, TheKeyIsWrittenOnlyToTheCredentialStore) {
  PlayerInfo info;
  // This is 2^53 + 1, which a double cannot hold: a round trip through one would give
  // 9007199254740992.
  info.PlayerID = 9007199254740993;
  info.AccountKey = "the-secret";
  info.GooglePlayID = "gp";
  info.Save();
  for (const char* key : {"PlayerInfo.PlayerID", "PlayerInfo.GameCenterID", "PlayerInfo.GooglePlayID", "PlayerInfo.FacebookID",
                          "PlayerInfo.AccountID"}) {
    EXPECT_EQ(prefs.GetString(key, "").find("the-secret"), std::string::npos) << key;
  }
  // The loop above also passes for an absent entry, so this pins that no entry exists at all.
  EXPECT_FALSE(prefs.HasKey("PlayerInfo.AccountID"));
  EXPECT_EQ(prefs.GetString("PlayerInfo.PlayerID", ""), "9007199254740993");
  EXPECT_EQ(PlayerInfo::Load(), info);
  // The empty identity deletes the key.
  PlayerInfo{}.Save();
  const PlayerInfo empty = PlayerInfo::Load();
  EXPECT_EQ(empty.PlayerID, 0);
  EXPECT_EQ(empty.AccountKey, "");
  // Read must give no value; an entry holding empty text would fail here.
  EXPECT_FALSE(credentials.Read("PlayerInfo.AccountID").has_value());
}

TEST_F(IdentityFixture, TheFileStoreKeepsTheKeyInAPrivateFile) {
  Testing::TempFolder dir;
  Platform::Prefs::FileCredentialStore file(dir / "data");
  // Load and Save use the store set here. It is a local object, so the fixture's store is put back
  // before it goes out of scope.
  Platform::Prefs::SetCredentialStore(&file);
  PlayerInfo info;
  info.AccountKey = "file-secret";
  info.Save();
  struct stat st {};
  ASSERT_EQ(::stat(file.FilePath().c_str(), &st), 0);
  // The mask drops the file type bits; 0600 means the owner may read and write and nobody else may
  // do either.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(PlayerInfo::Load().AccountKey, "file-secret");
  Platform::Prefs::SetCredentialStore(&credentials);
}

TEST_F(IdentityFixture, AnUnreadablePlayerIdIsZero) {
  // The whole text must be a number in range: "12x" gives 0, not 12, the leading space in " 5" is
  // refused, and the twenty-digit value exceeds 64 bits.
  for (const char* text : {"", "12x", "x", "99999999999999999999", " 5"}) {
    prefs.SetString("PlayerInfo.PlayerID", text);
    EXPECT_EQ(PlayerInfo::Load().PlayerID, 0) << text;
  }
}

TEST_F(IdentityFixture, TheTextFormHidesTheKey) {
  PlayerInfo info;
  info.PlayerID = 7;
  info.AccountKey = "k3y";
  info.FacebookID = "fb";
  EXPECT_EQ(info.ToString(), "PlayerInfo(PlayerID=7 AccountKey=*** GameCenterID= GooglePlayID= FaceBookID=fb)");
  info.AccountKey.clear();
  EXPECT_EQ(info.ToString(), "PlayerInfo(PlayerID=7 AccountKey= GameCenterID= GooglePlayID= FaceBookID=fb)");
}

TEST_F(IdentityFixture, FromDataCopiesTheAnswerAndNoneGivesTheEmptyIdentity) {
  const auto data = Client::NetworkModels::PlayerResponseData::FromJson(
      R"({"playerId":5,"accountKey":"k","gcId":"g","gpId":"p","fbId":"f","isNewAccount":true,"other":1})");
  const PlayerInfo info = PlayerInfo::FromData(&data);
  EXPECT_EQ(info.PlayerID, 5);
  EXPECT_EQ(info.AccountKey, "k");
  EXPECT_EQ(info.GameCenterID, "g");
  EXPECT_EQ(info.GooglePlayID, "p");
  EXPECT_EQ(info.FacebookID, "f");
  EXPECT_TRUE(info.IsMainSocialNetworkConnected());
  // Capturing starts after the first conversion, so the exact list below holds only the line of
  // the null call.
  Testing::LogCapture log;
  EXPECT_EQ(PlayerInfo::FromData(nullptr), PlayerInfo{});
  EXPECT_EQ(log.Texts(), (std::vector<std::string>{"PlayerInfo.FromData() data is null!"}));
}

TEST_F(IdentityFixture, DictionaryKeepsItsRecordsInOrderUnderItsKey) {
  PlayerPrefsDictionary d = PlayerPrefsDictionary::Load("WatchedRunes");
  EXPECT_TRUE(d.Records().empty());
  d.Set(5, 1);
  d.Set(3, 2);
  // Setting an existing id replaces its value in place: 5 stays ahead of 3 and goes from 1 to 7.
  // Each Set also reaches the preferences without a call to Save.
  d.Set(5, 7);
  EXPECT_EQ(prefs.GetString("WatchedRunes", ""), R"({"records":[{"id":5,"value":7},{"id":3,"value":2}]})");
  EXPECT_EQ(d.Get(5, -1), 7);
  EXPECT_EQ(d.Get(4, -1), -1);
  d.Set(Shared::ID<ItemTag>(3), 9);
  EXPECT_EQ(d.Get(Shared::ID<ItemTag>(3), 0), 9);
  const PlayerPrefsDictionary again = PlayerPrefsDictionary::Load("WatchedRunes");
  EXPECT_EQ(again.Records(), d.Records());
  d.Save("Other");
  EXPECT_EQ(prefs.GetString("Other", ""), prefs.GetString("WatchedRunes", ""));
  // Saving under another name writes a copy and leaves the dictionary's own key as it was.
  EXPECT_EQ(d.Key(), "WatchedRunes");
}

TEST_F(IdentityFixture, ADictionaryTextThatDoesNotParseIsCleared) {
  struct Case {
    const char* text;
    size_t records;
    bool cleared;
  };
  // An object without records is valid and kept, while one record with a text id makes the whole
  // text unusable. "[]" is valid JSON but no object, so it is cleared too.
  const Case cases[] = {
      {R"({"records":[{"id":5,"value":1}]})", 1, false},
      {R"({"other":1})", 0, false},
      {R"({"records":[{"id":"5"}]})", 0, true},
      {R"({"records":)", 0, true},
      {"[]", 0, true},
  };
  for (const Case& c : cases) {
    prefs.SetString("k", c.text);
    Testing::LogCapture log;
    const PlayerPrefsDictionary d = PlayerPrefsDictionary::Load("k");
    EXPECT_EQ(d.Records().size(), c.records) << c.text;
    // A missing key would read as "?", so cleared means the entry is still there with empty text.
    EXPECT_EQ(prefs.GetString("k", "?") == "", c.cleared) << c.text;
    EXPECT_EQ(log.Count(), c.cleared ? 1u : 0u) << c.text;
  }
}

TEST(StartArguments, ReadsTheLaunchExtrasWithDefaults) {
  using Client::StartArguments;
  Platform::Device::LaunchArguments::Clear();
  // Starts as the opposite of the default, which shows that a failed lookup still writes the
  // output.
  bool flag = true;
  EXPECT_FALSE(StartArguments::TryGetBoolValue("RunPerformanceTest", flag, false));
  EXPECT_FALSE(flag);
  Platform::Device::LaunchArguments::Set("RunPerformanceTest", "True");
  Platform::Device::LaunchArguments::Set("Level", "12");
  EXPECT_TRUE(StartArguments::HasKey("RunPerformanceTest"));
  EXPECT_TRUE(StartArguments::TryGetBoolValue("RunPerformanceTest", flag, false));
  EXPECT_TRUE(flag);
  int32_t level = 0;
  EXPECT_TRUE(StartArguments::TryGetIntValue("Level", level, 3));
  EXPECT_EQ(level, 12);
  // The result tells whether the argument was found; level drops from 12 to the default 3.
  EXPECT_FALSE(StartArguments::TryGetIntValue("Missing", level, 3));
  EXPECT_EQ(level, 3);
  Platform::Device::LaunchArguments::Clear();
  using Client::ExtResources::Consts;
  EXPECT_TRUE(Consts::IsGameScene(""));
  EXPECT_TRUE(Consts::IsGameScene("BattleLoading_PVE"));
  EXPECT_FALSE(Consts::IsGameScene("UITest"));
  EXPECT_FALSE(Consts::IsGameScene("BattleScene_PVE_1"));
}
