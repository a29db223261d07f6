// Human input on a small aiming world: the button-to-slot table, the move
// rules (dead zone, facing exemptions, jump, crouch hysteresis), command
// order, attack and ability buttons with their notifications, automatic
// target choice and direction search, and what happens without a listener.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "battle/common/descriptions/MissionConstants.h"
#include "client/battle/world/HumanInput.h"
#include "platform/prefs/Preferences.h"
#include "testing/battle/HumanInputRig.h"

namespace {

using namespace Shared;
using namespace Shared::Battle;
using namespace Shared::Battle::Common;
using namespace Testing::PlayerInput;
using Client::Battle::JoystickButtonType;
using Client::Battle::Untrusted::HumanInput;
using Geom2d::Rotation;
using Geom2d::Vector;
using Testing::Aiming::AimUnit;
using Testing::Aiming::AimWorld;
namespace Cmd = Shared::Battle::Common::Commands;

// The hero is added as Blue and the candidate targets as Red. The two roles differ in their first
// number.
const PlayerRole Blue(1, 0);
const PlayerRole Red(2, 0);

// The commands of one tick, in push order; released on destruction.
struct TickCommands {
  // Each pointer stands for one reference that the destructor gives back, so a pointer returned by
  // Move or Cast must not be used once its TickCommands is gone.
  std::vector<Cmd::CommandData*> All;
  TickCommands() = default;
  // The source is emptied explicitly so that its destructor releases nothing. Copying is deleted
  // for the same reason: two copies would release the same commands twice.
  TickCommands(TickCommands&& other) noexcept : All(std::move(other.All)) { other.All.clear(); }
  TickCommands(const TickCommands&) = delete;
  ~TickCommands() {
    for (Cmd::CommandData* c : All) c->Release();
  }
  std::vector<int32_t> Types() const {
    std::vector<int32_t> types;
    for (auto* c : All) types.push_back(c->Type());
    return types;
  }
  // Returns the first move command in push order, or null when the tick sent none. Tests read null
  // as "no move", so they check it before they look at the delta.
  const Cmd::MoveToCommandData* Move() const {
    for (auto* c : All) {
      if (auto* m = dynamic_cast<Cmd::MoveToCommandData*>(c)) return m;
    }
    return nullptr;
  }
  const Cmd::TryCastAbilityCommandData* Cast() const {
    for (auto* c : All) {
      if (auto* m = dynamic_cast<Cmd::TryCastAbilityCommandData*>(c)) return m;
    }
    return nullptr;
  }
};

// The shared scene: one hero at the origin with three ability slots, a listener that lists the
// units, and a store that the test writes as if it were the player's hands. The constructor leaves
// the input unattached, so a test can place enemies or change slots before Attach.
struct HumanInputTest : ::testing::Test {
  HumanInputTest() {
    // Runs for each test before any slot is added, since the slots below are built from selector
    // records.
    TargetSelectorConstructor::RegisterAdditionalTargetSelectors();
    // SetPreferences returns what was installed before, and the destructor puts it back. Without
    // that, a pointer to this fixture's prefs would stay installed after the fixture is destroyed.
    previousPrefs = Platform::Prefs::SetPreferences(&prefs);
    store.Reset();
    world.Constants = &constants;
    world.CastIds = &castIds;
    hero = world.Add(1, Blue, UnitClassType::Hero, Vector(0, 0));
    hero->Abilities = &abilities;
    hero->Params = &params;
    hero->MoveSpeed = 4.0f;
    // The 50 ms period is the duration that a move command must carry, and with the speed of 4 it
    // gives the factor 0.2 in the Delta checks of these tests.
    hero->IdlePeriod = TimeSpan(Time(0), Time(50));
    // ATTACK: a single target within 5 (automatic choice within 5).
    attack = abilities.Add(AbilitySlotType::Active, 0, 10, SelectorRecord(AreaOfEffectType::SingleTarget, 5.0f, 5.0f));
    attack->Attack = true;
    // BUTTON_4: a circle anywhere within 5, aim assist within 3.
    circle = abilities.Add(AbilitySlotType::Active, 4, 12, SelectorRecord(AreaOfEffectType::CircleAOE, 5.0f, 3.0f));
    // BUTTON_3: a single target, aim assist within 3.
    single = abilities.Add(AbilitySlotType::Active, 3, 13, SelectorRecord(AreaOfEffectType::SingleTarget, 10.0f, 3.0f));
  }
  ~HumanInputTest() override {
    // Detaching comes first, while the hero and its slots still exist, because an attached input
    // is subscribed to the slots' change events.
    input.AttachTo(nullptr);
    store.Reset();
    Platform::Prefs::SetPreferences(previousPrefs);
  }

  // The unit list is handed to the listener again after each addition, so an enemy can be placed
  // before or after Attach. This does not connect the listener to the input, which the test
  // without a listener relies on.
  AimUnit* Enemy(int32_t id, Vector at) {
    AimUnit* unit = world.Add(id, Red, UnitClassType::Minion, at);
    listener.SetUnits(world.AllUnits());
    return unit;
  }
  // Lists the units once more, so a hero without enemies is known to the listener too, and
  // connects the listener before the hero is attached.
  void Attach() {
    listener.SetUnits(world.AllUnits());
    input.SetTargetListener(&listener);
    input.AttachTo(hero);
  }
  // Plays one frame, given as move stick, aim stick and held buttons. The frame is the whole input
  // of the tick: a button left out of it counts as let go, which is how tests release an ability
  // with an empty frame.
  TickCommands Tick(const InputFrame& frame) {
    ScriptedPlayer({frame}).Apply(0, store);
    Common::CommandQueue<Cmd::ICommandDataCtl*> queue;
    input.ProcessStep(world, queue);
    TickCommands out;
    // The queue is local, but the commands outlive it: their references pass to the returned
    // TickCommands, which releases them.
    for (int32_t i = 0; i < queue.Count(); ++i) out.All.push_back(dynamic_cast<Cmd::CommandData*>(queue[i]));
    return out;
  }

  Platform::Prefs::MemoryPreferences prefs;
  Platform::Prefs::IPreferences* previousPrefs = nullptr;
  AimWorld world;
  MissionConstants constants;
  IDSourceImpl<ICastAttempt> castIds{0, 1};
  FakeAbilitySet abilities;
  FakeParams params;
  RecordingTargetListener listener;
  AimUnit* hero = nullptr;
  FakeSlot* attack = nullptr;
  FakeSlot* circle = nullptr;
  FakeSlot* single = nullptr;
  // The session's store the test's hands write.
  BattleInput store;
  // Declared last because it is built from world and store, which must already exist. Members are
  // destroyed in reverse order, so the input also goes before everything it was given.
  HumanInput input{world, store};
};

// GetSlot returns the slot type and writes the slot number through its second argument. The two
// directions are not inverses: the last table maps active slot 4 back to NONE, so a caller must be
// ready for a slot without a button.
TEST(HumanInputSlots, ButtonsMapToSlotsAndBack) {
  struct Row {
    JoystickButtonType button;
    int8_t currentAttack;
    AbilitySlotType type;
    int8_t id;
  };
  // Stands for "no current attack slot". In that case ATTACK falls back to slot 0 and BUTTON_1 to
  // slot 1. With a current slot, the rows expect that slot from both: 1 gives 1 for ATTACK, and 0
  // gives 0 for BUTTON_1.
  const int8_t none = AbilitySlotId::Invalid.mId;
  const Row rows[] = {
      {JoystickButtonType::NONE, 0, AbilitySlotType::Invalid, none},
      {JoystickButtonType::ATTACK, none, AbilitySlotType::Active, 0},
      {JoystickButtonType::ATTACK, 1, AbilitySlotType::Active, 1},
      {JoystickButtonType::BUTTON_1, none, AbilitySlotType::Active, 1},
      {JoystickButtonType::BUTTON_1, 0, AbilitySlotType::Active, 0},
      {JoystickButtonType::SUMMON_PW, 0, AbilitySlotType::SummonersPower, 0},
      {JoystickButtonType::SPECIAL, 0, AbilitySlotType::SummonersPower, 1},
      {JoystickButtonType::BUTTON_5, 0, AbilitySlotType::Active, 5},
      {JoystickButtonType::JUMP, 0, AbilitySlotType::Active, 11},
  };
  for (const Row& row : rows) {
    // Declared inside the loop so that a number written for an earlier row cannot make a later one
    // pass.
    AbilitySlotId id;
    EXPECT_EQ(HumanInput::GetSlot(row.button, id, AbilitySlotId(row.currentAttack)), row.type) << int(row.button);
    EXPECT_EQ(id, AbilitySlotId(row.id)) << int(row.button);
  }
  struct Back {
    AbilitySlotType type;
    int8_t id;
    JoystickButtonType button;
  };
  const Back backs[] = {
      {AbilitySlotType::SummonersPower, 0, JoystickButtonType::SUMMON_PW},
      {AbilitySlotType::SummonersPower, 1, JoystickButtonType::SPECIAL},
      {AbilitySlotType::SummonersPower, 2, JoystickButtonType::NONE},
      {AbilitySlotType::Active, 0, JoystickButtonType::ATTACK},
      {AbilitySlotType::Active, 3, JoystickButtonType::BUTTON_3},
      {AbilitySlotType::Active, 4, JoystickButtonType::NONE},
      {AbilitySlotType::Passive, 0, JoystickButtonType::NONE},
  };
  for (const Back& b : backs) {
    EXPECT_EQ(HumanInput::GetButtonType(b.type, AbilitySlotId(b.id)), b.button) << int(b.type) << " " << int(b.id);
  }
}

TEST_F(HumanInputTest, NamesItsUnit) {
  EXPECT_EQ(input.ToString(), "HumanInput[Id:none]");
  Attach();
  EXPECT_EQ(input.ToString(), "HumanInput[Id:1]");
}

TEST_F(HumanInputTest, StickBelowATenthOfATickAndHorizontalFacingSendNoMove) {
  Attach();
  // A tick at full speed goes 4 * 0.05 = 0.2; a tenth of it is 0.02.
  struct Row {
    float stickX;
    float facingDeg;
    bool moves;
  };
  // The comparison with the tenth is strict: stick 0.1 gives a step of 0.02 and stays quiet, while
  // 0.11 gives 0.022 and moves. With the stick centred, a move is still sent unless the facing, in
  // whole degrees, is 0 or -180.
  const Row rows[] = {
      {0.0f, 0.0f, false},     // centred, facing right
      {0.1f, 0.0f, false},     // exactly a tenth
      {0.11f, 0.0f, true},     // just above
      {0.0f, 0.4f, false},     // rounds to 0
      {0.0f, -0.4f, false},    // rounds to 0
      {0.0f, 0.6f, true},      // rounds to 1
      {0.0f, -179.6f, false},  // rounds to -180
      {0.0f, 179.6f, true},    // rounds to +180, not exempt
      {0.0f, 90.0f, true},
  };
  for (const Row& row : rows) {
    // Facing is set anew for each row because it decides the result whenever the stick is inside
    // the dead zone.
    hero->Facing = Rotation(Vector::FromDegreesAngle(row.facingDeg));
    TickCommands out = Tick({Vector(row.stickX, 0.0f), {}, {}});
    const Cmd::MoveToCommandData* move = out.Move();
    // An ASSERT leaves the test on a mismatch, so below this line a null move can only be one the
    // row expected.
    ASSERT_EQ(move != nullptr, row.moves) << row.stickX << " " << row.facingDeg;
    if (move == nullptr) continue;
    // A move sent for the facing alone carries a zero step: with stick 0 and facing 90 the delta
    // is (0, 0), yet the command still has its full duration.
    EXPECT_EQ(move->Delta(), Vector(row.stickX * 0.2f, 0.0f));
    EXPECT_EQ(move->Duration(), DeltaTime(50));
    EXPECT_FALSE(move->IsAbsolutePos());
  }
}

TEST_F(HumanInputTest, FacingFollowsTheStickWithoutATarget) {
  Attach();
  struct Row {
    Vector stick;
    Vector aim;
    float facingDeg;
    Vector expected;
  };
  // In the last row the stick is centred and the hero faces 0 degrees, which sends no move without
  // an aim. The move expected there therefore comes from the aim stick.
  const Row rows[] = {
      {Vector(-0.5f, 0.0f), {}, 0.0f, Vector(-1.0f, 0.0f)},  // left
      {Vector(0.5f, 0.0f), {}, 90.0f, Vector(1.0f, 0.0f)},   // right
      // Straight up keeps the horizontal side of the current facing.
      {Vector(0.0f, 0.5f), {}, 150.0f, Vector(-1.0f, 0.0f)},
      // An active aim turns the hero along it.
      {Vector(0.0f, 0.0f), Vector(0.0f, 1.0f), 0.0f, Vector(0.0f, 1.0f)},
  };
  for (const Row& row : rows) {
    hero->Facing = Rotation(Vector::FromDegreesAngle(row.facingDeg));
    TickCommands out = Tick({row.stick, row.aim, {}});
    ASSERT_NE(out.Move(), nullptr);
    // The direction has unit length whatever the push: a stick of -0.5 is expected as -1. The hero
    // turns fully even when it walks at half speed.
    const Vector d = out.Move()->Direction().Direction();
    EXPECT_NEAR(d.x, row.expected.x, 1e-5f) << row.stick.x << "," << row.stick.y;
    EXPECT_NEAR(d.y, row.expected.y, 1e-5f) << row.stick.x << "," << row.stick.y;
  }
}

TEST_F(HumanInputTest, JumpNeedsJumpEnabledAndAnUpStickOrTheJumpButton) {
  Attach();
  struct Row {
    bool enabled;
    bool byJoystick;
    Vector stick;
    bool jumpButton;
    bool jumps;
  };
  // Jumping must be enabled in every case. After that the button is enough, while the stick needs
  // the preference, a length above 0.8 and a direction close enough to up. (0.75, 0.6) is 0.96
  // long and fails on direction alone, since 0.6 / 0.96 is about 0.62.
  const Row rows[] = {
      {true, true, Vector(0.0f, 0.9f), false, true},
      {true, true, Vector(0.0f, 0.8f), false, false},   // not longer than 0.8
      {true, false, Vector(0.0f, 0.9f), false, false},  // preference off
      {true, true, Vector(0.75f, 0.6f), false, false},  // cosine to up 0.62
      {true, true, Vector(0.6f, 0.75f), false, true},   // cosine to up 0.78
      {true, false, Vector(), true, true},
      {false, true, Vector(0.0f, 0.9f), true, false},   // the HUD hid the jump
  };
  // The player's setting, as the application's configuration answers it.
  static bool byJoystick = false;
  // The setting belongs to the class, not to one input. The lambda captures nothing and reads a
  // static, so it can still be called after this test body has returned.
  HumanInput::SetJumpByJoystickSetting([] { return byJoystick; });
  for (const Row& row : rows) {
    input.SetJumpEnabled(row.enabled);
    byJoystick = row.byJoystick;
    InputFrame frame{row.stick, {}, {}};
    if (row.jumpButton) frame.Held.push_back(JoystickButtonType::JUMP);
    TickCommands out = Tick(frame);
    // No move at all counts as no jump. For the button row with a centred stick, the jump itself
    // has to bring a move command about.
    const bool jumped = out.Move() != nullptr && out.Move()->IsTryJump();
    EXPECT_EQ(jumped, row.jumps) << row.stick.x << "," << row.stick.y << " button " << row.jumpButton;
  }
}

TEST_F(HumanInputTest, CrouchStartsAboveCosine07AndHoldsAbove057WithoutSidewaysMove) {
  Attach();
  // Builds a stick of the given length whose cosine to straight down is the first argument,
  // leaning to the right. For example, down(0.75, 0.6) is about (0.40, -0.45).
  auto down = [](float cosine, float length) {
    return Vector(std::sqrt(1.0f - cosine * cosine), -cosine) * length;
  };
  struct Step {
    Vector stick;
    bool crouches;
  };
  // The steps share one input and their order matters, because crouching is remembered between
  // ticks. The same stick at 0.65 gives three answers: no before a start, yes while a crouch
  // holds, and no again after 0.55 has ended it.
  const Step steps[] = {
      {down(0.65f, 0.6f), false},  // 0.65 does not start a crouch
      {down(0.75f, 0.4f), false},  // too short
      {down(0.75f, 0.6f), true},   // starts
      {down(0.65f, 0.6f), true},   // holds
      {down(0.55f, 0.6f), false},  // lets go
      {down(0.65f, 0.6f), false},  // and does not start again
  };
  int i = 0;
  for (const Step& step : steps) {
    TickCommands out = Tick({step.stick, {}, {}});
    ASSERT_NE(out.Move(), nullptr) << i;
    EXPECT_EQ(out.Move()->IsTryCrouch(), step.crouches) << i;
    // A crouch drops the sideways part of the step and keeps the vertical one. For the third step
    // the stick is about (0.40, -0.45), so the delta is (0, -0.09).
    if (step.crouches) {
      EXPECT_EQ(out.Move()->Delta().x, 0.0f) << i;
      EXPECT_EQ(out.Move()->Delta().y, step.stick.y * 0.2f) << i;
    }
    ++i;
  }
}

TEST_F(HumanInputTest, AttackCastsEveryTickInMoveWeaponCastOrder) {
  AimUnit* enemy = Enemy(5, Vector(2, 0));
  Attach();
  // Requested once before the first tick. That tick uses the request up, so the second tick is
  // expected to hold no weapon change.
  input.SwitchWeapon();
  TickCommands first = Tick({{}, {}, {JoystickButtonType::ATTACK}});
  EXPECT_EQ(first.Types(), (std::vector<int32_t>{Cmd::CommandType::Move, Cmd::CommandType::ChangeWeapon,
                                                  Cmd::CommandType::Cast}));
  ASSERT_NE(first.Cast(), nullptr);
  EXPECT_EQ(first.Cast()->AbilityTarget(), UniversalTarget::CreateEntity(enemy->Id()));
  EXPECT_EQ(first.Cast()->AbilityId(), 10);
  EXPECT_EQ(input.Target(), enemy);
  TickCommands second = Tick({{}, {}, {JoystickButtonType::ATTACK}});
  EXPECT_EQ(second.Types(), (std::vector<int32_t>{Cmd::CommandType::Move, Cmd::CommandType::Cast}));
  // Holding the button casts again on the next tick as a new cast with its own id. Both
  // TickCommands are still alive here, so both commands can be read.
  EXPECT_NE(first.Cast()->Id(), second.Cast()->Id());
  // A slot that cannot cast now sends nothing.
  attack->Castable = false;
  TickCommands third = Tick({{}, {}, {JoystickButtonType::ATTACK}});
  EXPECT_EQ(third.Cast(), nullptr);
  // Rules of the unit: casting blocks a slot that is not force-cast; no attack.
  attack->Castable = true;
  params.NoAttackFlag = true;
  // The temporary TickCommands lives until the end of this statement, which is long enough to
  // compare its pointer with null. To read the command itself, keep the result in a variable.
  EXPECT_EQ(Tick({{}, {}, {JoystickButtonType::ATTACK}}).Cast(), nullptr);
  params.NoAttackFlag = false;
  params.CastingFlag = true;
  EXPECT_EQ(Tick({{}, {}, {JoystickButtonType::ATTACK}}).Cast(), nullptr);
  // CastingFlag is still set, so the force-cast mark is the one difference from the tick before,
  // and it alone lets the cast through.
  attack->ForceCast = true;
  EXPECT_NE(Tick({{}, {}, {JoystickButtonType::ATTACK}}).Cast(), nullptr);
}

TEST_F(HumanInputTest, AbilityButtonAimsWhileHeldAndShootsOnceOnRelease) {
  // Outside the aim assist's 3: the area aim follows the stick alone.
  Enemy(5, Vector(4, 0));
  Attach();
  for (int i = 0; i < 3; ++i) {
    TickCommands held = Tick({{}, Vector(1.0f, 0.0f), {JoystickButtonType::BUTTON_4}});
    EXPECT_EQ(held.Cast(), nullptr) << i;
  }
  // Aiming is reported on every tick the button is held, not just on the first: three held ticks
  // give three entries.
  EXPECT_EQ(listener.Aims.size(), 3u);
  EXPECT_EQ(listener.Aims[0], circle);
  EXPECT_EQ(input.ActiveActionType(), JoystickButtonType::BUTTON_4);
  // The aim stick is already back at the centre in this frame, so the shot has to use the aim
  // remembered from the last held tick.
  TickCommands shot = Tick({{}, {}, {}});
  ASSERT_NE(shot.Cast(), nullptr);
  EXPECT_EQ(shot.Cast()->AbilityId(), 12);
  // An area aim: the stick's full length is the whole range along (1, 0).
  EXPECT_EQ(shot.Cast()->AbilityTarget(), UniversalTarget::CreatePosition(Vector(5, 0)));
  EXPECT_EQ(listener.Shots, 1);
  // Once the shot is out, the active action falls back to ATTACK. The empty tick that follows must
  // neither cast nor report a second shot.
  EXPECT_EQ(input.ActiveActionType(), JoystickButtonType::ATTACK);
  EXPECT_EQ(Tick({{}, {}, {}}).Cast(), nullptr);
  EXPECT_EQ(listener.Shots, 1);
}

TEST_F(HumanInputTest, AShotWithoutAValidAimWaitsUntilItIsValid) {
  AimUnit* enemy = Enemy(5, Vector(2, 0));
  Attach();
  TickCommands aimed = Tick({{}, Vector(1.0f, 0.0f), {JoystickButtonType::BUTTON_3}});
  EXPECT_EQ(input.Target(), enemy);
  // Beyond the automatic range of 3 the unit aim is not valid.
  world.Move(enemy, Vector(6, 0));
  // Letting go while the target is out of reach does not drop the shot. It stays pending over both
  // empty ticks, with BUTTON_3 still the active action and no shot reported to the listener.
  EXPECT_EQ(Tick({{}, {}, {}}).Cast(), nullptr);
  EXPECT_EQ(Tick({{}, {}, {}}).Cast(), nullptr);
  EXPECT_EQ(listener.Shots, 0);
  EXPECT_EQ(input.ActiveActionType(), JoystickButtonType::BUTTON_3);
  world.Move(enemy, Vector(2, 0));
  // No new press is needed: with the enemy back at distance 2, the pending shot goes out on an
  // empty frame.
  TickCommands shot = Tick({{}, {}, {}});
  ASSERT_NE(shot.Cast(), nullptr);
  EXPECT_EQ(shot.Cast()->AbilityTarget(), UniversalTarget::CreateEntity(enemy->Id()));
  EXPECT_EQ(listener.Shots, 1);
}

TEST_F(HumanInputTest, AnAttackCastLeavesButtonsThreeToFiveUnread) {
  Enemy(5, Vector(2, 0));
  Attach();
  // Attacking: BUTTON_3 held is not looked at.
  Tick({{}, {}, {JoystickButtonType::ATTACK, JoystickButtonType::BUTTON_3}});
  EXPECT_TRUE(listener.Aims.empty());
  // The attack cannot cast: BUTTON_3 is read and aims.
  attack->Castable = false;
  // BUTTON_3 was down in the frame before as well, so what gets it read now is the failed attack
  // and not a fresh press.
  Tick({{}, {}, {JoystickButtonType::ATTACK, JoystickButtonType::BUTTON_3}});
  ASSERT_EQ(listener.Aims.size(), 1u);
  EXPECT_EQ(listener.Aims[0], single);
}

TEST_F(HumanInputTest, AutomaticTargetTakesTheBestScoreAndTheSmallerIdOnTies) {
  // The weight falls from 2 to 0, so a nearer unit scores higher. The tie rows place both units at
  // distance 2 in different directions, which makes their scores equal and leaves the choice to
  // the id.
  constants.mDistancePriorityWeightTable.Items = {{0.0f, 2.0f}, {1.0f, 0.0f}};
  struct Row {
    const char* name;
    std::vector<std::pair<int32_t, Vector>> enemies;
    int32_t chosen;
  };
  const Row rows[] = {
      {"nearer wins", {{7, Vector(3, 0)}, {9, Vector(1, 0)}}, 9},
      {"tie: smaller id though listed later", {{7, Vector(2, 0)}, {5, Vector(0, 2)}}, 5},
      {"tie: smaller id listed first", {{5, Vector(2, 0)}, {7, Vector(0, 2)}}, 5},
      {"out of range: none", {{7, Vector(8, 0)}}, -1},
  };
  for (const Row& row : rows) {
    // Each row gets its own world, listener and input, so no target chosen in one row carries over
    // to the next. The slots, the params and the store are still the fixture's.
    AimWorld w;
    w.Constants = &constants;
    w.CastIds = &castIds;
    AimUnit* h = w.Add(1, Blue, UnitClassType::Hero, Vector(0, 0));
    h->Abilities = &abilities;
    h->Params = &params;
    h->IdlePeriod = TimeSpan(Time(0), Time(50));
    for (auto& [id, at] : row.enemies) w.Add(id, Red, UnitClassType::Minion, at);
    RecordingTargetListener l;
    l.SetUnits(w.AllUnits());
    HumanInput hi(w, store);
    hi.SetTargetListener(&l);
    hi.AttachTo(h);
    // No button is down in this tick, so the target that appears is the automatic choice and does
    // not depend on attacking.
    store.Reset();
    Common::CommandQueue<Cmd::ICommandDataCtl*> queue;
    hi.ProcessStep(w, queue);
    // No TickCommands takes over these commands, so the loop gives back their references itself.
    for (int32_t i = 0; i < queue.Count(); ++i) dynamic_cast<Cmd::CommandData*>(queue[i])->Release();
    EXPECT_EQ(hi.Target() != nullptr ? hi.Target()->Id().mId : -1, row.chosen) << row.name;
    if (row.chosen >= 0) {
      // Going from no target to the chosen one must be reported exactly once.
      ASSERT_EQ(l.TargetChanges.size(), 1u) << row.name;
      EXPECT_EQ(l.TargetChanges[0]->Id().mId, row.chosen) << row.name;
    }
    // The slots belong to the fixture and outlive this local input, so it has to unsubscribe from
    // them before it is destroyed.
    hi.AttachTo(nullptr);
  }
}

TEST_F(HumanInputTest, DirectionSearchGroupsCosinesWithinAHundredth) {
  struct Row {
    const char* name;
    float firstCos;
    float firstDistance;
    float secondCos;
    float secondDistance;
    int32_t chosen;
  };
  // The search depends on the order in which units are listed. The first and third rows hold the
  // same two positions, swapped: the unit at 0.955 wins both times, first as the nearer of a group
  // and then because the later 0.95 is ignored.
  const Row rows[] = {
      // 0.955 after 0.95 lies within 0.01: both kept, the nearer wins.
      {"grouped, nearer second", 0.95f, 2.5f, 0.955f, 1.5f, 6},
      {"grouped, nearer first", 0.95f, 1.5f, 0.955f, 2.5f, 5},
      // 0.95 after 0.955 is below the best: ignored even though nearer.
      {"lower cosine later ignored", 0.955f, 2.5f, 0.95f, 1.5f, 5},
      // 0.97 after 0.95 is more than 0.01 better: the group restarts.
      {"better by more restarts", 0.95f, 1.5f, 0.97f, 2.5f, 6},
  };
  for (const Row& row : rows) {
    AimWorld w;
    AimUnit* h = w.Add(1, Blue, UnitClassType::Hero, Vector(0, 0), 0.1f);
    h->Abilities = &abilities;
    h->Params = &params;
    // Places a unit at a given cosine to the aim direction (1, 0) and a given distance. For
    // example, at(0.95, 2.5) is about (2.37, 0.78). The distances stay below the 3 within which
    // BUTTON_3 looks for targets.
    auto at = [](float cosine, float distance) {
      return Vector(cosine, std::sqrt(1.0f - cosine * cosine)) * distance;
    };
    w.Add(5, Red, UnitClassType::Minion, at(row.firstCos, row.firstDistance), 0.1f);
    w.Add(6, Red, UnitClassType::Minion, at(row.secondCos, row.secondDistance), 0.1f);
    RecordingTargetListener l;
    l.SetUnits(w.AllUnits());
    HumanInput hi(w, store);
    hi.SetTargetListener(&l);
    hi.AttachTo(h);
    store.Reset();
    store.Axis[BattleInput::AIM] = Vector(1.0f, 0.0f);
    // Aim and button are written after Reset, so they are the whole input of this tick.
    store.SetButtonState(int32_t(JoystickButtonType::BUTTON_3), true);
    Common::CommandQueue<Cmd::ICommandDataCtl*> queue;
    hi.ProcessStep(w, queue);
    for (int32_t i = 0; i < queue.Count(); ++i) dynamic_cast<Cmd::CommandData*>(queue[i])->Release();
    EXPECT_EQ(hi.Target() != nullptr ? hi.Target()->Id().mId : -1, row.chosen) << row.name;
    hi.AttachTo(nullptr);
  }
}

TEST_F(HumanInputTest, NoPrioritiesMakeNoTargetValid) {
  attack->Record().UnitData->Priorities.clear();
  // The slot is rebuilt before Attach, so the input meets the changed selector when it attaches.
  attack->Rebuild();
  AimUnit* enemy = Enemy(5, Vector(2, 0));
  Attach();
  TickCommands out = Tick({{}, {}, {JoystickButtonType::ATTACK}});
  // The automatic choice still names it, but it never counts as valid.
  EXPECT_EQ(input.Target(), enemy);
  EXPECT_EQ(out.Cast(), nullptr);
  single->Record().UnitData->Priorities.clear();
  single->Rebuild();
  // The input is already attached by now, so a rebuild alone is not enough: the change event makes
  // it take up the slot's new selector.
  single->Notify();
  Tick({{}, Vector(1.0f, 0.0f), {JoystickButtonType::BUTTON_3}});
  // Here the direction search leaves no target at all, unlike the automatic choice above, which
  // still named the enemy without casting at it.
  EXPECT_EQ(input.Target(), nullptr);
}

TEST_F(HumanInputTest, WithoutAListenerThereAreNoCandidatesAndNoNotifications) {
  Enemy(5, Vector(2, 0));
  // Attached directly and not through Attach, so the input has no listener, although the fixture's
  // listener has been given the enemy.
  input.AttachTo(hero);
  TickCommands attackTick = Tick({Vector(0.5f, 0.0f), {}, {JoystickButtonType::ATTACK}});
  EXPECT_EQ(input.Target(), nullptr);
  EXPECT_EQ(attackTick.Cast(), nullptr);
  ASSERT_NE(attackTick.Move(), nullptr);
  // With nobody to clamp the stick, the step is the plain 0.5 * 0.2 = 0.1.
  EXPECT_EQ(attackTick.Move()->Delta(), Vector(0.5f * 0.2f, 0.0f));
  Tick({{}, Vector(1.0f, 0.0f), {JoystickButtonType::BUTTON_4}});
  TickCommands shot = Tick({{}, {}, {}});
  EXPECT_NE(shot.Cast(), nullptr);  // an area aim needs no unit
  EXPECT_EQ(listener.UnitsAsked, 0);
  EXPECT_TRUE(listener.Aims.empty());
  EXPECT_EQ(listener.Shots, 0);
}

TEST_F(HumanInputTest, TheCameraClampsTheMoveStick) {
  Attach();
  listener.ClampScale = 0.5f;
  TickCommands out = Tick({Vector(0.8f, 0.0f), {}, {}});
  ASSERT_NE(out.Move(), nullptr);
  // The stick is scaled before the step is worked out: 0.8 * 0.5 = 0.4, and 0.4 * 0.2 = 0.08. The
  // listener is asked once for the tick.
  EXPECT_EQ(out.Move()->Delta(), Vector(0.4f * 0.2f, 0.0f));
  EXPECT_EQ(listener.Clamps, 1);
}

TEST_F(HumanInputTest, SlotEventsRefreshSelectorsAndDetachingLetsGo) {
  Attach();
  ASSERT_NE(input.GetTargetSelector(JoystickButtonType::BUTTON_3), nullptr);
  const ITargetSelectorData* before = single->TargetSelector();
  EXPECT_EQ(input.GetTargetSelector(JoystickButtonType::BUTTON_3)->Data(), before);
  // The change takes three steps: edit the record, rebuild the slot's selector data from it, then
  // raise the event on which the input fetches that data.
  single->Record().UnitData->AutoCastRange->SetBaseValue(std::vector<float>{4.0f});
  single->Rebuild();
  single->Notify();
  EXPECT_EQ(input.GetTargetSelector(JoystickButtonType::BUTTON_3)->Data(), single->TargetSelector());
  // ATTACK takes the selector of the slot it is switched to.
  input.SetAttackSlot(AbilitySlotId(3));
  EXPECT_EQ(input.CurrentAttackSlot(), AbilitySlotId(3));
  // This compares pointers: ATTACK shares the selector object of BUTTON_3 and does not get an
  // equal copy.
  EXPECT_EQ(input.GetTargetSelector(JoystickButtonType::ATTACK), input.GetTargetSelector(JoystickButtonType::BUTTON_3));
  input.AttachTo(nullptr);
  // Detaching must remove every subscription on these slots, or a later event would reach an input
  // that has let go of the unit.
  EXPECT_EQ(single->Changed.Count(), 0u);
  EXPECT_EQ(attack->Changed.Count(), 0u);
}

}  // namespace

namespace {

// The button a slot is cast from is the one that shows it: the attack
// follows the current attack slot, every other button keeps its own.
TEST(HumanInputSlots, EachButtonCastsTheSlotItShows) {
  const int8_t none = AbilitySlotId::Invalid.mId;
  // BUTTON_1 is where GetButtonSlot differs from GetSlot: with current attack slot 0 it stays on
  // slot 1 here, while GetSlot gives 0.
  const struct {
    JoystickButtonType button;
    int8_t currentAttack;
    AbilitySlotType type;
    int8_t id;
  } rows[] = {
      {JoystickButtonType::ATTACK, 0, AbilitySlotType::Active, 0},
      {JoystickButtonType::ATTACK, 1, AbilitySlotType::Active, 1},
      {JoystickButtonType::ATTACK, none, AbilitySlotType::Active, 0},
      {JoystickButtonType::BUTTON_1, 0, AbilitySlotType::Active, 1},
      {JoystickButtonType::BUTTON_2, 0, AbilitySlotType::Active, 2},
      {JoystickButtonType::SPECIAL, 0, AbilitySlotType::SummonersPower, 1},
      {JoystickButtonType::SUMMON_PW, 0, AbilitySlotType::SummonersPower, 0},
      {JoystickButtonType::NONE, 0, AbilitySlotType::Invalid, none},
  };
  for (const auto& row : rows) {
    AbilitySlotId id;
    EXPECT_EQ(HumanInput::GetButtonSlot(row.button, id, AbilitySlotId(row.currentAttack)), row.type) << int(row.button);
    EXPECT_EQ(id, AbilitySlotId(row.id)) << int(row.button);
  }
}

// A hero whose abilities sit on the first ability buttons and on the
// summoner's powers casts each from its own button: held, it aims; let go,
// it casts that slot's ability once.
TEST_F(HumanInputTest, EveryAbilityButtonCastsItsOwnSlot) {
  // The extra slots are added before Attach. Every ability id in this test differs, so a cast from
  // the wrong slot shows in AbilityId.
  FakeSlot* second = abilities.Add(AbilitySlotType::Active, 1, 21, SelectorRecord(AreaOfEffectType::SingleTarget, 5.0f, 5.0f));
  FakeSlot* ultimate =
      abilities.Add(AbilitySlotType::SummonersPower, 1, 31, SelectorRecord(AreaOfEffectType::SingleTarget, 5.0f, 5.0f));
  FakeSlot* summon =
      abilities.Add(AbilitySlotType::SummonersPower, 0, 32, SelectorRecord(AreaOfEffectType::SingleTarget, 5.0f, 5.0f));
  AimUnit* enemy = Enemy(5, Vector(2, 0));
  Attach();
  const struct {
    JoystickButtonType button;
    FakeSlot* slot;
    AbilitySlotType type;
    int8_t id;
  } rows[] = {
      {JoystickButtonType::BUTTON_1, second, AbilitySlotType::Active, 1},
      {JoystickButtonType::BUTTON_3, single, AbilitySlotType::Active, 3},
      {JoystickButtonType::SPECIAL, ultimate, AbilitySlotType::SummonersPower, 1},
      {JoystickButtonType::SUMMON_PW, summon, AbilitySlotType::SummonersPower, 0},
  };
  for (const auto& row : rows) {
    // The listener keeps its list across rows, so each row measures one new entry against the size
    // before its own tick.
    const size_t aims = listener.Aims.size();
    EXPECT_EQ(Tick({{}, {}, {row.button}}).Cast(), nullptr) << int(row.button);
    ASSERT_EQ(listener.Aims.size(), aims + 1) << int(row.button);
    EXPECT_EQ(listener.Aims.back(), row.slot) << int(row.button);
    // The empty frame releases the button and completes the shot, which also leaves nothing
    // pending when the next row presses its own.
    TickCommands shot = Tick({{}, {}, {}});
    ASSERT_NE(shot.Cast(), nullptr) << int(row.button);
    EXPECT_EQ(shot.Cast()->SlotType(), row.type) << int(row.button);
    EXPECT_EQ(shot.Cast()->SlotTypeId(), AbilitySlotId(row.id)) << int(row.button);
    EXPECT_EQ(shot.Cast()->AbilityId(), row.slot->AbilityId()) << int(row.button);
    EXPECT_EQ(shot.Cast()->AbilityTarget(), UniversalTarget::CreateEntity(enemy->Id())) << int(row.button);
  }
  // One cast for each of the four rows: the held ticks must not have added any.
  EXPECT_EQ(input.SentCommands().Casts, 4);
}

// A button pressed and let go between two ticks, shorter than a tick (or a
// frame): the first tick aims, the next casts; the attack casts once. A
// stick flicked between two ticks moves for one.
TEST_F(HumanInputTest, PressesShorterThanATickCount) {
  AimUnit* enemy = Enemy(5, Vector(2, 0));
  Attach();
  // Does what Tick does without playing a frame. A frame would set the whole input and hide the
  // short presses, so this test writes the store itself and then just processes the tick.
  auto tick = [&] {
    Common::CommandQueue<Cmd::ICommandDataCtl*> queue;
    input.ProcessStep(world, queue);
    TickCommands out;
    for (int32_t i = 0; i < queue.Count(); ++i) out.All.push_back(dynamic_cast<Cmd::CommandData*>(queue[i]));
    return out;
  };
  store.Reset();
  store.SetButtonState(int32_t(JoystickButtonType::BUTTON_3), true);
  store.SetButtonState(int32_t(JoystickButtonType::BUTTON_3), false);
  // The button is already up, but the store keeps the press until a tick has read it. This tick
  // therefore treats it as held and aims, and the next one sees the release.
  EXPECT_EQ(tick().Cast(), nullptr);
  ASSERT_EQ(listener.Aims.size(), 1u);
  TickCommands shot = tick();
  ASSERT_NE(shot.Cast(), nullptr);
  EXPECT_EQ(shot.Cast()->AbilityId(), 13);
  EXPECT_EQ(shot.Cast()->AbilityTarget(), UniversalTarget::CreateEntity(enemy->Id()));

  store.SetButtonState(int32_t(JoystickButtonType::ATTACK), true);
  store.SetButtonState(int32_t(JoystickButtonType::ATTACK), false);
  ASSERT_NE(tick().Cast(), nullptr);
  EXPECT_EQ(tick().Cast(), nullptr) << "one tap, one attack";

  store.SetAxis(BattleInput::MOVE, Vector(1.0f, 0.0f));
  store.SetAxis(BattleInput::MOVE, Vector::Zero);
  // Returning the stick to zero does not erase the flick: this tick still sees the full push, and
  // the one after it sees the centre.
  TickCommands moved = tick();
  ASSERT_NE(moved.Move(), nullptr);
  // A full push for one 50 ms tick at 4 units a second.
  EXPECT_NEAR(moved.Move()->Delta().x, 0.2f, 1e-5f);
  TickCommands still = tick();
  // A move may still be sent for the hero's facing, so the check asks for no distance and not for
  // no command.
  if (still.Move() != nullptr) {
    EXPECT_EQ(still.Move()->Delta().x, 0.0f);
  }
}

}  // namespace
