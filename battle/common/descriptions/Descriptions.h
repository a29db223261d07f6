#pragma once

// The store of loaded unit descriptions, keyed by their 16-bit id, that
// remembers which data file each came from, so that one file's descriptions
// can be unloaded or reloaded alone. A battle's store shares the provider
// store's descriptions (copying one file's descriptions copies pointers),
// so descriptions are held by shared pointers and handed out as const
// pointers. Lookups by id are two array steps, without locks or allocation.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "battle/common/descriptions/UnitDescriptionData.h"
#include "core/collections/HashDictionary.h"

namespace Shared::Battle::Common {

// The id map with its path lists. TDesc has DescriptionId() and Name().
template <class TDesc>
class DescriptionsByPath {
 public:
  using Ptr = std::shared_ptr<const TDesc>;
  using Map = HashDictionary<int16_t, Ptr>;

  DescriptionsByPath() = default;
  DescriptionsByPath(const DescriptionsByPath&) = delete;
  DescriptionsByPath& operator=(const DescriptionsByPath&) = delete;

  // In the order added (a removed entry's slot taken by the next one).
  const Map& UnitDescriptions() const { return mUnitDescriptions; }
  // Null when there is none.
  const TDesc* GetUnitDescription(int16_t id) const {
    const uint16_t key = uint16_t(id);
    const Page* page = mIndex[key >> 8].get();
    return page ? (*page)[key & 0xFF] : nullptr;
  }
  bool ContainsDescriptions(const std::string& path) const { return mDescriptionsPaths.count(path) != 0; }
  bool ContainsDescription(int16_t descriptionId) const { return GetUnitDescription(descriptionId) != nullptr; }
  // The ids that came from a path, in the order added; null for an unknown path.
  const std::vector<int16_t>* PathIds(const std::string& path) const {
    const auto it = mDescriptionsPaths.find(path);
    return it == mDescriptionsPaths.end() ? nullptr : &it->second;
  }

  void UnloadAllDescriptions() {
    for (const auto& [path, ids] : mDescriptionsPaths) {
      for (const int16_t id : ids) Remove(id);
    }
    mDescriptionsPaths.clear();
  }
  // False for an unknown path.
  bool UnLoadDescriptions(const std::string& dataPath) {
    const auto it = mDescriptionsPaths.find(dataPath);
    if (it == mDescriptionsPaths.end()) return false;
    for (const int16_t id : it->second) Remove(id);
    mDescriptionsPaths.erase(it);
    return true;
  }
  void AddNewPathIfNeeded(const std::string& descriptionsPath) { mDescriptionsPaths.try_emplace(descriptionsPath); }
  // The path must be known and the id new (the callers check both).
  void AddNewUnitDescription(const std::string& descriptionsPath, int16_t unitId, Ptr description) {
    const TDesc* raw = description.get();
    mUnitDescriptions.Add(unitId, std::move(description));
    mDescriptionsPaths[descriptionsPath].push_back(unitId);
    const uint16_t key = uint16_t(unitId);
    std::unique_ptr<Page>& page = mIndex[key >> 8];
    if (!page) page = std::make_unique<Page>(Page{});
    (*page)[key & 0xFF] = raw;
  }

 private:
  using Page = std::array<const TDesc*, 256>;

  void Remove(int16_t id) {
    mUnitDescriptions.Remove(id);
    const uint16_t key = uint16_t(id);
    if (Page* page = mIndex[key >> 8].get()) (*page)[key & 0xFF] = nullptr;
  }

  Map mUnitDescriptions;
  std::unordered_map<std::string, std::vector<int16_t>> mDescriptionsPaths;
  std::array<std::unique_ptr<Page>, 256> mIndex;
};

class IUnitDescriptions {
 public:
  virtual ~IUnitDescriptions() = default;
  virtual const DescriptionsByPath<UnitDescription>::Map& UnitDescriptions() const = 0;
  virtual const UnitDescription* GetUnitDescription(int16_t descriptionId) const = 0;
};

class Descriptions final : public IUnitDescriptions {
 public:
  static constexpr const char* HERO_DESCRIPTIONS_PATH =
      "Assets/LogicResources/Runtime/Logic/Blobs/Descriptions/Units/HeroDescriptions.bytes";

  Descriptions() = default;
  Descriptions(const Descriptions&) = delete;
  Descriptions& operator=(const Descriptions&) = delete;

  const DescriptionsByPath<UnitDescription>::Map& UnitDescriptions() const override {
    return mStorage.UnitDescriptions();
  }
  // Logs "Can't find unit description with id "{0}"" and gives null for an
  // unknown id.
  const UnitDescription* GetUnitDescription(int16_t descriptionId) const override {
    const UnitDescription* description = mStorage.GetUnitDescription(descriptionId);
    if (!description) LogMissing(descriptionId);
    return description;
  }
  // The same without the log line.
  const UnitDescription* FindUnitDescription(int16_t descriptionId) const {
    return mStorage.GetUnitDescription(descriptionId);
  }
  // The first description added whose class is exactly Supervisor.
  const UnitDescription* GetSupervisor() const;

  // Loads one file's descriptions from its bytes (null: none). True when
  // the blob was read, also with no unit in it; a duplicate id is logged and
  // skipped. A blob that cannot be read logs "Can't deserialize unit blob
  // data." and gives false, and leaves a path that has no descriptions
  // unloaded, so that a later load tries again. An error raised while
  // reading passes on after the same clean-up.
  bool SetDescriptionsData(const std::string& descriptionsPath, const std::vector<uint8_t>* bytes);
  bool SetDescriptionsData(const std::string& descriptionsPath, const std::vector<uint8_t>& bytes) {
    return SetDescriptionsData(descriptionsPath, &bytes);
  }
  // The same, taking the bytes over (no copy).
  bool SetDescriptionsData(const std::string& descriptionsPath, std::vector<uint8_t>&& bytes) {
    return Load(descriptionsPath, &bytes);
  }
  // Loads a file by path: true at once for a loaded path (unless
  // forceReload, which unloads it first); false with "LoadDescriptions:
  // can't find descriptions blob, {0}" for a missing file; otherwise the
  // result of reading it.
  bool LoadBlob(const std::string& descriptionPath, bool forceReload);
  // Shares the other store's descriptions under the path; an id already
  // here is logged and skipped.
  void AddDescriptions(const std::string& descriptionsPath, const Descriptions& newDescriptions, bool forceReload);
  bool ContainsDescriptions(const std::string& path) const { return mStorage.ContainsDescriptions(path); }
  // Logs "dont have descriptions from file " and the path for an unknown one.
  void UnLoadDescriptions(const std::string& dataPath);
  void UnloadDescriptions(const std::string& descriptionPath) { UnLoadDescriptions(descriptionPath); }
  void UnloadAllDescriptions() { mStorage.UnloadAllDescriptions(); }

  const DescriptionsByPath<UnitDescription>& Storage() const { return mStorage; }

 private:
  [[gnu::cold]] static void LogMissing(int16_t descriptionId);
  // `bytes` (null: none) is moved from.
  bool Load(const std::string& descriptionsPath, std::vector<uint8_t>* bytes);

  DescriptionsByPath<UnitDescription> mStorage;
};

}  // namespace Shared::Battle::Common
