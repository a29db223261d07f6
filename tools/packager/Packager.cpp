#include "tools/packager/Packager.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "battle/trusted/content/FolderResourcesProvider.h"
#include "core/MD5Helper.h"
#include "platform/archive/ZipArchive.h"
#include "platform/bundles/AssetBundle.h"
#include "platform/json/Json.h"

namespace Tools::Packager {

namespace fs = std::filesystem;
namespace Json = Platform::Json;

namespace {

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

std::string Md5(const std::vector<uint8_t>& bytes) {
  return Shared::MD5Helper::GetMd5Hash(std::span<const uint8_t>(bytes.data(), bytes.size()));
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// An index file and its version text beside it.
void PutIndex(std::map<std::string, std::vector<uint8_t>>& out, const std::string& path, const std::string& json) {
  const std::vector<uint8_t> bytes = Bytes(json);
  out[path] = bytes;
  out[path + ".hash"] = Bytes(Md5(bytes));
}

}  // namespace

std::string ArchiveOf(const std::string& path) {
  static const std::string PREFIX = "Assets/LogicResources/Runtime/";
  if (path.compare(0, PREFIX.size(), PREFIX) != 0) return "Assets/Other";
  const size_t slash = path.find('/', PREFIX.size());
  if (slash == std::string::npos) return "Assets/LogicResources/Runtime/Root";
  return path.substr(0, slash);
}

PackageOutput Package(const PackageInput& input) {
  PackageOutput out;
  const std::string bundlesFolder = "AssetBundles/" + input.Platform + "/";
  // Archives: one per area, entries relative to the archive's name.
  std::map<std::string, Platform::Archive::ZipArchiveWriter> archives;
  std::vector<std::string> allFiles;
  for (const auto& [path, bytes] : input.Files) {
    // Root files (the content's checksum list) sit beside the areas, in
    // no area archive: the loader reads them from the archive root.
    if (path.find('/') == std::string::npos) {
      if (input.ShipArchives) out.Packaged["Archives/" + path] = bytes;
      continue;
    }
    const std::string archive = ArchiveOf(path);
    archives[archive].AddEntry(path.substr(archive.size() + 1), bytes);
    allFiles.push_back(path);
    if (input.ShipArchives) out.Packaged["Archives/" + path] = bytes;
  }
  Json::OrderedValue archiveValues = Json::OrderedValue::array();
  Json::OrderedValue startupArchives = Json::OrderedValue::array();
  std::vector<std::string> archiveNames;
  for (auto& [name, writer] : archives) {
    const std::vector<uint8_t> zip = writer.ToBytes();
    const std::string hash = Md5(zip);
    out.ArchiveHashes[name] = hash;
    out.Server["Archives/" + name + ".zip"] = zip;
    archiveValues.push_back(Json::OrderedValue{{"Name", name}, {"Hash", hash}, {"Size", zip.size()}});
    if (input.ShipArchives) startupArchives.push_back(Json::OrderedValue{{"Name", name}, {"Hash", hash}});
    archiveNames.push_back(name);
  }
  const std::string archiveIndex = Json::Dump(Json::OrderedValue{{"ArchivesIndex", Json::OrderedValue{{"values", archiveValues}}},
                                                                 {"AllFiles", allFiles}});
  PutIndex(out.Server, "Archives/ArchivesFileInfoIndex.json", archiveIndex);
  PutIndex(out.Packaged, "Archives/ArchivesFileInfoIndex.json", archiveIndex);

  // Bundles: one per language source.
  Platform::Bundles::AssetBundleManifest manifest;
  Json::OrderedValue bundleValues = Json::OrderedValue::array();
  Json::OrderedValue mappings = Json::OrderedValue::array();
  Json::OrderedValue balls = Json::OrderedValue::array();
  Json::OrderedValue startupBundles = Json::OrderedValue::array();
  balls.push_back(Json::OrderedValue{{"Name", "FULLGAME"},
                                     {"Dependencies", Json::OrderedValue::array()},
                                     {"AssetBundles", Json::OrderedValue::array()},
                                     {"Archives", archiveNames}});
  if (!input.Fonts.empty()) {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> fonts(input.Fonts.begin(), input.Fonts.end());
    const std::vector<uint8_t> bytes = Platform::Bundles::AssetBundle::Build(fonts);
    out.Packaged[bundlesFolder + "fonts.brook"] = bytes;
    manifest.Add("fonts", Md5(bytes));
    bundleValues.push_back(Json::OrderedValue{{"Name", "fonts"}, {"Size", bytes.size()}});
    for (const auto& [name, font] : input.Fonts) mappings.push_back(Json::OrderedValue{{"AssetPath", name}, {"BundleName", "fonts"}});
    startupBundles.push_back(Json::OrderedValue{{"Name", "fonts"}, {"Hash", Md5(bytes)}});
    balls.push_back(Json::OrderedValue{{"Name", "FONTS"},
                                       {"Dependencies", Json::OrderedValue::array()},
                                       {"AssetBundles", std::vector<std::string>{"fonts"}},
                                       {"Archives", Json::OrderedValue::array()}});
  }
  const std::vector<std::string> localizationDependencies =
      input.Fonts.empty() ? std::vector<std::string>{} : std::vector<std::string>{"FONTS"};
  for (const auto& [code, source] : input.Languages) {
    const std::string bundle = "localization_" + code;
    const std::string asset = "Assets/_DATA/Localization/" + Upper(code) + "/I2ArvExternal.prefab";
    const std::vector<uint8_t> bytes = Platform::Bundles::AssetBundle::Build({{asset, Bytes(source)}});
    out.Packaged[bundlesFolder + bundle + ".brook"] = bytes;
    manifest.Add(bundle, Md5(bytes));
    bundleValues.push_back(Json::OrderedValue{{"Name", bundle}, {"Size", bytes.size()}});
    mappings.push_back(Json::OrderedValue{{"AssetPath", asset}, {"BundleName", bundle}});
    startupBundles.push_back(Json::OrderedValue{{"Name", bundle}, {"Hash", Md5(bytes)}});
    balls.push_back(Json::OrderedValue{{"Name", "LOCALIZATION_" + Upper(code)},
                                       {"Dependencies", localizationDependencies},
                                       {"AssetBundles", std::vector<std::string>{bundle}},
                                       {"Archives", Json::OrderedValue::array()}});
  }
  out.Packaged[bundlesFolder + input.Platform + ".brook"] =
      Platform::Bundles::AssetBundle::Build({{Platform::Bundles::AssetBundle::MANIFEST_ASSET, Bytes(manifest.ToJson())}});
  PutIndex(out.Packaged, bundlesFolder + "BundleInfoIndex.json", Json::Dump(Json::OrderedValue{{"values", bundleValues}}));
  PutIndex(out.Packaged, bundlesFolder + "RuntimeAssetBundlesInfo.json",
           Json::Dump(Json::OrderedValue{{"Version", input.Version},
                                         {"BallsIndex", Json::OrderedValue{{"Balls", balls}}},
                                         {"Index", Json::OrderedValue{{"assetToAssetBundleIndex",
                                                                       Json::OrderedValue{{"values", mappings}}}}}}));
  out.Packaged["StartupResourceFilesInfo.json"] =
      Bytes(Json::Dump(Json::OrderedValue{{"bundles", Json::OrderedValue{{"values", startupBundles}}},
                                          {"archives", Json::OrderedValue{{"values", startupArchives}}}}));
  return out;
}

void ReadContentFolder(const std::string& folder, std::map<std::string, std::vector<uint8_t>>& files) {
  const fs::path root(folder);
  const fs::path assets = root / "Assets";
  std::error_code error;
  if (!fs::is_directory(assets, error)) throw std::runtime_error("no Assets folder under " + folder);
  auto read = [&files, &root](const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    files[fs::relative(file, root).generic_string()] =
        std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  // The checksum list lets the loader find a damaged packaged file.
  const fs::path checksums = root / Shared::Battle::Trusted::Content::ContentPaths::CHECKSUMS;
  if (fs::is_regular_file(checksums, error)) read(checksums);
  for (const auto& entry : fs::recursive_directory_iterator(assets)) {
    if (entry.is_regular_file()) read(entry.path());
  }
}

void WriteTree(const std::string& root, const std::map<std::string, std::vector<uint8_t>>& files) {
  for (const auto& [path, bytes] : files) {
    const fs::path full = fs::path(root) / path;
    fs::create_directories(full.parent_path());
    std::ofstream out(full, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("can't write " + full.string());
  }
}

}  // namespace Tools::Packager
