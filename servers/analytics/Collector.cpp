/*
 * Takes posted requests, judges whether each is admitted and keeps them in memory for whoever asks
 * about them later. The HTTP host calls Serve, which builds a Record, decides by path and passes
 * it to Keep; Keep appends it under mLock and wakes the threads blocked in WaitFor. Records, Count
 * and WaitFor read the same list under the same lock. Requests that end in 404 leave no record.
 */
#include "servers/analytics/Collector.h"

#include <chrono>

#include "core/text/Base64.h"

namespace Servers::Analytics {

// The whole header value is built once, so Serve only compares strings: the key "abc" makes
// "APIKEY YWJj".
Collector::Collector(std::string apiKey, std::string chatToken)
    : mExpectedAuthorization("APIKEY " +
                             Shared::Text::Base64::Encode(reinterpret_cast<const uint8_t*>(apiKey.data()), apiKey.size())),
      mChatToken(std::move(chatToken)),
      mHost([this](const httplib::Request& request, httplib::Response& response) { Serve(request, response); }) {}

void Collector::Serve(const httplib::Request& req, httplib::Response& res) {
  Record record;
  record.Path = req.path;
  record.Body = req.body;
  if (req.method != "POST") {
    res.status = 404;
    res.set_content("not found", "text/plain");
    return;
  }
  if (req.path == "/bulk") {
    record.Authorized = !mExpectedAuthorization.empty() && req.get_header_value("Authorization") == mExpectedAuthorization;
    // Read before the move below, since `record` must not be used after Keep has taken it. A
    // refused request is kept too, with Authorized false.
    const bool ok = record.Authorized;
    Keep(std::move(record));
    res.status = ok ? 200 : 401;
    res.set_content(ok ? "{}" : "refused", "application/json");
    return;
  }
  if (req.path == "/analytics" || req.path == "/sdk") {
    record.Authorized = true;
    Keep(std::move(record));
    res.status = 200;
    res.set_content("{}", "application/json");
    return;
  }
  if (req.path == "/files.upload") {
    // cpp-httplib keeps the form's parts by name (sorted), not as sent.
    for (const auto& [name, part] : req.files) {
      if (name != "token") record.Fields.emplace_back(name, part.content);
    }
    auto token = req.files.find("token");
    record.Authorized = !mChatToken.empty() && token != req.files.end() && token->second.content == mChatToken;
    // The raw form text could hold the token, so only the parsed fields stay.
    record.Body.clear();
    const bool ok = record.Authorized;
    Keep(std::move(record));
    // A wrong token still answers 200; the refusal is told by "ok" in the JSON body.
    res.status = 200;
    res.set_content(ok ? "{\"ok\":true}" : "{\"ok\":false,\"error\":\"invalid_auth\"}", "application/json");
    return;
  }
  res.status = 404;
  res.set_content("not found", "text/plain");
}

void Collector::Keep(Record record) {
  {
    std::lock_guard<std::mutex> lock(mLock);
    mRecords.push_back(std::move(record));
  }
  // Wakes every waiter, as they may be waiting for different paths or counts.
  mChanged.notify_all();
}

std::vector<Collector::Record> Collector::Records(const std::string& path) const {
  std::lock_guard<std::mutex> lock(mLock);
  std::vector<Record> out;
  for (const Record& r : mRecords) {
    if (r.Path == path) out.push_back(r);
  }
  return out;
}

size_t Collector::Count(const std::string& path) const { return Records(path).size(); }

bool Collector::WaitFor(const std::string& path, size_t count, double seconds) const {
  std::unique_lock<std::mutex> lock(mLock);
  // The condition is tested before the first wait, so a count already reached returns at once;
  // false means the time ran out first.
  return mChanged.wait_for(lock, std::chrono::duration<double>(seconds), [&] {
    size_t n = 0;
    for (const Record& r : mRecords) n += r.Path == path ? 1 : 0;
    return n >= count;
  });
}

}  // namespace Servers::Analytics
