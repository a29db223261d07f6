/*
 * Uses one input in two ways: all of its bytes as a serialized parameter impact, then its first
 * byte as a switch and the rest as cheat lines for a small battle. The impact must survive writing
 * and reading again before the battle is built at all. Each line is pushed as a command and
 * followed by one tick, while an observer on the shared pipe counts the answers and successes that
 * the final checks rely on.
 */
#include "fuzz/bodies/CheatLinesFuzz.h"

#include <cmath>
#include <exception>
#include <string>
#include <vector>

#include "battle/common/commands/Commands.h"
#include "battle/trusted/impacts/CheatImpacts.h"
#include "battle/trusted/scripts/BattleWideTriggers.h"
#include "serializer/binary/DataReader.h"
#include "serializer/binary/DataWriter.h"
#include "testing/trusted/TrustedWorldRig.h"

namespace Shared::Battle::Trusted::Fuzz {

namespace {

// The most lines one input sends.
constexpr int32_t MAX_CHEAT_LINES = 48;

// What reads as the impact writes back and reads again to the same params.
bool CheatImpactRoundTrips(const uint8_t* data, size_t size) {
  // Both impacts are constructed by hand and released by hand, so every path must reach the
  // release; the exception of a bad read is caught here for that reason too.
  CheatRPGParamImpact* read = CheatRPGParamImpact::Construct(nullptr);
  ::Serializer::DataReader reader;
  const std::vector<uint8_t> bytes(data, data + size);
  reader.Reader.Reset(bytes, 0, int32_t(bytes.size()));
  bool ok = true;
  bool readOk = false;
  try {
    readOk = read->Serialize(reader);
  } catch (const std::exception&) {
    readOk = false;
  }
  // Bytes that do not read as an impact are a normal outcome: ok is still true and the function
  // reports success.
  if (readOk) {
    ::Serializer::DataWriter writer(::Serializer::TrivialFactory::Instance());
    ok = read->Serialize(writer);
    CheatRPGParamImpact* again = CheatRPGParamImpact::Construct(nullptr);
    ::Serializer::DataReader second;
    const std::vector<uint8_t> written = writer.ToArray();
    second.Reader.Reset(written, 0, int32_t(written.size()));
    ok = ok && again->Serialize(second) && again->Params().size() == read->Params().size();
    for (size_t i = 0; ok && i < read->Params().size(); ++i) {
      const auto& a = read->Params()[i];
      const auto& b = again->Params()[i];
      // NaN never equals itself, so two NaN values are accepted as a match; otherwise a value read
      // correctly would count as changed.
      ok = a.RpgParameter == b.RpgParameter && a.IsPercent == b.IsPercent &&
           (a.Value == b.Value || (std::isnan(a.Value) && std::isnan(b.Value)));
    }
    again->Release();
  }
  read->Release();
  return ok;
}

}  // namespace

bool RunCheatLines(const uint8_t* data, size_t size) {
  using Testing::Trusted::TrustedTestUnit;
  if (!CheatImpactRoundTrips(data, size)) return false;
  if (size == 0) return true;
  const bool allowed = (data[0] & 1) != 0;
  Testing::Trusted::TrustedWorldRig rig(true);
  rig.Factory->SetCheatsAllowed(allowed);
  int32_t answers = 0;
  int32_t successes = 0;
  // Set before the first spawn and tick, so that no answer can pass uncounted.
  rig.SharedPipe.Observe = [&](PlayerRole, const Common::LogicMessage& message) {
    if (const auto* answer = dynamic_cast<const Common::CheatResponse*>(&message)) {
      ++answers;
      if (answer->Status() == Common::CheatResponse::CHEAT_EXECUTION_STATUS::STATUS_OK) ++successes;
    }
  };
  const PlayerRole player(2, 0);
  TrustedTestUnit* hero = rig.Spawn(EntityId(5), player, Common::UnitClassType::Hero, Geom2d::Vector(0, 0),
                                    rig.Script->Spawners[0]);
  if (hero == nullptr) return false;
  // The hero is entered in the player's controlled set by hand; the commands below name this
  // player and entity 5.
  rig.World->ClientDB().GetPlayerRoleControlledHeroSet(player)->Registrate(hero);
  rig.Spawn(EntityId(6), PlayerRole(2, 1), Common::UnitClassType::Hero, Geom2d::Vector(1, 0));
  rig.Spawn(EntityId(10), PlayerRole(3, 0), Common::UnitClassType::Hero, Geom2d::Vector(4, 0));
  rig.Spawn(EntityId(20), PlayerRole(3, 0), Common::UnitClassType::Minion, Geom2d::Vector(5, 0),
            rig.Script->Spawners[0]);
  rig.Spawn(EntityId(21), PlayerRole(0, 0), Common::UnitClassType::Neutral, Geom2d::Vector(6, 0));
  rig.Shared->StatSummary().ConstructHeroStatictics(player, EntityId(5), 7, 0);
  rig.Shared->StatSummary().ConstructHeroStatictics(PlayerRole(3, 0), EntityId(10), 7, 0);
  Common::PeriodicValueParams charge;
  charge.mPeriod = 1.0f;
  charge.mPeriodicValue = 1;
  if (!rig.World->AddTrigger(new PeriodicResourceChargeTrigger(*rig.World, Common::UnitResourcesType::Gold, charge,
                                                               false))) {
    return false;
  }
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  int32_t lines = 0;
  size_t begin = 0;
  // The comparison is <= so that the text after a last newline still counts as a line: "a\n" sends
  // "a" and then an empty line, and a lone first byte sends one empty line.
  while (begin <= text.size() && lines < MAX_CHEAT_LINES) {
    size_t end = text.find('\n', begin);
    if (end == std::string::npos) end = text.size();
    const int32_t before = answers;
    rig.World->CommandSet().Push(Common::Commands::CheatCommandData::Construct(
        EntityId::Invalid, Shared::Time(0), player, EntityId(5), text.substr(begin, end - begin), 1000 + lines));
    rig.Tick();
    ++lines;
    // Counted per line across its own tick, so an answer that came late would be charged to the
    // following line.
    if (answers - before > 1) return false;
    begin = end + 1;
  }
  return allowed || successes == 0;
}

}  // namespace Shared::Battle::Trusted::Fuzz
