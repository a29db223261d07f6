/*
 * Holds preference entries in three maps, one per kind, and puts a lock around each access. A
 * setter removes the key from all kinds, inserts the new value and calls Changed while still
 * holding the lock. Changed does nothing in the memory store and rewrites the whole file in the
 * JSON store, which reads that file just once, in its constructor. Getters are answered from
 * memory. An atomic pointer selects the store that Preferences() hands out, with a built-in memory
 * store when it is null.
 */
#include "platform/prefs/Preferences.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <fcntl.h>
#include <unistd.h>

#include "platform/json/Json.h"

namespace Platform::Prefs {

namespace {
// A temporary name no other writer uses: two stores on one file (two
// processes, or two objects of one) never write into each other's file.
std::string PrefsTempPath(const std::string& path) {
  // The process id separates processes and the counter separates calls within one, as in
  // "p.json.tmp-4321-0" and then "p.json.tmp-4321-1". Relaxed order is enough because only the
  // uniqueness of the number matters.
  static std::atomic<uint64_t> counter{0};
  return path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1, std::memory_order_relaxed));
}
}  // namespace

// Clears the key from all three maps, so a setter that inserts afterwards leaves it under one kind
// only.
void PreferenceEntries::Erase(std::string_view key) {
  if (auto it = Ints.find(key); it != Ints.end()) Ints.erase(it);
  if (auto it = Floats.find(key); it != Floats.end()) Floats.erase(it);
  if (auto it = Strings.find(key); it != Strings.end()) Strings.erase(it);
}

bool PreferenceEntries::Has(std::string_view key) const {
  return Ints.find(key) != Ints.end() || Floats.find(key) != Floats.end() || Strings.find(key) != Strings.end();
}

bool MemoryPreferences::HasKey(std::string_view key) const {
  std::lock_guard<std::mutex> lock(mLock);
  return mEntries.Has(key);
}

int32_t MemoryPreferences::GetInt(std::string_view key, int32_t defaultValue) const {
  std::lock_guard<std::mutex> lock(mLock);
  auto it = mEntries.Ints.find(key);
  return it == mEntries.Ints.end() ? defaultValue : it->second;
}

void MemoryPreferences::SetInt(std::string_view key, int32_t value) {
  std::lock_guard<std::mutex> lock(mLock);
  // emplace does not overwrite an existing key, so without this Erase a second SetInt would keep
  // the old value, and a key last set as a string would exist under two kinds.
  mEntries.Erase(key);
  mEntries.Ints.emplace(std::string(key), value);
  Changed(mEntries);
}

float MemoryPreferences::GetFloat(std::string_view key, float defaultValue) const {
  std::lock_guard<std::mutex> lock(mLock);
  auto it = mEntries.Floats.find(key);
  return it == mEntries.Floats.end() ? defaultValue : it->second;
}

void MemoryPreferences::SetFloat(std::string_view key, float value) {
  std::lock_guard<std::mutex> lock(mLock);
  mEntries.Erase(key);
  mEntries.Floats.emplace(std::string(key), value);
  Changed(mEntries);
}

std::string MemoryPreferences::GetString(std::string_view key, std::string_view defaultValue) const {
  std::lock_guard<std::mutex> lock(mLock);
  auto it = mEntries.Strings.find(key);
  // The result is a copy made under the lock, so it stays valid when another thread replaces or
  // deletes the entry.
  return it == mEntries.Strings.end() ? std::string(defaultValue) : it->second;
}

void MemoryPreferences::SetString(std::string_view key, std::string_view value) {
  std::lock_guard<std::mutex> lock(mLock);
  mEntries.Erase(key);
  mEntries.Strings.emplace(std::string(key), std::string(value));
  Changed(mEntries);
}

void MemoryPreferences::DeleteKey(std::string_view key) {
  std::lock_guard<std::mutex> lock(mLock);
  // A missing key returns before Changed, which spares the file store a rewrite with the same
  // content.
  if (!mEntries.Has(key)) return;
  mEntries.Erase(key);
  Changed(mEntries);
}

void MemoryPreferences::DeleteAll() {
  std::lock_guard<std::mutex> lock(mLock);
  mEntries = PreferenceEntries{};
  Changed(mEntries);
}

// --- JSON file -----------------------------------------------------------------------------

std::string JsonFilePreferences::ToJson(const PreferenceEntries& entries) {
  Json::Value root = Json::Value::object();
  // All three sections are created up front, so a kind without entries is written as an empty
  // object.
  root["ints"] = Json::Value::object();
  root["floats"] = Json::Value::object();
  root["strings"] = Json::Value::object();
  for (const auto& [k, v] : entries.Ints) root["ints"][k] = v;
  for (const auto& [k, v] : entries.Floats) root["floats"][k] = static_cast<double>(v);
  for (const auto& [k, v] : entries.Strings) root["strings"][k] = v;
  return Json::Dump(root);
}

PreferenceEntries JsonFilePreferences::FromJson(std::string_view text) {
  PreferenceEntries entries;
  Json::Value root = Json::ParseObject(text);
  if (const Json::Value* ints = Json::ReadObject(root, "ints")) {
    for (auto it = ints->begin(); it != ints->end(); ++it) {
      int32_t v = 0;
      // Json::Read takes an object and a member name, so the bare value is wrapped in a one-member
      // object under its own key.
      Json::Value one = Json::Value::object();
      one[it.key()] = it.value();
      Json::Read(one, it.key(), v);
      entries.Ints[it.key()] = v;
    }
  }
  if (const Json::Value* floats = Json::ReadObject(root, "floats")) {
    for (auto it = floats->begin(); it != floats->end(); ++it) {
      // One wrong entry rejects the whole text: the throw discards the local `entries` with
      // everything read so far.
      if (!it->is_number()) throw Json::JsonError("float entry \"" + it.key() + "\" is not a number");
      entries.Floats[it.key()] = static_cast<float>(it->get<double>());
    }
  }
  if (const Json::Value* strings = Json::ReadObject(root, "strings")) {
    for (auto it = strings->begin(); it != strings->end(); ++it) {
      if (!it->is_string()) throw Json::JsonError("string entry \"" + it.key() + "\" is not a string");
      entries.Strings[it.key()] = it->get<std::string>();
    }
  }
  return entries;
}

JsonFilePreferences::JsonFilePreferences(std::string path) : mPath(std::move(path)) {
  std::ifstream in(mPath, std::ios::binary);
  // A file that can't be opened counts as an empty store and leaves LoadError() empty.
  if (!in) return;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  try {
    // FromJson throws before the assignment takes place, so mEntries is still empty in the
    // handler.
    mEntries = FromJson(text);
  } catch (const std::exception& e) {
    mLoadError = e.what();
    std::error_code error;
    // The error_code overload reports a failed rename without throwing, so it can't escape the
    // constructor.
    std::filesystem::rename(mPath, mPath + ".bad", error);
  }
}

std::string JsonFilePreferences::WriteError() const {
  std::lock_guard<std::mutex> lock(mLock);
  return mWriteError;
}

// Runs with mLock held by the setter, so it must not call a method that locks again, such as
// WriteError(). On failure the change stays in memory and the old file stays in place; the next
// change writes the full set again.
void JsonFilePreferences::Changed(const PreferenceEntries& entries) {
  const std::string text = ToJson(entries);
  const std::string temp = PrefsTempPath(mPath);
  mWriteError.clear();
  // O_EXCL makes the open fail if the name already exists. The 0600 mode stays with the file
  // through the rename.
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    mWriteError = "can't create " + temp + ": " + std::strerror(errno);
    return;
  }
  size_t done = 0;
  while (done < text.size()) {
    // write may accept fewer bytes than offered. If 4096 of 5000 are taken, the next pass offers
    // the remaining 904.
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      // The message is built before close and unlink, since either may change errno.
      mWriteError = "can't write " + temp + ": " + std::strerror(errno);
      ::close(fd);
      ::unlink(temp.c_str());
      return;
    }
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  // The temporary name extends mPath, so both lie in one folder and the rename replaces the old
  // file in a single step.
  if (std::rename(temp.c_str(), mPath.c_str()) != 0) {
    mWriteError = "can't replace " + mPath + ": " + std::strerror(errno);
    ::unlink(temp.c_str());
  }
}

// --- Installed store -----------------------------------------------------------------------

namespace {
MemoryPreferences& BuiltInPreferences() {
  // Never deleted, so the reference stays usable while other static objects are destroyed at exit.
  static MemoryPreferences* prefs = new MemoryPreferences();
  return *prefs;
}
std::atomic<IPreferences*> gInstalledPreferences{nullptr};
}  // namespace

IPreferences& Preferences() {
  // The acquire load pairs with the exchange in SetPreferences, so a thread that sees a new
  // pointer also sees the store behind it fully built.
  IPreferences* p = gInstalledPreferences.load(std::memory_order_acquire);
  return p != nullptr ? *p : BuiltInPreferences();
}

IPreferences* SetPreferences(IPreferences* prefs) {
  // Returns null when the built-in store was in use; passing the result back later therefore
  // restores the earlier state in both cases.
  return gInstalledPreferences.exchange(prefs, std::memory_order_acq_rel);
}

}  // namespace Platform::Prefs
