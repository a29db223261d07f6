/*
 * Puts a filter in front of the asset host that journals each request and may replace, hold back
 * or damage the answer by a script for its exact path. Stall and Status answer without reaching
 * the host, while CutBody halves what the host returned. One lock guards scripts, journal and the
 * release flag, between the test and the requests being served. Destruction releases held requests
 * before it stops the host.
 */
#include "testing/app/AssetHostDouble.h"

#include <chrono>

#include "testing/app/HttpFaults.h"

namespace Testing::App {

struct AssetHostDouble::State {
  mutable std::mutex Lock;
  std::condition_variable Released;
  bool ReleaseAll = false;
  bool KeepBodies = false;
  std::map<std::string, Script> Scripts;
  // Bodies are kept apart from the scripts; a Status script without one here answers with a fixed
  // plain text.
  std::map<std::string, std::string> ScriptBodies;
  std::vector<Request> Journal;
};

AssetHostDouble::AssetHostDouble() : mState(std::make_unique<State>()) {
  State* s = mState.get();
  mHost.Host().SetFilter([s](const httplib::Request& req, httplib::Response& res,
                             const Servers::Http::HttpHost::Handler& next) {
    std::optional<Script> script;
    std::optional<std::string> scriptBody;
    {
      std::lock_guard<std::mutex> lock(s->Lock);
      Request r;
      r.Method = req.method;
      r.Path = req.path;
      r.Query = QueryText(req);
      r.ContentType = req.get_header_value("Content-Type");
      r.BodySize = req.body.size();
      // The size is recorded for each request, the body just while KeepBodies is on.
      if (s->KeepBodies) r.Body = req.body;
      s->Journal.push_back(std::move(r));
      auto sc = s->Scripts.find(req.path);
      if (sc != s->Scripts.end() && sc->second.Times != 0) {
        script = sc->second;
        if (sc->second.Times > 0) --sc->second.Times;
        if (auto b = s->ScriptBodies.find(req.path); b != s->ScriptBodies.end()) scriptBody = b->second;
      }
    }
    if (script && script->Kind == Fault::Stall) {
      std::unique_lock<std::mutex> lock(s->Lock);
      // Bounded, so a test that forgets to release still ends.
      s->Released.wait_for(lock, std::chrono::seconds(20), [s] { return s->ReleaseAll; });
      res.status = 504;
      return;
    }
    if (script && script->Kind == Fault::Status) {
      res.status = script->Status;
      if (scriptBody) {
        res.set_content(*scriptBody, "application/json");
      } else {
        res.set_content("scripted status", "text/plain");
      }
      return;
    }
    next(req, res);
    // Error answers, such as a 404, keep their whole body.
    if (script && script->Kind == Fault::CutBody && res.status == 200) CutBodyInHalf(res);
  });
  mHost.Start();
}

AssetHostDouble::~AssetHostDouble() {
  // A request still held would otherwise sit out its 20 seconds.
  ReleaseStalls();
  mHost.Stop();
}

void AssetHostDouble::SetScript(const std::string& path, Script script) {
  std::lock_guard<std::mutex> lock(mState->Lock);
  mState->Scripts[path] = script;
  // Without this, a body set earlier for the path would be sent with the new script.
  mState->ScriptBodies.erase(path);
}

void AssetHostDouble::SetScript(const std::string& path, Script script, std::string jsonBody) {
  std::lock_guard<std::mutex> lock(mState->Lock);
  mState->Scripts[path] = script;
  mState->ScriptBodies[path] = std::move(jsonBody);
}

void AssetHostDouble::ClearScripts() {
  std::lock_guard<std::mutex> lock(mState->Lock);
  mState->Scripts.clear();
  mState->ScriptBodies.clear();
}

void AssetHostDouble::KeepBodies(bool keep) {
  std::lock_guard<std::mutex> lock(mState->Lock);
  mState->KeepBodies = keep;
}

void AssetHostDouble::ReleaseStalls() {
  {
    std::lock_guard<std::mutex> lock(mState->Lock);
    // Nothing sets the flag back, so later Stall scripts on this object answer 504 at once.
    mState->ReleaseAll = true;
  }
  mState->Released.notify_all();
}

std::vector<AssetHostDouble::Request> AssetHostDouble::Journal() const {
  std::lock_guard<std::mutex> lock(mState->Lock);
  return mState->Journal;
}

int32_t AssetHostDouble::Count(const std::string& path) const {
  std::lock_guard<std::mutex> lock(mState->Lock);
  int32_t n = 0;
  for (const Request& r : mState->Journal) n += r.Path == path ? 1 : 0;
  return n;
}

void AssetHostDouble::ClearJournal() {
  std::lock_guard<std::mutex> lock(mState->Lock);
  mState->Journal.clear();
}

}  // namespace Testing::App
