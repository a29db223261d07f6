/*
 * Turns the input, parsed as XML, into the triggers and quests of a map and runs them in a small
 * trusted world for up to 50 ticks. Before each script step one event is raised, and after each
 * tick the client's side answers through the channel that the script writes to. Input that does
 * not load counts as passed. Apart from crashes, the one thing checked is that the pause
 * controller's holder counts never end up negative.
 */
#include "fuzz/bodies/ScenarioFuzz.h"

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "battle/trusted/events/EventManager.h"
#include "battle/trusted/scripts/PVEBattleScript.h"
#include "battle/trusted/scripts/PVEExtTransport.h"
#include "core/storage/CStorageSerializer.h"
#include "core/storage/Xml.h"
#include "testing/trusted/TrustedWorldRig.h"

namespace Shared::Battle::Trusted::Fuzz {

namespace {

using Common::AbilitySlotId;
using Common::AbilitySlotType;
using Shared::Storage::StorageFolder;
using Commands = PVEBattleScriptCommands;

// The PvE script with something for every kind to watch raised on the bus
// before its own step.
class FuzzScript final : public PVEBattleScript {
 public:
  using PVEBattleScript::PVEBattleScript;
  // One event per tick, picked by the step modulo 5, so 50 ticks raise each kind ten times. The
  // waypoint number varies as well: steps 1, 6 and 11 give 1, 0 and 2. Without a world there is no
  // bus, and only the base step runs.
  void Tick() override {
    if (mServerWorld != nullptr) {
      EventManager& bus = mServerWorld->EventManager();
      switch (Step % 5) {
        case 0: bus.Rise(Events::ActiveHeroChangeEvent::Construct(Common::EntityId(10))); break;
        case 1: bus.Rise(Events::WpReachedEvent::Construct(Common::EntityId(20), Step % 3)); break;
        case 2:
          bus.Rise(Events::KillingEvent::ConstructFake(Common::EntityId(20), Common::EntityId(10), nullptr));
          break;
        case 3:
          bus.Rise(Events::ApplyStatusEvent::Construct(Common::EntityId(20), Common::EntityId(10),
                                                       AbilitySlotType::Active, AbilitySlotId(0), 1, nullptr));
          break;
        default: bus.Rise(Events::CreationEvent::Construct(Common::EntityId(20), Common::EntityId(10), 0)); break;
      }
    }
    PVEBattleScript::Tick();
  }
  // Not advanced here: the loop in RunScenario sets it before every tick.
  int32_t Step = 0;
};

// At most `limit` items of the folder, the same objects.
std::shared_ptr<StorageFolder> FirstItems(const StorageFolder& from, int32_t limit) {
  // A folder without a name gets an empty one. The items are shared with the source folder, so a
  // change to one shows in both.
  auto capped = std::make_shared<StorageFolder>(from.Name().value_or(std::string()));
  for (int32_t i = 0; i < from.Count() && i < limit; ++i) capped->AddItem(from.GetItem(i));
  return capped;
}

}  // namespace

bool RunScenario(const uint8_t* data, size_t size) {
  auto root = std::make_shared<StorageFolder>();
  try {
    Shared::Storage::XmlDocument doc;
    Shared::Storage::Xml::Parse(doc, data, size);
    if (!Shared::Storage::CStorageSerializer::loadFromXmlDocument(&doc, *root)) return true;
  } catch (const std::exception&) {
    return true;  // malformed XML, values that do not parse
  }
  std::shared_ptr<StorageFolder> triggers = root->GetFolder("Triggers");
  std::shared_ptr<StorageFolder> quests = root->GetFolder("Quests");
  // The mission as the map carries it: the triggers, and the quests that
  // count them by their index in the script's list.
  std::shared_ptr<StorageFolder> triggerList = FirstItems(triggers != nullptr ? *triggers : *root, 64);
  std::shared_ptr<StorageFolder> questList = quests != nullptr ? FirstItems(*quests, 16) : nullptr;

  // Declared before the rig, so it is still alive while the rig and the script using it are
  // destroyed.
  PVEExtTransportVoid channel;
  // Does not own the script; the factory below fills it in and hands ownership on, so it is valid
  // only as long as the rig.
  FuzzScript* script = nullptr;
  Testing::Trusted::RigOptions options;
  options.spawners = {};
  options.map = [&](Common::MapData& map) {
    map.mTriggersData = triggerList;
    map.mQuestsData = questList;
  };
  options.script = [&](const Common::BattleTopology& topology) {
    auto made = std::make_unique<FuzzScript>(topology, channel);
    script = made.get();
    return std::unique_ptr<BattleScript>(std::move(made));
  };
  // Building the rig must call the script factory, since the loop uses the script pointer without
  // a null check.
  Testing::Trusted::TrustedWorldRig rig(options);
  using Testing::Trusted::UnitClassType;
  // Ids 10 and 20 are the ones that FuzzScript::Tick names in its events, so they must change
  // together.
  rig.Spawn(Common::EntityId(10), PlayerRole(2, 0), UnitClassType::Hero, {0, 0});
  rig.Spawn(Common::EntityId(20), PlayerRole(3, 0), UnitClassType::Minion, {1, 0});
  for (int32_t tick = 0; tick < 50 && !rig.World->IsFinished(); ++tick) {
    script->Step = tick;
    rig.Tick();
    // The client answers what it was shown, switches the trigger report and
    // reports windows; a developer forces a trigger now and then.
    PVECommandList commands;
    for (const PVEBattleScriptEvent* evt : *channel.ExtractEvents(rig.World->TickEnd())) {
      if (const auto* dialog = dynamic_cast<const ShowDialog*>(evt)) {
        commands.push_back(std::make_unique<Commands::CloseDialog>(dialog->Dialog.ID));
      } else if (const auto* highlight = dynamic_cast<const HighlightHudElement*>(evt)) {
        commands.push_back(std::make_unique<Commands::StopHighlight>(highlight->ActionId));
      }
    }
    // Cycles through different arguments: tick 7 sends 3, false and 1.
    commands.push_back(std::make_unique<Commands::WindowState>(tick % 4, tick % 2 == 0, tick % 3));
    // Sent at ticks 5, 15, 25, 35 and 45, alternating between on and off, starting with on.
    if (tick % 10 == 5) commands.push_back(std::make_unique<Commands::SetSendDebugData>(tick % 20 == 5));
    // The list may be empty when the input held no usable trigger, and front() needs an element.
    if (tick == 20 && !script->Triggers().empty()) {
      commands.push_back(std::make_unique<Commands::ForceCompleteTrigger>(script->Triggers().front()->ID()));
    }
    commands.push_back(std::make_unique<Commands::CloseBattleHelpWindow>("help"));
    // The tick has already run, so the script can act on these commands in a later tick at the
    // earliest.
    channel.SendCommands(commands, rig.World->TickEnd());
    // And the win cheat completing the quests.
    if (tick == 30) (void)rig.World->CompleteAllQuests();
  }
  // Builds the debug report of every trigger in whatever state the run left it; only the building
  // matters, not the text.
  for (const auto& trigger : script->Triggers()) (void)trigger->GetDebugInfo();
  // A script without a pause controller passes.
  const PVEWorldPauseController* pause = script->WorldFreezer();
  return pause == nullptr || (pause->StrategyHolderCount() >= 0 && pause->TimerHolderCount() >= 0);
}

}  // namespace Shared::Battle::Trusted::Fuzz
