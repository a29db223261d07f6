// The template bot over the world's own units with real ability slots (the
// melee hit of reach 1.5 and the shot of reach 5 of AiBattle.h): the tree
// its template gives, with the ranges the triggers' slots give; the order
// and the refusal of its commands; the snapshot of such units.

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "battle/common/commands/Commands.h"
#include "battle/trusted/ai/AbilityTriggers.h"
#include "battle/trusted/ai/AiResources.h"
#include "battle/trusted/ai/StrategyElements.h"
#include "testing/LogCapture.h"
#include "testing/trusted/AiBattle.h"
#include "testing/trusted/TrustedTestNames.h"

namespace {

using namespace TrustedTestNames;
namespace AiBattle = Testing::Trusted::AiBattle;
using Move = AiTemplateDescData::MovementType;
using Target = AiTriggerAbilityData::TargetType;

// Stands in for the command writer and keeps what the queue pushes, in order. Push adds no
// reference and the destructor releases each command once, so the recorder takes over the caller's
// reference. Pointers taken from it are good only while it lives.
class Recorder final : public CommandWriter {
 public:
  ~Recorder() override {
    for (Commands::CommandData* cmd : Commands) cmd->Release();
  }
  void Push(Commands::CommandData* cmd) override { Commands.push_back(cmd); }
  std::vector<int32_t> Types() const {
    std::vector<int32_t> types;
    for (Commands::CommandData* cmd : Commands) types.push_back(cmd->Type());
    return types;
  }
  // The field has the same name as the namespace. Commands::CommandData still resolves, because a
  // name before :: is looked up among namespaces and types only.
  std::vector<Commands::CommandData*> Commands;
};

// 7 a hero, 8 and 9 minions, 12 a summon.
constexpr int16_t SUMMON_DESC = 12;

// Every description has the melee hit in active slot 0 and the shot in 1.
class RealBots : public ::testing::Test {
 protected:
  // The factories are reached through static calls, so what is installed here outlives the fixture
  // until TearDown replaces it. Each setter comes before its Instance() call, so that the instance
  // is asked for with this test's data in place.
  void SetUp() override {
    mFiles = AiBattle::WriteFiles();
    UnitType::EnsureRegistered();
    TargetSelectorConstructor::RegisterAdditionalTargetSelectors();
    ResourceFactory::SetBlobData(mFiles.resources);
    ResourceFactory::Instance();
    StaticDataFactory::SetDataProvider(std::make_shared<const BlobDataProvider>(mFiles.algorithms));
    StaticDataFactory::Instance();
  }
  void TearDown() override {
    // The rig goes first, while the data it was built on is still installed; the null provider and
    // the empty bytes follow.
    mRig.reset();
    StaticDataFactory::SetDataProvider(nullptr);
    StaticDataFactory::Instance();
    ResourceFactory::SetBlobData(ResourceFactory::Bytes());
    ResourceFactory::Instance();
  }

  // Builds a new world and replaces the one in mRig, so a reference from an earlier call dangles
  // afterwards. The templates come as plain pointers that own nothing: the caller keeps the
  // objects.
  Testing::Trusted::TrustedWorldRig& Rig(std::vector<const AiTemplateDescData*> templates) {
    Testing::Trusted::RigOptions options;
    options.realUnits = true;
    options.aiTemplates = std::move(templates);
    options.describe = [](std::vector<std::unique_ptr<UnitDescriptionData>>& units) {
      // The summon is added before the loop, so it gets the same speed and slots as the other
      // descriptions.
      units.push_back(Testing::Battle::Description(SUMMON_DESC, UnitClassType::Summoned));
      for (auto& unit : units) {
        // The base speed of 3 is what the snapshot test expects back as 3.0f * 0.001f.
        unit->SpeedBase = std::make_unique<FloatGrowParameter>(3.0f, 0.0f, 0.0f);
        unit->Abilities = std::make_unique<AbilitySetData>();
        for (int32_t s = 0; s < 2; ++s) {
          auto slot = std::make_unique<AbilitySlotData>();
          slot->SlotType = AbilitySlotType::Active;
          slot->SlotTypeId = s;
          slot->SlotItems.push_back(std::make_unique<AbilitySlotItemData>(s == 0 ? AiBattle::MELEE : AiBattle::SHOT,
                                                                          "", Shared::DeltaTime(), ""));
          unit->Abilities->Slots.push_back(std::move(slot));
        }
      }
    };
    mRig = std::make_unique<Testing::Trusted::TrustedWorldRig>(std::move(options));
    mRig->Tick();
    return *mRig;
  }

  // Call it after Rig, since it goes through mRig. The cast is to a reference, so resources of
  // another type throw std::bad_cast instead of giving null.
  Ai::Resources& AiOf() { return dynamic_cast<Ai::Resources&>(*mRig->World->AiTrustedResources()); }

  AiBattle::Files mFiles;
  std::unique_ptr<Testing::Trusted::TrustedWorldRig> mRig;
};

// Where the cases set rangeFromAbility they pass maxRange 0, so a range in the expected tree has
// to come from the slot: slot 1 gives 5, shown as 25.
std::unique_ptr<AiTriggerAbilityData> TriggerOn(Target type, int8_t slot, bool rangeFromAbility, float maxRange,
                                                bool base = false) {
  auto trigger = std::make_unique<AiTriggerAbilityData>();
  trigger->targetType = type;
  trigger->slotId = AbilitySlotId(slot);
  trigger->maxRangeFromAbility = rangeFromAbility;
  trigger->maxRange = maxRange;
  trigger->maxHpPercent = 1;
  trigger->isBaseAbility = base;
  return trigger;
}

std::string Number(float value) {
  // std::to_string writes six decimals, which are trimmed from the end: 2.25 goes from "2.250000"
  // to "2.25", and 25 from "25.000000" to "25." and then "25". The dot stops the loop, so the zero
  // of 10 survives.
  std::string text = std::to_string(value);
  while (text.size() > 1 && text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  return text;
}

// The tree as text: each element by kind with its ranges, its services in
// braces, its children in brackets.
std::string Describe(const Ai::StrategyElement& element);

std::string Services(const Ai::StrategyElement& element) {
  if (element.Services.empty()) return "";
  std::string text = "{";
  for (const auto& service : element.Services) {
    // The text starts with the brace, so a size above 1 means that something was already written.
    // A service of a kind not listed below still leaves a trace, as "{}" or a stray space, and the
    // comparison fails.
    if (text.size() > 1) text += " ";
    if (dynamic_cast<const Ai::StrategyElementUpdateReturnPoint*>(service.get())) text += "ReturnPoint";
    if (auto* tags = dynamic_cast<const Ai::StrategyElementPatronTag*>(service.get())) {
      text += "Tags(" + std::to_string(tags->tags.size()) + ")";
    }
    if (dynamic_cast<const Ai::StrategyElementPatronToTarget*>(service.get())) text += "PatronToTarget";
    if (auto* follow = dynamic_cast<const Ai::StrategyElementTargetToDestination*>(service.get())) {
      text += "Follow(" + Number(follow->folowRange2) + " " + Number(follow->targetOffset.x) + "," +
              Number(follow->targetOffset.y) + ")";
    }
    if (auto* path = dynamic_cast<const Ai::StrategyElementMoveByWayPoints*>(service.get())) {
      // A null list shows as -1 and an empty one as 0, so the two cannot be confused. The trees
      // expected here have -1.
      text += "WayPoints(" + std::to_string(path->wayPoints ? int32_t(path->wayPoints->size()) : -1) + ")";
    }
  }
  return text + "}";
}

std::string Children(const Ai::ElementList& elements) {
  std::string text = "[";
  // Calls back into Describe, which is why that is declared ahead. Children are written in list
  // order, so a change in the order of siblings fails the test too.
  for (const auto& child : elements) text += (text.size() > 1 ? " " : "") + Describe(*child);
  return text + "]";
}

// Takes the first cast that fits and gives "?" for an unknown kind. Services are printed for Sel,
// Seq, Find and Move alone; on another element they would not show up in the comparison.
std::string Describe(const Ai::StrategyElement& element) {
  const std::string services = Services(element);
  if (auto* e = dynamic_cast<const Ai::StrategyElementSelector*>(&element)) return "Sel" + services + Children(e->elements);
  if (auto* e = dynamic_cast<const Ai::StrategyElementSequence*>(&element)) return "Seq" + services + Children(e->elements);
  if (auto* e = dynamic_cast<const Ai::StrategyElementFindAttackTarget*>(&element)) {
    return "Find(" + Number(e->baseAbilityRange) + ")" + services;
  }
  if (auto* e = dynamic_cast<const Ai::StrategyElementAbilityToTarget*>(&element)) {
    return "AtTarget(" + std::to_string(e->slotId.SerializeTo()) + " " + Number(e->predicateDist.maxRange2) + ")";
  }
  if (auto* e = dynamic_cast<const Ai::StrategyElementAbilityTargetsInRange*>(&element)) {
    return "InRange(" + std::to_string(e->slotId.SerializeTo()) + " " + Number(e->predicateDist.maxRange2) + " x" +
           std::to_string(e->targetsCount) + ")";
  }
  if (auto* e = dynamic_cast<const Ai::StrategyElementAbilityToSelf*>(&element)) {
    // One element class serves both kinds of trigger, and the health predicate tells them apart:
    // with it the text is Self, without it Auto.
    return std::string(e->predicateHp ? "Self(" : "Auto(") + std::to_string(e->slotId.SerializeTo()) + ")";
  }
  if (dynamic_cast<const Ai::StrategyElementMoveToDestination*>(&element)) return "Move" + services;
  if (dynamic_cast<const Ai::StrategyElementAimToTarget*>(&element)) return "Aim";
  if (dynamic_cast<const Ai::StrategyElementTrue*>(&element)) return "True";
  return "?";
}

// One template and the tree it should give. The position in the array is also the template id, and
// make changes a default template, so a case names only the fields it depends on.
struct TreeCase {
  const char* name;
  std::function<void(AiTemplateDescData&)> make;
  std::string tree;
};

// Ranges: the melee slot (0) reaches 1.5, the shot (1) 5; maxRange2 and
// the follow ranges are squares.
TEST_F(RealBots, TheTreeFollowsTheTemplate) {
  const TreeCase cases[] = {
      {"nothing: a selector without children", [](AiTemplateDescData&) {}, "Sel[]"},
      {"a fighter: the closer area trigger shortens the chase, not the finder's range",
       [](AiTemplateDescData& t) {
         // Slot 1 is the base attack, so the finder gets 5 and AtTarget its square, 25. The Any
         // trigger on slot 0 reaches 1.5, less than 5, so the chase stops at 1.5 * 1.5 = 2.25.
         // With followTarget the inner selector ends in Aim; the attacking cases without it end in
         // True.
         t.canAttack = true;
         t.followTarget = true;
         t.movementType = Move::MoveByWaypoints;
         t.abilityTriggers.push_back(TriggerOn(Target::CurrentTarget, 1, true, 0, true));
         t.abilityTriggers.push_back(TriggerOn(Target::Any, 0, true, 0));
         t.abilityTriggers.push_back(TriggerOn(Target::Self, 7, true, 0));  // no such slot: no element
       },
       "Sel[InRange(0 2.25 x0) Seq[Find(5){ReturnPoint} Sel[AtTarget(1 25) Move{Follow(2.25 0,0)} Aim]] "
       "Move{WayPoints(-1)}]"},
      {"no other trigger: the chase range is the base range",
       [](AiTemplateDescData& t) {
         t.canAttack = true;
         t.movementType = Move::MoveByWaypoints;
         t.abilityTriggers.push_back(TriggerOn(Target::CurrentTarget, 1, true, 0, true));
       },
       "Sel[Seq[Find(5){ReturnPoint} Sel[AtTarget(1 25) Move{Follow(25 0,0)} True]] Move{WayPoints(-1)}]"},
      {"a farther trigger leaves the base range; the trigger's own limit applies when not from the ability",
       [](AiTemplateDescData& t) {
         t.canAttack = true;
         t.movementType = Move::FolowPatron;
         // The patron range is squared as well: 2 becomes Follow(4 ...), followed by the two
         // offsets. The tag text splits at the comma, which gives Tags(2) on the root.
         t.folowRange = 2;
         t.patronOffsetX = -1;
         t.patronOffsetY = 0.5f;
         t.patronTag = "leader,guard";
         t.abilityTriggers.push_back(TriggerOn(Target::AutoAttack, 1, false, 3));
         // This trigger's limit is 9, yet the tree shows 25, the square of the reach 5 of slot 1.
         // Both current-target triggers stay in the tree in the order given, and only the finder's
         // range comes from the last base one, 1.5.
         t.abilityTriggers.push_back(TriggerOn(Target::CurrentTarget, 1, false, 9, true));
         t.abilityTriggers.push_back(TriggerOn(Target::CurrentTarget, 0, true, 0, true));  // the last base wins
       },
       "Sel{Tags(2)}[Auto(1) Seq[Find(1.5){ReturnPoint} Sel[AtTarget(1 25) AtTarget(0 2.25) "
       "Move{Follow(2.25 0,0)} True]] Move{PatronToTarget Follow(4 -1,0.5)}]"},
      {"standing, no attack trigger: the finder's range 0, no movement; fight triggers need canAttack",
       [](AiTemplateDescData& t) {
         // movementType stays at its default here, and neither the inner nor the outer selector
         // gets a Move element.
         t.canAttack = true;
         t.abilityTriggers.push_back(TriggerOn(Target::Self, 0, true, 0));
       },
       "Sel[Self(0) Seq[Find(0){ReturnPoint} Sel[True]]]"},
      {"without canAttack the current-target triggers are left out",
       [](AiTemplateDescData& t) {
         t.movementType = Move::MoveByWaypoints;
         t.abilityTriggers.push_back(TriggerOn(Target::CurrentTarget, 0, true, 0, true));
       },
       "Sel[Move{WayPoints(-1)}]"},
  };
  // templates owns the objects and given lends them to the rig. Both follow the order of cases,
  // and the objects sit behind unique_ptr, so the lent pointers stay valid while the vector grows.
  std::vector<std::unique_ptr<AiTemplateDescData>> templates;
  std::vector<const AiTemplateDescData*> given;
  for (size_t i = 0; i < std::size(cases); ++i) {
    auto t = std::make_unique<AiTemplateDescData>();
    t->templateId = int32_t(i);
    cases[i].make(*t);
    given.push_back(t.get());
    templates.push_back(std::move(t));
  }
  Testing::Trusted::TrustedWorldRig& rig = Rig(given);
  IUnitImpl* unit = rig.SpawnUnit(EntityId(10), AiBattle::kLeft, 8, Vector(0, 0));
  ASSERT_NE(unit, nullptr);
  rig.Tick();
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    // The strategies are built directly for one and the same unit, and the last argument picks the
    // template by its id.
    std::unique_ptr<Shared::Battle::Trusted::Strategy> strategy =
        AiOf().BuildStrategy(StrategyType::TemplateStrategy, unit, *rig.World, nullptr, int32_t(i));
    auto* bot = dynamic_cast<Ai::StrategyTemplateBot*>(strategy.get());
    ASSERT_NE(bot, nullptr);
    EXPECT_EQ(bot->Tree(), nullptr);  // built on the first tick
    bot->OnNewTick(*rig.World);
    const auto* tree = dynamic_cast<const Ai::StrategyBase*>(bot->Tree());
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(Describe(*tree->root), cases[i].tree);
    // The blackboard should have its sosSignals exactly when the template can attack.
    EXPECT_EQ(tree->blackboard->sosSignals != nullptr, templates[i]->canAttack);
  }
}

// Waypoint report, move, then cast; a cast whose target the slot's target
// selector refuses is dropped with the assertion line, the rest still goes.
TEST_F(RealBots, TheQueueSendsWaypointMoveThenCastAndDropsOnlyARefusedCast) {
  Testing::Trusted::TrustedWorldRig& rig = Rig({});
  // The melee slot reaches 1.5: near stands at distance 1 and far at distance 10, so the same cast
  // is accepted for one and refused for the other.
  IUnitImpl* self = rig.SpawnUnit(EntityId(10), AiBattle::kLeft, 8, Vector(0, 0));
  IUnitImpl* near = rig.SpawnUnit(EntityId(11), AiBattle::kRight, 8, Vector(1, 0));
  IUnitImpl* far = rig.SpawnUnit(EntityId(12), AiBattle::kRight, 8, Vector(10, 0));
  ASSERT_TRUE(self != nullptr && near != nullptr && far != nullptr);
  for (int32_t tick = 0; tick < 5; ++tick) rig.Tick();
  Ai::Resources& ai = AiOf();
  Ai::World& world = *ai.GetData().world;
  // World and indices are taken after the last tick. No tick follows in this test, so the indices
  // keep naming the same units.
  const int32_t nearIndex = world.GetUnitIndexById(near->Id());
  const int32_t farIndex = world.GetUnitIndexById(far->Id());
  ASSERT_GE(nearIndex, 0);
  ASSERT_GE(farIndex, 0);

  struct Row {
    const char* name;
    int32_t target;
    std::vector<int32_t> types;
    bool refused;
  };
  const Row rows[] = {
      {"in reach", nearIndex, {Commands::CommandType::SendWpReached, Commands::CommandType::Move,
                               Commands::CommandType::Cast}, false},
      {"out of the melee reach", farIndex, {Commands::CommandType::SendWpReached, Commands::CommandType::Move}, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A new capture for each row keeps the refusal of one row out of the count of the other.
    Testing::LogCapture log;
    Ai::StrategyTemplateBot::SingleCommandQueue queue;
    // Pushed in the other order: the queue sends by kind.
    queue.PushCommandAbility(AbilitySlotId(0), Ai::AbilityTarget{row.target, Vector(1, 0)});
    queue.PushCommandMove(Vector(0.1f, 0), Geom2d::Rotation::Identity, 50, false, false);
    queue.PushCommandWpReached(2);
    Recorder recorder;
    queue.Execute(*rig.World, recorder, self, world);
    EXPECT_EQ(recorder.Types(), row.types);
    const auto* report = dynamic_cast<Commands::SendWpReachedCommandData*>(recorder.Commands[0]);
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->WpIndex(), 2);
    const auto* move = dynamic_cast<Commands::MoveToCommandData*>(recorder.Commands[1]);
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(move->Duration().MilliSeconds(), 50);
    EXPECT_EQ(move->Delta(), Vector(0.1f, 0));
    const std::string refusal = "Assertion failed: AI. Attack failed. Target is not valid. Slot [Active, 0], owner [id = " +
                                self->Id().ToString() + ", descId = 8]";
    // Only lines equal to the whole refusal text are counted, so other log lines do not matter,
    // and a refusal logged twice fails.
    int32_t refusals = 0;
    for (const std::string& text : log.Texts()) refusals += text == refusal ? 1 : 0;
    EXPECT_EQ(refusals, row.refused ? 1 : 0);
    // A refused row has no third command, so the cast is looked up only here.
    if (!row.refused) {
      const auto* cast = dynamic_cast<Commands::TryCastAbilityCommandData*>(recorder.Commands[2]);
      ASSERT_NE(cast, nullptr);
      EXPECT_EQ(cast->SlotTypeId(), AbilitySlotId(0));
      EXPECT_EQ(cast->AbilityId(), AiBattle::MELEE);
    }
  }
}

// Snapshot of real units: speed per millisecond, and a unit whose active
// slot ids change keeps a range that holds both its layout and its ids,
// so its neighbour's records stay its own.
TEST_F(RealBots, TheSnapshotSizesEachSlotRangeForLayoutAndIds) {
  Testing::Trusted::TrustedWorldRig& rig = Rig({});
  IUnitImpl* a = rig.SpawnUnit(EntityId(10), AiBattle::kLeft, 8, Vector(0, 0));
  IUnitImpl* b = rig.SpawnUnit(EntityId(11), AiBattle::kLeft, 8, Vector(2, 0));
  ASSERT_TRUE(a != nullptr && b != nullptr);
  for (int32_t tick = 0; tick < 5; ++tick) rig.Tick();
  Ai::Resources& ai = AiOf();
  {
    // The block ends this reference before the next tick; the loop below asks for the data again
    // after each tick.
    const Ai::AiStateData& data = ai.GetData();
    const int32_t ia = data.world->GetUnitIndexById(a->Id());
    ASSERT_GE(ia, 0);
    EXPECT_EQ(data.state->GetUnit(ia).Speed(), 3.0f * 0.001f);
    EXPECT_EQ(data.state->units[ia].slots.length, 2);
  }
  // a: slot 1 goes (its layout still names it), then slot 4 comes.
  struct Step {
    // A value of -1 in removed or added means that this part of the step is skipped.
    const char* name;
    int8_t removed;
    int8_t added;
    int32_t length;
  };
  // The steps build on each other. After the first, unit a has id 0 left but a layout of 0 and 1,
  // so the length stays 2. After the second it has ids 0 and 4, and index 4 needs a length of 5.
  const Step steps[] = {{"fewer ids than the layout", 1, -1, 2}, {"more ids than the layout", -1, 4, 5}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    if (step.removed >= 0) {
      ASSERT_TRUE(a->TrustedAbilitySet()->RemoveSlot(AbilitySlotType::Active, AbilitySlotId(step.removed), false));
    }
    if (step.added >= 0) {
      AbilitySlotId added(step.added);
      ASSERT_TRUE(a->TrustedAbilitySet()->SetSlotAbility(AiBattle::SHOT, AbilitySlotType::Active, added));
    }
    rig.Tick();
    const Ai::AiStateData& data = ai.GetData();
    const int32_t ia = data.world->GetUnitIndexById(a->Id());
    const int32_t ib = data.world->GetUnitIndexById(b->Id());
    ASSERT_GE(ia, 0);
    ASSERT_GE(ib, 0);
    // The ranges must lie end to end from index 0: each starts where the one before it stopped,
    // with no gap and no overlap. At the end next is the number of slot records in use, and the
    // array may be longer.
    int32_t next = 0;
    for (int32_t i = 0; i < data.world->GetUnitsCount(); ++i) {
      const Ai::ArrayRef range = data.state->units[i].slots;
      EXPECT_EQ(range.startIndex, next) << i;
      next = range.startIndex + range.length;
    }
    EXPECT_LE(next, data.state->unitsSlots.Length());
    EXPECT_EQ(data.state->units[ia].slots.length, step.length);
    EXPECT_EQ(data.state->units[ib].slots.length, 2);
    // The layout was fixed when a entered: slots 0 and 1.
    EXPECT_NE(data.world->GetUnit(ia).GetActiveSlot(AbilitySlotId(1)), nullptr);
    EXPECT_EQ(data.world->GetUnit(ia).GetActiveSlot(AbilitySlotId(4)), nullptr);
    // Slot 1 is gone from a but not from b. If the two ranges overlapped, one unit would read the
    // other's record and these checks would disagree.
    EXPECT_FALSE(data.state->GetUnit(ia).GetSlotState(AbilitySlotId(1)).activated);
    EXPECT_TRUE(data.state->GetUnit(ib).GetSlotState(AbilitySlotId(1)).activated);
    EXPECT_TRUE(data.state->GetUnit(ib).GetSlotState(AbilitySlotId(0)).activated);
  }
}

// Dead heroes and summons stay at health 0 (by type, then repository
// order); a dead minion leaves, and what named it maps to -1.
TEST_F(RealBots, DeadHeroesAndSummonsStayAndDeadMinionsLeave) {
  Testing::Trusted::TrustedWorldRig& rig = Rig({});
  IUnitImpl* summon = rig.SpawnUnit(EntityId(10), AiBattle::kLeft, SUMMON_DESC, Vector(0, 0));
  IUnitImpl* hero = rig.SpawnUnit(EntityId(11), AiBattle::kLeft, 7, Vector(1, 0));
  IUnitImpl* minion = rig.SpawnUnit(EntityId(12), AiBattle::kRight, 8, Vector(2, 0));
  IUnitImpl* other = rig.SpawnUnit(EntityId(13), AiBattle::kRight, 9, Vector(3, 0));
  ASSERT_TRUE(summon != nullptr && hero != nullptr && minion != nullptr && other != nullptr);
  rig.Tick();
  rig.Tick();
  Ai::Resources& ai = AiOf();
  // Reads the world anew on each call, so it can be used again after a tick.
  auto ids = [&] {
    std::vector<int32_t> list;
    const Ai::World& world = *ai.GetData().world;
    for (int32_t i = 0; i < world.GetUnitsCount(); ++i) list.push_back(world.GetUnit(i).id.SerializeTo());
    return list;
  };
  // The units were spawned as 10, 11, 12, 13, but the minions 12 and 13 come first, then the hero
  // 11 and then the summon 10.
  EXPECT_EQ(ids(), (std::vector<int32_t>{12, 13, 11, 10}));
  Ai::ListGrowable<EntityId> oldIds;
  // Keeps the order from before the deaths: old index 0 is 12, 1 is 13, 2 is 11 and 3 is 10.
  for (int32_t id : ids()) oldIds.Add(EntityId(id));
  const int32_t before = ai.GetData().state->time;
  for (IUnitImpl* unit : {summon, hero, minion}) unit->KillMe(false);
  rig.Tick();
  EXPECT_EQ(ids(), (std::vector<int32_t>{13, 11, 10}));
  const Ai::AiStateData& data = ai.GetData();
  // In the new order index 1 is the dead hero, 2 the dead summon and 0 the living minion 13.
  EXPECT_EQ(data.state->GetUnit(1).Helth(), 0);
  EXPECT_EQ(data.state->GetUnit(2).Helth(), 0);
  EXPECT_GT(data.state->GetUnit(0).Helth(), 0);
  // The mapping must come out the same for both time values. Old index 0 was the dead minion 12,
  // which gives -1; 13 moves from 1 to 0 and the summon from 3 to 2.
  for (const Ai::Actualizer& actualizer : {ai.GetActualizer(before, oldIds), ai.GetActualizer(7, oldIds)}) {
    EXPECT_EQ(actualizer.ActualizeIndex(0), -1);
    EXPECT_EQ(actualizer.ActualizeIndex(1), 0);
    EXPECT_EQ(actualizer.ActualizeIndex(3), 2);
  }
}

}  // namespace
