#pragma once

// `client --serve relay` and `client --serve servers`: the client's offline
// servers as processes of their own, until SIGTERM or SIGINT stops them.
//
// The relay (`--serve relay --data-dir DIR [--port N] [--transport T]`)
// listens for the battles' peers at the port asked for (47704; another
// when it is taken) over tls (over tcp; the default), seal (sealed
// reliable datagrams), rudp3 (tls over it), plain tcp or plain udp, with a key made
// for the run, prints "relay: listening at <address>", and writes its
// control file DIR/relay.json (the address, the control channel's port
// and token, the certificate: 0600) for the match-maker of the servers'
// process, which takes the certificate's pin for the relay's chain and
// hands it to the clients.
//
// The servers (`--serve servers --data-dir DIR [--relay FILE]
// [--coop-players N] [--battle-seconds N]`) are the set `--app` starts, with their state kept
// in DIR/servers; with a relay's control file the match-maker forms its
// battles on that relay, else on a relay of this process. They write the
// clients' connection file DIR/connect.json, which `client --app --servers
// DIR` reads, and print "servers: ready, ...".
//
// Both print one line when they stop; the exit status is 0 after a clean
// stop, 1 when they do not start, 2 on bad arguments.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace ClientApp {

struct ServeOptions {
  // "relay" or "servers".
  std::string What;
  std::filesystem::path BuildFolder;
  std::filesystem::path DataDir;
  // The relay: its port and transport (Servers::Relay::RelayChainTemplate's
  // names: "tls", "seal", "rudp3" (tls over it), "tcp" and "udp" (plain)).
  int32_t Port = 47704;
  // The address they listen on and hand out (`--host`, an IPv4 address).
  std::string Host = "127.0.0.1";
  std::string Transport = "tls";
  // The servers: a relay of another process.
  std::optional<std::filesystem::path> RelayControl;
  int32_t CoopPlayers = 2;
  // The synchronous battles' time limit.
  int32_t BattleSeconds = 180;
  // God's peers check that every peer replays the objects they own alike.
  bool SyncCheck = false;
};

int RunServe(const ServeOptions& options);

}  // namespace ClientApp
