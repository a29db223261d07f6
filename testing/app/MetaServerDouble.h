#pragma once

// The meta server double: the real meta declaration set and model-hash
// table on the message protocol's test server, at 127.0.0.1 on a port the
// OS picks, over "tcp" or "zip|reconnectable|30:tcp". It admits only the
// session keys it issued and answers every request of the set: with a
// default answer, or as a test scripts it per declaration (a built answer,
// a failure text, no answer at all, or an answer held until released). It
// pushes multi-part item updates, notifications and CloseConnection, and
// plays faults: another protocol hash, a dropped connection, a cut frame.
// Its journal names keys by their issue number, never by their text.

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
#include "testing/net/protocol/ProtocolTestServer.h"

namespace Testing::App {

class MetaDoubleSession;

class MetaServerDouble {
 public:
  struct Options {
    // "tcp" or "zip|reconnectable|30:tcp" in front of "|127.0.0.1:{port}".
    std::string Chain = "tcp";
    // The server's model table gives another protocol hash.
    bool OtherHash = false;
  };

  enum class ReplyKind { Answer, Failure, None, Held };

  explicit MetaServerDouble(Options options);
  MetaServerDouble() : MetaServerDouble(Options{}) {}
  ~MetaServerDouble();
  MetaServerDouble(const MetaServerDouble&) = delete;
  MetaServerDouble& operator=(const MetaServerDouble&) = delete;

  bool Start();
  void Stop();
  std::string ClientAddress() const;

  // A new key the double admits.
  std::string IssueKey();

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

  // --- sessions ---
  size_t SessionCount() const;
  // Waits until session `index` is connected; false at the deadline.
  bool WaitConnected(size_t index = 0);
  // Runs `send` on the session's declaration set (the server end).
  bool WithSession(size_t index, const std::function<void(MetaYalProtocol&)>& send);
  // The player has entered (OnEnterPlayer).
  bool EnterPlayer(size_t index = 0);
  // The entries in `parts` parts (part numbers 0..parts-1, the last one
  // MaxPartNum); parts beyond the entries go out empty.
  bool PushItems(size_t index, std::vector<std::unique_ptr<Shared::ArvMeta::Items::ItemUpdateContainer>> entries,
                 uint8_t parts);
  bool PushPart(size_t index, Shared::ArvMeta::Items::ItemsUpdate& part);
  bool CloseConnection(size_t index, Shared::Protocol::CloseConnectionReason reason, const std::string& text);
  // The session's connection goes without a goodbye.
  bool DropConnection(size_t index);
  // An item update whose model bytes end early.
  bool SendCutFrame(size_t index);

  // --- what the double saw ---
  std::vector<std::string> Journal() const;
  // The last client info each session sent, in arrival order.
  std::vector<Shared::ArvMeta::PlayerData::UpdatePlayerClientInfoRequest> ClientInfos() const;
  size_t RefusedConnections() const;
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
  // A model written with the model table of session `index`, as the
  // recorded requests are (typed records get the protocol's type indexes).
  std::vector<uint8_t> WriteAsRequests(Serializer::IDataStruct& model, size_t index = 0) const;
  ProtocolTesting::Signal& Changes() { return *mChanges; }

  // For the sessions.
  struct Script {
    ReplyKind Kind = ReplyKind::Answer;
    std::function<std::unique_ptr<Serializer::IDataStruct>()> Build;
    std::string Failure;
  };
  Script ScriptOf(const std::string& declaration) const;
  void Note(const std::string& line);
  void RecordRequest(const std::string& declaration, std::vector<uint8_t> bytes);
  void RecordTutorialStage(int16_t stageId);
  void RecordFindBattle(FindBattle request);
  void Hold(const std::string& declaration, std::function<void()> answer);
  void RecordClientInfo(const Shared::ArvMeta::PlayerData::UpdatePlayerClientInfoRequest& info);
  std::shared_ptr<MetaDoubleSession> Admit(const Shared::ByteArraySegment& ackData);

 private:
  void SetScript(const std::string& declaration, Script script);
  std::shared_ptr<MetaDoubleSession> SessionAt(size_t index) const;

  Options mOptions;
  std::unique_ptr<NewProtocol::ModelsHashDB> mOtherTable;
  std::shared_ptr<ProtocolTesting::Signal> mChanges = std::make_shared<ProtocolTesting::Signal>();
  mutable std::mutex mLock;
  std::map<std::string, int32_t> mKeys;
  std::map<std::string, Script> mScripts;
  std::map<std::string, std::vector<std::function<void()>>> mHeld;
  std::vector<std::string> mJournal;
  std::vector<std::pair<std::string, std::vector<uint8_t>>> mRequests;
  std::vector<Shared::ArvMeta::PlayerData::UpdatePlayerClientInfoRequest> mClientInfos;
  std::vector<int16_t> mTutorialStages;
  std::vector<FindBattle> mFindBattles;
  std::vector<std::weak_ptr<MetaDoubleSession>> mSessions;
  size_t mRefused = 0;
  std::unique_ptr<ProtocolTesting::ProtocolTestServer> mServer;
};

}  // namespace Testing::App
