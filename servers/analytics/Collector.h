#pragma once

// The analytics collector of the offline servers, over HTTP on loopback:
// the statistics gate's bulk endpoint ("/bulk", admitting only the gate's
// API key), the analytics library's and the publisher SDK's calls
// ("/analytics", "/sdk", one posted call each) and the team-chat file
// upload of developer reports ("/files.upload", a multipart form admitted
// by its token). It keeps what it took for the run; nothing leaves the
// machine, and no token is kept.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "servers/http/HttpHost.h"

namespace Servers::Analytics {

class Collector {
 public:
  struct Record {
    std::string Path;
    std::string Body;
    bool Authorized = false;
    // The form's fields by name (uploads), the token's value left out.
    std::vector<std::pair<std::string, std::string>> Fields;
  };

  // `apiKey`: the key the bulk endpoint admits; `chatToken`: the upload's.
  Collector(std::string apiKey, std::string chatToken);
  Collector(const Collector&) = delete;
  Collector& operator=(const Collector&) = delete;

  // 0: any free port; a port in use moves to another (AskedPortTaken).
  bool Start(int32_t port = 0) { return mHost.Start(port); }
  void Stop() { mHost.Stop(); }
  std::string BaseUrl() const { return mHost.BaseUrl(); }
  std::string BulkUrl() const { return BaseUrl() + "/bulk"; }
  int32_t Port() const { return mHost.Port(); }
  bool AskedPortTaken() const { return mHost.AskedPortTaken(); }
  Http::HttpHost& Host() { return mHost; }

  std::vector<Record> Records(const std::string& path) const;
  size_t Count(const std::string& path) const;
  // Blocks until `path` took `count` requests, at most `seconds`.
  bool WaitFor(const std::string& path, size_t count, double seconds) const;

 private:
  void Serve(const httplib::Request& request, httplib::Response& response);
  void Keep(Record record);

  std::string mExpectedAuthorization;
  std::string mChatToken;
  mutable std::mutex mLock;
  mutable std::condition_variable mChanged;
  std::vector<Record> mRecords;
  // Last: it serves from the members above.
  Http::HttpHost mHost;
};

}  // namespace Servers::Analytics
