/*
 * Builds a small world with two connected heroes and a minion, then cuts the input into chunks
 * that send a block, advance the world, or both. The loop ends when the input runs out, the world
 * finishes or the tick limit is reached. Only then are the unit positions checked, so a value that
 * was non-finite for a while but recovered goes unnoticed.
 */
#include "fuzz/bodies/WorldBlocksFuzz.h"

#include <cmath>
#include <exception>
#include <vector>

#include "battle/common/tick/TickRecords.h"
#include "testing/trusted/TrustedWorldRig.h"

namespace Shared::Battle::Trusted::Fuzz {

namespace {

// The most ticks one input runs.
constexpr int32_t MAX_TICKS = 64;

bool Finite(Geom2d::Vector v) { return std::isfinite(v.x) && std::isfinite(v.y); }

}  // namespace

bool RunWorldBlocks(const uint8_t* data, size_t size) {
  using Testing::Trusted::TrustedTestUnit;
  Testing::Trusted::TrustedWorldRig rig;
  const PlayerRole players[2] = {PlayerRole(2, 0), PlayerRole(3, 0)};
  for (int32_t i = 0; i < 2; ++i) {
    TrustedTestUnit* hero = rig.Spawn(EntityId(5 + i), players[i], Common::UnitClassType::Hero,
                                      Geom2d::Vector(float(i) * 4.0f, 0.0f));
    if (hero == nullptr) return false;
    rig.World->ClientDB().GetPlayerRoleControlledHeroSet(players[i])->Registrate(hero);
    hero->Data()->ControlComponent()->SetControlledBy(Common::WorldType::Untrusted);
    rig.Pipe.Connect(players[i]);
  }
  rig.Spawn(EntityId(9), PlayerRole(0, 0), Common::UnitClassType::Minion, Geom2d::Vector(2.0f, 3.0f));
  int32_t ticks = 0;
  size_t at = 0;
  // Header and length must both be present, so a lone trailing byte is ignored.
  while (at + 2 <= size && ticks < MAX_TICKS && !rig.World->IsFinished()) {
    const uint8_t header = data[at];
    const size_t length = data[at + 1];
    at += 2;
    // A length past the input is cut short: with size 10, at 8 and length 5, end is 10 and two
    // bytes are read.
    const size_t end = at + length > size ? size : at + length;
    const std::vector<uint8_t> bytes(data + at, data + end);
    at = end;
    // A block that does not read is refused, as the transport refuses it.
    Serializer::ModelRef<UntrustedLogicTickData> block;
    try {
      block = Testing::Battle::TryReadModel<UntrustedLogicTickData>(bytes);
    } catch (const std::exception&) {
      block = nullptr;
    }
    if (block != nullptr) rig.Pipe.ClientSend(players[header & 1], *block, Time(0));
    if ((header & 2) != 0) {
      rig.Tick();
      ++ticks;
    }
  }
  // Gives blocks sent after the last ticking chunk a tick too, so a run can reach MAX_TICKS + 1.
  if (!rig.World->IsFinished()) rig.Tick();
  for (IUnitImpl* unit : rig.World->UnitRepository().All()) {
    if (!Finite(unit->Position())) return false;
  }
  return true;
}

}  // namespace Shared::Battle::Trusted::Fuzz
