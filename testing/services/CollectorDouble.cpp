/*
 * Puts a filter before the collector's own handlers that can stall a bulk request or replace its
 * answer, and that journals each request once it has been handled. Server threads run the filter
 * while tests call the other methods, so both sides meet in State, under one mutex and one
 * condition variable.
 */
#include "testing/services/CollectorDouble.h"

#include <chrono>

namespace Testing::Services {

struct CollectorDouble::State {
  mutable std::mutex Lock;
  mutable std::condition_variable Changed;
  std::deque<int32_t> BulkScript;
  bool Released = false;
  std::vector<Request> Journal;
};

CollectorDouble::CollectorDouble(std::string apiKey, std::string chatToken)
    : mState(std::make_unique<State>()), mCollector(std::move(apiKey), std::move(chatToken)) {
  State* s = mState.get();
  mCollector.Host().SetFilter([s](const httplib::Request& req, httplib::Response& res,
                                  const Servers::Http::HttpHost::Handler& next) {
    int32_t status = 200;
    if (req.path == "/bulk") {
      std::unique_lock<std::mutex> lock(s->Lock);
      if (!s->BulkScript.empty()) {
        status = s->BulkScript.front();
        s->BulkScript.pop_front();
      }
      if (status == 0) {
        // The wait gives up the lock, so tests can read the journal meanwhile. It ends on release
        // or after 20 seconds.
        s->Changed.wait_for(lock, std::chrono::seconds(20), [s] { return s->Released; });
        status = 504;
      }
    }
    // The real handler runs even when its answer will be replaced, since Authorized is judged from
    // that answer.
    next(req, res);
    Request r;
    r.Path = req.path;
    r.Body = req.body;
    // cpp-httplib keeps the form's parts by name (sorted), not as sent.
    for (const auto& [name, part] : req.files) r.Fields.emplace_back(name, part.content);
    r.Authorized = req.path == "/files.upload" ? res.body.find("\"ok\":true") != std::string::npos : res.status != 401;
    // A request answered with 401 keeps that answer, though it has used up a scripted status.
    if (req.path == "/bulk" && r.Authorized && status != 200) {
      res.status = status;
      res.set_content("refused", "application/json");
    }
    {
      std::lock_guard<std::mutex> lock(s->Lock);
      s->Journal.push_back(std::move(r));
    }
    s->Changed.notify_all();
  });
  mCollector.Start();
}

CollectorDouble::~CollectorDouble() {
  // Wakes stalled handlers first, so that none sits out its 20 seconds while the server stops.
  ReleaseStalls();
  mCollector.Stop();
}

void CollectorDouble::ScriptBulk(std::vector<int32_t> statuses) {
  std::lock_guard<std::mutex> lock(mState->Lock);
  mState->BulkScript.assign(statuses.begin(), statuses.end());
  // Lets a scripted 0 stall again after an earlier release.
  mState->Released = false;
}

void CollectorDouble::ReleaseStalls() {
  {
    std::lock_guard<std::mutex> lock(mState->Lock);
    mState->Released = true;
  }
  mState->Changed.notify_all();
}

std::vector<CollectorDouble::Request> CollectorDouble::Journal(const std::string& path) const {
  std::lock_guard<std::mutex> lock(mState->Lock);
  std::vector<Request> out;
  for (const Request& r : mState->Journal) {
    if (r.Path == path) out.push_back(r);
  }
  return out;
}

size_t CollectorDouble::Count(const std::string& path) const { return Journal(path).size(); }

bool CollectorDouble::WaitFor(const std::string& path, size_t count, double seconds) const {
  std::unique_lock<std::mutex> lock(mState->Lock);
  return mState->Changed.wait_for(lock, std::chrono::duration<double>(seconds), [&] {
    size_t n = 0;
    // Counts in place: Count would lock the mutex this thread already holds.
    for (const Request& r : mState->Journal) n += r.Path == path ? 1 : 0;
    return n >= count;
  });
}

}  // namespace Testing::Services
