#pragma once

// How a client reaches offline servers of another process (`client --serve
// servers`): the servers write a connection file into their folder (0600
// in a 0700 folder) holding the client's built-in configuration (their
// URLs, the signing key's public half, the meta server's key pin: what the
// client trusts, as the set it starts itself hands it) and the analytics
// collector's address; `client --app --servers DIR` reads it instead of
// starting servers of its own.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace Servers {
class OfflineServers;
}

namespace ClientApp {

struct ServersConnection {
  static constexpr const char* FILE_NAME = "connect.json";

  // The built-in configuration for a player's or a developers build.
  std::function<std::string(bool developersBuild)> ClientConfigJson;
  // "http://127.0.0.1:<port>"; empty offline.
  std::string CollectorUrl;
  // The servers run in this process.
  Servers::OfflineServers* Local = nullptr;

  // The set of this process.
  static ServersConnection Of(Servers::OfflineServers& servers);
  // `folder`/FILE_NAME for the set; false with `error`.
  static bool Write(Servers::OfflineServers& servers, const std::filesystem::path& folder, std::string& error);
  // What `folder`/FILE_NAME says; nullopt with `error` when it is missing,
  // too large or not what the servers write.
  static std::optional<ServersConnection> Read(const std::filesystem::path& folder, std::string& error);
};

}  // namespace ClientApp
