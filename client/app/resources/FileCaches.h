#pragma once

// Downloaded archives kept between runs under the persistent data folder,
// each unpacked into a folder of its own with a hash file naming the
// version it holds (ArchivesCache/<name>/ and ArchivesCache/<name>.hash),
// and the two readers behind IResourceFile: a file and a bounded read of a
// URL.
//
// Archives come from outside, so they are checked before anything is
// written: the MD5 of the bytes must equal the index's hash, every entry
// name must be a plain relative path that stays inside the archive's
// folder, and the sizes must be within bounds. Entries stream to disk a
// chunk at a time, so an unpack's memory is bounded whatever the archive
// holds; an entry that inflates past its declared size is refused as soon
// as it does. An archive that fails any check is refused whole: nothing is
// left behind and the old version stays.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/app/resources/BundleIndexes.h"
#include "platform/archive/ZipArchive.h"

namespace Client::Resources {

class IResourceFile {
 public:
  virtual ~IResourceFile() = default;
  virtual std::string ReadAllText() = 0;
  virtual std::vector<uint8_t> ReadAllBytes() = 0;
  // Whether the last read found the file (a failed read gives empty content).
  virtual bool Found() const = 0;
};

// A file on disk. A missing file reads empty, with an ERROR line.
class ResourceFile final : public IResourceFile {
 public:
  explicit ResourceFile(std::string p) : path(std::move(p)) {}
  std::string ReadAllText() override;
  std::vector<uint8_t> ReadAllBytes() override;
  bool Found() const override { return mFound; }
  const std::string& Path() const { return path; }

 private:
  std::string path;
  bool mFound = false;
};

// A GET of a URL, read on the calling thread with a bounded wait: a failed
// or timed-out read is a missing file and an ERROR line.
class ResourceWebRequest final : public IResourceFile {
 public:
  static constexpr int32_t TIMEOUT_SECONDS = 30;
  explicit ResourceWebRequest(std::string u);
  std::string ReadAllText() override;
  std::vector<uint8_t> ReadAllBytes() override;
  bool Found() const override { return mFound; }
  const std::string& Url() const { return url; }

 private:
  std::string url;
  bool mFound = false;
};

class AbstractCache {
 public:
  explicit AbstractCache(std::string rootPath);
  virtual ~AbstractCache() = default;
  const std::string& RootPath() const { return mRootPath; }
  void Clear();
  // False for an empty hash; true when the entry's hash file holds exactly it.
  bool IsVersionCached(const std::string& name, const std::string& hash) const;
  // Stores a new version when the data's MD5 is `hash`; the hash file last.
  bool Add(const std::string& name, const std::string& hash, const std::vector<uint8_t>& data);
  void Delete(const std::string& name);
  virtual std::string TypeName() const { return "AbstractCache"; }

 protected:
  virtual void OnPostInit() {}
  virtual void OnDelete(const std::string& name) = 0;
  virtual bool OnAddData(const std::string& name, const std::vector<uint8_t>& data) = 0;
  // The hash file of an entry; none when the name may not be used.
  std::optional<std::string> HashFilePath(const std::string& name) const;
  void Init() { OnPostInit(); }

 private:
  std::string mRootPath;
};

class ArchivesCache final : public AbstractCache {
 public:
  // Bounds of one archive: entries, one entry's size, the whole unpacked size.
  static constexpr uint64_t MAX_ENTRIES = 100000;
  static constexpr uint64_t MAX_ENTRY_BYTES = 256ull * 1024 * 1024;
  static constexpr uint64_t MAX_TOTAL_BYTES = 1024ull * 1024 * 1024;
  // What all kept archives may take on disk together, unless the
  // configuration's archivesCacheMaxMiB (when above zero) says otherwise.
  static constexpr uint64_t DEFAULT_MAX_KEPT_BYTES = 4096ull * 1024 * 1024;
  // The folders an unpack streams into before its files move into place.
  static constexpr const char* STAGING_PREFIX = ".unpack-";

  // The persistent data path + "/ArchivesCache"; none without a data folder.
  static std::optional<std::string> ROOT_PATH();
  // How downloads are read: entry names as UTF-8, at most MAX_ENTRIES entries.
  static const Platform::Archive::ZipReadOptions& readOptions();
  explicit ArchivesCache(std::string rootPath) : AbstractCache(std::move(rootPath)) { Init(); }
  // The folder of the unpacked archive; none for a name that may not be used.
  std::optional<std::string> GetPathForName(const std::string& name) const;
  std::string TypeName() const override { return "ArchivesCache"; }
  // The cap on what the kept archives take together: the figure set here,
  // else the configured one, else DEFAULT_MAX_KEPT_BYTES. An archive whose
  // unpacked entries would take the cache past it is refused whole.
  uint64_t MaxKeptBytes() const;
  void SetMaxKeptBytes(std::optional<uint64_t> bytes) { mMaxKeptBytes = bytes; }
  // The bytes of every file under the cache's folder (links not followed).
  uint64_t KeptBytes() const;

 protected:
  void OnPostInit() override;
  void OnDelete(const std::string& name) override;
  bool OnAddData(const std::string& name, const std::vector<uint8_t>& data) override;

 private:
  std::optional<uint64_t> mMaxKeptBytes;
};

class ResourceFilesCache {
 public:
  static ResourceFilesCache& Instance();
  // A new cache over the current persistent data path.
  static void Init();
  // A cache over another root (tests).
  static void InitWithRoot(const std::string& root);

  // Archives only; another type throws UnsupportedTypeError "{0} type is not supported".
  bool AddItem(const std::string& name, ResourceFileType type, const std::string& hash, const std::vector<uint8_t>& data);
  bool IsResourceItemCached(const std::string& name, ResourceFileType type, const std::string& hash) const;
  void DeleteItem(const std::string& name, ResourceFileType type);
  ArchivesCache& archivesCache() { return *mArchivesCache; }

 private:
  explicit ResourceFilesCache(std::string root);
  std::unique_ptr<ArchivesCache> mArchivesCache;
};

}  // namespace Client::Resources
