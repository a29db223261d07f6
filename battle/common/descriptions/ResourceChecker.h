#pragma once

// The fingerprint of the game data that matters for the simulation and the
// meta rules, sent with the login request so that servers recognise a
// client whose data differs: the MD5 digest (32 lowercase hex digits) of
// the concatenated digests of the control files.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Shared::Battle::Common {

class IResourceContentProvider {
 public:
  virtual ~IResourceContentProvider() = default;
  // The whole file, or none when it cannot be had.
  virtual std::optional<std::vector<uint8_t>> GetResourceBytes(const std::string& resourceName) = 0;
};

// Files under a folder of the file system.
class FileResourceProvider final : public IResourceContentProvider {
 public:
  explicit FileResourceProvider(std::string dataSubFolder) : mDataSubFolder(std::move(dataSubFolder)) {}
  std::optional<std::vector<uint8_t>> GetResourceBytes(const std::string& resourceName) override;

 private:
  std::string mDataSubFolder;
};

class ResourceChecker {
 public:
  // Hashed as raw bytes, in this order.
  static const std::vector<std::string> mControlBytesFiles;
  // Hashed as text (line ends made "\n" first); none in this system.
  static const std::vector<std::string> mControlTextFiles;

  // Not owned; must outlive the checker.
  explicit ResourceChecker(IResourceContentProvider& provider) : mProvider(&provider) {}

  // Computes and stores the fingerprint; true when there is one. A control
  // file the provider cannot give clears it.
  bool RefreshHash();
  const std::optional<std::string>& ResourceHash() const { return mResourceHash; }

  // The fingerprint of the given lists (the checker's own are the two above).
  std::optional<std::string> Compute(const std::vector<std::string>& bytesFiles,
                                     const std::vector<std::string>& textFiles);
  // The text of a text control file: UTF-8 unless a byte-order mark names
  // UTF-16 or UTF-32; "\r\n", then "\n\r", become "\n".
  static std::string DecodeText(const std::vector<uint8_t>& bytes);

 private:
  IResourceContentProvider* mProvider;
  std::optional<std::string> mResourceHash;
};

}  // namespace Shared::Battle::Common
