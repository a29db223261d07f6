#pragma once

// A plain client of the relay protocol for tests, on a driver thread of its
// own: it connects with a session key and keeps every message it gets as a
// line, in order. Every wait has a deadline.

#include <exception>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/buffer/MemoryBufferPools.h"
#include "battle/common/protocol/BattleDescription.h"
#include "battle/common/protocol/BattleResults.h"
#include "net/models/EmptyModels.h"
#include "net/protocol/BattleYalProtocol.h"
#include "net/protocol/RelayModels.h"
#include "testing/net/protocol/ProtocolTestServer.h"

namespace ProtocolTesting {

using BattleRelayServer::Protocol::BattleYalProtocol;
using Shared::Battle::Common::PlayerRole;
using Shared::Buffer::IMemoryBufferHolder;

// A 1x1 basic battle's description for a relay order: the role and the battle id
// are what the relay reads of it.
inline std::unique_ptr<Shared::Protocol::BattleDescription> DescriptionFor(PlayerRole role, int64_t battleId) {
  return std::make_unique<Shared::Protocol::BattleDescription>(
      std::make_unique<Shared::Battle::Common::BattleTopology>(), role, Shared::Battle::Common::ClientId(5), "mission",
      Shared::Battle::Common::BattleScriptType::Basic_1x1, Shared::Battle::Common::MatchMakerBasketType::BeginnerCoop,
      std::make_unique<Shared::Battle::Common::PlayerDataSet>(), battleId, Shared::Protocol::ResourcesList::Empty(),
      true);
}

// A participant's client: every message it gets, as a line, in order.
// Frames read with its own codec show as "frame <role byte>: <ints>";
// frames that do not read show as "frame <role byte>: unreadable".
class RelayTestClient {
 public:
  RelayTestClient(const std::string& address, const NewProtocol::IModelsHashDB* table, PlayerRole role,
                  const std::string& key)
      : mRole(role),
        mCodec(role),
        mClient(ClientTransport(address), table, [this](BattleYalProtocol& p) { Setup(p); },
                Bytes(key.begin(), key.end())) {}

  bool Connect() { return mClient.Run() && mClient.WaitConnected(); }
  TestClient<BattleYalProtocol>& Client() { return mClient; }
  BattleYalProtocol& Protocol() { return *mClient.Declarations(); }

  // False when the codec does not pack it.
  bool SendFrame(std::initializer_list<int32_t> values) {
    IMemoryBufferHolder* frame = Shared::Buffer::ConcurrentUsageMemoryBufferPool::Instance()->AllocateSelfHolding();
    for (int32_t v : values) frame->ShowBufferUnsafe()->PushInt32(v, false);
    if (!mCodec.PackOutgoing(*frame->ShowBufferUnsafe())) {
      frame->Release();
      return false;
    }
    Protocol().SyncMessage.Send(frame);
    return true;
  }
  void SendReady() { Protocol().ReadyToStart.Send(Shared::ArvMeta::EmptyRequest::Instance()); }
  void SendResult(int64_t battleId) {
    Shared::Meta::BattleResult result;
    result.SetBattleId(battleId);
    Protocol().BattleCompleted.Send(result);
  }

  std::vector<std::string> Lines() {
    std::lock_guard<std::mutex> guard(mLock);
    return mLines;
  }
  bool WaitLines(size_t count) {
    return mChanges.WaitFor([&] { return Lines().size() >= count; });
  }

 private:
  void Add(std::string line) {
    {
      std::lock_guard<std::mutex> guard(mLock);
      mLines.push_back(std::move(line));
    }
    mChanges.Notify();
  }
  void Setup(BattleYalProtocol& p) {
    p.PrepareToBattle.SetProcessor([this](std::unique_ptr<BattleRelayServer::Protocol::PrepareToBattle> m) {
      const auto* d = m->Description.get();
      Add(d ? "PrepareToBattle " + d->Role().ToString() + " " + std::to_string(d->BattleId()) : "PrepareToBattle none");
    });
    p.StartBattle.SetProcessor([this](auto) { Add("StartBattle"); });
    p.PrepareToBattlePlayerProgress.SetProcessor([this](std::unique_ptr<BattleRelayServer::Protocol::PlayerProgress> m) {
      Add("PlayerProgress " + m->Role.ToString() + " " + std::to_string(m->Value));
    });
    p.FinishBattle.SetProcessor([this](std::unique_ptr<Shared::Meta::BattleResult> r) {
      Add("FinishBattle " + std::to_string(r->BattleId()));
    });
    p.FailBattle.SetProcessor([this](std::unique_ptr<BattleRelayServer::Protocol::BattleFailedMessage> m) {
      Add("FailBattle " + std::to_string(static_cast<int>(m->Reason())));
    });
    p.PlayerDisconnected.SetProcessor([this](std::unique_ptr<BattleRelayServer::Protocol::PlayerDisconnected> m) {
      Add("PlayerDisconnected " + m->Role.ToString());
    });
    p.SyncMessageIncoming.SetProcessor([this](IMemoryBufferHolder* payload) {
      Shared::Buffer::IMemoryBuffer& buffer = *payload->ShowBufferUnsafe();
      std::string line = "frame ";
      uint8_t roleByte = 0;
      Shared::Buffer::BufferElement first = buffer.PopFirst();
      if (!first.AsByte(roleByte)) {
        line += "without role";
      } else {
        line += std::to_string(roleByte) + ":";
        buffer.PushByte(roleByte, true);
        try {
          if (roleByte == mRole.ConvertTo()) throw std::runtime_error("own role");
          (void)mCodec.UnpackIncoming(buffer);
          while (buffer.Count() > 0) {
            int32_t v = 0;
            buffer.PopFirst().AsInt32(v);
            line += " " + std::to_string(v);
          }
        } catch (const std::exception&) {
          line += " unreadable";
        }
      }
      payload->Release();
      Add(line);
    });
  }

  PlayerRole mRole;
  BattleRelayServer::Protocol::RelaySyncCodec mCodec;
  std::mutex mLock;
  std::vector<std::string> mLines;
  Signal mChanges;

 public:
  // Last: its driver thread calls into everything above.
  TestClient<BattleYalProtocol> mClient;
};

}  // namespace ProtocolTesting
