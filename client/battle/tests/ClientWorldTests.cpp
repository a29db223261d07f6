/*
 * Feeds hand-made trusted ticks to a client world and checks what comes out: command blocks,
 * listener calls, log lines, dashboard values and released messages. The common path is PushTick
 * to queue messages, VisualTick to apply them, then Tick to produce a command block that appears
 * as text in rig.Blocks. Tests that steer a unit first install a human input factory, then give
 * the unit's control to the untrusted side and refresh its strategies, in that order. The factory
 * is set through a static call and outlives the rig, so those tests set it back to null at their
 * end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "battle/common/commands/Commands.h"
#include "battle/common/events/EventUnion.h"
#include "battle/common/units/VisualObjects.h"
#include "client/battle/tests/ClientWorldRig.h"
#include "client/battle/world/BattleInput.h"
#include "client/battle/world/HumanInput.h"
#include "client/battle/world/UserStrategy.h"
#include "testing/LogCapture.h"

using namespace ClientBattleTests;
using Client::Battle::Untrusted::IUnitImpl;
using Client::Battle::Untrusted::IUnitImplYal;
using Client::Battle::JoystickButtonType;
using Shared::DeltaTime;
using Shared::Time;
namespace Untrusted = Client::Battle::Untrusted;

namespace {

// Counts log lines that contain the text, not occurrences: a line holding it twice adds 1.
size_t CountText(const Testing::LogCapture& log, const std::string& text) {
  size_t n = 0;
  for (const std::string& line : log.Texts()) {
    if (line.find(text) != std::string::npos) ++n;
  }
  return n;
}

// A sync from the trusted side, given back when it goes.
struct Sync {
  Sync(int32_t ack, int32_t logicTime)
      : Message(Common::SyncTimeMessage::Construct(Shared::ID<Common::LogicTick>(ack), Time(logicTime),
                                                   Shared::DateTime(), Shared::DateTime())) {}
  // Gives back the reference obtained from Construct. Copying is deleted because a second owner
  // would release the same message again.
  ~Sync() { Message->Release(); }
  Sync(const Sync&) = delete;
  Sync& operator=(const Sync&) = delete;
  Common::SyncTimeMessage* Message;
};

// A strategy of the player's that moves every step.
class MovingInput final : public Untrusted::Strategy, public Client::Battle::IUserInputHandler {
 public:
  // Pushes exactly one move per step, so a steered unit 5 shows up as a single "1@5" in each
  // block. Without a controlled unit the target is the invalid id.
  void ProcessStep(Shared::Battle::IWorld& world, Untrusted::ICommandWriter& commands) override {
    commands.Push(Common::Commands::MoveToCommandData::Construct(
        mControlledUnit != nullptr ? mControlledUnit->Id() : EntityId::Invalid, world.TickSpan(), Geom2d::Vector(1, 0),
        Geom2d::Rotation(), false, false));
  }
  void OnNewTick(Shared::Battle::IWorld&) override { ++NewTicks; }
  void SetJumpEnabled(bool) override {}
  void SwitchWeapon() override {}
  void SetTargetListener(Client::Battle::ITargetListener*) override {}
  void SetAttackSlot(Common::AbilitySlotId) override {}
  int32_t NewTicks = 0;
};

}  // namespace

// Players draw from interleaved odd numbers, so no two clients hand out the same cast id. The step
// is twice the player count: even, so ids stay odd, and larger than the gap between any two
// players' starting points.
TEST(ClientWorld, CastIdsAreOddFromTheRoleIndex) {
  struct Case {
    int32_t Players;
    int32_t Local;
  };
  for (const Case& c : {Case{1, 1}, Case{2, 1}, Case{3, 3}, Case{4, 2}}) {
    ClientWorldRig rig(c.Players, c.Local);
    const int32_t index = c.Local - 1;  // one player per team, no environment
    auto* source = rig.World().CastIdSource();
    const int32_t first = source->GenNewId();
    // With 4 players and local player 2 the index is 1, so the first id is 2 + 1 + 8 = 11 and the
    // next 19. Player 1 of the same battle would get 9 and 17.
    EXPECT_EQ(first, 2 * index + 1 + 2 * c.Players) << c.Players << " " << c.Local;
    EXPECT_EQ(source->GenNewId(), first + 2 * c.Players);
    EXPECT_EQ(first % 2, 1);
  }
}

// The burned time is LogicTime minus the end of the acknowledged tick. Tick 1 ends at 100, so a
// LogicTime of 140 burns 40 and 60 burns -40. The shift moves the tick end, the world's visual
// time and each unit's visual time together; here one unit stands for them.
TEST(ClientWorld, AdjustTimeForgetsConfirmedTicksAndBurnsTheWholeDifference) {
  struct Case {
    const char* Name;
    // Last tick the trusted side confirms. The minimum int32 confirms none, and the difference is
    // then measured from 0, which is why a LogicTime of 10 burns 10.
    int32_t Ack;
    int32_t LogicTime;
    int32_t Burned;  // 0: nothing
    // Sent ticks later than Ack: of 0, 1 and 2, an Ack of 1 leaves just tick 2.
    int32_t Unconfirmed;
  };
  // Three ticks of 50 ms sent: 0, 1, 2; the tick ends at 150.
  const Case cases[] = {
      {"in step", 0, 50, 0, 2},
      {"ahead", 1, 140, 40, 1},
      {"behind", 1, 60, -40, 1},
      {"invalid ack forgets nothing", std::numeric_limits<int32_t>::min(), 10, 10, 3},
      {"all confirmed", 2, 150, 0, 0},
  };
  for (const Case& c : cases) {
    Testing::LogCapture log;
    ClientWorldRig rig;
    rig.World().UnitRepository();
    // A unit must exist before the adjustment, so that its own visual time can be seen to move
    // with the world's.
    rig.PushTick(0, 0, {rig.MakeCreate(5, rig.Role, ClientWorldRig::CREEP)});
    rig.Client->VisualTick(DeltaTime(0));
    IUnitImpl* unit = rig.World().FindUnitImpl(EntityId(5));
    ASSERT_NE(unit, nullptr);
    for (int32_t i = 0; i < 3; ++i) rig.Client->Tick(DeltaTime(50));
    // Both visual times are read before the adjustment, because the checks below are about the
    // shift and not about absolute values.
    const Time visual = rig.World().VisualTime();
    const Time unitVisual = dynamic_cast<Untrusted::EntityDomainImpl::UnitImpl*>(unit)->LastVisualTime();
    // The temporary Sync lives until the end of this statement, so its message is valid during the
    // call and released right after it.
    rig.World().AdjustTime(*Sync(c.Ack, c.LogicTime).Message);
    EXPECT_EQ(rig.World().LastConfirmedTickId(), Shared::ID<Common::LogicTick>(c.Ack)) << c.Name;
    EXPECT_EQ(rig.World().UnconfirmedTicks().Count(), c.Unconfirmed) << c.Name;
    EXPECT_EQ(rig.Dashboard->Params["Unconf.TICKS"], c.Unconfirmed) << c.Name;
    EXPECT_EQ(rig.World().TickEnd(), Time(150 + c.Burned)) << c.Name;
    // Start and end of the tick move by the same amount, so burning time must not stretch or
    // shorten the tick.
    EXPECT_EQ(rig.World().TickSpan().Length(), DeltaTime(50)) << c.Name;
    EXPECT_EQ(rig.World().VisualTime(), visual + DeltaTime(c.Burned)) << c.Name;
    EXPECT_EQ(dynamic_cast<Untrusted::EntityDomainImpl::UnitImpl*>(unit)->LastVisualTime(),
              unitVisual + DeltaTime(c.Burned))
        << c.Name;
    EXPECT_EQ(CountText(log, "Burned time: "), c.Burned != 0 ? 1u : 0u) << c.Name;
    if (c.Burned != 0) {
      // The check above allows one such line; this one pins the number in it, sign included.
      EXPECT_EQ(CountText(log, "Burned time: " + std::to_string(c.Burned)), 1u) << c.Name;
    }
  }
}

// "/cmd predict N" is handled on the client: it sets the prediction limit and is never sent.
// Another word after "/cmd " goes out as a cheat command, while text without that form is dropped.
// A predict value that is no whole number leaves the limit at 0, logs a message and is not sent
// either.
TEST(ClientWorld, CheatTextRules) {
  struct Case {
    const char* Text;
    int32_t Prediction;  // the limit after, from 0
    bool Sent;
    // Null means the log is not checked for this case, not that it must be empty.
    const char* Log;
  };
  const Case cases[] = {
      {"/cmd predict 120", 120, false, "Prediction set to 120"},
      {"/cmd predict soon", 0, false, "soon"},
      {"/cmd predict ", 0, false, "not a whole number"},
      {"/cmd", 0, false, nullptr},
      {"cmd god", 0, false, nullptr},
      {"", 0, false, nullptr},
      {"/cmd god", 0, true, nullptr},
  };
  for (const Case& c : cases) {
    Testing::LogCapture log;
    ClientWorldRig rig;
    rig.World().PushCheat(c.Text);
    EXPECT_EQ(rig.World().MaxPredictionLength(), DeltaTime(c.Prediction)) << c.Text;
    // A cheat waits for the next block, so one tick is needed to see it. The tick yields a block
    // even when nothing was accepted, hence the size of 1 in each case.
    rig.Client->Tick(DeltaTime(50));
    ASSERT_EQ(rig.Blocks.size(), 1u);
    if (c.Sent) {
      // Cheats are numbered per world from 1000, and each case builds a new rig.
      EXPECT_EQ(rig.Blocks[0], (std::vector<std::string>{"5@Invalid cheat /cmd god #1000 by Invalid"})) << c.Text;
    } else {
      EXPECT_TRUE(rig.Blocks[0].empty()) << c.Text;
    }
    if (c.Log != nullptr) {
      EXPECT_EQ(CountText(log, c.Log), 1u) << c.Text;
    }
  }
}

TEST(ClientWorld, IntentionsLeaveOnceWithTheNextBlockAfterTheStrategiesCommands) {
  Untrusted::EntityDomainImpl::UserStrategyComponentYal::SetHumanInputFactory(
      [](Untrusted::IUntrustedWorld&) { return std::make_unique<MovingInput>(); });
  {
    // The enclosing braces end the rig before the factory is reset, so the world and its input are
    // gone by then.
    ClientWorldRig rig;
    rig.PushTick(0, 0, {rig.MakeCreate(5, rig.Role, ClientWorldRig::HERO)});
    rig.Client->VisualTick(DeltaTime(0));
    auto* unit = dynamic_cast<IUnitImplYal*>(rig.World().FindUnitImpl(EntityId(5)));
    ASSERT_NE(unit, nullptr);
    // This client steers the unit from now on.
    unit->BaseUnit()->ControlComponent()->SetControlledBy(Common::WorldType::Untrusted);
    auto* strategies = dynamic_cast<Untrusted::EntityDomainImpl::UserStrategyComponent*>(unit->Strategies());
    // Refreshing after the change of control is what the test relies on to attach the input; the
    // listener has then heard of one handler.
    strategies->RefreshComponent(unit->BaseUnit()->ControlComponent());
    EXPECT_EQ(rig.Listener.Count("UpdateUserInputHandler"), 1);
    EXPECT_NE(rig.Listener.InputHandler, nullptr);

    rig.World().SelectActiveHero(1);
    // Replaces the selection before it: two calls leave one "4@Invalid hero" in the block. The
    // text does not show the hero number.
    rig.World().SelectActiveHero(2);
    rig.World().TryActivateBattleItem(EntityId(5), 11);
    // One battle item use is kept per block and the last call wins, even for another unit: item 11
    // on unit 5 gives way to item 12 on unit 6. The sale below is kept separately and survives.
    rig.World().TryActivateBattleItem(EntityId(6), 12);
    rig.World().TrySaleBattleItem(EntityId(5), 13);
    rig.World().TryUpgradeActiveAbility(Common::AbilitySlotId(1));  // no active unit: nothing
    rig.World().Respawn();                                          // no active unit: nothing
    rig.World().PushCheat("/cmd a");
    rig.Client->Tick(DeltaTime(50));
    // The second tick shows that the intentions were used up: the strategy's move is the one
    // command left.
    rig.Client->Tick(DeltaTime(50));
    ASSERT_EQ(rig.Blocks.size(), 2u);
    EXPECT_EQ(rig.Blocks[0], (std::vector<std::string>{"1@5", "4@Invalid hero", "8@6 item 12", "9@5 item 13",
                                                       "5@Invalid cheat /cmd a #1000 by Invalid"}));
    EXPECT_EQ(rig.Blocks[1], (std::vector<std::string>{"1@5"}));

    // Control leaving this client detaches the input; the same object comes
    // back on the next gain.
    Client::Battle::IUserInputHandler* first = rig.Listener.InputHandler;
    unit->BaseUnit()->ControlComponent()->SetControlledBy(Common::WorldType::Trusted);
    strategies->RefreshComponent(unit->BaseUnit()->ControlComponent());
    EXPECT_EQ(rig.Listener.InputHandler, nullptr);
    unit->BaseUnit()->ControlComponent()->SetControlledBy(Common::WorldType::Untrusted);
    strategies->RefreshComponent(unit->BaseUnit()->ControlComponent());
    EXPECT_EQ(rig.Listener.InputHandler, first);
    // Three calls in total: attached, detached and attached again.
    EXPECT_EQ(rig.Listener.Count("UpdateUserInputHandler"), 3);
  }
  Untrusted::EntityDomainImpl::UserStrategyComponentYal::SetHumanInputFactory(nullptr);
}

// A steered unit that leaves (its trusted unit destroyed, or the world
// ending) first takes its input handler from the listener: the handler dies
// with the unit, and the HUD holding it would steer through freed memory.
TEST(ClientWorld, ASteeredUnitThatLeavesTakesItsInputHandlerBackFirst) {
  // Installed before the rigs, so that the hero's strategies get a MovingInput when control is
  // gained.
  Untrusted::EntityDomainImpl::UserStrategyComponentYal::SetHumanInputFactory(
      [](Untrusted::IUntrustedWorld&) { return std::make_unique<MovingInput>(); });
  // Both ways out are tried on a new rig: false destroys the unit through a trusted tick, true
  // destroys the whole world.
  for (const bool worldEnds : {false, true}) {
    ClientWorldRig rig;
    rig.PushTick(0, 50, {rig.MakeCreate(5, rig.Role, ClientWorldRig::HERO)});
    rig.Client->VisualTick(DeltaTime(10));
    auto* unit = dynamic_cast<IUnitImplYal*>(rig.World().FindUnitImpl(EntityId(5)));
    ASSERT_NE(unit, nullptr);
    unit->BaseUnit()->ControlComponent()->SetControlledBy(Common::WorldType::Untrusted);
    dynamic_cast<Untrusted::EntityDomainImpl::UserStrategyComponent*>(unit->Strategies())
        ->RefreshComponent(unit->BaseUnit()->ControlComponent());
    ASSERT_NE(rig.Listener.InputHandler, nullptr);
    // Drops the lines from creation and from gaining control, so the searches below see just what
    // happens while the unit leaves.
    rig.Listener.Lines.clear();
    if (worldEnds) {
      rig.Client->Destroy();
    } else {
      rig.TrustedUnit(5)->CoreComponent().MarkAsDestroyed();
      rig.PushTick(1, 100, {rig.FullStates({5})});
      rig.Client->VisualTick(DeltaTime(100));
      EXPECT_EQ(rig.World().FindUnitImpl(EntityId(5)), nullptr);
    }
    EXPECT_EQ(rig.Listener.InputHandler, nullptr) << "world ends " << worldEnds;
    const std::vector<std::string>& lines = rig.Listener.Lines;
    // The call with 0 is the one that takes the handler away.
    const auto dropped = std::find(lines.begin(), lines.end(), "UpdateUserInputHandler 0");
    const auto removed = std::find(lines.begin(), lines.end(), "RemoveUnit 5");
    EXPECT_NE(dropped, lines.end()) << "world ends " << worldEnds;
    // Positions in the same vector are compared, so less means the handler was dropped before the
    // unit was removed.
    EXPECT_LT(dropped, removed) << "world ends " << worldEnds;
  }
  Untrusted::EntityDomainImpl::UserStrategyComponentYal::SetHumanInputFactory(nullptr);
}

// Two battle sessions at once, each with its own input store: each world's
// human input reads its own session's store alone (a tap waits in the
// other's until that world ticks), and a world without a store gets none.
TEST(ClientWorld, TwoSessionsAtOnceKeepTheirInputsApart) {
  // Installs one factory for all worlds; which store an input reads is decided by the world it is
  // made for.
  Untrusted::HumanInput::InstallAsHumanInput();
  {
    // Declared before the rigs, so the stores are destroyed after the worlds that hold pointers to
    // them.
    BattleInput left, right;
    ClientWorldRig a(2, 1, nullptr, &left), b(2, 1, nullptr, &right), none;
    // The same unit id 5 is used in all three worlds on purpose: they share no units, so the ids
    // do not clash.
    for (ClientWorldRig* rig : {&a, &b, &none}) {
      rig->PushTick(0, 0, {rig->MakeCreate(5, rig->Role, ClientWorldRig::HERO)});
      rig->Client->VisualTick(DeltaTime(0));
      auto* unit = dynamic_cast<IUnitImplYal*>(rig->World().FindUnitImpl(EntityId(5)));
      ASSERT_NE(unit, nullptr);
      unit->BaseUnit()->ControlComponent()->SetControlledBy(Common::WorldType::Untrusted);
      dynamic_cast<Untrusted::EntityDomainImpl::UserStrategyComponent*>(unit->Strategies())
          ->RefreshComponent(unit->BaseUnit()->ControlComponent());
    }
    // The cast also tells that the handler is the real human input and not merely some handler.
    EXPECT_NE(dynamic_cast<Untrusted::HumanInput*>(a.Listener.InputHandler), nullptr);
    EXPECT_NE(dynamic_cast<Untrusted::HumanInput*>(b.Listener.InputHandler), nullptr);
    EXPECT_EQ(none.Listener.InputHandler, nullptr) << "no store, no human input";

    // A tap into each store; only the first world ticks.
    left.SetButtonState(int32_t(JoystickButtonType::JUMP), true);
    // The button is up again before any tick runs. The store must remember the tap itself, since
    // the button's current state would show nothing.
    left.SetButtonState(int32_t(JoystickButtonType::JUMP), false);
    right.SetButtonState(int32_t(JoystickButtonType::BUTTON_1), true);
    right.SetButtonState(int32_t(JoystickButtonType::BUTTON_1), false);
    a.Client->Tick(DeltaTime(50));
    // Reads grows by one per tick of the world that owns the store, which makes a read from the
    // wrong world visible.
    EXPECT_EQ(left.Reads, 1u);
    EXPECT_FALSE(left.AnyInput()) << "the tick took the tap";
    EXPECT_EQ(right.Reads, 0u);
    EXPECT_TRUE(right.AnyInput()) << "the other session's tap waits for its own world";
    b.Client->Tick(DeltaTime(50));
    b.Client->Tick(DeltaTime(50));
    // Two ticks of the second world give two reads here, while the first store stays at its single
    // read.
    EXPECT_EQ(right.Reads, 2u);
    EXPECT_FALSE(right.AnyInput());
    EXPECT_EQ(left.Reads, 1u);
  }
  Untrusted::EntityDomainImpl::UserStrategyComponentYal::SetHumanInputFactory(nullptr);
}

TEST(ClientWorld, UnitsOfAnotherRoleNeverComeUnderThisClientsSteering) {
  Untrusted::EntityDomainImpl::UserStrategyComponentYal::SetHumanInputFactory(
      [](Untrusted::IUntrustedWorld&) { return std::make_unique<MovingInput>(); });
  {
    ClientWorldRig rig;
    // The rig's local player is client 1, so this role belongs to the other team.
    const Common::PlayerRole other = rig.Topology->FindPlayer(Common::ClientId(2));
    rig.PushTick(0, 0, {rig.MakeCreate(7, other, ClientWorldRig::HERO)});
    rig.Client->VisualTick(DeltaTime(0));
    auto* unit = dynamic_cast<IUnitImplYal*>(rig.World().FindUnitImpl(EntityId(7)));
    ASSERT_NE(unit, nullptr);
    // Takes the same steps that attach the input for an own unit. With another role they must have
    // no effect, and the listener hears neither an attach nor a detach.
    unit->BaseUnit()->ControlComponent()->SetControlledBy(Common::WorldType::Untrusted);
    dynamic_cast<Untrusted::EntityDomainImpl::UserStrategyComponent*>(unit->Strategies())
        ->RefreshComponent(unit->BaseUnit()->ControlComponent());
    EXPECT_FALSE(unit->Strategies()->HasUserControl());
    EXPECT_EQ(rig.Listener.Count("UpdateUserInputHandler"), 0);
  }
  Untrusted::EntityDomainImpl::UserStrategyComponentYal::SetHumanInputFactory(nullptr);
}

TEST(ClientWorld, CollectorsSendTheActiveUnitAsSender) {
  ClientWorldRig rig;
  // The ping is pushed first but leaves last, as "7@Invalid": a block is ordered by kind of
  // command, and within the cheats by call.
  rig.World().PushPing(Common::PingNotification::Attack, Geom2d::Vector(1, 2));
  rig.World().PushCheat("/cmd one");
  rig.World().PushCheat("/cmd two");
  rig.Client->Tick(DeltaTime(50));
  // No active unit: the invalid id.
  EXPECT_EQ(rig.Blocks.back(), (std::vector<std::string>{"5@Invalid cheat /cmd one #1000 by Invalid",
                                                         "5@Invalid cheat /cmd two #1001 by Invalid", "7@Invalid"}));
  // The creation stands before the message that names unit 5 as controllable, because messages
  // apply in order and the unit has to exist by then.
  rig.PushTick(0, 50,
               {rig.MakeCreate(5, rig.Role, ClientWorldRig::HERO),
                Common::ChangeControllableUnitSetMessage::Constuct(0, std::vector<EntityId>{EntityId(5)})});
  rig.Client->VisualTick(DeltaTime(50));
  ASSERT_NE(rig.World().ActiveUnit(), nullptr);
  EXPECT_EQ(rig.Listener.Controlled, EntityId(5));
  rig.World().PushCheat("/cmd three");
  rig.World().PushChatMessage(Common::ChatMessageGroup::Emoji, 3);
  rig.World().PushSurrender(Common::SurrenderMessageGroup::Yes);
  rig.World().TryUpgradeActiveAbility(Common::AbilitySlotId(1));
  rig.World().Respawn();
  rig.Client->Tick(DeltaTime(50));
  // With an active unit the cheat's caster becomes 5, while its target stays invalid. Numbering
  // goes on at 1002 after the two earlier cheats. The upgrade and respawn, pushed last, come
  // before the cheat, and the chat and surrender follow it.
  EXPECT_EQ(rig.Blocks.back(), (std::vector<std::string>{"15@5", "13@5", "5@Invalid cheat /cmd three #1002 by 5",
                                                         "7@5", "7@5"}));
  // A further tick has nothing to send, so each request left exactly once.
  rig.Client->Tick(DeltaTime(50));
  EXPECT_TRUE(rig.Blocks.back().empty());
}

TEST(ClientWorld, TrustedTicksBecomeChunksAppliedAsViewTimeReachesThem) {
  ClientWorldRig rig;
  rig.PushTick(0, 50);
  rig.PushTick(1, 100);
  rig.Client->VisualTick(DeltaTime(10));
  // The first chunk with data is applied at once; the next waits.
  EXPECT_EQ(rig.World().ServerTime(), Time(50));
  EXPECT_EQ(rig.World().GameTime(), Time(50));
  EXPECT_EQ(rig.World().Chunks().CurrentChunkTimeSpan(), Shared::TimeSpan(Time(0), Time(50)));
  // Another 50 of view time is enough to reach the tick stamped 100, and the current chunk then
  // starts where the first one ended.
  rig.Client->VisualTick(DeltaTime(50));
  EXPECT_EQ(rig.World().ServerTime(), Time(100));
  EXPECT_EQ(rig.World().Chunks().CurrentChunkTimeSpan(), Shared::TimeSpan(Time(50), Time(100)));
  // A tick stamped before the last one is an empty step.
  Testing::LogCapture log;
  // 80 lies before the 100 already applied, so the tick cannot form a chunk that runs forward.
  rig.PushTick(2, 80);
  rig.Client->VisualTick(DeltaTime(50));
  EXPECT_EQ(CountText(log, "before the last one"), 1u);
}

TEST(ClientWorld, CreationAndRemovalReachTheListenerInOrder) {
  ClientWorldRig rig;
  Common::UnitCreateMessage* create = rig.MakeCreate(5, rig.Role, ClientWorldRig::CREEP);
  Common::UnitData* trusted = rig.TrustedUnit(5);
  // A visual object on the unit before the client hears of it.
  trusted->VisualObjectsComponent()->Add(
      nullptr, Common::VisualObjectData::Construct<Common::FxObjectData>(Common::VisualObjectId(12), EntityId(5),
                                                                         EntityId(5), Common::ResourceID()));
  const std::vector<uint8_t> state = Testing::Battle::FullState(*trusted);
  // Replaces the state MakeCreate stored, which was taken before the visual object was added.
  create->SetData(Shared::ByteArray::Allocate(state, 0, int32_t(state.size())));
  // The tick carries two creations of unit 5. The second must be logged and ignored, leaving one
  // unit and one AddUnit call.
  rig.PushTick(0, 50, {create, rig.CreateAgain(5)});
  {
    Testing::LogCapture log;
    rig.Client->VisualTick(DeltaTime(10));
    EXPECT_EQ(CountText(log, "created twice"), 1u);
  }
  IUnitImpl* unit = rig.World().FindUnitImpl(EntityId(5));
  ASSERT_NE(unit, nullptr);
  // Serializing the client's unit gives the same bytes that were sent, so the whole state survived
  // the trip.
  EXPECT_EQ(Testing::Battle::FullState(*unit->BaseUnit()), state);
  EXPECT_EQ(rig.Listener.Count("AddUnit"), 1);
  EXPECT_EQ(unit->BaseUnit()->VisualObjectsComponent()->ActiveCount(), 1);
  // The trusted unit goes: its full state says so.
  trusted->CoreComponent().MarkAsDestroyed();
  rig.PushTick(1, 100, {rig.FullStates({5})});
  rig.Client->VisualTick(DeltaTime(100));
  EXPECT_EQ(rig.World().FindUnitImpl(EntityId(5)), nullptr);
  // The shared data has to go along with the unit; a leftover entry would still answer for id 5.
  EXPECT_EQ(rig.World().UnitSharedSource().FindData(EntityId(5)), nullptr);
  const std::vector<std::string>& lines = rig.Listener.Lines;
  // Checked first because size() is unsigned: with fewer than two lines the index below would wrap
  // around.
  ASSERT_GE(lines.size(), 2u);
  // The unit's visual object is reported as removed before the unit itself, so the listener never
  // holds an object whose unit is gone.
  EXPECT_EQ(lines[lines.size() - 2], "RemoveVisualObject 5 12");
  EXPECT_EQ(lines.back(), "RemoveUnit 5");
}

TEST(ClientWorld, ABadCreationStateLeavesNoUnit) {
  Testing::LogCapture log;
  ClientWorldRig rig;
  Common::UnitCreateMessage* create = rig.MakeCreate(5, rig.Role, ClientWorldRig::CREEP);
  // Three bytes in place of a full state, too few to read a unit from.
  const std::vector<uint8_t> cut = {0, 1, 2};
  create->SetData(Shared::ByteArray::Allocate(cut, 0, 3));
  rig.PushTick(0, 50, {create});
  rig.Client->VisualTick(DeltaTime(10));
  EXPECT_EQ(rig.World().FindUnitImpl(EntityId(5)), nullptr);
  EXPECT_EQ(rig.World().UnitSharedSource().FindData(EntityId(5)), nullptr);
  EXPECT_EQ(rig.Listener.Count("AddUnit"), 0);
  // The listener never heard of the unit, so it must not hear of a removal either.
  EXPECT_EQ(rig.Listener.Count("RemoveUnit"), 0);
  EXPECT_EQ(CountText(log, "Unit 5 refused"), 1u);
}

TEST(ClientWorld, EventRunsRaiseComponentEventsOncePerRun) {
  ClientWorldRig rig;
  rig.PushTick(0, 50, {rig.MakeCreate(5, rig.Role, ClientWorldRig::CREEP), rig.MakeCreate(6, rig.Role, ClientWorldRig::CREEP)});
  rig.Client->VisualTick(DeltaTime(10));
  Common::EntitiesUpdateMessage* update = Common::EntitiesUpdateMessage::Construct();
  // Change events name their component by id, which is taken here from the client's own unit.
  const Common::ComponentId health = rig.World().FindUnitImpl(EntityId(5))->BaseUnit()->HealthComponent()->Id();
  // Neighbouring events for the same unit form a run: 5, 5 then 6 then 5 make three runs from four
  // events. The last 5 is not merged with the first two, because 6 lies between them.
  for (const int32_t id : {5, 5, 6, 5}) {
    // The health value is 40 plus the id, so unit 5 ends at 45 and unit 6 at 46.
    update->AddChangeEvent(EntityId(id), health, Common::EventUnion::ConstructUnitHealth({40 + id, 100, 0}));
  }
  rig.Listener.Lines.clear();
  rig.PushTick(1, 100, {update});
  rig.Client->VisualTick(DeltaTime(100));
  std::vector<std::string> healths;
  for (const std::string& line : rig.Listener.Lines) {
    // rfind with position 0 matches at the start of the line alone, so this is a prefix test.
    if (line.rfind("RefreshHealth", 0) == 0) healths.push_back(line);
  }
  EXPECT_EQ(healths, (std::vector<std::string>{"RefreshHealth 5", "RefreshHealth 6", "RefreshHealth 5"}));
  EXPECT_EQ(rig.World().FindUnitImpl(EntityId(5))->Health(), 45);
}

TEST(ClientWorld, AMessageThatRaisesEndsItsTickAndTheTicksMessagesGoBackOnce) {
  Testing::LogCapture log;
  ClientWorldRig rig;
  Common::EntitiesUpdateMessage* update = Common::EntitiesUpdateMessage::Construct();
  // No unit 99 exists, so applying this event raises.
  update->AddChangeEvent(EntityId(99), Common::ComponentId(6), Common::EventUnion::ConstructUnitHealth({1, 2, 0}));
  rig.PushTick(0, 50, {update, Common::TimeScaleMessage::Construct(0.5f)});
  // Caught by hand because the text matters too: it must name the type of the message that failed.
  try {
    rig.Client->VisualTick(DeltaTime(10));
    ADD_FAILURE() << "the tick went on";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("EntitiesUpdateMessage"), std::string::npos) << e.what();
  }
  EXPECT_EQ(rig.Transport.ReleaseCalls, 1);
  // Both messages go back in one call, the failed one and the one never applied. Without this the
  // tick's messages would be lost, and a second call would give them back twice.
  EXPECT_EQ(rig.Transport.Released, 2);
  // The time scale behind it was not applied.
  EXPECT_FLOAT_EQ(rig.World().SharedData().LogicTimeScale(), 1.0f);
  // The next tick applies normally.
  rig.PushTick(1, 100, {Common::TimeScaleMessage::Construct(0.5f)});
  rig.Client->VisualTick(DeltaTime(100));
  EXPECT_FLOAT_EQ(rig.World().SharedData().LogicTimeScale(), 0.5f);
  EXPECT_EQ(rig.Listener.Count("OnTimeScaleChanged"), 1);
}

TEST(ClientWorld, DestroyingTheWorldHandsQueuedTicksMessagesBack) {
  ClientWorldRig rig;
  rig.PushTick(0, 50, {Common::TimeScaleMessage::Construct(0.5f)});
  // Stamped far beyond the view time reached below, so this tick is still queued when the world is
  // destroyed.
  rig.PushTick(1, 500, {Common::TimeScaleMessage::Construct(0.7f), Common::TimeScaleMessage::Construct(0.7f)});
  rig.Client->VisualTick(DeltaTime(10));
  EXPECT_EQ(rig.Transport.Released, 1);
  rig.Client->Destroy();
  // One message from the applied tick and two from the queued one.
  EXPECT_EQ(rig.Transport.Released, 3);
  EXPECT_EQ(rig.Transport.Closes, 1);
}

TEST(ClientWorld, NotificationsFireOncePerChange) {
  ClientWorldRig rig;
  // Equal to the scale the world starts with, so it raises no notification. The step to 2.0 raises
  // one, and the repeated 2.0 none.
  rig.PushTick(0, 50, {Common::TimeScaleMessage::Construct(1.0f)});
  rig.PushTick(1, 100, {Common::TimeScaleMessage::Construct(2.0f)});
  rig.PushTick(2, 150, {Common::TimeScaleMessage::Construct(2.0f)});
  for (int32_t i = 0; i < 4; ++i) rig.Client->VisualTick(DeltaTime(60));
  // Proves that all three ticks were applied; otherwise a count of 1 could also come from stopping
  // before the last one.
  EXPECT_EQ(rig.World().ServerTime(), Time(150));
  EXPECT_EQ(rig.Listener.Count("OnTimeScaleChanged"), 1);
}

namespace {

TEST(ClientWorld, AUnitInfoRequestLeavesWithTheNextTicksBlockAndItsAnswerReachesTheInformer) {
  ClientWorldRig rig;
  rig.PushTick(0, 0, {rig.MakeCreate(5, rig.Role, ClientWorldRig::CREEP)});
  rig.Client->VisualTick(DeltaTime(0));
  Client::Battle::IUnitInformerManager& informers = rig.World().UnitInformers();
  // Starts at a value the unit does not have, so the 0 seen after registration shows that the
  // callback ran at once.
  float armor = -1.0f;
  ASSERT_TRUE(informers.RegistrateInformer(EntityId(5), [&armor](const Client::Battle::IUnitInformer& informer) {
    armor = informer.Armor();
  }));
  EXPECT_FLOAT_EQ(armor, 0.0f);
  // A unit the world does not know is refused.
  EXPECT_FALSE(informers.RegistrateInformer(EntityId(77), [](const Client::Battle::IUnitInformer&) {}));
  informers.CallUpdateUnitData(EntityId(5));
  // The request is held until a tick, so the number of blocks is taken first and must grow by one.
  const size_t before = rig.Blocks.size();
  rig.Client->Tick(DeltaTime(50));
  ASSERT_EQ(rig.Blocks.size(), before + 1);
  EXPECT_EQ(rig.Blocks.back(), (std::vector<std::string>{std::to_string(Common::Commands::CommandType::TrustedUnitInfo) +
                                                          "@" + EntityId(5).ToString()}));
  auto* answer = Common::TrustedUnitInfoMessage::Constuct(EntityId(5));
  answer->SetArmor(4.0f);
  // The answer is handed to the world directly instead of through a trusted tick, so the test
  // keeps its reference and releases it afterwards.
  rig.World().UpdateUnitInformerData(*answer);
  answer->Release();
  EXPECT_FLOAT_EQ(armor, 4.0f);
  // The callback writes to the local armor, which is destroyed before the rig, so it is removed
  // while that variable still exists.
  informers.ClearAllInformers();
}

}  // namespace
