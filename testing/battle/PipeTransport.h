#pragma once

// The trusted side of an in-process pipe for battles run in tests and
// benchmarks: command blocks and logic messages cross it as bytes, read back
// through the battle model factory the way the pipe transports carry them,
// and blocks wait until a tick whose end reaches their stamp. Beside it, an
// inert level that counts its per-tick resets, and the model byte helpers
// the pipe writes and reads with.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

#include "battle/common/commands/Commands.h"
#include "battle/common/movement/IMovement.h"
#include "battle/common/tick/TickRecords.h"
#include "battle/common/tick/TrustedSideTransport.h"
#include "serializer/binary/DataReader.h"
#include "serializer/binary/DataWriter.h"
#include "serializer/binary/ModelRef.h"
#include "serializer/factory/ModelFactory.h"

namespace Testing::Battle {

// A model into `out` through a writer of the battle model factory (its id
// first); the writer is kept between writes so that warm buffers are reused.
// False when the model does not write.
inline bool TryWriteModelInto(Serializer::DataWriter& writer, Serializer::IDataStruct* model,
                              std::vector<uint8_t>& out) {
  writer.Reset();
  std::unique_ptr<Serializer::IDataStruct> lent(model);
  const bool ok = writer.Add(lent);
  (void)lent.release();
  if (!ok) return false;
  int32_t size = 0;
  const std::vector<uint8_t>& buffer = writer.Writer.ShowByteDataUnsafe(size);
  out.assign(buffer.data(), buffer.data() + size);
  return true;
}
// The same as new bytes; nothing when the model does not write.
inline std::optional<std::vector<uint8_t>> TryWriteModel(Serializer::IDataStruct* model) {
  Serializer::ModelFactory factory;
  Serializer::DataWriter writer(factory);
  std::vector<uint8_t> out;
  if (!TryWriteModelInto(writer, model, out)) return std::nullopt;
  return out;
}

// The model the bytes hold, all of them; null when they hold no whole model.
template <class T>
Serializer::ModelRef<T> TryReadModel(const std::vector<uint8_t>& bytes) {
  Serializer::ModelFactory factory;
  Serializer::DataReader reader(factory, nullptr);
  reader.Reader.Reset(bytes, 0, int32_t(bytes.size()));
  Serializer::ModelRef<T> out;
  if (!reader.Add(out) || !reader.IsEndOfBuffer()) return nullptr;
  return out;
}

// A level with nothing in it that counts the clears of its diagnostics;
// areas report a mask of twice their id.
class CountingMovement final : public Shared::Battle::Common::IMovement {
 public:
  using CollisionMask = Shared::Battle::Common::CollisionMask;
  void ClearDiagnostics() override { ++Clears; }
  // Stays put unless a test lets the avoidance reach the point asked for.
  Geom2d::Vector LocalAvoidance(CollisionMask mask, Geom2d::Vector p, float lookDistance,
                                Geom2d::Vector toGo) override {
    LastAvoidanceMask = mask;
    LastLookDistance = lookDistance;
    return AvoidanceReachesTarget ? toGo : p;
  }
  bool AvoidanceReachesTarget = false;
  CollisionMask LastAvoidanceMask{};
  float LastLookDistance = -1.0f;
  // Open space unless a test gives a wall: a vertical one at WallX, its
  // normal facing the start side.
  bool RaycastNoSlide(CollisionMask, Geom2d::Vector start, Geom2d::Vector target, Geom2d::Vector& hit,
                      Geom2d::Vector& normal) override {
    hit = target;
    normal = Geom2d::Vector(0.0f, 0.0f);
    if (!HasWall || (start.x - WallX) * (target.x - WallX) > 0.0f || start.x == target.x) return false;
    const float t = (WallX - start.x) / (target.x - start.x);
    hit = Geom2d::Vector(WallX, start.y + (target.y - start.y) * t);
    normal = Geom2d::Vector(start.x < WallX ? -1.0f : 1.0f, 0.0f);
    return true;
  }
  bool IsPointPassable(CollisionMask, Geom2d::Vector p) override { return !HasWall || p.x < WallX; }
  // The point itself unless a test answers for it.
  Geom2d::Vector ClosestPassablePoint(CollisionMask mask, Geom2d::Vector p, float seekRadius) override {
    return Closest ? Closest(mask, p, seekRadius) : p;
  }
  std::function<Geom2d::Vector(CollisionMask, Geom2d::Vector, float)> Closest;
  // Every point lies in the one area AreaId.
  int32_t GetAreaID(Geom2d::Vector) override { return AreaId; }
  std::span<const int32_t> ModifiedAreas() override { return Areas; }
  // A mask written stays; an area never written answers twice its id.
  void SetCollisionMaskForArea(int32_t areaID, CollisionMask mask) override { AreaMasks[areaID] = mask; }
  CollisionMask GetCollisionMaskForArea(int32_t areaID) override {
    auto it = AreaMasks.find(areaID);
    return it != AreaMasks.end() ? it->second : CollisionMask(areaID * 2);
  }
  void SetAreaCollisionMaskCallback(AreaMaskCallback) override {}
  std::map<int32_t, CollisionMask> AreaMasks;
  int32_t AreaId = 0;
  int32_t Clears = 0;
  std::vector<int32_t> Areas;
  // Points at or past the wall are inside it.
  bool HasWall = false;
  float WallX = 0.0f;
};

// A block or message that does not cross the pipe raises std::logic_error:
// the battle under test wrote something its peer cannot read.
class PipeTransport final : public Shared::Battle::Common::ITrustedSideTransport {
 public:
  using PlayerRole = Shared::Battle::Common::PlayerRole;
  struct Block {
    PlayerRole Role;
    Shared::Time Stamp;
    std::vector<uint8_t> Bytes;
  };
  struct DeliveredTick {
    Shared::ID<Shared::Battle::Common::LogicTick> TickId;
    Shared::TimeSpan Span;
    Shared::Time GameTime;
    std::vector<std::vector<uint8_t>> Messages;
    // Per message: "all", "team {id}" or the role's text.
    std::vector<std::string> Receivers;
  };

  void* QueryImplementator(std::type_index type) override {
    if (type == typeid(PipeTransport)) return this;
    return nullptr;
  }
  // Connects and disconnects held for the tick reach the world here, in
  // the order the clients made them.
  void PrepareForTick(Shared::Battle::IWorld&) override {
    ++Prepared;
    std::vector<std::pair<PlayerRole, bool>> held;
    held.swap(mHeld);
    for (const auto& [role, disconnect] : held) {
      if (disconnect) {
        mOnDisconnect.Invoke(role);
      } else {
        Serve(role);
        mOnConnect.Invoke(role);
      }
    }
  }
  bool IsSharedTransport() const override { return false; }
  Shared::List<Shared::Battle::Common::ClientInfo>* ExtractClientsCommands(Shared::TimeSpan tickSpan) override {
    using Shared::Battle::Common::ClientInfo;
    using Shared::Battle::UntrustedLogicTickData;
    Shared::List<ClientInfo>* list = Shared::Lists<ClientInfo>::Allocate();
    std::vector<Block> later;
    for (Block& block : mBlocks) {
      if (tickSpan.End() < block.Stamp) {
        later.push_back(std::move(block));
        continue;
      }
      ClientInfo* info = nullptr;
      for (ClientInfo& c : *list) {
        if (c.Role == block.Role) info = &c;
      }
      if (info == nullptr) {
        list->emplace_back(block.Role, std::vector<std::unique_ptr<UntrustedLogicTickData>>{});
        info = &list->back();
      }
      auto read = TryReadModel<UntrustedLogicTickData>(block.Bytes);
      if (read == nullptr) throw std::logic_error("PipeTransport: a command block did not read back");
      info->ticksData.push_back(read.TakePlain());
    }
    mBlocks = std::move(later);
    return list;
  }
  std::span<const PlayerRole> EnumerateClients() const override { return mClients; }
  void SendTickData(Shared::ID<Shared::Battle::Common::LogicTick> tickId, Shared::TimeSpan tickSpan,
                    Shared::Time gameTime) override {
    Delivered.push_back(DeliveredTick{tickId, tickSpan, gameTime, std::move(mCurrent), std::move(mReceivers)});
    mCurrent.clear();
    mReceivers.clear();
    if (!mSpareLists.empty()) {
      mCurrent = std::move(mSpareLists.back().first);
      mReceivers = std::move(mSpareLists.back().second);
      mSpareLists.pop_back();
    }
  }
  void SendEvent(PlayerRole receiver, Shared::Battle::Common::LogicMessage* msg) override {
    Take(msg, receiver.ToString());
  }
  void BroadcastEvent(const Shared::Battle::Common::BattleTeam& team, Shared::Battle::Common::LogicMessage* msg) override {
    Take(msg, "team " + std::to_string(team.TeamId()));
  }
  void BroadcastEvent(Shared::Battle::Common::LogicMessage* msg) override { Take(msg, "all"); }
  ConnectEvent::Subscription SubscribeOnConnect(ConnectEvent::Handler handler) override {
    return mOnConnect.Add(std::move(handler));
  }
  bool UnsubscribeOnConnect(ConnectEvent::Subscription s) override { return mOnConnect.Remove(s); }
  ConnectEvent::Subscription SubscribeOnDisconnect(ConnectEvent::Handler handler) override {
    return mOnDisconnect.Add(std::move(handler));
  }
  bool UnsubscribeOnDisconnect(ConnectEvent::Subscription s) override { return mOnDisconnect.Remove(s); }
  void Close() override { Closed = true; }

  // The client's side.
  // A role that comes back is served once. With HoldConnects they wait for
  // the next tick's preparation, as a network transport raises them.
  void Connect(PlayerRole role) {
    if (HoldConnects) {
      mHeld.emplace_back(role, false);
      return;
    }
    Serve(role);
    mOnConnect.Invoke(role);
  }
  void Disconnect(PlayerRole role) {
    if (HoldConnects) {
      mHeld.emplace_back(role, true);
      return;
    }
    mOnDisconnect.Invoke(role);
  }
  // Served from now on without a connect (a replay's observer).
  void Serve(PlayerRole role) {
    if (std::find(mClients.begin(), mClients.end(), role) == mClients.end()) mClients.push_back(role);
  }
  void ClientSend(PlayerRole role, Shared::Battle::UntrustedLogicTickData& block, Shared::Time stamp) {
    std::optional<std::vector<uint8_t>> bytes = TryWriteModel(&block);
    if (!bytes) throw std::logic_error("PipeTransport: a command block did not write");
    mBlocks.push_back(Block{role, stamp, std::move(*bytes)});
  }

  // Forgets the delivered ticks and keeps their storage for the ticks to
  // come to write into (for runs that read nothing).
  void Recycle() {
    for (DeliveredTick& tick : Delivered) {
      for (std::vector<uint8_t>& bytes : tick.Messages) {
        bytes.clear();
        mSpareBytes.push_back(std::move(bytes));
      }
      tick.Messages.clear();
      tick.Receivers.clear();
      mSpareLists.emplace_back(std::move(tick.Messages), std::move(tick.Receivers));
    }
    Delivered.clear();
  }

  std::vector<DeliveredTick> Delivered;
  int32_t Prepared = 0;
  bool HoldConnects = false;
  bool Closed = false;

 private:
  void Take(Shared::Battle::Common::LogicMessage* msg, std::string receiver) {
    std::vector<uint8_t> bytes;
    if (!mSpareBytes.empty()) {
      bytes = std::move(mSpareBytes.back());
      mSpareBytes.pop_back();
    }
    const bool ok = TryWriteModelInto(mWriter, msg, bytes);
    msg->Release();
    if (!ok) throw std::logic_error("PipeTransport: a message did not write");
    mCurrent.push_back(std::move(bytes));
    mReceivers.push_back(std::move(receiver));
  }

  Serializer::ModelFactory mFactory;
  Serializer::DataWriter mWriter{mFactory};
  std::vector<std::vector<uint8_t>> mSpareBytes;
  std::vector<std::pair<std::vector<std::vector<uint8_t>>, std::vector<std::string>>> mSpareLists;

  std::vector<Block> mBlocks;
  std::vector<PlayerRole> mClients;
  std::vector<std::pair<PlayerRole, bool>> mHeld;
  std::vector<std::vector<uint8_t>> mCurrent;
  std::vector<std::string> mReceivers;
  ConnectEvent mOnConnect;
  ConnectEvent mOnDisconnect;
};

}  // namespace Testing::Battle
