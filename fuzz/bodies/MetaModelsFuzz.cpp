/*
 * Reads the same bytes as many different models and checks two things about whatever reads: that
 * its written form is stable, and that items resolve against a description database into fields
 * that agree with each other. RunMetaModelsPush takes the item update and the co-op models,
 * RunMetaModelsSlice one range of the factory's sorted models, and RunMetaModels runs the push and
 * all slices. Refused input counts as success, and a false from these entry points has already
 * been reported by Fail. The factory, the sorted model list and the empty database are function
 * statics, built once and kept for later inputs.
 */
#include "fuzz/bodies/MetaModelsFuzz.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <vector>

#include <algorithm>

#include "meta/buildings/CraftDescriptions.h"
#include "meta/buildings/ContainerDescriptions.h"
#include "meta/buildings/HeroTaskDescriptions.h"
#include "meta/buildings/MineDescriptions.h"
#include "meta/buildings/RewardedVideoDescriptions.h"
#include "meta/buildings/ShopDescriptions.h"
#include "meta/database/ItemsDescriptions.h"
#include "meta/events/CoopEventDescriptions.h"
#include "meta/events/HalloweenEventDescriptions.h"
#include "meta/missions/DailyMissionDescriptions.h"
#include "meta/missions/TowerMissionDescriptions.h"
#include "meta/models/ArenaModels.h"
#include "meta/models/ContainerModels.h"
#include "meta/models/CoopModels.h"
#include "meta/models/CraftModels.h"
#include "meta/models/DailyMissionModels.h"
#include "meta/models/HalloweenModels.h"
#include "meta/models/HeroTaskModels.h"
#include "meta/models/ItemUpdates.h"
#include "meta/models/MineModels.h"
#include "meta/models/QuestModels.h"
#include "meta/models/RewardedVideoModels.h"
#include "meta/models/ShopModels.h"
#include "meta/models/StoryTowerModels.h"
#include "meta/models/MetaModelNames.h"
#include "meta/models/MetaYalProtocolVersion.h"
#include "serializer/binary/DataReader.h"
#include "serializer/binary/DataWriter.h"
#include "testing/meta/MetaKinds.h"

namespace Meta::Common::Fuzz {

namespace {

using Bytes = std::vector<uint8_t>;

// Built on first use, since the readers and writers here all need it. The names are registered
// inside the same initialiser, so that happens once too, ahead of the factory.
Serializer::IDataStructFactory& MetaFactory() {
  static const std::unique_ptr<Serializer::RegularModelFactory> factory = [] {
    RegisterMetaModelNames();
    return Network::Core::MetaYalProtocolVersion::CreateModelFactory();
  }();
  return *factory;
}

const std::vector<Serializer::TypeHandle>& Models() {
  static const std::vector<Serializer::TypeHandle> models = Network::Core::MetaYalProtocolVersion::SortedFactoryTypes();
  return models;
}

bool Fail(const char* what) {
  std::fprintf(stderr, "meta_models: %s\n", what);
  return false;
}

// False covers both ways a read can be refused, a false from Serialize and a thrown
// std::exception; callers do not look at the model after that. Bytes left over behind the model
// are not an error here, which lets one input be tried as many types.
bool ReadInto(Serializer::IDataStruct& model, const uint8_t* data, size_t size) {
  Serializer::DataReader reader(MetaFactory(), nullptr);
  reader.Reader.Reset(data, int32_t(size), 0, int32_t(size));
  try {
    return model.Serialize(reader);
  } catch (const std::exception&) {
    return false;
  }
}

// One writer serves every model of an input: making one costs more than
// writing most models.
Bytes Write(Serializer::DataWriter& writer, Serializer::IDataStruct& model, bool& ok) {
  // The writer is shared, so without the reset the previous model's bytes would still be in it.
  writer.Reset();
  ok = model.Serialize(writer);
  return writer.ToArray();
}

// A model read from the input writes bytes that read into an equal model.
bool RoundTrips(Serializer::DataWriter& writer, const Serializer::TypeHandle& type, const uint8_t* data, size_t size) {
  std::unique_ptr<Serializer::IDataStruct> model = type.Construct();
  // There is nothing to check for a type that constructs nothing or refuses the bytes.
  if (!model) return true;
  if (!ReadInto(*model, data, size)) return true;
  bool ok = false;
  const Bytes written = Write(writer, *model, ok);
  if (!ok) return Fail("a model read does not write");
  std::unique_ptr<Serializer::IDataStruct> again = type.Construct();
  if (!ReadInto(*again, written.data(), written.size())) return Fail("a model written back does not read");
  // The two written forms are compared with each other, not with the input, because the input may
  // spell a value loosely. If a bool byte of 7 is written back as 1, that differs from the input
  // and is fine, but the 1 must read and write as 1 again.
  const Bytes twice = Write(writer, *again, ok);
  if (!ok || twice != written) return Fail("a model written back reads differently");
  return true;
}

// With three slots the SlotIndex values must be 0, 1, 2 in that order; a null slot fails, an empty
// list passes.
template <class Slots>
bool SlotsCountUp(const Slots& slots) {
  for (size_t i = 0; i < slots.size(); ++i) {
    if (!slots[i] || size_t(slots[i]->SlotIndex) != i) return false;
  }
  return true;
}

// The buildings with state of their own and the kinds of the same themes:
// typed references are the item's own description, a current stage is the
// one its StageId names, the mine's figures those of its grade step, a
// task's description the one of its tag.
template <class Stage>
bool StageNamedBy(const Stage* stage, int16_t stageId) {
  return stage == nullptr || stage->Id == stageId;
}

bool BuildingStateResolvedConsistently(const Shared::ArvMeta::Items::Item& item) {
  namespace Common = Shared::Meta::Common;
  using Shared::ArvMeta::Items::ContainersBuildingItem;
  using Shared::ArvMeta::Items::HeroTaskBuildingClient;
  using Shared::ArvMeta::Items::SteppedContainerClientItem;
  // Each typed reference is compared with this pointer, so it must be the very same object and not
  // merely one with the same id.
  const Shared::CommonData::ItemBaseDescription* own = item.itemDescription;
  if (const auto* mine = dynamic_cast<const Shared::ArvMeta::Mine::MineBuildingClient*>(&item)) {
    if (mine->mineBuildingItemDescription == nullptr || own != mine->mineBuildingItemDescription) {
      return Fail("the mine names another description");
    }
    const auto& grades = mine->mineBuildingItemDescription->MineBuildingGrades;
    // The grade is checked before it indexes the table: with 5 grades, 0 to 4 pass, while -1 and 5
    // fail here instead of reading outside the vector.
    if (mine->Grade() < 0 || size_t(mine->Grade()) >= grades.size() || !grades[size_t(mine->Grade())]) {
      return Fail("a mine resolved past its grade table");
    }
    const auto& step = *grades[size_t(mine->Grade())];
    if (mine->currentResourceLimit != step.ResourceLimit || mine->currentResourcePackTickSeconds != step.ResourcePackTickSeconds) {
      return Fail("the mine's cap or tick is not its grade's");
    }
    // The last pack time must exist exactly when there is both a next pack time and a non-zero
    // tick. With a next time and a tick of 0 it must be absent, and with a tick of 60 but no next
    // time it must be absent too.
    if (mine->lastPackGenerateTime.has_value() != (mine->NextPackGenerateTime && step.ResourcePackTickSeconds != 0)) {
      return Fail("the mine's last pack time without a next pack and a tick");
    }
  }
  if (const auto* shop = dynamic_cast<const Common::Shop::ShopBuildingClient*>(&item)) {
    if (shop->ShopBuildingItemDescription == nullptr || own != shop->ShopBuildingItemDescription ||
        !StageNamedBy(shop->CurrentStageDescription, shop->StageId())) {
      return Fail("the shop names another description or stage");
    }
  }
  if (const auto* craft = dynamic_cast<const Common::CraftBuildingClientItem*>(&item)) {
    if (craft->craftBuildingItemDescription == nullptr || own != craft->craftBuildingItemDescription ||
        !StageNamedBy(craft->currentStage, craft->StageId())) {
      return Fail("the craft building names another description or stage");
    }
  }
  if (const auto* containers = dynamic_cast<const ContainersBuildingItem*>(&item)) {
    if (containers->containersBuildingItemDescription == nullptr || own != containers->containersBuildingItemDescription ||
        !StageNamedBy(containers->currentStage, containers->StageId())) {
      return Fail("the containers building names another description or stage");
    }
  }
  if (const auto* tasks = dynamic_cast<const HeroTaskBuildingClient*>(&item)) {
    if (tasks->heroTaskBuildingItemDescription == nullptr || own != tasks->heroTaskBuildingItemDescription ||
        !StageNamedBy(tasks->currentStageDescription, tasks->StageId())) {
      return Fail("the hero-task building names another description or stage");
    }
    for (const auto& task : tasks->PlayerHeroTasksClient) {
      if (task && task->heroTaskDescription && task->heroTaskDescription->Tag != task->Tag) {
        return Fail("a hero task names the description of another tag");
      }
    }
  }
  // The plain kinds take their typed description only when it is theirs.
  auto typedOrNone = [own](const auto* typed) { return typed == nullptr || own == typed; };
  // Null passes for these kinds, where it fails for the buildings above.
  if (const auto* stepped = dynamic_cast<const SteppedContainerClientItem*>(&item)) {
    if (!typedOrNone(stepped->steppedContainerItemDescription)) return Fail("a stepped container names another description");
  }
  if (const auto* video = dynamic_cast<const Shared::ArvMeta::RewardedVideo::RewardedVideoClientItem*>(&item)) {
    if (!typedOrNone(video->rewardedVideoItemDescription)) return Fail("the rewarded video item names another description");
  }
  if (const auto* coop = dynamic_cast<const Common::CoopGameEventClientItem*>(&item)) {
    if (!typedOrNone(coop->coopGameEventDescription)) return Fail("the co-op event names another description");
  }
  if (const auto* halloween = dynamic_cast<const Common::HalloweenGameEventClientItem*>(&item)) {
    if (!typedOrNone(halloween->halloweenGameEventDescription)) return Fail("the Halloween event names another description");
  }
  return true;
}

// What a kind's OnUpdate derives, checked against the item's own fields:
// sorted lists, references that match the ids they were found by, slots
// numbered from 0.
bool ResolvedConsistently(const Shared::ArvMeta::Items::Item& item) {
  // This check comes first because BuildingStateResolvedConsistently, called at the end, compares
  // typed references with itemDescription and relies on it being set.
  if (item.itemDescription == nullptr || item.itemDescription->Id != item.DescId) {
    return Fail("a resolved item names another description");
  }
  using Shared::ArvMeta::DailyMissions::DailyMissionBuildingClient;
  if (const auto* daily = dynamic_cast<const DailyMissionBuildingClient*>(&item)) {
    const auto& chains = *daily->MissionsChains();
    if (!std::is_sorted(chains.begin(), chains.end(), DailyMissionBuildingClient::MissionsChainsComparer::Instance)) {
      return Fail("daily chains out of order");
    }
    for (const auto& chain : chains) {
      if (chain && chain->dailyMissionChainDescription && chain->dailyMissionChainDescription->Id != chain->ChainDescId()) {
        return Fail("a daily chain names another description");
      }
    }
  }
  using Shared::ArvMeta::AsyncPvpArena::AsyncPvpArenaBuildingClient;
  if (const auto* arena = dynamic_cast<const AsyncPvpArenaBuildingClient*>(&item)) {
    if (arena->Enemies &&
        !std::is_sorted(arena->Enemies->begin(), arena->Enemies->end(), AsyncPvpArenaBuildingClient::EnemiesComparer::Instance)) {
      return Fail("arena enemies out of order");
    }
    // A league that was found must be the one LeagueId names and must come with a next league;
    // having no current league at all is accepted.
    if (arena->currentLeagueDescription &&
        (arena->currentLeagueDescription->LeagueId != arena->LeagueId || arena->nextLeagueDescription == nullptr)) {
      return Fail("the arena names another league");
    }
    if (!SlotsCountUp(arena->slots)) return Fail("arena slots misnumbered");
  }
  if (const auto* tower = dynamic_cast<const Shared::Meta::Common::TowerMissionsBuildingClientItem*>(&item)) {
    const auto missions = tower->towerBuildingItemDescription->Missions();
    // The id is an index into the description's missions, so its range is checked before
    // currentMission is compared with that entry. With 3 missions, 0 to 2 are valid.
    if (tower->MissionId < 0 || size_t(tower->MissionId) >= missions.size() ||
        tower->currentMission != missions[size_t(tower->MissionId)]) {
      return Fail("the tower's current mission is not its MissionId");
    }
    if (!SlotsCountUp(tower->slots)) return Fail("tower slots misnumbered");
  }
  if (const auto* list = dynamic_cast<const Meta::Common::Yal::Quests::QuestsListItemClient*>(&item)) {
    for (const auto& quest : list->Quests) {
      // Each quest points back to the list that holds it, so a list whose quests were moved
      // without being linked again would fail here.
      if (quest.questsListItem != list || (quest.description && quest.description->Id != quest.DescId)) {
        return Fail("a quest names another description");
      }
    }
  }
  return BuildingStateResolvedConsistently(item);
}

// Against the kinds' database an item resolves or raises the named failure
// having changed nothing; one that resolved resolves again the same way.
bool ResolvesOrRefuses(Shared::ArvMeta::Items::Item& item) {
  const Shared::CommonData::Yal::ItemsDescriptions& kinds = MetaTesting::KindsDatabase();
  if (!kinds.LoadError().empty()) return Fail("the kinds' database does not load");
  // The second pass runs OnUpdate on an item that is already resolved: it must neither be refused
  // nor lose the agreement the first pass reached. Only ItemUpdateException counts as a refusal;
  // any other exception leaves the function.
  for (int pass = 0; pass < 2; ++pass) {
    try {
      item.OnUpdate(kinds);
    } catch (const Shared::ArvMeta::Items::ItemUpdateException&) {
      if (pass == 1) return Fail("an item resolved once is refused the second time");
      // Only the first pass gets here, when the item has never resolved, so a description found
      // now would have been set by a refused call.
      if (item.itemDescription != nullptr) return Fail("a refused item took a description");
      return true;
    }
    if (!ResolvedConsistently(item)) return false;
  }
  return true;
}

}  // namespace

bool RunMetaModelsPush(const uint8_t* data, size_t size) {
  static const Shared::CommonData::Yal::ItemsDescriptions emptyDatabase;
  // The push, and its items against a database that knows none of them
  // (each raises the layer's named failure) and against one that knows one
  // description of every kind (each resolves consistently or is refused).
  Shared::ArvMeta::Items::ItemsUpdate update;
  // An unreadable push skips the item checks but not the round trips below, as the same bytes may
  // still read as another model.
  if (ReadInto(update, data, size)) {
    for (auto& entry : update.Items) {
      if (!entry || !entry->Item) continue;
      try {
        // Runs ahead of the kinds' database, so that the item is still unresolved when
        // ResolvesOrRefuses checks that a refusal left no description.
        entry->Item->OnUpdate(emptyDatabase);
        return Fail("an item resolved against an empty database");
      } catch (const Shared::ArvMeta::Items::ItemUpdateException&) {
      }
      if (!ResolvesOrRefuses(*entry->Item)) return false;
      (void)entry->Item->ToString();
    }
  }
  Serializer::DataWriter writer(MetaFactory());
  // OnUpdate has worked on the items above, so the round trip starts again from the bytes with a
  // fresh model.
  if (!RoundTrips(writer, Serializer::TypeHandle::Of<Shared::ArvMeta::Items::ItemsUpdate>(), data, size)) return false;
  // The co-op battle's own models, which the battle servers' global factory
  // carries rather than the meta table.
  for (const Serializer::TypeHandle& type :
       {Serializer::TypeHandle::Of<Shared::Meta::Common::CoopBattlePlayerParams>(),
        Serializer::TypeHandle::Of<Shared::Meta::Common::CoopBattlePlayerParams::Response>(),
        Serializer::TypeHandle::Of<Shared::Meta::Common::CoopBattleStartMission>()}) {
    if (!RoundTrips(writer, type, data, size)) return false;
  }
  return true;
}

bool RunMetaModelsSlice(const uint8_t* data, size_t size, int32_t slice) {
  const std::vector<Serializer::TypeHandle>& models = Models();
  // Checked before the arithmetic, since a negative slice cast to size_t would become a huge
  // index.
  if (slice < 0 || slice >= META_MODEL_SLICES) return Fail("no such slice of the models");
  // Slice k holds the factory's sorted models [k * n / K, (k + 1) * n / K).
  const size_t n = models.size();
  // Multiplying before dividing spreads the remainder: for 20 models and 8 slices, slice 0 is [0,
  // 2), slice 1 is [2, 5) and slice 7 is [17, 20). The end of one slice is the start of the next,
  // so no model is skipped or run twice. With fewer models than slices, some slices are empty and
  // pass.
  const size_t first = size_t(slice) * n / size_t(META_MODEL_SLICES);
  const size_t last = size_t(slice + 1) * n / size_t(META_MODEL_SLICES);
  Serializer::DataWriter writer(MetaFactory());
  for (size_t i = first; i < last; ++i) {
    if (!RoundTrips(writer, models[i], data, size)) return false;
  }
  return true;
}

bool RunMetaModels(const uint8_t* data, size_t size) {
  if (!RunMetaModelsPush(data, size)) return false;
  for (int32_t slice = 0; slice < META_MODEL_SLICES; ++slice) {
    if (!RunMetaModelsSlice(data, size, slice)) return false;
  }
  return true;
}

}  // namespace Meta::Common::Fuzz
