/*
 * Tests what the client keeps between runs: preferences, credentials and the private data folder,
 * along with the extras from the command line. Most tests write through one object and read
 * through a new one over the same path, so that the values must have come from the disk. File
 * modes are checked with stat, and the threaded tests also look for lost entries and leftover
 * files. Tests that change the environment or process-wide settings put them back, since later
 * tests share the process.
 */
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/device/Application.h"
#include "platform/device/DeviceInfo.h"
#include "platform/prefs/CredentialStore.h"
#include "platform/prefs/Preferences.h"
#include "testing/TempFolder.h"

using namespace Platform::Prefs;
using Platform::Device::Application;
using Platform::Device::LaunchArguments;

TEST(Preferences, EntriesHaveOneKindAndReadTheirDefaultOtherwise) {
  MemoryPreferences prefs;
  EXPECT_EQ(prefs.GetInt("a", 7), 7);
  prefs.SetInt("a", 3);
  EXPECT_EQ(prefs.GetInt("a", 7), 3);
  // Asking for another kind gives the default; the stored 3 is not converted to text.
  EXPECT_EQ(prefs.GetString("a", "none"), "none");
  // Writing another kind replaces the entry.
  prefs.SetString("a", "text");
  EXPECT_EQ(prefs.GetInt("a", 7), 7);
  EXPECT_EQ(prefs.GetString("a", ""), "text");
  prefs.SetFloat("f", 0.25f);
  EXPECT_FLOAT_EQ(prefs.GetFloat("f", 1), 0.25f);
  prefs.DeleteKey("f");
  EXPECT_FALSE(prefs.HasKey("f"));
  prefs.DeleteAll();
  EXPECT_FALSE(prefs.HasKey("a"));
}

TEST(Preferences, JsonFileKeepsEntriesAcrossRunsAndSetsADamagedFileAside) {
  Testing::TempFolder dir;
  const std::string path = dir / "prefs.json";
  {
    JsonFilePreferences prefs(path);
    prefs.SetInt("SOUND_ENABLED", 0);
    prefs.SetFloat("MUSIC_VALUE", 0.5f);
    // The two escaped bytes are one UTF-8 character, so the text must survive the JSON file byte
    // for byte.
    prefs.SetString("currentLanguage", "Deutsch \xC3\xA4");
    EXPECT_EQ(prefs.WriteError(), "");
  }
  {
    JsonFilePreferences again(path);
    EXPECT_EQ(again.LoadError(), "");
    EXPECT_EQ(again.GetInt("SOUND_ENABLED", 1), 0);
    EXPECT_FLOAT_EQ(again.GetFloat("MUSIC_VALUE", 1), 0.5f);
    EXPECT_EQ(again.GetString("currentLanguage", ""), "Deutsch \xC3\xA4");
  }
  // The last brace is missing, so this does not parse. The temporary stream closes at the end of
  // the statement, which puts the text on disk before the next line loads it.
  std::ofstream(path) << "{\"ints\":{\"a\":\"x\"}";
  JsonFilePreferences broken(path);
  EXPECT_NE(broken.LoadError(), "");
  EXPECT_FALSE(broken.HasKey("a"));
  // The damaged file is kept beside the original path under another name, so its content can still
  // be looked at.
  EXPECT_TRUE(std::filesystem::exists(path + ".bad"));
}

TEST(CredentialStore, FileIsPrivateToItsOwnerAndHoldsOnlyWhatWasWritten) {
  Testing::TempFolder dir;
  const std::string folder = dir / "data";
  // The folder does not exist yet: the store has to create it, with mode 0700.
  FileCredentialStore store(folder);
  EXPECT_FALSE(store.Read("PlayerInfo.AccountID").has_value());
  ASSERT_TRUE(store.Write("PlayerInfo.AccountID", "secret-key-1")) << store.LastError();
  struct stat st {};
  ASSERT_EQ(::stat(store.FilePath().c_str(), &st), 0);
  // The mask drops the file type bits that st_mode also carries and leaves the permissions.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(store.Read("PlayerInfo.AccountID").value_or(""), "secret-key-1");
  // A new store over the same folder reads it back.
  FileCredentialStore again(folder);
  EXPECT_EQ(again.Read("PlayerInfo.AccountID").value_or(""), "secret-key-1");
  again.Delete("PlayerInfo.AccountID");
  // The delete went through the other object, so this store must look at the file again and not
  // answer from an earlier read.
  EXPECT_FALSE(store.Read("PlayerInfo.AccountID").has_value());
}

TEST(CredentialStore, FileOpenToOthersIsNotTrusted) {
  Testing::TempFolder dir;
  FileCredentialStore store(dir.Root().string());
  ASSERT_TRUE(store.Write("k", "v"));
  ::chmod(store.FilePath().c_str(), 0644);
  // The entry is still in the file, but a mode that lets others read it makes the store refuse it
  // and set an error, unlike a plain missing entry.
  EXPECT_FALSE(store.Read("k").has_value());
  EXPECT_NE(store.LastError(), "");
  // The next write makes it private again.
  ASSERT_TRUE(store.Write("k", "w"));
  struct stat st {};
  ASSERT_EQ(::stat(store.FilePath().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(store.Read("k").value_or(""), "w");
}

namespace {
// The names in a folder that are not `keep`: temporary files left behind.
std::vector<std::string> OtherFiles(const std::filesystem::path& folder, const std::vector<std::string>& keep) {
  std::vector<std::string> other;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    if (std::find(keep.begin(), keep.end(), name) == keep.end()) other.push_back(name);
  }
  return other;
}
}  // namespace

// Every change rewrites the file from another thread's turn: all changes
// arrive, the file stays private, no temporary file is left over.
TEST(Preferences, ThreadsChangingOneFileStoreLoseNothing) {
  Testing::TempFolder dir;
  const std::string path = dir / "prefs.json";
  {
    JsonFilePreferences prefs(path);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([&prefs, t] {
        for (int i = 0; i < 25; ++i) {
          // The key is unique to its thread and turn, so a lost update shows as a missing entry.
          // The "last" key is overwritten each time and must end at "24".
          prefs.SetInt("t" + std::to_string(t) + "-" + std::to_string(i), t * 100 + i);
          prefs.SetString("last" + std::to_string(t), std::to_string(i));
        }
      });
    }
    // Joined inside the block, since the threads hold a reference to `prefs`.
    for (auto& th : threads) th.join();
    EXPECT_EQ(prefs.WriteError(), "");
  }
  JsonFilePreferences again(path);
  for (int t = 0; t < 4; ++t) {
    for (int i = 0; i < 25; ++i) EXPECT_EQ(again.GetInt("t" + std::to_string(t) + "-" + std::to_string(i), -1), t * 100 + i);
    EXPECT_EQ(again.GetString("last" + std::to_string(t), ""), "24");
  }
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(OtherFiles(dir.Root(), {"prefs.json"}), std::vector<std::string>{});
}

// Two stores over one folder (two clients of one user, or two objects of
// one) read, change and rewrite the file from several threads: no entry is
// lost to the other's rewrite and the file stays private.
TEST(CredentialStore, TwoStoresOnOneFolderKeepEveryEntry) {
  Testing::TempFolder dir;
  const std::string folder = dir / "data";
  FileCredentialStore first(folder);
  FileCredentialStore second(folder);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      // Threads 0 and 2 share one store, 1 and 3 the other. That covers contention inside one
      // object as well as between two objects that know of each other only through the folder.
      FileCredentialStore& store = t % 2 == 0 ? first : second;
      for (int i = 0; i < 10; ++i) {
        EXPECT_TRUE(store.Write("e" + std::to_string(t) + "-" + std::to_string(i), "s" + std::to_string(i)))
            << store.LastError();
      }
      // Removes the thread's own first entry while others may still be writing, so a rewrite from
      // old content would bring it back.
      store.Delete("e" + std::to_string(t) + "-0");
    });
  }
  for (auto& th : threads) th.join();
  FileCredentialStore reader(folder);
  for (int t = 0; t < 4; ++t) {
    EXPECT_FALSE(reader.Read("e" + std::to_string(t) + "-0").has_value());
    for (int i = 1; i < 10; ++i) {
      EXPECT_EQ(reader.Read("e" + std::to_string(t) + "-" + std::to_string(i)).value_or(""), "s" + std::to_string(i));
    }
  }
  struct stat st {};
  ASSERT_EQ(::stat(reader.FilePath().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The lock file may stay beside the credentials; anything else is a leftover.
  EXPECT_EQ(OtherFiles(folder, {"credentials", "credentials.lock"}), std::vector<std::string>{});
}

TEST(CredentialStore, WithoutASessionBusTheFileStoreIsOpened) {
  Testing::TempFolder dir;
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  // Copied, because the pointer from getenv need not stay valid once the environment changes.
  const std::string saved = bus != nullptr ? bus : "";
  ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  auto store = OpenCredentialStore(dir.Root().string());
  EXPECT_STREQ(store->Kind(), "file");
  if (bus != nullptr) ::setenv("DBUS_SESSION_BUS_ADDRESS", saved.c_str(), 1);
}

TEST(CredentialStore, AFolderIdIsMadePrivateOnceAndReadBackTheSame) {
  Testing::TempFolder dir;
  const std::string folder = dir.Root().string();
  const auto first = SecretServiceCredentialStore::FolderId(folder);
  ASSERT_TRUE(first.has_value());
  // The id is 32 lowercase hexadecimal digits. The cases of the next test each break one condition
  // on it.
  EXPECT_EQ(first->size(), 32u);
  EXPECT_EQ(first->find_first_not_of("0123456789abcdef"), std::string::npos) << *first;
  struct stat st {};
  ASSERT_EQ(::stat((dir / "keyring-id").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The second call must find the file written by the first. A new id would cut the folder off
  // from entries stored under the old one.
  EXPECT_EQ(SecretServiceCredentialStore::FolderId(folder), first) << "the id is kept, not made again";
  Testing::TempFolder other;
  EXPECT_NE(SecretServiceCredentialStore::FolderId(other.Root().string()), first) << "each folder has its own";
}

TEST(CredentialStore, AFolderIdFileNotOursOrNotAnIdIsNeverTaken) {
  struct Case {
    const char* what;
    std::string text;
    mode_t mode;
    bool link;
  };
  // A well-formed id, so every case below is refused for the one thing it gets wrong.
  const std::string id(32, 'a');
  const std::vector<Case> cases = {
      {"readable by others", id, 0644, false},
      {"too short", id.substr(0, 31), 0600, false},
      {"too long", id + "a", 0600, false},
      {"not hex", std::string(31, 'a') + "g", 0600, false},
      {"a link to a private id file", id, 0600, true},
  };
  for (const Case& c : cases) {
    Testing::TempFolder dir;
    // For the link case the valid id with mode 0600 lies elsewhere and only a symlink has the
    // expected name, so a check that followed the link would accept it.
    const std::filesystem::path target = c.link ? dir / "elsewhere" : dir / "keyring-id";
    {
      std::ofstream out(target, std::ios::binary);
      out << c.text;
    }
    ::chmod(target.c_str(), c.mode);
    if (c.link) std::filesystem::create_symlink(target, dir / "keyring-id");
    // The answer is no id at all: a rejected file is neither used nor replaced by a fresh one.
    EXPECT_EQ(SecretServiceCredentialStore::FolderId(dir.Root().string()), std::nullopt) << c.what;
    std::ifstream in(target, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.text) << c.what << ": left as it was";
  }
}

// Runs where a Secret Service answers: the CTest entry
// platform.CredentialsInAKeyring starts one of its own for it.
TEST(SecretServiceStore, EachDataFolderKeepsItsOwnEntries) {
  if (!SecretServiceCredentialStore::Available()) GTEST_SKIP() << "no Secret Service answers on a session bus";
  Testing::TempFolder one;
  Testing::TempFolder two;
  auto first = OpenCredentialStore(one.Root().string());
  auto second = OpenCredentialStore(two.Root().string());
  ASSERT_STREQ(first->Kind(), "secret-service");
  ASSERT_STREQ(second->Kind(), "secret-service");
  EXPECT_EQ(first->Read("account"), std::nullopt);
  ASSERT_TRUE(first->Write("account", "key-of-one"));
  // Both stores use the same entry name in one keyring, so only the folder's id keeps the two
  // values apart.
  ASSERT_TRUE(second->Write("account", "key-of-two"));
  EXPECT_EQ(first->Read("account"), "key-of-one");
  EXPECT_EQ(second->Read("account"), "key-of-two");
  EXPECT_FALSE(std::filesystem::exists(one / "credentials")) << "no key in the folder's file";
  // The same folder opened again (a later run) finds its key.
  EXPECT_EQ(OpenCredentialStore(one.Root().string())->Read("account"), "key-of-one");
  first->Delete("account");
  EXPECT_EQ(first->Read("account"), std::nullopt);
  EXPECT_EQ(second->Read("account"), "key-of-two") << "a wipe of one folder leaves the other's";
  // The keyring outlives the temporary folders, so the test removes its entries itself.
  second->Delete("account");
}

TEST(Application, PersistentFolderIsTheXdgDataFolderOfTheIdentifierMadePrivate) {
  Testing::TempFolder dir;
  const char* xdg = std::getenv("XDG_DATA_HOME");
  const std::string saved = xdg != nullptr ? xdg : "";
  ::setenv("XDG_DATA_HOME", (dir / "share").c_str(), 1);
  auto info = Application::Info();
  // `info` stays untouched for the restore below, while the copy gets a test identifier and an
  // empty path, which makes the path be worked out from XDG_DATA_HOME.
  auto changed = info;
  changed.Identifier = "hero.client.test";
  changed.PersistentDataPath.clear();
  Application::SetInfo(changed);
  const auto path = Application::PersistentDataPath();
  ASSERT_TRUE(path.has_value());
  EXPECT_EQ(*path, dir / "share/hero.client.test");
  struct stat st {};
  ASSERT_EQ(::stat(path->c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  Application::SetInfo(info);
  // A variable that was not set is removed again, not left as an empty string.
  if (xdg != nullptr) {
    ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
  } else {
    ::unsetenv("XDG_DATA_HOME");
  }
}

TEST(LaunchArguments, ExtrasComeFromTheCommandLine) {
  // The arguments are process-wide state, cleared before and after so that no other test's extras
  // mix in.
  LaunchArguments::Clear();
  // Both spellings of the option are accepted, and the split is at the first equals sign after it:
  // "--extra=Level=4" gives Level the value 4. "--frames" is no extra, and "bad" has no equals
  // sign, so neither is stored.
  const char* argv[] = {"client", "--extra", "RunPerformanceTest=true", "--frames", "3", "--extra=Level=4", "--extra", "bad"};
  LaunchArguments::ParseCommandLine(8, argv);
  EXPECT_EQ(LaunchArguments::Get("RunPerformanceTest").value_or(""), "true");
  EXPECT_EQ(LaunchArguments::Get("Level").value_or(""), "4");
  EXPECT_FALSE(LaunchArguments::Has("frames"));
  EXPECT_FALSE(LaunchArguments::Has("bad"));
  LaunchArguments::Clear();
}
