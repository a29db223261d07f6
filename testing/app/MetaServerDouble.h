#pragma once

// The meta server of the offline servers (servers/meta/), without the
// game's rules, with what tests add in front of it: replies scripted per
// declaration (a built answer, a failure text, no answer at all, or an
// answer held until released), another protocol hash, a dropped
// connection, a cut frame, and a journal of what it saw that names keys by
// their issue number, never by their text. Every request it is not
// scripted for gets the declaration's plain reply (or, in front of a
// service with the game's rules, the rules' answer).

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "client/app/network/MetaYalProtocol.h"
#include "servers/meta/MetaService.h"
#include "testing/net/protocol/ProtocolTestServer.h"

namespace Testing::App {

// The replies scripted per declaration and the journal of what a meta
// service saw: the tap in front of any meta service of the offline
// servers (the double's own, or the one a whole run of the client starts).
class MetaScripts : public Servers::Meta::IMetaTap {
 public:
  enum class ReplyKind { Answer, Failure, None, Held };

  MetaScripts() = default;
  ~MetaScripts() override;
  MetaScripts(const MetaScripts&) = delete;
  MetaScripts& operator=(const MetaScripts&) = delete;

  // Becomes `service`'s tap; the service must go before this does.
  void Attach(Servers::Meta::MetaService& service);

  // --- scripts (before or while sessions run) ---
  // The answer of a declaration, built for each request.
  template <class TResponse>
  void ScriptAnswer(const std::string& declaration, std::function<std::unique_ptr<TResponse>()> build) {
    Script script;
    script.Kind = ReplyKind::Answer;
    script.Build = [build = std::move(build)]() -> std::unique_ptr<Serializer::IDataStruct> { return build(); };
    SetScript(declaration, std::move(script));
  }
  void ScriptFailure(const std::string& declaration, std::string text);
  // Requests of the declaration are taken and never answered.
  void ScriptNone(const std::string& declaration);
  // Requests are kept until ReleaseHeld answers them (by the script then
  // in force, a held script answering with the default).
  void ScriptHeld(const std::string& declaration);
  void ClearScript(const std::string& declaration);
  // Answers the held requests of a declaration; their count.
  size_t ReleaseHeld(const std::string& declaration);
  size_t HeldCount(const std::string& declaration) const;

  // --- what the service saw ---
  std::vector<std::string> Journal() const;
  // The last client info each session sent, in arrival order.
  std::vector<Shared::ArvMeta::PlayerData::UpdatePlayerClientInfoRequest> ClientInfos() const;
  // The stage ids of the TutorialCompleted messages, in arrival order.
  std::vector<int16_t> TutorialStages() const;
  // The match-maker requests (BattleRequest messages), in arrival order.
  struct FindBattle {
    int16_t HeroItemDescId = 0;
    std::string MissionId;
    int32_t BotsCount = 0;
    bool StartBattle = false;
    bool Coop = false;
    int32_t Power = 0;
    bool operator==(const FindBattle&) const = default;
  };
  std::vector<FindBattle> FindBattles() const;
  // Every request model taken, by declaration name, in arrival order,
  // written again with the protocol's factory.
  std::vector<std::pair<std::string, std::vector<uint8_t>>> Requests() const;
  // How many requests of declaration `declaration` arrived.
  size_t RequestCount(const std::string& declaration) const;
  // How many requests whose declaration name holds `part` arrived.
  size_t RequestsNaming(const std::string& part) const;
  // The attached service's changes.
  ProtocolTesting::Signal& Changes() { return *mChanges; }

 private:
  struct Script {
    ReplyKind Kind = ReplyKind::Answer;
    std::function<std::unique_ptr<Serializer::IDataStruct>()> Build;
    std::string Failure;
  };
  void SetScript(const std::string& declaration, Script script);

  // --- IMetaTap ---
  void Note(const std::string& line) override;
  void Request(const std::string& declaration, std::vector<uint8_t> bytes) override;
  void Message(const std::string& declaration, const Serializer::IDataStruct& message) override;
  Servers::Meta::TapReply ReplyFor(const std::string& declaration) override;
  void Hold(const std::string& declaration, std::function<void()> answer) override;

  std::shared_ptr<ProtocolTesting::Signal> mChanges = std::make_shared<ProtocolTesting::Signal>();
  mutable std::mutex mLock;
  std::map<std::string, Script> mScripts;
  std::map<std::string, std::vector<std::function<void()>>> mHeld;
  std::vector<std::string> mJournal;
  std::vector<std::pair<std::string, std::vector<uint8_t>>> mRequests;
  std::vector<Shared::ArvMeta::PlayerData::UpdatePlayerClientInfoRequest> mClientInfos;
  std::vector<int16_t> mTutorialStages;
  std::vector<FindBattle> mFindBattles;
};

// A meta service of its own with the scripts in front, on a port the
// system picks, and the faults a test may play on its sessions.
class MetaServerDouble final : public MetaScripts {
 public:
  struct Options {
    // "tcp", "tls|tcp" (the loopback identity of the TLS layer) or
    // "zip|reconnectable|30:tcp" in front of "|127.0.0.1:{port}".
    std::string Chain = "tcp";
    // The server's model table gives another protocol hash.
    bool OtherHash = false;
  };

  explicit MetaServerDouble(Options options);
  MetaServerDouble() : MetaServerDouble(Options{}) {}
  ~MetaServerDouble() override;

  bool Start();
  void Stop();
  std::string ClientAddress() const { return mService->ClientAddress(); }
  Servers::Meta::MetaService& Service() { return *mService; }

  // A new key the double admits.
  std::string IssueKey() { return mService->IssueKey(0); }

  // --- sessions ---
  size_t SessionCount() const { return mService->SessionCount(); }
  // Waits until session `index` is connected; false at the deadline.
  bool WaitConnected(size_t index = 0) { return mService->WaitConnected(index); }
  // Runs `send` on the session's declaration set (the server end).
  bool WithSession(size_t index, const std::function<void(MetaYalProtocol&)>& send) {
    return mService->WithSession(index, send);
  }
  // The player has entered (OnEnterPlayer).
  bool EnterPlayer(size_t index = 0) { return mService->EnterPlayer(index); }
  // The entries in `parts` parts (part numbers 0..parts-1, the last one
  // MaxPartNum); parts beyond the entries go out empty.
  bool PushItems(size_t index, std::vector<std::unique_ptr<Shared::ArvMeta::Items::ItemUpdateContainer>> entries,
                 uint8_t parts) {
    return mService->PushItems(index, std::move(entries), parts);
  }
  bool PushPart(size_t index, Shared::ArvMeta::Items::ItemsUpdate& part) { return mService->PushPart(index, part); }
  bool CloseConnection(size_t index, Shared::Protocol::CloseConnectionReason reason, const std::string& text) {
    return mService->CloseConnection(index, reason, text);
  }
  // The session's connection goes without a goodbye.
  bool DropConnection(size_t index);
  // An item update whose model bytes end early.
  bool SendCutFrame(size_t index);
  size_t RefusedConnections() const { return mService->RefusedConnections(); }
  // A model written with the model table of session `index`, as the
  // recorded requests are (typed records get the protocol's type indexes).
  std::vector<uint8_t> WriteAsRequests(Serializer::IDataStruct& model, size_t index = 0) const;

 private:
  std::unique_ptr<NewProtocol::ModelsHashDB> mOtherTable;
  // Last: its sessions call the scripts.
  std::unique_ptr<Servers::Meta::MetaService> mService;
};

}  // namespace Testing::App
