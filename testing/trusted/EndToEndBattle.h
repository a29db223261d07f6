#pragma once

// One whole battle of a single trusted world on the in-process pipe, for
// the end-to-end and determinism tests: two players (one per team) and
// God; a script that spawns a hero for each player and ten creeps on its
// first tick and walks the creeps by the shared random generator after the
// tick's commands; both
// players send a command block every tick while connected (moves, aggro,
// pings, chat, AFK states, hero choice); the second player leaves and comes
// back. Each player has a client test world that applies what the pipe
// delivers to it, and after every tick every unit it holds is compared with
// the trusted unit's full state.
//
// The world may record through a replay writer or replay a parsed log
// through the read wrapper (then the live blocks are still sent and
// dropped).
//
// With real units the world builds its own trusted units: creeps walk by
// move commands, take hits from the first hero, shields and armor
// modifiers; the dead go to their spawn point as corpses and come back
// after REVIVE_TICKS; the first hero gains experience and levels up.
//
// Inertial (with real units): the heroes' description carries inertia
// parameters, so they run, jump and crouch through the inertial solver on
// a level with a floor at y = 0 (walls at x = +-30), while the creeps move
// freely above it and stop at the floor.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "battle/common/replay/ReplayLog.h"
#include "battle/common/tick/ILogWriter.h"
#include "battle/trusted/world/ReplayTransports.h"
#include "testing/battle/TestWorld.h"
#include "testing/trusted/TrustedWorldRig.h"

namespace Testing::Trusted {

class EndToEndBattle {
 public:
  static constexpr int32_t TICKS = 300;
  static constexpr int32_t CREEPS = 10;
  static constexpr int32_t LEAVE_TICK = 120;
  static constexpr int32_t RETURN_TICK = 160;
  static constexpr int32_t CREEP_GONE_TICK = 200;
  static constexpr int32_t REVIVE_TICKS = 20;
  static const PlayerRole kFirst;
  static const PlayerRole kSecond;

  struct Options {
    int32_t seed = 42;
    // Records into this writer (null: no recording).
    Shared::Battle::Common::ILogWriter* record = nullptr;
    // Replays this log (null: live input).
    Shared::Battle::Common::ReplayLog* replay = nullptr;
    // The world's own trusted units instead of test units.
    bool realUnits = false;
    // Heroes move inertially on a level (implies realUnits).
    bool inertial = false;
  };

  // The floor's top and the walls' inner faces of the inertial battle.
  static constexpr float FLOOR_Y = 0.0f;
  static constexpr float WALL_X = 30.0f;

  explicit EndToEndBattle(Options options);
  ~EndToEndBattle();

  // The head of a log of this battle (created at a fixed time).
  static void WriteHead(Shared::Battle::Common::ILogWriter& writer, int32_t seed);

  // One tick: the players' connects and blocks, the world's tick, the
  // clients' messages and the state comparison.
  void Tick();
  void Run() {
    for (int32_t i = 0; i < TICKS; ++i) Tick();
  }

  int32_t TickIndex() const { return mTick; }
  TrustedWorldRig& Rig() { return *mRig; }
  const std::vector<EntityId>& Heroes() const { return mHeroes; }
  // Per tick, every message the pipe delivered, with its receiver.
  std::vector<std::string> TickMessages(size_t tick) const;
  // Differences between a client's unit and the trusted one ("tick N role
  // R unit U: ..."); empty when every client kept up.
  std::vector<std::string> Mismatches;
  // Units compared over the whole battle, and creations and updates the
  // clients applied.
  int64_t Compared = 0;
  int64_t Created = 0;
  int64_t Applied = 0;
  int64_t Refused = 0;
  // With real units: deaths, revivals, hits that took health, the first
  // hero's highest level, shields absorbed some damage.
  int32_t Deaths = 0;
  int32_t Revivals = 0;
  int32_t Hits = 0;
  int32_t HeroLevel = 0;
  int32_t Absorbed = 0;
  // Inertial: the first hero's ticks on the ground, in the air, crouched;
  // the shape and move-flag changes it sent; ticks a hero stood inside the
  // floor; the highest hero height; free moves stopped by a wall.
  int32_t OnGround = 0;
  int32_t InAir = 0;
  int32_t Crouched = 0;
  int32_t ShapeChanges = 0;
  int32_t FlagChanges = 0;
  int32_t BelowFloor = 0;
  float HighestHero = 0.0f;
  int32_t WallHits = 0;

 private:
  struct Player {
    PlayerRole Role;
    bool Connected = false;
    std::unique_ptr<Testing::Battle::ClientSide> Client;
  };

  void Spawn();
  void WalkCreeps();
  // The real units' share of the script's step.
  void ActOnRealUnits();
  // The inertial heroes' and free creeps' counts of this tick.
  void WatchMovement();
  void SendBlock(Player& player);
  void Deliver(Player& player, const Testing::Battle::PipeTransport::DeliveredTick& tick);
  void Compare(Player& player);
  void NewClient(Player& player);

  Options mOptions;
  std::unique_ptr<TrustedWorldRig> mRig;
  Shared::Battle::Trusted::ReplayWriterTransport* mWriter = nullptr;
  Shared::Battle::Trusted::ReplayReadTransportWrapper* mReader = nullptr;
  std::vector<Player> mPlayers;
  std::vector<EntityId> mHeroes;
  std::vector<EntityId> mCreeps;
  // Corpses by the tick they died in, in the order they came.
  std::vector<std::pair<EntityId, int32_t>> mCorpses;
  size_t mCorpsesSeen = 0;
  Shared::ID<Shared::Battle::Trusted::LogicImpact> mArmorImpact;
  int32_t mTick = 0;
  uint8_t mLastShape = 0;
  uint8_t mLastFlags = 0;
};

}  // namespace Testing::Trusted
