/*
 * Loads unit descriptions from a file, a byte buffer or another store into the path-keyed storage,
 * and unloads them by path. A path is entered before its units, because adding a unit needs a
 * known path, and a failed read takes an empty entry out again. Ids are unique across all paths:
 * the description already held wins, and later ones are logged and skipped.
 */
#include "battle/common/descriptions/Descriptions.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "battle/common/descriptions/CommonResourcesFactory.h"
#include "core/diag/Diagnostics.h"
#include "log/Log.h"
#include "serializer/tools/DataConstructor.h"

namespace Shared::Battle::Common {

void Descriptions::LogMissing(int16_t descriptionId) {
  Log::e("Can't find unit description with id \"{0}\"", descriptionId);
}

// Scans the map, unlike the lookups by id, and gives null when no unit has the class. Since a new
// entry can take a removed one's slot, the first match after an unload may be a later addition.
const UnitDescription* Descriptions::GetSupervisor() const {
  for (const auto& [id, description] : mStorage.UnitDescriptions()) {
    if (description && description->Data().UnitClassType == UnitClassType::Supervisor) return description.get();
  }
  return nullptr;
}

bool Descriptions::SetDescriptionsData(const std::string& descriptionsPath, const std::vector<uint8_t>* bytes) {
  if (!bytes) return Load(descriptionsPath, nullptr);
  // Load moves the buffer away, so the caller's const bytes are copied first.
  std::vector<uint8_t> copy = *bytes;
  return Load(descriptionsPath, &copy);
}

bool Descriptions::Load(const std::string& descriptionsPath, std::vector<uint8_t>* bytes) {
  DBG::Diagnostics::Assert(bytes != nullptr, "Set Description blob, bytes are null for path \"{0}\"",
                           descriptionsPath);
  mStorage.AddNewPathIfNeeded(descriptionsPath);
  // A failed read leaves a path without descriptions unloaded.
  const auto forgetIfEmpty = [this, &descriptionsPath] {
    // A path that still holds ids from an earlier load keeps them; only an empty entry goes. Left
    // in place, that entry would make LoadBlob return true without reading the file.
    const std::vector<int16_t>* ids = mStorage.PathIds(descriptionsPath);
    if (ids && ids->empty()) mStorage.UnLoadDescriptions(descriptionsPath);
  };
  using Loader = Serializer::CommonDataConstructor<UnitDescriptionsContainer, CommonResoucesFactory>;
  std::unique_ptr<Loader> loader;
  try {
    loader = bytes ? std::make_unique<Loader>(std::move(*bytes), true) : std::make_unique<Loader>(nullptr, true);
  } catch (...) {
    forgetIfEmpty();
    throw;
  }
  bool result = false;
  UnitDescriptionsContainer* container = loader->IsInited() ? loader->Data().get() : nullptr;
  if (!container) {
    Log::e("Can't deserialize unit blob data.");
  } else {
    for (auto& unit : container->Units) {
      if (!unit) continue;
      // Read before the unit is moved into its UnitDescription below.
      const int16_t id = unit->DescriptionId;
      // Catches an id repeated within this blob as well as one held under another path.
      if (mStorage.ContainsDescription(id)) {
        Log::e("Dublicated unit id detected: \"{0}\", skip it", id);
        continue;
      }
      mStorage.AddNewUnitDescription(descriptionsPath, id, std::make_shared<const UnitDescription>(std::move(unit)));
    }
    result = true;
  }
  loader->Dispose();
  if (!result) forgetIfEmpty();
  return result;
}

bool Descriptions::LoadBlob(const std::string& descriptionPath, bool forceReload) {
  if (ContainsDescriptions(descriptionPath)) {
    if (!forceReload) return true;
    // Unloading comes before the file check, so a forced reload of a missing file leaves the path
    // unloaded.
    UnLoadDescriptions(descriptionPath);
  }
  // With an error code the check does not throw on a file system error; the path then counts as
  // missing.
  std::error_code error;
  if (!std::filesystem::is_regular_file(descriptionPath, error)) {
    Log::e("LoadDescriptions: can't find descriptions blob, {0}", descriptionPath);
    return false;
  }
  std::ifstream file(descriptionPath, std::ios::binary);
  if (!file) {
    Log::e("LoadDescriptions: can't find descriptions blob, {0}", descriptionPath);
    return false;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  return Load(descriptionPath, &bytes);
}

void Descriptions::AddDescriptions(const std::string& descriptionsPath, const Descriptions& newDescriptions,
                                   bool forceReload) {
  if (ContainsDescriptions(descriptionsPath)) {
    if (!forceReload) return;
    mStorage.UnLoadDescriptions(descriptionsPath);
  }
  mStorage.AddNewPathIfNeeded(descriptionsPath);
  for (const auto& [id, description] : newDescriptions.mStorage.UnitDescriptions()) {
    if (!description) continue;
    // Asks the storage directly, because an id not found is the normal case here and should not be
    // logged.
    if (const UnitDescription* held = mStorage.GetUnitDescription(id)) {
      Log::e("Duplicate unit description Id: {0}, {1}. Conflicts with: {2}", id, description->Name(), held->Name());
      continue;
    }
    mStorage.AddNewUnitDescription(descriptionsPath, id, description);
  }
}

void Descriptions::UnLoadDescriptions(const std::string& dataPath) {
  if (!mStorage.UnLoadDescriptions(dataPath)) Log::e("dont have descriptions from file {0}", dataPath);
}

}  // namespace Shared::Battle::Common
