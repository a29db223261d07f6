// The trusted world: construction, ids, ownership, the tick steps, the
// per-player updates, joining and leaving and the battle's end, over the
// test script, test units and the in-process pipe.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "battle/trusted/tests/TrustedSupport.h"
#include "battle/trusted/world/BattleInterconnector.h"
#include "battle/trusted/world/ConstructBattleScriptHelper.h"
#include "core/buffer/MemoryBufferPools.h"
#include "testing/LogCapture.h"
#include "testing/trusted/TrustedTestNames.h"
#include "testing/trusted/TrustedWorldRig.h"

namespace {

using namespace TrustedTestNames;
using Shared::Battle::Common::Commands::CommandData;
using Shared::Battle::Common::Commands::MoveToCommandData;
using Testing::Battle::TryReadModel;

// The two numbers of a role appear in log text as role(2;0), and the tests compare ToString() of a
// role with the receiver names of the pipe. kEnv and kGod differ, yet GetWorldRole(kEnv) answers
// kGod.
const PlayerRole kEnv(0, 0);
const PlayerRole kGod(1, 0);
const PlayerRole kA(2, 0);
const PlayerRole kA2(2, 1);
const PlayerRole kB(3, 0);

// The class names of the messages of a delivered tick, with their receivers.
std::vector<std::string> Names(const Testing::Battle::PipeTransport::DeliveredTick& tick) {
  // The output keeps the order of sending, so a whole tick can be compared with a literal list. A
  // message that cannot be read as a LogicMessage stays in the list as "?", which makes the
  // comparison fail at its place instead of shifting the rest.
  std::vector<std::string> out;
  for (size_t i = 0; i < tick.Messages.size(); ++i) {
    auto message = TryReadModel<LogicMessage>(tick.Messages[i]);
    std::string name = "?";
    if (message != nullptr) {
      // typeid gives the dynamic class only for an object of polymorphic type reached through a
      // reference or a dereferenced pointer. Asking it about the holder itself would name the
      // holder's type for every message.
      const LogicMessage& read = *message;
      name = typeid(read).name();
    }
    // Keep the class name only.
    const size_t at = name.find_last_of("0123456789");
    // Written for names that put a length before each part:
    // "N6Shared6Battle6Common15SyncTimeMessageE" is cut after its last digit to
    // "SyncTimeMessageE", and the next line drops the closing E. A class outside a namespace, such
    // as "21EntitiesUpdateMessage", needs only the first cut. A class name that holds a digit
    // itself would be cut too far.
    if (at != std::string::npos) name = name.substr(at + 1);
    if (!name.empty() && name.back() == 'E') name.pop_back();
    out.push_back(tick.Receivers[i] + " " + name);
  }
  return out;
}

// Picks from one tick the messages of class T sent to exactly this receiver, in sending order. The
// receiver is compared as text, so a message addressed to "all" is not found under a role's name,
// and messages of other classes are skipped because their cast yields null.
template <class T>
std::vector<Serializer::ModelRef<T>> Read(const Testing::Battle::PipeTransport::DeliveredTick& tick,
                                          const std::string& receiver) {
  std::vector<Serializer::ModelRef<T>> out;
  for (size_t i = 0; i < tick.Messages.size(); ++i) {
    if (tick.Receivers[i] != receiver) continue;
    auto message = TryReadModel<LogicMessage>(tick.Messages[i]);
    auto typed = message.template TryCast<T>();
    if (typed != nullptr) out.push_back(std::move(typed));
  }
  return out;
}

// A running algorithm that counts what the world does with it.
class TestAlgorithm : public IListedAbility {
 public:
  // The log is borrowed and written to until Release, so it has to outlive the world that holds
  // the algorithm. lifeTicks counts the ticks up to death: with 1 the first Tick kills it, with 2
  // it survives one pass.
  TestAlgorithm(EntityId caster, std::vector<std::string>* log, std::string name, int32_t lifeTicks)
      : mCaster(caster), mLog(log), mName(std::move(name)), mLife(lifeTicks) {}
  // Returns true even when DieOnStart has just killed it, so a caller learns of the death from
  // IsDead and not from the result.
  bool Start() override {
    mLog->push_back(mName + ".start");
    if (DieOnStart) mDead = true;
    return true;
  }
  void Tick() override {
    mLog->push_back(mName + ".tick");
    // The hook runs before the life is counted down, so whatever it adds to the world arrives
    // while this algorithm is still alive and listed.
    if (OnTick) OnTick();
    if (--mLife <= 0) mDead = true;
  }
  bool IsDead() const override { return mDead; }
  bool IsAlive() const override { return !mDead; }
  bool CanInvokeSlots() const override { return true; }
  // Done, Cancel and Terminate write a log line and leave mDead alone. A completed algorithm
  // therefore stays listed, and one set of algorithms can go through many completion calls in a
  // row.
  void Done() override { mLog->push_back(mName + ".done"); }
  void Cancel() override { mLog->push_back(mName + ".cancel"); }
  void Terminate() override { mLog->push_back(mName + ".terminate"); }
  void TryInvokeCustomSlot(const std::string& signal) override { mLog->push_back(mName + "." + signal); }
  std::string Name() const override { return mName; }
  // The object deletes itself, so it must come from new and must not be touched after this call.
  // The line is logged first because mName and mLog are gone afterwards.
  void Release() override {
    mLog->push_back(mName + ".release");
    delete this;
  }
  EntityId CasterId() const override { return mCaster; }
  Shared::Battle::Common::AbilitySlotType SlotType() const override { return Slot; }
  Shared::Battle::Common::AbilitySlotId SlotTypeId() const override { return SlotId; }
  bool IsPassive() const override { return Passive; }
  bool IsAlwaysAlive() const override { return AlwaysAlive; }
  bool IsNotInterrupt() const override { return NotInterrupt; }
  bool IsAttack() const override { return Attack; }

  // The flags and the slot are plain fields, to be set between construction and AddAbility, which
  // calls Start and hands the algorithm to the world.
  bool DieOnStart = false;
  bool Passive = false;
  bool AlwaysAlive = false;
  bool NotInterrupt = false;
  bool Attack = false;
  Shared::Battle::Common::AbilitySlotType Slot = Shared::Battle::Common::AbilitySlotType::Active;
  Shared::Battle::Common::AbilitySlotId SlotId{1};
  std::function<void()> OnTick;

 private:
  EntityId mCaster;
  std::vector<std::string>* mLog;
  std::string mName;
  int32_t mLife;
  bool mDead = false;
};

// Ids of one role keep the same remainder modulo P, so two roles' worlds cannot hand out the same
// entity id: index 2 gives 2+5=7 and then 12, index 4 gives 9. Cast ids are twice such values, 14
// and 24. Trigger ids are not partitioned and run 1, 2.
TEST(TrustedWorld, IdsArePartitionedByTheWorldsRoleAndSpawnersContinueAfterTheScriptsOwn) {
  // Roles: environment 0, God 1, (2,0) 2, (2,1) 3, (3,0) 4; P = 5.
  TrustedWorldRig rig(false, {ISpawnPoint::Type::Monster, ISpawnPoint::Type::Creep, ISpawnPoint::Type::Monster}, kA);
  std::vector<int32_t> script;
  // The script's own spawners are numbered from 1 in the order of the type list, whatever their
  // type and the world's role.
  for (TestSpawnPoint* sp : rig.Script->Spawners) script.push_back(sp->Id());
  EXPECT_EQ(script, (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(rig.World->EntityIdSource().GenNewId(), 7);
  EXPECT_EQ(rig.World->EntityIdSource().GenNewId(), 12);
  EXPECT_EQ(rig.World->CastIdSource()->GenNewId(), 14);
  EXPECT_EQ(rig.World->CastIdSource()->GenNewId(), 24);
  EXPECT_EQ(rig.World->AlgorithmIdSource().GenNewId(), 7);
  EXPECT_EQ(rig.World->VisualObjectIdSource().GenNewId(), 7);
  EXPECT_EQ(rig.World->TriggerIdSource().GenNewId(), 1);
  EXPECT_EQ(rig.World->TriggerIdSource().GenNewId(), 2);
  // Spawner ids start beyond the script's: role index 2, plus 4 for three script spawners and one,
  // plus a multiple of 5, which gives 11 and then 16.
  EXPECT_EQ(rig.World->UnitSpawnerSource().GenNewId(), 2 + 4 + 5);
  EXPECT_EQ(rig.World->UnitSpawnerSource().GenNewId(), 2 + 4 + 10);

  TrustedWorldRig other(false, {ISpawnPoint::Type::Monster}, kB);
  EXPECT_EQ(other.World->EntityIdSource().GenNewId(), 9) << "index 4";
  EXPECT_EQ(other.World->CastIdSource()->GenNewId(), 18);
  // One script spawner makes the middle term 2 instead of 4, so index 4 gives 4+2+5=11.
  EXPECT_EQ(other.World->UnitSpawnerSource().GenNewId(), 4 + 2 + 5);
}

// With peer-to-peer off one world answers for every role tried here: it owns their objects and
// allows any of them to modify any other. It also has no synchronizer and no context for entities,
// so code that asks for these must cope with null.
TEST(TrustedWorld, ASingleWorldOwnsEverythingAndTheEnvironmentSpeaksThroughGod) {
  // The capture has to exist before the rig, because the line checked next is logged while the
  // world is being built.
  Testing::LogCapture log;
  TrustedWorldRig rig;
  EXPECT_TRUE(TrustedTest::Logged(log, "Starting TrustedLogic. P2PMode:off, Role:[role(0;0)] "));
  for (PlayerRole a : {kEnv, kGod, kA, kB}) {
    EXPECT_TRUE(rig.World->IsObjectOwner(a));
    for (PlayerRole b : {kEnv, kGod, kA, kB}) EXPECT_TRUE(rig.World->IsModificationAllowed(a, b));
  }
  // The environment is mapped to God, while an ordinary role stays itself. Both kEnv and kGod
  // still count as environment objects.
  EXPECT_EQ(rig.World->GetWorldRole(kEnv), kGod);
  EXPECT_EQ(rig.World->GetWorldRole(kA), kA);
  EXPECT_TRUE(rig.World->IsEnvironmentObject(kEnv));
  EXPECT_TRUE(rig.World->IsEnvironmentObject(kGod));
  EXPECT_FALSE(rig.World->IsEnvironmentObject(kA));
  EXPECT_EQ(rig.World->Synchronizer(), nullptr);
  EXPECT_EQ(rig.World->ContextForEntities(), nullptr);
  EXPECT_TRUE(rig.World->ClientDB().IsConnected(kEnv)) << "the environment is connected at construction";
  // The count includes the environment, so a world without a single player already reports one
  // connected client.
  EXPECT_EQ(rig.World->ClientDB().ConnectedClientCount(), 1);
}

TEST(TrustedWorld, ItsServicesAndFactoryHubAnswerWhatTheyOwn) {
  TrustedWorldRig rig;
  ASSERT_NE(rig.World->GeometryManager(), nullptr);
  // The world hands out the manager by its interface; the cast reaches the concrete class, whose
  // selector must be the very object the world returns. The addresses are compared because an
  // equal copy would not do.
  auto* geometry =
      dynamic_cast<Shared::Battle::Common::GeometryManager<IUnitImpl, IDispatchImpl>*>(rig.World->GeometryManager());
  ASSERT_NE(geometry, nullptr);
  EXPECT_EQ(&rig.World->GeometrySelectorCore(), &geometry->GeomSelector());
  EXPECT_FALSE(rig.World->IsAbilityWithCauseFullyQualified(-1));
  EXPECT_EQ(rig.World->StatisticsTracker(), nullptr);
  EXPECT_EQ(&rig.Factory->GetStaticDataFactory(), &StaticDataFactory::Instance());
  EXPECT_NE(rig.Factory->CreateMovement(rig.Map), nullptr);
  // The factory's short form fills in the rest: a relative move without jump or crouch and with
  // the identity rotation. Only the entity, the span and the delta come from the caller.
  MoveToCommandData* move = rig.Factory->ConstructMoveToCommand(EntityId(5), rig.World->TickSpan(), Geom2d::Vector(1, 2));
  EXPECT_EQ(int32_t(move->Type()), 1);
  EXPECT_FALSE(move->IsAbsolutePos());
  EXPECT_FALSE(move->IsTryJump());
  EXPECT_FALSE(move->IsTryCrouch());
  EXPECT_EQ(move->Direction(), Geom2d::Rotation::Identity);
  EXPECT_EQ(move->Delta(), Geom2d::Vector(1, 2));
  // No queue takes this command over, so the reference is given back by hand.
  move->Release();
}

// A script handler the world cannot run, and shared data it cannot find.
class NotAScript final : public IBattleScript {};
class NoSharedData final : public Shared::Battle::Common::ISharedDataHandler {
 public:
  // Answers null for whatever type is asked, so a lookup made through this handler finds nothing.
  void* QueryImplementator(std::type_index) override { return nullptr; }
};

// Each call spoils one argument and keeps the other good, so a null result has a single cause:
// first a foreign script with working shared data, then a proper script with empty shared data.
// Failure is reported as null, not by an exception.
TEST(TrustedWorld, TheConstructionHelperBuildsNothingForAForeignScriptOrMissingSharedData) {
  TrustedWorldRig rig;
  NoSharedData none;
  EXPECT_EQ(ConstructBattleScriptHeper::ConstructTrustedLogic(kA, *rig.Factory, *rig.Data,
                                                              std::make_unique<NotAScript>(), *rig.Shared, nullptr,
                                                              rig.Pipe,
                                                              false, nullptr, nullptr, nullptr, nullptr, rig.Clock),
            nullptr);
  EXPECT_EQ(ConstructBattleScriptHeper::ConstructTrustedLogic(
                kA, *rig.Factory, *rig.Data, std::make_unique<TestBattleScript>(rig.Topology, std::vector<ISpawnPoint::Type>{}),
                none, nullptr, rig.Pipe, false, nullptr, nullptr, nullptr, nullptr, rig.Clock),
            nullptr);
}

// Send takes over one reference of the message and does not echo it to the link's own subscribers.
// Allocate leaves one reference and Acquire adds the second, so after Send exactly one is left for
// the caller to drop.
TEST(BattleInterconnector, KeepsItsSubscribersRaisesNothingAndLetsASentMessageGo) {
  BattleInterconnector link;
  int32_t incoming = 0;
  const auto subscription = link.IncomingMessage().Add([&](Shared::Buffer::IMemoryBufferHolder*) { ++incoming; });
  Shared::Buffer::IMemoryBufferHolder* message =
      Shared::Buffer::MemoryBufferPoolExt::Allocate(Shared::Buffer::ConcurrentUsageMemoryBufferPool::Instance());
  message->Acquire();
  link.Send(message);  // one of the two references is the link's to drop
  EXPECT_EQ(incoming, 0);
  message->Release();  // the last: a second release by the link would be reported
  // A null message is accepted and does nothing.
  link.Send(nullptr);
  // Remove returns true only if the subscription was still held, which shows it was kept although
  // nothing was raised.
  EXPECT_TRUE(link.IncomingMessage().Remove(subscription));
}

// Pausing covers the Monster and Creep types; the third spawner has another type and runs on.
// While paused, a spawner is neither ticked nor checked for death, so the cleanup of dead ones
// waits for the resume as well.
TEST(TrustedWorld, PausedMonsterAndCreepSpawnersAreLeftUntouchedOthersTickAndDeadOnesGo) {
  TrustedWorldRig rig(false, {ISpawnPoint::Type::Monster, ISpawnPoint::Type::Creep, ISpawnPoint::Type(1)});
  int32_t released = 0;
  for (TestSpawnPoint* sp : rig.Script->Spawners) {
    // One tick is enough to kill a spawner, so the shared release counter tells at once which of
    // them were ticked.
    sp->DieAfterTicks = 1;
    sp->Released = &released;
  }
  rig.World->PauseSpawners(true);
  TestSpawnPoint* monster = rig.Script->Spawners[0];
  TestSpawnPoint* creep = rig.Script->Spawners[1];
  rig.Tick();
  EXPECT_EQ(monster->Ticks, 0);
  EXPECT_EQ(creep->Ticks, 0);
  EXPECT_EQ(released, 1) << "the third spawner ticked, died and was released";
  EXPECT_EQ(rig.World->ServerData().mSpawners.size(), 2u);
  monster->Dead = true;
  rig.Tick();
  EXPECT_EQ(rig.World->ServerData().mSpawners.size(), 2u) << "a dead paused spawner stays until spawners resume";
  rig.World->PauseSpawners(false);
  rig.Tick();
  // After the resume one pass removes both: the monster was already dead, and the creep gets its
  // first tick and dies of it. With the third spawner from before that makes 3.
  EXPECT_EQ(released, 3);
  EXPECT_TRUE(rig.World->ServerData().mSpawners.empty());
}

// The list changes while it is walked: "a" dies in this pass and adds "c" from its own tick. The
// pass must cope with a list that grows under it, must not skip "b" when "a" is taken out, and
// must still reach "c" at the end.
TEST(TrustedWorld, RunningAlgorithmsArePrunedInPlaceAndNewOnesTickInTheSamePass) {
  std::vector<std::string> log;  // outlives the world, whose teardown releases the algorithms
  TrustedWorldRig rig;
  auto* a = new TestAlgorithm(EntityId(7), &log, "a", 1);
  auto* b = new TestAlgorithm(EntityId(7), &log, "b", 2);
  EXPECT_TRUE(rig.World->AddAbility(a));
  EXPECT_TRUE(rig.World->AddAbility(b));
  // "a" lives for one tick, so the hook runs once and adds a single "c".
  a->OnTick = [&] { rig.World->AddAbility(new TestAlgorithm(EntityId(7), &log, "c", 5)); };
  auto* dies = new TestAlgorithm(EntityId(7), &log, "d", 5);
  dies->DieOnStart = true;
  // An ability that is dead right after its start is turned down with false and not listed, hence
  // the two survivors counted below and not three.
  EXPECT_FALSE(rig.World->AddAbility(dies));
  // Drops the lines of the starts above, so that the comparison covers just the pass.
  log.clear();
  rig.World->ProcessAbilities();
  // "c" is started at once, inside the tick of "a", and ticked in its turn after "b". "a" is
  // released before "b" runs, so nothing later in the pass may hold on to it.
  EXPECT_EQ(log, (std::vector<std::string>{"a.tick", "c.start", "a.release", "b.tick", "c.tick"}));
  // "b" has one of its two ticks left and "c" four of its five.
  EXPECT_EQ(rig.World->ServerData().mAbilities.size(), 2u);
  rig.World->ResetEvents();

  // A free dispatch that survives its start is ticked once before it is listed.
  class Free final : public IListedFDispatch {
   public:
    explicit Free(std::vector<std::string>* l) : mLog(l) {}
    bool Start() override { return true; }
    void Tick() override { mLog->push_back("f.tick"); }
    bool IsDead() const override { return false; }
    bool IsAlive() const override { return true; }
    bool CanInvokeSlots() const override { return false; }
    void Done() override {}
    void Cancel() override {}
    void Terminate() override {}
    void TryInvokeCustomSlot(const std::string&) override {}
    std::string Name() const override { return "f"; }
    void Release() override { delete this; }

   private:
    std::vector<std::string>* mLog;
  };
  log.clear();
  // The tick comes from AddFDispatch itself, as no pass is run here. An ability differs: "c" above
  // was only started when added and had to wait for the pass to reach it.
  EXPECT_TRUE(rig.World->AddFDispatch(new Free(&log)));
  EXPECT_EQ(log, (std::vector<std::string>{"f.tick"}));
}

TEST(TrustedWorld, CompletingAbilitiesFinishesOrCancelsByTheRules) {
  std::vector<std::string> log;
  TrustedWorldRig rig;
  // Applies the setup before AddAbility, so the world meets the algorithm with its final flags and
  // slot. No pass is run in this test, so the life of 100 is never used up.
  auto add = [&](const char* name, auto setup) {
    auto* alg = new TestAlgorithm(EntityId(7), &log, name, 100);
    setup(*alg);
    rig.World->AddAbility(alg);
  };
  add("active", [](TestAlgorithm&) {});
  add("attack", [](TestAlgorithm& a) { a.Attack = true; });
  add("fixed", [](TestAlgorithm& a) { a.NotInterrupt = true; });
  add("passive", [](TestAlgorithm& a) {
    a.Passive = true;
    a.Slot = Shared::Battle::Common::AbilitySlotType::Passive;
  });
  add("eternal", [](TestAlgorithm& a) {
    a.Passive = true;
    a.AlwaysAlive = true;
    a.Slot = Shared::Battle::Common::AbilitySlotType::Passive;
  });
  // Belongs to another caster and is missing from every expected list, so a completion that
  // ignored the caster would show up as an extra line.
  auto* other = new TestAlgorithm(EntityId(12), &log, "other", 100);
  rig.World->AddAbility(other);
  // The cases share the same algorithms and run in order. This works because completing them
  // changes nothing but the log, and the expected lines follow the order of adding.
  struct Case {
    std::function<bool()> call;
    std::vector<std::string> expected;
  };
  // From narrow to wide: with true only attacks are cancelled; by default all actives except the
  // one marked NotInterrupt. Death takes that one too and reaches passives, which are finished
  // with true and cancelled with false, but spares the AlwaysAlive one. An empty filter cancels
  // even that.
  const std::vector<Case> cases = {
      {[&] { return rig.World->CompleteActiveAbilities(EntityId(7), true); }, {"attack.cancel"}},
      {[&] { return rig.World->CompleteActiveAbilities(EntityId(7)); }, {"active.cancel", "attack.cancel"}},
      {[&] { return rig.World->CompleteAbilitiesByDeath(EntityId(7), true); },
       {"active.cancel", "attack.cancel", "fixed.cancel", "passive.done"}},
      {[&] { return rig.World->CompleteAbilitiesByDeath(EntityId(7), false); },
       {"active.cancel", "attack.cancel", "fixed.cancel", "passive.cancel"}},
      {[&] { return rig.World->CompleteAbilities(EntityId(7), {}); },
       {"active.cancel", "attack.cancel", "fixed.cancel", "passive.cancel", "eternal.cancel"}},
      {[&] {
         // Filters by slot type and slot id, and the final true finishes instead of cancelling.
         // All five algorithms have slot id 1, so it is the type Active that keeps the two
         // passives out.
         return rig.World->CompleteAbilities(EntityId(7), Shared::Battle::Common::AbilitySlotType::Active,
                                             Shared::Battle::Common::AbilitySlotId(1), true);
       },
       {"active.done", "attack.done", "fixed.done"}},
      {[&] {
         // Invalid for both type and id works as "any slot", so all five are terminated, whatever
         // their flags.
         return rig.World->TerminateAbilities(EntityId(7), Shared::Battle::Common::AbilitySlotType::Invalid,
                                              Shared::Battle::Common::AbilitySlotId::Invalid);
       },
       {"active.terminate", "attack.terminate", "fixed.terminate", "passive.terminate", "eternal.terminate"}},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    log.clear();
    EXPECT_TRUE(cases[i].call()) << i;
    EXPECT_EQ(log, cases[i].expected) << i;
  }
  log.clear();
  // The result tells whether anything was completed: a caster without algorithms gives false and
  // no calls.
  EXPECT_FALSE(rig.World->CompleteActiveAbilities(EntityId(99)));
  EXPECT_TRUE(log.empty());
}

// The script's tick comes before the triggers read the events and its post-tick after, so an event
// raised in the post-tick has to survive into the following tick. The waypoint numbers show the
// source: 100 and up from the tick, 200 and up from the post-tick.
TEST(TrustedWorld, EventsRaisedBeforeTheFreezeAreReadThatTickLaterOnesTheNext) {
  TrustedWorldRig rig;
  std::vector<std::pair<int32_t, int32_t>> seen;  // (tick, waypoint)
  struct Reader final : ITrigger {
    TrustedWorldRig* rig;
    std::vector<std::pair<int32_t, int32_t>>* seen;
    int32_t Id() const override { return 1; }
    bool IsDead() const override { return false; }
    bool Start() override { return true; }
    void Tick() override {
      for (Events::WpReachedEvent* evt : rig->World->EventManager().Events<Events::WpReachedEvent>()) {
        seen->emplace_back(rig->World->TickId().SerializeTo(), evt->WpIndex);
      }
    }
    void Cancel() override {}
    void Release() override { delete this; }
    void TriggerInfo(const std::string&, bool) const override {}
  };
  auto* reader = new Reader();
  reader->rig = &rig;
  reader->seen = &seen;
  rig.World->AddTrigger(reader);
  int32_t ticks = 0;
  rig.Script->OnTick = [&] { rig.World->EventManager().Rise(Events::WpReachedEvent::Construct(EntityId(1), 100 + ticks)); };
  rig.Script->OnPostTick = [&] {
    rig.World->EventManager().Rise(Events::WpReachedEvent::Construct(EntityId(1), 200 + ticks));
    // Counted up at the end, so both events of one tick carry the same number: 100 and 200 in tick
    // 0, 101 and 201 in tick 1.
    ++ticks;
  };
  rig.Tick();
  rig.Tick();
  // In tick 1 the leftover 200 stands before the fresh 101. The 100 is not seen again, and 201 is
  // missing because no third tick runs to read it.
  EXPECT_EQ(seen, (std::vector<std::pair<int32_t, int32_t>>{{0, 100}, {1, 200}, {1, 101}}));
}

TEST(TrustedWorld, AClientThatConnectsGetsTheWholePictureInOrder) {
  TrustedWorldRig rig;
  TrustedTestUnit* hero = rig.Spawn(EntityId(5), kA, UnitClassType::Hero, Geom2d::Vector(1, 1));
  // Being in the role's set of controlled heroes is what ties the hero to the player; the
  // connection then switches off the strategy of the heroes in that set.
  rig.World->ClientDB().GetPlayerRoleControlledHeroSet(kA)->Registrate(hero);
  rig.Tick();
  // The first tick is thrown away, so index 0 is the tick that follows the connection.
  rig.Pipe.Delivered.clear();
  rig.Pipe.Connect(kA);
  rig.Tick();
  const std::vector<std::string> names = Names(rig.Pipe.Delivered.at(0));
  const std::string a = kA.ToString();
  // The order matters along with the contents: the unit is created before the entities update that
  // carries its state. The comparison is exact, so a new message of the tick, even one for another
  // receiver, has to be added here.
  const std::vector<std::string> expected = {
      a + " TimeScaleMessage",          a + " SyncTimeMessage",  a + " StatisticsMessage",
      a + " UnitCreateMessage",         a + " SpawnTimesMessage", a + " ChangeControllableUnitSetMessage",
      a + " InitialPassabilityMessage", a + " EntitiesUpdateMessage",
  };
  EXPECT_EQ(names, expected);
  EXPECT_FALSE(hero->Strategy.Enabled()) << "the player controls the hero now";
  EXPECT_TRUE(rig.World->IsFirstPlayerConnected());
}

// With a shared transport the world leaves entity states and clock replies out of what it sends,
// but game logic still hears of the player through the event.
TEST(TrustedWorld, ASharedTransportSendsNoEntityStateButStillRaisesTheConnectionEvent) {
  TrustedWorldRig rig(true);
  rig.Spawn(EntityId(5), kA, UnitClassType::Hero, Geom2d::Vector(1, 1));
  rig.SharedPipe.Sent.clear();
  rig.SharedPipe.Connect(kA);
  EXPECT_TRUE(rig.SharedPipe.Sent.empty());
  int32_t connections = 0;
  // Read without a tick in between: the event is raised within Connect and can be read at once.
  for (Events::PlayerConnectionEvent* evt : rig.World->EventManager().Events<Events::PlayerConnectionEvent>()) {
    connections += evt->Connected && evt->Role == kA ? 1 : 0;
  }
  EXPECT_EQ(connections, 1);
  rig.Tick();
  for (const std::string& sent : rig.SharedPipe.Sent) {
    EXPECT_EQ(sent.find("EntitiesUpdateMessage"), std::string::npos) << sent;
    EXPECT_EQ(sent.find("SyncTimeMessage"), std::string::npos) << sent;
  }
}

// A full update carries show data and no events, a delta update the reverse. The role starts with
// a full one for the unit and then gets deltas, but one disconnect switches it to full updates for
// good.
TEST(TrustedWorld, UpdatesAreFullForNewEntitiesDeltasAfterwardsAndFullForeverAfterADisconnect) {
  TrustedWorldRig rig;
  rig.Pipe.Connect(kA);
  TrustedTestUnit* unit = rig.Spawn(EntityId(5), kB, UnitClassType::Minion, Geom2d::Vector(0, 0));
  rig.Tick();
  auto first = Read<EntitiesUpdateMessage>(rig.Pipe.Delivered.back(), kA.ToString());
  ASSERT_EQ(first.size(), 1u);
  EXPECT_NE(first[0]->ShowData(), nullptr) << "first send: full";
  EXPECT_EQ(first[0]->EventsCount(), 0);

  unit->Move(Shared::DeltaTime(50), Geom2d::Vector(1, 0), Geom2d::Rotation::Identity, false, false);
  rig.Tick();
  auto second = Read<EntitiesUpdateMessage>(rig.Pipe.Delivered.back(), kA.ToString());
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second[0]->ShowData(), nullptr);
  EXPECT_GT(second[0]->EventsCount(), 0) << "deltas of the next tick";

  rig.Tick();
  auto idle = Read<EntitiesUpdateMessage>(rig.Pipe.Delivered.back(), kA.ToString());
  ASSERT_EQ(idle.size(), 1u) << "an update every tick, also an empty one";
  EXPECT_EQ(idle[0]->EventsCount(), 0);
  EXPECT_EQ(idle[0]->ShowData(), nullptr);

  rig.Pipe.Disconnect(kA);
  // Three ticks, each with a move that would otherwise produce a delta, show that the role does
  // not slip back after the first full update. Updates for the role go on although its client is
  // gone.
  for (int32_t i = 0; i < 3; ++i) {
    unit->Move(Shared::DeltaTime(50), Geom2d::Vector(1, 0), Geom2d::Rotation::Identity, false, false);
    rig.Tick();
    auto full = Read<EntitiesUpdateMessage>(rig.Pipe.Delivered.back(), kA.ToString());
    ASSERT_EQ(full.size(), 1u);
    EXPECT_NE(full[0]->ShowData(), nullptr) << i;
    EXPECT_EQ(full[0]->EventsCount(), 0) << i;
  }
}

TEST(TrustedWorld, AUnitRemovedInTheDestroyStepSendsItsLastChangesThatTick) {
  TrustedWorldRig rig;
  rig.Pipe.Connect(kA);
  TrustedTestUnit* unit = rig.Spawn(EntityId(5), kB, UnitClassType::Minion, Geom2d::Vector(0, 0));
  rig.Tick();
  rig.Script->OnPostTick = nullptr;
  unit->Move(Shared::DeltaTime(50), Geom2d::Vector(2, 0), Geom2d::Rotation::Identity, false, false);
  // Marked before the tick, so the destroy step of that same tick removes the unit. Its changes
  // must be collected even though the unit can no longer be looked up when the tick is over.
  unit->MarkForDestroy();
  rig.Tick();
  EXPECT_EQ(rig.World->FindUnitImpl(EntityId(5)), nullptr);
  auto last = Read<EntitiesUpdateMessage>(rig.Pipe.Delivered.back(), kA.ToString());
  ASSERT_EQ(last.size(), 1u);
  EXPECT_GT(last[0]->EventsCount(), 0) << "the move and the removal";
}

TEST(TrustedWorld, AReconnectedClientInFullModeNeverGetsAStateOfAUnitItDroppedForItsDestroyedFlag) {
  TrustedWorldRig rig;
  TrustedTestUnit* doomed = rig.Spawn(EntityId(5), kB, UnitClassType::Minion, Geom2d::Vector(0, 0));
  rig.Spawn(EntityId(9), kB, UnitClassType::Minion, Geom2d::Vector(3, 0));
  rig.Pipe.Connect(kA);
  rig.Tick();
  // A disconnect is what puts a role into full mode, and the tick before the reconnect lets one
  // update go out in that state.
  rig.Pipe.Disconnect(kA);
  rig.Tick();
  rig.Pipe.Connect(kA);  // from now on every update for kA is in full
  // A client-side world driven by hand, sharing the rig's descriptions and topology. It applies
  // the real messages, so an update it cannot match to its own units shows up as a refusal.
  Testing::Battle::ClientSide client;
  client.World.mDescriptions = rig.Descriptions.get();
  client.World.mTopology = &rig.Topology;
  client.World.mRole = kA;
  int32_t refused = 0;
  // Plays the latest delivered tick into the client: messages for kA or for "all", in sending
  // order, then FinishTick once. Only unit creation and entity updates matter here; other classes
  // are passed over.
  const auto deliver = [&] {
    for (size_t i = 0; i < rig.Pipe.Delivered.back().Messages.size(); ++i) {
      const std::string& to = rig.Pipe.Delivered.back().Receivers[i];
      if (to != kA.ToString() && to != "all") continue;
      auto message = TryReadModel<LogicMessage>(rig.Pipe.Delivered.back().Messages[i]);
      if (auto* create = dynamic_cast<Shared::Battle::Common::UnitCreateMessage*>(message.get())) {
        if (!client.Create(*create)) ++refused;
      } else if (auto* update = dynamic_cast<EntitiesUpdateMessage*>(message.get())) {
        if (!client.Apply(*update)) ++refused;
      }
    }
    client.FinishTick();
  };
  rig.Tick();
  deliver();
  ASSERT_NE(client.Units.Find(EntityId(5)), nullptr);
  // Marked after the destroy step: the flag goes out this tick, the removal
  // comes in the next.
  rig.Script->OnPostTick = [&] {
    doomed->MarkForDestroy();
    rig.Script->OnPostTick = nullptr;
  };
  rig.Tick();
  deliver();
  EXPECT_EQ(client.Units.Find(EntityId(5)), nullptr) << "the client drops it on the flag";
  EXPECT_NE(rig.World->FindUnitImpl(EntityId(5)), nullptr);
  // The dangerous tick: the server still knew the unit when it began, while the client has already
  // dropped it. A state of unit 5 in this full update would be refused and counted.
  rig.Tick();
  deliver();
  EXPECT_EQ(rig.World->FindUnitImpl(EntityId(5)), nullptr);
  rig.Tick();
  deliver();
  EXPECT_EQ(refused, 0);
  EXPECT_NE(client.Units.Find(EntityId(9)), nullptr);
}

TEST(TrustedWorld, ClientBlocksGetAClockReplyEachAndOnlyAdmittedCommandsAreApplied) {
  TrustedWorldRig rig;
  TrustedTestUnit* mine = rig.Spawn(EntityId(5), kA, UnitClassType::Hero, Geom2d::Vector(0, 0));
  TrustedTestUnit* theirs = rig.Spawn(EntityId(10), kB, UnitClassType::Hero, Geom2d::Vector(5, 0));
  rig.World->ClientDB().GetPlayerRoleControlledHeroSet(kA)->Registrate(mine);
  // Marks the hero as controlled from the client's side, whose commands arrive in the blocks
  // below.
  mine->Data()->ControlComponent()->SetControlledBy(Shared::Battle::Common::WorldType::Untrusted);
  rig.Pipe.Connect(kA);
  rig.Tick();
  rig.Pipe.Delivered.clear();
  for (int32_t i = 0; i < 3; ++i) {
    Shared::Battle::UntrustedLogicTickData block;
    std::vector<Shared::Battle::UntrustedLogicTickData::CommandRef> commands;
    commands.push_back(Shared::Battle::UntrustedLogicTickData::CommandRef::FromPool(MoveToCommandData::Construct(
        EntityId(5), Shared::DeltaTime(20), Geom2d::Vector(1, 0), Geom2d::Rotation::Identity, false, false, false)));
    commands.push_back(Shared::Battle::UntrustedLogicTickData::CommandRef::FromPool(MoveToCommandData::Construct(
        EntityId(10), Shared::DeltaTime(20), Geom2d::Vector(1, 0), Geom2d::Rotation::Identity, false, false, false)));
    // The blocks differ in tick id (40, 41, 42) and span (20, 21, 22 ms), so each reply can be
    // matched to its block. All three are sent before the next tick and handled in it together.
    block.Init(Shared::ID<Shared::Battle::Common::LogicTick>(40 + i), Shared::DeltaTime(20 + i), std::move(commands));
    rig.Pipe.ClientSend(kA, block, Shared::Time(0));
  }
  rig.Tick();
  auto replies = Read<Shared::Battle::Common::SyncTimeMessage>(rig.Pipe.Delivered.at(0), kA.ToString());
  ASSERT_EQ(replies.size(), 3u);
  // The start of the previous tick, in which the client connected; a tick of the rig lasts 50 ms.
  const int32_t connectTime = rig.Pipe.Delivered.at(0).Span.Start().MilliSeconds() - 50;
  EXPECT_EQ(replies[0]->ClientTickId(), Shared::ID<Shared::Battle::Common::LogicTick>(40));
  // The role's clock moves by the span of each block and is not reset between them: 20, then
  // 20+21=41, then 41+22=63.
  EXPECT_EQ(replies[0]->ServerLogicTime().MilliSeconds(), connectTime + 20);
  EXPECT_EQ(replies[1]->ServerLogicTime().MilliSeconds(), connectTime + 41);
  EXPECT_EQ(replies[2]->ServerLogicTime().MilliSeconds(), connectTime + 63);
  EXPECT_EQ(replies[2]->ServerRealTime(), rig.Clock.Now());
  // Three admitted steps of (1, 0) add up from the origin, one per block.
  EXPECT_EQ(mine->Position(), Geom2d::Vector(3, 0));
  EXPECT_EQ(theirs->Position(), Geom2d::Vector(5, 0)) << "a command for another role's unit is refused";
}

// Both host orders fill one queue: the local battle server runs the
// strategies before it collects the clients' blocks, the mixed order after.
// A creep's strategy places the hero absolutely and the hero's client steps
// it: the last applied wins.
TEST(TrustedWorld, TheHostOrderDecidesWhetherStrategyOrClientCommandsStandFirst) {
  struct Case {
    bool mixed;
    Geom2d::Vector expected;
  };
  // With the local order the hero is first placed at (7, 7) and then stepped by (1, 0) to (8, 7).
  // With the mixed order the step to (1, 0) comes first and the placement overwrites it, leaving
  // (7, 7).
  for (const Case c : {Case{false, Geom2d::Vector(8, 7)}, Case{true, Geom2d::Vector(7, 7)}}) {
    TrustedWorldRig rig;
    TrustedTestUnit* hero = rig.Spawn(EntityId(5), kA, UnitClassType::Hero, Geom2d::Vector(0, 0));
    TrustedTestUnit* creep = rig.Spawn(EntityId(10), kEnv, UnitClassType::Minion, Geom2d::Vector(5, 0));
    rig.World->ClientDB().GetPlayerRoleControlledHeroSet(kA)->Registrate(hero);
    hero->Data()->ControlComponent()->SetControlledBy(Shared::Battle::Common::WorldType::Untrusted);
    rig.Pipe.Connect(kA);
    // Lets the connection settle before the strategy has a command to give, so the two competing
    // commands meet in the second tick.
    rig.Tick(c.mixed);
    int32_t pushed = 0;
    creep->Strategy.StepCommand = [&pushed]() -> CommandData* {
      // Gives its command once. The counter grows with every request, so the later check for 1
      // also shows that the strategy was asked a single time.
      if (pushed++ > 0) return nullptr;
      return MoveToCommandData::Construct(EntityId(5), Shared::DeltaTime(20), Geom2d::Vector(7, 7),
                                          Geom2d::Rotation::Identity, false, false, true);
    };
    Shared::Battle::UntrustedLogicTickData block;
    std::vector<Shared::Battle::UntrustedLogicTickData::CommandRef> commands;
    commands.push_back(Shared::Battle::UntrustedLogicTickData::CommandRef::FromPool(MoveToCommandData::Construct(
        EntityId(5), Shared::DeltaTime(20), Geom2d::Vector(1, 0), Geom2d::Rotation::Identity, false, false, false)));
    block.Init(Shared::ID<Shared::Battle::Common::LogicTick>(40), Shared::DeltaTime(20), std::move(commands));
    rig.Pipe.ClientSend(kA, block, Shared::Time(0));
    rig.Tick(c.mixed);
    EXPECT_EQ(pushed, 1) << c.mixed;
    EXPECT_EQ(hero->Position(), c.expected) << (c.mixed ? "mixed order" : "local battle server's order");
  }
}

// Two counters separate what a strategy is told from what it does: NewTicks grows each tick, even
// while paused, but Steps only when it may act.
TEST(TrustedWorld, StrategiesStepUnlessPausedAndHumanHeroesWaitForTheActivationTime) {
  TrustedWorldRig rig;
  TrustedTestUnit* hero = rig.Spawn(EntityId(5), kA, UnitClassType::Hero, Geom2d::Vector(0, 0));
  TrustedTestUnit* creep = rig.Spawn(EntityId(10), kEnv, UnitClassType::Minion, Geom2d::Vector(5, 0));
  rig.World->ClientDB().GetPlayerRoleControlledHeroSet(kA)->Registrate(hero);
  rig.Tick();
  EXPECT_EQ(hero->Strategy.NewTicks, 1);
  EXPECT_EQ(hero->Strategy.Steps, 0) << "heroes wait for the bots' activation time";
  EXPECT_EQ(creep->Strategy.Steps, 1);
  EXPECT_TRUE(hero->Strategy.Paused()) << "start phase of a human player";
  rig.World->PauseStrategies(true);
  rig.Tick();
  EXPECT_EQ(creep->Strategy.NewTicks, 2);
  EXPECT_EQ(creep->Strategy.Steps, 1) << "all strategies paused: no step";
  rig.World->PauseStrategies(false);
  // 40 ticks of 50 ms are two seconds, on top of the two ticks already run.
  for (int32_t i = 0; i < 40; ++i) rig.Tick();
  EXPECT_GT(hero->Strategy.Steps, 0) << "after two seconds heroes step too";
}

// The AI of a human player's hero is paused in the start phase only where
// the world answers clients itself; a shared transport's host decides.
TEST(TrustedWorld, TheStartPhasePausesAHumanHerosAiOnlyOnANonSharedTransport) {
  for (const bool shared : {false, true}) {
    TrustedWorldRig rig(shared);
    TrustedTestUnit* hero = rig.Spawn(EntityId(5), kA, UnitClassType::Hero, Geom2d::Vector(0, 0));
    rig.World->ClientDB().GetPlayerRoleControlledHeroSet(kA)->Registrate(hero);
    rig.Tick();
    // NewTicks is the same on both transports, so only the pause differs and the strategy still
    // hears of each tick.
    EXPECT_EQ(hero->Strategy.Paused(), !shared) << (shared ? "shared" : "non-shared");
    EXPECT_EQ(hero->Strategy.NewTicks, 1);
  }
}

TEST(TrustedWorld, ADisconnectGivesTheHeroToTheAiAndKillsItAndAReconnectTakesItBack) {
  TrustedWorldRig rig;
  TrustedTestUnit* hero = rig.Spawn(EntityId(5), kA, UnitClassType::Hero, Geom2d::Vector(0, 0));
  rig.World->ClientDB().GetPlayerRoleControlledHeroSet(kA)->Registrate(hero);
  rig.Pipe.Connect(kA);
  rig.Tick();
  rig.Pipe.Disconnect(kA);
  // No tick lies between the disconnect and these checks: handing the hero to the AI and killing
  // it happen inside the call, as does switching the AI off on the reconnect.
  EXPECT_TRUE(hero->Strategy.Enabled());
  EXPECT_EQ(hero->Terminations, 1);
  EXPECT_FALSE(hero->IsAlive());
  EXPECT_FALSE(rig.World->ClientDB().IsConnected(kA));
  rig.Pipe.Connect(kA);
  EXPECT_FALSE(hero->Strategy.Enabled());
}

TEST(TrustedWorld, FinishBattleSendsOneResultPerConnectedRoleAndStopsTheClock) {
  Testing::LogCapture log;
  TrustedWorldRig rig;
  rig.Pipe.Connect(kA);
  rig.Pipe.Connect(kB);
  // B has been connected but is gone when the battle ends, so it must not receive a result.
  rig.Pipe.Disconnect(kB);
  rig.Tick();
  rig.Pipe.Delivered.clear();
  log.Clear();
  // The battle ends in the post-tick, and the results still leave with that same tick: they are
  // looked up in the first tick delivered after the list was cleared.
  rig.Script->OnPostTick = [&] { rig.World->FinishBattle(std::nullopt, Shared::Battle::Common::BattleFinishState::Surrender); };
  rig.Tick();
  EXPECT_TRUE(TrustedTest::Logged(log, "FinishBattle received, finishState - Surrender"));
  EXPECT_TRUE(TrustedTest::Logged(log, "SendBattleFinishedEvent role - [role(0;0)], finishState - Surrender"));
  EXPECT_TRUE(TrustedTest::Logged(log, "SendBattleFinishedEvent role - [role(2;0)], finishState - Surrender"));
  EXPECT_FALSE(TrustedTest::Logged(log, "SendBattleFinishedEvent role - [role(3;0)]"));
  int32_t results = 0;
  // The comparison yields a bool, which adds 1 for each result message and 0 for the rest.
  for (const std::string& name : Names(rig.Pipe.Delivered.at(0))) results += name.find("DisconnectMessage") != std::string::npos;
  EXPECT_EQ(results, 2) << "the environment and A";
  EXPECT_TRUE(rig.World->IsFinished());
  EXPECT_EQ(rig.Script->Spawners[0]->Finished, 1);
  const size_t delivered = rig.Pipe.Delivered.size();
  rig.Tick();
  EXPECT_EQ(rig.Pipe.Delivered.size(), delivered) << "no tick runs after the end";
}

}  // namespace
