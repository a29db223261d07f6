/*
 * Serves an in-memory table of files by exact request path. Put, PutStatus and PutFolder fill the
 * table, SealIndexes rewrites the indexes in it, and Answer looks each request up and counts the
 * 200 answers that Served sums. Everything shares mLock, so the table may change while requests
 * come in. SealIndexes belongs after the puts: a later Put of the same path replaces the signed
 * body with its own.
 */
#include "servers/bundles/BundleHost.h"

#include <fstream>
#include <sstream>
#include <system_error>

#include "core/MD5Helper.h"

namespace Servers::Bundles {

BundleHost::BundleHost()
    : mHost([this](const httplib::Request& request, httplib::Response& response) { Answer(request, response); }) {}

void BundleHost::Put(const std::string& path, std::string body, std::string contentType) {
  std::lock_guard<std::mutex> lock(mLock);
  mFiles[path] = File{std::move(body), std::move(contentType), 200};
}

void BundleHost::Put(const std::string& path, const std::vector<uint8_t>& body) {
  // Takes no lock here: the other Put locks mLock, which is not recursive.
  Put(path, std::string(body.begin(), body.end()));
}

void BundleHost::PutStatus(const std::string& path, int32_t status, std::string body) {
  std::lock_guard<std::mutex> lock(mLock);
  mFiles[path] = File{std::move(body), "application/json", status};
}

void BundleHost::Remove(const std::string& path) {
  std::lock_guard<std::mutex> lock(mLock);
  mFiles.erase(path);
}

bool BundleHost::PutFolder(const std::filesystem::path& folder, std::string& error) {
  namespace fs = std::filesystem;
  std::error_code code;
  if (!fs::is_directory(folder, code)) {
    error = "'" + folder.string() + "' is no folder";
    return false;
  }
  for (fs::recursive_directory_iterator it(folder, code), end; !code && it != end; it.increment(code)) {
    if (!it->is_regular_file(code)) continue;
    std::ifstream in(it->path(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in) {
      error = "'" + it->path().string() + "' does not read";
      return false;
    }
    // The file "build/Archives/a.zip" under the folder "build" is put at "/Archives/a.zip". Files
    // put before a later one fails stay in the table.
    Put("/" + fs::relative(it->path(), folder, code).generic_string(), text.str());
  }
  // A failed walk also ends the loop, and without this check a partly read folder would count as
  // put.
  if (code) {
    error = "'" + folder.string() + "': " + code.message();
    return false;
  }
  return true;
}

void BundleHost::SealIndexes(const Shared::Crypto::Ed25519PrivateKey& key) {
  std::lock_guard<std::mutex> lock(mLock);
  for (auto& [path, file] : mFiles) {
    if (!path.ends_with(".json") || file.Status != 200) continue;
    const auto hash = mFiles.find(path + ".hash");
    if (hash == mFiles.end()) continue;
    // Sealing comes before hashing, because the hash must match the signed bytes that are served.
    // A second call would seal the sealed text again.
    file.Body = Shared::Crypto::SignedDocument::Seal(file.Body, key);
    hash->second.Body = Shared::MD5Helper::GetMd5Hash(std::string_view(file.Body));
  }
}

int32_t BundleHost::Served(const std::string& suffix) const {
  std::lock_guard<std::mutex> lock(mLock);
  int32_t n = 0;
  for (const auto& [path, count] : mServed) n += path.ends_with(suffix) ? count : 0;
  return n;
}

void BundleHost::Answer(const httplib::Request& request, httplib::Response& response) {
  File file;
  {
    std::lock_guard<std::mutex> lock(mLock);
    const auto it = mFiles.find(request.path);
    if (it == mFiles.end()) {
      response.status = 404;
      response.set_content("not found", "text/plain");
      return;
    }
    // A copy, so the response is filled without holding the lock.
    file = it->second;
    if (file.Status == 200) ++mServed[request.path];
  }
  response.status = file.Status;
  response.set_content(file.Body, file.Type);
}

}  // namespace Servers::Bundles
