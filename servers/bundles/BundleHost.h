#pragma once

// The configuration and bundles host of the offline servers: what the
// client downloads before it logs in, served by path over HTTP on
// loopback: the remote configuration, the client configuration of an
// offline run, the maintenance notice, "Archives/<name>.zip" with
// "Archives/ArchivesFileInfoIndex.json" and its ".hash" (the bundles
// server's folder of the build). Anything else is answered 404. The
// client takes an index only signed: SealIndexes signs the folder's.

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "core/crypto/Signatures.h"
#include "servers/http/HttpHost.h"

namespace Servers::Bundles {

class BundleHost {
 public:
  BundleHost();
  BundleHost(const BundleHost&) = delete;
  BundleHost& operator=(const BundleHost&) = delete;

  // 0: any free port; a port in use moves to another (AskedPortTaken).
  bool Start(int32_t port = 0) { return mHost.Start(port); }
  void Stop() { mHost.Stop(); }
  std::string BaseUrl() const { return mHost.BaseUrl(); }
  int32_t Port() const { return mHost.Port(); }
  bool AskedPortTaken() const { return mHost.AskedPortTaken(); }
  Http::HttpHost& Host() { return mHost; }

  void Put(const std::string& path, std::string body, std::string contentType = "application/octet-stream");
  void Put(const std::string& path, const std::vector<uint8_t>& body);
  // `path` answered with `status` and the JSON text `body` (a refusal).
  void PutStatus(const std::string& path, int32_t status, std::string body);
  void Remove(const std::string& path);
  // Every file under `folder` at "/" and its path inside the folder; false,
  // with the reason in `error`, when the folder or one of its files does not read.
  bool PutFolder(const std::filesystem::path& folder, std::string& error);
  // Every index put so far (a ".json" file beside its ".hash") served as a
  // signed document of `key`, its ".hash" the MD5 of what is served then.
  // The build's packager writes the folder's indexes unsigned.
  void SealIndexes(const Shared::Crypto::Ed25519PrivateKey& key);
  // Files served whole whose path ends in `suffix` (".zip": the archives downloaded).
  int32_t Served(const std::string& suffix) const;

 private:
  struct File {
    std::string Body;
    std::string Type;
    int32_t Status = 200;
  };
  void Answer(const httplib::Request& request, httplib::Response& response);

  mutable std::mutex mLock;
  std::map<std::string, File> mFiles;
  std::map<std::string, int32_t> mServed;
  // Last: it serves from the members above.
  Http::HttpHost mHost;
};

}  // namespace Servers::Bundles
