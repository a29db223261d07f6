#include "fuzz/bodies/ScenarioFuzz.h"

#include <exception>
#include <memory>
#include <vector>

#include "battle/trusted/events/EventManager.h"
#include "battle/trusted/scripts/PVEObjectFactory.h"
#include "core/storage/CStorageSerializer.h"
#include "core/storage/Xml.h"
#include "testing/trusted/TrustedWorldRig.h"

namespace Shared::Battle::Trusted::Fuzz {

namespace {

using Common::AbilitySlotId;
using Common::AbilitySlotType;
using Shared::Storage::StorageFolder;

// The script's side: triggers by id, the PvE queue, the debug sink.
class FuzzScenario final : public IScenarioManager, public IPVEScenarioManager, public IPVEDebug {
 public:
  ScenarioTrigger* Find(Shared::ID<ScenarioTrigger> id) {
    for (auto& trigger : Triggers) {
      if (trigger->ID() == id) return trigger.get();
    }
    return nullptr;
  }
  void ActivateTrigger(Shared::ID<ScenarioTrigger> id) override {
    if (ScenarioTrigger* t = Find(id)) t->Activate(*this);
  }
  void DeactivateTrigger(Shared::ID<ScenarioTrigger> id) override {
    if (ScenarioTrigger* t = Find(id)) t->Deactivate();
  }
  void RestartTrigger(Shared::ID<ScenarioTrigger> id) override {
    if (ScenarioTrigger* t = Find(id)) t->Restart(*this);
  }
  void CompleteTriggerAction(Shared::ID<ScenarioTrigger> id, int32_t actionId) override {
    if (ScenarioTrigger* t = Find(id)) t->CompleteAction(actionId);
  }
  bool CastAbility(AbilitySlotId, const Common::UniversalTarget&) override { return (++Casts % 2) == 0; }
  void SendPVEEvent(std::unique_ptr<PVEBattleScriptEvent> evt) override {
    if (evt != nullptr) ++Events;
  }
  // Holds of the actions that hold the world themselves; the freeze and
  // resume actions without a holder need not pair up.
  void FreezeWorld(const void* target, bool, bool) override { Holds += target != nullptr ? 1 : 0; }
  void ResumeWorld(const void* target, bool, bool) override { Holds -= target != nullptr ? 1 : 0; }
  void ChooseHero(int16_t) override {}
  void AddChange(PVEDebugTriggersInfo::Change change) override { Changes += change.Description.empty() ? 0 : 1; }

  std::vector<std::unique_ptr<ScenarioTrigger>> Triggers;
  int32_t Casts = 0;
  int32_t Events = 0;
  int32_t Holds = 0;
  int32_t Changes = 0;
};

}  // namespace

bool RunScenario(const uint8_t* data, size_t size) {
  StorageFolder root;
  try {
    Shared::Storage::XmlDocument doc;
    Shared::Storage::Xml::Parse(doc, data, size);
    if (!Shared::Storage::CStorageSerializer::loadFromXmlDocument(&doc, root)) return true;
  } catch (const std::exception&) {
    return true;  // malformed XML, values that do not parse
  }
  std::shared_ptr<StorageFolder> triggers = root.GetFolder("Triggers");
  StorageFolder& list = triggers != nullptr ? *triggers : root;

  Testing::Trusted::TrustedWorldRig rig;
  FuzzScenario scenario;
  using Testing::Trusted::UnitClassType;
  rig.Spawn(Common::EntityId(10), PlayerRole(2, 0), UnitClassType::Hero, {0, 0});
  rig.Spawn(Common::EntityId(20), PlayerRole(3, 0), UnitClassType::Minion, {1, 0});
  PVEObjectFactory& factory = rig.World->Factory().GetPVEObjectFactory();
  for (int32_t i = 0; i < list.Count() && i < 64; ++i) {
    auto* folder = dynamic_cast<StorageFolder*>(list.GetItem(i).get());
    if (folder == nullptr) continue;
    std::unique_ptr<ScenarioTrigger> trigger = factory.CreateTrigger(*rig.World, *folder);
    if (trigger == nullptr) continue;
    trigger->SetDebug(&scenario);
    trigger->OnComplete.Add([](ScenarioTrigger& done) { done.Deactivate(); });
    scenario.Triggers.push_back(std::move(trigger));
  }
  for (auto& trigger : scenario.Triggers) trigger->Activate(scenario);
  // The mission's quests count the triggers by their index in the list.
  std::vector<std::unique_ptr<PVEQuest>> quests;
  if (std::shared_ptr<StorageFolder> questList = root.GetFolder("Quests")) {
    for (int32_t i = 0; i < questList->Count() && i < 16; ++i) {
      auto* folder = dynamic_cast<StorageFolder*>(questList->GetItem(i).get());
      if (folder == nullptr) continue;
      quests.push_back(factory.CreateQuest(*folder, scenario.Triggers, *rig.World, &scenario));
      quests.back()->StartInit();
    }
  }
  int32_t tick = 0;
  rig.Script->OnTick = [&] {
    EventManager& bus = rig.World->EventManager();
    // Something for every kind to watch.
    switch (tick % 5) {
      case 0: bus.Rise(Events::ActiveHeroChangeEvent::Construct(Common::EntityId(10))); break;
      case 1: bus.Rise(Events::WpReachedEvent::Construct(Common::EntityId(20), tick % 3)); break;
      case 2:
        bus.Rise(Events::KillingEvent::ConstructFake(Common::EntityId(20), Common::EntityId(10), nullptr));
        break;
      case 3:
        bus.Rise(Events::ApplyStatusEvent::Construct(Common::EntityId(20), Common::EntityId(10), AbilitySlotType::Active,
                                                     AbilitySlotId(0), 1, nullptr));
        break;
      default: bus.Rise(Events::CreationEvent::Construct(Common::EntityId(20), Common::EntityId(10), 0)); break;
    }
    for (auto& trigger : scenario.Triggers) trigger->Tick(*rig.World);
  };
  rig.Script->OnPostTick = [&] {
    for (auto& trigger : scenario.Triggers) trigger->PostTick(*rig.World);
  };
  for (tick = 0; tick < 50 && !rig.World->IsFinished(); ++tick) {
    rig.Tick();
    // A developer forcing a trigger now and then.
    if (tick == 20 && !scenario.Triggers.empty()) scenario.Triggers.front()->ForceComplete(*rig.World);
    // And the win cheat completing the quests.
    if (tick == 30) {
      for (auto& quest : quests) quest->ForceDone();
    }
  }
  for (auto& trigger : scenario.Triggers) (void)trigger->GetDebugInfo();
  rig.Script->OnTick = nullptr;
  rig.Script->OnPostTick = nullptr;
  return scenario.Holds >= 0;
}

}  // namespace Shared::Battle::Trusted::Fuzz
