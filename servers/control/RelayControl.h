#pragma once

// The relay's control channel, for a relay that runs as a process of its
// own (`client --serve relay`): the match-maker of the servers' process
// adds its battles there and learns of their ends. The relay's side
// (RelayControlServer) is an HTTP service on 127.0.0.1 beside the relay,
// every call carrying the bearer token made at the relay's start; the
// match-maker's side (RemoteRelay) posts battle orders and asks for the
// ended battles every POLL_PERIOD on a thread of its own.
//
// The channel is HTTPS with the relay's own certificate, which the
// match-maker's side takes as its only anchor (the names checked too): the
// token and the battle orders' session keys never cross in the clear.
//
// Where the relay is and its token go through a control file (JSON:
// "address", "controlHost", "controlPort", "token", "certificate": the
// relay's certificate, whose key serves its encrypted chains and the
// channel), private to its owner (0600 in a 0700 folder); the token is a
// credential and shows in no log line.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "servers/control/BattleOrders.h"
#include "servers/http/HttpHost.h"
#include "servers/relay/BattleRelay.h"
#include "servers/relay/RelayServer.h"

namespace Servers::Control {

// What the match-maker needs to reach a relay of another process.
struct RelayControlPoint {
  // The peers' address ("tcp|127.0.0.1:47704").
  std::string Address;
  std::string ControlHost = "127.0.0.1";
  int32_t ControlPort = 0;
  std::string Token;
  // The relay's certificate (PEM): the channel's anchor, and the pin its
  // encrypted chains are trusted by.
  std::string Certificate;

  // The pin of the certificate's key ("sha256/..."); empty without one.
  std::string Pin() const;

  // Written whole, 0600 (its folder made 0700); false with `error`.
  bool Write(const std::filesystem::path& file, std::string& error) const;
  // The control file's point; nullopt with `error` for a file that is
  // missing, too large, not JSON, lacks a member or holds no certificate.
  static std::optional<RelayControlPoint> Read(const std::filesystem::path& file, std::string& error);
};

class RelayControlServer {
 public:
  // The relay outlives the server; the channel serves HTTPS with
  // `identity` (the relay's own), whose certificate the point carries.
  RelayControlServer(Relay::RelayServer& relay,
                     std::shared_ptr<const Transport::Transports::Tls::TlsServerIdentity> identity);
  ~RelayControlServer();
  RelayControlServer(const RelayControlServer&) = delete;
  RelayControlServer& operator=(const RelayControlServer&) = delete;

  // The address the channel listens on (127.0.0.1 unless set before Start).
  void SetListenHost(const std::string& host) { mHost.SetListenHost(host); mListenHost = host; }
  // At `port` (0 or one taken: any); false when no port binds.
  bool Start(int32_t port = 0);
  void Stop();
  RelayControlPoint Point() const;
  // Battles ordered through the channel so far.
  int32_t Ordered() const { return mOrdered.load(); }

 private:
  void Serve(const httplib::Request& request, httplib::Response& response);

  Relay::RelayServer& mRelay;
  const std::string mToken;
  const std::string mCertificate;
  std::string mListenHost = "127.0.0.1";
  std::atomic<int32_t> mOrdered{0};
  // The ends the relay reported, kept for the askers; shared so that an
  // end after the server went writes nowhere.
  struct Ends {
    std::mutex Lock;
    std::deque<EndedBattle> Kept;
    int64_t Next = 1;
  };
  std::shared_ptr<Ends> mEnds = std::make_shared<Ends>();
  Http::HttpHost mHost;
};

class RemoteRelay final : public Relay::IBattleRelay {
 public:
  static constexpr std::chrono::milliseconds POLL_PERIOD{200};

  // The poller asks for ends every `pollPeriod` while a battle waits for one.
  explicit RemoteRelay(RelayControlPoint point, std::chrono::milliseconds pollPeriod = POLL_PERIOD);
  // Stops asking; ends that did not come are not told.
  ~RemoteRelay() override;
  RemoteRelay(const RemoteRelay&) = delete;
  RemoteRelay& operator=(const RemoteRelay&) = delete;

  // One call to the relay: false with `error` when it does not answer or
  // refuses the token. Starts the poller when it answers.
  bool Connect(std::string& error);

  std::optional<Relay::BattleId> AddBattle(std::vector<Relay::RelayParticipant> participants,
                                           Relay::BattleEnded ended) override;
  std::string ClientAddress() const override { return mPoint.Address; }
  // Asks the relay for ends at once, outside the poller's period (a stop's
  // last look: the players may leave right after their battle's end);
  // false when the relay does not answer.
  bool AskForEnds();

 private:
  void Poll();
  bool AskEnded();

  const RelayControlPoint mPoint;
  const std::chrono::milliseconds mPollPeriod;
  std::mutex mLock;
  std::condition_variable mWake;
  bool mStopping = false;
  int64_t mLastSeen = 0;
  // Held across an order's call, so that its end, however early, finds it.
  std::map<Relay::BattleId, Relay::BattleEnded> mWaiting;
  std::thread mPoller;
};

}  // namespace Servers::Control
