#include "testing/app/AssetHostDouble.h"

#include <chrono>

#include <httplib.h>

#include "testing/LoopbackHttp.h"

namespace Testing::App {

struct AssetHostDouble::State {
  httplib::Server Server;
  mutable std::mutex Lock;
  std::condition_variable Released;
  bool ReleaseAll = false;
  bool KeepBodies = false;
  struct Content {
    std::string Body;
    std::string Type;
  };
  std::map<std::string, Content> Files;
  std::map<std::string, Script> Scripts;
  std::map<std::string, std::string> ScriptBodies;
  std::vector<Request> Journal;
};

AssetHostDouble::AssetHostDouble() : mState(std::make_unique<State>()) {
  State* s = mState.get();
  auto handle = [s](const httplib::Request& req, httplib::Response& res) {
    std::optional<Script> script;
    std::optional<std::string> scriptBody;
    std::optional<State::Content> content;
    {
      std::lock_guard<std::mutex> lock(s->Lock);
      Request r;
      r.Method = req.method;
      r.Path = req.path;
      std::string query;
      for (const auto& [k, v] : req.params) {
        if (!query.empty()) query += '&';
        query += k + "=" + v;
      }
      r.Query = query;
      r.ContentType = req.get_header_value("Content-Type");
      r.BodySize = req.body.size();
      if (s->KeepBodies) r.Body = req.body;
      s->Journal.push_back(std::move(r));
      auto sc = s->Scripts.find(req.path);
      if (sc != s->Scripts.end() && sc->second.Times != 0) {
        script = sc->second;
        if (sc->second.Times > 0) --sc->second.Times;
        if (auto b = s->ScriptBodies.find(req.path); b != s->ScriptBodies.end()) scriptBody = b->second;
      }
      auto f = s->Files.find(req.path);
      if (f != s->Files.end()) content = f->second;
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
    if (!content) {
      res.status = 404;
      res.set_content("not found", "text/plain");
      return;
    }
    if (script && script->Kind == Fault::CutBody) {
      auto body = std::make_shared<std::string>(content->Body);
      res.set_content_provider(body->size(), content->Type, [body](size_t offset, size_t, httplib::DataSink& sink) {
        const size_t half = body->size() / 2;
        if (offset < half) sink.write(body->data() + offset, half - offset);
        // Ends the connection with the rest of the announced length missing.
        return offset < half;
      });
      return;
    }
    res.status = 200;
    res.set_content(content->Body, content->Type);
  };
  s->Server.Get(".*", handle);
  s->Server.Post(".*", handle);
  mPort = Testing::StartLoopbackHttp(s->Server, mThread);
}

AssetHostDouble::~AssetHostDouble() {
  ReleaseStalls();
  Testing::StopLoopbackHttp(mState->Server, mThread);
}

std::string AssetHostDouble::BaseUrl() const { return "http://127.0.0.1:" + std::to_string(mPort); }

void AssetHostDouble::Put(const std::string& path, std::string body, std::string contentType) {
  std::lock_guard<std::mutex> lock(mState->Lock);
  mState->Files[path] = State::Content{std::move(body), std::move(contentType)};
}

void AssetHostDouble::Put(const std::string& path, const std::vector<uint8_t>& body) {
  Put(path, std::string(body.begin(), body.end()));
}

void AssetHostDouble::Remove(const std::string& path) {
  std::lock_guard<std::mutex> lock(mState->Lock);
  mState->Files.erase(path);
}

void AssetHostDouble::SetScript(const std::string& path, Script script) {
  std::lock_guard<std::mutex> lock(mState->Lock);
  mState->Scripts[path] = script;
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
