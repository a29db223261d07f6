#pragma once

// A relay server of one relay battle for tests: the product relay
// (servers/relay) with one battle, on 127.0.0.1 at a port the system picks
// ("tcp|127.0.0.1:{port}", "rudp3|127.0.0.1:{port}/30" or any chain the
// relay takes), with a tap in front of it that journals what the battle
// does and carries out the test's faults.
//
// Scripts change what it sends at the battle's three points (misordered
// phases, repeated FinishBattle, a failed battle); holding, relabelling and
// forging streams and dropping connections are calls a test makes at any
// time. Session keys are credentials: the journal, the logs and stop
// reasons never show them.

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/buffer/MemoryBuffer.h"
#include "net/protocol/RelayModels.h"
#include "servers/relay/RelayServer.h"
#include "testing/net/protocol/ProtocolTestServer.h"

namespace ProtocolTesting {

using Servers::Relay::FailBattleReason;
using Servers::Relay::RelayParticipant;
using Servers::Relay::RelayPhase;
using Servers::Relay::RelayScript;
using Servers::Relay::ToString;
using Shared::Battle::Common::PlayerRole;

class RelayDouble final : private Servers::Relay::IRelayTap {
 public:
  // Listening once Start succeeds.
  RelayDouble(std::string clientAddressTemplate, std::vector<RelayParticipant> participants, RelayScript script = {});
  // Stops the server and joins its threads.
  ~RelayDouble() override;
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
               std::chrono::milliseconds timeout = std::chrono::duration_cast<std::chrono::milliseconds>(PROTOCOL_WAIT));
  // Bounded wait for a journal line.
  bool WaitForLine(const std::string& line);

 private:
  void Note(const std::string& line) override;
  bool TakeFrame(size_t peer, Shared::Buffer::IMemoryBufferHolder* frame) override;

  // In the relay's work.
  struct Fault {
    bool Held = false;
    std::deque<Shared::Buffer::IMemoryBufferHolder*> HeldFrames;
    std::optional<uint8_t> Label;
  };
  std::map<size_t, Fault> mFaults;
  Servers::Relay::BattleId mBattle = 0;

  std::mutex mJournalLock;
  std::vector<std::string> mJournal;

  // Last: stopped first, so no thread reaches the tap once it goes.
  std::unique_ptr<Servers::Relay::RelayServer> mRelay;
};

}  // namespace ProtocolTesting
