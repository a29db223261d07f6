// Command application by type code: what each command does to the world,
// what it sends and logs, and what it refuses.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "battle/common/targeting/TargetSelectors.h"
#include "battle/trusted/entities/CastAction.h"
#include "battle/trusted/tests/TrustedSupport.h"
#include "serializer/binary/DataReader.h"
#include "serializer/binary/DataWriter.h"
#include "testing/LogCapture.h"
#include "testing/battle/AbilityDataRig.h"
#include "testing/trusted/TrustedTestNames.h"
#include "testing/trusted/TrustedWorldRig.h"

namespace {

using namespace TrustedTestNames;
using namespace Shared::Battle::Common::Commands;

// kA is the role every test acts for; the log prints it as role(2;0), the text the cheat test
// looks for.
const PlayerRole kA(2, 0);
const PlayerRole kA2(2, 1);
const PlayerRole kB(3, 0);

// gtest builds a new fixture for each test, so positions, slots and recorded messages start
// afresh. The hero (unit 5) stands at the origin with the first script spawner as its own, and the
// enemy (unit 10) stands 5 away on the x axis.
class Commands : public ::testing::Test {
 protected:
  Commands() : rig(true) {
    hero = rig.Spawn(EntityId(5), kA, UnitClassType::Hero, Geom2d::Vector(0, 0), rig.Script->Spawners[0]);
    enemy = rig.Spawn(EntityId(10), kB, UnitClassType::Hero, Geom2d::Vector(5, 0));
    // Registration order gives the index used to switch heroes: unit 5 takes index 0 and unit 15,
    // registered next, takes index 1.
    rig.World->ClientDB().GetPlayerRoleControlledHeroSet(kA)->Registrate(hero);
    rig.World->ClientDB().GetPlayerRoleControlledHeroSet(kA)->Registrate(
        rig.Spawn(EntityId(15), kA, UnitClassType::Hero, Geom2d::Vector(1, 0)));
    // Drops whatever the set-up sent, so a test that counts messages starts from an empty list.
    rig.SharedPipe.Sent.clear();
  }
  // Applies one command through the world's queue and step.
  void Apply(CommandData* command) {
    // The world releases the command once it is applied, so callers hand over a freshly
    // constructed one and must not push it again.
    rig.World->CommandSet().Push(command);
    rig.World->ProcessCommands();
  }
  // Matches by substring, so a longer name that contains the given one counts too, and a sent
  // entry counts once however often the name occurs in it.
  int32_t SentOf(const std::string& name) const {
    int32_t n = 0;
    for (const std::string& sent : rig.SharedPipe.Sent) n += sent.find(name) != std::string::npos ? 1 : 0;
    return n;
  }
  // Copies the pointers only; the events stay with the world. Events from earlier steps are
  // included until ResetEvents is called, which is why tests reset before a step they want to
  // count.
  template <class T>
  std::vector<T*> Raised() {
    std::vector<T*> out;
    for (T* evt : rig.World->EventManager().Events<T>()) out.push_back(evt);
    return out;
  }

  TrustedWorldRig rig;
  TrustedTestUnit* hero = nullptr;
  TrustedTestUnit* enemy = nullptr;
};

TEST_F(Commands, MovesFollowTheUnitsRightsAndAbsoluteMovesToo) {
  struct Case {
    bool canMove;
    bool absolute;
    Geom2d::Vector expected;
  };
  // From the origin a relative move of (1, 0) ends at (1, 0), while an absolute one to (7, 7) ends
  // there whatever the start. The last two rows show that a unit without the right to move stays
  // put in both modes.
  for (const Case c : {Case{true, false, Geom2d::Vector(1, 0)}, Case{true, true, Geom2d::Vector(7, 7)},
                       Case{false, false, Geom2d::Vector(0, 0)}, Case{false, true, Geom2d::Vector(0, 0)}}) {
    // Each row has to start at the origin: after the absolute row the hero stands at (7, 7), and
    // the refused rows would otherwise not find it at (0, 0).
    hero->Data()->PositionComponent()->SetPosition(Geom2d::Vector(0, 0), Geom2d::Rotation::Identity, 0.0f,
                                                   Shared::Battle::Common::MoveCollisionType::Teleport);
    // The parameter is the negation of the table's column: canMove false sets NoSelfMove.
    hero->Data()->UnitParametersComponent()->SetNoSelfMove(!c.canMove);
    Apply(MoveToCommandData::Construct(EntityId(5), Shared::DeltaTime(50),
                                       c.absolute ? Geom2d::Vector(7, 7) : Geom2d::Vector(1, 0),
                                       Geom2d::Rotation(1.0f), false, false, c.absolute));
    EXPECT_EQ(hero->Position(), c.expected) << c.canMove << c.absolute;
  }
  // The last row left the hero barred from moving. Unless that is lifted, the next move would be
  // refused for the wrong reason and prove nothing about non-finite values.
  hero->Data()->UnitParametersComponent()->SetNoSelfMove(false);
  Testing::LogCapture log;
  // One NaN component is enough to have the whole move refused; y is an ordinary 0 here.
  Apply(MoveToCommandData::Construct(EntityId(5), Shared::DeltaTime(50), Geom2d::Vector(std::nanf(""), 0),
                                     Geom2d::Rotation::Identity, false, false, false));
  EXPECT_EQ(hero->Position(), Geom2d::Vector(0, 0)) << "a non-finite move is refused";
  EXPECT_TRUE(TrustedTest::Logged(log, "non-finite"));
  // No unit 99 was spawned, so this command finds no one to move. It must still leave the queue
  // like any other.
  Apply(MoveToCommandData::Construct(EntityId(99), Shared::DeltaTime(50), Geom2d::Vector(1, 0),
                                     Geom2d::Rotation::Identity, false, false, false));
  EXPECT_EQ(rig.World->CommandQueue().Count(), 0) << "every command released and the queue emptied";
}

TEST_F(Commands, ActiveHeroSwitchesByIndexAndRefusesTheInvalidRole) {
  // Index 1 selects the second registered hero, so the current id goes from the set's first choice
  // to 15.
  Apply(SetActiveHeroCommandData::Construct(EntityId(5), Shared::Time(0), 1, kA));
  EXPECT_EQ(rig.World->ClientDB().GetPlayerRoleControlledHeroSet(kA)->CurrentHeroId(), EntityId(15));
  Testing::LogCapture log;
  // Index 0 would be valid for kA, so if the command were applied to the unit's own role the
  // current hero would change to 5. Still reading 15 afterwards shows that the invalid role stops
  // it.
  Apply(SetActiveHeroCommandData::Construct(EntityId(5), Shared::Time(0), 0, PlayerRole::InvalidRole));
  EXPECT_TRUE(TrustedTest::Logged(log, "SetActiveHero contain invalid PlayerRole"));
  EXPECT_EQ(rig.World->ClientDB().GetPlayerRoleControlledHeroSet(kA)->CurrentHeroId(), EntityId(15));
}

TEST_F(Commands, PingsRaiseAnEventAndReachTheTeamChatReachesEveryPlayer) {
  struct Case {
    uint8_t notification;
    int32_t events;
    int32_t pings;
    bool logged;
  };
  // Three outcomes: 3 raises an event and sends the ping, 7 sends the ping without an event, and
  // 17 does neither and is logged as not implemented.
  for (const Case c : {Case{3, 1, 1, false}, Case{7, 0, 1, false}, Case{17, 0, 0, true}}) {
    // Both records are emptied for each row; otherwise the event raised by 3 would still be
    // counted in the row for 7, which expects none.
    rig.World->ResetEvents();
    rig.SharedPipe.Sent.clear();
    Testing::LogCapture log;
    auto* ping = PlayerMessageCommandData::Construct(EntityId(5), Shared::TimeSpan(), PingNotification(c.notification),
                                                     Geom2d::Vector(3, 4));
    Apply(ping);
    EXPECT_EQ(int32_t(Raised<Events::PingEvent>().size()), c.events) << int32_t(c.notification);
    EXPECT_EQ(SentOf("PlayerPing"), c.pings) << int32_t(c.notification);
    // Comparing with the flag checks both directions: the message must appear for 17 and must be
    // absent for 3 and 7.
    EXPECT_EQ(TrustedTest::Logged(log, "PlayerMessageCommand.ProcessPing() PingNotification '17' does not implemented"),
              c.logged);
  }
  rig.SharedPipe.Sent.clear();
  // Pings, chat and surrender votes share one command type; the arguments given to Construct
  // decide which kind it becomes.
  Apply(PlayerMessageCommandData::Construct(EntityId(5), Shared::TimeSpan(), ChatMessageGroup::Emoji, 4));
  EXPECT_EQ(SentOf("PlayerChatMessage"), 3) << "one per player role, enemies included";
  rig.World->ResetEvents();
  Apply(PlayerMessageCommandData::Construct(EntityId(5), Shared::TimeSpan(), SurrenderMessageGroup::No));
  // Stops the test when the count is wrong, since the following lines index element 0. The command
  // names only unit 5, so the role in the event has to come from that unit.
  ASSERT_EQ(Raised<Events::SurrenderVotingEvent>().size(), 1u);
  EXPECT_FALSE(Raised<Events::SurrenderVotingEvent>()[0]->Vote);
  EXPECT_EQ(Raised<Events::SurrenderVotingEvent>()[0]->Role, kA);
}

TEST_F(Commands, SlotCommandsReachTheAbilitySetAndRespawnOnlyADeadUnit) {
  Apply(TryUpgradeAbilityCommandData::Construct(EntityId(5), Shared::Time(0), Shared::Battle::Common::AbilitySlotType::Active,
                                                Shared::Battle::Common::AbilitySlotId(2)));
  // Without a slot type and id the command carries the invalid slot id. It must raise AutoUpgrades
  // and leave Upgrades with just the 2 from the command before.
  Apply(TryUpgradeAbilityCommandData::Construct(EntityId(5), Shared::Time(0)));
  Apply(ReloadAbilitySlotClipCommandData::Construct(EntityId(5), Shared::Time(0),
                                                    Shared::Battle::Common::AbilitySlotType::Active,
                                                    Shared::Battle::Common::AbilitySlotId(3)));
  EXPECT_EQ(hero->AbilitySetStandIn.Upgrades, (std::vector<int32_t>{2}));
  EXPECT_EQ(hero->AbilitySetStandIn.AutoUpgrades, 1) << "the invalid slot id asks for an automatic upgrade";
  EXPECT_EQ(hero->AbilitySetStandIn.Reloads, (std::vector<int32_t>{3}));
  EXPECT_FALSE(hero->AbilitySetStandIn.ReloadBackground);

  // The fixture spawned the hero with this same spawner, so a respawn that gets through shows up
  // in its RevivedUnit.
  TestSpawnPoint* spawner = rig.Script->Spawners[0];
  Apply(RespawnCommandData::Construct(EntityId(5)));
  EXPECT_EQ(spawner->RevivedUnit, nullptr) << "a living unit";
  // The same command is sent before and after the death, so the unit's state is the only thing
  // that can change the outcome. The revive is timed at the end of the current tick.
  hero->KillMe(true);
  Apply(RespawnCommandData::Construct(EntityId(5)));
  EXPECT_EQ(spawner->RevivedUnit, hero);
  EXPECT_EQ(spawner->ReviveTime, rig.World->TickEnd());

  Apply(TryChangeWeaponCommandData::Construct(EntityId(5), Shared::Time(0)));
  EXPECT_EQ(hero->SlotChanges, 1);
  rig.World->ResetEvents();
  Apply(SendWpReachedCommandData::Construct(EntityId(5), Shared::Time(0), 6));
  ASSERT_EQ(Raised<Events::WpReachedEvent>().size(), 1u);
  EXPECT_EQ(Raised<Events::WpReachedEvent>()[0]->WpIndex, 6);
}

TEST_F(Commands, AfkStateAggroAndUnitInfoGoToTheUnitsRole) {
  Apply(SendAfkStateCommandData::Construct(EntityId(5), Shared::Time(0), AfkState::Afk));
  // The state is kept per player role, though the command names only unit 5; the unit leads to its
  // role.
  EXPECT_EQ(rig.World->ClientDB().Find(kA)->LastAfkState(), AfkState::Afk);
  Apply(UpdateAggroDataCommandData::Construct(EntityId(5), Shared::Time(0), 4.5f, {EntityId(10)}, {EntityId(10)},
                                              EntityId(10)));
  // 4.5 has an exact float representation, so comparing for equality is sound here.
  EXPECT_EQ(hero->AggroRadius, 4.5f);
  EXPECT_EQ(hero->AggroCurrent, EntityId(10));
  rig.SharedPipe.Sent.clear();
  // The list of requested units is empty, and one message is still expected.
  Apply(TryGetTrustedUnitInfoCommandData::Construct(EntityId(5), Shared::Time(0), {}));
  EXPECT_EQ(SentOf("TrustedUnitInfoMessage"), 1);
}

TEST_F(Commands, CheatCommandsAreAnsweredAsFailedAndAMissingCasterIsOnlyLogged) {
  struct Case {
    std::string line;
    EntityId caster;
    int32_t answers;
    const char* logged;
  };
  // A failed cheat still gets its answer; only the row with the missing caster 77 gets none, just
  // a log line. The empty line and "win", which lacks the leading /cmd of the first rows, are both
  // logged and answered.
  const std::vector<Case> cases = {
      {"/cmd surrender start", EntityId(5), 1, nullptr},
      {"/cmd surrender start", EntityId(77), 0, "Unspecified caster [77, [role(2;0)]] from cheat command /cmd surrender start"},
      {"", EntityId(5), 1, "Trying execute empty cheat command - playerRole [role(2;0)]"},
      {"win", EntityId(5), 1, "Mailformed cheat command win"},
  };
  for (const Case& c : cases) {
    rig.SharedPipe.Sent.clear();
    Testing::LogCapture log;
    // The unit the command is addressed to stays 5 in every row. Only the separate caster id
    // varies, so the 77 row tests the caster lookup and not the addressee.
    Apply(CheatCommandData::Construct(EntityId(5), Shared::Time(0), kA, c.caster, c.line, 1000));
    EXPECT_EQ(SentOf("CheatResponse"), c.answers) << c.line;
    // A null text means the row makes no claim about the log.
    if (c.logged != nullptr) {
      EXPECT_TRUE(TrustedTest::Logged(log, c.logged)) << c.line;
    }
  }
}

TEST_F(Commands, CodesWithoutAHandlerAreReleasedWithoutEffect) {
  // The three are applied one after another and the checks follow the loop, so a message sent by
  // any of them would be seen.
  for (CommandData* command : std::vector<CommandData*>{
           TryBuyBattleItemCommandData::Construct(EntityId(5), Shared::Time(0), 3),
           TrySellBattleItemCommandData::Construct(EntityId(5), Shared::Time(0), 3),
           PreorderBattleItemCommandData::Construct(EntityId(5), Shared::Time(0), 3)}) {
    Apply(command);
  }
  EXPECT_EQ(rig.World->CommandQueue().Count(), 0);
  EXPECT_TRUE(rig.SharedPipe.Sent.empty());
}

TEST_F(Commands, CommandsStillQueuedWhenTheWorldEndsGoBackToTheirPool) {
  CommandData* move = MoveToCommandData::Construct(EntityId(5), Shared::DeltaTime(50), Geom2d::Vector(1, 0),
                                                   Geom2d::Rotation(), false, false, false);
  CommandData* buy = TryBuyBattleItemCommandData::Construct(EntityId(5), Shared::Time(0), 3);
  // Pushed without a ProcessCommands call, so both are still waiting when the world is destroyed.
  // One has a handler and the other has none, which shows that the release does not depend on a
  // command being handled.
  rig.World->CommandSet().Push(move);
  rig.World->CommandSet().Push(buy);
  rig.World->Destroy();
  // The pointers can still be read because a released command goes back to its pool; IsCollected
  // tells that it did.
  EXPECT_TRUE(move->IsCollected());
  EXPECT_TRUE(buy->IsCollected());
  EXPECT_EQ(rig.World->CommandQueue().Count(), 0);
}

// An ability built by the cast builder: it lives until it is ended.
class CastAbility final : public IListedAbility {
 public:
  // Only the caster and the slot type vary; the other answers are constants, enough for the world
  // to hold the ability in its list.
  CastAbility(EntityId caster, Shared::Battle::Common::AbilitySlotType slot) : mCaster(caster), mSlot(slot) {}
  bool Start() override { return true; }
  void Tick() override {}
  // Never dead and always alive, so an accepted cast stays in the world's list and can be counted
  // after the step.
  bool IsDead() const override { return false; }
  bool IsAlive() const override { return true; }
  bool CanInvokeSlots() const override { return true; }
  void Done() override {}
  void Cancel() override {}
  void Terminate() override {}
  void TryInvokeCustomSlot(const std::string&) override {}
  std::string Name() const override { return "cast"; }
  // The object deletes itself, so it must be created with new, released once and not touched
  // afterwards.
  void Release() override { delete this; }
  EntityId CasterId() const override { return mCaster; }
  Shared::Battle::Common::AbilitySlotType SlotType() const override { return mSlot; }
  Shared::Battle::Common::AbilitySlotId SlotTypeId() const override { return Shared::Battle::Common::AbilitySlotId(0); }
  bool IsPassive() const override { return mSlot == Shared::Battle::Common::AbilitySlotType::Passive; }
  bool IsAlwaysAlive() const override { return false; }
  bool IsNotInterrupt() const override { return false; }
  bool IsAttack() const override { return false; }

 private:
  EntityId mCaster;
  Shared::Battle::Common::AbilitySlotType mSlot;
};

TEST_F(Commands, CastsPassTheSlotsChecksInOrderAndBecomeAbilities) {
  using Shared::Battle::Common::AbilitySlotId;
  using Shared::Battle::Common::AbilitySlotType;
  using Shared::Battle::Common::UniversalTarget;
  std::vector<int32_t> built;
  // The builder is set on the class and not on a single cast, and it captures a local by
  // reference. It has to be removed before that local goes out of scope.
  CastAction::SetAbilityBuilder([&](CastAction& cast, IServerWorld&, bool, CausePtr) -> IListedAbility* {
    built.push_back(cast.AbilityId());
    return new CastAbility(cast.CasterId, cast.SlotType());
  });
  auto* set = hero->Data()->AbilitiesComponent();
  // Puts ability 3 into active slot 0, the one slot the table's casts are measured against.
  set->SetSlotAbility(3, AbilitySlotType::Active, AbilitySlotId(0), false, 0, 0, Shared::DeltaTime(), Shared::DeltaTime(),
                      false, false, false, 0, 0, false);
  struct Case {
    const char* name;
    EntityId caster;
    AbilitySlotType slot;
    int32_t abilityId;
    UniversalTarget target;
    bool noCast;
    bool nonPublic;
    bool accepted;
  };
  const UniversalTarget at = UniversalTarget::CreatePosition(Geom2d::Vector(1, 1));
  // Each refused row differs from the first, accepted one in a single value, such as ability 7 for
  // 3 or caster 77 for 5, so that value alone explains the refusal. Targeting oneself is allowed.
  const std::vector<Case> cases = {
      {"a cast of the slot's ability", EntityId(5), AbilitySlotType::Active, 3, at, false, false, true},
      {"another ability than the slot's", EntityId(5), AbilitySlotType::Active, 7, at, false, false, false},
      {"no such caster", EntityId(77), AbilitySlotType::Active, 3, at, false, false, false},
      {"no such slot", EntityId(5), AbilitySlotType::Special, 3, at, false, false, false},
      {"NoCast on an active slot", EntityId(5), AbilitySlotType::Active, 3, at, true, false, false},
      {"a slot that is not public needs the flag", EntityId(5), AbilitySlotType::Active, 3, at, false, true, true},
      {"a target unit that does not exist", EntityId(5), AbilitySlotType::Active, 3,
       UniversalTarget::CreateEntityPosition(EntityId(99), Geom2d::Vector()), false, false, false},
      {"the caster as its own target", EntityId(5), AbilitySlotType::Active, 3,
       UniversalTarget::CreateEntityPosition(EntityId(5), Geom2d::Vector()), false, false, true},
  };
  for (const Case& c : cases) {
    built.clear();
    hero->Data()->UnitParametersComponent()->SetNoCast(c.noCast);
    // Taken anew for each row, because abilities from earlier accepted rows remain in the list.
    const size_t before = rig.World->ServerData().mAbilities.size();
    Apply(TryCastAbilityCommandData::Construct(c.caster, c.slot, AbilitySlotId(0), c.target, c.abilityId,
                                               Shared::ID<Shared::Battle::Common::ICastAttempt>(12), c.nonPublic));
    // Two checks: a refused cast must not even reach the builder, and an accepted one must be
    // built once and also be added to the world.
    EXPECT_EQ(rig.World->ServerData().mAbilities.size(), before + (c.accepted ? 1u : 0u)) << c.name;
    EXPECT_EQ(built.size(), c.accepted ? 1u : 0u) << c.name;
  }
  // With NoCast cleared and the arguments of the accepted row repeated, death is the only reason
  // left for the refusal.
  hero->Data()->UnitParametersComponent()->SetNoCast(false);
  hero->KillMe(true);
  built.clear();
  Apply(TryCastAbilityCommandData::Construct(EntityId(5), AbilitySlotType::Active, AbilitySlotId(0), at, 3,
                                             Shared::ID<Shared::Battle::Common::ICastAttempt>(14), false));
  EXPECT_TRUE(built.empty()) << "a dead caster";
  CastAction::SetAbilityBuilder({});
}

// A command pushed while the queue is applied (here by the ability a cast
// builds) is applied in the same pass, and the queue is empty afterwards.
TEST_F(Commands, ACommandPushedWhileApplyingIsAppliedInTheSamePass) {
  using Shared::Battle::Common::AbilitySlotId;
  using Shared::Battle::Common::AbilitySlotType;
  using Shared::Battle::Common::UniversalTarget;
  // A relative move by one along x, so the hero's final x equals the number of moves applied.
  auto step = [] {
    return MoveToCommandData::Construct(EntityId(5), Shared::DeltaTime(50), Geom2d::Vector(1, 0), Geom2d::Rotation(),
                                        false, false, false);
  };
  int32_t builds = 0;
  CastAction::SetAbilityBuilder([&](CastAction& cast, IServerWorld&, bool, CausePtr) -> IListedAbility* {
    ++builds;
    // This runs inside ProcessCommands, while the cast is being applied, so the queue grows during
    // its own pass.
    rig.World->CommandSet().Push(step());
    return new CastAbility(cast.CasterId, cast.SlotType());
  });
  hero->Data()->AbilitiesComponent()->SetSlotAbility(3, AbilitySlotType::Active, AbilitySlotId(0), false, 0, 0,
                                                     Shared::DeltaTime(), Shared::DeltaTime(), false, false, false,
                                                     0, 0, false);
  // Queued as move, cast, move; the move pushed by the builder joins behind them. Apply is not
  // used because it would process each command before the next is queued.
  rig.World->CommandSet().Push(step());
  rig.World->CommandSet().Push(TryCastAbilityCommandData::Construct(
      EntityId(5), AbilitySlotType::Active, AbilitySlotId(0), UniversalTarget::CreatePosition(Geom2d::Vector(1, 1)), 3,
      Shared::ID<Shared::Battle::Common::ICastAttempt>(12), false));
  rig.World->CommandSet().Push(step());
  rig.World->ProcessCommands();
  EXPECT_EQ(builds, 1);
  // Two queued moves and one pushed give x = 3. A pass that fixed its length at the start would
  // end at x = 2 with one command left over.
  EXPECT_EQ(hero->Position(), Geom2d::Vector(3, 0)) << "both queued moves and the pushed one";
  EXPECT_EQ(rig.World->CommandQueue().Count(), 0);
  CastAction::SetAbilityBuilder({});
}

// A slot whose ability aims at one unit: a cast at a bare position is
// named in the log and refused, a cast at a unit goes on.
TEST_F(Commands, ACastAtATargetTheSlotsSelectorRejectsIsLoggedAndRefused) {
  using namespace Shared::Battle::Common;
  TargetSelectorConstructor::RegisterAdditionalTargetSelectors();
  AbilityResData ability;
  ability.TargetSelector = std::make_unique<TargetSelectorResData>();
  ability.TargetSelector->GeomData = std::make_unique<TargetSelectorGeomResData>();
  ability.TargetSelector->GeomData->AreaOfEffectType = AreaOfEffectType::SingleTarget;
  // The enemy stands 5 away, inside this range of 10, so distance does not get in the way of the
  // accepted cast.
  ability.TargetSelector->GeomData->AttackRange = Testing::AbilityData::Rune<FloatRuneResourceData>({10.0f});
  Testing::AbilityData::ResourcesFile file;
  // The id 3 ties this data to the ability put in the slot below, and the name and id come back in
  // the expected log line as "strike, id=3".
  file.AddAbility(3, 1, std::string("strike"), file.Add(1, ability));
  ResourceFactory::SetBlobData(file.Bytes());
  // The blob set above is shared beyond this test. Restoring it in a destructor also covers the
  // early return of a failing ASSERT, so later tests do not run with the single "strike" ability.
  struct Restore {
    ~Restore() {
      ResourceFactory::SetBlobData(ResourceFactory::Bytes());
      ResourceFactory::Instance();
    }
  } restore;

  std::vector<int32_t> built;
  CastAction::SetAbilityBuilder([&](CastAction& cast, IServerWorld&, bool, CausePtr) -> IListedAbility* {
    built.push_back(cast.AbilityId());
    return new CastAbility(cast.CasterId, cast.SlotType());
  });
  hero->Data()->AbilitiesComponent()->SetSlotAbility(3, AbilitySlotType::Active, AbilitySlotId(0), false, 0, 0,
                                                     Shared::DeltaTime(), Shared::DeltaTime(), false, false, false,
                                                     0, 0, false);
  IAbilitySlotInfo* slot = hero->Data()->AbilitiesComponent()->GetSlotInfo(AbilitySlotType::Active, AbilitySlotId(0));
  // The next line dereferences the slot, so a null must end the test here. The selector has to be
  // present too, or the refusal below would have nothing to come from.
  ASSERT_NE(slot, nullptr);
  ASSERT_NE(slot->TargetSelector(), nullptr) << "the slot reads its ability's selector";

  struct Case {
    const char* name;
    UniversalTarget target;
    bool accepted;
  };
  // A bare position was accepted for ability 3 in the earlier cast test; here the slot's selector
  // wants a unit, so only the row with the enemy goes through.
  const std::vector<Case> cases = {
      {"a bare position", UniversalTarget::CreatePosition(Geom2d::Vector(1, 1)), false},
      {"the enemy unit", UniversalTarget::CreateEntity(EntityId(10)), true},
  };
  for (const Case& c : cases) {
    built.clear();
    Testing::LogCapture log;
    const size_t before = rig.World->ServerData().mAbilities.size();
    Apply(TryCastAbilityCommandData::Construct(EntityId(5), AbilitySlotType::Active, AbilitySlotId(0), c.target, 3,
                                               Shared::ID<ICastAttempt>(21), false));
    EXPECT_EQ(rig.World->ServerData().mAbilities.size(), before + (c.accepted ? 1u : 0u)) << c.name;
    EXPECT_EQ(built.size(), c.accepted ? 1u : 0u) << c.name;
    // The expected text stops at "descId=" and so leaves that value open. In "slot[1.0]" the 1 is
    // the active type and the 0 the slot id. The accepted row must produce neither of the two
    // messages.
    EXPECT_EQ(TrustedTest::Logged(log, "Invalid cast ability (strike, id=3, slot[1.0]) from caster [id=5, descId="),
              !c.accepted)
        << c.name;
    EXPECT_EQ(TrustedTest::Logged(log, "Info = 'Invalid target type, Position instead of UniversalTargetType.Entity'"),
              !c.accepted)
        << c.name;
  }
  // Removes the builder that refers to this test's local list, so no later cast can call it.
  CastAction::SetAbilityBuilder({});
}

TEST(CastActions, ACastActionCrossesWithItsSevenFieldsOnly) {
  using Shared::Battle::Common::AbilitySlotId;
  using Shared::Battle::Common::AbilitySlotType;
  // The numbers have distinct bytes, so a wrong byte order or a swapped field would show, and the
  // negative slot id checks that the sign survives.
  CastAction sent(Shared::ID<Shared::Battle::Common::ICastAttempt>(0x0A0B), EntityId(0x21), 0x01020304,
                  Shared::Battle::Common::UniversalTarget::CreatePosition(Geom2d::Vector(1.0f, 0.0f)),
                  AbilitySlotType::Special, AbilitySlotId(-2), 7);
  Serializer::DataWriter writer(Serializer::TrivialFactory::Instance());
  ASSERT_TRUE(sent.Serialize(writer));
  const std::vector<uint8_t> bytes = writer.ToArray();
  // Guards the iterator arithmetic below: 12 bytes at the front and 6 at the back are compared,
  // and the target's encoding between them is left open.
  ASSERT_GE(bytes.size(), 12u + 6u);
  // Three 4-byte integers, lowest byte first: cast id 0x0A0B becomes 0B 0A 00 00, caster 0x21
  // becomes 21 00 00 00, and ability 0x01020304 becomes 04 03 02 01.
  const std::vector<uint8_t> head = {0x0B, 0x0A, 0x00, 0x00, 0x21, 0x00, 0x00, 0x00, 0x04, 0x03, 0x02, 0x01};
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 12), head);
  // Slot type and slot id take one byte each, with -2 stored as FE (256 - 2 = 254), while the
  // level 7 takes four.
  const std::vector<uint8_t> tail = {0x05, 0xFE, 0x07, 0x00, 0x00, 0x00};
  EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 6, bytes.end()), tail) << "slot type, slot id, slot level";
  Serializer::DataReader reader(Serializer::TrivialFactory::Instance(), nullptr);
  reader.Reader.Reset(bytes, 0, int32_t(bytes.size()));
  CastAction got;
  // The same Serialize serves both directions, depending on whether it is given a writer or a
  // reader, so the field order cannot differ between them.
  ASSERT_TRUE(got.Serialize(reader));
  // Reading must use up exactly what was written; leftover bytes would mean the two directions
  // disagree on a field.
  EXPECT_TRUE(reader.IsEndOfBuffer());
  EXPECT_EQ(got.CastId, sent.CastId);
  EXPECT_EQ(got.CasterId, sent.CasterId);
  EXPECT_EQ(got.AbilityId(), 0x01020304);
  EXPECT_EQ(got.SlotType(), AbilitySlotType::Special);
  EXPECT_EQ(got.SlotTypeId(), AbilitySlotId(-2));
  EXPECT_EQ(got.SlotLevel(), 7);
  // Only the caster's id crosses; the caster object and the data context are not among the fields
  // and stay null in the cast that was read.
  EXPECT_EQ(got.Caster(), nullptr);
  EXPECT_EQ(got.DDataContext(), nullptr);
}

}  // namespace
