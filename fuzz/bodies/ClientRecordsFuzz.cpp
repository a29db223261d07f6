/*
 * Plays arbitrary record bytes through a client replay by putting them behind one valid head that
 * is built once. The joined content is parsed into a log, and a replay then drives a scripted
 * battle frame by frame. At each exit the reader's tick index is held against the number of
 * records, which shows whether playback ended where it should.
 */
#include "fuzz/bodies/ClientRecordsFuzz.h"

#include <exception>
#include <memory>
#include <vector>

#include "battle/common/descriptions/BattleTopology.h"
#include "battle/common/descriptions/PlayerData.h"
#include "battle/common/replay/ReplayLog.h"
#include "battle/common/model/BattleModelIds.h"
#include "client/battle/session/ReplayTicks.h"
#include "client/battle/world/ClientMessages.h"
#include "net/models/NetModels.h"
#include "testing/battle/MemoryLogWriter.h"
#include "testing/battle/ScriptedClientBattle.h"
#include "testing/battle/TestWorld.h"

namespace Mixed::Fuzz {

namespace Common = Shared::Battle::Common;

const std::vector<uint8_t>& ClientRecordsHead() {
  // Runs on the first call only. The model registration is part of it, and the body asks for the
  // head before it parses a log, so the tables are filled by then.
  static const std::vector<uint8_t> head = [] {
    // The battle models (the head's), the tick blocks' row, then the client
    // forms of the messages (the recorded trusted ticks').
    Testing::Battle::EnsureBattleModels();
    Shared::Protocol::RegisterNetBattleModels();
    Common::RegistrateProtoModelsHelper::RegistrateProtoModels();
    Common::RegistrateProtoModelsHelperExt::RegistrateProtoModels();
    Client::Battle::Untrusted::ExtendProtoModelsHelper::ExtendProtoModels();
    Client::Battle::Untrusted::ExtendProtoModelsHelperBP::ExtendProtoModelsBP();
    Testing::Battle::MemoryLogWriter writer(false);
    auto topology =
        Common::BattleTopologyExt::AsyncTopology(Common::ClientId(7), Common::MissionType::BasePVE, 1, false);
    Common::PlayerDataSet players;
    Common::ReplayWriterHelper::WriteHead(writer, 0, 1, 1, "m", Common::BattleMode::AsyncPVE,
                                          Common::BattleScriptType::BattleScene_PVE_1,
                                          Common::MatchMakerBasketType::Common, *topology, players);
    return writer.Content;
  }();
  return head;
}

bool RunClientRecords(const uint8_t* data, size_t size) {
  std::vector<uint8_t> content = ClientRecordsHead();
  content.insert(content.end(), data, data + size);
  std::unique_ptr<Common::ReplayLog> log;
  try {
    log = std::make_unique<Common::ReplayLog>(content, false);
  } catch (const std::exception&) {
    // A log that cannot be parsed is a proper refusal, so there is nothing left to check.
    return true;
  }
  auto battle = std::make_unique<Testing::Battle::ScriptedClientBattle>();
  // Taken before the move below, because the visual hook is set after the replay has received the
  // battle.
  Testing::Battle::ScriptedClientBattle& inner = *battle;
  AsyncBattleUntrustedReplay replay(*log, std::move(battle));
  ReplayReadDateTimeProvider clock(replay.Reader());
  inner.OnVisual = [&clock] { (void)clock.Now(); };
  // Every frame reads at least one call tree until the records end or fail.
  const size_t records = log->ticksUntrusted.size();
  // Bounds the playback: 3 records allow at most 5 frames, numbered 0 to 4.
  for (size_t frame = 0; frame <= records + 1; ++frame) {
    try {
      replay.VisualTick(Shared::DeltaTime(50));
    } catch (const std::exception&) {
      // An error may come at any record, but not with the index beyond the last one.
      return replay.Reader().TickIndex() <= int32_t(records);
    }
    // A regular end is stricter than an error: with 3 records the index must be exactly 3, so
    // stopping early fails as well.
    if (replay.Ended()) return replay.Reader().TickIndex() == int32_t(records);
    if (replay.Reader().TickIndex() > int32_t(records)) return false;
  }
  // Still playing: only frames that each moved the recorded time forward.
  return replay.Reader().TickIndex() <= int32_t(records);
}

}  // namespace Mixed::Fuzz
