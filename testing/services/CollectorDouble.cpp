#include "testing/services/CollectorDouble.h"

#include <chrono>

#include <httplib.h>

#include "core/text/Base64.h"
#include "testing/LoopbackHttp.h"

namespace Testing::Services {

struct CollectorDouble::State {
  httplib::Server Server;
  mutable std::mutex Lock;
  mutable std::condition_variable Changed;
  std::string ExpectedAuthorization;
  std::string ChatToken;
  std::deque<int32_t> BulkScript;
  bool Released = false;
  std::vector<Request> Journal;
};

CollectorDouble::CollectorDouble(std::string apiKey, std::string chatToken) : mState(std::make_unique<State>()) {
  State* s = mState.get();
  s->ExpectedAuthorization =
      "APIKEY " + Shared::Text::Base64::Encode(reinterpret_cast<const uint8_t*>(apiKey.data()), apiKey.size());
  s->ChatToken = std::move(chatToken);
  auto record = [s](Request r) {
    {
      std::lock_guard<std::mutex> lock(s->Lock);
      s->Journal.push_back(std::move(r));
    }
    s->Changed.notify_all();
  };
  s->Server.Post("/bulk", [s, record](const httplib::Request& req, httplib::Response& res) {
    Request r;
    r.Path = "/bulk";
    r.Body = req.body;
    r.Authorized = req.get_header_value("Authorization") == s->ExpectedAuthorization;
    int32_t status = 200;
    {
      std::unique_lock<std::mutex> lock(s->Lock);
      if (!s->BulkScript.empty()) {
        status = s->BulkScript.front();
        s->BulkScript.pop_front();
      }
      if (status == 0) {
        s->Changed.wait_for(lock, std::chrono::seconds(20), [s] { return s->Released; });
        status = 504;
      }
    }
    if (!r.Authorized) status = 401;
    record(std::move(r));
    res.status = status;
    res.set_content(status / 100 == 2 ? "{}" : "refused", "application/json");
  });
  for (const char* path : {"/analytics", "/sdk"}) {
    std::string p = path;
    s->Server.Post(path, [p, record](const httplib::Request& req, httplib::Response& res) {
      Request r;
      r.Path = p;
      r.Body = req.body;
      r.Authorized = true;
      record(std::move(r));
      res.status = 200;
      res.set_content("{}", "application/json");
    });
  }
  s->Server.Post("/files.upload", [s, record](const httplib::Request& req, httplib::Response& res) {
    Request r;
    r.Path = "/files.upload";
    r.Body = req.body;
    // cpp-httplib keeps the form's parts by name (sorted), not as sent.
    for (const auto& [name, part] : req.files) r.Fields.emplace_back(name, part.content);
    auto token = req.files.find("token");
    r.Authorized = token != req.files.end() && token->second.content == s->ChatToken;
    const bool ok = r.Authorized;
    record(std::move(r));
    res.status = 200;
    res.set_content(ok ? "{\"ok\":true}" : "{\"ok\":false,\"error\":\"invalid_auth\"}", "application/json");
  });
  mPort = Testing::StartLoopbackHttp(s->Server, mThread);
}

CollectorDouble::~CollectorDouble() {
  ReleaseStalls();
  Testing::StopLoopbackHttp(mState->Server, mThread);
}

std::string CollectorDouble::BaseUrl() const { return "http://127.0.0.1:" + std::to_string(mPort); }

void CollectorDouble::ScriptBulk(std::vector<int32_t> statuses) {
  std::lock_guard<std::mutex> lock(mState->Lock);
  mState->BulkScript.assign(statuses.begin(), statuses.end());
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
    for (const Request& r : mState->Journal) n += r.Path == path ? 1 : 0;
    return n >= count;
  });
}

}  // namespace Testing::Services
