/*
 * Lets a client reach offline servers in two ways: straight from a set in the same process, or
 * through a JSON file that one process writes and another reads. Write and Read must agree on the
 * file's name and its keys. Either way the caller gets a function that builds the configuration
 * text for a given developers flag.
 */
#include "app/ServersConnection.h"

#include <cstdint>
#include <exception>
#include <vector>

#include "platform/files/Files.h"
#include "platform/json/Json.h"
#include "servers/OfflineServers.h"

namespace ClientApp {

namespace {

constexpr uint64_t MAX_CONNECTION_FILE = 64 * 1024;

}  // namespace

// The returned function keeps a bare pointer to the set and asks it anew at each call, so the set
// must outlive the connection and its copies.
ServersConnection ServersConnection::Of(Servers::OfflineServers& servers) {
  ServersConnection connection;
  Servers::OfflineServers* set = &servers;
  connection.ClientConfigJson = [set](bool developers) { return set->ClientConfigJson(developers); };
  if (Servers::Analytics::Collector* collector = servers.Collector()) connection.CollectorUrl = collector->BaseUrl();
  connection.Local = set;
  return connection;
}

bool ServersConnection::Write(Servers::OfflineServers& servers, const std::filesystem::path& folder,
                              std::string& error) {
  Platform::Json::OrderedValue text = Platform::Json::OrderedValue::object();
  // Parsed so that it nests as an object, which Read requires; the player's form is stored,
  // whoever reads it later.
  text["clientConfig"] = Platform::Json::OrderedValue::parse(servers.ClientConfigJson(false));
  if (Servers::Analytics::Collector* collector = servers.Collector()) text["collectorUrl"] = collector->BaseUrl();
  if (!Platform::Files::MakePrivateFolders(folder.string())) {
    error = "the folder '" + folder.string() + "' cannot be made";
    return false;
  }
  return Platform::Files::WriteFileAtomically((folder / FILE_NAME).string(),
                                              std::string_view(Platform::Json::Dump(text)), 0600, error);
}

std::optional<ServersConnection> ServersConnection::Read(const std::filesystem::path& folder, std::string& error) {
  const std::filesystem::path file = folder / FILE_NAME;
  std::vector<uint8_t> bytes;
  if (!Platform::Files::ReadFileBounded(file.string(), MAX_CONNECTION_FILE, bytes, error)) {
    // The right side is built before the assignment, so the reader's own reason survives inside
    // the longer message.
    error = "the servers' connection file '" + file.string() + "' does not read: " + error +
            " (start them with 'client --serve servers --data-dir " + folder.string() + "')";
    return std::nullopt;
  }
  ServersConnection connection;
  try {
    const Platform::Json::Value json =
        Platform::Json::ParseObject(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    const Platform::Json::Value* config = Platform::Json::ReadObject(json, "clientConfig");
    if (config == nullptr || !config->contains("bundlesURL") || !config->contains("configPublicKey")) {
      error = "the servers' connection file '" + file.string() + "' holds no client configuration";
      return std::nullopt;
    }
    // Write leaves this key out when there is no collector; the address then stays empty and the
    // read still succeeds.
    Platform::Json::Read(json, "collectorUrl", connection.CollectorUrl);
    // The client's own build says whether it is a developers build.
    connection.ClientConfigJson = [config = *config](bool developers) {
      // Each call changes a fresh copy: asking with true, then false, yields both flags true, then
      // both false.
      Platform::Json::Value built = config;
      built["developersBuild"] = developers;
      // As the set this process starts says it: only a developers' build
      // takes a plain connection (a relay served over plain tcp).
      built["allowPlainMetaConnection"] = developers;
      return Platform::Json::Dump(built);
    };
  } catch (const std::exception& e) {
    error = "the servers' connection file '" + file.string() + "' does not read: " + e.what();
    return std::nullopt;
  }
  return connection;
}

}  // namespace ClientApp
