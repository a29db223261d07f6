/*
 * Checks how the game configuration is put together from built-in, external and additive JSON
 * texts, how stored preferences override its defaults, and where persistent files are placed.
 * Configuration, built-in text and data paths are static state, so the two fixtures put them back
 * after each test. ConfigFixture also swaps in memory-backed preferences and credentials, while
 * PathFixture works on real temporary folders.
 */
#include <sys/stat.h>

#include <string>

#include <gtest/gtest.h>

#include "log/setup/PersistentDataPath.h"
#include "log/setup/YALGameConfig.h"
#include "platform/device/Application.h"
#include "platform/prefs/CredentialStore.h"
#include "platform/prefs/Preferences.h"
#include "platform/resources/BuiltInResources.h"
#include "testing/LogCapture.h"
#include "testing/TempFolder.h"

using Client::PersistentDataPath;
using Client::YALGameConfig;
using Platform::Resources::BuiltInResources;

namespace {

// A built-in configuration folder, fresh preferences and credentials.
struct ConfigFixture : ::testing::Test {
  Testing::TempFolder dir;
  Platform::Prefs::MemoryPreferences prefs;
  Platform::Prefs::MemoryCredentialStore credentials;
  Platform::Prefs::IPreferences* oldPrefs = nullptr;
  Platform::Prefs::ICredentialStore* oldCredentials = nullptr;

  void SetUp() override {
    oldPrefs = Platform::Prefs::SetPreferences(&prefs);
    oldCredentials = Platform::Prefs::SetCredentialStore(&credentials);
    BuiltInResources::SetRoot(dir.Root().string());
    // The built-in text is kept after its first read, so a text left from an earlier test would
    // hide this test's folder.
    YALGameConfig::ForgetBuiltInText();
  }
  void TearDown() override {
    BuiltInResources::SetRoot(std::nullopt);
    YALGameConfig::ForgetBuiltInText();
    // Data() returns a reference to the shared configuration; assigning a new one puts the
    // defaults back.
    YALGameConfig::Data() = YALGameConfig();
    // The replaced stores are members of the fixture, so the old ones return before those members
    // are destroyed.
    Platform::Prefs::SetPreferences(oldPrefs);
    Platform::Prefs::SetCredentialStore(oldCredentials);
  }
  // Call this before the first LoadConfig of a test; a later change would not be seen, since the
  // text is cached by then.
  void BuiltIn(const std::string& text) { dir.WriteText("YALConfig/config.json", text); }
};

}  // namespace

TEST_F(ConfigFixture, LaterTextsWinAndAnAdditiveLoadKeepsWhatItDoesNotMention) {
  BuiltIn(R"({"authServerAddress":"http://builtin","bundlesURL":"http://b","buildVersion":"1.0","logToFile":true})");
  ASSERT_TRUE(YALGameConfig::LoadConfig("", false));
  EXPECT_EQ(YALGameConfig::Data().authServerAddress, "http://builtin");
  ASSERT_TRUE(YALGameConfig::LoadConfig(R"({"authServerAddress":"http://external","serverName":"ext"})", false));
  // An additive load goes on from the current values instead: serverName changes from "ext" to
  // "client", and the external address stays.
  ASSERT_TRUE(YALGameConfig::LoadConfig(R"({"serverName":"client","developersBuild":true})", true));
  const YALGameConfig& c = YALGameConfig::Data();
  EXPECT_EQ(c.authServerAddress, "http://external");
  EXPECT_EQ(c.bundlesURL, "http://b");
  EXPECT_EQ(c.serverName, "client");
  EXPECT_TRUE(c.logToFile);
  EXPECT_TRUE(c.developersBuild);
  // An account change reloads the built-in text alone.
  ASSERT_TRUE(YALGameConfig::LoadConfig("", false));
  EXPECT_EQ(YALGameConfig::Data().authServerAddress, "http://builtin");
  EXPECT_EQ(YALGameConfig::Data().serverName, "");
  EXPECT_FALSE(YALGameConfig::Data().developersBuild);
}

TEST_F(ConfigFixture, TheBuiltInTextIsReadOncePerRun) {
  BuiltIn(R"({"buildVersion":"2.0"})");
  const int64_t before = BuiltInResources::LoadCount();
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(YALGameConfig::LoadConfig("", false));
  // Three loads, one read of the resource.
  EXPECT_EQ(BuiltInResources::LoadCount() - before, 1);
  EXPECT_EQ(YALGameConfig::Data().buildVersion, "2.0");
}

TEST_F(ConfigFixture, ATextThatDoesNotReadChangesNothing) {
  // No built-in file exists in this test, and the load still succeeds. The two values set here are
  // the ones each bad text must leave alone.
  ASSERT_TRUE(YALGameConfig::LoadConfig(R"({"authServerAddress":"http://a","logStashPort":5000})", false));
  struct Case {
    const char* text;
    bool additive;
  };
  // Both modes appear, because a failed load that is not additive must not fall back to the
  // defaults either.
  const Case cases[] = {
      {"{\"authServerAddress\":", false},                     // cut
      {"[1,2]", true},                                        // not an object
      {R"({"logStashPort":"5001"})", true},                   // wrong kind
      {R"({"logStashPort":99999999999})", false},             // out of range
      {R"({"consoleLogSeverity":7})", true},                  // no such severity
      {R"({"fps60":{"defaultValue":"yes"}})", true},          // wrong kind inside a preference
  };
  for (const Case& c : cases) {
    // A new capture for each case, so the count of one below belongs to that text alone.
    Testing::LogCapture log;
    EXPECT_FALSE(YALGameConfig::LoadConfig(c.text, c.additive)) << c.text;
    EXPECT_EQ(YALGameConfig::Data().authServerAddress, "http://a") << c.text;
    EXPECT_EQ(YALGameConfig::Data().logStashPort, 5000) << c.text;
    ASSERT_EQ(log.Count(), 1u) << c.text;
    EXPECT_EQ(log.Lines()[0].Severity, "ERROR");
  }
}

TEST_F(ConfigFixture, AStoredPreferenceWinsOverAnyDefaultUntilThePreferencesAreDeleted) {
  ASSERT_TRUE(YALGameConfig::LoadConfig(R"({"fps60":{"defaultValue":true},"musicValue":{"defaultValue":0.25}})", false));
  YALGameConfig& c = YALGameConfig::Data();
  EXPECT_TRUE(c.fps60.Value());
  EXPECT_FLOAT_EQ(c.musicValue.Value(), 0.25f);
  EXPECT_EQ(c.fps60.Key(), "fps60");
  // The key in the store need not match the field's name, so renaming a field and changing its key
  // are separate matters.
  EXPECT_EQ(c.audioEnabled.Key(), "SOUND_ENABLED");
  c.fps60.SetValue(false);
  c.musicValue.SetValue(0.75f);
  // The new default is true, but the stored false still wins.
  ASSERT_TRUE(YALGameConfig::LoadConfig(R"({"fps60":{"defaultValue":true}})", true));
  EXPECT_FALSE(YALGameConfig::Data().fps60.Value());
  // Booleans are stored as integers. The fallback of -1 tells a stored 0 from a missing entry.
  EXPECT_EQ(prefs.GetInt("fps60", -1), 0);
  credentials.Write("PlayerInfo.AccountID", "key");
  YALGameConfig::DeletePlayerPrefs();
  EXPECT_TRUE(YALGameConfig::Data().fps60.Value());
  // Back to 0.25 rather than the type's own default: the additive load did not mention musicValue,
  // so the default from the first text was kept.
  EXPECT_FLOAT_EQ(YALGameConfig::Data().musicValue.Value(), 0.25f);
  // Deleting the preferences clears the stored account credential as well.
  EXPECT_FALSE(credentials.Read("PlayerInfo.AccountID").has_value());
}

TEST_F(ConfigFixture, PreferenceValuesReadAsTheirKindSays) {
  Client::PrefsValueBool flag("flag", true);
  EXPECT_TRUE(flag.Value());
  // Written past the object, straight into the store: Value() looks there at each call and does
  // not keep an earlier answer.
  prefs.SetInt("flag", 0);
  EXPECT_FALSE(flag.Value());
  prefs.SetInt("flag", 2);  // only 1 is true
  EXPECT_FALSE(flag.Value());
  Client::PrefsValueString text("text", "none");
  EXPECT_EQ(text.Value(), "none");
  text.SetValue("set");
  EXPECT_EQ(prefs.GetString("text", ""), "set");
}

TEST_F(ConfigFixture, SecretsNeverReachTheTextForm) {
  ASSERT_TRUE(YALGameConfig::LoadConfig(
      R"({"halvoSecretKeyAndroid":"s-android","halvoSecretKeyiOS":"s-ios","statisticsGateAPIKey":"s-gate","chatToken":"s-chat","serverName":"visible"})",
      false));
  const std::string text = YALGameConfig::Data().ToString();
  for (const char* secret : {"s-android", "s-ios", "s-gate", "s-chat"}) EXPECT_EQ(text.find(secret), std::string::npos);
  // The key stays visible and just its value is replaced, so the text still shows that the setting
  // exists.
  EXPECT_NE(text.find("\"halvoSecretKeyAndroid\":\"***\""), std::string::npos);
  EXPECT_NE(text.find("visible"), std::string::npos);
  // A preference appears in the text with its default, in the same shape the loader reads.
  EXPECT_NE(text.find("\"fps60\":{\"defaultValue\":false}"), std::string::npos);
  // The masking applies to the text form; the configuration itself keeps the real value.
  EXPECT_EQ(YALGameConfig::Data().halvoSecretKeyAndroid, "s-android");
  EXPECT_TRUE(YALGameConfig::IsSecretKey("chatToken"));
  EXPECT_FALSE(YALGameConfig::IsSecretKey("serverName"));
}

// --- Persistent data path ------------------------------------------------------------------

namespace {
struct PathFixture : ::testing::Test {
  Testing::TempFolder dir;
  // The candidate paths are static, so they are dropped before the temporary folder they may point
  // to is gone.
  void TearDown() override { PersistentDataPath::Reset(); }
};
}  // namespace

TEST_F(PathFixture, OnTheDesktopTheOneCandidateIsThePrivateXdgFolder) {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // Copied at once, because setenv may invalidate the pointer getenv returned. Afterwards the
  // pointer serves just to tell an unset variable from an empty one.
  const std::string saved = xdg != nullptr ? xdg : "";
  ::setenv("XDG_DATA_HOME", dir.Root().c_str(), 1);
  const auto info = Platform::Device::Application::Info();
  auto changed = info;
  // With no path given by the application, the folder has to be derived from the XDG variable and
  // the identifier.
  changed.PersistentDataPath.clear();
  changed.Identifier = "hero.path.test";
  Platform::Device::Application::SetInfo(changed);
  // Must follow the changes to the environment and the application info, so that the paths are
  // worked out anew from them.
  PersistentDataPath::Reset();
  const auto paths = PersistentDataPath::persistentDataPaths();
  ASSERT_EQ(paths.size(), 1u);
  EXPECT_EQ(paths[0], dir / "hero.path.test");
  EXPECT_EQ(PersistentDataPath::persistentDataPath().value_or(""), paths[0]);
  EXPECT_FALSE(PersistentDataPath::persistentDataPathExternal().has_value());
  struct stat st {};
  ASSERT_EQ(::stat(paths[0].c_str(), &st), 0);
  // The mask keeps the permission bits; 0700 gives access to the owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  Platform::Device::Application::SetInfo(info);
  if (xdg != nullptr) {
    ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
  } else {
    ::unsetenv("XDG_DATA_HOME");
  }
}

TEST_F(PathFixture, SaveDataOverwritesAnExistingFileWhereItIs) {
  const std::string first = dir.MakeFolder("first");
  const std::string second = dir.MakeFolder("second");
  PersistentDataPath::SetPersistentDataPaths({first, second});
  // The file exists in the second candidate alone, so a save that always took the first would
  // leave two copies.
  dir.WriteText("second/a/b.txt", "old");
  ASSERT_TRUE(PersistentDataPath::SaveData("a/b.txt", std::vector<uint8_t>{'n', 'e', 'w'}));
  EXPECT_EQ(dir.ReadText("second/a/b.txt"), "new");
  EXPECT_FALSE(std::filesystem::exists(first + "/a/b.txt"));
  // A new file goes into the first candidate, its folders made.
  ASSERT_TRUE(PersistentDataPath::SaveData("c/d.txt", "text", 0));
  EXPECT_EQ(dir.ReadText("first/c/d.txt"), "text");
  // Lookups go through the candidates too: this file is found in the second, the folder below in
  // the first.
  EXPECT_EQ(PersistentDataPath::GetPersistentFile("a/b.txt").value_or(""), second + "/a/b.txt");
  EXPECT_EQ(PersistentDataPath::GetPersistentDirectory("c").value_or(""), first + "/c");
  // An empty name yields nothing rather than the candidate folder itself.
  EXPECT_FALSE(PersistentDataPath::GetPersistentDirectory("").has_value());
  EXPECT_FALSE(PersistentDataPath::GetPersistentFile("missing").has_value());
}

TEST_F(PathFixture, WithoutACandidateNothingIsSaved) {
  // Setting no path leaves no candidate, so the save reports failure.
  PersistentDataPath::SetPersistentDataPath(std::nullopt);
  EXPECT_FALSE(PersistentDataPath::persistentDataPath().has_value());
  EXPECT_FALSE(PersistentDataPath::SaveData("x.txt", std::vector<uint8_t>{1}));
}

TEST_F(PathFixture, AnUnwritableCandidateFallsThroughToTheNext) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes everywhere";
  const std::string locked = dir.MakeFolder("locked");
  const std::string open = dir.MakeFolder("open");
  ::chmod(locked.c_str(), 0500);
  PersistentDataPath::SetPersistentDataPaths({locked, open});
  // Mode 0500 still lets the owner list and enter the folder but not create files in it, so being
  // able to open it is not enough.
  EXPECT_FALSE(PersistentDataPath::IsDirectoryWritable(locked));
  ASSERT_TRUE(PersistentDataPath::SaveData("f.txt", "x", 0));
  EXPECT_EQ(dir.ReadText("open/f.txt"), "x");
  ::chmod(locked.c_str(), 0700);
}
