/*
 * Admits participants by session key, passes each one's frames to the other connected peers of the
 * battle, and leads the battle through its phases to its end. The protocol callbacks change no
 * battle state themselves: they queue work, and Drain runs it on one thread at a time under
 * mWorkLock. Admission runs beside that work, so mAdmitLock guards the key and battle maps and
 * each peer's connection. Queued work names its battle, peer index and connection generation
 * instead of holding pointers, and the handlers look these up again and drop what a replaced
 * connection left behind. Frames sent during a run are held per session and go out together, at
 * the end of the run or from the flusher thread a little later. A battle is added before its peers
 * connect, and without a tap it is removed once all of them have departed.
 */
#include "servers/relay/RelayServer.h"

#include <algorithm>
#include <exception>
#include <random>

#include "core/buffer/MemoryBufferPools.h"
#include "log/Log.h"
#include "battle/common/protocol/BattleResults.h"
#include "net/models/EmptyModels.h"
#include "net/protocol/BattleYalProtocol.h"
#include "net/transport/StopReason.h"
#include "platform/net/AsyncTcp.h"

namespace Servers::Relay {

using BattleRelayServer::Protocol::BattleYalProtocol;
using BattleRelayServer::Protocol::BattleYalProtocolVersion;
using Shared::Buffer::IMemoryBufferHolder;

std::optional<std::string> RelayChainTemplate(std::string_view transport, const std::string& host) {
  if (transport == "tls") return "tls|tcp|" + host + ":{port}";
  if (transport == "seal") return "reliable|30:seal|udp|" + host + ":{port}";
  if (transport == "rudp3") return "tls|rudp3|" + host + ":{port}/30";
  if (transport == "tcp") return "tcp|" + host + ":{port}";
  if (transport == "udp") return "reliable|30:udp|" + host + ":{port}";
  return std::nullopt;
}

// SendPhase writes these names into the tap's notes. The last return covers a value outside the
// enumeration.
std::string_view ToString(RelayPhase phase) {
  switch (phase) {
    case RelayPhase::Prepare: return "PrepareToBattle";
    case RelayPhase::Start: return "StartBattle";
    case RelayPhase::Finish: return "FinishBattle";
    case RelayPhase::Fail: return "FailBattle";
  }
  return "Unknown";
}

// One participant's place in a battle. It outlives single connections: a participant who comes
// back gets the same index and the same counters.
struct RelayServer::Peer {
  PlayerRole Role;
  // May be null. SendPhase lends it to the outgoing message and puts it back, as a returning
  // participant may need it again.
  std::unique_ptr<Shared::Protocol::BattleDescription> Description;
  // Under the admission lock: the live connection and which one it is.
  std::shared_ptr<Session> Connection;
  // 0 until the first admission, then one higher with each. Once connection 2 is admitted, work
  // still queued by connection 1 no longer matches.
  uint64_t Generation = 0;
  // The rest only in the relay's work.
  bool Connected = false;
  // Not the opposite of Connected: a participant who has not arrived yet is neither, and the
  // battle waits for that one but not for a departed one.
  bool Departed = false;
  // Cleared when the connection stops, so a participant who returns before the start has to report
  // ready again.
  bool Ready = false;
  // Counts every result message of the current connection, while Result keeps the first one that
  // is not null.
  int32_t Results = 0;
  std::shared_ptr<Shared::Meta::BattleResult> Result;
  // With three connected peers, one frame from the first adds 1 to its FramesIn, 2 to its
  // FramesOut and 1 to the FramesTo of each of the others.
  int32_t FramesIn = 0;
  int32_t FramesOut = 0;
  int32_t FramesTo = 0;
  // FramesIn at the moment of the first result; -1 while there is none.
  int32_t FramesInAtResult = -1;
  // FramesTo when Finish or Fail was last sent to this peer; -1 before that.
  int32_t FramesToAtEnd = -1;
};

// Changed only by the relay's work after AddBattle has filled it. The peer list keeps its size and
// order, so an index stays good for the battle's whole life.
struct RelayServer::Battle {
  BattleId Id = 0;
  std::vector<std::unique_ptr<Peer>> Peers;
  RelayScript Script;
  // Not owned, so it must outlive the battle. A battle with a tap also stays in the map after its
  // peers have left.
  IRelayTap* Tap = nullptr;
  BattleEnded Ended;
  bool Started = false;
  // The results of all present peers are in. This differs from Over, which needs an ending phase
  // to have been sent or everyone to have left.
  bool Finished = false;
  // FinishBattle or FailBattle went out (read by the admission too).
  std::atomic<bool> Over{false};
  // Makes Ended run at most once, whether Finish, Fail or the last departure comes first.
  bool Reported = false;
  // The roles whose departure the others were told, in that order: no
  // peer hears of a return, so for every peer these stay gone.
  std::vector<PlayerRole> Departures;
};

// The relay's end of one participant's connection.
class RelayServer::Session final : public NewProtocol::AckRawServerProtocol {
 public:
  Session(RelayServer& relay, BattleId battle, size_t index, uint64_t generation)
      : mRelay(relay), mBattle(battle), mIndex(index), mGeneration(generation) {
    // The four values are copied out before posting, so the queued work never touches this
    // session, which may be destroyed by the time it runs.
    Stopped.Add([this] {
      RelayServer* server = &mRelay;
      const BattleId b = mBattle;
      const size_t i = mIndex;
      const uint64_t g = mGeneration;
      mRelay.Post([server, b, i, g] { server->OnStopped(b, i, g); });
    });
  }

  // Its protocol is always the one ConstructProtocol made (null once it
  // stopped): no run-time look-up for each frame it is sent.
  BattleYalProtocol* Declarations() const { return static_cast<BattleYalProtocol*>(GetProtocol()); }

  // The connection's sends gathered until Flush, where its transport
  // gathers them; the worker's only. The endpoint is looked up again at
  // the flush, as each send does: a connection gone meanwhile gets none.
  void Hold() {
    // Set even when the transport cannot batch, so that Gather lists the session once per run;
    // mHeld tells whether there is really something to flush.
    mGathered = true;
    if (auto* batching = dynamic_cast<Transport::Abstractions::ISendBatching*>(BaseEndPoint())) {
      batching->HoldSends();
      mHeld = true;
    }
  }
  // Held in this run of work already (whether or not its transport gathers).
  bool Gathered() const { return mGathered; }
  // Its transport holds what it was sent until Flush.
  bool Held() const { return mHeld; }
  void Flush() {
    mGathered = false;
    // The mark is cleared before the flush, and a session that held nothing returns here.
    if (!std::exchange(mHeld, false)) return;
    if (auto* batching = dynamic_cast<Transport::Abstractions::ISendBatching*>(BaseEndPoint())) batching->FlushSends();
  }

 protected:
  // The processors capture values, not the session, and hand their message to the relay's queue.
  // Battle state is therefore never read or changed on the protocol's thread.
  std::unique_ptr<NewProtocol::Protocol> ConstructProtocol() override {
    auto protocol = std::make_unique<BattleYalProtocol>();
    RelayServer* relay = &mRelay;
    const BattleId b = mBattle;
    const size_t i = mIndex;
    const uint64_t g = mGeneration;
    protocol->ReadyToStart.SetProcessor([relay, b, i, g](std::unique_ptr<Shared::ArvMeta::EmptyRequest>) {
      relay->Post([relay, b, i, g] { relay->OnReady(b, i, g); });
    });
    // The frame is handed over with the work: from here the relay has to release it or pass it on
    // exactly once.
    protocol->SyncMessage.SetProcessor([relay, b, i, g](IMemoryBufferHolder* frame) {
      relay->PostFrame(b, i, g, frame);
    });
    protocol->BattleCompleted.SetProcessor([relay, b, i, g](std::unique_ptr<Shared::Meta::BattleResult> result) {
      // Post takes a std::function, which must be copyable. A lambda holding a unique_ptr is not,
      // so the result moves into a shared_ptr first.
      std::shared_ptr<Shared::Meta::BattleResult> shared(std::move(result));
      relay->Post([relay, b, i, g, shared] { relay->OnResult(b, i, g, shared); });
    });
    protocol->PrepareToBattleProgress.SetProcessor(
        [relay, b, i, g](std::unique_ptr<BattleRelayServer::Protocol::Progress> p) {
          // A missing message counts as progress 0.
          const int32_t value = p ? p->Value : 0;
          relay->Post([relay, b, i, g, value] { relay->OnProgress(b, i, g, value); });
        });
    // Answered on the spot: a ping needs no battle state, so it does not wait behind queued work.
    protocol->Ping.SetProcessor([](auto request) { request->Response(&Shared::ArvMeta::EmptyResponse::Instance()); });
    return protocol;
  }
  // An admitted connection gets an empty answer, which sets it apart from the text a Refusal
  // sends.
  Transport::AckUtils::ByteArray GetServerAckResponse() override { return {}; }
  void OnClientConnected() override {
    RelayServer* relay = &mRelay;
    const BattleId b = mBattle;
    const size_t i = mIndex;
    const uint64_t g = mGeneration;
    mRelay.Post([relay, b, i, g] { relay->OnConnected(b, i, g); });
  }

 private:
  RelayServer& mRelay;
  const BattleId mBattle;
  const size_t mIndex;
  const uint64_t mGeneration;
  bool mHeld = false;
  bool mGathered = false;
};

// Shared with the drains deferred to the end of a wake-up, which may run after the relay is gone.
// They look at Relay under Lock and do nothing once the destructor has cleared it.
struct RelayServer::DrainGuard {
  std::mutex Lock;
  RelayServer* Relay = nullptr;
};

namespace {
// The relay whose drain the calling thread's wake-up will run at its end.
thread_local const void* tDeferredDrain = nullptr;
}  // namespace

namespace {

// The relay's answer to a handshake whose key no battle admits: the
// handshake goes through with the refusal as the relay's answer, so that
// the client can tell it from another protocol's hash, and the connection
// goes again shortly after (the client leaves at once on its own).
class Refusal final : public NewProtocol::AckRawServerProtocol {
 public:
  static constexpr int64_t LINGER_MS = 500;

 protected:
  std::unique_ptr<NewProtocol::Protocol> ConstructProtocol() override {
    auto protocol = std::make_unique<BattleYalProtocol>();
    // The one processor set here: this connection belongs to no battle, so its other messages have
    // nowhere to go.
    protocol->Ping.SetProcessor([](auto request) { request->Response(&Shared::ArvMeta::EmptyResponse::Instance()); });
    return protocol;
  }
  Transport::AckUtils::ByteArray GetServerAckResponse() override {
    const std::string_view answer = BattleRelayServer::Protocol::UNKNOWN_SESSION_KEY_ANSWER;
    return Transport::AckUtils::ByteArray(answer.begin(), answer.end());
  }
  // Starts the linger once the client is connected, so a slow handshake does not use it up.
  void OnClientConnected() override { mConnected.store(true); }
  void OnTick(Shared::DateTime now) override {
    NewProtocol::AckRawServerProtocol::OnTick(now);
    if (!mConnected.load()) return;
    // From the first tick after the answer (again should the clock step back).
    if (mSince.Ticks() == 0 || now.Ticks() < mSince.Ticks()) mSince = now;
    // With ticks 0, 300 and 600 ms after the first one, the third stops the connection.
    if (now.Ticks() - mSince.Ticks() > LINGER_MS * Shared::SystemTimeSpan::TicksPerMillisecond) {
      // Cleared first, so later ticks return early and do not stop it again.
      mConnected.store(false);
      Stop(Transport::StopReasons::TextFail::Make("relay", "the session key is unknown"));
    }
  }

 private:
  std::atomic<bool> mConnected{false};
  Shared::DateTime mSince;
};

}  // namespace

// Joins the transport to the relay: the payload of a client's handshake is read as its session
// key, and Admit decides what the client gets.
class RelayServer::Factory final : public NewProtocol::AckRawServerProtocolFactory<BattleYalProtocol> {
 public:
  Factory(const NewProtocol::IModelsHashDB* table, std::unique_ptr<Transport::Abstractions::IAckRawServer> transport,
          RelayServer& relay)
      : NewProtocol::AckRawServerProtocolFactory<BattleYalProtocol>(table, std::move(transport)), mRelay(relay) {}

 protected:
  std::shared_ptr<NewProtocol::AckRawServerProtocol> ConstructSSP(const Shared::ByteArraySegment& ackData,
                                                                  Shared::ILogger*) override {
    std::string key;
    // A missing or empty payload leaves the key empty, which Admit refuses like an unknown one.
    if (ackData.IsValid() && ackData.Count() > 0) {
      const uint8_t* bytes = ackData.Array()->data() + ackData.Offset();
      key.assign(reinterpret_cast<const char*>(bytes), static_cast<size_t>(ackData.Count()));
    }
    return mRelay.Admit(key);
  }

 private:
  RelayServer& mRelay;
};

// Battle ids count up from a random start between 1 and 2^30: a remainder of 0 gives 1, so the
// first id is never 0.
RelayServer::RelayServer(std::string clientAddressTemplate,
                         std::shared_ptr<const Transport::Transports::Tls::TlsServerIdentity> identity)
    : mTemplate(std::move(clientAddressTemplate)),
      mNextBattle(BattleId(1 + std::random_device()() % (uint32_t(1) << 30))),
      mDrainGuard(std::make_shared<DrainGuard>()) {
  mDrainGuard->Relay = this;
  BattleRelayServer::Protocol::RegisterRelayModelNames();
  // The maker captures the relay, and the host calls it at each start. The host must therefore be
  // stopped before the relay's members go.
  mHost = std::make_unique<Protocol::ProtocolServerHost>(
      mTemplate,
      [this](std::unique_ptr<Transport::Abstractions::IAckRawServer> transport) {
        return std::make_unique<Factory>(HashTable(), std::move(transport), *this);
      },
      std::move(identity));
  // The sessions have nothing to do between messages: each is woken by its
  // stop, its timer (a refusal's linger) checked a few times a second.
  mHost->WakeProtocolsByWork(SESSION_TIMER);
}

// The order matters: first no new connections, then no flusher, then no deferred drains, and only
// then the last run of work on this thread.
RelayServer::~RelayServer() {
  // Joins every thread that reaches the relay; what they posted runs here.
  Stop();
  {
    // Set under the lock, so the flusher cannot miss it between its check and its wait. From here
    // on EndRun flushes at once instead of starting a thread.
    std::lock_guard<std::mutex> guard(mFlushLock);
    mFlusherStop = true;
  }
  mFlushWake.notify_all();
  if (mFlusher.joinable()) mFlusher.join();
  {
    // Waits for a deferred drain that is running, since that one holds this lock throughout.
    std::lock_guard<std::mutex> guard(mDrainGuard->Lock);
    mDrainGuard->Relay = nullptr;
  }
  // Runs what a deferred drain would have run, now that those find no relay.
  Drain();
  // Held past the last run: the flusher is gone.
  std::lock_guard<std::mutex> work(mWorkLock);
  // Marks this thread as the worker. A flush that stops a connection posts work, and the Drain
  // behind that post must return before it tries the mutex this thread already holds.
  mWorker.store(std::this_thread::get_id());
  FlushGathered();
  mWorker.store(std::thread::id{});
}

bool RelayServer::Start(int32_t port) { return mHost->Start(port); }

void RelayServer::Stop() { mHost->Stop(); }

std::string RelayServer::ClientAddress() const { return mHost->ClientAddress(); }
int32_t RelayServer::Port() const { return mHost->Port(); }
bool RelayServer::AskedPortTaken() const { return mHost->AskedPortTaken(); }
const NewProtocol::ModelsHashDB* RelayServer::HashTable() const { return &BattleYalProtocolVersion::TypeHashes(); }

// All keys are checked before anything is stored, so a refused battle leaves no key behind and
// uses up no id.
std::optional<BattleId> RelayServer::AddBattle(std::vector<RelayParticipant> participants, RelayScript script,
                                               IRelayTap* tap, BattleEnded ended) {
  auto battle = std::make_unique<Battle>();
  battle->Script = std::move(script);
  battle->Tap = tap;
  battle->Ended = std::move(ended);
  // Held from the check to the insertion, so two callers cannot both find the same key free.
  std::lock_guard<std::mutex> guard(mAdmitLock);
  for (size_t i = 0; i < participants.size(); ++i) {
    const std::string& key = participants[i].SessionKey;
    if (key.empty() || mKeys.count(key) != 0) return std::nullopt;
    // The new keys are not in mKeys yet, so twins within the list are looked for here: "a", "b",
    // "a" is refused at the third, against the first.
    for (size_t j = 0; j < i; ++j) {
      if (participants[j].SessionKey == key) return std::nullopt;
    }
  }
  const BattleId id = mNextBattle++;
  battle->Id = id;
  for (size_t i = 0; i < participants.size(); ++i) {
    auto peer = std::make_unique<Peer>();
    // The role is read before the description is moved away. A participant without a description
    // gets InvalidRole.
    peer->Role = participants[i].Description ? participants[i].Description->Role() : PlayerRole::InvalidRole;
    peer->Description = std::move(participants[i].Description);
    // The third participant of battle 12 is stored as (12, 2), which leads Admit straight to its
    // peer.
    mKeys.emplace(std::move(participants[i].SessionKey), std::make_pair(id, i));
    battle->Peers.push_back(std::move(peer));
  }
  mBattles.emplace(id, std::move(battle));
  return id;
}

// Battles still in the map, among them tapped ones whose peers have all left.
size_t RelayServer::BattleCount() {
  std::lock_guard<std::mutex> guard(mAdmitLock);
  return mBattles.size();
}

// The work may run inside this call, on the calling thread. Callers must not hold mAdmitLock,
// which the handlers take themselves.
void RelayServer::Post(std::function<void()> work) {
  Work item;
  item.Call = std::move(work);
  Queue(std::move(item));
}

// Takes over the frame, which must not be null: Drain tells a frame from a call by that pointer.
void RelayServer::PostFrame(BattleId battle, size_t index, uint64_t generation, IMemoryBufferHolder* frame) {
  Work item;
  item.Frame = frame;
  item.Battle = battle;
  item.Index = index;
  item.Generation = generation;
  Queue(std::move(item));
}

void RelayServer::Queue(Work work) {
  {
    std::lock_guard<std::mutex> guard(mQueueLock);
    mQueue.push_back(std::move(work));
  }
  // On an I/O loop's thread the work waits for the end of its wake-up,
  // where the frames of every arrival of the wake-up go out together.
  if (tDeferredDrain == this) return;
  // A thread can have one relay's drain deferred at a time; work for a second relay in the same
  // wake-up is drained directly.
  if (tDeferredDrain == nullptr) {
    const bool deferred = Platform::Net::WakeScope::Defer([guard = mDrainGuard] {
      // Cleared before draining. Were the mark left, a later post on this thread would return from
      // Queue with no drain to come.
      tDeferredDrain = nullptr;
      std::lock_guard<std::mutex> lock(guard->Lock);
      if (guard->Relay != nullptr) guard->Relay->Drain();
    });
    if (deferred) {
      tDeferredDrain = this;
      return;
    }
  }
  Drain();
}

// Begins to hold a session's sends at its first frame since the last flush. Frames sent outside a
// run are not held and go straight out.
void RelayServer::Gather(const std::shared_ptr<Session>& session) {
  // Only a run of work flushes what it gathered.
  if (mWorker.load() != std::this_thread::get_id()) return;
  if (session->Gathered()) return;
  session->Hold();
  mGathered.push_back(session);
}

// Sends out what the listed sessions hold. The caller has mWorkLock and is marked as the worker.
void RelayServer::FlushGathered() {
  mHeldPieces = 0;
  // Each flush may stop its connection, whose end is posted as work.
  std::vector<std::shared_ptr<Session>> held;
  // The list is taken out first, so it cannot change under the loop. The swap at the end gives its
  // storage back for the next run.
  held.swap(mGathered);
  for (const auto& session : held) session->Flush();
  held.clear();
  if (mGathered.empty()) held.swap(mGathered);
}

// Decides whether held frames go out now or wait for the flusher. `pieces` is the work done since
// the last flush by count in this run, and mHeldPieces adds it up over several short runs.
void RelayServer::EndRun(size_t pieces) {
  mHeldPieces += pieces;
  const bool holding =
      std::any_of(mGathered.begin(), mGathered.end(), [](const std::shared_ptr<Session>& s) { return s->Held(); });
  const auto window = std::chrono::milliseconds(mGatherWindowMs.load(std::memory_order_relaxed));
  // Waiting pays only while some transport holds data. Enough gathered work ends the wait early,
  // and a window of 0 or less turns it off.
  if (!holding || mHeldPieces >= GATHERED_WORK || window.count() <= 0) {
    FlushGathered();
    return;
  }
  std::unique_lock<std::mutex> guard(mFlushLock);
  if (mFlusherStop) {
    guard.unlock();
    FlushGathered();
    return;
  }
  // A flush already due keeps its time. Later runs do not push it back, so steady traffic cannot
  // delay the first held frame again and again.
  if (mFlushDue) return;
  mFlushDue = true;
  mFlushAt = std::chrono::steady_clock::now() + window;
  // The thread is started at the first need. It finds mFlushDue set when it gets the lock, so it
  // needs no notification.
  if (!mFlusher.joinable()) {
    mFlusher = std::thread([this] { FlusherLoop(); });
  } else {
    guard.unlock();
    mFlushWake.notify_one();
  }
}

// Flushes when the window set by EndRun has passed. Each turn checks the conditions anew, so a
// spurious or early wake-up does no harm.
void RelayServer::FlusherLoop() {
  std::unique_lock<std::mutex> guard(mFlushLock);
  while (!mFlusherStop) {
    if (!mFlushDue) {
      mFlushWake.wait(guard);
      continue;
    }
    if (std::chrono::steady_clock::now() < mFlushAt) {
      mFlushWake.wait_until(guard, mFlushAt);
      continue;
    }
    // Cleared before the flush, so a run that ends afterwards can ask for a flush of its own.
    mFlushDue = false;
    // EndRun takes mFlushLock while it holds mWorkLock. Keeping this lock while waiting for
    // mWorkLock would take the two in the opposite order and could deadlock.
    guard.unlock();
    {
      // Waits for the lock, where Drain only tries it: the flush is due and must not be skipped.
      std::lock_guard<std::mutex> work(mWorkLock);
      mWorker.store(std::this_thread::get_id());
      FlushGathered();
      mWorker.store(std::thread::id{});
    }
    // What the flush posted (a connection that stopped) runs now: a drain
    // that found the work lock held left it.
    Drain();
    guard.lock();
  }
}

// Any thread may call this. The one that gets the work lock runs everything queued, whoever posted
// it, and the others leave without waiting.
void RelayServer::Drain() {
  // Work posted by the work itself (a send that stops a connection) waits
  // for the loop that is running it.
  if (mWorker.load() == std::this_thread::get_id()) return;
  while (true) {
    {
      std::unique_lock<std::mutex> work(mWorkLock, std::try_to_lock);
      // Whoever holds it drains after letting go.
      if (!work.owns_lock()) return;
      mWorker.store(std::this_thread::get_id());
      size_t run = 0;
      while (true) {
        // What is queued now, taken at once; what it posts waits for the
        // next round. Both queues keep their room between runs.
        {
          std::lock_guard<std::mutex> guard(mQueueLock);
          if (mQueue.empty()) break;
          mRunning.swap(mQueue);
        }
        for (size_t at = 0; at < mRunning.size(); ++at) {
          // The reference stays good while the work runs, because new posts go to mQueue and never
          // grow mRunning.
          Work& next = mRunning[at];
          try {
            if (next.Frame != nullptr) {
              // The pointer is cleared as the frame is handed over, so the queue entry no longer
              // refers to a frame that OnSync has taken.
              OnSync(next.Battle, next.Index, next.Generation, std::exchange(next.Frame, nullptr));
            } else {
              // Anything but a frame (a phase, a departure, a test's
              // call) goes after what was held, at once.
              if (!mGathered.empty()) FlushGathered();
              next.Call();
            }
          } catch (const std::exception& e) {
            // An exception ends only its own piece of work; the pieces after it still run.
            Shared::Log::e("The relay's work failed: {0}", std::string(e.what()));
          }
          // Frees what the call captured now, not at the end of the batch.
          next.Call = nullptr;
          if (++run % GATHERED_WORK == 0) FlushGathered();
        }
        mRunning.clear();
      }
      // Only the pieces since the last flush by count: were GATHERED_WORK 32, a run of 70 would
      // flush at 32 and 64 and pass on 6.
      EndRun(run % GATHERED_WORK);
      mWorker.store(std::thread::id{});
    }
    // Sent after the work lock is released, so a waiter whose condition calls Figures can get that
    // lock.
    mChanges->Notify();
    // A thread that posted after the last look at the queue, but before the lock was released, has
    // left its work here. Without this second look it would lie until the next post.
    std::lock_guard<std::mutex> guard(mQueueLock);
    if (mQueue.empty()) return;
  }
}

// Never returns null: a key that is unknown, in use or no longer wanted gets a Refusal, so the
// client still receives an answer.
std::shared_ptr<NewProtocol::AckRawServerProtocol> RelayServer::Admit(const std::string& key) {
  std::shared_ptr<Session> session;
  {
    std::lock_guard<std::mutex> guard(mAdmitLock);
    auto known = key.empty() ? mKeys.end() : mKeys.find(key);
    if (known != mKeys.end()) {
      auto battle = mBattles.find(known->second.first);
      Peer* peer = battle != mBattles.end() ? battle->second->Peers[known->second.second].get() : nullptr;
      // One live connection per key; a stopped one may be replaced while
      // the battle lasts.
      if (peer != nullptr && !peer->Connection && (peer->Generation == 0 || !battle->second->Over.load())) {
        // Raised before the session is built, so the session carries the new number and the old
        // connection's late work is told apart.
        ++peer->Generation;
        session = std::make_shared<Session>(*this, known->second.first, known->second.second, peer->Generation);
        // Taken under the same lock as the check: of two handshakes with one key, the second finds
        // the place filled and is refused.
        peer->Connection = session;
      }
    }
  }
  // The key is never written down, whether known or not.
  if (!session) {
    Shared::Log::w("The relay refused a connection: no battle waits for its key");
    // Posted after mAdmitLock is released, so the note runs as the relay's work like any other
    // call.
    Post([this] {
      if (mRefusedNote) mRefusedNote();
    });
    return std::make_shared<Refusal>();
  }
  return session;
}

// The pointer outlives the lock only in the relay's work or under mWorkLock, because CheckGone
// erases battles as part of that work.
RelayServer::Battle* RelayServer::Find(BattleId battle) const {
  std::lock_guard<std::mutex> guard(mAdmitLock);
  auto found = mBattles.find(battle);
  return found != mBattles.end() ? found->second.get() : nullptr;
}

// The copy keeps the session alive while the caller sends, even if the peer's place is emptied
// meanwhile.
std::shared_ptr<RelayServer::Session> RelayServer::ConnectionOf(const Peer& peer) const {
  std::lock_guard<std::mutex> guard(mAdmitLock);
  return peer.Connection;
}

void RelayServer::Note(Battle& battle, std::string line) {
  if (battle.Tap != nullptr) battle.Tap->Note(line);
}

// 0 for an unknown battle, and so also for one already removed.
size_t RelayServer::ParticipantCount(BattleId battle) const {
  Battle* b = Find(battle);
  return b != nullptr ? b->Peers.size() : 0;
}

// The first peer with that role, should several share it.
std::optional<size_t> RelayServer::IndexOf(BattleId battle, PlayerRole role) const {
  Battle* b = Find(battle);
  if (b == nullptr) return std::nullopt;
  for (size_t i = 0; i < b->Peers.size(); ++i) {
    if (b->Peers[i]->Role == role) return i;
  }
  return std::nullopt;
}

PlayerRole RelayServer::RoleOf(BattleId battle, size_t peer) const {
  Battle* b = Find(battle);
  return b != nullptr && peer < b->Peers.size() ? b->Peers[peer]->Role : PlayerRole::InvalidRole;
}

void RelayServer::OnConnected(BattleId id, size_t index, uint64_t generation) {
  Battle* battle = Find(id);
  if (battle == nullptr) return;
  Peer& peer = *battle->Peers[index];
  // The connection may have stopped, or been replaced, while this work was queued.
  if (ConnectionOf(peer) == nullptr || peer.Generation != generation) return;
  // Also true for a participant whose earlier connection stopped before it was complete, since
  // OnStopped marks that as departed too.
  const bool again = peer.Departed;
  peer.Connected = true;
  peer.Departed = false;
  Shared::Log::i("Relay battle {0}: {1} {2}", id, peer.Role.ToString(), again ? "came back" : "connected");
  Note(*battle, (again ? "reconnected " : "connected ") + peer.Role.ToString());
  // Runs on a return as well, so the phases listed for a connection are sent again, ahead of the
  // Start below.
  for (RelayPhase phase : battle->Script.OnConnected) SendPhase(id, index, phase);
  // One who comes back into a running battle is told it runs, and the
  // departures the others heard meanwhile.
  if (again && battle->Started && !battle->Over) {
    SendPhase(id, index, RelayPhase::Start);
    TellDepartures(*battle, index);
  }
}

void RelayServer::TellDepartures(Battle& battle, size_t index) {
  Peer& peer = *battle.Peers[index];
  std::shared_ptr<Session> session = ConnectionOf(peer);
  BattleYalProtocol* decl = session ? session->Declarations() : nullptr;
  if (decl == nullptr) return;
  const Shared::Battle::Common::BattleTopology* topology =
      peer.Description != nullptr ? peer.Description->Topology() : nullptr;
  // God's peer hears its own departure too: its part passed to a player
  // when the others heard it leave, and it must not take it back. A
  // player's peer keeps its own role's units.
  const bool god = topology != nullptr && topology->God().HasRole(peer.Role);
  // Told in the order they happened. After A and B left, a returning B hears of A alone, or of
  // both when it has the God role.
  for (const PlayerRole role : battle.Departures) {
    if (role == peer.Role && !god) continue;
    BattleRelayServer::Protocol::PlayerDisconnected gone(role);
    decl->PlayerDisconnected.Send(gone);
    Note(battle, "PlayerDisconnected " + role.ToString() + " -> " + peer.Role.ToString());
  }
}

// A repeated report changes nothing after the start, because CheckAllReady returns once the battle
// has started.
void RelayServer::OnReady(BattleId id, size_t index, uint64_t generation) {
  Battle* battle = Find(id);
  if (battle == nullptr || battle->Peers[index]->Generation != generation) return;
  Peer& peer = *battle->Peers[index];
  peer.Ready = true;
  Note(*battle, "ready " + peer.Role.ToString());
  CheckAllReady(*battle);
}

// Passes the value on as it came to the other connected peers; nothing of it is kept, so one who
// connects later does not hear it.
void RelayServer::OnProgress(BattleId id, size_t index, uint64_t generation, int32_t value) {
  Battle* battle = Find(id);
  if (battle == nullptr || battle->Peers[index]->Generation != generation) return;
  BattleRelayServer::Protocol::PlayerProgress progress(battle->Peers[index]->Role, value);
  for (size_t i = 0; i < battle->Peers.size(); ++i) {
    if (i == index || !battle->Peers[i]->Connected) continue;
    std::shared_ptr<Session> session = ConnectionOf(*battle->Peers[i]);
    if (BattleYalProtocol* decl = session ? session->Declarations() : nullptr) {
      decl->PrepareToBattlePlayerProgress.Send(progress);
    }
  }
}

// Owns the frame from here: each way out releases it, leaves it to the tap or passes it on to
// ForwardIn.
void RelayServer::OnSync(BattleId id, size_t index, uint64_t generation, IMemoryBufferHolder* frame) {
  Battle* battle = Find(id);
  if (battle == nullptr || battle->Peers[index]->Generation != generation) {
    frame->Release();
    return;
  }
  // Counted before the tap is asked, so a frame the tap keeps counts as received too.
  ++battle->Peers[index]->FramesIn;
  if (battle->Tap != nullptr && battle->Tap->TakeFrame(index, frame)) return;
  ForwardIn(*battle, index, frame);
}

// Sends a frame on by battle id, past the tap, so a tap can use it for a frame it took. The frame
// is used up even when the battle is gone.
void RelayServer::Forward(BattleId id, size_t from, IMemoryBufferHolder* frame) {
  Battle* battle = Find(id);
  if (battle == nullptr) {
    frame->Release();
    return;
  }
  ForwardIn(*battle, from, frame);
}

void RelayServer::ForwardIn(Battle& battle, size_t from, IMemoryBufferHolder* frame) {
  if (from >= battle.Peers.size()) {
    frame->Release();
    return;
  }
  Peer& sender = *battle.Peers[from];
  // The kept list, taken out while in use (a send may post work, never
  // run it, but the list stays the caller's alone either way).
  std::vector<std::pair<std::shared_ptr<Session>, Peer*>> receivers;
  receivers.swap(mReceivers);
  {
    // Covers only the collecting. The sends come after it, on shared pointers that keep the
    // sessions alive.
    std::lock_guard<std::mutex> guard(mAdmitLock);
    for (size_t i = 0; i < battle.Peers.size(); ++i) {
      Peer& peer = *battle.Peers[i];
      // Both checks are needed: Connection is set at admission, but Connected only when
      // OnConnected has run.
      if (i == from || !peer.Connected || !peer.Connection) continue;
      receivers.emplace_back(peer.Connection, &peer);
    }
  }
  // Sending puts the protocol's envelope on the buffer: each receiver gets
  // a copy of its own, the last one the frame itself.
  for (size_t r = 0; r < receivers.size(); ++r) {
    // With three receivers the first two get snapshots and the third the frame itself; a single
    // receiver costs no copy.
    IMemoryBufferHolder* copy = r + 1 == receivers.size()
                                    ? frame
                                    : Shared::Buffer::MemoryBufferPoolExt::SnapshotOf(
                                          Shared::Buffer::ConcurrentUsageMemoryBufferPool::Instance(), frame);
    // Marks the frame as handed over, so it is not released a second time after the loop.
    if (r + 1 == receivers.size()) frame = nullptr;
    if (copy == nullptr) continue;
    BattleYalProtocol* decl = receivers[r].first->Declarations();
    if (decl == nullptr) {
      // The session's protocol is gone, so nobody else will release this copy.
      copy->Release();
      continue;
    }
    Gather(receivers[r].first);
    (void)decl->SyncMessageIncoming.Send(copy);
    ++sender.FramesOut;
    ++receivers[r].second->FramesTo;
  }
  // Still set only when there was no receiver at all.
  if (frame != nullptr) frame->Release();
  // Emptied before it is kept, so the list does not hold sessions alive between frames. The swap
  // below keeps the larger storage.
  receivers.clear();
  if (mReceivers.capacity() < receivers.capacity()) mReceivers.swap(receivers);
}

// Sends to one peer and uses up the payload in either case. True means it was given to the
// connection, not that it arrived.
bool RelayServer::SendIncoming(BattleId id, size_t to, IMemoryBufferHolder* payload) {
  Battle* battle = Find(id);
  std::shared_ptr<Session> session =
      battle != nullptr && to < battle->Peers.size() && battle->Peers[to]->Connected ? ConnectionOf(*battle->Peers[to])
                                                                                      : nullptr;
  BattleYalProtocol* decl = session ? session->Declarations() : nullptr;
  if (decl == nullptr) {
    payload->Release();
    return false;
  }
  Gather(session);
  (void)decl->SyncMessageIncoming.Send(payload);
  ++battle->Peers[to]->FramesTo;
  return true;
}

// Only asks the connection to stop. The peer's state changes when the stop handler's work reaches
// OnStopped, and until the battle is over the participant may come back.
bool RelayServer::Drop(BattleId id, size_t index) {
  Battle* battle = Find(id);
  std::shared_ptr<Session> session =
      battle != nullptr && index < battle->Peers.size() ? ConnectionOf(*battle->Peers[index]) : nullptr;
  if (!session) return false;
  session->Stop(Transport::StopReasons::TextFail::Make("RelayServer", "Dropped by the relay"));
  return true;
}

void RelayServer::OnResult(BattleId id, size_t index, uint64_t generation,
                           std::shared_ptr<Shared::Meta::BattleResult> result) {
  Battle* battle = Find(id);
  if (battle == nullptr || battle->Peers[index]->Generation != generation) return;
  Peer& peer = *battle->Peers[index];
  ++peer.Results;
  // Frames may still arrive after the result, so the count is noted at the first one.
  if (peer.Results == 1) peer.FramesInAtResult = peer.FramesIn;
  Note(*battle, "result " + peer.Role.ToString());
  // A null result adds to Results but leaves this empty, so CheckAllResults goes on waiting for
  // the peer.
  if (!peer.Result) peer.Result = std::move(result);
  CheckAllResults(*battle);
}

void RelayServer::OnStopped(BattleId id, size_t index, uint64_t generation) {
  Battle* battle = Find(id);
  if (battle == nullptr) return;
  Peer& peer = *battle->Peers[index];
  {
    std::lock_guard<std::mutex> guard(mAdmitLock);
    // A stale connection's end after its participant came back.
    if (peer.Generation != generation) return;
    // Empties the place, without which Admit would refuse the participant's return.
    peer.Connection.reset();
  }
  const bool wasConnected = peer.Connected;
  peer.Connected = false;
  peer.Departed = true;
  peer.Ready = false;
  Note(*battle, (wasConnected ? "departed " : "stopped before connecting ") + peer.Role.ToString());
  if (wasConnected) Shared::Log::i("Relay battle {0}: {1} left", id, peer.Role.ToString());
  // One who never finished connecting is not announced, and after the end nobody needs to hear of
  // it.
  if (wasConnected && battle->Script.ReportDisconnects && !battle->Over) {
    // A role that leaves twice is announced twice but listed once, so a returning peer hears of it
    // one time.
    if (std::find(battle->Departures.begin(), battle->Departures.end(), peer.Role) == battle->Departures.end()) {
      battle->Departures.push_back(peer.Role);
    }
    BattleRelayServer::Protocol::PlayerDisconnected gone(peer.Role);
    for (size_t i = 0; i < battle->Peers.size(); ++i) {
      if (i == index || !battle->Peers[i]->Connected) continue;
      std::shared_ptr<Session> session = ConnectionOf(*battle->Peers[i]);
      if (BattleYalProtocol* decl = session ? session->Declarations() : nullptr) {
        decl->PlayerDisconnected.Send(gone);
        Note(*battle, "PlayerDisconnected " + peer.Role.ToString() + " -> " + battle->Peers[i]->Role.ToString());
      }
    }
  }
  // A departure can complete the rest: with two of three peers ready, the third one's leaving
  // starts the battle.
  CheckAllReady(*battle);
  CheckAllResults(*battle);
  // Must stay last: it may destroy the battle, and `battle` and `peer` with it.
  CheckGone(id);
}

void RelayServer::SendPhase(BattleId id, size_t index, RelayPhase phase) {
  Battle* battle = Find(id);
  if (battle == nullptr || index >= battle->Peers.size()) return;
  Peer& peer = *battle->Peers[index];
  std::shared_ptr<Session> session = ConnectionOf(peer);
  BattleYalProtocol* decl = session ? session->Declarations() : nullptr;
  // Without a live connection nothing is sent, and an ending phase then neither marks the battle
  // over nor reports it.
  if (decl == nullptr) return;
  switch (phase) {
    case RelayPhase::Prepare: {
      // The message owns the description while it is sent, and it is moved back afterwards.
      // Otherwise a second Prepare would be empty and TellDepartures would find no topology.
      BattleRelayServer::Protocol::PrepareToBattle prepare(std::move(peer.Description));
      decl->PrepareToBattle.Send(prepare);
      peer.Description = std::move(prepare.Description);
      break;
    }
    case RelayPhase::Start: decl->StartBattle.Send(Shared::ArvMeta::EmptyRequest::Instance()); break;
    case RelayPhase::Finish: {
      std::shared_ptr<Shared::Meta::BattleResult> result;
      // All peers are sent the same result: the first one stored, in participant order, even if
      // its sender has left. If there is none, an empty result goes out.
      for (const auto& p : battle->Peers) {
        if (p->Result) {
          result = p->Result;
          break;
        }
      }
      if (!result) result = std::make_shared<Shared::Meta::BattleResult>();
      decl->FinishBattle.Send(*result);
      peer.FramesToAtEnd = peer.FramesTo;
      // Set with the first peer told, and from then on Admit takes no participant back.
      battle->Over = true;
      if (!battle->Reported) {
        battle->Reported = true;
        // Runs with mWorkLock held and before the remaining peers are told, so the callback must
        // not call Figures, which locks the same mutex.
        if (battle->Ended) battle->Ended(id, result);
      }
      break;
    }
    case RelayPhase::Fail: {
      BattleRelayServer::Protocol::BattleFailedMessage failed(battle->Script.FailReason);
      decl->FailBattle.Send(failed);
      peer.FramesToAtEnd = peer.FramesTo;
      battle->Over = true;
      if (!battle->Reported) {
        battle->Reported = true;
        // A null result tells the owner that the battle ended without one.
        if (battle->Ended) battle->Ended(id, nullptr);
      }
      break;
    }
  }
  Note(*battle, std::string(ToString(phase)) + " -> " + peer.Role.ToString());
}

void RelayServer::FailBattle(BattleId id, FailBattleReason reason) {
  Battle* battle = Find(id);
  if (battle == nullptr) return;
  // SendPhase reads the reason from the script, so it is replaced for these sends and then
  // restored for a Fail the script itself may order.
  const FailBattleReason kept = battle->Script.FailReason;
  battle->Script.FailReason = reason;
  for (size_t i = 0; i < battle->Peers.size(); ++i) {
    if (battle->Peers[i]->Connected) SendPhase(id, i, RelayPhase::Fail);
  }
  battle->Script.FailReason = kept;
}

// Starts the battle once each peer has either departed or is connected and ready. With A and B
// ready it starts if C has left, but waits if C has not come yet.
void RelayServer::CheckAllReady(Battle& battle) {
  if (battle.Started) return;
  bool anyReady = false;
  for (const auto& peer : battle.Peers) {
    if (peer->Departed) continue;
    if (!peer->Connected || !peer->Ready) return;
    anyReady = true;
  }
  // With everyone departed there is nobody to start for.
  if (!anyReady) return;
  // Set before the phases go out, so a later report or departure cannot start the battle twice.
  battle.Started = true;
  Shared::Log::i("Relay battle {0} starts with {1} participants", battle.Id, int32_t(battle.Peers.size()));
  for (size_t i = 0; i < battle.Peers.size(); ++i) {
    if (!battle.Peers[i]->Connected) continue;
    for (RelayPhase phase : battle.Script.OnAllReady) SendPhase(battle.Id, i, phase);
  }
}

// The same rule as for readiness, with a stored result in place of the ready mark. It is also
// checked on a departure, which may remove the last peer waited for.
void RelayServer::CheckAllResults(Battle& battle) {
  if (battle.Finished) return;
  bool anyResult = false;
  for (const auto& peer : battle.Peers) {
    if (peer->Departed) continue;
    if (!peer->Connected || !peer->Result) return;
    anyResult = true;
  }
  if (!anyResult) return;
  battle.Finished = true;
  for (size_t i = 0; i < battle.Peers.size(); ++i) {
    if (!battle.Peers[i]->Connected) continue;
    for (RelayPhase phase : battle.Script.OnAllResults) SendPhase(battle.Id, i, phase);
  }
}

// Ends and removes a battle that has no participants left. One who has never connected does not
// count as departed, so the battle goes on waiting for that one.
void RelayServer::CheckGone(BattleId id) {
  Battle* battle = Find(id);
  if (battle == nullptr) return;
  for (const auto& peer : battle->Peers) {
    if (!peer->Departed) return;
  }
  // Everyone left: a battle not ended has none to end it.
  if (!battle->Reported) {
    battle->Reported = true;
    battle->Over = true;
    Shared::Log::i("Relay battle {0}: every participant left before its end", id);
    // Reached when neither Finish nor Fail was reported before, so the owner still hears of the
    // end, with a null result.
    if (battle->Ended) battle->Ended(id, nullptr);
  }
  // A tapped battle stays for its tap to read.
  if (battle->Tap != nullptr) return;
  std::lock_guard<std::mutex> guard(mAdmitLock);
  // Its figures stay readable a while (the last KEPT_FIGURES battles).
  std::vector<std::pair<PlayerRole, PeerFigures>>& kept = mEndedFigures[id];
  for (const auto& peer : battle->Peers) kept.emplace_back(peer->Role, FiguresOf(*peer));
  if (mEndedFigures.size() > KEPT_FIGURES) mEndedFigures.erase(mEndedFigures.begin());
  // With its keys gone, a late handshake is refused, and the same keys may be given to a new
  // battle.
  for (auto key = mKeys.begin(); key != mKeys.end();) {
    key = key->second.first == id ? mKeys.erase(key) : std::next(key);
  }
  mBattles.erase(id);
}

// Copies the values, so they can still be read after the battle and its peers are destroyed.
RelayServer::PeerFigures RelayServer::FiguresOf(const Peer& peer) {
  PeerFigures figures;
  figures.FramesIn = peer.FramesIn;
  figures.FramesOut = peer.FramesOut;
  figures.Results = peer.Results;
  figures.Connected = peer.Connected;
  figures.Result = peer.Result;
  figures.FramesInAtResult = peer.FramesInAtResult;
  figures.FramesTo = peer.FramesTo;
  figures.FramesToAtEnd = peer.FramesToAtEnd;
  return figures;
}

// Reads the counters of a running battle, or the figures kept from an ended one. An unknown battle
// or role gives default figures.
RelayServer::PeerFigures RelayServer::Figures(BattleId id, PlayerRole role) {
  PeerFigures figures;
  {
    // Waits until no work is running, so the counters belong to one moment. For the same reason
    // this must not be called from within the relay's work.
    std::lock_guard<std::mutex> work(mWorkLock);
    if (Battle* battle = Find(id)) {
      for (const auto& peer : battle->Peers) {
        if (peer->Role != role) continue;
        figures = FiguresOf(*peer);
        break;
      }
    } else {
      std::lock_guard<std::mutex> guard(mAdmitLock);
      const auto ended = mEndedFigures.find(id);
      if (ended != mEndedFigures.end()) {
        for (const auto& [kept, values] : ended->second) {
          if (kept == role) {
            figures = values;
            break;
          }
        }
      }
    }
  }
  // Work posted while this call held the lock was left by its poster's Drain, so it has to be run
  // here.
  Drain();
  return figures;
}

bool RelayServer::WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  // Checks after each drain and also every 5 ms, for conditions no drain signals. Calling this
  // from the relay's work would hold up the very work it waits for.
  return mChanges->WaitFor(done, timeout, std::chrono::milliseconds(5));
}

}  // namespace Servers::Relay
