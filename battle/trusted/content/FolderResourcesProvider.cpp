/*
 * Reads content files by path, from a folder or through a reader function, and turns them into the
 * battle's data objects. ReadRaw fetches the bytes, ReadFile adds the empty and checksum tests,
 * each TryLoad method decodes and reports through a LoadFault, and the matching Load method logs
 * that fault and hands over the value. The checksum list is read once per provider and shared by
 * later reads. ReloadBlobs takes the same reading path for the two blobs and installs them in the
 * factories.
 */
#include "battle/trusted/content/FolderResourcesProvider.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <span>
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
#include "battle/common/descriptions/ResourceChecker.h"
#include "battle/trusted/ai/AiConfiguration.h"
#include "battle/trusted/algorithms/StaticDataFactory.h"
#include "battle/trusted/content/CaughtLog.h"
#include "core/MD5Helper.h"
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
  // The reason of a failed read goes no further: Init is skipped, and ReloadBlobs asks IsValid to
  // learn of it.
  if (bytes) Init(std::move(*bytes));
}

FolderResourcesProvider::FolderResourcesProvider(fs::path root) : mRoot(std::move(root)) {}

// With a reader there is no root: ReadRaw asks the reader first and does not reach the path and
// disk steps.
FolderResourcesProvider::FolderResourcesProvider(FileReader reader) : mReader(std::move(reader)) {}

namespace {
// The checker's reads go through the folder's own (paths kept inside).
class FolderFingerprintSource final : public IResourceContentProvider {
 public:
  explicit FolderFingerprintSource(const FolderResourcesProvider& folder) : mFolder(folder) {}
  std::optional<std::vector<uint8_t>> GetResourceBytes(const std::string& resourceName) override {
    return mFolder.LoadResourceFile(resourceName);
  }

 private:
  const FolderResourcesProvider& mFolder;
};
}  // namespace

std::optional<std::string> FolderResourcesProvider::BattleFingerprint(const std::string& mapPath) const {
  FolderFingerprintSource source(*this);
  ResourceChecker checker(source);
  return checker.Compute({ContentPaths::ALGORITHMS, ContentPaths::RESOURCES, ContentPaths::HERO_DESCRIPTIONS,
                          ContentPaths::MISSIONS, ContentPaths::AI_TEMPLATES, mapPath},
                         {});
}

std::optional<fs::path> FolderResourcesProvider::Resolve(std::string_view path, std::string& refused) const {
  Platform::Files::PathGuardOptions options;
  options.FolderName = "the content folder";
  return Platform::Files::ResolveInside(mRoot, path, refused, options);
}

// The map's order sorts the lines by path, so the same files give the same text. Checksums reads
// this layout back by position: digest in 0 to 31, two spaces, path from 34. Paths need forward
// slashes, because ReadFile turns backslashes into them before it looks one up.
std::string FolderResourcesProvider::ChecksumList(const std::map<std::string, std::vector<uint8_t>>& files) {
  std::string text;
  for (const auto& [path, bytes] : files) {
    text += Shared::MD5Helper::GetMd5Hash(std::span<const uint8_t>(bytes)) + "  " + path + "\n";
  }
  return text;
}

// The list and its fault are settled on the first call, under call_once, so several threads may
// ask at once; a list changed on disk later is not seen by this provider. The value of
// mRequireChecksums at that first call decides whether an absent list is a fault.
const std::map<std::string, std::string>& FolderResourcesProvider::Checksums(std::string& fault) const {
  std::call_once(mChecksumsRead, [this] {
    LoadFault read;
    // ReadRaw and not ReadFile: the latter calls Checksums, which would enter the same call_once
    // again and deadlock.
    std::optional<std::vector<uint8_t>> bytes = ReadRaw(ContentPaths::CHECKSUMS, read);
    if (!bytes) {
      // A missing list is a fault only where one is required; a list that is there but can't be
      // read is a fault either way.
      if (!read.Missing) {
        mChecksumsFault = read.Reason;
      } else if (mRequireChecksums) {
        mChecksumsFault = "the checksum list is missing: a compiled folder carries one (compile the content again)";
      }
      return;
    }
    const std::string text(bytes->begin(), bytes->end());
    size_t at = 0;
    int32_t line = 0;
    while (at < text.size()) {
      size_t end = text.find('\n', at);
      // The last line may lack its line feed: end becomes the text's size, and the step to end + 1
      // below then finishes the loop.
      if (end == std::string::npos) end = text.size();
      const std::string entry = text.substr(at, end - at);
      at = end + 1;
      ++line;
      if (entry.empty()) continue;
      // More than 34 characters means 32 digits, two spaces and at least one character of path.
      // The size is tested first, which keeps the indexes 32 and 33 in range.
      bool hex = entry.size() > 34 && entry[32] == ' ' && entry[33] == ' ';
      for (size_t i = 0; hex && i < 32; ++i) hex = std::isxdigit(static_cast<unsigned char>(entry[i])) != 0;
      if (!hex) {
        mChecksumsFault = "line " + std::to_string(line) + " is not \"<32 hex digits>  <path>\"";
        // One bad line voids the list: the entries read so far are dropped, so no file is judged
        // by half of it.
        mChecksums.clear();
        return;
      }
      std::string digest = entry.substr(0, 32);
      // ReadFile compares digests as text, so upper-case digits are folded to lower case here.
      std::transform(digest.begin(), digest.end(), digest.begin(),
                     [](char c) { return char(std::tolower(static_cast<unsigned char>(c))); });
      // If a path is listed twice, the later line wins.
      mChecksums[entry.substr(34)] = digest;
    }
    if (mChecksums.empty() && mRequireChecksums) {
      mChecksumsFault = "the checksum list is empty: it names no file (compile the content again)";
    }
  });
  fault = mChecksumsFault;
  return mChecksums;
}

// Without required checksums, a file the list does not name passes unchecked, but one it names
// must match in both modes.
std::optional<std::vector<uint8_t>> FolderResourcesProvider::ReadFile(std::string_view path, LoadFault& fault) const {
  std::optional<std::vector<uint8_t>> bytes = ReadRaw(path, fault);
  if (!bytes) return bytes;
  if (bytes->empty()) {
    // An empty file is no record of any kind: say so before a decoder does.
    fault.Reason = "the file is empty (0 bytes)";
    fault.Empty = true;
    return std::nullopt;
  }
  std::string listFault;
  const std::map<std::string, std::string>& sums = Checksums(listFault);
  std::string key(path);
  // Only the separator is made uniform, and for the lookup alone; letter case and dot segments
  // must match the list as written.
  std::replace(key.begin(), key.end(), '\\', '/');
  const auto listed = sums.find(key);
  if (mRequireChecksums && listed == sums.end()) {
    fault.Reason = listFault.empty() ? "the file is not in " + std::string(ContentPaths::CHECKSUMS) +
                                           " (compile the content again)"
                                     : std::string(ContentPaths::CHECKSUMS) + ": " + listFault;
    return std::nullopt;
  }
  if (listed != sums.end()) {
    const std::string actual = Shared::MD5Helper::GetMd5Hash(std::span<const uint8_t>(*bytes));
    if (actual != listed->second) {
      fault.Reason = "the file is damaged: its MD5 is " + actual + ", " + std::string(ContentPaths::CHECKSUMS) +
                     " gives " + listed->second + " (compile the content again)";
      return std::nullopt;
    }
  }
  return bytes;
}

// Reads the list if nothing has yet, so it can be asked before a file is loaded. Empty when the
// list reads, or when it is absent and not required.
std::string FolderResourcesProvider::ChecksumListFault() const {
  std::string fault;
  (void)Checksums(fault);
  return fault;
}

std::optional<std::vector<uint8_t>> FolderResourcesProvider::ReadRaw(std::string_view path, LoadFault& fault) const {
  // Clears what an earlier use of the same LoadFault left, such as a Missing that would pick the
  // wrong log line.
  fault = LoadFault{};
  // The reader has to fill in the fault itself, Missing included, as Checksums and the Load
  // methods choose by that flag.
  if (mReader) return mReader(path, fault);
  std::string refused;
  const std::optional<fs::path> full = Resolve(path, refused);
  if (!full) {
    fault.Refused = true;
    fault.Reason = refused;
    return std::nullopt;
  }
  std::error_code error;
  // A folder at that path, or a status error, also comes out as missing.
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
  // In blocks: a stream iterator's byte at a time costs more than decoding the file.
  std::vector<uint8_t> bytes;
  const std::uintmax_t expected = fs::file_size(*full, error);
  if (!error) bytes.reserve(size_t(expected));
  char block[1 << 14];
  // A short last block makes read fail with bytes delivered, hence gcount. A 20000-byte file comes
  // as 16384 and 3616 bytes, and the third read, with 0, ends the loop.
  while (in.read(block, sizeof block) || in.gcount() > 0) {
    bytes.insert(bytes.end(), block, block + in.gcount());
  }
  // End of file also sets the fail state, so only bad() tells a real read error from a normal end.
  if (in.bad()) {
    fault.Reason = "the file can't be read";
    return std::nullopt;
  }
  return bytes;
}

// Drops the reason: refused, missing, empty and damaged files are all nullopt to the caller.
std::optional<std::vector<uint8_t>> FolderResourcesProvider::LoadResourceFile(std::string_view path) const {
  if (path.empty()) return std::nullopt;
  LoadFault fault;
  return ReadFile(path, fault);
}

Loaded<MissionsData> FolderResourcesProvider::TryLoadMissionData() const {
  Loaded<MissionsData> loaded;
  // Value is not null on any path here: it starts as an empty object and is replaced by a fresh
  // one after a failed decode, so callers get no half-decoded data. TryLoadUnitsDescriptions does
  // the same.
  loaded.Value = std::make_unique<MissionsData>();
  std::optional<std::vector<uint8_t>> bytes = ReadFile(ContentPaths::MISSIONS, loaded.Fault);
  if (!bytes) return loaded;
  CaughtLog caught;
  try {
    loaded.Value->InitFromRawData(std::move(*bytes));
    // The decoder can return without a list and without throwing; that counts as a failure too.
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
  // An empty map is taken as none, as a missing one.
  if (!bytes) {
    // Reason still says the file is empty, which the content check shows, while Missing sends
    // LoadMapData to its line for a null map.
    if (loaded.Fault.Empty) loaded.Fault.Missing = true;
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

// Gives a null Value on failure, as the map and player loaders do.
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
  // Decoded aside and moved into Value only once the record has read whole and nothing follows it.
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
  // Missing is tested first because a missing file has a reason too; swapped, the line for an
  // absent file would not be reached.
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
  // Both blobs are tried even when the first fails, so one call reports each of them.
  bool complete = true;
  auto algorithms =
      std::make_shared<const ResourceBlobDataProvider>(*this, SetResorcesBlobDataHelper::ALGORITHMS_BLOB_NAME);
  if (!algorithms->IsValid()) {
    Log::e("'{0}' from '{1}' is null!", SetResorcesBlobDataHelper::ALGORITHMS_BLOB_NAME, ContentPaths::ALGORITHMS);
    complete = false;
  }
  // Handed over even when invalid, so an earlier provider is not left in place beside the new
  // resources.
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
