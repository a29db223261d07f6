#pragma once

// The battle's data files read from one folder laid out as the game ships
// them ("Assets/LogicResources/Runtime/..."): the missions catalogue, the
// unit descriptions, the AI templates, the mission maps, the player's data
// set and the two logic blobs the factories of every thread read.
//
// Every loader has two forms. The Try form gives the record or the fault
// (what failed, in one text, and whether the file was missing) and logs
// nothing: what the decoders log while it reads is caught and folded into
// the fault. The plain form is the interface's: it logs the fault as one
// ERROR line (a missing file with the loader's own text) and hands on the
// empty value.
//
// Paths inside the folder are relative, with "/" (or "\") between names. A
// path that would leave the folder (absolute, "..", a symbolic link that
// points out) is refused before any file is opened.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "battle/common/abilitydata/AlgorithmDataConstructor.h"
#include "battle/common/abilitydata/ResourceFactory.h"

namespace Shared::Battle::Common {
class AiTemplateDescContainer;
class Descriptions;
class MapData;
class MissionsData;
class PlayerDataSet;
}  // namespace Shared::Battle::Common

namespace Shared::Battle::Trusted::Content {

// The files of a content folder, relative to it.
struct ContentPaths {
  static constexpr const char* BLOBS_FOLDER = "Assets/LogicResources/Runtime/Logic/Blobs/";
  static constexpr const char* ALGORITHMS = "Assets/LogicResources/Runtime/Logic/Blobs/algorithms.bytes";
  static constexpr const char* RESOURCES = "Assets/LogicResources/Runtime/Logic/Blobs/resources.bytes";
  static constexpr const char* HERO_DESCRIPTIONS =
      "Assets/LogicResources/Runtime/Logic/Blobs/Descriptions/Units/HeroDescriptions.bytes";
  static constexpr const char* MISSIONS = "Assets/LogicResources/Runtime/Data/MissionsData.bytes";
  static constexpr const char* AI_TEMPLATES = "Assets/LogicResources/Runtime/Data/AiTemplates.bytes";
  // The player's data set: the PlayerDataSet record's own bytes.
  static constexpr const char* PLAYER_DATA_SET = "Assets/LogicResources/Runtime/Data/PlayerDataSet.bytes";
  // The checksums of the compiled files, as md5sum writes them: a line
  // "<32 hex digits>  <path inside the folder>" per file. The content
  // compiler writes it last; a folder without it is read unchecked unless
  // the provider requires it (RequireChecksums).
  static constexpr const char* CHECKSUMS = "content.md5";
  // The language sources ("<code>.json") for the runs that show the battle
  // without the bundles that carry them otherwise.
  static constexpr const char* LANGUAGES_FOLDER = "Localization/";
};

// What a loader found wrong; empty when the record loaded.
struct LoadFault {
  // The reason, one line ("" when none).
  std::string Reason;
  // The file itself is missing (or not a regular file).
  bool Missing = false;
  // The path was refused: it would leave the folder.
  bool Refused = false;
  // The file holds no byte.
  bool Empty = false;

  bool Failed() const { return !Reason.empty(); }
};

template <class T>
struct Loaded {
  std::unique_ptr<T> Value;
  LoadFault Fault;
};

class FolderResourcesProvider;

// A data provider of one blob of the folder (ResourceBlobDataProvider): holds
// the file's bytes, or stays uninitialised when the file is missing.
class ResourceBlobDataProvider final : public Common::BlobDataProvider {
 public:
  ResourceBlobDataProvider(const FolderResourcesProvider& resources, const std::string& fileName);
};

class FolderResourcesProvider final : public Common::IBattleResourcesProvider {
 public:
  // The folder need not exist: then every file is missing.
  explicit FolderResourcesProvider(std::filesystem::path root);
  // Files from somewhere else (the client's resource system): the reader
  // gives a file's bytes or fills the fault; the loaders and the blob
  // hand-over work on what it gives.
  using FileReader = std::function<std::optional<std::vector<uint8_t>>(std::string_view path, LoadFault& fault)>;
  explicit FolderResourcesProvider(FileReader reader);

  const std::filesystem::path& Root() const { return mRoot; }

  // The folder path of `path` when it stays inside the folder; else the
  // reason it is refused.
  std::optional<std::filesystem::path> Resolve(std::string_view path, std::string& refused) const;
  // The whole file, or the fault (missing, refused, unreadable, empty, or
  // not the bytes the folder's checksum list gives for it).
  std::optional<std::vector<uint8_t>> ReadFile(std::string_view path, LoadFault& fault) const;
  // The checksum list's text for `md5sum`: "<hex>  <path>\n" per file,
  // paths sorted. Written by the content compiler.
  static std::string ChecksumList(const std::map<std::string, std::vector<uint8_t>>& files);
  // Why the folder's checksum list does not read ("" when it reads or is
  // absent and not required); the files are then read unchecked, and the
  // content check reports this once.
  std::string ChecksumListFault() const;
  // A compiled folder: its checksum list must be there and name every file
  // read (a list missing or empty is a fault of the list, a file it does
  // not name a fault of the file). Off by default: folders of other origins
  // carry no list. Set before the first read.
  void RequireChecksums(bool required) { mRequireChecksums = required; }
  bool ChecksumsRequired() const { return mRequireChecksums; }
  // The same without the fault: none for any failure (LoadResourceFile).
  std::optional<std::vector<uint8_t>> LoadResourceFile(std::string_view path) const;

  Loaded<Common::MissionsData> TryLoadMissionData() const;
  Loaded<Common::MapData> TryLoadMapData(const std::string& path) const;
  Loaded<Common::Descriptions> TryLoadUnitsDescriptions(const std::string& descriptionPath) const;
  Loaded<Common::AiTemplateDescContainer> TryLoadAiTemplatesData() const;
  Loaded<Common::PlayerDataSet> TryLoadPlayerDataSet() const;

  // The empty catalogue when the file is missing ("MissionsData is null!")
  // or does not read.
  std::unique_ptr<Common::IMissionsData> LoadMissionData() override;
  // Null when missing ("BattleCore.InitData: mapDataFiles is null by path
  // " and the path), refused or unreadable.
  std::unique_ptr<Common::IMapData> LoadMapData(const std::string& path) override;
  // The empty store when missing ("LoadDescriptions: text asset is null,
  // {0}") or unreadable.
  std::unique_ptr<Common::Descriptions> LoadUnitsDescriptions(const std::string& descriptionPath) override;
  // Null when missing ("Ai templates data is null!") or unreadable.
  std::unique_ptr<Common::AiTemplateDescContainer> LoadAiTemplatesData();
  // Null when missing or unreadable.
  std::unique_ptr<Common::PlayerDataSet> LoadPlayerDataSet();

  // The fingerprint of what a battle of the mission on `mapPath` reads from
  // the folder (the two blobs, the unit descriptions, the missions, the AI
  // templates and the map): a replay carries it, so that a replay of other
  // content is refused before it plays. None when a file cannot be read.
  std::optional<std::string> BattleFingerprint(const std::string& mapPath) const;

  // Hands "algorithms.bytes" to the static data factory and a copy of
  // "resources.bytes" (empty when missing) to the resources factory of
  // every thread. False, with a line per missing blob, when one is missing.
  bool ReloadBlobs();

 private:
  // The list's digests by path, read on first use; empty without a list. A
  // list that does not parse is kept as its fault.
  const std::map<std::string, std::string>& Checksums(std::string& fault) const;
  std::optional<std::vector<uint8_t>> ReadRaw(std::string_view path, LoadFault& fault) const;

  std::filesystem::path mRoot;
  FileReader mReader;
  mutable std::once_flag mChecksumsRead;
  mutable std::map<std::string, std::string> mChecksums;
  mutable std::string mChecksumsFault;
  bool mRequireChecksums = false;
};

}  // namespace Shared::Battle::Trusted::Content
