#pragma once

// The meta server of the offline servers: the meta declaration set and its
// model-hash table over the message protocol on loopback (tcp, or with the
// tls, zip and reconnectable layers in front). It admits only the session keys
// it issued, each for one player; every request of the set is answered:
// by the game's rules where they have one (IMetaRules, servers/game/), else with
// the declaration's plain reply. It pushes item updates, the entry into the
// game and CloseConnection. A tap in front of the rules sees the traffic
// and may answer instead (tests script their replies and faults so).
//
// Matchmaking joins as further rules of servers/game/; the relay's battles
// as a service of servers/relay/ (issue 90).

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "client/app/network/MetaYalProtocol.h"
#include "servers/meta/MetaRules.h"
#include "servers/protocol/ChangeSignal.h"
#include "servers/protocol/ProtocolServerHost.h"

namespace Servers::Meta {

class MetaSession;

// How a request is answered when the tap decides.
struct TapReply {
  enum class Kind { Rules, Answer, Failure, None, Held };
  Kind Reply = Kind::Rules;
  // Answer: builds the reply model for each request.
  std::function<std::unique_ptr<Serializer::IDataStruct>()> Build;
  std::string Failure;
};

// What stands in front of the rules; called on the sessions' threads.
class IMetaTap {
 public:
  virtual ~IMetaTap() = default;
  virtual void Note(const std::string& line) = 0;
  // Each request as it arrived, written again with the session's factory.
  virtual void Request(const std::string& declaration, std::vector<uint8_t> bytes) = 0;
  virtual void Message(const std::string& declaration, const Serializer::IDataStruct& message) = 0;
  virtual TapReply ReplyFor(const std::string& declaration) = 0;
  // A Held reply: `answer` answers the request by the reply then in force.
  virtual void Hold(const std::string& declaration, std::function<void()> answer) = 0;
};

class MetaService {
 public:
  struct SessionArgs {
    int32_t KeyNumber = 0;
    int64_t PlayerId = 0;
  };
  using SessionMaker = std::function<std::shared_ptr<MetaSession>(MetaService& service, const SessionArgs& args)>;

  struct Options {
    // "tcp", "tls|tcp" or "zip|reconnectable|30:tcp" in front of "|127.0.0.1:{port}".
    std::string Chain = "tcp";
    // The address it listens on.
    std::string Host = "127.0.0.1";
    // The certificate and key a chain with "tls" serves.
    std::shared_ptr<const Transport::Transports::Tls::TlsServerIdentity> Identity;
    // The model-hash table the server checks clients against; the meta
    // declaration set's own when none.
    const NewProtocol::IModelsHashDB* Table = nullptr;
    // The sessions' class; MetaSession when none.
    SessionMaker MakeSession;
  };

  // `rules` (not owned, may be null) outlive the service.
  explicit MetaService(Options options, IMetaRules* rules = nullptr);
  MetaService() : MetaService(Options{}) {}
  ~MetaService();
  MetaService(const MetaService&) = delete;
  MetaService& operator=(const MetaService&) = delete;

  // 0: any free port; one in use moves to another (AskedPortTaken).
  bool Start(int32_t port = 0);
  void Stop();
  std::string ClientAddress() const;
  int32_t Port() const;
  bool AskedPortTaken() const;

  // A new random key the service admits, for `playerId`.
  std::string IssueKey(int64_t playerId);
  // Installs the tap (not owned; null removes it) before sessions run.
  void SetTap(IMetaTap* tap) { mTap.store(tap); }

  // --- sessions ---
  size_t SessionCount() const;
  std::shared_ptr<MetaSession> SessionAt(size_t index) const;
  // Waits until session `index` is connected; false at the deadline.
  bool WaitConnected(size_t index = 0);
  // Runs `send` on the session's declaration set (the server end).
  bool WithSession(size_t index, const std::function<void(MetaYalProtocol&)>& send);
  bool EnterPlayer(size_t index = 0);
  // The entries in `parts` parts (part numbers 0..parts-1, the last one
  // MaxPartNum); parts beyond the entries go out empty.
  bool PushItems(size_t index, std::vector<std::unique_ptr<Shared::ArvMeta::Items::ItemUpdateContainer>> entries,
                 uint8_t parts);
  bool PushPart(size_t index, Shared::ArvMeta::Items::ItemsUpdate& part);
  bool CloseConnection(size_t index, Shared::Protocol::CloseConnectionReason reason, const std::string& text);
  size_t RefusedConnections() const;
  Protocol::ChangeSignal& Changes() { return *mChanges; }
  std::shared_ptr<Protocol::ChangeSignal> SharedChanges() const { return mChanges; }

  // --- for the sessions ---
  IMetaRules* Rules() const { return mRules; }
  IMetaTap* Tap() const { return mTap.load(); }
  void Note(const std::string& line);
  std::shared_ptr<MetaSession> Admit(const Shared::ByteArraySegment& ackData);

 private:
  struct Key {
    int32_t Number = 0;
    int64_t PlayerId = 0;
  };

  Options mOptions;
  IMetaRules* mRules;
  std::atomic<IMetaTap*> mTap{nullptr};
  std::shared_ptr<Protocol::ChangeSignal> mChanges = std::make_shared<Protocol::ChangeSignal>();
  mutable std::mutex mLock;
  std::map<std::string, Key> mKeys;
  int32_t mIssued = 0;
  std::vector<std::weak_ptr<MetaSession>> mSessions;
  size_t mRefused = 0;
  std::unique_ptr<Protocol::ProtocolServerHost> mHost;
};

}  // namespace Servers::Meta
