#pragma once

// The relay server of synchronous battles: on the protocol host at
// 127.0.0.1 over the chain its client address template names
// ("tcp|127.0.0.1:{port}", "rudp3|127.0.0.1:{port}/30",
// "reconnectable|30:tcp|127.0.0.1:{port}" ...), it holds any number of
// battles, each a set of participants known by their session keys. It
// admits a connection whose handshake data is the key of a participant not
// connected at that moment (a participant whose connection stopped comes
// back with its key while its battle lasts; any other key gets the
// handshake answer UNKNOWN_SESSION_KEY_ANSWER and the connection goes again),
// sends it that participant's
// PrepareToBattle, StartBattle to the battle's participants once every one
// still there is ready, forwards each SyncMessage unchanged and in order to
// every other connected participant of the same battle as
// SyncMessageIncoming, tells the others PlayerDisconnected when a
// participant's connection stops (and one who comes back every departure
// the others heard, God's peer its own too: no "returned" goes out, so its
// part stays with the player who took it), and sends FinishBattle once every
// participant still there has sent its BattleCompleted; then the battle's
// result goes to whoever asked for it (the match-maker) and the battle is
// forgotten once its last participant has gone.
//
// Session keys are credentials: the logs, the notes and stop reasons never
// show them. All the relay's work runs one piece at a time, in the order it
// was posted, on whichever thread posted it; work an I/O loop's completion
// posts runs once that loop's wake-up has handled every completion ready
// with it, and what one run of work sends to a participant leaves
// together (one record and one write per connection where its transport
// gathers sends), at the latest every GATHERED_WORK pieces of work. Where
// the transport gathers, frames the runs of the next GATHER_WINDOW send
// join it (the frames of one battle's tick, which come in several
// wake-ups, leave in one record for each receiver); any other work sends
// what was held first.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/buffer/MemoryBuffer.h"
#include "net/protocol/RelayModels.h"
#include "servers/protocol/ChangeSignal.h"
#include "servers/protocol/ProtocolServerHost.h"

namespace Shared::Meta {
class BattleResult;
}

namespace Servers::Relay {

using BattleRelayServer::Protocol::FailBattleReason;
using Shared::Battle::Common::PlayerRole;

// What the relay sends a participant at one point of the battle.
enum class RelayPhase : uint8_t {
  Prepare,  // PrepareToBattle with the participant's description
  Start,    // StartBattle
  Finish,   // FinishBattle with the result of the first participant, in the
            // order given, that sent one (an empty result before any came)
  Fail,     // FailBattle with the battle's reason
};
std::string_view ToString(RelayPhase phase);

// The phases a battle sends at its three points; the defaults are the
// relay's own order (a tap in front may script others).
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

// The chains the offline relay serves, by the names `client --serve relay
// --transport` takes, with "{port}" in them: "tls" (tls over tcp, the
// default), "seal" (reliable datagrams over sealed udp), "rudp3" (tls
// over rudp3, whose reconnects resume the tls stream), "tcp" and "udp"
// (plain, the latter reliable datagrams over bare udp: only clients whose
// built-in configuration allows a plain connection, the developers' build,
// take them). Nullopt for any other name.
std::optional<std::string> RelayChainTemplate(std::string_view transport, const std::string& host);

struct RelayParticipant {
  // What the participant's client sends as its handshake data.
  std::string SessionKey;
  // Its role is the participant's role.
  std::unique_ptr<Shared::Protocol::BattleDescription> Description;
};

using BattleId = int32_t;

// Sees a battle's events and may take its frames (a test's fault scripts).
// Called inside the relay's work.
class IRelayTap {
 public:
  virtual ~IRelayTap() = default;
  // One line of what the battle did ("connected [role(1;0)]" ...).
  virtual void Note(const std::string& line) = 0;
  // A frame from the participant at `peer`: true when the tap keeps it
  // (it forwards or releases it itself later).
  virtual bool TakeFrame(size_t peer, Shared::Buffer::IMemoryBufferHolder* frame) = 0;
};

// The end of a battle: the result the relay finished it with, null when it
// failed or every participant left without one.
using BattleEnded = std::function<void(BattleId, std::shared_ptr<Shared::Meta::BattleResult>)>;

class RelayServer {
 public:
  // `clientAddressTemplate` holds "{port}" where the port goes; a "tls" or
  // "seal" layer in it needs `identity`.
  explicit RelayServer(std::string clientAddressTemplate,
                       std::shared_ptr<const Transport::Transports::Tls::TlsServerIdentity> identity = nullptr);
  // Stops the server and joins its threads.
  ~RelayServer();
  RelayServer(const RelayServer&) = delete;
  RelayServer& operator=(const RelayServer&) = delete;

  // Listening at `port` (0: any; one in use: another) once it returns true.
  bool Start(int32_t port = 0);
  void Stop();
  std::string ClientAddress() const;
  int32_t Port() const;
  bool AskedPortTaken() const;
  const NewProtocol::ModelsHashDB* HashTable() const;

  // A battle of these participants (each with a key no other battle has);
  // its id, or nullopt when a key is empty or already known.
  std::optional<BattleId> AddBattle(std::vector<RelayParticipant> participants, RelayScript script = {},
                                    IRelayTap* tap = nullptr, BattleEnded ended = nullptr);
  // Battles held now.
  size_t BattleCount();

  // Work run in order with everything the relay does.
  void Post(std::function<void()> work);

  // Inside the relay's work (Post): a battle's calls by participant index.
  size_t ParticipantCount(BattleId battle) const;
  std::optional<size_t> IndexOf(BattleId battle, PlayerRole role) const;
  PlayerRole RoleOf(BattleId battle, size_t peer) const;
  void SendPhase(BattleId battle, size_t peer, RelayPhase phase);
  // FailBattle with `reason` to every connected participant.
  void FailBattle(BattleId battle, FailBattleReason reason);
  // A frame of `from` to every other connected participant (takes it).
  void Forward(BattleId battle, size_t from, Shared::Buffer::IMemoryBufferHolder* frame);
  // Any payload as a SyncMessageIncoming to one participant (takes it);
  // false when it is not connected.
  bool SendIncoming(BattleId battle, size_t to, Shared::Buffer::IMemoryBufferHolder* payload);
  // Stops the participant's connection from the relay's side.
  bool Drop(BattleId battle, size_t peer);

  struct PeerFigures {
    // Frames the participant sent, copies of them forwarded to the others,
    // and frames sent to it.
    int32_t FramesIn = 0;
    int32_t FramesOut = 0;
    int32_t FramesTo = 0;
    int32_t Results = 0;
    bool Connected = false;
    // The participant's own first result; null before it sent one.
    std::shared_ptr<const Shared::Meta::BattleResult> Result;
    // Its frames in when its first result came, and to it when the battle's
    // end went to it (-1 before): its streams' counts at those messages.
    int32_t FramesInAtResult = -1;
    int32_t FramesToAtEnd = -1;
  };
  // Under the relay's lock, from any thread; a forgotten battle's stay
  // readable for the last KEPT_FIGURES battles.
  PeerFigures Figures(BattleId battle, PlayerRole role);
  static constexpr size_t KEPT_FIGURES = 256;
  // Bounded wait for `done`, checked at every change of the relay.
  bool WaitFor(const std::function<bool()>& done,
               std::chrono::milliseconds timeout = std::chrono::duration_cast<std::chrono::milliseconds>(
                   Protocol::SERVER_WAIT));

  // Lines about connections no battle admits go here ("refused a connection").
  void SetRefusedNote(std::function<void()> note) { mRefusedNote = std::move(note); }

  // Pieces of work whose sends one flush gathers at most: a participant
  // that sends much delays the others' frames by no more than this.
  static constexpr size_t GATHERED_WORK = 256;
  // How long sends a gathering transport holds wait for more runs of work.
  static constexpr std::chrono::milliseconds GATHER_WINDOW{5};
  // Another window (0: each run flushes its own); any thread.
  void SetGatherWindow(std::chrono::milliseconds window) {
    mGatherWindowMs.store(window.count(), std::memory_order_relaxed);
  }
  // How often a session's logic ticks when nothing wakes it.
  static constexpr Shared::DeltaTime SESSION_TIMER = Shared::DeltaTime(100);

 private:
  class Session;
  class Factory;
  struct Peer;
  struct Battle;
  struct DrainGuard;

  void Drain();
  // Inside work: what goes to `session` waits for the flush of this run.
  void Gather(const std::shared_ptr<Session>& session);
  void FlushGathered();
  // At the end of a run: flushes what it gathered, or leaves it held for
  // the flusher when a transport gathers and the window is open.
  void EndRun(size_t pieces);
  void FlusherLoop();
  // The participant's session, or the refusal that tells the client its
  // key is unknown.
  std::shared_ptr<NewProtocol::AckRawServerProtocol> Admit(const std::string& key);
  Battle* Find(BattleId battle) const;
  std::shared_ptr<Session> ConnectionOf(const Peer& peer) const;

  void OnConnected(BattleId battle, size_t index, uint64_t generation);
  void OnReady(BattleId battle, size_t index, uint64_t generation);
  void OnProgress(BattleId battle, size_t index, uint64_t generation, int32_t value);
  void OnSync(BattleId battle, size_t index, uint64_t generation, Shared::Buffer::IMemoryBufferHolder* frame);
  void OnResult(BattleId battle, size_t index, uint64_t generation, std::shared_ptr<Shared::Meta::BattleResult> result);
  void OnStopped(BattleId battle, size_t index, uint64_t generation);

  // To a participant back in a running battle: every departure the others
  // were told (its own only when it is God's).
  void TellDepartures(Battle& battle, size_t index);
  void CheckAllReady(Battle& battle);
  void CheckAllResults(Battle& battle);
  void CheckGone(BattleId id);
  static PeerFigures FiguresOf(const Peer& peer);
  void Note(Battle& battle, std::string line);

  std::string mTemplate;
  std::map<BattleId, std::unique_ptr<Battle>> mBattles;
  // Key -> battle and participant index; under the admission lock.
  std::map<std::string, std::pair<BattleId, size_t>> mKeys;
  // From a random start: a restarted relay's battles are never taken for
  // an earlier run's by whoever still holds those numbers (the
  // match-maker's books, a peer's lines).
  BattleId mNextBattle;
  // The figures of forgotten battles; under the admission lock.
  std::map<BattleId, std::vector<std::pair<PlayerRole, PeerFigures>>> mEndedFigures;
  std::function<void()> mRefusedNote;

  // Admission happens on the transport's thread and answers at once; it
  // also guards the battles' table and each participant's connection.
  mutable std::mutex mAdmitLock;

  // A piece of work: a call, or a participant's frame (the commonest by
  // far, queued without a closure of its own).
  struct Work {
    std::function<void()> Call;
    Shared::Buffer::IMemoryBufferHolder* Frame = nullptr;
    BattleId Battle = 0;
    size_t Index = 0;
    uint64_t Generation = 0;
  };
  void Queue(Work work);
  void PostFrame(BattleId battle, size_t index, uint64_t generation, Shared::Buffer::IMemoryBufferHolder* frame);
  void ForwardIn(Battle& battle, size_t from, Shared::Buffer::IMemoryBufferHolder* frame);

  mutable std::mutex mQueueLock;
  std::vector<Work> mQueue;
  // The run of work taken from the queue at once (the worker's only).
  std::vector<Work> mRunning;
  // The sessions this run of work has held (the worker's only).
  std::vector<std::shared_ptr<Session>> mGathered;
  // A frame's receivers, kept between frames (the worker's only).
  std::vector<std::pair<std::shared_ptr<Session>, Peer*>> mReceivers;
  // Pieces of work since the held sends were first held (the worker's).
  size_t mHeldPieces = 0;
  // The flusher: flushes the held sends at the window's end.
  std::mutex mFlushLock;
  std::condition_variable mFlushWake;
  bool mFlushDue = false;
  std::atomic<int64_t> mGatherWindowMs{GATHER_WINDOW.count()};
  bool mFlusherStop = false;
  std::chrono::steady_clock::time_point mFlushAt;
  std::thread mFlusher;
  // What a drain deferred to a wake-up's end reaches the relay through:
  // emptied by the destructor, so that a late one does nothing.
  std::shared_ptr<DrainGuard> mDrainGuard;
  // Held while work runs; the figures are read under it too.
  mutable std::mutex mWorkLock;
  std::atomic<std::thread::id> mWorker{};
  std::shared_ptr<Protocol::ChangeSignal> mChanges = std::make_shared<Protocol::ChangeSignal>();

  // Last: stopped first, so no thread reaches the relay once it goes.
  std::unique_ptr<Protocol::ProtocolServerHost> mHost;
};

}  // namespace Servers::Relay
