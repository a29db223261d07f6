// What the offline servers hand the client to trust: the remote
// configuration, the client configuration and the bundle index served as
// documents of the set's own key, whose public half (and the meta server's
// key pin) only the built-in configuration the set writes carries; the meta
// server reached only through the tls layer.

#include <httplib.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/MD5Helper.h"
#include "core/crypto/Signatures.h"
#include "net/transport/layers/TlsLayer.h"
#include "platform/json/Json.h"
#include "servers/OfflineServers.h"
#include "testing/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using Shared::Crypto::SignedDocument;

const std::string INDEX = R"({"ArchivesIndex":{"values":[]},"AllFiles":[]})";

fs::path BundlesFolder(const Testing::TempFolder& temp) {
  const fs::path root = temp.Root() / "bundles-server";
  fs::create_directories(root / "Archives");
  std::ofstream(root / "Archives" / "ArchivesFileInfoIndex.json", std::ios::binary) << INDEX;
  std::ofstream(root / "Archives" / "ArchivesFileInfoIndex.json.hash", std::ios::binary)
      << Shared::MD5Helper::GetMd5Hash(std::string_view(INDEX));
  std::ofstream(root / "Archives" / "Other.zip", std::ios::binary) << "zip bytes";
  return root;
}

std::string Get(Servers::OfflineServers& servers, const std::string& path) {
  httplib::Client client("127.0.0.1", servers.BundlesHost().Port());
  const httplib::Result answer = client.Get(path);
  if (!answer || answer->status != 200) {
    ADD_FAILURE() << path << " is not served";
    return {};
  }
  return answer->body;
}

struct Started {
  Testing::TempFolder temp;
  Servers::OfflineServers servers;
  explicit Started(bool offline) {
    Servers::OfflineServersOptions options;
    options.BundlesFolder = BundlesFolder(temp);
    options.ContentFolder = CLIENT_CONTENT_DIR;
    options.Offline = offline;
    options.Ports = Servers::OfflineServerPorts{0, 0, 0, 0};
    std::string error;
    EXPECT_TRUE(servers.Start(options, error)) << error;
  }
};

TEST(OfflineServersTrust, WhatTheHostServesIsSignedByTheKeyOnlyTheBuiltInConfigurationNames) {
  for (const bool offline : {true, false}) {
    SCOPED_TRACE(offline ? "offline" : "online");
    Started run(offline);
    const Platform::Json::Value builtIn = Platform::Json::ParseObject(run.servers.ClientConfigJson(false));
    const std::string key = builtIn.at("configPublicKey").get<std::string>();
    EXPECT_EQ(key, run.servers.PublicKeyText());
    EXPECT_FALSE(builtIn.at("allowPlainMetaConnection").get<bool>());
    EXPECT_FALSE(builtIn.at("useSystemCertificates").get<bool>());

    const auto other = Shared::Crypto::Ed25519::Generate();
    ASSERT_TRUE(other.has_value());
    const std::string otherKey = Shared::Crypto::Ed25519::KeyText(other->Public);
    std::string reason;
    const std::string remote = Get(run.servers, Servers::OfflineServers::REMOTE_CONFIG_PATH);
    EXPECT_EQ(SignedDocument::Open(remote, key, reason), run.servers.RemoteConfigJson()) << reason;
    EXPECT_FALSE(SignedDocument::Open(remote, otherKey, reason).has_value());
    // The remote text steers no trust of its own.
    EXPECT_EQ(run.servers.RemoteConfigJson().find("configPublicKey"), std::string::npos);

    const std::string index = Get(run.servers, "/Archives/ArchivesFileInfoIndex.json");
    EXPECT_EQ(SignedDocument::Open(index, key, reason), INDEX) << reason;
    // The version text follows what is served, so a kept copy is fetched again.
    EXPECT_EQ(Get(run.servers, "/Archives/ArchivesFileInfoIndex.json.hash"),
              Shared::MD5Helper::GetMd5Hash(std::string_view(index)));
    EXPECT_EQ(Get(run.servers, "/Archives/Other.zip"), "zip bytes");

    if (offline) {
      EXPECT_EQ(SignedDocument::Open(Get(run.servers, "/clientconfig"), key, reason), "{}") << reason;
    } else {
      ASSERT_NE(run.servers.MetaService(), nullptr);
      const std::string meta = run.servers.MetaService()->ClientAddress();
      EXPECT_TRUE(Transport::Transports::Tls::IsEncryptedChain(meta)) << meta;
      // The relay of this process serves tls with the same key.
      EXPECT_EQ(run.servers.RelayAddress().rfind("tls|tcp|", 0), 0u) << run.servers.RelayAddress();
      // Only a developers' build takes a plain connection.
      EXPECT_TRUE(Platform::Json::ParseObject(run.servers.ClientConfigJson(true)).at("allowPlainMetaConnection").get<bool>());
      std::vector<Transport::Transports::Tls::PublicKeyPin> pins;
      EXPECT_TRUE(Transport::Transports::Tls::ParsePins(builtIn.at("tlsPinnedKeys").get<std::string>(), pins, reason));
      EXPECT_EQ(pins.size(), 1u);
    }
  }
}

TEST(OfflineServersTrust, EachStartMakesItsOwnKeys) {
  Started first(true);
  Started second(true);
  EXPECT_NE(first.servers.PublicKeyText(), second.servers.PublicKeyText());
}

}  // namespace
