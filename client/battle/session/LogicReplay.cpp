#include "client/battle/session/LogicReplay.h"

#include "battle/common/tick/TickRecords.h"
#include "core/Exceptions.h"
#include "core/diag/Diagnostics.h"
#include "log/Log.h"

namespace Mixed {

namespace {

// The trusted replay reader as the in-process battle needs it: the client
// world shares the trusted state, so the reader's side is a shared one too.
// Holds the reader: as the first base it outlives the wrapping base, which
// unsubscribes from it when it goes.
struct ReplayReadHolder {
  std::unique_ptr<Shared::Battle::Trusted::ReplayReadTransportWrapper> mReader;
};

class SharedReplayRead final : private ReplayReadHolder, public Common::TrustedSideTransportWrapped {
 public:
  explicit SharedReplayRead(std::unique_ptr<Shared::Battle::Trusted::ReplayReadTransportWrapper> reader)
      : ReplayReadHolder{std::move(reader)}, TrustedSideTransportWrapped(static_cast<Common::ITrustedSideTransport&>(*mReader)) {}
  bool IsSharedTransport() const override { return true; }
};

}  // namespace

void PVEExtensionReplayWrite::WriteActions() {
  Common::PVETickInfo record;
  record.stopTheWorld = StopTheWorld();
  record.closeDialogs = std::move(closeDialogs);
  record.stopHighlits = std::move(stopHighlits);
  record.closeInfos = std::move(closeInfos);
  record.WriteTo(mDataWriter);
  closeDialogs.clear();
  stopHighlits.clear();
  closeInfos.clear();
}

void PVEExtensionReplayWrite::CloseDialogInternal(const std::optional<std::string>& dialogID) {
  closeDialogs.push_back(dialogID.value_or(""));
  PVEExtension::CloseDialogInternal(dialogID);
}

void PVEExtensionReplayWrite::StopHighlightInternal(const std::string& highlightId) {
  stopHighlits.push_back(highlightId);
  PVEExtension::StopHighlightInternal(highlightId);
}

void PVEExtensionReplayWrite::CloseBattleHelpWindowInternal(const std::string& battleHelpId) {
  closeInfos.push_back(battleHelpId);
  PVEExtension::CloseBattleHelpWindowInternal(battleHelpId);
}

void PVEExtensionReplayRead::InvokeActions() {
  if (replay.pveTicks.empty()) throw Shared::InvalidOperationException("The replay has no PvE record left");
  Common::PVETickInfo record = std::move(replay.pveTicks.front());
  replay.pveTicks.pop_front();
  DBG::Diagnostics::Assert(record.stopTheWorld == StopTheWorld(), "ReplayError! wrong StopTheWorld");
  for (const std::string& id : record.closeDialogs) {
    mListener.CloseDialog();
    CloseDialogInternal(id.empty() ? std::nullopt : std::optional<std::string>(id));
  }
  for (const std::string& id : record.stopHighlits) StopHighlightInternal(id);
  for (const std::string& id : record.closeInfos) {
    mListener.CloseBattleHelpWindow();
    CloseBattleHelpWindowInternal(id);
  }
}

std::unique_ptr<PVEBattleReplayWriteWrapper> AsyncBattleReplay::BuildWriterPVE(
    Common::ILogWriter& logWriter, int32_t seed, std::unique_ptr<Trusted::BattleScript> battleScript, PlayerRole role,
    const Common::BattleData& battleData, IUntrustedLogicConstructionDataBuilder& untrustedLogicDataBuilder,
    const Common::PlayerDataSet* selectedHeroes, Shared::Battle::ILogicInfoPresenterProxy* lipProxy,
    Trusted::IBattleStatisticsTracker* statisticsTracker, PVEExtensionReplayWrite& extension,
    const Shared::IDateTimeProvider* clock) {
  Trusted::ReplayWriterTransport* writer = nullptr;
  std::unique_ptr<AsyncBattle> battle = AsyncBattle::Build(
      nullptr, std::move(battleScript), role, battleData, untrustedLogicDataBuilder, selectedHeroes, lipProxy,
      statisticsTracker, nullptr, nullptr, seed, clock, [&](VoidTransport& transport) {
        auto layer = std::make_unique<Trusted::ReplayWriterTransport>(logWriter, transport);
        writer = layer.get();
        return std::unique_ptr<Common::ITrustedSideTransport>(std::move(layer));
      });
  writer->Init(battle->TrustedWorld());
  return std::make_unique<PVEBattleReplayWriteWrapper>(extension, std::move(battle));
}

std::unique_ptr<PVEBattleReplayReadWrapper> AsyncBattleReplay::BuldReaderPVE(
    Common::ReplayLog& replayLog, std::unique_ptr<Trusted::BattleScript> battleScript, PlayerRole role,
    IUntrustedLogicConstructionDataBuilder& untrustedLogicDataBuilder, Shared::Battle::ILogicInfoPresenterProxy* lipProxy,
    const Common::BattleData& battleData, PVEExtensionReplayRead& extension,
    Trusted::IBattleStatisticsTracker* statisticsTracker, const Shared::IDateTimeProvider* clock) {
  Trusted::ReplayReadTransportWrapper* reader = nullptr;
  std::unique_ptr<AsyncBattle> battle = AsyncBattle::Build(
      nullptr, std::move(battleScript), role, battleData, untrustedLogicDataBuilder, replayLog.dataSet.get(), lipProxy,
      statisticsTracker, nullptr, nullptr, replayLog.rndSeed, clock, [&](VoidTransport& transport) {
        auto wrapper = std::make_unique<Trusted::ReplayReadTransportWrapper>(replayLog, role, transport);
        reader = wrapper.get();
        return std::unique_ptr<Common::ITrustedSideTransport>(std::make_unique<SharedReplayRead>(std::move(wrapper)));
      });
  reader->Init(battle->TrustedWorld());
  return std::make_unique<PVEBattleReplayReadWrapper>(extension, std::move(battle), reader);
}

}  // namespace Mixed
