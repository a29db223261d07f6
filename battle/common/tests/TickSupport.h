#pragma once

// Test stand-ins for the tick contract: worlds that record every step they
// are asked to run, and an in-process trusted-side transport that carries
// command blocks and messages as bytes, the way the pipe transports do.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "battle/common/commands/Commands.h"
#include "battle/common/tests/EntitySupport.h"
#include "battle/common/tick/BattleTick.h"
#include "battle/common/tick/TickRecords.h"
#include "battle/common/tick/TrustedSideTransport.h"
#include "serializer/binary/DataReader.h"
#include "serializer/binary/DataWriter.h"
#include "serializer/factory/ModelFactory.h"

namespace TickTest {

using namespace Shared;
using namespace Shared::Battle;
using namespace Shared::Battle::Common;
using namespace Shared::Battle::Common::Commands;
using EntityTest::EnsureBattleModels;

using StepLog = std::vector<std::string>;

// Both worlds write into one log: "T:Step" and "C:Step".
class RecordingTrusted : public IBattleTrusted {
 public:
  explicit RecordingTrusted(StepLog& log) : mLog(log) {}
  void ProcessBattleScript() override { mLog.push_back("T:ProcessBattleScript"); }
  void ProcessAbilities() override { mLog.push_back("T:ProcessAbilities"); }
  void CollectCommands() override { mLog.push_back("T:CollectCommands"); }
  void ProcessStrategies() override { mLog.push_back("T:ProcessStrategies"); }
  void ProcessCommands() override { mLog.push_back("T:ProcessCommands"); }
  void RefreshEntities() override { mLog.push_back("T:RefreshEntities"); }
  void DestroyEntities() override { mLog.push_back("T:DestroyEntities"); }
  void PostProcessBattleScript() override { mLog.push_back("T:PostProcessBattleScript"); }
  void SendSyncWorld() override { mLog.push_back("T:SendSyncWorld"); }
  void ResetEvents() override { mLog.push_back("T:ResetEvents"); }
  void ProcessCheats() override { mLog.push_back("T:ProcessCheats"); }

 protected:
  StepLog& mLog;
};

class RecordingUntrusted : public IBattleUntrusted {
 public:
  explicit RecordingUntrusted(StepLog& log) : mLog(log) {}
  void SyncFromServer() override { mLog.push_back("C:SyncFromServer"); }
  void ProcessStrategies() override { mLog.push_back("C:ProcessStrategies"); }
  void SendCommands() override { mLog.push_back("C:SendCommands"); }
  void DestroyEntities() override { mLog.push_back("C:DestroyEntities"); }
  void NotifyEnvironment() override { mLog.push_back("C:NotifyEnvironment"); }

 protected:
  StepLog& mLog;
};

// A battle kind that runs one composed logic in OnTick.
class ComposedBattle final : public SharedLogic {
 public:
  explicit ComposedBattle(SharedData& data) { Construct(&data); }
  void SetLogic(IBattleLogic* logic) { mLogic = logic; }
  void OnTick(DeltaTime deltaTime) override {
    ++OnTicks;
    if (mLogic != nullptr) mLogic->Tick(deltaTime);
  }
  int32_t OnTicks = 0;

 private:
  IBattleLogic* mLogic = nullptr;
};

// Counts the clear of the movement diagnostics; everything else is inert.
class CountingMovement final : public IMovement {
 public:
  void ClearDiagnostics() override { ++Clears; }
  Geom2d::Vector LocalAvoidance(CollisionMask, Geom2d::Vector p, float, Geom2d::Vector) override { return p; }
  bool RaycastNoSlide(CollisionMask, Geom2d::Vector, Geom2d::Vector, Geom2d::Vector&, Geom2d::Vector&) override {
    return false;
  }
  bool IsPointPassable(CollisionMask, Geom2d::Vector) override { return true; }
  Geom2d::Vector ClosestPassablePoint(CollisionMask, Geom2d::Vector p, float) override { return p; }
  int32_t GetAreaID(Geom2d::Vector) override { return 0; }
  std::span<const int32_t> ModifiedAreas() override { return Areas; }
  void SetCollisionMaskForArea(int32_t, CollisionMask) override {}
  CollisionMask GetCollisionMaskForArea(int32_t areaID) override { return CollisionMask(areaID * 2); }
  void SetAreaCollisionMaskCallback(AreaMaskCallback) override {}
  int32_t Clears = 0;
  std::vector<int32_t> Areas;
};

inline std::vector<uint8_t> WriteModel(Serializer::IDataStruct* model) {
  Serializer::ModelFactory factory;
  Serializer::DataWriter writer(factory);
  std::unique_ptr<Serializer::IDataStruct> lent(model);
  const bool ok = writer.Add(lent);
  (void)lent.release();
  EXPECT_TRUE(ok);
  return writer.ToArray();
}

template <class T>
Serializer::ModelRef<T> ReadModel(const std::vector<uint8_t>& bytes) {
  Serializer::ModelFactory factory;
  Serializer::DataReader reader(factory, nullptr);
  reader.Reader.Reset(bytes, 0, int32_t(bytes.size()));
  Serializer::ModelRef<T> out;
  EXPECT_TRUE(reader.Add(out));
  EXPECT_TRUE(reader.IsEndOfBuffer());
  return out;
}

// The trusted side of an in-process pipe: blocks and messages cross it as
// bytes, blocks wait until a tick whose end reaches their stamp.
class PipeTransport final : public ITrustedSideTransport {
 public:
  struct Block {
    PlayerRole Role;
    Time Stamp;
    std::vector<uint8_t> Bytes;
  };
  struct DeliveredTick {
    ID<LogicTick> TickId;
    TimeSpan Span;
    Time GameTime;
    std::vector<std::vector<uint8_t>> Messages;
  };

  void* QueryImplementator(std::type_index type) override {
    if (type == typeid(PipeTransport)) return this;
    return nullptr;
  }
  void PrepareForTick(IWorld&) override { ++Prepared; }
  bool IsSharedTransport() const override { return false; }
  List<ClientInfo>* ExtractClientsCommands(TimeSpan tickSpan) override {
    List<ClientInfo>* list = Lists<ClientInfo>::Allocate();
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
      auto read = ReadModel<UntrustedLogicTickData>(block.Bytes);
      info->ticksData.push_back(read.TakePlain());
    }
    mBlocks = std::move(later);
    return list;
  }
  std::span<const PlayerRole> EnumerateClients() const override { return mClients; }
  void SendTickData(ID<LogicTick> tickId, TimeSpan tickSpan, Time gameTime) override {
    Delivered.push_back(DeliveredTick{tickId, tickSpan, gameTime, std::move(mCurrent)});
    mCurrent.clear();
  }
  void SendEvent(PlayerRole, LogicMessage* msg) override { Take(msg); }
  void BroadcastEvent(const BattleTeam&, LogicMessage* msg) override { Take(msg); }
  void BroadcastEvent(LogicMessage* msg) override { Take(msg); }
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
  void Connect(PlayerRole role) {
    mClients.push_back(role);
    mOnConnect.Invoke(role);
  }
  void Disconnect(PlayerRole role) { mOnDisconnect.Invoke(role); }
  void ClientSend(PlayerRole role, UntrustedLogicTickData& block, Time stamp) {
    mBlocks.push_back(Block{role, stamp, WriteModel(&block)});
  }

  std::vector<DeliveredTick> Delivered;
  int32_t Prepared = 0;
  bool Closed = false;

 private:
  void Take(LogicMessage* msg) {
    mCurrent.push_back(WriteModel(msg));
    msg->Release();
  }

  std::vector<Block> mBlocks;
  std::vector<PlayerRole> mClients;
  std::vector<std::vector<uint8_t>> mCurrent;
  ConnectEvent mOnConnect;
  ConnectEvent mOnDisconnect;
};

}  // namespace TickTest
