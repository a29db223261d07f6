// The meta_models fuzz body over its seed corpus, cut and flipped seeds and
// past crashes, and the seeds themselves: an item update push with one item
// of each kind and a deletion, a drop answer, and answers of the arena, the
// aggregator's board, the co-op battle server and the quest list.

#include <gtest/gtest.h>

#include <algorithm>

#include "core/tests/AllocationProbe.h"
#include "fuzz/bodies/MetaModelsFuzz.h"
#include "meta/models/MetaYalProtocolVersion.h"
#include "meta/models/AggregatorModels.h"
#include "meta/models/ArenaModels.h"
#include "meta/models/CoopModels.h"
#include "meta/models/QuestModels.h"
#include "meta/tests/MetaModelsTestSupport.h"
#include "serializer/binary/DataWriter.h"
#include "testing/FuzzCorpus.h"
#include "testing/LogCapture.h"

using namespace MetaTest;

namespace {

using namespace Testing;
namespace Items = Shared::ArvMeta::Items;

std::vector<uint8_t> BytesOf(Serializer::IDataStruct& model) {
  static auto factory = Network::Core::MetaYalProtocolVersion::CreateModelFactory();
  Serializer::DataWriter writer(*factory);
  EXPECT_TRUE(model.Serialize(writer));
  return writer.ToArray();
}

std::vector<uint8_t> EveryKindUpdate() {
  Items::ItemsUpdate update(0, 0, {});
  for (auto& item : OneOfEachKind()) update.Items.push_back(Items::ItemUpdateContainer::Add(std::move(item)));
  update.Items.push_back(Items::ItemUpdateContainer::Delete(Items::ItemID(3)));
  return BytesOf(update);
}

std::vector<uint8_t> DropAnswer() {
  Shared::ArvMeta::ItemsDropData drop;
  drop.Items.emplace_back(Items::ItemID(1000), 5);
  drop.AdditionalDropItems = std::make_unique<GeneratedDropItems>();
  return BytesOf(drop);
}

// An enemy hero of level 10 with one piece of equipment holding one rune.
std::unique_ptr<Shared::ArvMeta::AsyncPvpArena::MetaPlayerHero> EnemyHero() {
  auto hero = std::make_unique<Shared::ArvMeta::AsyncPvpArena::MetaPlayerHero>();
  hero->HeroDescId = 1;
  hero->HeroLevel = 10;
  hero->SkinId = 4;
  hero->Equipments.push_back(std::make_unique<Shared::ArvMeta::AsyncPvpArena::MetaPlayerHero::Equipment>());
  hero->Equipments.back()->LevelRpgParamInfoIndexes = {5, 6};
  hero->Equipments.back()->Runes.push_back(std::make_unique<Shared::ArvMeta::AsyncPvpArena::MetaPlayerHero::Equipment::Rune>());
  hero->Equipments.back()->Runes.back()->RpgParamIndexes = {1, 2};
  return hero;
}

// Answers of the arena, the aggregator's board, the co-op battle server and
// the quest list, for the fuzzer to start from.
std::vector<std::pair<const char*, std::vector<uint8_t>>> AnswerSeeds() {
  std::vector<std::pair<const char*, std::vector<uint8_t>>> seeds;
  Meta::Common::Yal::AsyncPvpArena::GetPlayerInfoRequest::Response player;
  player.PlayerName = "p";
  player.SelectedEnemyHeroes.push_back(EnemyHero());
  player.SelectedEnemyHeroes.push_back(EnemyHero());
  seeds.emplace_back("arena_player_info.bytes", BytesOf(player));
  Meta::ArvMeta::AsyncPvpArena::GetLeaderBoardResponse league;
  league.Places.emplace_back();
  league.Places.back().Heroes.push_back({2, 5});
  league.Places.back().PlayerName = "p";
  league.EnableLeagues = {1, 2};
  seeds.emplace_back("arena_league_board.bytes", BytesOf(league));
  Shared::Meta::Common::AggregatorMissionsGetLeaderBoardRequest::Response board;
  board.Ranges.push_back(std::make_unique<Shared::Meta::Common::AggregatorMissionsLeaderBoardClientRange>());
  board.Ranges.back()->Entries.push_back(std::make_unique<Shared::Meta::Common::AggregatorMissionsLeaderBoardClientEntry>());
  board.Ranges.back()->Entries.back()->PlayerName = "q";
  seeds.emplace_back("aggregator_board.bytes", BytesOf(board));
  Shared::Meta::Common::CoopBattleRequest::Response coop;
  coop.NodeName = "node";
  coop.RemoteClientTransport = {"tcp|127.0.0.1:7000", "rudp|127.0.0.1:7001"};
  seeds.emplace_back("coop_battle_server.bytes", BytesOf(coop));
  Meta::Common::Yal::Quests::CollectQuestRewardsRequest::Response quest;
  quest.Result = Meta::Common::Yal::Quests::CollectQuestRewardsRequest::Response::ResultCode::QuestNotFound;
  quest.DropItems = std::make_unique<Shared::ArvMeta::ItemsDropData>();
  quest.DropItems->Items.emplace_back(Items::ItemID(7), 2);
  seeds.emplace_back("quest_reward_answer.bytes", BytesOf(quest));
  return seeds;
}

TEST(MetaModelsFuzz, SeedsPassTheBody) {
  Testing::LogCapture quiet;
  for (const auto& bytes : {EveryKindUpdate(), DropAnswer(), std::vector<uint8_t>{}}) {
    EXPECT_TRUE(Meta::Common::Fuzz::RunMetaModels(bytes.data(), bytes.size()));
  }
  for (const auto& [name, bytes] : AnswerSeeds()) {
    EXPECT_TRUE(Meta::Common::Fuzz::RunMetaModels(bytes.data(), bytes.size())) << name;
  }
}

// The body resolves the seed's items against the rig's database: each kind
// finds its own description there, and the sorted lists come out in order.
TEST(MetaModelsFuzz, TheRigsDatabaseResolvesOneItemOfEachKind) {
  const ItemsDescriptions& kinds = MetaTesting::KindsDatabase();
  ASSERT_EQ(kinds.LoadError(), "");
  auto items = OneOfEachKind();
  ASSERT_EQ(items.size(), 36u);
  for (auto& item : items) {
    const Items::Item& object = *item;
    SCOPED_TRACE(Serializer::FullNameOf(typeid(object)));
    EXPECT_NO_THROW(item->OnUpdate(kinds));
    ASSERT_NE(item->itemDescription, nullptr);
    EXPECT_EQ(item->itemDescription->Id, item->DescId);
  }
}

// Writes the seed corpus of the meta_models fuzz target.
TEST(MetaModelsFuzz, DISABLED_WriteSeedCorpus) {
  const auto dir = FuzzDir() / "corpus" / "meta_models";
  WriteFile(dir / "every_kind_update.bytes", EveryKindUpdate());
  WriteFile(dir / "drop_answer.bytes", DropAnswer());
  for (const auto& [name, bytes] : AnswerSeeds()) WriteFile(dir / name, bytes);
}

TEST(MetaModelsFuzz, CorpusReplays) {
  Testing::LogCapture quiet;
  const auto files = FilesOf(FuzzDir() / "corpus" / "meta_models");
  ASSERT_FALSE(files.empty());
  for (const auto& file : files) {
    const auto bytes = ReadFile(file);
    EXPECT_TRUE(Meta::Common::Fuzz::RunMetaModels(bytes.data(), bytes.size())) << file;
  }
}

TEST(MetaModelsFuzz, CutAndFlippedSeedsStayClean) {
  Testing::LogCapture quiet;
  const std::vector<uint8_t> seed = EveryKindUpdate();
  // The first run loads the rig's database; the damaged copies after it
  // may take only small pieces of the heap, whatever counts they claim.
  EXPECT_TRUE(Meta::Common::Fuzz::RunMetaModels(seed.data(), seed.size()));
  constexpr size_t SMALL = size_t(1) << 20;
  size_t largest = 0;
  // The capture's own list of lines is emptied first, so that its growth
  // over many runs is not counted.
  auto probed = [&largest, &quiet](const uint8_t* data, size_t size) {
    quiet.Clear();
    AllocationProbe::Scope probe;
    const bool ok = Meta::Common::Fuzz::RunMetaModels(data, size);
    largest = std::max(largest, probe.Largest());
    return ok;
  };
  Testing::CutAndFlipped(seed, Testing::CutAndFlip().Cut(7, false).Flip(0, 5), probed);
  EXPECT_LT(largest, SMALL);
  // Counts of about 2^30 with nothing behind them, where the push and the
  // models read their first counts.
  const std::vector<std::vector<uint8_t>> huge = {
      {0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F},
      {0xFF, 0xFF, 0xFF, 0x7F},
      {0x01, 0xFE, 0xFF, 0xFF, 0xFF, 0x0F, 0x00},
      {0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F},
  };
  for (const auto& bytes : huge) {
    largest = 0;
    EXPECT_TRUE(probed(bytes.data(), bytes.size()));
    EXPECT_LT(largest, SMALL) << Hex(bytes);
  }
}

TEST(MetaModelsFuzz, RegressionsReplay) {
  Testing::LogCapture quiet;
  for (const auto& file : FilesOf(FuzzDir() / "regressions" / "meta_models")) {
    const auto bytes = ReadFile(file);
    EXPECT_TRUE(Meta::Common::Fuzz::RunMetaModels(bytes.data(), bytes.size())) << file;
  }
}

}  // namespace
