#include "testing/net/protocol/RelayDouble.h"

#include <exception>

#include "core/buffer/MemoryBufferPools.h"
#include "net/models/BattleResults.h"
#include "net/models/EmptyModels.h"
#include "net/protocol/BattleYalProtocol.h"
#include "net/transport/StopReason.h"

namespace ProtocolTesting {

using BattleRelayServer::Protocol::BattleYalProtocol;
using BattleRelayServer::Protocol::BattleYalProtocolVersion;
using Shared::Buffer::IMemoryBufferHolder;

std::string_view ToString(RelayPhase phase) {
  switch (phase) {
    case RelayPhase::Prepare: return "PrepareToBattle";
    case RelayPhase::Start: return "StartBattle";
    case RelayPhase::Finish: return "FinishBattle";
    case RelayPhase::Fail: return "FailBattle";
  }
  return "Unknown";
}

struct RelayDouble::Peer {
  std::string Key;
  PlayerRole Role;
  std::unique_ptr<Shared::Protocol::BattleDescription> Description;
  // Set on the transport's thread, under the admission lock.
  bool Admitted = false;
  std::shared_ptr<Session> Connection;
  // The rest only in the relay's work.
  bool Connected = false;
  bool Departed = false;
  bool Ready = false;
  int32_t Results = 0;
  std::shared_ptr<Shared::Meta::BattleResult> Result;
  int32_t FramesIn = 0;
  int32_t FramesOut = 0;
  bool Held = false;
  std::deque<IMemoryBufferHolder*> HeldFrames;
  std::optional<uint8_t> Label;
};

// The relay's end of one participant's connection.
class RelayDouble::Session final : public NewProtocol::AckRawServerProtocol {
 public:
  Session(RelayDouble& relay, size_t index) : mRelay(relay), mIndex(index) {
    Stopped.Add([this] {
      RelayDouble* relayPtr = &mRelay;
      const size_t i = mIndex;
      mRelay.Post([relayPtr, i] { relayPtr->OnStopped(i); });
    });
  }

  BattleYalProtocol* Declarations() const { return dynamic_cast<BattleYalProtocol*>(GetProtocol()); }

 protected:
  std::unique_ptr<NewProtocol::Protocol> ConstructProtocol() override {
    auto protocol = std::make_unique<BattleYalProtocol>();
    RelayDouble* relay = &mRelay;
    const size_t i = mIndex;
    protocol->ReadyToStart.SetProcessor([relay, i](std::unique_ptr<Shared::ArvMeta::EmptyRequest>) {
      relay->Post([relay, i] { relay->OnReady(i); });
    });
    protocol->SyncMessage.SetProcessor([relay, i](IMemoryBufferHolder* frame) {
      relay->Post([relay, i, frame] { relay->OnSync(i, frame); });
    });
    protocol->BattleCompleted.SetProcessor([relay, i](std::unique_ptr<Shared::Meta::BattleResult> result) {
      std::shared_ptr<Shared::Meta::BattleResult> shared(std::move(result));
      relay->Post([relay, i, shared] { relay->OnResult(i, shared); });
    });
    protocol->PrepareToBattleProgress.SetProcessor([relay, i](std::unique_ptr<BattleRelayServer::Protocol::Progress> p) {
      const int32_t value = p->Value;
      relay->Post([relay, i, value] { relay->OnProgress(i, value); });
    });
    protocol->Ping.SetProcessor([](auto request) { request->Response(&Shared::ArvMeta::EmptyResponse::Instance()); });
    return protocol;
  }
  Transport::AckUtils::ByteArray GetServerAckResponse() override { return {}; }
  void OnClientConnected() override {
    RelayDouble* relay = &mRelay;
    const size_t i = mIndex;
    mRelay.Post([relay, i] { relay->OnConnected(i); });
  }

 private:
  RelayDouble& mRelay;
  const size_t mIndex;
};

class RelayDouble::Factory final : public NewProtocol::AckRawServerProtocolFactory<BattleYalProtocol> {
 public:
  Factory(const NewProtocol::IModelsHashDB* table, std::unique_ptr<Transport::Abstractions::IAckRawServer> transport,
          RelayDouble& relay)
      : NewProtocol::AckRawServerProtocolFactory<BattleYalProtocol>(table, std::move(transport)), mRelay(relay) {}

 protected:
  std::shared_ptr<NewProtocol::AckRawServerProtocol> ConstructSSP(const Shared::ByteArraySegment& ackData,
                                                                  Shared::ILogger*) override {
    std::string key;
    if (ackData.IsValid() && ackData.Count() > 0) {
      const uint8_t* bytes = ackData.Array()->data() + ackData.Offset();
      key.assign(reinterpret_cast<const char*>(bytes), static_cast<size_t>(ackData.Count()));
    }
    return mRelay.Admit(key);
  }

 private:
  RelayDouble& mRelay;
};

RelayDouble::RelayDouble(std::string clientAddressTemplate, std::vector<RelayParticipant> participants,
                         RelayScript script)
    : mScript(std::move(script)) {
  BattleRelayServer::Protocol::RegisterRelayModelNames();
  for (RelayParticipant& participant : participants) {
    auto peer = std::make_unique<Peer>();
    peer->Key = std::move(participant.SessionKey);
    peer->Role = participant.Description ? participant.Description->Role() : PlayerRole::InvalidRole;
    peer->Description = std::move(participant.Description);
    mPeers.push_back(std::move(peer));
  }
  mServer = std::make_unique<ProtocolTestServer>(std::move(clientAddressTemplate));
  mServer->ServeWith<Factory>(HashTable(), *this);
}

RelayDouble::~RelayDouble() {
  // Joins every thread that reaches the relay; what they posted runs here.
  mServer->Stop();
  Drain();
  std::lock_guard<std::mutex> work(mWorkLock);
  for (auto& peer : mPeers) {
    for (IMemoryBufferHolder* frame : peer->HeldFrames) frame->Release();
    peer->HeldFrames.clear();
  }
}

bool RelayDouble::Start() { return mServer->Start(); }
std::string RelayDouble::ClientAddress() const { return mServer->ClientAddress(); }
const NewProtocol::ModelsHashDB* RelayDouble::HashTable() const { return &BattleYalProtocolVersion::TypeHashes(); }

void RelayDouble::Post(std::function<void()> work) {
  {
    std::lock_guard<std::mutex> guard(mQueueLock);
    mQueue.push_back(std::move(work));
  }
  Drain();
}

void RelayDouble::Drain() {
  // Work posted by the work itself (a send that stops a connection) waits
  // for the loop that is running it.
  if (mWorker.load() == std::this_thread::get_id()) return;
  while (true) {
    {
      std::unique_lock<std::mutex> work(mWorkLock, std::try_to_lock);
      // Whoever holds it drains after letting go.
      if (!work.owns_lock()) return;
      mWorker.store(std::this_thread::get_id());
      while (true) {
        std::function<void()> next;
        {
          std::lock_guard<std::mutex> guard(mQueueLock);
          if (mQueue.empty()) break;
          next = std::move(mQueue.front());
          mQueue.pop_front();
        }
        try {
          next();
        } catch (const std::exception& e) {
          Note(std::string("relay error: ") + e.what());
        }
      }
      mWorker.store(std::thread::id{});
    }
    mChanges->Notify();
    std::lock_guard<std::mutex> guard(mQueueLock);
    if (mQueue.empty()) return;
  }
}

std::shared_ptr<RelayDouble::Session> RelayDouble::Admit(const std::string& key) {
  std::shared_ptr<Session> session;
  {
    std::lock_guard<std::mutex> guard(mAdmitLock);
    for (size_t i = 0; i < mPeers.size(); ++i) {
      Peer& peer = *mPeers[i];
      if (peer.Admitted || key.empty() || peer.Key != key) continue;
      peer.Admitted = true;
      session = std::make_shared<Session>(*this, i);
      peer.Connection = session;
      break;
    }
  }
  // The key is never written down, whether known or not.
  if (!session) Post([this] { Note("refused a connection"); });
  return session;
}

void RelayDouble::Note(std::string line) { mJournal.push_back(std::move(line)); }

std::optional<size_t> RelayDouble::IndexOf(PlayerRole role) const {
  for (size_t i = 0; i < mPeers.size(); ++i) {
    if (mPeers[i]->Role == role) return i;
  }
  return std::nullopt;
}

void RelayDouble::OnConnected(size_t index) {
  Peer& peer = *mPeers[index];
  peer.Connected = true;
  Note("connected " + peer.Role.ToString());
  for (RelayPhase phase : mScript.OnConnected) SendPhase(index, phase);
}

void RelayDouble::OnReady(size_t index) {
  Peer& peer = *mPeers[index];
  peer.Ready = true;
  Note("ready " + peer.Role.ToString());
  CheckAllReady();
}

void RelayDouble::OnProgress(size_t index, int32_t value) {
  BattleRelayServer::Protocol::PlayerProgress progress(mPeers[index]->Role, value);
  for (size_t i = 0; i < mPeers.size(); ++i) {
    if (i == index || !mPeers[i]->Connected) continue;
    std::shared_ptr<Session> session;
    {
      std::lock_guard<std::mutex> guard(mAdmitLock);
      session = mPeers[i]->Connection;
    }
    if (BattleYalProtocol* decl = session ? session->Declarations() : nullptr) {
      decl->PrepareToBattlePlayerProgress.Send(progress);
    }
  }
}

void RelayDouble::OnSync(size_t index, IMemoryBufferHolder* frame) {
  Peer& peer = *mPeers[index];
  ++peer.FramesIn;
  if (peer.Held) {
    peer.HeldFrames.push_back(frame);
    return;
  }
  ForwardFrame(index, frame);
}

void RelayDouble::ForwardFrame(size_t from, IMemoryBufferHolder* frame) {
  Peer& sender = *mPeers[from];
  if (sender.Label) {
    // The role byte is the stream's first element.
    Shared::Buffer::IMemoryBuffer* buffer = frame->ShowBufferUnsafe();
    (void)buffer->PopFirst();
    buffer->PushByte(*sender.Label, true);
  }
  std::vector<std::shared_ptr<Session>> receivers;
  {
    std::lock_guard<std::mutex> guard(mAdmitLock);
    for (size_t i = 0; i < mPeers.size(); ++i) {
      if (i != from && mPeers[i]->Connected && mPeers[i]->Connection) receivers.push_back(mPeers[i]->Connection);
    }
  }
  // Sending puts the protocol's envelope on the buffer: each receiver gets
  // a copy of its own, the last one the frame itself.
  for (size_t r = 0; r < receivers.size(); ++r) {
    IMemoryBufferHolder* copy = r + 1 == receivers.size()
                                    ? frame
                                    : Shared::Buffer::MemoryBufferPoolExt::SnapshotOf(
                                          Shared::Buffer::ConcurrentUsageMemoryBufferPool::Instance(), frame);
    if (r + 1 == receivers.size()) frame = nullptr;
    if (copy == nullptr) continue;
    BattleYalProtocol* decl = receivers[r]->Declarations();
    if (decl == nullptr) {
      copy->Release();
      continue;
    }
    (void)decl->SyncMessageIncoming.Send(copy);
    ++sender.FramesOut;
  }
  if (frame != nullptr) frame->Release();
}

void RelayDouble::OnResult(size_t index, std::shared_ptr<Shared::Meta::BattleResult> result) {
  Peer& peer = *mPeers[index];
  ++peer.Results;
  Note("result " + peer.Role.ToString());
  if (!peer.Result) peer.Result = std::move(result);
  CheckAllResults();
}

void RelayDouble::OnStopped(size_t index) {
  Peer& peer = *mPeers[index];
  const bool wasConnected = peer.Connected;
  peer.Connected = false;
  peer.Departed = true;
  Note((wasConnected ? "departed " : "stopped before connecting ") + peer.Role.ToString());
  if (wasConnected && mScript.ReportDisconnects && !mEnded) {
    BattleRelayServer::Protocol::PlayerDisconnected gone(peer.Role);
    for (size_t i = 0; i < mPeers.size(); ++i) {
      if (i == index || !mPeers[i]->Connected) continue;
      std::shared_ptr<Session> session;
      {
        std::lock_guard<std::mutex> guard(mAdmitLock);
        session = mPeers[i]->Connection;
      }
      if (BattleYalProtocol* decl = session ? session->Declarations() : nullptr) {
        decl->PlayerDisconnected.Send(gone);
        Note("PlayerDisconnected " + peer.Role.ToString() + " -> " + mPeers[i]->Role.ToString());
      }
    }
  }
  CheckAllReady();
  CheckAllResults();
}

void RelayDouble::SendPhase(size_t index, RelayPhase phase) {
  Peer& peer = *mPeers[index];
  std::shared_ptr<Session> session;
  {
    std::lock_guard<std::mutex> guard(mAdmitLock);
    session = peer.Connection;
  }
  BattleYalProtocol* decl = session ? session->Declarations() : nullptr;
  if (decl == nullptr) return;
  switch (phase) {
    case RelayPhase::Prepare: {
      BattleRelayServer::Protocol::PrepareToBattle prepare(std::move(peer.Description));
      decl->PrepareToBattle.Send(prepare);
      peer.Description = std::move(prepare.Description);
      break;
    }
    case RelayPhase::Start: decl->StartBattle.Send(Shared::ArvMeta::EmptyRequest::Instance()); break;
    case RelayPhase::Finish: {
      std::shared_ptr<Shared::Meta::BattleResult> result;
      for (const auto& p : mPeers) {
        if (p->Result) {
          result = p->Result;
          break;
        }
      }
      if (!result) result = std::make_shared<Shared::Meta::BattleResult>();
      decl->FinishBattle.Send(*result);
      mEnded = true;
      break;
    }
    case RelayPhase::Fail: {
      BattleRelayServer::Protocol::BattleFailedMessage failed(mScript.FailReason);
      decl->FailBattle.Send(failed);
      mEnded = true;
      break;
    }
  }
  Note(std::string(ToString(phase)) + " -> " + peer.Role.ToString());
}

void RelayDouble::CheckAllReady() {
  if (mStarted) return;
  bool anyReady = false;
  for (const auto& peer : mPeers) {
    if (peer->Departed) continue;
    if (!peer->Connected || !peer->Ready) return;
    anyReady = true;
  }
  if (!anyReady) return;
  mStarted = true;
  for (size_t i = 0; i < mPeers.size(); ++i) {
    if (!mPeers[i]->Connected) continue;
    for (RelayPhase phase : mScript.OnAllReady) SendPhase(i, phase);
  }
}

void RelayDouble::CheckAllResults() {
  if (mFinished) return;
  bool anyResult = false;
  for (const auto& peer : mPeers) {
    if (peer->Departed) continue;
    if (!peer->Connected || !peer->Result) return;
    anyResult = true;
  }
  if (!anyResult) return;
  mFinished = true;
  for (size_t i = 0; i < mPeers.size(); ++i) {
    if (!mPeers[i]->Connected) continue;
    for (RelayPhase phase : mScript.OnAllResults) SendPhase(i, phase);
  }
}

void RelayDouble::Send(PlayerRole to, RelayPhase phase) {
  Post([this, to, phase] {
    if (auto index = IndexOf(to)) SendPhase(*index, phase);
  });
}

void RelayDouble::FailBattle(FailBattleReason reason) {
  Post([this, reason] {
    const FailBattleReason kept = mScript.FailReason;
    mScript.FailReason = reason;
    for (size_t i = 0; i < mPeers.size(); ++i) {
      if (mPeers[i]->Connected) SendPhase(i, RelayPhase::Fail);
    }
    mScript.FailReason = kept;
  });
}

void RelayDouble::Hold(PlayerRole sender) {
  Post([this, sender] {
    if (auto index = IndexOf(sender)) mPeers[*index]->Held = true;
  });
}

void RelayDouble::Release(PlayerRole sender) {
  Post([this, sender] {
    auto index = IndexOf(sender);
    if (!index) return;
    Peer& peer = *mPeers[*index];
    peer.Held = false;
    while (!peer.HeldFrames.empty()) {
      IMemoryBufferHolder* frame = peer.HeldFrames.front();
      peer.HeldFrames.pop_front();
      ForwardFrame(*index, frame);
    }
  });
}

void RelayDouble::Relabel(PlayerRole sender, uint8_t roleByte) {
  Post([this, sender, roleByte] {
    if (auto index = IndexOf(sender)) mPeers[*index]->Label = roleByte;
  });
}

void RelayDouble::Forge(PlayerRole to, IMemoryBufferHolder* payload) {
  Post([this, to, payload] {
    auto index = IndexOf(to);
    std::shared_ptr<Session> session;
    if (index) {
      std::lock_guard<std::mutex> guard(mAdmitLock);
      session = mPeers[*index]->Connection;
    }
    BattleYalProtocol* decl = session && mPeers[*index]->Connected ? session->Declarations() : nullptr;
    if (decl == nullptr) {
      payload->Release();
      return;
    }
    (void)decl->SyncMessageIncoming.Send(payload);
    Note("forged stream -> " + to.ToString());
  });
}

void RelayDouble::Drop(PlayerRole role) {
  Post([this, role] {
    auto index = IndexOf(role);
    if (!index) return;
    std::shared_ptr<Session> session;
    {
      std::lock_guard<std::mutex> guard(mAdmitLock);
      session = mPeers[*index]->Connection;
    }
    if (!session) return;
    Note("dropping " + role.ToString());
    session->Stop(Transport::StopReasons::TextFail::Make("RelayDouble", "Dropped by the relay"));
  });
}

std::vector<std::string> RelayDouble::Journal() {
  std::vector<std::string> copy;
  {
    std::lock_guard<std::mutex> work(mWorkLock);
    copy = mJournal;
  }
  Drain();
  return copy;
}

int32_t RelayDouble::FramesFrom(PlayerRole sender) {
  int32_t count = 0;
  {
    std::lock_guard<std::mutex> work(mWorkLock);
    if (auto index = IndexOf(sender)) count = mPeers[*index]->FramesIn;
  }
  Drain();
  return count;
}

int32_t RelayDouble::FramesForwarded(PlayerRole sender) {
  int32_t count = 0;
  {
    std::lock_guard<std::mutex> work(mWorkLock);
    if (auto index = IndexOf(sender)) count = mPeers[*index]->FramesOut;
  }
  Drain();
  return count;
}

int32_t RelayDouble::ResultsFrom(PlayerRole role) {
  int32_t count = 0;
  {
    std::lock_guard<std::mutex> work(mWorkLock);
    if (auto index = IndexOf(role)) count = mPeers[*index]->Results;
  }
  Drain();
  return count;
}

bool RelayDouble::IsConnected(PlayerRole role) {
  bool connected = false;
  {
    std::lock_guard<std::mutex> work(mWorkLock);
    if (auto index = IndexOf(role)) connected = mPeers[*index]->Connected;
  }
  Drain();
  return connected;
}

bool RelayDouble::WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  return mChanges->WaitFor(done, timeout, std::chrono::milliseconds(5));
}

bool RelayDouble::WaitForLine(const std::string& line) {
  return WaitFor([&] {
    for (const std::string& l : Journal()) {
      if (l == line) return true;
    }
    return false;
  });
}

}  // namespace ProtocolTesting
