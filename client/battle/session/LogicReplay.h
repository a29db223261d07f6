#pragma once

// Logic replays of in-process PvE battles: recording puts the trusted side's
// records (through the trusted replay writer in front of the void
// transport) and one PvE record per tick (what the player closed since the
// previous tick, and whether the world was stopped) into the log; playback
// feeds the recorded commands to a fresh world through the trusted replay
// reader and re-issues the recorded closes before each tick.

#include <memory>
#include <string>
#include <vector>

#include "battle/common/replay/ReplayLog.h"
#include "battle/common/tick/ILogWriter.h"
#include "battle/trusted/world/ReplayTransports.h"
#include "client/battle/session/AsyncBattle.h"
#include "client/battle/session/PVEExtension.h"
#include "client/battle/session/ReplayTicks.h"

namespace Mixed {

// The holder goes last: the reader outlives the layer over it.
struct ReplayReadHolder {
  std::unique_ptr<Shared::Battle::Trusted::ReplayReadTransportWrapper> mReader;
};

// The trusted side of a logic replay in front of the in-process battle's
// void transport: the trusted world takes the recorded commands and
// connections; the client world shares its state unless the log is of a
// relay battle.
class ReplayReadTransport final : private ReplayReadHolder, public Common::TrustedSideTransportWrapped {
 public:
  // The log and the transport outlive this one.
  ReplayReadTransport(Common::ReplayLog& replayLog, PlayerRole role, VoidTransport& transport);
  void Init(Shared::Battle::Trusted::TrustedLogic& world) { mReader->Init(world); }
  bool IsSharedTransport() const override { return mShared; }
  Shared::Battle::Trusted::ReplayReadTransportWrapper& Reader() const { return *mReader; }

 private:
  bool mShared;
};

class PVEExtensionReplayWrite final : public PVEExtension {
 public:
  PVEExtensionReplayWrite(Common::ILogWriter& dataWriter, IPVEBattleEventListener& listener,
                          Trusted::IPVEExtTransportUntrusted& transport)
      : PVEExtension(listener, transport), mDataWriter(dataWriter) {}

  // The record of the closes since the previous one; the lists are emptied.
  void WriteActions();

 protected:
  void CloseDialogInternal(const std::optional<std::string>& dialogID) override;
  void StopHighlightInternal(const std::string& highlightId) override;
  void CloseBattleHelpWindowInternal(const std::string& battleHelpId) override;

 private:
  Common::ILogWriter& mDataWriter;
  std::vector<std::string> closeDialogs;
  std::vector<std::string> stopHighlits;
  std::vector<std::string> closeInfos;
};

class PVEExtensionReplayRead final : public PVEExtension {
 public:
  PVEExtensionReplayRead(Common::ReplayLog& replayLog, IPVEBattleEventListener& listener,
                         Trusted::IPVEExtTransportUntrusted& transport)
      : PVEExtension(listener, transport), replay(replayLog), mListener(listener) {}

  // The next PvE record's closes, re-issued; Shared::InvalidOperationException
  // when the log has no record left.
  void InvokeActions();

 private:
  Common::ReplayLog& replay;
  IPVEBattleEventListener& mListener;
};

class PVEBattleReplayWriteWrapper final : public PVEBattleWrapper {
 public:
  PVEBattleReplayWriteWrapper(PVEExtensionReplayWrite& extension, std::unique_ptr<Shared::Battle::IClientBattle> battle)
      : PVEBattleWrapper(extension, std::move(battle)), mPVE(extension) {}
  void Tick(Shared::DeltaTime deltaTime) override {
    mPVE.WriteActions();
    PVEBattleWrapper::Tick(deltaTime);
  }

 private:
  PVEExtensionReplayWrite& mPVE;
};

class PVEBattleReplayReadWrapper final : public PVEBattleWrapper {
 public:
  // The reader is the battle's (owned by it); null when none.
  PVEBattleReplayReadWrapper(PVEExtensionReplayRead& extension, std::unique_ptr<Shared::Battle::IClientBattle> battle,
                             Shared::Battle::Trusted::ReplayReadTransportWrapper* reader)
      : PVEBattleWrapper(extension, std::move(battle)), mPVE(extension), mReader(reader) {}
  void Tick(Shared::DeltaTime deltaTime) override {
    mPVE.InvokeActions();
    PVEBattleWrapper::Tick(deltaTime);
  }
  // The first value the replaying world did not reproduce.
  const std::optional<Shared::Battle::Trusted::ReplayMismatch>* FirstMismatch() const {
    return mReader != nullptr ? &mReader->Reader().FirstMismatch() : nullptr;
  }
  // Trusted tick records not played yet.
  size_t TicksLeft() const { return mReader != nullptr ? mReader->Replay().TicksLeft() : 0; }

 private:
  PVEExtensionReplayRead& mPVE;
  Shared::Battle::Trusted::ReplayReadTransportWrapper* mReader;
};

class AsyncBattleReplay {
 public:
  // The in-process battle (the asynchronous arena's) recorded into
  // `logWriter` (head not written here): the trusted side's records, and
  // the client world's boundary as client records (the outer calls, what
  // it sends and is given, the clock it reads). Its events go to the
  // builder's listener as in a battle not recorded.
  static std::unique_ptr<ReplayWriterBattle> BuildWriter(
      Common::ILogWriter& logWriter, int32_t seed, std::unique_ptr<Shared::Battle::Trusted::BattleScript> battleScript,
      PlayerRole role, const Common::BattleData& battleData,
      IUntrustedLogicConstructionDataBuilder& untrustedLogicDataBuilder, const Common::PlayerDataSet* selectedHeroes,
      Shared::Battle::ILogicInfoPresenterProxy* lipProxy,
      Shared::Battle::Trusted::IBattleStatisticsTracker* statisticsTracker, const Shared::IDateTimeProvider* clock);

  // The in-process PvE battle recorded into `logWriter` (head not written
  // here); not owned, outlives the battle, closed with the trusted side.
  static std::unique_ptr<PVEBattleReplayWriteWrapper> BuildWriterPVE(
      Common::ILogWriter& logWriter, int32_t seed, std::unique_ptr<Shared::Battle::Trusted::BattleScript> battleScript,
      PlayerRole role, const Common::BattleData& battleData,
      IUntrustedLogicConstructionDataBuilder& untrustedLogicDataBuilder, const Common::PlayerDataSet* selectedHeroes,
      Shared::Battle::ILogicInfoPresenterProxy* lipProxy,
      Shared::Battle::Trusted::IBattleStatisticsTracker* statisticsTracker, PVEExtensionReplayWrite& extension,
      const Shared::IDateTimeProvider* clock);

  // The log's battle played again: its seed and heroes, its commands.
  static std::unique_ptr<PVEBattleReplayReadWrapper> BuldReaderPVE(
      Common::ReplayLog& replayLog, std::unique_ptr<Shared::Battle::Trusted::BattleScript> battleScript,
      PlayerRole role, IUntrustedLogicConstructionDataBuilder& untrustedLogicDataBuilder,
      Shared::Battle::ILogicInfoPresenterProxy* lipProxy, const Common::BattleData& battleData,
      PVEExtensionReplayRead& extension, Shared::Battle::Trusted::IBattleStatisticsTracker* statisticsTracker,
      const Shared::IDateTimeProvider* clock);
};

}  // namespace Mixed
