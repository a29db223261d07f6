// The meta protocol's model table: the checked-in name list, the names the
// models register, the checked-in hashes against the models as they are,
// the factory's order, the record list against the data files' registry,
// the battle model rows, and the command names, acknowledger and team sizes.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "battle/common/descriptions/CommonResourcesFactory.h"
#include "battle/common/model/BattleModelIds.h"
#include "meta/database/MetaRecordRegistration.h"
#include "meta/models/BuildingModels.h"
#include "meta/models/CurrencyModels.h"
#include "meta/models/OfferModels.h"
#include "meta/models/EquipmentModels.h"
#include "meta/models/MetaCommands.h"
#include "meta/models/MetaModelNames.h"
#include "meta/models/MetaYalProtocolVersion.h"
#include "meta/models/PlayerModels.h"
#include "meta/models/ContainerModels.h"
#include "meta/models/CoopModels.h"
#include "meta/models/StoryTowerModels.h"
#include "meta/missions/StoryMissionDescriptions.h"
#include "serializer/binary/DataReader.h"
#include "serializer/binary/DataWriter.h"
#include "serializer/factory/ModelFactory.h"
#include "net/protocol/HashLists.h"
#include "serializer/naming/ModelNames.h"
#include "serializer/tests/SerializerTestSupport.h"
#include "testing/LogCapture.h"

namespace {

using Network::Core::MetaYalProtocolVersion;
using Serializer::ModelNames;
using Serializer::TypeHandle;
namespace Items = Shared::ArvMeta::Items;

// Checks the tables of the meta protocol against one another, so that a model added, renamed or
// changed in one place and not in another fails here by name. The tests first call the
// registration functions they depend on, since the names, records, hash lists and battle rows they
// read are process-wide registries. The checked-in lists are then compared with those registries
// as sets, which shows differences in both directions. The later tests pin literal ids, bytes,
// command names and sizes. NameOf turns a type handle into its registered name, the key by which
// the name lists are compared.
std::string NameOf(const TypeHandle& type) { return ModelNames::NameOf(type.Index()); }

// Reads the checked-in strings alone, so it needs no registration call first.
TEST(MetaModelTable, TheCheckedInNameListIsTheServersTable) {
  const std::vector<std::string>& names = MetaYalProtocolVersion::TableNames();
  EXPECT_EQ(names.size(), 442u);
  // A set drops repeats, so equal sizes mean that no name is listed twice.
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
  for (const char* name : {"Shared.ArvMeta.Items.ItemsUpdate", "Meta.Common.Yal.Quests.CollectQuestRewardsRequest+Response",
                           "Shared.ArvMeta.Response`1[TResult]", "Shared.CommonData.AbilitySlotData", "EnterPlayerEvent"}) {
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
  }
}

// Goes from types to names: each factory type must have a name the list contains, and the names
// gathered on the way are then compared with the whole list. The first check catches a model
// missing from the list, the final one a listed name that no factory type answers to.
TEST(MetaModelTable, EveryModelOfTheTableIsNamedAsTheListPrintsIt) {
  // Must come before NameOf is used, because the names are looked up in the registry this call
  // fills.
  Meta::Common::RegisterMetaModelNames();
  const std::vector<std::string>& names = MetaYalProtocolVersion::TableNames();
  const std::set<std::string> listed(names.begin(), names.end());
  std::set<std::string> present;
  for (const TypeHandle& type : MetaYalProtocolVersion::FactoryTypes()) {
    const std::string name = NameOf(type);
    EXPECT_TRUE(listed.count(name)) << name;
    present.insert(name);
  }
  // The models of this layer's Parts that the table lists, the records and
  // the shared models included.
  for (const char* name :
       {"Shared.ArvMeta.Items.HeroItem", "Shared.ArvMeta.Items.ItemUpdateContainer", "Shared.ArvMeta.ItemsDropData",
        "Meta.Common.Yal.DummyClientItem", "Meta.Common.Yal.RedDiamondClientItem", "Meta.Common.Yal.Rune.RuneClientItem",
        "Shared.Meta.Common.Ships.ShipClientItem", "Shared.Meta.Common.Offers.OfferClientItem",
        "Meta.Common.Yal.MailMessages.MailMessagesUpdates", "Shared.ArvMeta.Items.FreeHeroBuildingSlotRequest",
        "Shared.ArvMeta.Response`1[TResult]", "Shared.CommonData.AbilitySlotData", "Shared.CommonData.AbilitySlotItemData",
        "Shared.CommonData.Yal.DropItems", "Shared.CommonData.Yal.GeneratedDropItems", "Shared.CommonData.Yal.ItemWithCount",
        "Shared.CommonData.Yal.Offers.DropOfferParams", "Shared.CommonData.Yal.ConditionalDropItems+Condition",
        "Shared.Protocol.CloseConnection", "NewProtocol.DisconnectMessage", "EnterPlayerEvent"}) {
    EXPECT_TRUE(present.count(name)) << name;
  }
  // The factory set is the whole list, nothing more: 442 names, 443 types
  // with the generic answer's two closed forms.
  EXPECT_EQ(present, listed);
  // One type more than there are names, because two types share the generic answer's name: 441
  // names with one type each plus one name with two gives 443. The set above cannot see this, as
  // it folds both into one entry.
  EXPECT_EQ(MetaYalProtocolVersion::FactoryTypes().size(), 443u);
  // Both closed forms of the generic answer, and nothing the list lacks
  // (the gift requests and the store's notice stay out).
  EXPECT_EQ(std::count_if(MetaYalProtocolVersion::FactoryTypes().begin(), MetaYalProtocolVersion::FactoryTypes().end(),
                          [](const TypeHandle& t) { return NameOf(t) == "Shared.ArvMeta.Response`1[TResult]"; }),
            2);
  // Find gives an empty optional for a type without a registered name, so this holds as long as
  // nobody registers these two. Naming one of them means adding it to the checked-in list and its
  // hashes as well.
  EXPECT_FALSE(ModelNames::Find(typeid(Items::GiveItemRequest)).has_value());
  EXPECT_FALSE(ModelNames::Find(typeid(Shared::ArvMeta::Store::StoreItemAutoPurchaseNotification)).has_value());
}

// Compares id and type name as one pair, so an id bound to the wrong type shows up on both sides.
// If 400 were registered as A but listed as B, missing would hold "400 A" and extra "400 B".
TEST(MetaModelTable, TheRecordListAgreesWithTheDataFilesRegistry) {
  Shared::CommonData::Yal::RegisterMetaRecords();
  std::set<std::pair<uint16_t, std::string>> listed;
  for (const auto& [id, type] : MetaYalProtocolVersion::RecordTypes()) listed.emplace(id, type.FullName());
  std::set<std::pair<uint16_t, std::string>> registered;
  for (const auto& entry : Shared::Battle::Common::ResourceTypeRegistry::Instance().Snapshot()) {
    // The registry holds entries of other layers too, so it is narrowed to ids from 400 up plus 51
    // and 52. The listed side is not narrowed: a listed record with an id such as 60 would be
    // reported as extra even if it were registered. A new record below 400 needs its id added to
    // this condition.
    if (entry.Id >= 400 || entry.Id == 51 || entry.Id == 52) {
      registered.emplace(entry.Id, Serializer::FullNameOf(entry.Type));
    }
  }
  // Differences are collected into one string instead of being checked one at a time, so a single
  // failure prints them all. The sets are ordered, so the output runs by id.
  std::string missing;
  for (const auto& r : registered) {
    if (!listed.count(r)) missing += " " + std::to_string(r.first) + " " + r.second;
  }
  std::string extra;
  for (const auto& l : listed) {
    if (!registered.count(l)) extra += " " + std::to_string(l.first) + " " + l.second;
  }
  EXPECT_TRUE(missing.empty()) << "registered, not listed:" << missing;
  EXPECT_TRUE(extra.empty()) << "listed, not registered:" << extra;
}

// Works in two halves: the drift check compares the stored hashes with the models as compiled, and
// the second half checks that the stored hashes cover the name list exactly.
TEST(MetaModelTable, CheckedInHashesMatchTheModelsAsTheyAre) {
  // The hash lists are found through a registry, so they have to be registered before All is
  // walked.
  Network::Core::RegisterMetaHashLists();
  // Without this flag the test would pass unseen if no list carried the protocol's name, since the
  // loop would skip every entry and compare nothing.
  bool found = false;
  for (const NewProtocol::HashListDescriptor& list : NewProtocol::HashLists::All()) {
    if (list.Protocol != "MetaYalProtocol") continue;
    found = true;
    // Drift returns one line of text for each difference, and an empty result means the stored
    // hashes still match. After a deliberate model change the list has to be written again with
    // the command in the failure message.
    const std::vector<std::string> drift = NewProtocol::HashLists::Drift(list);
    std::string text;
    for (const std::string& line : drift) text += line + "\n";
    EXPECT_TRUE(drift.empty()) << "run model_hashes --write MetaYalProtocol:\n" << text;
  }
  EXPECT_TRUE(found);
  const std::set<std::string> listed(MetaYalProtocolVersion::TableNames().begin(),
                                     MetaYalProtocolVersion::TableNames().end());
  std::set<std::string> hashed;
  for (const auto& [name, hash] : MetaYalProtocolVersion::TypeHashes().Entries()) {
    EXPECT_TRUE(listed.count(name)) << name;
    // The length is checked apart from the drift, so a cut or empty entry is reported as such.
    EXPECT_EQ(hash.size(), 32u);
    hashed.insert(name);
  }
  // The whole table has hashes, not only the models the handshake met so far.
  EXPECT_EQ(hashed, listed);
}

// Covers lookup by name and by type, then uses equal hashes to show that a hash follows a model's
// fields and not its name.
TEST(MetaModelTable, LookupsAndSharedHashes) {
  Meta::Common::RegisterMetaModelNames();
  const NewProtocol::ModelsHashDB& table = MetaYalProtocolVersion::TypeHashes();
  std::string hash;
  EXPECT_TRUE(table.TryGetHash(std::string_view("Shared.ArvMeta.Items.ItemsUpdate"), hash));
  std::string generic;
  EXPECT_TRUE(table.TryGetHash(typeid(Shared::ArvMeta::Response<Items::HeroEquipEquipmentRequest::ResultCode>), generic));
  std::string other;
  // Both closed forms of the generic answer are registered under one name, so a lookup by either
  // type has to end at the same entry. The spelling ResulCode is the type's own.
  EXPECT_TRUE(table.TryGetHash(typeid(Shared::ArvMeta::Response<Items::FreeHeroBuildingSlotRequest::ResulCode>), other));
  EXPECT_EQ(generic, other);
  // The expectation inside matters: h starts out empty, and two names that are both missing could
  // otherwise compare equal as empty strings and let the checks below pass.
  auto hashOf = [&](const char* name) {
    std::string h;
    EXPECT_TRUE(table.TryGetHash(std::string_view(name), h)) << name;
    return h;
  };
  // Field-less models share one hash; so do the kinds that add nothing to the item block.
  EXPECT_EQ(hashOf("EnterPlayerEvent"), hashOf("Shared.ArvMeta.EmptyRequest"));
  EXPECT_EQ(hashOf("Shared.ArvMeta.ServerTimeRequest"), hashOf("Shared.ArvMeta.EmptyResponse"));
  EXPECT_EQ(hashOf("Shared.Meta.Common.ReviveHeroRequest"), hashOf("Shared.ArvMeta.EmptyRequest"));
  EXPECT_EQ(hashOf("Meta.Common.Yal.DummyClientItem"), hashOf("Shared.Meta.Common.Ships.ShipClientItem"));
  EXPECT_EQ(hashOf("Shared.ArvMeta.RewardedVideo.RewardedVideoClientItem"), hashOf("Meta.Common.Yal.DummyClientItem"));
  // The twelve models without fields, and nothing else, share one hash.
  const std::set<std::string> fieldless = {
      "EnterPlayerEvent", "Shared.ArvMeta.EmptyRequest", "Shared.ArvMeta.EmptyResponse", "Shared.ArvMeta.ServerTimeRequest",
      "Shared.Meta.Common.CoopBattleRequest", "Shared.Meta.Common.ReviveHeroRequest",
      "Shared.Meta.Common.StopCoopBattleSearchingRequest", "Shared.Meta.Common.CoopBattleSearchFailedRequest",
      "Shared.Meta.Common.CoopBattleSearchStoppedRequest", "Shared.Meta.Common.HalloweenGameEventReviveRequest",
      "Shared.ArvMeta.HeroTasks.ForceReRollHeroTasksRequest", "Shared.Meta.Common.ReviveHeroesTowerMissionsRequest+Response"};
  // Searches backwards, from the hash to the names, so it fails both ways: a model that gains its
  // first field drops out of the set, and a model that loses its last one, or is added without
  // any, turns up in it. Either change means editing the list above.
  std::set<std::string> sharing;
  for (const auto& [name, h] : table.Entries()) {
    if (h == hashOf("EnterPlayerEvent")) sharing.insert(name);
  }
  EXPECT_EQ(sharing, fieldless);
  // The model without wire form has a hash of its own.
  EXPECT_NE(hashOf("Shared.CommonData.Yal.RuneDropItem"), hashOf("EnterPlayerEvent"));
  // The counterpart of the equalities above: a currency item does not hash like the bare item
  // block, so the hash does tell item kinds with different content apart.
  EXPECT_NE(hashOf("Meta.Common.Yal.DummyClientItem"), hashOf("Shared.ArvMeta.Items.CurrencyItem"));
  // The first hash of a name stays.
  NewProtocol::ModelsHashDB db;
  // Add reports whether the name was new. The second call is refused and must leave the stored
  // value alone, which the lookup below proves by reading back "1" and not "2".
  EXPECT_TRUE(db.Add("A.B", "1"));
  EXPECT_FALSE(db.Add("A.B", "2"));
  EXPECT_TRUE(db.TryGetHash(std::string_view("A.B"), hash));
  EXPECT_EQ(hash, "1");
}

// A model's index is its position in the sorted list, so adding or renaming one model shifts the
// index of those sorted after it. Both ends of a connection therefore need the same set of names.
TEST(MetaModelTable, TheFactoryIndexesModelsInTheOrdinalOrderOfTheirNames) {
  const std::vector<TypeHandle> sorted = MetaYalProtocolVersion::SortedFactoryTypes();
  auto factory = MetaYalProtocolVersion::CreateModelFactory();
  for (size_t i = 0; i < sorted.size(); ++i) {
    EXPECT_EQ(factory->GetIndexForModel(sorted[i].Index()), int16_t(i));
    if (i > 0) {
      // Asks that no key is less than the one before it, not that each is greater, so equal keys
      // would pass. The first element has no predecessor and is skipped.
      EXPECT_FALSE(ModelNames::OrdinalLess(ModelNames::SortKeyOf(sorted[i].Index()),
                                           ModelNames::SortKeyOf(sorted[i - 1].Index())));
    }
  }
  // A pair that tells ordinal order from alphabetical order. The names part after "Item", where
  // one goes on with "U" (0x55) and the other with "s" (0x73). Ordinal comparison puts the capital
  // first; a comparison that ignores case would put "s" before "u" and turn the two around.
  EXPECT_LT(factory->GetIndexForModel(typeid(Items::ItemUpdateContainer)), factory->GetIndexForModel(typeid(Items::ItemsUpdate)));
  // Every factory model can be made from its index.
  for (size_t i = 0; i < sorted.size(); ++i) EXPECT_NE(factory->CreateDataStruct(int16_t(i)), nullptr) << NameOf(sorted[i]);
}

TEST(MetaModelTable, TheMetaRowsOfTheBattleModelTableGetTheirConstructors) {
  Meta::Common::RegisterMetaBattleModels();
  // The ids run from 3256 to 3271 without 3266, fifteen rows in all. Their order here does not
  // matter, because each is looked up by id.
  const std::pair<uint16_t, std::type_index> rows[] = {
      {3256, typeid(Items::ItemsUpdate)},      {3257, typeid(Items::HeroItem)},
      {3258, typeid(Items::HeroShardItem)},    {3259, typeid(Items::WeaponItem)},
      {3260, typeid(Items::WeaponShardItem)},  {3261, typeid(Items::CoreBuildingItem)},
      {3262, typeid(Items::CurrencyItem)},     {3267, typeid(Items::HeroBuildingItem)},
      {3268, typeid(Items::WeaponBuildingItem)}, {3270, typeid(Items::AccountClientItem)},
      {3263, typeid(Items::StoryMissionsBuildingItem)}, {3264, typeid(Shared::ArvMeta::StoryMissions::StoryAct)},
      {3265, typeid(Shared::ArvMeta::StoryMissions::StoryMission)}, {3269, typeid(Items::ContainerItem)},
      {3271, typeid(Shared::ArvMeta::PlayerData::PlayerDataClient)},
  };
  const auto registered = Shared::Battle::Common::BattleModelIds::Registered();
  for (const auto& row : rows) {
    // Plain locals can be captured by the lambda below; structured bindings cannot be before
    // C++20.
    const uint16_t id = row.first;
    const std::type_index type = row.second;
    const auto it = std::find_if(registered.begin(), registered.end(), [&](const auto& r) { return r.Id == id; });
    // An ASSERT and not an EXPECT, because the next lines dereference the iterator, which would be
    // undefined behaviour at the end of the list.
    ASSERT_NE(it, registered.end()) << id;
    EXPECT_EQ(it->Type, type);
    // Having the id and type registered is not enough: the row must also carry a maker whose
    // Construct really yields an object.
    EXPECT_NE(it->Make()->Construct(), nullptr);
  }
}

// Pins the message's model list in content and order, then checks what remains of it once the
// message has filled a type set, where repeats fall away.
TEST(MetaModelTable, TheItemMessageCarriesItsSeventyNineModels) {
  Meta::Common::RegisterMetaModelNames();
  const std::vector<TypeHandle>& listed = Items::ItemMessageModelTypes();
  // The server's list, repeats and all.
  const std::vector<std::string> expected = {
      "Shared.ArvMeta.ItemsDropData",
      "Shared.CommonData.Yal.ItemWithCount",
      "Shared.ArvMeta.DailyMissions.DailyMissionBuildingClient",
      "Shared.ArvMeta.Items.AccountClientItem",
      "Shared.ArvMeta.Items.ContainerItem",
      "Shared.ArvMeta.Items.ContainerPackClient",
      "Shared.ArvMeta.Items.ContainersBuildingItem",
      "Shared.ArvMeta.Items.CoreBuildingItem",
      "Shared.ArvMeta.Items.CurrencyItem",
      "Shared.ArvMeta.Items.HeroBuildingItem",
      "Shared.ArvMeta.Items.HeroItem",
      "Shared.ArvMeta.Items.HeroShardItem",
      "Shared.ArvMeta.Items.HeroTaskBuildingClient",
      "Shared.ArvMeta.Items.StoryMissionsBuildingItem",
      "Shared.ArvMeta.Items.WeaponBuildingItem",
      "Shared.ArvMeta.Items.WeaponItem",
      "Shared.ArvMeta.Items.DefaultEquipmentItemClient",
      "Shared.ArvMeta.Items.WeaponShardItem",
      "Shared.Meta.Common.Ships.ShipClientItem",
      "Shared.ArvMeta.Items.ContainerPackClient",
      "Shared.ArvMeta.HeroSlotClient",
      "Shared.CommonData.Yal.GeneratedDropItems",
      "Shared.ArvMeta.DailyMissions.DailyMissionBuildingClient",
      "Shared.ArvMeta.DailyMissions.DailyMissionsChainClient",
      "Shared.ArvMeta.DailyMissions.DailyMissionClient",
      "Shared.CommonData.Yal.DropItems",
      "Shared.CommonData.Yal.DropItem",
      "Shared.CommonData.Yal.DropItemWithGradeParams",
      "Shared.CommonData.Yal.DropItemWithLevelParams",
      "Shared.CommonData.Yal.DropItemWithGradeRpgParams",
      "Shared.CommonData.Yal.DropItemWithLevelRpgParams",
      "Shared.CommonData.Yal.DropContainerParams",
      "Shared.CommonData.Yal.Offers.DropOfferParams",
      "Shared.CommonData.Yal.HeroLevelUpActionDropItem",
      "Shared.CommonData.Yal.DropRuneItemParams",
      "Shared.CommonData.Yal.LootTable",
      "Shared.CommonData.Yal.LootItem",
      "Shared.Meta.Common.Offers.VisualTemplateClient",
      "Shared.Meta.Common.Offers.VisualStageTemplateClient",
      "Shared.Meta.Common.Offers.VisualItemTemplateClient",
      "Shared.Meta.Common.LocalizationsClient",
      "Shared.Meta.Common.LocalizationsClient+LanguageLocalization",
      "Shared.Meta.Common.Offers.OfferPrice",
      "Shared.Meta.Common.Offers.OfferClientItem",
      "Shared.Meta.Common.Offers.OfferStageClient",
      "Shared.ArvMeta.HeroTasks.PlayerHeroTaskClient",
      "Shared.CommonData.Yal.HeroClassItemRequirement",
      "Shared.CommonData.Yal.ItemDescItemRequirement",
      "Shared.CommonData.Yal.ItemGradeItemRequirement",
      "Shared.CommonData.Yal.ItemLevelItemRequirement",
      "Shared.CommonData.Yal.ItemGradePlayerRequirement",
      "Shared.CommonData.Yal.ItemLevelPlayerRequirement",
      "Shared.CommonData.Yal.ItemStagePlayerRequirement",
      "Shared.CommonData.Yal.ItemsCountPlayerRequirement",
      "Shared.CommonData.Yal.OfferPlayerRequirement",
      "Shared.CommonData.Yal.StoryMissionCompletedPlayerRequirement",
      "Shared.CommonData.Yal.DailyMissionChainCompletedPlayerRequirement",
      "Shared.CommonData.Yal.ShopSlotPurchaseCountPlayerRequirement",
      "Shared.CommonData.Yal.CraftOrderCompleteCountPlayerRequirement",
      "Shared.CommonData.Yal.MaxHeroLevelRequirement",
      "Shared.CommonData.Yal.AlwaysFalsePlayerRequirement",
      "Shared.ArvMeta.StoryMissions.StoryAct",
      "Shared.ArvMeta.StoryMissions.StoryMission",
      "Shared.ArvMeta.Mine.MineBuildingClient",
      "Shared.Meta.Common.TowerMissionsBuildingClientItem",
      "Shared.Meta.Common.Shop.ShopBuildingClient",
      "Shared.Meta.Common.Shop.ShopBuildingSlotClient",
      "Shared.ArvMeta.AsyncPvpArena.AsyncPvpArenaBuildingClient",
      "Shared.Meta.Common.CraftBuildingClientItem",
      "Shared.ArvMeta.RewardedVideo.RewardedVideoClientItem",
      "Shared.ArvMeta.Items.SteppedContainerClientItem",
      "Shared.Meta.Common.QuestGameEventClientItem",
      "Shared.Meta.Common.StoreGameEventClientItem",
      "Shared.Meta.Common.CoopGameEventClientItem",
      "Shared.Meta.Common.HalloweenGameEventClientItem",
      "Shared.Meta.Common.HalloweenGameEventClientMap",
      "Shared.Meta.Common.BattlePass.BattlePassGameEventClientItem",
      "Meta.Common.Yal.RedDiamondClientItem",
      "Meta.Common.Yal.DummyClientItem",
  };
  // Guards the literal list itself, so a line lost while editing it is reported here and not as a
  // mismatch with the code.
  ASSERT_EQ(expected.size(), 79u);
  std::vector<std::string> names;
  for (const TypeHandle& t : listed) names.push_back(NameOf(t));
  // Compares vectors, so order and repeats count. Moving an entry fails here even though the set
  // of models stays the same.
  EXPECT_EQ(names, expected);
  Items::ItemS2CMessageDecl decl;
  NewProtocol::ModelTypeSet types;
  decl.FillFactoryModels(types);
  // The repeats add nothing; every model is one of the table's.
  std::set<std::string> added;
  for (const TypeHandle& t : types.Types()) added.insert(NameOf(t));
  // Equal sizes mean that no two types in the filled set share a name, so the repeated entries
  // were taken in once.
  EXPECT_EQ(added.size(), types.Types().size());
  // Checks one direction: every listed model must be in the set, while the set may hold further
  // types that the message adds itself.
  for (const std::string& name : expected) EXPECT_TRUE(added.count(name)) << name;
  const std::set<std::string> table(MetaYalProtocolVersion::TableNames().begin(), MetaYalProtocolVersion::TableNames().end());
  for (const TypeHandle& t : listed) EXPECT_TRUE(table.count(NameOf(t))) << NameOf(t);
  std::set<std::type_index> distinct;
  for (const TypeHandle& t : listed) distinct.insert(t.Index());
  // Two models stand in the list twice, ContainerPackClient and DailyMissionBuildingClient, so 79
  // entries come down to 79 - 2 = 77 types. Counting goes by type and not by name.
  EXPECT_EQ(distinct.size(), 77u);
}

// Two pairs of C++ classes share their short names, so picking the wrong namespace would still
// compile in many places. The test keeps both the types and their registered names apart.
TEST(MetaModelTable, TheTwoStoryActsAndMissionsAreDistinctTypesWithDistinctNames) {
  Meta::Common::RegisterMetaModelNames();
  EXPECT_NE(std::type_index(typeid(Shared::ArvMeta::StoryMissions::StoryAct)),
            std::type_index(typeid(Shared::CommonData::Yal::StoryAct)));
  EXPECT_EQ(ModelNames::NameOf(typeid(Shared::ArvMeta::StoryMissions::StoryAct)), "Shared.ArvMeta.StoryMissions.StoryAct");
  // The registered name has a StoryMissions part that the C++ namespace lacks, so it cannot be
  // derived from the C++ type and has to be registered by hand. The same goes for the mission
  // below.
  EXPECT_EQ(ModelNames::NameOf(typeid(Shared::CommonData::Yal::StoryAct)), "Shared.CommonData.Yal.StoryMissions.StoryAct");
  EXPECT_EQ(ModelNames::NameOf(typeid(Shared::ArvMeta::StoryMissions::StoryMission)),
            "Shared.ArvMeta.StoryMissions.StoryMission");
  EXPECT_EQ(ModelNames::NameOf(typeid(Shared::CommonData::Yal::StoryMission)),
            "Shared.CommonData.Yal.StoryMissions.StoryMission");
}

TEST(MetaModelTable, TheCoopModelsJoinTheGlobalFactoryUnderTheirFixedIds) {
  // A function-local static is initialised once per process, so the registration is not run again
  // when the test is repeated within the same process.
  static const bool registered = [] {
    Shared::Meta::Common::RegistrateProtoModelsHelperExt::RegistrateProtoModels();
    return true;
  }();
  (void)registered;
  // This factory is built directly and not through CreateModelFactory, so the ids below are the
  // fixed ones from the registration and not positions in the sorted name list.
  Serializer::ModelFactory factory;
  const std::pair<int16_t, std::type_index> rows[] = {
      {370, typeid(Shared::Meta::Common::CoopBattleRequest)},
      {371, typeid(Shared::Meta::Common::CoopBattleRequest::Response)},
      {372, typeid(Shared::Meta::Common::CoopBattlePlayerParams)},
      {373, typeid(Shared::Meta::Common::CoopBattlePlayerParams::Response)},
      {374, typeid(Shared::Meta::Common::CoopBattleStartMission)},
  };
  for (const auto& [id, type] : rows) {
    auto made = factory.CreateDataStruct(id);
    ASSERT_NE(made, nullptr) << id;
    // typeid applied to a reference to a polymorphic object gives the type of the object behind
    // it, while typeid of the pointer would give the pointer's type.
    const Serializer::IDataStruct& object = *made;
    EXPECT_EQ(std::type_index(typeid(object)), type);
    // Checks the way back as well: writing needs the id of a type, reading needs the type of an
    // id, and both must agree.
    EXPECT_EQ(factory.GetIndexForModel(type), id);
  }
  // The mission start behind its id, read back through the global factory.
  std::unique_ptr<Shared::Meta::Common::CoopBattleStartMission> start =
      std::make_unique<Shared::Meta::Common::CoopBattleStartMission>(4, "m", true);
  Serializer::DataWriter writer(factory);
  writer.Add(start);
  // The model's id comes first, low byte first: 76 01 is 0x0176, which is 374, the row of
  // CoopBattleStartMission above. Next, 04 00 00 00 is the constructor's 4 as a 32-bit value, and
  // 6D is the letter m. A change in field order or width shows up here.
  EXPECT_EQ(SerializerTest::Hex(writer.ToArray()), "76 01 04 00 00 00 02 6D 00 01");
  Serializer::DataReader reader(factory, nullptr);
  const std::vector<uint8_t> bytes = writer.ToArray();
  reader.Reader.Reset(bytes, 0, -1);
  // Declared as the base type, so nothing but the id in the bytes tells the reader which model to
  // create.
  std::unique_ptr<Serializer::IDataStruct> back;
  EXPECT_TRUE(reader.Add(back));
  // The cast gives null if the id led to another model, and the ASSERT below then stops the test
  // before the pointer is used.
  auto* mission = dynamic_cast<Shared::Meta::Common::CoopBattleStartMission*>(back.get());
  ASSERT_NE(mission, nullptr);
  EXPECT_EQ(mission->MissionId, "m");
  EXPECT_TRUE(mission->IsPvP);
}

// ---------------------------------------------------------------- commands

TEST(MetaCommands, SubCommandNames) {
  using MetaGame::MetaCommand;
  using MetaGame::MetaCommandHelper;
  struct Case {
    MetaCommand Command;
    uint8_t Sub;
    const char* Name;
  };
  // Rows with a name expect the exact text, odd spelling and case included, such as "max" for
  // Runes but "Max" for Karma. Rows with a number are codes that have no name under that command:
  // Runes 3 gives "max", while Runes 9 falls back to "9".
  const Case cases[] = {
      {MetaCommand::Mail, 6, "MarkAsRead"},          {MetaCommand::PlayerContext, 30, "YalUpdateItem"},
      {MetaCommand::Runes, 9, "9"},                  {MetaCommand::Runes, 3, "max"},
      {MetaCommand::Player, 25, "25"},               {MetaCommand::Player, 26, "CollectAcquisitions"},
      {MetaCommand::PlayerContext, 33, "33"},        {MetaCommand::PlayerContext, 35, "StoreItemAutoPurchase"},
      {MetaCommand::Purchases, 1, "1"},              {MetaCommand::Purchases, 3, "PurchaseHero"},
      {MetaCommand::EnterPlayer, 1, "Successfully"}, {MetaCommand::League, 3, "GetTop100"},
      {MetaCommand::Yal, 0, "Other"},                {MetaCommand::Yal, 1, "1"},
      {MetaCommand::Karma, 2, "Max"},                {MetaCommand::Battle, 23, "MatcheMakerKeepAlive"},
      {MetaCommand::BattleItems, 5, "GetTopBuilds"}, {MetaCommand::AvatarFrames, 1, "SetActive"},
  };
  for (const Case& c : cases) {
    // The casts to int make the failure message readable: a uint8_t would be streamed as a
    // character, and a scoped enum does not stream at all.
    EXPECT_EQ(MetaCommandHelper::GetSubCommandName(c.Command, c.Sub), c.Name) << int(c.Command) << "/" << int(c.Sub);
  }
  // Starts after the table loop, so the lines found below come from the three calls that follow
  // and not from the rows above.
  Testing::LogCapture log;
  // An unknown command still gives the sub-command's number as text, and in addition logs an error
  // with the command's own number. Undefined is 0 and max is 23, as the expected lines show. For
  // 200, a value cast into the enum, the returned text is checked but not the log line.
  EXPECT_EQ(MetaCommandHelper::GetSubCommandName(MetaCommand::Undefined, 4), "4");
  EXPECT_EQ(MetaCommandHelper::GetSubCommandName(MetaCommand::max, 1), "1");
  EXPECT_EQ(MetaCommandHelper::GetSubCommandName(MetaCommand(200), 7), "7");
  const std::vector<std::string> lines = log.Formatted();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "ERROR Unknown command type 0"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "ERROR Unknown command type 23"), lines.end());
}

// Takes a key to bytes and back, then tries lengths that do not fit, and ends with the size limits
// of the battle types.
TEST(MetaCommands, AcknowledgerAndTeamSizes) {
  MetaGame::MetaAcknowledger ack("abcde");
  const Transport::AckBytes data = ack.GetAckData();
  // Stops the test when there is no data, since the next line dereferences the optional.
  ASSERT_TRUE(data.has_value());
  EXPECT_EQ(*data, (std::vector<uint8_t>{'a', 'b', 'c', 'd', 'e'}));
  std::vector<uint8_t> bytes = *data;
  auto back = MetaGame::MetaAcknowledger::fromBytes(Shared::ByteArraySegment(bytes), 5);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->SecretKey(), "abcde");
  // A length beyond the data gives null instead of a shortened key: 6 bytes are asked for and 5
  // are there. The next line shows that an empty key is refused as well, even though its length of
  // 0 matches the empty segment.
  EXPECT_EQ(MetaGame::MetaAcknowledger::fromBytes(Shared::ByteArraySegment(bytes), 6), nullptr);
  EXPECT_EQ(MetaGame::MetaAcknowledger::fromBytes(Shared::ByteArraySegment(), 0), nullptr);
  // Here the segment itself does not fit its array: 3 and 5 add up to 8, past the five bytes of
  // the vector. The length argument matches the segment's claim, so checking it alone would not
  // catch this.
  EXPECT_EQ(MetaGame::MetaAcknowledger::fromBytes(Shared::ByteArraySegment(&bytes, 3, 5), 5), nullptr);
  // Non-ASCII keys travel as their UTF-8 bytes.
  MetaGame::MetaAcknowledger wide("\xC3\xA9");
  // One character, two bytes. The length passed to fromBytes therefore has to be a count of bytes
  // and not of characters.
  EXPECT_EQ(wide.GetAckData()->size(), 2u);
  // No text form shows the key.
  EXPECT_EQ(ack.ToString().find("abcde"), std::string::npos);

  using Shared::Battle::Common::BattleScriptType;
  EXPECT_EQ(MetaGame::Consts::GetMaxTeamSize(BattleScriptType::Basic_5x5), 5);
  EXPECT_EQ(MetaGame::Consts::GetMaxGroupSize(BattleScriptType::Basic_5x5), 5);
  // The limit cannot be read off the battle type's name: Basic_1x1 gives 3 and not 1, the same
  // value as Invalid.
  EXPECT_EQ(MetaGame::Consts::GetMaxTeamSize(BattleScriptType::Basic_1x1), 3);
  EXPECT_EQ(MetaGame::Consts::GetMaxTeamSize(BattleScriptType::Invalid), 3);
  EXPECT_EQ(MetaGame::Consts::GetMaxGroupSize(BattleScriptType::Basic_3x3), 3);
}

}  // namespace
