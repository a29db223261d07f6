#pragma once

// The analytics collector of the offline servers (servers/analytics/) with
// what tests add in front of it: scripted statuses and stalls of the bulk
// endpoint, and a journal per endpoint of every request it took (the
// upload's form with all its fields). It starts at once, on a port the
// system picks.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "servers/analytics/Collector.h"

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
  std::string BaseUrl() const { return mCollector.BaseUrl(); }
  std::string BulkUrl() const { return mCollector.BulkUrl(); }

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
  Servers::Analytics::Collector mCollector;
};

}  // namespace Testing::Services
