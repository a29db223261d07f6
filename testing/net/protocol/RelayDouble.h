#pragma once

// A relay server of one relay battle for tests, on the message protocol's
// test server at 127.0.0.1 ("tcp|127.0.0.1:{port}", "rudp3|127.0.0.1:{port}/30"
// or any chain the test server takes). It admits a connection whose
// handshake data is the session key of one of the battle's participants,
// sends it that participant's PrepareToBattle, StartBattle to everyone once
// every participant still there is ready, forwards each SyncMessage
// unchanged and in order to every other connected participant as
// SyncMessageIncoming, tells the others PlayerDisconnected when a
// participant's connection stops, and sends FinishBattle once every
// participant still there has sent its BattleCompleted.
//
// Scripts change what it sends at those three points (misordered phases,
// repeated FinishBattle, a failed battle); holding, relabelling and forging
// streams and dropping connections are calls a test makes at any time.
// Session keys are credentials: the journal, the logs and stop reasons
// never show them.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/buffer/MemoryBuffer.h"
#include "net/protocol/RelayModels.h"
#include "testing/net/protocol/ProtocolTestServer.h"

namespace Shared::Meta {
class BattleResult;
}

namespace ProtocolTesting {

using BattleRelayServer::Protocol::FailBattleReason;
using Shared::Battle::Common::PlayerRole;

// What the relay sends a participant at one point of the battle.
enum class RelayPhase : uint8_t {
  Prepare,  // PrepareToBattle with the participant's description
  Start,    // StartBattle
  Finish,   // FinishBattle with the result of the first participant, in the
            // order given, that sent one (an empty result before any came)
  Fail,     // FailBattle with the script's reason
};
std::string_view ToString(RelayPhase phase);

struct RelayScript {
  // To a participant right after its connection is up.
  std::vector<RelayPhase> OnConnected{RelayPhase::Prepare};
  // To every connected participant once all still there are ready.
  std::vector<RelayPhase> OnAllReady{RelayPhase::Start};
  // To every connected participant once all still there sent a result.
  std::vector<RelayPhase> OnAllResults{RelayPhase::Finish};
  FailBattleReason FailReason = FailBattleReason::ServerError;
  // PlayerDisconnected to the others when a connection stops (before the
  // battle has been finished or failed).
  bool ReportDisconnects = true;
};

struct RelayParticipant {
  // What the participant's client sends as its handshake data.
  std::string SessionKey;
  // Its role is the participant's role.
  std::unique_ptr<Shared::Protocol::BattleDescription> Description;
};

class RelayDouble {
 public:
  // Listening once Start succeeds.
  RelayDouble(std::string clientAddressTemplate, std::vector<RelayParticipant> participants, RelayScript script = {});
  // Stops the server and joins its threads.
  ~RelayDouble();
  RelayDouble(const RelayDouble&) = delete;
  RelayDouble& operator=(const RelayDouble&) = delete;

  bool Start();
  std::string ClientAddress() const;
  const NewProtocol::ModelsHashDB* HashTable() const;

  // Calls a test makes; carried out in order with everything the relay does.
  // One phase to one participant.
  void Send(PlayerRole to, RelayPhase phase);
  // FailBattle with `reason` to every connected participant.
  void FailBattle(FailBattleReason reason);
  // The sender's frames are kept instead of forwarded until Release, which
  // forwards them in order.
  void Hold(PlayerRole sender);
  void Release(PlayerRole sender);
  // The sender's frames go out with this role byte in front instead of
  // theirs (a stream that claims to be someone else's).
  void Relabel(PlayerRole sender, uint8_t roleByte);
  // Any payload as a SyncMessageIncoming; takes the buffer's reference.
  void Forge(PlayerRole to, Shared::Buffer::IMemoryBufferHolder* payload);
  // Stops the participant's connection from the relay's side.
  void Drop(PlayerRole role);

  // What the relay did, one line each, in order: "connected [role(1;0)]",
  // "refused a connection", "PrepareToBattle -> [role(1;0)]", "ready
  // [role(1;0)]", "result [role(1;0)]", "departed [role(1;0)]",
  // "PlayerDisconnected [role(2;0)] -> [role(1;0)]", "StartBattle -> ...",
  // "FinishBattle -> ...", "FailBattle -> ...". Sync frames are counted,
  // not listed.
  std::vector<std::string> Journal();
  // Frames of the sender that reached the relay / that it sent on (one per
  // receiver).
  int32_t FramesFrom(PlayerRole sender);
  int32_t FramesForwarded(PlayerRole sender);
  // How many BattleCompleted came from the role.
  int32_t ResultsFrom(PlayerRole role);
  bool IsConnected(PlayerRole role);
  // Bounded wait for `done` (checked at every change of the relay).
  bool WaitFor(const std::function<bool()>& done,
               std::chrono::milliseconds timeout = std::chrono::duration_cast<std::chrono::milliseconds>(kProtocolWait));
  // Bounded wait for a journal line.
  bool WaitForLine(const std::string& line);

 private:
  class Session;
  class Factory;
  struct Peer;

  // Work of any thread, run one at a time in the order posted.
  void Post(std::function<void()> work);
  void Drain();

  std::shared_ptr<Session> Admit(const std::string& key);
  void OnConnected(size_t index);
  void OnReady(size_t index);
  void OnProgress(size_t index, int32_t value);
  void OnSync(size_t index, Shared::Buffer::IMemoryBufferHolder* frame);
  void OnResult(size_t index, std::shared_ptr<Shared::Meta::BattleResult> result);
  void OnStopped(size_t index);

  void SendPhase(size_t index, RelayPhase phase);
  void ForwardFrame(size_t from, Shared::Buffer::IMemoryBufferHolder* frame);
  void CheckAllReady();
  void CheckAllResults();
  std::optional<size_t> IndexOf(PlayerRole role) const;
  void Note(std::string line);

  std::vector<std::unique_ptr<Peer>> mPeers;
  RelayScript mScript;
  bool mStarted = false;
  bool mFinished = false;
  // FinishBattle or FailBattle went out.
  bool mEnded = false;

  // Admission happens on the transport's thread and answers at once.
  mutable std::mutex mAdmitLock;

  mutable std::mutex mQueueLock;
  std::deque<std::function<void()>> mQueue;
  // Held while work runs; the state below is read under it too.
  mutable std::mutex mWorkLock;
  std::atomic<std::thread::id> mWorker{};
  std::vector<std::string> mJournal;
  std::shared_ptr<Signal> mChanges = std::make_shared<Signal>();

  // Last: stopped first, so no thread reaches the relay once it goes.
  std::unique_ptr<ProtocolTestServer> mServer;
};

}  // namespace ProtocolTesting
