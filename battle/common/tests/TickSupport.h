#pragma once

// Test stand-ins for the tick contract: worlds that record every step they
// are asked to run and a battle that runs one composed logic; the in-process
// pipe and the inert level come from the rig (testing/battle/PipeTransport.h).

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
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
#include "testing/battle/PipeTransport.h"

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
  // The logic ticks until the returned scope ends: the logics are a test's
  // locals, which the battle (a fixture's member) outlives.
  class Using {
   public:
    explicit Using(ComposedBattle& battle) : mBattle(battle) {}
    Using(const Using&) = delete;
    Using& operator=(const Using&) = delete;
    ~Using() { mBattle.mLogic = nullptr; }

   private:
    ComposedBattle& mBattle;
  };
  [[nodiscard]] Using Use(IBattleLogic& logic) {
    mLogic = &logic;
    return Using(*this);
  }
  void OnTick(DeltaTime deltaTime) override {
    ++OnTicks;
    if (mLogic != nullptr) mLogic->Tick(deltaTime);
  }
  int32_t OnTicks = 0;

 private:
  IBattleLogic* mLogic = nullptr;
};

using Testing::Battle::CountingMovement;
using Testing::Battle::PipeTransport;

// The rig's model byte helpers, checked: the model writes, the bytes read
// back whole.
inline std::vector<uint8_t> WriteModel(Serializer::IDataStruct* model) {
  std::optional<std::vector<uint8_t>> bytes = Testing::Battle::TryWriteModel(model);
  EXPECT_TRUE(bytes.has_value());
  return bytes ? std::move(*bytes) : std::vector<uint8_t>{};
}

template <class T>
Serializer::ModelRef<T> ReadModel(const std::vector<uint8_t>& bytes) {
  Serializer::ModelRef<T> out = Testing::Battle::TryReadModel<T>(bytes);
  EXPECT_TRUE(out != nullptr);
  return out;
}

}  // namespace TickTest
