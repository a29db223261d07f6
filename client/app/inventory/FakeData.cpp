// The offline sample inventory: a fixed sample built from the loaded item
// descriptions (the first heroes, the weapons and equipment, four runes of
// each kind, one building per building description, currencies, an account
// and an offer), applied as one batch of update entries as a server update
// would be. FakeIds count from 1 in the order of creation.
//
// Description data that breaks what the sample needs (a missing parameter
// table set, a rune without level 1 at grade 1, a containers stage with
// fewer than four packs) leaves that item out with an error naming the
// description; the rest of the sample is built.

#include "client/app/core/CoreLoopData.h"
#include "client/app/inventory/PlayerInventory.h"
#include "core/time/UnixTime.h"
#include "log/Log.h"
#include "meta/buildings/ContainerDescriptions.h"
#include "meta/buildings/CraftDescriptions.h"
#include "meta/buildings/HeroTaskDescriptions.h"
#include "meta/buildings/MineDescriptions.h"
#include "meta/buildings/ShopDescriptions.h"
#include "meta/database/ItemsConstants.h"
#include "meta/items/RuneDescriptions.h"
#include "meta/missions/AggregatorMissionDescriptions.h"
#include "meta/missions/AsyncPvpArenaDescriptions.h"
#include "meta/missions/DailyMissionDescriptions.h"
#include "meta/models/DailyMissionModels.h"
#include "meta/missions/StoryMissionDescriptions.h"
#include "meta/missions/TowerMissionDescriptions.h"

namespace ArvMeta {

namespace {

namespace Yal = Shared::CommonData::Yal;
using FakeIds = Yal::ItemsConstants::ItemDescriptionId;

// Gathers the sample in mItems while Build runs its steps. An item takes its id from Next() as it
// is created, so the order of the steps and of the description tables decides which id each item
// gets. An item that is left out is rejected before Next() is called, so it leaves no gap in the
// numbering. A builder serves one Build: the call moves the list out but resets neither the id
// counter nor ShopIds.
class SampleBuilder {
 public:
  // Keeps a reference, not a copy, so the descriptions must outlive the builder.
  explicit SampleBuilder(const Yal::ItemsDescriptions& db) : mDb(db) {}

  // The references the table sets are the inventory's own placement, but
  // for the arena shop, which is each shop in turn (ShopIds, in order).
  std::vector<std::unique_ptr<Item>> Build() {
    // No step reads what an earlier one added, yet moving one renumbers the items after it. With
    // three heroes added, for example, they hold ids 1 to 3 and the first weapon gets 4.
    Heroes();
    Weapons();
    Equipment();
    Runes();
    Buildings();
    Fixed();
    // The explicit move is required: a member is not moved on return by itself, and a vector of
    // unique_ptr cannot be copied.
    return std::move(mItems);
  }

  // Filled by Buildings() in creation order, so it is complete only once Build has returned. It
  // holds ids rather than pointers because the items themselves are handed on to the caller.
  std::vector<ItemID> ShopIds;

 private:
  ItemID Next() { return ItemID::DeserializeFrom(mNextId++); }

  // Takes ownership and returns a reference to the item, so callers can go on filling it after it
  // is in the list. The reference stays good when mItems grows, because the vector moves only the
  // owning pointers and not the items they point to.
  template <class T>
  T& Add(std::unique_ptr<T> item) {
    T& ref = *item;
    mItems.push_back(std::move(item));
    return ref;
  }

  // Adds at most three heroes, each at level 1. Null entries are skipped before the limit is
  // tested, so they do not use up one of the three places.
  void Heroes() {
    int32_t index = 0;
    for (const auto& [id, hero] : mDb.Heroes) {
      if (hero == nullptr) continue;
      if (index == 3) break;
      // Grades are indexed from 0, so the top grade is the size less one: five grades give grade
      // 4. Only the first hero gets it; the others begin at their own start grade.
      const int32_t maxGrade = int32_t(hero->Grades().size()) - 1;
      const int16_t grade = index == 0 ? int16_t(maxGrade) : hero->StartGrade();
      Add(std::make_unique<Inventory::HeroItem>(Next(), hero->Id, hero->HeroDescId, int16_t(1), grade,
                                                std::vector<ItemID>{}, std::nullopt, 0, std::nullopt));
      ++index;
    }
  }

  // Looks through every hero of the database, not just the three in the sample, so the default
  // weapon of a hero who was not added counts too. This is a full scan for each weapon asked
  // about.
  bool IsSomeDefaultWeapon(int16_t weaponId) const {
    for (const auto& [id, hero] : mDb.Heroes) {
      if (hero != nullptr && hero->DefaultWeaponItemDescriptionId == weaponId) return true;
    }
    return false;
  }

  // One zero per table of the levels' table set; false (logged) when the
  // description names no set.
  bool ZeroIndexes(const Yal::EquipmentItemDescription& description, std::vector<int32_t>& indexes) const {
    // A missing id and a null entry are treated alike: both are logged and return false, with
    // indexes left as it was.
    const Yal::RpgParamTableSetDescription* set = nullptr;
    if (!mDb.RpgParamTableSetDescriptions.TryGetValue(description.LevelsRpgParamTableDescId, set) || set == nullptr) {
      Shared::Log::e("PlayerInventory.CreateFakeData() {0}: no parameter table set {1}, item left out",
                     description.Name().value_or(std::to_string(description.Id)), description.LevelsRpgParamTableDescId);
      return false;
    }
    // The length has to follow the table set, since each position picks a row variant for one
    // table. A set of three tables gives {0, 0, 0}.
    indexes.assign(set->rpgParamTables.size(), 0);
    return true;
  }

  // Shared by weapons and other equipment. T needs the common constructor used here and the
  // LevelRpgParamInfoIndexes field. The item starts at level 1, with ItemID::Invalid for the id
  // passed after its grade.
  template <class T>
  void AddEquipment(const Yal::EquipmentItemDescription& description, int16_t grade) {
    std::vector<int32_t> indexes;
    // Checked before Next() is called, so a description without a table set consumes no id.
    if (!ZeroIndexes(description, indexes)) return;
    auto item = std::make_unique<T>(Next(), description.Id, int16_t(1), grade, ItemID::Invalid, std::nullopt, 0);
    item->LevelRpgParamInfoIndexes = std::move(indexes);
    Add(std::move(item));
  }

  void Weapons() {
    for (const auto& [id, weapon] : mDb.Weapons) {
      // Weapons that serve as some hero's default are left out here, and no other step adds them.
      if (weapon == nullptr || IsSomeDefaultWeapon(weapon->Id)) continue;
      AddEquipment<Inventory::WeaponItem>(*weapon, 1);
    }
  }

  void Equipment() {
    for (const auto& [id, equipment] : mDb.Equipments) {
      // The table can hold entries of other item types; only those whose type is exactly
      // EquipmentId become items here.
      if (equipment == nullptr || equipment->ItemDescType() != Shared::CommonData::ItemType::EquipmentId) continue;
      AddEquipment<Inventory::DefaultEquipmentItemClient>(*equipment, equipment->StartGrade());
    }
  }

  // Makes four runes per description, all at grade 1, or none when the level data is incomplete.
  void Runes() {
    for (const auto& [id, rune] : mDb.Runes) {
      if (rune == nullptr) continue;
      // The builder's own database, not the data root's: the offline
      // servers build a player's sample without one.
      const Yal::RuneGradeDescription* grade = rune->GetGrade(1);
      const Yal::RuneLevelsDescription* levels = nullptr;
      // The null test on grade must come first, because the lookup reads grade->Levels. Any
      // failure ends with levels null, which the next step tests for.
      if (grade == nullptr || !mDb.RuneLevels.TryGetValue(grade->Levels, levels) || levels == nullptr) levels = nullptr;
      // Levels is indexed by the level number itself, so reading level 1 needs at least two
      // entries. A non-null result also proves that levels is non-null, which the MaxLevel() call
      // below relies on.
      const Yal::RuneLevelsDescription::RuneLevelDescription* level =
          levels != nullptr && levels->Levels.size() > 1 ? levels->Levels[1].get() : nullptr;
      if (level == nullptr) {
        Shared::Log::e("PlayerInventory.CreateFakeData() {0}: no level 1 at grade 1, runes left out",
                       rune->Name().value_or(std::to_string(rune->Id)));
        continue;
      }
      // Half of level 1's feeding experience, rounded down: 25 gives 12. All four runes carry this
      // same amount, including those at the highest level.
      const int32_t experience = level->FeedingExperienceCount / 2;
      const int32_t max = levels->MaxLevel();
      // One low, one middle and two identical top runes: with a maximum of 15 the levels are 1, 7,
      // 15 and 15.
      for (int32_t runeLevel : {1, max / 2, max, max}) {
        Add(std::make_unique<Inventory::RuneClientItem>(Next(), rune->Id, int16_t(runeLevel), int16_t(1), experience,
                                                       std::vector<int32_t>{}, std::nullopt));
      }
    }
  }

  // For building types that are default-constructed and then filled in. It sets the id, the
  // description id and grade 1; whatever else the type needs is set by the caller through the
  // returned reference.
  template <class T>
  T& AddBuilding(const Yal::BuildingItemDescription& description) {
    auto item = std::make_unique<T>();
    item->ItemId = Next();
    item->DescId = description.Id;
    item->SetGrade(1);
    return Add(std::move(item));
  }

  // The goods of the start stage as a first roll gives them: each slot's
  // first candidate with its full count, the next roll due after the
  // stage's period, the first forced roll's price (an empty shop shows only
  // a blank box).
  void ShopGoods(const Yal::ShopBuildingItemDescription& description, Inventory::ShopBuildingClient& shop) {
    const Yal::ShopBuildingStageDescription* stage = nullptr;
    // TypedStages may hold nulls. There is no early exit, so if two stages shared the start id the
    // later one would be used.
    for (const Yal::ShopBuildingStageDescription* s : description.TypedStages()) {
      if (s != nullptr && s->Id == description.StartStageId()) stage = s;
    }
    // Without a start stage the shop is still part of the sample, but has no stage, goods, reroll
    // time or price set here.
    if (stage == nullptr) return;
    shop.SetStageId(stage->Id);
    for (const auto& slot : stage->Slots) {
      if (slot == nullptr) continue;
      const Yal::ShopBuildingStageDescription::SlotDescription::SlotItemDescription* pick = nullptr;
      for (const auto& candidate : slot->Items) {
        // Keeps the first candidate that has drop items; the test on pick stops later ones from
        // replacing it.
        if (candidate != nullptr && candidate->DropItems != nullptr && pick == nullptr) pick = candidate.get();
      }
      // A slot with no usable candidate gets no entry, so shop.Slots can be shorter than the
      // stage's list. Match entries by SlotDescId and not by position.
      if (pick == nullptr) continue;
      auto goods = std::make_unique<Shared::Meta::Common::Shop::ShopBuildingSlotClient>();
      goods->SlotDescId = slot->Id;
      goods->SlotItemId = pick->Id;
      // A count of 0 sells without limit.
      goods->RemainingCount = pick->Count > 0 ? pick->Count : INT32_MAX;
      goods->DropItems = std::make_unique<Yal::GeneratedDropItems>();
      // The inner list is optional and has to be created before the loop pushes into it.
      goods->DropItems->DropItems.emplace();
      for (const auto& drop : pick->DropItems->Items) {
        // Each drop is built anew because the goods own their entries, while the description keeps
        // its own.
        if (drop != nullptr) goods->DropItems->DropItems->push_back(std::make_unique<Yal::DropItem>(drop->ItemDescId, drop->Count));
      }
      shop.Slots.push_back(std::move(goods));
    }
    // A stage without a period leaves NextRerollTime untouched. The minutes are widened to 64 bits
    // before being turned into seconds: 1440 minutes add 86400.
    if (stage->GenerateMinutes > 0) {
      shop.NextRerollTime = int32_t(Shared::UnixTime::DateTimeToUnixTime(Shared::DateTime::UtcNow()) +
                                    int64_t(stage->GenerateMinutes) * 60);
    }
    // Only the first reroll step is read, and each level is tested for null on the way to its
    // price. If one is absent, ReRollPrice stays unset.
    const auto* reroll = description.ReRollDescription.get();
    if (reroll != nullptr && !reroll->ReRollTries.empty() && reroll->ReRollTries[0] != nullptr &&
        reroll->ReRollTries[0]->Price != nullptr) {
      // The price is copied entry by entry, as the shop must own its records apart from the
      // description's.
      Yal::RecordList<Yal::ItemWithCount> price;
      for (const auto& entry : reroll->ReRollTries[0]->Price->Items()) {
        if (entry != nullptr) price.push_back(std::make_unique<Yal::ItemWithCount>(entry->ItemDescId, entry->Count));
      }
      shop.ReRollPrice = std::make_unique<Yal::Price>(std::move(price));
    }
  }

  // The chains of the start stage, each with its first mission next: what
  // a fresh day's roll would give, up to the stage's chain count.
  void DailyChains(const Yal::DailyMissionsBuildingItemDescription& building, Inventory::DailyMissionBuildingClient& item) {
    const Yal::DailyMissionsBuildingStageDescription* stage = nullptr;
    for (const Yal::DailyMissionsBuildingStageDescription* s : building.TypedStages()) {
      if (s != nullptr && s->Id == item._stageId) stage = s;
    }
    // Every next mission made below takes its id from the pool's first entry, so without one
    // nothing is filled in: the chain list stays empty and the replace date keeps the caller's 0.
    if (stage == nullptr || stage->DailyMissionsPool().empty() || stage->DailyMissionsPool()[0] == nullptr) return;
    if (stage->_missionsChainsListUpdateMinutes > 0) {
      item.NextReplaceDailyMissionsDate = int32_t(Shared::UnixTime::DateTimeToUnixTime(Shared::DateTime::UtcNow()) +
                                                  int64_t(stage->_missionsChainsListUpdateMinutes) * 60);
    }
    // Numbers the chains from 1 so that their ids differ within one building; only the first part
    // of the Guid changes.
    uint8_t guid = 1;
    for (const auto& description : stage->Chains()) {
      // The limit counts chains already added, so null descriptions do not use it up. With a count
      // of 3 and a null second entry, the first, third and fourth are taken.
      if (description == nullptr || int32_t(item._missionsChains->size()) >= stage->ChainsCount()) continue;
      auto chain = std::make_unique<Shared::ArvMeta::DailyMissions::DailyMissionsChainClient>();
      chain->_chainId = Serializer::Guid(guid++, 0, 0, std::array<uint8_t, 8>{});
      chain->_chainDescId = description->Id;
      chain->_missionsCount = int32_t(description->Missions().size());
      const auto* first = description->Missions().empty() ? nullptr : description->Missions()[0].get();
      // Power and drops come from the first settings entry of the chain's first mission. When
      // either is missing the chain is still added and counted, but without a next mission.
      const auto* settings = first != nullptr && !first->ChainFullCompletedNumberSettings().empty()
                                 ? first->ChainFullCompletedNumberSettings()[0].get()
                                 : nullptr;
      if (settings != nullptr) {
        chain->_nextMission = std::make_unique<Shared::ArvMeta::DailyMissions::DailyMissionClient>();
        chain->_nextMission->_recommendedPower = settings->Power();
        chain->_nextMission->_missionDescId = stage->DailyMissionsPool()[0]->Id;
        // Created even when the settings name no drop, so a next mission always has a drop list,
        // possibly an empty one.
        chain->_nextMission->_dropItems = std::make_unique<Yal::DropItems>();
        if (settings->MissionCompleteDrop() != nullptr) {
          for (const auto& d : settings->MissionCompleteDrop()->Items) {
            if (d != nullptr) chain->_nextMission->_dropItems->Items.push_back(std::make_unique<Yal::DropItem>(d->ItemDescId, d->Count));
          }
        }
      }
      item._missionsChains->push_back(std::move(chain));
    }
  }

  // Picks the item type by the description's class. The first cast that succeeds wins, so a class
  // derived from another one tested here must be tested before its base. A description that
  // matches no branch adds nothing.
  void Buildings() {
    for (const auto& [id, building] : mDb.Buildings) {
      if (building == nullptr) continue;
      const Yal::BuildingItemDescription& b = *building;
      if (dynamic_cast<const Yal::HeroBuildingItemDescription*>(&b)) {
        std::vector<std::unique_ptr<Inventory::HeroSlotClient>> slots;
        // The hero building starts with one default-constructed slot, whereas the mine further
        // down gets an empty slot list.
        slots.push_back(std::make_unique<Inventory::HeroSlotClient>());
        Add(std::make_unique<Inventory::HeroBuildingItem>(
            Next(), b.Id, int16_t(1), 0, std::nullopt, false, std::move(slots), 0));
      } else if (dynamic_cast<const Yal::WeaponBuildingItemDescription*>(&b)) {
        Add(std::make_unique<Inventory::WeaponBuildingItem>(Next(), b.Id, int16_t(1), 0, std::nullopt, false, ItemID::Invalid));
      } else if (const auto* containers = dynamic_cast<const Yal::ContainersBuildingItemDescription*>(&b)) {
        const auto* stage = Yal::IWithStagesExtensions::GetStageDescription<Yal::ContainersBuildingItemStageDescription>(
            *containers, containers->StartStageId());
        // The highest position read below is 3, hence the minimum of four packs. The test stands
        // before AddBuilding, so a rejected building never reaches the list.
        if (stage == nullptr || stage->ContainerPacks.size() < 4) {
          Shared::Log::e("PlayerInventory.CreateFakeData() {0}: the start stage {1} has fewer than four packs, building left out",
                         b.Name().value_or(std::to_string(b.Id)), containers->StartStageId());
          continue;
        }
        auto& item = AddBuilding<Inventory::ContainersBuildingItem>(b);
        item.SetStageId(containers->StartStageId());
        item.ContainerPackClients.emplace();
        // Takes the first, second and fourth packs and passes over the third. A null pack still
        // gets its entry, with PackId 0, so there are always three.
        for (size_t position : {size_t(0), size_t(1), size_t(3)}) {
          auto pack = std::make_unique<Inventory::ContainerPackClient>();
          pack->PackId = stage->ContainerPacks[position] ? stage->ContainerPacks[position]->Id : int16_t(0);
          item.ContainerPackClients->push_back(std::move(pack));
        }
      } else if (dynamic_cast<const Yal::DailyMissionsBuildingItemDescription*>(&b)) {
        auto& item = AddBuilding<Inventory::DailyMissionBuildingClient>(b);
        item._nextDailyMissionsListUpdateDate = 0;
        item.NextReplaceDailyMissionsDate = 0;
        // The list and the stage id must both be in place before DailyChains, which uses them
        // without checking the list.
        item._missionsChains.emplace();
        item._stageId = 1;
        // The static_cast relies on the dynamic_cast in this branch's condition having already
        // proved the type.
        DailyChains(static_cast<const Yal::DailyMissionsBuildingItemDescription&>(b), item);
      } else if (dynamic_cast<const Yal::CoreBuilding*>(&b)) {
        Add(std::make_unique<Inventory::CoreBuildingItem>(Next(), b.Id, int16_t(1), 0, std::nullopt, false));
      } else if (dynamic_cast<const Yal::HeroTaskBuildingItemDescription*>(&b)) {
        auto& item = AddBuilding<Inventory::HeroTaskBuildingClient>(b);
        item.NextTaskListUpdateDate = 0;
        item.SetStageId(0);
      } else if (const auto* story = dynamic_cast<const Yal::StoryMissionsBuildingItemDescription*>(&b)) {
        auto& item = AddBuilding<Inventory::StoryMissionsBuildingItem>(b);
        // Every mission of the description is entered as played with three stars.
        for (const Yal::StoryMission* mission : story->Missions()) {
          if (mission == nullptr) continue;
          auto played = std::make_unique<Shared::ArvMeta::StoryMissions::StoryMission>();
          played->MissionUid = mission->MissionUid();
          played->Stars = 3;
          item.Missions.push_back(std::move(played));
        }
      } else if (dynamic_cast<const Yal::TowerMissionsBuildingItemDescription*>(&b)) {
        auto& item = AddBuilding<Inventory::TowerMissionsBuildingClientItem>(b);
        item.MissionId = 2;
        item.MaxMissionId = 4;
        item.DailyRewardMissionId = -1;
      } else if (dynamic_cast<const Yal::AsyncPvpArenaBuildingItemDescription*>(&b)) {
        AddBuilding<Inventory::AsyncPvpArenaBuildingClient>(b);
      } else if (const auto* shop = dynamic_cast<const Yal::ShopBuildingItemDescription*>(&b)) {
        // Each shop in turn: the last one stays the arena shop.
        auto& item = AddBuilding<Inventory::ShopBuildingClient>(b);
        ShopGoods(*shop, item);
        // Recorded in creation order, which CreateFakeData depends on when it walks the ids.
        ShopIds.push_back(item.ItemId);
      } else if (dynamic_cast<const Yal::CraftBuildingItemDescription*>(&b)) {
        AddBuilding<Inventory::CraftBuildingClientItem>(b);
      } else if (dynamic_cast<const Yal::MineBuildingItemDescription*>(&b)) {
        Add(std::make_unique<Inventory::MineBuildingClient>(Next(), b.Id, int16_t(1), 0, std::nullopt, false, 0,
                                                           std::vector<std::unique_ptr<Inventory::HeroSlotClient>>{}, 0));
      } else if (dynamic_cast<const Yal::RunesBuildingItemDescription*>(&b)) {
        Add(std::make_unique<Inventory::RunesBuildingClientItem>(Next(), b.Id, int16_t(1), 0, std::nullopt, false));
      } else if (dynamic_cast<const Yal::AggregatorMissionsBuildingItemDescription*>(&b)) {
        auto& item = AddBuilding<Inventory::AggregatorMissionsBuildingClientItem>(b);
        // Gives the building a default-constructed component, so BattlePass is not null in the
        // sample.
        item.BattlePass = std::make_unique<Shared::Meta::Common::BattlePassClientComponent>();
      }
    }
  }

  // Adds the items that depend on no description lookup, so they are present whatever the database
  // holds. Coming last, their ids vary with how many items were made before them.
  void Fixed() {
    Add(std::make_unique<Inventory::SteppedContainerClientItem>(
        Next(), FakeIds::RewardedVideoSteppedContainerItem, 1, std::nullopt, false));
    Add(std::make_unique<Inventory::CurrencyItem>(Next(), FakeIds::Currency::Hard, 123, int16_t(1)));
    // The offer built below costs 200 of this currency, so 234 lets the player buy it once and
    // keep 34. Lowering this amount under 200 would make the offer unaffordable.
    Add(std::make_unique<Inventory::CurrencyItem>(Next(), FakeIds::Currency::Soft, 234, int16_t(1)));
    Add(std::make_unique<Inventory::CurrencyItem>(Next(), FakeIds::Currency::Dust, 987, int16_t(1)));
    Add(std::make_unique<Inventory::CurrencyItem>(Next(), FakeIds::Currency::UniversalRubedo, 654, int16_t(1)));
    Add(std::make_unique<Inventory::CurrencyItem>(Next(), FakeIds::Currency::TowerMissions, 1488, int16_t(1)));
    auto account = std::make_unique<Inventory::AccountClientItem>();
    account->ItemId = Next();
    account->DescId = FakeIds::Account;
    account->SetLevel(1);
    account->Name = "Offline";
    account->TutorialCompleted = true;
    Add(std::move(account));
    Add(std::make_unique<Inventory::CurrencyItem>(Next(), FakeIds::Currency::AccountExperience, 1, int16_t(1)));
    Add(Offer());
  }

  // Builds one active offer complete with look, texts, content and price. It takes its own id from
  // Next(), so it must be called only when the result is going to be added.
  std::unique_ptr<Inventory::OfferClientItem> Offer() {
    namespace Offers = Shared::Meta::Common::Offers;
    auto offer = std::make_unique<Inventory::OfferClientItem>();
    offer->ItemId = Next();
    offer->DescId = FakeIds::Offers::AnyOffer;
    offer->OfferTypeId = 101;
    // The offer runs out 180 seconds, or three minutes, after the sample is built.
    offer->ExpireTime = Shared::UnixTime::DateTimeToUnixTime(Shared::DateTime::UtcNow()) + 180;
    auto visual = std::make_unique<Offers::VisualTemplateClient>();
    visual->TemplateId = 0;
    // The popup's own purples and a warm title: its light text stays
    // readable on them (a title colour left 0 would be clear).
    visual->TitleColor = 0xFFE9A8FFu;
    visual->BorderColor1 = 0xD7A6FFFFu;
    visual->BorderColor2 = 0xB07CE8FFu;
    visual->GradientColor1 = 0x4A2E7AFFu;
    visual->GradientColor2 = 0x2A1E4AFFu;
    visual->GradientAngle = 30.0f;
    auto first = std::make_unique<Offers::VisualItemTemplateClient>();
    // Display only: what the offer grants is the separate content list of the offer stage below.
    // The two must be changed together to keep showing 1000 of the same currency.
    first->ItemWithCount = std::make_unique<Yal::ItemWithCount>(FakeIds::Currency::Hard, 1000);
    visual->Items.push_back(std::move(first));
    auto stage = std::make_unique<Offers::VisualStageTemplateClient>();
    // In percent, as the discount badge shows it ("-30%").
    stage->Discount = 30.0f;
    stage->ImageId = 3;
    visual->Stages.push_back(std::move(stage));
    offer->Template = std::move(visual);
    auto texts = std::make_unique<Shared::Meta::Common::LocalizationsClient>();
    // Must stay equal to the LanguageCode of the entry added below, as that is the only language
    // the offer carries.
    texts->DefaultLocalizationCode = "English";
    auto english = std::make_unique<Shared::Meta::Common::LocalizationsClient::LanguageLocalization>();
    english->LanguageCode = "English";
    // Terms of the client's tables: the offer reads in the player's language.
    english->Localizations.Set("title", "offer/welcome_title");
    english->Localizations.Set("type", "offer/welcome_type");
    english->Localizations.Set("text", "offer/welcome_text");
    texts->LanguagesLocalizations.push_back(std::move(english));
    offer->Localizations = std::move(texts);
    // What it gives is what it shows, for game currency the player holds.
    auto offerStage = std::make_unique<Offers::OfferStageClient>();
    // Content and price each need their holder object created before anything is added to it.
    offerStage->Content = std::make_unique<Yal::DropItems>();
    offerStage->Content->Items.push_back(std::make_unique<Yal::DropItem>(FakeIds::Currency::Hard, 1000));
    offerStage->Price = std::make_unique<Offers::OfferPrice>();
    offerStage->Price->ItemWithCounts = std::make_unique<Yal::Price>();
    offerStage->Price->ItemWithCounts->Add(FakeIds::Currency::Soft, 200);
    offer->Stages.push_back(std::move(offerStage));
    offer->SetStatus(Inventory::OfferClientItem::OfferStatus::Active);
    offer->Tags = {"dogtag_offer"};
    return offer;
  }

  const Yal::ItemsDescriptions& mDb;
  int32_t mNextId = 1;
  std::vector<std::unique_ptr<Item>> mItems;
};

}  // namespace

// Builds from the given descriptions alone and hands the items to the caller without applying them
// to an inventory. The builder's ShopIds are dropped with it, so choosing the arena shop is not
// part of this path.
std::vector<std::unique_ptr<Item>> PlayerInventory::BuildSampleItems(const ItemsDescriptions& db) {
  SampleBuilder builder(db);
  return builder.Build();
}

// Builds the sample from the data root's descriptions, applies it and then sets the arena shop. It
// uses the builder directly instead of BuildSampleItems because it needs ShopIds afterwards.
void PlayerInventory::CreateFakeData() {
  const Client::CoreLoop::CoreLoopData* data = Client::CoreLoop::CoreLoopData::Current();
  const ItemsDescriptions* db = data != nullptr ? data->ItemsDescriptions() : nullptr;
  // Without descriptions nothing is applied, and the inventory stays as it was.
  if (db == nullptr) {
    Shared::Log::e("PlayerInventory.CreateFakeData() without item descriptions");
    return;
  }
  SampleBuilder builder(*db);
  std::vector<std::unique_ptr<Item>> items = builder.Build();
  Shared::Log::d("PlayerInventory.FakeItemsUpdated() items.Count={0}", items.size());
  std::vector<std::unique_ptr<ItemUpdateContainer>> updates;
  updates.reserve(items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    // Has to come before the next statement, which moves the item out and leaves items[i] null.
    Shared::Log::d("[{0}] {1}", i, items[i]->ToString());
    updates.push_back(ItemUpdateContainer::Update(std::move(items[i])));
  }
  // All entries go in through a single call. The shop loop below must follow it, since it looks
  // the ids up in Items.
  OnItemsUpdated(updates);
  for (const ItemID& id : builder.ShopIds) {
    const std::unique_ptr<Item>* stored = Items.TryGet(id);
    // An id that did not end up in Items is skipped, leaving the previous choice in place.
    if (stored == nullptr) continue;
    // Each shop found overwrites the one before: with ids 40, 41 and 42 stored as shops, 42
    // remains. The pointer does not own the shop, which belongs to Items. With no shop in the
    // sample the field is not touched.
    if (auto* shop = dynamic_cast<Inventory::ShopBuildingClient*>(stored->get())) AsyncPvpShopBuildingItem = shop;
  }
}

}  // namespace ArvMeta
