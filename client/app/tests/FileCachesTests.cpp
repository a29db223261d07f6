// The archive cache on its own, in a temporary root: versions by hash file,
// adding over an older version, deleting, and what an archive or the folder
// it lands in may hold before the cache refuses the whole archive.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "client/app/resources/FileCaches.h"
#include "core/MD5Helper.h"
#include "core/tests/AllocationProbe.h"
#include "client/app/config/YALGameConfig.h"
#include "platform/archive/ZipArchive.h"
#include "testing/LogCapture.h"
#include "testing/TempFolder.h"
#include "testing/ZipBomb.h"

using Client::Resources::ArchivesCache;
using Client::Resources::ResourceFilesCache;
using Client::Resources::ResourceFileType;
using Client::Resources::UnsupportedTypeError;

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> Zip(const std::vector<std::pair<std::string, std::string>>& entries) {
  Platform::Archive::ZipArchiveWriter w;
  for (const auto& [name, text] : entries) w.AddEntry(name, std::vector<uint8_t>(text.begin(), text.end()));
  return w.ToBytes();
}

std::string Md5(const std::vector<uint8_t>& bytes) {
  return Shared::MD5Helper::GetMd5Hash(std::span<const uint8_t>(bytes.data(), bytes.size()));
}

// Every path under `root`, relative, folders too.
std::vector<std::string> Tree(const fs::path& root) {
  std::vector<std::string> out;
  std::error_code error;
  if (!fs::exists(root, error)) return out;
  for (const auto& e : fs::recursive_directory_iterator(root)) out.push_back(fs::relative(e.path(), root).generic_string());
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

TEST(ArchivesCache, VersionsAreTheHashFilesExactText) {
  Testing::TempFolder dir;
  ArchivesCache cache(dir / "cache");
  EXPECT_TRUE(fs::is_directory(dir / "cache"));
  dir.WriteText("cache/Empty.hash", "");
  EXPECT_FALSE(cache.IsVersionCached("Empty", ""));
  const auto v1 = Zip({{"a.txt", "one"}});
  ASSERT_TRUE(cache.Add("Area", Md5(v1), v1));
  EXPECT_EQ(dir.ReadText("cache/Area.hash"), Md5(v1));
  EXPECT_EQ(dir.ReadText("cache/Area/a.txt"), "one");
  EXPECT_TRUE(cache.IsVersionCached("Area", Md5(v1)));
  std::string upper = Md5(v1);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_FALSE(cache.IsVersionCached("Area", upper));
  EXPECT_FALSE(cache.IsVersionCached("Area", ""));
}

TEST(ArchivesCache, ANewVersionKeepsOldFilesAndTheHashFileComesLast) {
  Testing::TempFolder dir;
  ArchivesCache cache(dir / "cache");
  const auto v1 = Zip({{"old.txt", "old"}, {"deep/a/b/c.txt", "c1"}});
  const auto v2 = Zip({{"deep/a/b/c.txt", "c2"}, {"deep/new.txt", "new"}});
  ASSERT_TRUE(cache.Add("Area", Md5(v1), v1));
  ASSERT_TRUE(cache.Add("Area", Md5(v2), v2));
  EXPECT_EQ(dir.ReadText("cache/Area/old.txt"), "old");
  EXPECT_EQ(dir.ReadText("cache/Area/deep/a/b/c.txt"), "c2");
  EXPECT_EQ(dir.ReadText("cache/Area/deep/new.txt"), "new");
  EXPECT_EQ(dir.ReadText("cache/Area.hash"), Md5(v2));
  // Data whose MD5 is not the given hash (also only by letter case) stores nothing.
  const auto v3 = Zip({{"old.txt", "changed"}});
  std::string upper = Md5(v3);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  Testing::LogCapture log;
  EXPECT_FALSE(cache.Add("Area", upper, v3));
  EXPECT_EQ(dir.ReadText("cache/Area/old.txt"), "old");
  EXPECT_EQ(dir.ReadText("cache/Area.hash"), Md5(v2));
  bool said = false;
  for (const auto& t : log.Texts()) said |= t.rfind("Cache: data Area is corrupt. It's hash " + Md5(v3), 0) == 0;
  EXPECT_TRUE(said);
}

TEST(ArchivesCache, DeleteRemovesTheFolderWithOrWithoutAHashFile) {
  Testing::TempFolder dir;
  ArchivesCache cache(dir / "cache");
  const auto v1 = Zip({{"a/b.txt", "b"}});
  ASSERT_TRUE(cache.Add("Area", Md5(v1), v1));
  cache.Delete("Area");
  EXPECT_EQ(Tree(dir / "cache"), std::vector<std::string>{});
  dir.WriteText("cache/Lost/x.txt", "x");
  cache.Delete("Lost");
  EXPECT_FALSE(fs::exists(dir / "cache/Lost"));
  // Other types than archives are refused with an argument error.
  ResourceFilesCache::InitWithRoot(dir / "files");
  EXPECT_THROW(ResourceFilesCache::Instance().IsResourceItemCached("b", ResourceFileType::AssetBundle, "h"), UnsupportedTypeError);
  EXPECT_THROW(ResourceFilesCache::Instance().DeleteItem("b", ResourceFileType::AssetBundle), UnsupportedTypeError);
  try {
    ResourceFilesCache::Instance().AddItem("b", ResourceFileType::AssetBundle, "h", {});
    ADD_FAILURE();
  } catch (const UnsupportedTypeError& e) {
    EXPECT_STREQ(e.what(), "AssetBundle type is not supported");
  }
  ResourceFilesCache::Init();
}

// Each case is refused whole: nothing new is written, the old version and
// its hash file stay, nothing appears outside the cache.
TEST(ArchivesCache, WhatItRefusesItRefusesWhole) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> entries;
    // Left in the archive's folder beforehand (by an older version or anyone).
    std::function<void(const Testing::TempFolder&)> before;
  };
  const Case cases[] = {
      {"climbs out", {{"fine.txt", "f"}, {"../../escaped.txt", "x"}}, nullptr},
      {"absolute", {{"fine.txt", "f"}, {"/tmp/abs.txt", "x"}}, nullptr},
      {"backslash", {{"fine.txt", "f"}, {"a\\b.txt", "x"}}, nullptr},
      {"a dot name", {{"fine.txt", "f"}, {"a/./b.txt", "x"}}, nullptr},
      {"a file and a folder", {{"fine.txt", "f"}, {"x", "file"}, {"x/y.txt", "in"}}, nullptr},
      {"a link left inside",
       {{"fine.txt", "f"}, {"sub/z.txt", "x"}},
       [](const Testing::TempFolder& d) {
         fs::create_directories(d / "cache/Area");
         fs::create_directory_symlink(d / "outside", d / "cache/Area/sub");
       }},
      {"a link in a file's place",
       {{"fine.txt", "f"}, {"target.txt", "x"}},
       [](const Testing::TempFolder& d) {
         fs::create_directories(d / "cache/Area");
         fs::create_symlink(d / "outside/victim.txt", d / "cache/Area/target.txt");
       }},
      {"an old file where a folder goes",
       {{"fine.txt", "f"}, {"old/inner.txt", "x"}},
       [](const Testing::TempFolder& d) { d.WriteText("cache/Area/old", "a file"); }},
      {"an old folder where a file goes",
       {{"fine.txt", "f"}, {"old", "x"}},
       [](const Testing::TempFolder& d) { fs::create_directories(d / "cache/Area/old/inner"); }},
      {"the archive's folder is a link",
       {{"fine.txt", "f"}},
       [](const Testing::TempFolder& d) {
         fs::remove_all(d / "cache/Area");
         fs::remove(d / "cache/Area.hash");
         fs::create_directory_symlink(d / "outside", d / "cache/Area");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Testing::TempFolder dir;
    fs::create_directories(dir / "outside");
    dir.WriteText("outside/victim.txt", "untouched");
    ArchivesCache cache(dir / "cache");
    const auto old = Zip({{"kept.txt", "kept"}});
    ASSERT_TRUE(cache.Add("Area", Md5(old), old));
    if (c.before) c.before(dir);
    const std::vector<std::string> cacheBefore = Tree(dir / "cache");
    const std::vector<std::string> outsideBefore = Tree(dir / "outside");
    const auto bytes = Zip(c.entries);
    Testing::LogCapture log;
    EXPECT_FALSE(cache.Add("Area", Md5(bytes), bytes));
    EXPECT_EQ(Tree(dir / "cache"), cacheBefore);
    EXPECT_EQ(Tree(dir / "outside"), outsideBefore);
    EXPECT_EQ(dir.ReadText("outside/victim.txt"), "untouched");
    EXPECT_FALSE(fs::exists(dir / "escaped.txt"));
    if (!fs::is_symlink(dir / "cache/Area")) {
      EXPECT_EQ(dir.ReadText("cache/Area.hash"), Md5(old));
    }
    bool logged = false;
    for (const auto& t : log.Texts()) logged |= t.find("exception during add Area") != std::string::npos;
    EXPECT_TRUE(logged);
  }
}

// An unpack holds one chunk of an entry at a time, whatever the archive: an
// honest entry larger than the whole memory bound lands on disk with every
// request small, and a zip bomb (a gigabyte of zeros in a megabyte, declared
// small, or declared past the entry bound) is refused with one line, leaving
// no file, no unpack folder and the old version in place.
TEST(ArchivesCache, UnpacksStreamWithinTheMemoryBoundAndBombsLeaveNothing) {
  constexpr uint64_t MEMORY_BOUND = 64ull << 20;
  constexpr uint64_t GiB = 1ull << 30;
  struct Case {
    const char* What;
    uint64_t Actual;
    uint64_t Declared;
    const char* Refusal;  // none: accepted
  };
  const Case cases[] = {
      {"an honest entry past the memory bound", 80ull << 20, 80ull << 20, nullptr},
      {"a gigabyte declared as a kilobyte", GiB, 1024, "inflates past its declared size of 1024 bytes"},
      {"a gigabyte declared as a gigabyte", GiB, GiB, "is larger than allowed"},
      {"one entry at the entry bound, declared one byte short", ArchivesCache::MAX_ENTRY_BYTES,
       ArchivesCache::MAX_ENTRY_BYTES - 1, "inflates past its declared size"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Testing::TempFolder dir;
    ArchivesCache cache(dir / "cache");
    const auto old = Zip({{"kept.txt", "kept"}});
    ASSERT_TRUE(cache.Add("Area", Md5(old), old));
    const std::vector<uint8_t> bomb = Testing::ZipOfZeros("big.bin", c.Actual, c.Declared);
    ASSERT_LT(bomb.size(), 2u << 20);
    const std::string hash = Md5(bomb);
    const std::vector<std::string> before = Tree(dir / "cache");
    Testing::LogCapture log;
    bool added = false;
    size_t largest = 0;
    uint64_t total = 0;
    {
      AllocationProbe::Scope probe;
      added = cache.Add("Area", hash, bomb);
      largest = probe.Largest();
      total = probe.Total();
    }
    // Every request of the unpack together stays under the bound, so its
    // peak does too; no single one is near an entry's size.
    EXPECT_LE(largest, 1u << 20);
    EXPECT_LT(total, MEMORY_BOUND);
    if (c.Refusal == nullptr) {
      EXPECT_TRUE(added);
      EXPECT_EQ(fs::file_size(dir / "cache/Area/big.bin"), c.Actual);
      EXPECT_EQ(dir.ReadText("cache/Area.hash"), hash);
      EXPECT_EQ(Tree(dir / "cache"), (std::vector<std::string>{"Area", "Area.hash", "Area/big.bin", "Area/kept.txt"}));
      continue;
    }
    EXPECT_FALSE(added);
    EXPECT_EQ(Tree(dir / "cache"), before);
    EXPECT_EQ(dir.ReadText("cache/Area.hash"), Md5(old));
    size_t lines = 0;
    for (const auto& t : log.Texts()) {
      if (t.find("exception during add Area") == std::string::npos) continue;
      ++lines;
      EXPECT_NE(t.find(c.Refusal), std::string::npos) << t;
    }
    EXPECT_EQ(lines, 1u);
  }
}

// What an unpack that never finished left is swept when the cache opens.
TEST(ArchivesCache, UnfinishedUnpacksAreSweptOnOpen) {
  Testing::TempFolder dir;
  fs::create_directories(dir / "cache/.unpack-AbC123/sub");
  dir.WriteText("cache/.unpack-AbC123/sub/half.bin", "half");
  fs::create_directories(dir / "outside");
  dir.WriteText("outside/victim.txt", "untouched");
  fs::create_directory_symlink(dir / "outside", dir / "cache/.unpack-link");
  ArchivesCache cache(dir / "cache");
  EXPECT_FALSE(fs::exists(dir / "cache/.unpack-AbC123"));
  EXPECT_EQ(dir.ReadText("outside/victim.txt"), "untouched");
}

// The kept archives together stay under the cap: an archive that brings the
// cache exactly to it is kept, one byte more is refused with one line and
// nothing of it is written; a new version counts only what it adds.
TEST(ArchivesCache, TheKeptArchivesStayUnderTheirCap) {
  Testing::TempFolder dir;
  ArchivesCache cache(dir / "cache");
  const auto first = Zip({{"a.bin", std::string(1000, 'a')}});
  ASSERT_TRUE(cache.Add("First", Md5(first), first));
  const uint64_t kept = cache.KeptBytes();
  // The archive's file and its hash file.
  ASSERT_EQ(kept, 1000u + Md5(first).size());
  const auto second = Zip({{"b.bin", std::string(500, 'b')}});
  const uint64_t hashBytes = Md5(second).size();
  struct Case {
    const char* What;
    uint64_t Cap;
    bool Kept;
  };
  // The check counts the entries before the hash file is written.
  const Case cases[] = {
      {"at the cap", kept + 500, true},
      {"one byte past it", kept + 499, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    cache.Delete("Second");
    cache.SetMaxKeptBytes(c.Cap);
    EXPECT_EQ(cache.MaxKeptBytes(), c.Cap);
    Testing::LogCapture log;
    EXPECT_EQ(cache.Add("Second", Md5(second), second), c.Kept);
    EXPECT_EQ(fs::exists(dir / "cache/Second/b.bin"), c.Kept);
    EXPECT_EQ(fs::exists(dir / "cache/Second.hash"), c.Kept);
    EXPECT_EQ(cache.KeptBytes(), c.Kept ? kept + 500 + hashBytes : kept);
    size_t lines = 0;
    for (const auto& t : log.Texts()) lines += t.find("past their cap of " + std::to_string(c.Cap)) != std::string::npos;
    EXPECT_EQ(lines, c.Kept ? 0u : 1u);
  }
  // A new version of a kept archive gives back the room of the files it
  // replaces.
  cache.SetMaxKeptBytes(cache.KeptBytes());
  const auto again = Zip({{"a.bin", std::string(1000, 'c')}});
  EXPECT_TRUE(cache.Add("First", Md5(again), again));
  // Without a figure of its own the cache takes the configuration's, else
  // its default.
  cache.SetMaxKeptBytes(std::nullopt);
  const int32_t configured = Client::YALGameConfig::Data().archivesCacheMaxMiB;
  Client::YALGameConfig::Data().archivesCacheMaxMiB = 3;
  EXPECT_EQ(cache.MaxKeptBytes(), 3u << 20);
  Client::YALGameConfig::Data().archivesCacheMaxMiB = 0;
  EXPECT_EQ(cache.MaxKeptBytes(), ArchivesCache::DEFAULT_MAX_KEPT_BYTES);
  Client::YALGameConfig::Data().archivesCacheMaxMiB = configured;
}
