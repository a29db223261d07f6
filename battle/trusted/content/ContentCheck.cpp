/*
 * Checks a content folder through the provider and returns its faults as text lines.
 * ContentCheck::Run settles the checksum list first, then a ContentChecker walks the files in a
 * fixed order: the blobs, descriptions and templates fill the sets and lists that the later
 * mission, player and formula checks work from. A source that did not load leaves its flag false
 * or its pointer null, and lookups into it then pass, so one broken file does not raise a fault
 * for each reference to it. Lines are gathered silently and logged together at the end.
 */
#include "battle/trusted/content/ContentCheck.h"

#include <exception>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "battle/common/abilitydata/AbilityRecords.h"
#include "battle/common/abilitydata/AlgorithmDataConstructor.h"
#include "battle/common/abilitydata/ResourceFactory.h"
#include "battle/common/abilitydata/StaticDataTypes.h"
#include "battle/common/descriptions/AiTemplates.h"
#include "battle/common/descriptions/Descriptions.h"
#include "battle/common/descriptions/MapData.h"
#include "battle/common/descriptions/MissionsData.h"
#include "battle/common/descriptions/PlayerData.h"
#include "battle/trusted/algorithms/StaticDataFactory.h"
#include "battle/trusted/algorithms/UnitFormulas.h"
#include "battle/trusted/content/CaughtLog.h"
#include "battle/trusted/content/FolderResourcesProvider.h"
#include "core/bytes/ByteArray.h"
#include "formula/serialization/Serialization.h"
#include "log/Log.h"

namespace Shared::Battle::Trusted::Content {

using namespace Shared::Battle::Common;

namespace {

std::string ContentQuoted(const std::string& text) { return "'" + text + "'"; }

// The reason of a fault: `what`, with what the decoders logged behind it.
std::string ContentReason(const std::string& what, const CaughtLog& caught) {
  // With "does not load" and two caught lines, a and b, this gives "does not load (a; b)".
  const std::string logged = caught.Text();
  return logged.empty() ? what : what + " (" + logged + ")";
}

// The file name after the last "/".
std::string ContentShortName(const char* path) {
  const std::string text(path);
  const size_t slash = text.find_last_of('/');
  return slash == std::string::npos ? text : text.substr(slash + 1);
}

// One checker serves one run: its sets only grow, its flags are not cleared, and Run moves the
// errors out. It keeps a reference to the provider, which has to outlive it.
class ContentChecker {
 public:
  explicit ContentChecker(FolderResourcesProvider& provider) : mProvider(provider) {}

  std::vector<std::string> Run() {
    UnitType::EnsureRegistered();
    {
      // Missing blobs are reported below, file by file; the factories' own
      // set-up lines (the glyph abilities a content may lack) are not faults.
      CaughtLog quiet;
      // The blobs go into the factories first, since the record and formula checks build their
      // objects through those factories and not from the bytes they read themselves.
      mProvider.ReloadBlobs();
      StaticDataFactory::Instance();
      ResourceFactory::Instance();
    }
    // The order matters. Abilities must be known before descriptions are checked against them, and
    // descriptions and templates before missions and players; run earlier, those checks would find
    // nothing loaded and pass each reference unseen.
    CheckAlgorithms();
    CheckResources();
    CheckDescriptions();
    CheckTemplates();
    CheckMissions();
    CheckPlayers();
    CheckFormulas();
    return std::move(mErrors);
  }

 private:
  // Only stores the line. Some callers still hold a CaughtLog, so a line logged here would end in
  // that holder instead of the log; ContentCheck::Run logs them once the checker is done.
  void Fault(const std::string& file, const std::string& record, const std::string& reason) {
    mErrors.push_back(file + ": " + record + ": " + reason);
  }

  // Nullopt means the fault is already on the list, so callers just return.
  std::optional<std::vector<uint8_t>> Read(const char* file, const char* record) {
    LoadFault fault;
    std::optional<std::vector<uint8_t>> bytes = mProvider.ReadFile(file, fault);
    if (!bytes) Fault(file, record, fault.Reason);
    return bytes;
  }

  // --- the two blobs ---------------------------------------------------------------------

  void CheckAlgorithms() {
    // This pass decodes only the header and its id lists from its own copy of the bytes; whether
    // each record builds is then asked of the factory, which works on the installed blob.
    const char* file = ContentPaths::ALGORITHMS;
    std::optional<std::vector<uint8_t>> bytes = Read(file, "AlgorythmsDataDesc");
    if (!bytes) return;
    std::optional<std::vector<AlgorithmID>> records;
    {
      // Declared outside the try so the handler can still read what the decoder logged before it
      // threw.
      CaughtLog caught;
      try {
        AlgorythmDataConstructor data(Shared::ByteArray::AssumeControl(std::move(*bytes)));
        if (!data.IsInited()) {
          Fault(file, "AlgorythmsDataDesc", ContentReason("the header does not read", caught));
          return;
        }
        const AlgorythmsDataDesc& desc = data.Data();
        if (desc.Abilities) {
          for (const AbilityAlgorithmRecord& ability : *desc.Abilities) {
            mAlgorithmAbilities.insert(ability.Id);
            // Copies, since the data is disposed below and CheckFormulas reads these roots much
            // later.
            mAbilityRoots.push_back({ability.Id, ability.Name.value_or(""), ability.AlgId});
          }
        }
        records = desc.AllAlgorithmsData;
        data.Dispose();
      } catch (const std::exception& e) {
        Fault(file, "AlgorythmsDataDesc", ContentReason(e.what(), caught));
        return;
      }
    }
    // Set only once the whole header has been read. After an exception the sets may be half
    // filled, and with the flag still false no check relies on them.
    mAlgorithmsLoaded = true;
    if (!records) return;
    RecordFaults faults;
    for (const AlgorithmID& id : *records) {
      CaughtLog caught;
      if (StaticDataFactory::Instance().PeekSData<StaticData>(id) != nullptr) continue;
      const StaticDataType* row = StaticDataTypes::Instance().Find(id.TypeId());
      faults.Add("record " + id.ToString() + (row != nullptr ? " (" + *row->ClassName + ")" : std::string()),
                 ContentReason("does not load", caught));
    }
    faults.Report(*this, file);
  }

  // The records of one blob that fail: one line for the first, with the
  // count of the others (a damaged record area fails them all at once).
  struct RecordFaults {
    std::string First;
    std::string Reason;
    // -1 means no failure yet. Three failures leave 2: the first sets it to 0 and keeps its text,
    // the next two only count, and the report ends in "; 2 more records do not load".
    int32_t Others = -1;
    void Add(std::string record, std::string reason) {
      if (++Others == 0) First = std::move(record), Reason = std::move(reason);
    }
    void Report(ContentChecker& checker, const char* file) const {
      if (Others < 0) return;
      checker.Fault(file, First,
                    Others == 0 ? Reason : Reason + "; " + std::to_string(Others) + " more records do not load");
    }
  };

  void CheckResources() {
    const char* file = ContentPaths::RESOURCES;
    std::optional<std::vector<uint8_t>> bytes = Read(file, "ResourcesDataDesc");
    if (!bytes) return;
    std::optional<std::vector<ResourceID>> records;
    {
      CaughtLog caught;
      try {
        ResourceDataConstructor data(Shared::ByteArray::AssumeControl(std::move(*bytes)));
        if (!data.IsInited()) {
          Fault(file, "ResourcesDataDesc", ContentReason("the header does not read", caught));
          return;
        }
        const ResourcesDataDesc& desc = data.Data();
        if (desc.Abilities) {
          for (const AbilityResourceRecord& ability : *desc.Abilities) mResourceAbilities.insert(ability.Id);
        }
        records = desc.AllResources;
        data.Dispose();
      } catch (const std::exception& e) {
        Fault(file, "ResourcesDataDesc", ContentReason(e.what(), caught));
        return;
      }
    }
    mResourcesLoaded = true;
    if (!records) return;
    RecordFaults faults;
    for (const ResourceID& id : *records) {
      CaughtLog caught;
      if (ResourceFactory::Instance().Peek<ResourceData>(id) != nullptr) continue;
      faults.Add("resource " + id.ToString(), ContentReason("does not load", caught));
    }
    faults.Report(*this, file);
  }

  // --- descriptions and templates ------------------------------------------------------

  void CheckDescriptions() {
    const char* file = ContentPaths::HERO_DESCRIPTIONS;
    Loaded<Descriptions> loaded = mProvider.TryLoadUnitsDescriptions(file);
    if (loaded.Fault.Failed()) {
      Fault(file, "UnitDescriptionsContainer", loaded.Fault.Reason);
      return;
    }
    // From here a non-null mDescriptions stands for a loaded store. The provider hands back an
    // empty object on failure, which is why the fault is tested before this move.
    mDescriptions = std::move(loaded.Value);
    for (const auto& [id, description] : mDescriptions->UnitDescriptions()) {
      const AbilitySetData* abilities = description ? description->Abilities() : nullptr;
      // A unit with no ability set, like a null slot or item further down, is skipped and is not a
      // fault.
      if (abilities == nullptr) continue;
      for (size_t s = 0; s < abilities->Slots.size(); ++s) {
        const AbilitySlotData* slot = abilities->Slots[s].get();
        if (slot == nullptr) continue;
        for (size_t i = 0; i < slot->SlotItems.size(); ++i) {
          const AbilitySlotItemData* item = slot->SlotItems[i].get();
          // A negative id is an empty item.
          if (item == nullptr || item->AbilityId < 0) continue;
          // A blob that did not load counts as holding each ability, as its own fault is already
          // listed. With both loaded and ability 7 only among the algorithms, the reason reads
          // "ability 7 is not in " and the resources file's name.
          const bool inAlgorithms = !mAlgorithmsLoaded || mAlgorithmAbilities.count(item->AbilityId) != 0;
          const bool inResources = !mResourcesLoaded || mResourceAbilities.count(item->AbilityId) != 0;
          if (inAlgorithms && inResources) continue;
          std::string where = !inAlgorithms && !inResources ? "in neither " + ContentShortName(ContentPaths::ALGORITHMS) +
                                                                  " nor " + ContentShortName(ContentPaths::RESOURCES)
                              : !inAlgorithms ? "not in " + ContentShortName(ContentPaths::ALGORITHMS)
                                              : "not in " + ContentShortName(ContentPaths::RESOURCES);
          Fault(file,
                "unit " + std::to_string(id) + " " + ContentQuoted(description->Name()) + " slot " + std::to_string(s) +
                    " item " + std::to_string(i),
                "ability " + std::to_string(item->AbilityId) + " is " + where);
        }
      }
    }
  }

  void CheckTemplates() {
    Loaded<AiTemplateDescContainer> loaded = mProvider.TryLoadAiTemplatesData();
    if (loaded.Fault.Failed()) {
      Fault(ContentPaths::AI_TEMPLATES, "AiTemplateDescContainer", loaded.Fault.Reason);
      return;
    }
    mTemplatesLoaded = true;
    for (const auto& t : loaded.Value->data) {
      if (t) mTemplates.insert(t->templateId);
    }
  }

  // A unit description id of the loaded store; true when the store did not load.
  bool KnownUnit(int16_t id) const { return mDescriptions == nullptr || mDescriptions->FindUnitDescription(id) != nullptr; }
  std::string MissingUnit(int16_t id) const {
    return "unit description " + std::to_string(id) + " is not in " + ContentShortName(ContentPaths::HERO_DESCRIPTIONS);
  }

  // --- missions and maps ---------------------------------------------------------------------

  void CheckMissions() {
    const char* file = ContentPaths::MISSIONS;
    Loaded<MissionsData> loaded = mProvider.TryLoadMissionData();
    if (loaded.Fault.Failed()) {
      Fault(file, "MissionsDataContainer", loaded.Fault.Reason);
      return;
    }
    const auto* blocks = loaded.Value->DifficultiesList();
    if (blocks == nullptr) return;
    // Shared by all missions, so a map that several of them use is loaded and checked once. The
    // key is the path as spelled.
    std::set<std::string> mapsSeen;
    for (const auto& block : *blocks) {
      if (!block) continue;
      for (const auto& chapter : block->ChaptersInfoList) {
        if (!chapter) continue;
        for (const auto& mission : chapter->MissionsInfo) {
          if (mission) CheckMission(*mission, mapsSeen);
        }
      }
    }
  }

  // Hero faults are listed under the missions file, faults inside the map under the map's own
  // path. A bad path ends the check after the heroes have been looked at.
  void CheckMission(const MissionInfo& mission, std::set<std::string>& mapsSeen) {
    const char* file = ContentPaths::MISSIONS;
    const std::string record = "mission " + ContentQuoted(mission.Uid);
    for (const auto* list : {&mission.PredefinedAllyHeroesIds, &mission.PredefinedEnemyHeroesIds}) {
      for (int16_t id : *list) {
        if (!KnownUnit(id)) Fault(file, record, "predefined hero: " + MissingUnit(id));
      }
    }
    if (mission.PathToMapData.empty()) {
      Fault(file, record, "PathToMapData is empty");
      return;
    }
    std::string refused;
    // Asked before the map is marked as seen, so each mission with a refused path gets a line of
    // its own, while the faults of a shared map appear once.
    if (!mProvider.Resolve(mission.PathToMapData, refused)) {
      Fault(file, record, "PathToMapData: " + refused);
      return;
    }
    if (!mapsSeen.insert(mission.PathToMapData).second) return;
    Loaded<MapData> map = mProvider.TryLoadMapData(mission.PathToMapData);
    if (map.Fault.Failed()) {
      Fault(mission.PathToMapData, "MapData", map.Fault.Reason);
      return;
    }
    for (const auto& point : map.Value->SpawnPoints()) {
      if (!point) continue;
      for (size_t p = 0; p < point->Presets.size(); ++p) {
        const UnitPreset* preset = point->Presets[p].get();
        if (preset == nullptr) continue;
        const std::string where = "spawn point " + std::to_string(point->IDProp) + " " + ContentQuoted(point->Name()) +
                                  " preset " + std::to_string(p);
        // The unit and the template are judged apart, so one preset can give two lines.
        if (!KnownUnit(preset->UnitDescriptionID)) Fault(mission.PathToMapData, where, MissingUnit(preset->UnitDescriptionID));
        if (preset->StrategyType == StrategyType::TemplateStrategy && mTemplatesLoaded &&
            mTemplates.count(preset->StrategyTemplateId) == 0) {
          Fault(mission.PathToMapData, where,
                "template " + std::to_string(preset->StrategyTemplateId) + " is not in " +
                    ContentShortName(ContentPaths::AI_TEMPLATES));
        }
      }
    }
  }

  void CheckPlayers() {
    const char* file = ContentPaths::PLAYER_DATA_SET;
    Loaded<PlayerDataSet> loaded = mProvider.TryLoadPlayerDataSet();
    if (loaded.Fault.Failed()) {
      Fault(file, "PlayerDataSet", loaded.Fault.Reason);
      return;
    }
    for (const auto& [role, data] : loaded.Value->PlayerHeroes()) {
      if (!data) continue;
      const auto& heroes = data->Heroes();
      // h counts null heroes too, so the number in the line is the place in the stored list.
      for (size_t h = 0; h < heroes.size(); ++h) {
        if (heroes[h] && !KnownUnit(heroes[h]->HeroId())) {
          Fault(file, "player " + role.ToString() + " hero " + std::to_string(h), MissingUnit(heroes[h]->HeroId()));
        }
      }
    }
  }

  // --- stored formulas ------------------------------------------------------------------------

  void CheckFormulas() {
    if (!mAlgorithmsLoaded) return;
    for (const AbilityRoot& root : mAbilityRoots) {
      std::shared_ptr<const AbilitySData> ability;
      {
        // A root that does not load is the record's fault, reported above.
        CaughtLog quiet;
        ability = StaticDataFactory::Instance().GetSData<AbilitySData>(root.AlgId);
      }
      // An ability without a function list passes: it has no formula to load.
      if (!ability || !ability->Functions) continue;
      for (size_t f = 0; f < ability->Functions->size(); ++f) {
        const CompiledFunctionData* function = (*ability->Functions)[f].get();
        if (function == nullptr) continue;
        const std::string record = "ability " + std::to_string(root.Id) + " " + ContentQuoted(root.Name) + " function " +
                                   std::to_string(f) + " " + ContentQuoted(function->Name().value_or(""));
        // One holder per function, alive until the loop step ends: it takes the decoder's messages
        // about this formula, and the next function starts with none.
        CaughtLog caught;
        Shared::ByteArray* bytes = function->GetBytes();
        if (bytes == nullptr) {
          Fault(ContentPaths::ALGORITHMS, record, "has no stored formula");
          continue;
        }
        // Only whether the formula decodes is tested; the result is dropped and nothing is
        // evaluated.
        if (!Quill::Serialization::BaseFactory::Instance().ExprDeserialize(bytes)) {
          Fault(ContentPaths::ALGORITHMS, record, ContentReason("the stored formula does not load", caught));
        }
      }
    }
  }

  struct AbilityRoot {
    int32_t Id = 0;
    std::string Name;
    AlgorithmID AlgId;
  };

  FolderResourcesProvider& mProvider;
  std::vector<std::string> mErrors;
  // Each flag says that the file's header or container decoded, not that each record in it builds.
  // While one is false, a miss in the matching set is not counted as a fault.
  bool mAlgorithmsLoaded = false;
  bool mResourcesLoaded = false;
  bool mTemplatesLoaded = false;
  std::set<int32_t> mAlgorithmAbilities;
  std::set<int32_t> mResourceAbilities;
  std::vector<AbilityRoot> mAbilityRoots;
  std::set<int32_t> mTemplates;
  std::unique_ptr<Descriptions> mDescriptions;
};

}  // namespace

ContentCheckResult ContentCheck::Run(FolderResourcesProvider& provider) {
  ContentCheckResult result;
  const std::string list = provider.ChecksumListFault();
  // A faulty list stops the check only where checksums are required, as ReadFile then refuses
  // whatever is not listed and each file would repeat the same cause. Where they are optional,
  // files still read without it and the check goes on.
  if (!list.empty() && provider.ChecksumsRequired()) {
    // No file reads without the list: one line says why.
    result.Errors.push_back(std::string(ContentPaths::CHECKSUMS) + ": " + list);
    for (const std::string& line : result.Errors) Log::e("{0}", line);
    return result;
  }
  result.Errors = ContentChecker(provider).Run();
  // A checksum list that does not read: one line, whatever the files hold.
  if (!list.empty()) result.Errors.insert(result.Errors.begin(), std::string(ContentPaths::CHECKSUMS) + ": " + list);
  // Logged here, after the checker and its holders are gone, in the order of the result: the
  // list's fault first, then the files in the order checked.
  for (const std::string& line : result.Errors) Log::e("{0}", line);
  return result;
}

}  // namespace Shared::Battle::Trusted::Content
