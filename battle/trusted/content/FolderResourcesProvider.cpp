#include "battle/trusted/content/FolderResourcesProvider.h"

#include <algorithm>
#include <exception>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

#include "battle/common/descriptions/AiTemplates.h"
#include "battle/common/descriptions/Descriptions.h"
#include "battle/common/descriptions/MapData.h"
#include "battle/common/descriptions/MissionsData.h"
#include "battle/common/descriptions/PlayerData.h"
#include "battle/trusted/ai/AiConfiguration.h"
#include "battle/trusted/algorithms/StaticDataFactory.h"
#include "battle/trusted/content/CaughtLog.h"
#include "core/storage/Xml.h"
#include "log/Log.h"
#include "platform/files/PathGuard.h"
#include "serializer/binary/DataReader.h"

namespace Shared::Battle::Trusted::Content {

namespace fs = std::filesystem;
using namespace Shared::Battle::Common;

namespace {

// The reason of a failed read: the exception's text, else what the decoders
// logged, else `fallback`.
std::string FolderReason(const char* raised, const CaughtLog& caught, const char* fallback) {
  if (raised != nullptr && *raised != '\0') return raised;
  std::string logged = caught.Text();
  return logged.empty() ? std::string(fallback) : logged;
}

}  // namespace

ResourceBlobDataProvider::ResourceBlobDataProvider(const FolderResourcesProvider& resources,
                                                   const std::string& fileName) {
  LoadFault fault;
  std::optional<std::vector<uint8_t>> bytes =
      resources.ReadFile(std::string(ContentPaths::BLOBS_FOLDER) + fileName, fault);
  if (bytes) Init(std::move(*bytes));
}

FolderResourcesProvider::FolderResourcesProvider(fs::path root) : mRoot(std::move(root)) {}

FolderResourcesProvider::FolderResourcesProvider(FileReader reader) : mReader(std::move(reader)) {}

std::optional<fs::path> FolderResourcesProvider::Resolve(std::string_view path, std::string& refused) const {
  Platform::Files::PathGuardOptions options;
  options.FolderName = "the content folder";
  return Platform::Files::ResolveInside(mRoot, path, refused, options);
}

std::optional<std::vector<uint8_t>> FolderResourcesProvider::ReadFile(std::string_view path, LoadFault& fault) const {
  fault = LoadFault{};
  if (mReader) return mReader(path, fault);
  std::string refused;
  const std::optional<fs::path> full = Resolve(path, refused);
  if (!full) {
    fault.Refused = true;
    fault.Reason = refused;
    return std::nullopt;
  }
  std::error_code error;
  if (!fs::is_regular_file(*full, error)) {
    fault.Missing = true;
    fault.Reason = "the file is missing";
    return std::nullopt;
  }
  std::ifstream in(*full, std::ios::binary);
  if (!in) {
    fault.Reason = "the file can't be opened";
    return std::nullopt;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    fault.Reason = "the file can't be read";
    return std::nullopt;
  }
  return bytes;
}

std::optional<std::vector<uint8_t>> FolderResourcesProvider::LoadResourceFile(std::string_view path) const {
  if (path.empty()) return std::nullopt;
  LoadFault fault;
  return ReadFile(path, fault);
}

Loaded<MissionsData> FolderResourcesProvider::TryLoadMissionData() const {
  Loaded<MissionsData> loaded;
  loaded.Value = std::make_unique<MissionsData>();
  std::optional<std::vector<uint8_t>> bytes = ReadFile(ContentPaths::MISSIONS, loaded.Fault);
  if (!bytes) return loaded;
  CaughtLog caught;
  try {
    loaded.Value->InitFromRawData(std::move(*bytes));
    if (loaded.Value->DifficultiesList() == nullptr) loaded.Fault.Reason = FolderReason(nullptr, caught, "can't be read");
  } catch (const std::exception& e) {
    loaded.Fault.Reason = FolderReason(e.what(), caught, "can't be read");
  }
  if (loaded.Fault.Failed()) loaded.Value = std::make_unique<MissionsData>();
  return loaded;
}

Loaded<MapData> FolderResourcesProvider::TryLoadMapData(const std::string& path) const {
  Loaded<MapData> loaded;
  std::optional<std::vector<uint8_t>> bytes = ReadFile(path, loaded.Fault);
  if (!bytes) return loaded;
  if (bytes->empty()) {
    loaded.Fault.Missing = true;
    loaded.Fault.Reason = "the file is empty";
    return loaded;
  }
  CaughtLog caught;
  try {
    Shared::Storage::XmlDocument doc;
    Shared::Storage::Xml::Parse(doc, bytes->data(), bytes->size());
    loaded.Value = MapData::CreateFromXDoc(doc);
    if (!loaded.Value) loaded.Fault.Reason = FolderReason(nullptr, caught, "can't be read");
  } catch (const std::exception& e) {
    loaded.Value.reset();
    loaded.Fault.Reason = FolderReason(e.what(), caught, "can't be read");
  }
  return loaded;
}

Loaded<Descriptions> FolderResourcesProvider::TryLoadUnitsDescriptions(const std::string& descriptionPath) const {
  Loaded<Descriptions> loaded;
  loaded.Value = std::make_unique<Descriptions>();
  std::optional<std::vector<uint8_t>> bytes = ReadFile(descriptionPath, loaded.Fault);
  if (!bytes) return loaded;
  CaughtLog caught;
  try {
    if (!loaded.Value->SetDescriptionsData(descriptionPath, std::move(*bytes)))
      loaded.Fault.Reason = FolderReason(nullptr, caught, "can't be read");
  } catch (const std::exception& e) {
    loaded.Fault.Reason = FolderReason(e.what(), caught, "can't be read");
  }
  if (loaded.Fault.Failed()) loaded.Value = std::make_unique<Descriptions>();
  return loaded;
}

Loaded<AiTemplateDescContainer> FolderResourcesProvider::TryLoadAiTemplatesData() const {
  Loaded<AiTemplateDescContainer> loaded;
  std::optional<std::vector<uint8_t>> bytes = ReadFile(ContentPaths::AI_TEMPLATES, loaded.Fault);
  if (!bytes) return loaded;
  CaughtLog caught;
  try {
    loaded.Value = AiTemplateDescData::CreateFromBlob(std::move(*bytes));
    if (!loaded.Value) loaded.Fault.Reason = FolderReason(nullptr, caught, "can't be read");
  } catch (const std::exception& e) {
    loaded.Value.reset();
    loaded.Fault.Reason = FolderReason(e.what(), caught, "can't be read");
  }
  return loaded;
}

Loaded<PlayerDataSet> FolderResourcesProvider::TryLoadPlayerDataSet() const {
  Loaded<PlayerDataSet> loaded;
  std::optional<std::vector<uint8_t>> bytes = ReadFile(ContentPaths::PLAYER_DATA_SET, loaded.Fault);
  if (!bytes) return loaded;
  // Heroes may carry the AI layer's configuration record.
  Ai::AiConfiguration::RegisterReader();
  CaughtLog caught;
  auto set = std::make_unique<PlayerDataSet>();
  try {
    Serializer::DataReader reader(Serializer::TrivialFactory::Instance(), nullptr);
    reader.Reader.Reset(*bytes, 0, -1);
    if (!set->Serialize(reader)) {
      loaded.Fault.Reason = FolderReason(nullptr, caught, "can't be read");
    } else if (!reader.Reader.IsEndOfBuffer()) {
      loaded.Fault.Reason = "bytes follow the record";
    }
  } catch (const std::exception& e) {
    loaded.Fault.Reason = FolderReason(e.what(), caught, "can't be read");
  }
  if (!loaded.Fault.Failed()) loaded.Value = std::move(set);
  return loaded;
}

std::unique_ptr<IMissionsData> FolderResourcesProvider::LoadMissionData() {
  Loaded<MissionsData> loaded = TryLoadMissionData();
  if (loaded.Fault.Missing) {
    Log::e("MissionsData is null!");
  } else if (loaded.Fault.Failed()) {
    Log::e("{0}: MissionsData: {1}", ContentPaths::MISSIONS, loaded.Fault.Reason);
  }
  return std::move(loaded.Value);
}

std::unique_ptr<IMapData> FolderResourcesProvider::LoadMapData(const std::string& path) {
  Loaded<MapData> loaded = TryLoadMapData(path);
  if (loaded.Fault.Missing) {
    Log::e("BattleCore.InitData: mapDataFiles is null by path {0}", path);
  } else if (loaded.Fault.Failed()) {
    Log::e("{0}: MapData: {1}", path, loaded.Fault.Reason);
  }
  return std::move(loaded.Value);
}

std::unique_ptr<Descriptions> FolderResourcesProvider::LoadUnitsDescriptions(const std::string& descriptionPath) {
  Loaded<Descriptions> loaded = TryLoadUnitsDescriptions(descriptionPath);
  if (loaded.Fault.Missing) {
    Log::e("LoadDescriptions: text asset is null, {0}", descriptionPath);
  } else if (loaded.Fault.Failed()) {
    Log::e("{0}: UnitDescriptionsContainer: {1}", descriptionPath, loaded.Fault.Reason);
  }
  return std::move(loaded.Value);
}

std::unique_ptr<AiTemplateDescContainer> FolderResourcesProvider::LoadAiTemplatesData() {
  Loaded<AiTemplateDescContainer> loaded = TryLoadAiTemplatesData();
  if (loaded.Fault.Missing) {
    Log::e("Ai templates data is null!");
  } else if (loaded.Fault.Failed()) {
    Log::e("{0}: AiTemplateDescContainer: {1}", ContentPaths::AI_TEMPLATES, loaded.Fault.Reason);
  }
  return std::move(loaded.Value);
}

std::unique_ptr<PlayerDataSet> FolderResourcesProvider::LoadPlayerDataSet() {
  Loaded<PlayerDataSet> loaded = TryLoadPlayerDataSet();
  if (loaded.Fault.Missing) {
    Log::e("'{0}' from '{1}' is null!", "PlayerDataSet", ContentPaths::PLAYER_DATA_SET);
  } else if (loaded.Fault.Failed()) {
    Log::e("{0}: PlayerDataSet: {1}", ContentPaths::PLAYER_DATA_SET, loaded.Fault.Reason);
  }
  return std::move(loaded.Value);
}

bool FolderResourcesProvider::ReloadBlobs() {
  bool complete = true;
  auto algorithms =
      std::make_shared<const ResourceBlobDataProvider>(*this, SetResorcesBlobDataHelper::ALGORITHMS_BLOB_NAME);
  if (!algorithms->IsValid()) {
    Log::e("'{0}' from '{1}' is null!", SetResorcesBlobDataHelper::ALGORITHMS_BLOB_NAME, ContentPaths::ALGORITHMS);
    complete = false;
  }
  StaticDataFactory::SetDataProvider(std::move(algorithms));
  const ResourceBlobDataProvider resources(*this, SetResorcesBlobDataHelper::RESOURCES_BLOB_NAME);
  if (!resources.IsValid()) {
    Log::e("'{0}' from '{1}' is null!", SetResorcesBlobDataHelper::RESOURCES_BLOB_NAME, ContentPaths::RESOURCES);
    complete = false;
  }
  SetResorcesBlobDataHelper::SetResorcesBlobData(resources.GetData());
  return complete;
}

}  // namespace Shared::Battle::Trusted::Content
