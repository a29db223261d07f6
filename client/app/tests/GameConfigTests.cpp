/*
 * Exercises signed configuration loading and the choice of folder for persistent data, both of
 * which live in static state. The configuration tests write a built-in text holding the test
 * public key into a temporary resource root, lay signed or damaged texts over it with LoadConfig,
 * and read the outcome from YALGameConfig::Data() and the captured log. The built-in text has to
 * be written before a test's first load, because it is kept after that until ForgetBuiltInText.
 * The path tests set a list of candidate folders and check which one SaveData and the lookups use.
 * Both fixtures put the static state back in TearDown so that one test does not colour the next.
 */
#include <sys/stat.h>

#include <string>

#include <gtest/gtest.h>

#include "log/setup/PersistentDataPath.h"
#include "client/app/config/YALGameConfig.h"
#include "platform/device/Application.h"
#include "platform/prefs/CredentialStore.h"
#include "platform/prefs/Preferences.h"
#include "platform/resources/BuiltInResources.h"
#include "testing/LogCapture.h"
#include "testing/SigningKey.h"
#include "testing/TempFolder.h"
#include "testing/app/MemoryPrefsScope.h"

using Client::PersistentDataPath;
using Client::YALGameConfig;
using Platform::Resources::BuiltInResources;

namespace {

// A built-in configuration folder, fresh preferences and credentials.
struct ConfigFixture : ::testing::Test, Testing::App::MemoryPrefsScope {
  // Doubles as the resource root, so YALConfig/config.json below it is what LoadConfig reads as
  // the built-in text.
  Testing::TempFolder dir;

  // Forgetting the kept text matters as much as moving the root: otherwise a load here could still
  // answer with the text of the test before.
  void SetUp() override {
    BuiltInResources::SetRoot(dir.Root().string());
    YALGameConfig::ForgetBuiltInText();
  }
  // Data() is one record for the whole process, so it is overwritten with a default one; values
  // loaded here would otherwise be the starting point of a later test.
  void TearDown() override {
    BuiltInResources::SetRoot(std::nullopt);
    YALGameConfig::ForgetBuiltInText();
    YALGameConfig::Data() = YALGameConfig();
  }
  // The built-in text with the test key's public half in it.
  void BuiltIn(const std::string& members) {
    // `members` is bare JSON members without braces, and the comma goes in just when there are
    // some: an empty string gives an object with the key alone, still valid JSON. A call after the
    // first load of a test has no effect until the text is forgotten.
    dir.WriteText("YALConfig/config.json", "{" + Testing::TestPublicKeyMember() + (members.empty() ? "" : ",") + members + "}");
  }
  // For tests whose values all come from signed texts: the key is there to verify them and nothing
  // else is set.
  void SetUpKey() { BuiltIn(""); }
};

using Testing::Signed;

}  // namespace

TEST_F(ConfigFixture, LaterTextsWinAndAnAdditiveLoadKeepsWhatItDoesNotMention) {
  BuiltIn(R"("authServerAddress":"http://builtin","bundlesURL":"http://b","buildVersion":"1.0","logToFile":true)");
  ASSERT_TRUE(YALGameConfig::LoadConfig("", false));
  EXPECT_EQ(YALGameConfig::Data().authServerAddress, "http://builtin");
  // With false the load starts again from the built-in text and lays this one over it. That is why
  // bundlesURL and logToFile still hold below although this text does not mention them.
  ASSERT_TRUE(YALGameConfig::LoadConfig(Signed(R"({"authServerAddress":"http://external","serverName":"ext"})"), false));
  ASSERT_TRUE(YALGameConfig::LoadConfig(Signed(R"({"serverName":"client","showDebugInterface":true})"), true));
  const YALGameConfig& c = YALGameConfig::Data();
  EXPECT_EQ(c.authServerAddress, "http://external");
  EXPECT_EQ(c.bundlesURL, "http://b");
  EXPECT_EQ(c.serverName, "client");
  EXPECT_TRUE(c.logToFile);
  EXPECT_TRUE(c.showDebugInterface);
  // An account change reloads the built-in text alone.
  ASSERT_TRUE(YALGameConfig::LoadConfig("", false));
  EXPECT_EQ(YALGameConfig::Data().authServerAddress, "http://builtin");
  // Both remote texts set serverName and the built-in one does not, so an empty name shows that
  // nothing of them survived the reload.
  EXPECT_EQ(YALGameConfig::Data().serverName, "");
  EXPECT_FALSE(YALGameConfig::Data().developersBuild);
}

TEST_F(ConfigFixture, TheBuiltInTextIsReadOncePerRun) {
  BuiltIn(R"("buildVersion":"2.0")");
  // The counter runs on across tests, so the difference is what counts: the first of the three
  // loads reads the file, the other two use the kept text.
  const int64_t before = BuiltInResources::LoadCount();
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(YALGameConfig::LoadConfig("", false));
  EXPECT_EQ(BuiltInResources::LoadCount() - before, 1);
  EXPECT_EQ(YALGameConfig::Data().buildVersion, "2.0");
}

// Each text is properly signed, so the refusal comes from reading it and not from its signature.
// Unlike a badly signed answer, which with false falls back to the built-in values, these leave
// the whole record as it was in both modes.
TEST_F(ConfigFixture, ATextThatDoesNotReadChangesNothing) {
  SetUpKey();
  // These two values are the witnesses: the built-in text has neither, so a reset to it would show
  // as well as a half-applied text.
  ASSERT_TRUE(YALGameConfig::LoadConfig(Signed(R"({"authServerAddress":"http://a","logStashPort":5000})"), false));
  struct Case {
    const char* text;
    bool additive;
  };
  const Case cases[] = {
      {"{\"authServerAddress\":", false},                     // cut
      {"[1,2]", true},                                        // not an object
      {R"({"logStashPort":"5001"})", true},                   // wrong kind
      {R"({"logStashPort":99999999999})", false},             // out of range
      {R"({"consoleLogSeverity":7})", true},                  // no such severity
      {R"({"fps60":{"defaultValue":"yes"}})", true},          // wrong kind inside a preference
  };
  // The record is not reloaded between cases, so a case that changed it would make the later ones
  // fail too.
  for (const Case& c : cases) {
    Testing::LogCapture log;
    EXPECT_FALSE(YALGameConfig::LoadConfig(Signed(c.text), c.additive)) << c.text;
    EXPECT_EQ(YALGameConfig::Data().authServerAddress, "http://a") << c.text;
    EXPECT_EQ(YALGameConfig::Data().logStashPort, 5000) << c.text;
    // Asserted rather than expected because the next line indexes the first captured line.
    ASSERT_EQ(log.Count(), 1u) << c.text;
    EXPECT_EQ(log.Lines()[0].Severity, "ERROR");
  }
}

TEST_F(ConfigFixture, AStoredPreferenceWinsOverAnyDefaultUntilThePreferencesAreDeleted) {
  SetUpKey();
  ASSERT_TRUE(YALGameConfig::LoadConfig(Signed(R"({"fps60":{"defaultValue":true},"musicValue":{"defaultValue":0.25}})"), false));
  YALGameConfig& c = YALGameConfig::Data();
  EXPECT_TRUE(c.fps60.Value());
  EXPECT_FLOAT_EQ(c.musicValue.Value(), 0.25f);
  EXPECT_EQ(c.fps60.Key(), "fps60");
  // The storage key may differ from the member's name. Values already stored are found by this
  // key, so changing it would lose them.
  EXPECT_EQ(c.audioEnabled.Key(), "SOUND_ENABLED");
  // From here the stored values decide. The next load gives fps60 the default true once more, yet
  // its value stays false.
  c.fps60.SetValue(false);
  c.musicValue.SetValue(0.75f);
  ASSERT_TRUE(YALGameConfig::LoadConfig(Signed(R"({"fps60":{"defaultValue":true}})"), true));
  EXPECT_FALSE(YALGameConfig::Data().fps60.Value());
  // A bool is stored as an integer, false as 0. The fallback of -1 would show that nothing had
  // been stored.
  EXPECT_EQ(prefs.GetInt("fps60", -1), 0);
  credentials.Write("PlayerInfo.AccountID", "key");
  credentials.Write("PlayerInfo.ReplacedAccountID", "guest-key");
  YALGameConfig::DeletePlayerPrefs();
  EXPECT_TRUE(YALGameConfig::Data().fps60.Value());
  // The 0.25 comes from the first load: the additive one named fps60 alone and so left this
  // default in place. Deleting the preferences removes stored values, not loaded defaults.
  EXPECT_FLOAT_EQ(YALGameConfig::Data().musicValue.Value(), 0.25f);
  // A wipe leaves no credential behind.
  EXPECT_FALSE(credentials.Read("PlayerInfo.AccountID").has_value());
  EXPECT_FALSE(credentials.Read("PlayerInfo.ReplacedAccountID").has_value());
}

TEST_F(ConfigFixture, PreferenceValuesReadAsTheirKindSays) {
  Client::PrefsValueBool flag("flag", true);
  EXPECT_TRUE(flag.Value());
  // Written past the object, straight into the preferences, and still seen by the next Value():
  // the value is read at the time of the call, not held in the object.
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
  SetUpKey();
  ASSERT_TRUE(YALGameConfig::LoadConfig(
      Signed(R"({"halvoSecretKeyAndroid":"s-android","halvoSecretKeyiOS":"s-ios","statisticsGateAPIKey":"s-gate","chatToken":"s-chat","serverName":"visible"})"),
      false));
  const std::string text = YALGameConfig::Data().ToString();
  // Looks for the values and not the member names, since the names do appear in the text, followed
  // by a mask.
  for (const char* secret : {"s-android", "s-ios", "s-gate", "s-chat"}) EXPECT_EQ(text.find(secret), std::string::npos);
  EXPECT_NE(text.find("\"halvoSecretKeyAndroid\":\"***\""), std::string::npos);
  EXPECT_NE(text.find("visible"), std::string::npos);
  EXPECT_NE(text.find("\"fps60\":{\"defaultValue\":false}"), std::string::npos);
  // The mask belongs to the text form; the record itself keeps the real value for its users.
  EXPECT_EQ(YALGameConfig::Data().halvoSecretKeyAndroid, "s-android");
  EXPECT_TRUE(YALGameConfig::IsSecretKey("chatToken"));
  EXPECT_FALSE(YALGameConfig::IsSecretKey("serverName"));
}

TEST_F(ConfigFixture, UnsignedOrBadlySignedAnswersAreRefusedWithOneLineAndTheBuiltInValuesStay) {
  BuiltIn(R"("authServerAddress":"https://accounts.example","logStashHost":"")");
  const std::string hostile = R"({"authServerAddress":"http://evil.example","logStashHost":"evil.example","writeToLogStash":true})";
  std::string tampered = Signed(R"({"authServerAddress":"https://accounts.example"})");
  // Swaps eight letters for eight after signing, so the text keeps its shape and the signature
  // alone is wrong. The payload has to stand readable in the signed text, as replace throws when
  // find does not meet the word.
  tampered.replace(tampered.find("accounts"), 8, "accountz");
  // A second key pair gives a well-formed signature from a key that the built-in text does not
  // hold.
  const auto otherKey = Shared::Crypto::Ed25519::Generate();
  ASSERT_TRUE(otherKey);
  struct Case {
    std::string Answer;
    bool Additive;
    const char* Reason;
  };
  // The two reasons part at the signature member: without one the answer is "not signed", even if
  // it has a payload, and with one that fails it "does not verify". Four characters are too few
  // for the 64 bytes of an Ed25519 signature, so the last case must be refused too.
  const Case cases[] = {
      {hostile, false, "not signed"},
      {hostile, true, "not signed"},
      {R"({"payload":"{}"})", false, "not signed"},
      {tampered, false, "does not verify"},
      {Shared::Crypto::SignedDocument::Seal(hostile, otherKey->Private), true, "does not verify"},
      {R"({"payload":"{}","signature":"AAAA"})", false, "does not verify"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(YALGameConfig::LoadConfig("", false));
    // A marker found in no text. After the refusal it tells whether the record was kept or built
    // afresh.
    YALGameConfig::Data().serverName = "kept";
    Testing::LogCapture log;
    EXPECT_FALSE(YALGameConfig::LoadConfig(c.Answer, c.Additive)) << c.Answer;
    EXPECT_EQ(YALGameConfig::Data().authServerAddress, "https://accounts.example") << c.Answer;
    EXPECT_EQ(YALGameConfig::Data().logStashHost, "") << c.Answer;
    EXPECT_FALSE(YALGameConfig::Data().writeToLogStash) << c.Answer;
    // An additive answer keeps the record; a fresh load is the built-in text.
    EXPECT_EQ(YALGameConfig::Data().serverName, c.Additive ? "kept" : "") << c.Answer;
    ASSERT_EQ(log.Count(), 1u) << c.Answer;
    EXPECT_EQ(log.Lines()[0].Severity, "ERROR");
    EXPECT_NE(log.Texts()[0].find(c.Reason), std::string::npos) << log.Texts()[0];
  }
}

TEST_F(ConfigFixture, WithoutAKeyInTheBuiltInTextNoRemoteAnswerIsTaken) {
  // Written directly and not through BuiltIn, which would put the key in.
  dir.WriteText("YALConfig/config.json", R"({"authServerAddress":"https://a"})");
  Testing::LogCapture log;
  // False means that the remote text was not taken, not that nothing was loaded: the built-in
  // address is in force on the next line.
  EXPECT_FALSE(YALGameConfig::LoadConfig(Signed(R"({"authServerAddress":"https://b"})"), false));
  EXPECT_EQ(YALGameConfig::Data().authServerAddress, "https://a");
  ASSERT_EQ(log.Count(), 1u);
  EXPECT_NE(log.Texts()[0].find("no key"), std::string::npos);
}

TEST_F(ConfigFixture, TrustAndDeveloperSwitchesComeFromTheBuiltInTextAlone) {
  BuiltIn(R"("developersBuild":false,"tlsPinnedKeys":"sha256/builtin","allowPlainMetaConnection":false)");
  Testing::LogCapture log;
  // The load succeeds although five of its members are ignored; they cost a warning, not the whole
  // answer.
  ASSERT_TRUE(YALGameConfig::LoadConfig(
      Signed(R"({"developersBuild":true,"configPublicKey":"other","tlsPinnedKeys":"sha256/other","useSystemCertificates":true,)"
             R"("allowPlainMetaConnection":true,"serverName":"signed"})"),
      false));
  const YALGameConfig& c = YALGameConfig::Data();
  EXPECT_FALSE(c.developersBuild);
  // The key stays the built-in one, so a signed answer cannot choose the key that later answers
  // are checked against.
  EXPECT_EQ(c.configPublicKey, Testing::TestPublicKeyText());
  EXPECT_EQ(c.tlsPinnedKeys, "sha256/builtin");
  EXPECT_FALSE(c.useSystemCertificates);
  EXPECT_FALSE(c.allowPlainMetaConnection);
  // The rest of a signed answer is taken.
  EXPECT_EQ(c.serverName, "signed");
  ASSERT_EQ(log.Count(), 1u);
  EXPECT_EQ(log.Lines()[0].Severity, "WARN");
  // One search covers all five names, so their order and the separator between them are part of
  // what is checked.
  EXPECT_NE(log.Texts()[0].find("developersBuild, configPublicKey, tlsPinnedKeys, useSystemCertificates, allowPlainMetaConnection"),
            std::string::npos)
      << log.Texts()[0];
  // The same rule for an additive load, which starts from the current record instead of the
  // built-in text.
  ASSERT_TRUE(YALGameConfig::LoadConfig(Signed(R"({"developersBuild":true})"), true));
  EXPECT_FALSE(YALGameConfig::Data().developersBuild);
}

// --- Persistent data path ------------------------------------------------------------------

namespace {
struct PathFixture : ::testing::Test {
  Testing::TempFolder dir;
  // The candidates are static and would otherwise go on naming folders of a temporary root that is
  // gone.
  void TearDown() override { PersistentDataPath::Reset(); }
};
}  // namespace

TEST_F(PathFixture, OnTheDesktopTheOneCandidateIsThePrivateXdgFolder) {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // Copied before setenv, which may invalidate the text getenv points to. Later the pointer is
  // just compared with null.
  const std::string saved = xdg != nullptr ? xdg : "";
  ::setenv("XDG_DATA_HOME", dir.Root().c_str(), 1);
  const auto info = Platform::Device::Application::Info();
  auto changed = info;
  // With no path given by the application, the candidate has to be made from XDG_DATA_HOME and the
  // identifier.
  changed.PersistentDataPath.clear();
  changed.Identifier = "hero.path.test";
  Platform::Device::Application::SetInfo(changed);
  // Comes after the environment and the application info are set, so that the candidates are
  // worked out from the new values.
  PersistentDataPath::Reset();
  const auto paths = PersistentDataPath::persistentDataPaths();
  ASSERT_EQ(paths.size(), 1u);
  EXPECT_EQ(paths[0], dir / "hero.path.test");
  EXPECT_EQ(PersistentDataPath::persistentDataPath().value_or(""), paths[0]);
  EXPECT_FALSE(PersistentDataPath::persistentDataPathExternal().has_value());
  struct stat st {};
  // Nothing in the test makes this folder, so a successful stat shows that asking for the paths
  // created it.
  ASSERT_EQ(::stat(paths[0].c_str(), &st), 0);
  // The mask drops the file type bits; what is left must be read, write and enter for the owner
  // and nothing for others.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  Platform::Device::Application::SetInfo(info);
  // A variable that was not set is removed again, since set to an empty text is a different state.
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
  // The file exists under the second candidate alone, so an overwrite must pass over the first
  // one; a copy there would leave two versions of one file.
  dir.WriteText("second/a/b.txt", "old");
  ASSERT_TRUE(PersistentDataPath::SaveData("a/b.txt", std::vector<uint8_t>{'n', 'e', 'w'}));
  EXPECT_EQ(dir.ReadText("second/a/b.txt"), "new");
  EXPECT_FALSE(std::filesystem::exists(first + "/a/b.txt"));
  // A new file goes into the first candidate, its folders made.
  ASSERT_TRUE(PersistentDataPath::SaveData("c/d.txt", "text", 0));
  EXPECT_EQ(dir.ReadText("first/c/d.txt"), "text");
  EXPECT_EQ(PersistentDataPath::GetPersistentFile("a/b.txt").value_or(""), second + "/a/b.txt");
  EXPECT_EQ(PersistentDataPath::GetPersistentDirectory("c").value_or(""), first + "/c");
  // An empty name answers nothing, not the root of a candidate.
  EXPECT_FALSE(PersistentDataPath::GetPersistentDirectory("").has_value());
  EXPECT_FALSE(PersistentDataPath::GetPersistentFile("missing").has_value());
}

TEST_F(PathFixture, WithoutACandidateNothingIsSaved) {
  PersistentDataPath::SetPersistentDataPath(std::nullopt);
  EXPECT_FALSE(PersistentDataPath::persistentDataPath().has_value());
  EXPECT_FALSE(PersistentDataPath::SaveData("x.txt", std::vector<uint8_t>{1}));
}

TEST_F(PathFixture, AnUnwritableCandidateFallsThroughToTheNext) {
  // Permission bits do not stop root, so the locked folder would be writable and the first
  // candidate would take the file.
  if (::geteuid() == 0) GTEST_SKIP() << "root writes everywhere";
  const std::string locked = dir.MakeFolder("locked");
  const std::string open = dir.MakeFolder("open");
  ::chmod(locked.c_str(), 0500);
  // The locked folder, with mode 0500, can be read and entered but takes no new file. It stands
  // first so that the save meets it before the open one.
  PersistentDataPath::SetPersistentDataPaths({locked, open});
  EXPECT_FALSE(PersistentDataPath::IsDirectoryWritable(locked));
  ASSERT_TRUE(PersistentDataPath::SaveData("f.txt", "x", 0));
  EXPECT_EQ(dir.ReadText("open/f.txt"), "x");
  ::chmod(locked.c_str(), 0700);
}
