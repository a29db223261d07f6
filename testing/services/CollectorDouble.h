#pragma once

// The statistics and analytics collector double: an HTTP server on
// 127.0.0.1 at an OS-chosen port (cpp-httplib on a thread of its own) with
// the gate's bulk endpoint ("/bulk": checks the authorization header,
// answers with scripted statuses or stalls), the analytics and SDK
// endpoints ("/analytics", "/sdk": each posted call) and a team-chat file
// upload endpoint ("/files.upload": a multipart form). Each endpoint keeps
// a journal of what it took.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace Testing::Services {

class CollectorDouble {
 public:
  struct Request {
    std::string Path;
    std::string Body;
    bool Authorized = false;
    // The form's fields by name (uploads).
    std::vector<std::pair<std::string, std::string>> Fields;
  };

  // `apiKey`: the key the bulk endpoint admits; `chatToken`: the upload's.
  CollectorDouble(std::string apiKey, std::string chatToken = "chat-token");
  ~CollectorDouble();
  CollectorDouble(const CollectorDouble&) = delete;
  CollectorDouble& operator=(const CollectorDouble&) = delete;

  // "http://127.0.0.1:<port>"
  std::string BaseUrl() const;
  std::string BulkUrl() const { return BaseUrl() + "/bulk"; }

  // The next bulk answers: statuses in order (then 200); a status of 0
  // stalls the answer until released (then 504).
  void ScriptBulk(std::vector<int32_t> statuses);
  void ReleaseStalls();

  std::vector<Request> Journal(const std::string& path) const;
  // Blocks until `path` took `count` requests, at most `seconds`.
  bool WaitFor(const std::string& path, size_t count, double seconds) const;
  size_t Count(const std::string& path) const;

 private:
  struct State;
  std::unique_ptr<State> mState;
  std::thread mThread;
  int mPort = 0;
};

}  // namespace Testing::Services
