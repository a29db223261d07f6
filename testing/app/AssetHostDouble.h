#pragma once

// The configuration and bundles host of the offline servers
// (servers/bundles/) with what tests add in front of it: per path a script
// can answer with another status, stall (hold the answer until released or
// the client gives up), cut the body short after announcing its full
// length, or drop the connection; every request goes into a journal
// (method, path, query, body size). Bodies are not kept unless asked, so no
// secret a client sends stays in it. It starts at once, on a port the
// system picks.

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "servers/bundles/BundleHost.h"

namespace Testing::App {

class AssetHostDouble {
 public:
  enum class Fault : uint8_t { None, Status, Stall, CutBody };
  struct Script {
    Fault Kind = Fault::None;
    int32_t Status = 200;
    // Times the script applies before the path answers normally (-1: always).
    int32_t Times = -1;
  };
  struct Request {
    std::string Method;
    std::string Path;
    std::string Query;
    std::string ContentType;
    size_t BodySize = 0;
    // The JSON body's bytes are kept only for tests that check an encoding.
    std::string Body;
  };

  AssetHostDouble();
  ~AssetHostDouble();
  AssetHostDouble(const AssetHostDouble&) = delete;
  AssetHostDouble& operator=(const AssetHostDouble&) = delete;

  // "http://127.0.0.1:<port>"
  std::string BaseUrl() const { return mHost.BaseUrl(); }
  int Port() const { return mHost.Port(); }
  Servers::Bundles::BundleHost& Host() { return mHost; }

  void Put(const std::string& path, std::string body, std::string contentType = "application/octet-stream") {
    mHost.Put(path, std::move(body), std::move(contentType));
  }
  void Put(const std::string& path, const std::vector<uint8_t>& body) { mHost.Put(path, body); }
  void Remove(const std::string& path) { mHost.Remove(path); }
  void SetScript(const std::string& path, Script script);
  // The same; a Status script answers with the JSON text `jsonBody` instead
  // of the plain text "scripted status".
  void SetScript(const std::string& path, Script script, std::string jsonBody);
  void ClearScripts();
  // Keeps POST bodies in the journal (off: only their sizes).
  void KeepBodies(bool keep);
  // Lets every stalled answer go (with a 504).
  void ReleaseStalls();

  std::vector<Request> Journal() const;
  // Requests of a path (any method).
  int32_t Count(const std::string& path) const;
  void ClearJournal();

 private:
  struct State;
  std::unique_ptr<State> mState;
  Servers::Bundles::BundleHost mHost;
};

}  // namespace Testing::App
