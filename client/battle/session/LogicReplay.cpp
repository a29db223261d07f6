/*
 * Builds battles that write themselves to a replay log and battles that run from one. Recording
 * puts a writing layer over the trusted side's transport; playback puts a ReplayReadTransport in
 * the same place and takes seed and hero set from the log. The PvE extensions add one record per
 * tick of closed dialogs, highlights and help windows, which the reading side consumes in the same
 * order. BuildWriter and the AsyncBattleUntrustedReplay builders cover the client side too, with
 * its own transport and clock. Where a layer needs the trusted world, the battle is built first
 * and the layer is bound with Init afterwards.
 */
#include "client/battle/session/LogicReplay.h"

#include "battle/common/tick/TickRecords.h"
#include "client/battle/world/Interpolators.h"
#include "client/battle/world/SyncClient.h"
#include "core/Exceptions.h"
#include "core/diag/Diagnostics.h"
#include "log/Log.h"

namespace Mixed {

// The holder has to be constructed before the wrapped transport, which binds a reference to the
// reader it owns. Every battle mode other than SyncPVP counts as shared here.
ReplayReadTransport::ReplayReadTransport(Common::ReplayLog& replayLog, PlayerRole role, VoidTransport& transport)
    : ReplayReadHolder{std::make_unique<Trusted::ReplayReadTransportWrapper>(replayLog, role, transport)},
      TrustedSideTransportWrapped(static_cast<Common::ITrustedSideTransport&>(*mReader)),
      mShared(replayLog.battleMode != Common::BattleMode::SyncPVP) {}

// Writes a record even when nothing was closed, because InvokeActions takes one record per call
// and throws when it finds none.
void PVEExtensionReplayWrite::WriteActions() {
  Common::PVETickInfo record;
  record.stopTheWorld = StopTheWorld();
  record.closeDialogs = std::move(closeDialogs);
  record.stopHighlits = std::move(stopHighlits);
  record.closeInfos = std::move(closeInfos);
  record.WriteTo(mDataWriter);
  // A moved-from vector has no guaranteed content, so the lists are emptied explicitly; otherwise
  // an entry could show up again in the next record.
  closeDialogs.clear();
  stopHighlits.clear();
  closeInfos.clear();
}

// The close is noted for the next WriteActions and then carried out by the base class, so the
// recorded battle still behaves like a plain one.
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

// Applies one record: dialogs first, then highlights, then help windows. Order is kept within each
// list but not between them: a help window closed before a dialog in the same record plays back
// after it.
void PVEExtensionReplayRead::InvokeActions() {
  replay.FetchPveTick();
  if (replay.pveTicks.empty()) throw Shared::InvalidOperationException("The replay has no PvE record left");
  // The record leaves the queue before any listener runs, so the calls below work on a local copy
  // and the next call starts at the following record.
  Common::PVETickInfo record = std::move(replay.pveTicks.front());
  replay.pveTicks.pop_front();
  // The flag is compared, not applied: a difference means the playback no longer follows the
  // recorded battle.
  DBG::Diagnostics::Assert(record.stopTheWorld == StopTheWorld(), "ReplayError! wrong StopTheWorld");
  for (const std::string& id : record.closeDialogs) {
    mListener.CloseDialog();
    // An empty id is passed on as no id, the counterpart of the value_or on the writing side.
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
  // Set by the factory lambda while Build runs. It does not own the layer, which goes to the
  // battle, and Init below relies on the factory having been called.
  Trusted::ReplayWriterTransport* writer = nullptr;
  std::unique_ptr<AsyncBattle> battle = AsyncBattle::Build(
      nullptr, std::move(battleScript), role, battleData, untrustedLogicDataBuilder, selectedHeroes, lipProxy,
      statisticsTracker, nullptr, nullptr, seed, clock, [&](VoidTransport& transport) {
        auto layer = std::make_unique<Trusted::ReplayWriterTransport>(logWriter, transport);
        writer = layer.get();
        return std::unique_ptr<Common::ITrustedSideTransport>(std::move(layer));
      });
  writer->Init(battle->TrustedWorld());
  battle->AllowHandOver();
  return std::make_unique<PVEBattleReplayWriteWrapper>(extension, std::move(battle));
}

// Counterpart of BuildWriterPVE. There is no seed or hero parameter because both come from the
// log; other values would make the logic run differently from the recording.
std::unique_ptr<PVEBattleReplayReadWrapper> AsyncBattleReplay::BuldReaderPVE(
    Common::ReplayLog& replayLog, std::unique_ptr<Trusted::BattleScript> battleScript, PlayerRole role,
    IUntrustedLogicConstructionDataBuilder& untrustedLogicDataBuilder, Shared::Battle::ILogicInfoPresenterProxy* lipProxy,
    const Common::BattleData& battleData, PVEExtensionReplayRead& extension,
    Trusted::IBattleStatisticsTracker* statisticsTracker, const Shared::IDateTimeProvider* clock) {
  ReplayReadTransport* reader = nullptr;
  std::unique_ptr<AsyncBattle> battle = AsyncBattle::Build(
      nullptr, std::move(battleScript), role, battleData, untrustedLogicDataBuilder, replayLog.dataSet.get(), lipProxy,
      statisticsTracker, nullptr, nullptr, replayLog.rndSeed, clock, [&](VoidTransport& transport) {
        auto layer = std::make_unique<ReplayReadTransport>(replayLog, role, transport);
        reader = layer.get();
        return std::unique_ptr<Common::ITrustedSideTransport>(std::move(layer));
      });
  reader->Init(battle->TrustedWorld());
  // A recorded hand-over plays back as it was taken.
  battle->AllowHandOver();
  // The reader pointer stays valid although the battle is moved in the same call: moving the
  // unique_ptr does not relocate the transport it leads to.
  return std::make_unique<PVEBattleReplayReadWrapper>(extension, std::move(battle), &reader->Reader());
}

std::unique_ptr<ReplayWriterBattle> AsyncBattleReplay::BuildWriter(
    Common::ILogWriter& logWriter, int32_t seed, std::unique_ptr<Trusted::BattleScript> battleScript, PlayerRole role,
    const Common::BattleData& battleData, IUntrustedLogicConstructionDataBuilder& untrustedLogicDataBuilder,
    const Common::PlayerDataSet* selectedHeroes, Shared::Battle::ILogicInfoPresenterProxy* lipProxy,
    Trusted::IBattleStatisticsTracker* statisticsTracker, const Shared::IDateTimeProvider* clock) {
  // Without a clock the battle runs on the UTC system time.
  const Shared::IDateTimeProvider& dates = clock != nullptr ? *clock : Shared::UtcNowDateTimeProvider::Instance();
  auto transport = std::make_unique<VoidTransport>(role);
  // Kept because ownership moves into the battle below, while the layers and FakeConnect still
  // need the transport.
  VoidTransport& mixed = *transport;
  ReplayWriterBattleParts parts;
  parts.TickWriter = std::make_unique<ReplayTickWriter>(logWriter);
  // Wraps the real clock with the tick writer. The battle receives both: the plain dates and, as
  // its last argument, this recording clock.
  parts.Clock = std::make_unique<ReplayWriteDateTimeProvider>(*parts.TickWriter, dates);
  parts.ClientSide = std::make_unique<UntrustedReplayWriterMixedTransport>(*parts.TickWriter, mixed);
  auto trusted = std::make_unique<Trusted::ReplayWriterTransport>(logWriter, mixed);
  Trusted::ReplayWriterTransport& recorder = *trusted;
  // The client side and the clock go in as raw pointers owned by parts, so parts must live as long
  // as the battle uses them; the trusted layer is handed over entirely.
  auto battle = std::make_unique<AsyncBattle>(
      nullptr, std::move(transport), std::move(battleScript), role, battleData, untrustedLogicDataBuilder,
      selectedHeroes, lipProxy, statisticsTracker, std::make_unique<Common::SubtractiveRandom>(seed), dates, nullptr,
      nullptr, std::move(trusted), parts.ClientSide.get(), parts.Clock.get());
  // Connected before the recorder is bound, as the playback connects
  // before its reader is.
  mixed.FakeConnect();
  recorder.Init(battle->TrustedWorld());
  parts.TickWriter->Init(&battle->ClientWorld());
  // Moving parts leaves the pointers given to the battle intact, since its members sit on the heap
  // behind unique_ptrs.
  return std::make_unique<ReplayWriterBattle>(std::move(parts), std::move(battle));
}

// Playback of a BuildWriter recording with both sides running: trusted logic reads through
// ReplayReadTransport, the client through the tick reader. The clock and client transport belong
// to the returned replay, which also takes the battle that points to them.
std::unique_ptr<AsyncBattleUntrustedReplay> AsyncBattleUntrustedReplay::WithTrustedLogic(
    Common::ReplayLog& replayLog, std::unique_ptr<Trusted::BattleScript> battleScript, PlayerRole role,
    IUntrustedLogicConstructionDataBuilder& builder, Shared::Battle::ILogicInfoPresenterProxy* lipProxy,
    const Common::BattleData& battleData, Trusted::IBattleStatisticsTracker* statisticsTracker,
    const Shared::IDateTimeProvider* clock) {
  const Shared::IDateTimeProvider& dates = clock != nullptr ? *clock : Shared::UtcNowDateTimeProvider::Instance();
  std::unique_ptr<AsyncBattleUntrustedReplay> replay(new AsyncBattleUntrustedReplay(replayLog));
  auto transport = std::make_unique<VoidTransport>(role);
  VoidTransport& mixed = *transport;
  auto trusted = std::make_unique<ReplayReadTransport>(replayLog, role, mixed);
  ReplayReadTransport& reader = *trusted;
  replay->mClock = std::make_unique<ReplayReadDateTimeProvider>(*replay->mReplayTickReader);
  replay->mClientSide = std::make_unique<UntrustedReplayReaderMixedTransport>(*replay->mReplayTickReader, mixed);
  auto battle = std::make_unique<AsyncBattle>(
      nullptr, std::move(transport), std::move(battleScript), role, battleData, builder, replayLog.dataSet.get(),
      lipProxy, statisticsTracker, std::make_unique<Common::SubtractiveRandom>(replayLog.rndSeed), dates, nullptr,
      nullptr, std::move(trusted), replay->mClientSide.get(), replay->mClock.get());
  mixed.FakeConnect();
  reader.Init(battle->TrustedWorld());
  replay->SetBattle(std::move(battle));
  return replay;
}

// Plays the client world alone, without an AsyncBattle or trusted logic, so its transport reads
// from the tick reader with no VoidTransport beneath it. A missing topology or map is rejected
// before anything is built.
std::unique_ptr<AsyncBattleUntrustedReplay> AsyncBattleUntrustedReplay::ClientWorldOnly(
    const Common::ReplayLog& replayLog, PlayerRole role, const Common::BattleData& battleData,
    Client::Battle::Untrusted::SyncClientConstructionData& constructionData,
    std::unique_ptr<Client::Battle::Untrusted::Interpolators::IInterpolator> interpolator) {
  if (replayLog.battleTopology == nullptr || battleData.MapData == nullptr) {
    throw Shared::InvalidDataException("The relay log has no topology or the battle no map to play it on");
  }
  std::unique_ptr<AsyncBattleUntrustedReplay> replay(new AsyncBattleUntrustedReplay(replayLog));
  replay->mClock = std::make_unique<ReplayReadDateTimeProvider>(*replay->mReplayTickReader);
  replay->mClientSide = std::make_unique<UntrustedReplayReadTransport>(*replay->mReplayTickReader);
  // Owned by the replay because Setup gets a raw pointer, unlike the AsyncBattle builders, which
  // hand their generator over.
  replay->mRandom = std::make_unique<Common::SubtractiveRandom>(replayLog.rndSeed);
  // Setup has to come before Construct, which builds the world from these values. The topology is
  // lent by the log, and the prediction limits are the recorded ones.
  constructionData.Setup(replayLog.scriptType, replayLog.battleTopology.get(), role, battleData.MapData,
                         battleData.UnitDescriptions, battleData.ItemsDescriptions, replay->mClientSide.get(),
                         replayLog.predictionLimit, replayLog.predictionErrorLimit, nullptr, nullptr,
                         replay->mRandom.get(), replay->mClock.get(), nullptr, std::move(interpolator));
  replay->SetBattle(constructionData.Construct());
  return replay;
}

}  // namespace Mixed
