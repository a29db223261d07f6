/*
 * Builds a battle world with one bot's hero at the origin and lets a test run the bot's strategy a
 * step at a time. The constructor loads the data, builds the rig, spawns the hero and hands it to
 * the strategy; a test then adds units, cools slots or kills, and steps. A step runs the strategy
 * with a recorder as its output, so the pushed commands can be read back but are not carried out.
 * A step does not tick the rig, so a test that needs time to pass ticks it itself. The data
 * factories are static, so worlds must live one after another, not side by side.
 */
#pragma once

// A trusted world of real units around one bot's hero, for the peer bots'
// tests: the hero (speed 10; slot 0 a melee hit, slot 3 a shot), enemies
// and allies of every unit class, and a recorder of what the bot pushes.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "battle/common/commands/Commands.h"
#include "battle/common/units/AbilitySetComponents.h"
#include "battle/trusted/units/TrustedUnitSmallComponents.h"
#include "testing/LogCapture.h"
#include "testing/trusted/AiBattle.h"
#include "testing/trusted/TrustedWorldRig.h"

namespace p2p_bot_world {

using namespace Shared::Battle::Common;
using Shared::Battle::Common::Commands::CommandData;
using Shared::Battle::Common::Commands::CommandType;
using Shared::Battle::Common::Commands::MoveToCommandData;
using Shared::Battle::Common::Commands::TryCastAbilityCommandData;
using Shared::Battle::Trusted::IUnitImpl;
using Shared::Battle::Trusted::StaticDataFactory;
using Shared::DeltaTime;
using Testing::Trusted::RigOptions;
using Testing::Trusted::TrustedWorldRig;
using Vector = Geom2d::Vector;

// The bot and its ally share the first number and differ in the second; a role with another first
// number, such as 3 or 0, is an enemy in the tests.
const PlayerRole kBot(2, 0);
const PlayerRole kAlly(2, 1);
const PlayerRole kEnemy(3, 0);

// Descriptions: 7 the bot's hero (speed 10; slot 0 a melee hit, slot 3 a
// shot), 8 a minion; one of each other class.
constexpr int16_t HERO = 7;
constexpr int16_t MINION = 8;
constexpr int16_t NEUTRAL = 20;
constexpr int16_t SUMMONED = 21;
constexpr int16_t BOSS = 22;
constexpr int16_t TOWER = 23;
constexpr int16_t GLYPH = 24;
constexpr int16_t SUPERVISOR_ID = 25;
constexpr int16_t DESTROYABLE = 26;
// Has an id of its own because speed 10 and the two slots are given by description id, and enemy
// heroes must not get them.
constexpr int16_t ENEMY_HERO = 27;

inline std::unique_ptr<AbilitySlotData> Slot(int8_t id, int32_t ability) {
  auto slot = std::make_unique<AbilitySlotData>();
  slot->SlotType = AbilitySlotType::Active;
  slot->SlotTypeId = id;
  slot->SlotItems.push_back(std::make_unique<AbilitySlotItemData>(ability, "", DeltaTime(), ""));
  return slot;
}

// Takes every pushed command and gives it back at the end.
class Recorder final : public Shared::Battle::Trusted::CommandWriter {
 public:
  ~Recorder() override { Clear(); }
  void Push(CommandData* cmd) override { Commands.push_back(cmd); }
  // Releases each command once and empties the list, so the destructor can run it again without a
  // second release. Pointers taken from Move() or Cast() must not be used afterwards.
  void Clear() {
    for (CommandData* cmd : Commands) cmd->Release();
    Commands.clear();
  }
  // Keeps the order of pushing, so the front entry tells what the bot did first.
  std::vector<std::string> Kinds() const {
    std::vector<std::string> kinds;
    for (const CommandData* cmd : Commands) {
      switch (cmd->Type()) {
        case CommandType::Move: kinds.push_back("move"); break;
        case CommandType::Cast: kinds.push_back("cast"); break;
        case CommandType::Respawn: kinds.push_back("respawn"); break;
        default: kinds.push_back("other"); break;
      }
    }
    return kinds;
  }
  // The index counts commands of every kind, not moves alone: after a cast and then a move,
  // Move(0) is null and Move(1) is the move.
  const MoveToCommandData* Move(size_t i = 0) const {
    return i < Commands.size() ? dynamic_cast<const MoveToCommandData*>(Commands[i]) : nullptr;
  }
  // Searches the whole list, because the bots push a facing move ahead of the cast.
  const TryCastAbilityCommandData* Cast() const {
    for (const CommandData* cmd : Commands) {
      if (const auto* cast = dynamic_cast<const TryCastAbilityCommandData*>(cmd)) return cast;
    }
    return nullptr;
  }
  std::vector<CommandData*> Commands;
};

template <class Strategy>
struct BotWorld {
  // The factories get their data before the rig is built on them, and the strategy gets its hero
  // last, once there is one.
  BotWorld() {
    Shared::Battle::Trusted::UnitType::EnsureRegistered();
    TargetSelectorConstructor::RegisterAdditionalTargetSelectors();
    const Testing::Trusted::AiBattle::Files files = Testing::Trusted::AiBattle::WriteFiles();
    ResourceFactory::SetBlobData(files.resources);
    ResourceFactory::Instance();
    StaticDataFactory::SetDataProvider(std::make_shared<const BlobDataProvider>(files.algorithms));
    StaticDataFactory::Instance();
    RigOptions options;
    options.realUnits = true;
    // Adds the descriptions 20 to 27. HERO and MINION are not added here, so the list handed in
    // must already hold them.
    options.describe = [](std::vector<std::unique_ptr<UnitDescriptionData>>& units) {
      struct Extra {
        int16_t id;
        UnitClassType type;
      };
      for (const Extra& extra : {Extra{NEUTRAL, UnitClassType::Neutral}, Extra{SUMMONED, UnitClassType::Summoned},
                                 Extra{BOSS, UnitClassType::Boss}, Extra{TOWER, UnitClassType::Tower},
                                 Extra{GLYPH, UnitClassType::Glyph}, Extra{SUPERVISOR_ID, UnitClassType::Supervisor},
                                 Extra{DESTROYABLE, UnitClassType::Destroyable},
                                 Extra{ENEMY_HERO, UnitClassType::Hero}}) {
        units.push_back(Testing::Battle::Description(extra.id, extra.type));
      }
      // Covers the added and the earlier descriptions alike. Each gets 100 health and a new, empty
      // ability set in place of any it had, so only the hero ends up with slots.
      for (auto& unit : units) {
        unit->Health = std::make_unique<IntGrowParameter>(100, 0, 0);
        unit->Abilities = std::make_unique<AbilitySetData>();
        if (unit->DescriptionId != HERO) continue;
        unit->SpeedBase = std::make_unique<FloatGrowParameter>(10.0f, 0.0f, 0.0f);
        unit->Abilities->Slots.push_back(Slot(0, Testing::Trusted::AiBattle::MELEE));
        unit->Abilities->Slots.push_back(Slot(3, Testing::Trusted::AiBattle::SHOT));
      }
    };
    Rig = std::make_unique<TrustedWorldRig>(std::move(options));
    Rig->Tick();
    Hero = Spawn(kBot, HERO, Vector(0, 0));
    Bot.SetControlledUnit(Hero);
  }
  ~BotWorld() {
    // The world goes before the data it was built on is replaced. Hero dangles from here on, and
    // the recorder releases its commands later still, when the members are destroyed.
    Rig.reset();
    StaticDataFactory::SetDataProvider(nullptr);
    StaticDataFactory::Instance();
    ResourceFactory::SetBlobData(ResourceFactory::Bytes());
    ResourceFactory::Instance();
  }

  // Ids count up from 100 in order of spawning: the hero takes 100 and a test's first unit 101.
  IUnitImpl* Spawn(PlayerRole role, int16_t description, Vector at) {
    return Rig->SpawnUnit(EntityId(mNextId++), role, description, at, Rig->Script->Spawners[0]);
  }
  // Drops the previous step's commands first, so the recorder holds one step at a time. The hero
  // stays where it is, however far the recorded moves would take it.
  void Step() {
    Commands.Clear();
    Bot.ProcessStep(*Rig->World, Commands);
  }
  // Deals 10000 against a health of 100. The three locals only fill the call's parameters and are
  // not read; the tests tick the rig before they check that the unit is dead.
  void Kill(IUnitImpl& unit) {
    bool lethal = false;
    bool absorbed = false;
    float delta = 0.0f;
    unit.TrustedUnitDefense()->ApplyDamage(nullptr, nullptr, true, false, ChangeHPType::Direct, ChangeHPMode::Pure,
                                           10000.0f, lethal, absorbed, delta);
  }
  IAbilitySlotInfo* HeroSlot(int8_t id) const {
    return Hero->AbilitySet()->GetSlotInfo(AbilitySlotType::Active, AbilitySlotId(id));
  }
  // A minute is 1200 ticks of 50 ms, far more than a test runs, so the slot does not come back by
  // itself.
  void Cool(int8_t id) {
    Hero->TrustedAbilitySet()->ResetAbilityToCooldown(AbilitySlotType::Active, {AbilitySlotId(id)},
                                                      DeltaTime(60000));
  }

  // Declared first, so it is built before the other members and destroyed after them.
  Testing::LogCapture Log;
  std::unique_ptr<TrustedWorldRig> Rig;
  IUnitImpl* Hero = nullptr;
  Strategy Bot;
  Recorder Commands;

 private:
  int32_t mNextId = 100;
};

// The bot's hero killed asks for one respawn however many ticks pass, and
// forgets the request once it is seen alive again (after this returns, the
// last step's commands are the bot's first with the hero back).
template <class Strategy>
void ExpectOneRespawnPerDeath(BotWorld<Strategy>& w) {
  w.Kill(*w.Hero);
  w.Rig->Tick();
  // A failed ASSERT leaves this helper only, so callers check HasFatalFailure() before they go on.
  ASSERT_FALSE(w.Hero->IsAlive());
  int32_t respawns = 0;
  for (int i = 0; i < 10; ++i) {
    w.Step();
    for (const std::string& kind : w.Commands.Kinds()) {
      EXPECT_EQ(kind, "respawn");
      ++respawns;
    }
    // The request must come on the very first step after the death; the total below would also
    // accept a late one.
    if (i == 0) {
      ASSERT_EQ(w.Commands.Commands.size(), 1u);
      EXPECT_EQ(w.Commands.Commands[0]->Target(), w.Hero->Id());
    }
    w.Rig->Tick();
  }
  EXPECT_EQ(respawns, 1) << "however many ticks pass";
  EXPECT_TRUE(w.Bot.IsWaitRespawn());
  w.Rig->Respawn(*w.Hero, Vector(0, 0));
  w.Rig->Tick();
  ASSERT_TRUE(w.Hero->IsAlive());
  // Reviving the hero does not reach the bot by itself; it takes this step for the bot to look at
  // its hero and drop the wait.
  w.Step();
  EXPECT_FALSE(w.Bot.IsWaitRespawn()) << "seen alive again";
}

}  // namespace p2p_bot_world
