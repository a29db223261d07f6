/*
 * Checks the records that describe players, heroes, battle statistics and missions, and the hash
 * taken over resource files. The wire tests write a record, compare its bytes, read them into a
 * second record and often write that one again, so that a field lost in either direction shows up.
 * Small builders supply fixed sample data and pass ownership along by unique_ptr, from hero to
 * player to set. The reader for AI configurations is registered globally, so the test that needs
 * it holds it in a scope object. Failure tests also look at the state left behind, not just at the
 * exception.
 */
#include <gtest/gtest.h>

#include "battle/common/descriptions/BattleStats.h"
#include "battle/common/descriptions/Descriptions.h"
#include "battle/common/descriptions/MissionsData.h"
#include "battle/common/descriptions/PlayerData.h"
#include "battle/common/descriptions/ResourceChecker.h"
#include "battle/common/tests/DescriptionsSupport.h"
#include "core/MD5Helper.h"
#include "serializer/tests/SerializerTestSupport.h"
#include "testing/LogCapture.h"

using namespace DescriptionsTest;
using SerializerTest::Hex;
using Testing::LogCapture;

namespace {

Serializer::IDataStructFactory& Plain() { return Serializer::TrivialFactory::Instance(); }

// The AI layer's configuration, as far as these records see it.
class TestAiConfiguration final : public AiConfiguration {
 public:
  int32_t Template = 0;
  // One method serves both directions: Add takes the field by reference, so a writer copies
  // Template out and a reader fills it in.
  bool Serialize(Serializer::IBinarySerializer& dst) override {
    dst.Add(Template);
    return true;
  }
};

// Keeps a reader registered for the life of the object. The destructor clears it even when an
// ASSERT leaves the test early, so that later tests start without one.
class AiReaderScope {
 public:
  AiReaderScope() {
    AiConfiguration::SetReader([] { return std::make_unique<TestAiConfiguration>(); });
  }
  ~AiReaderScope() { AiConfiguration::SetReader(nullptr); }
};

// Builds a hero with a hero item, a special item, one parameter and one ability, but leaves both
// weapon slots and the AI configuration null. Tests below rely on those gaps, for example when
// they expect a weapon id of 0.
std::unique_ptr<PlayerHero> Hero(int16_t id, int16_t skin, float health = 0.5f) {
  auto items = std::make_unique<PlayerItems>();
  items->Hero = std::make_unique<PlayerItem>(int16_t(501));
  items->Special = std::make_unique<PlayerItem>(PlayerItem::DEFAULT_SPECIAL_ITEM);
  // Parameter 4 is RpgParameter::AttackDamage, the name that the wire and text tests look for.
  items->RpgParams.push_back(std::make_unique<MetaRpgParam>(int16_t(4), 12.5f));
  items->AdditionalPassiveAbilities.push_back(std::make_unique<AbilityLevel>(77, 2));
  return std::make_unique<PlayerHero>(id, skin, int16_t(9), std::vector<uint8_t>{0, 2},
                                      std::vector<int16_t>{3, 4}, nullptr, std::move(items), health);
}

std::unique_ptr<PlayerData> Player(const std::string& name, std::vector<std::unique_ptr<PlayerHero>> heroes) {
  return std::make_unique<PlayerData>(int16_t(12), name, AccountType::Premium, std::move(heroes), 4, 2, "fb-1", 1,
                                      10, 3, 1, 2, "Gold");
}

// Collects heroes into a vector by moving them. A braced list would not do, since its elements can
// only be copied and a unique_ptr cannot be. Without arguments the result is an empty list.
template <class... H>
std::vector<std::unique_ptr<PlayerHero>> Heroes(H... heroes) {
  std::vector<std::unique_ptr<PlayerHero>> list;
  (list.push_back(std::move(heroes)), ...);
  return list;
}

// The two players of team 2 have one of team 3 between them, so a team lookup has to skip an entry
// and then carry on.
PlayerDataSet Sample() {
  PlayerDataSet set;
  set.Add(PlayerRole(2, 0), Player("Ann", Heroes(Hero(12, 3), Hero(13, 0))));
  set.Add(PlayerRole(3, 0), Player("Bob", Heroes(Hero(20, 1))));
  set.Add(PlayerRole(2, 1), Player("Cid", Heroes(Hero(14, 0))));
  return set;
}

}  // namespace

TEST(PlayerBattleData, PlayersAndHeroes) {
  LogCapture log;
  auto player = std::make_unique<PlayerData>();
  EXPECT_EQ(player->SelectedHero(), -1);
  player->AddHero(Hero(12, 3));
  player->AddHero(Hero(13, 5));
  // The first hero added becomes the selected one and brings its skin along; adding the second
  // changes neither.
  EXPECT_EQ(player->SelectedHero(), 12);
  EXPECT_EQ(player->HeroSkinId(), 3);
  EXPECT_EQ(player->GetPlayerHero(13)->SkinId(), 5);
  EXPECT_EQ(player->GetPlayerHero(99), nullptr);
  EXPECT_EQ(player->GetLeagueDivision(), "");
  // The text joins the league and the division index, "Gold" and 2; a new player with neither
  // gives an empty text.
  EXPECT_EQ(Player("x", {})->GetLeagueDivision(), "Gold2");
  EXPECT_EQ(Player("x", {})->SelectedHero(), -1);
  EXPECT_EQ(Player("x", Heroes(Hero(30, 6)))->HeroSkinId(), 6);
  auto created = PlayerData::CreatePlayerData(Heroes(Hero(12, 0)), "Ann");
  EXPECT_EQ(created->PlayerLevel(), 1);
  EXPECT_EQ(created->AccountType(), AccountType::Base);
  EXPECT_FALSE(created->DivisionIndex().has_value());

  // Health out of range is clamped, not refused: 1.5 becomes 1 and -3 becomes -1. The empty log
  // below shows that neither counts as an error.
  EXPECT_EQ(Hero(1, 0, 1.5f)->HealthCoeff(), 1.0f);
  EXPECT_EQ(Hero(1, 0, -3)->HealthCoeffAtBattleEnd(), -1.0f);
  EXPECT_TRUE(log.Texts().empty());
  // A hero id of 0 is reported through the log, yet the object is still built and usable. Its
  // items are null, and the item id then reads as 0 instead of failing.
  PlayerHero invalid(0, 0, 0, std::nullopt, std::nullopt, nullptr, nullptr, 0);
  EXPECT_EQ(invalid.HeroId(), 0);
  EXPECT_EQ(log.Texts(), std::vector<std::string>{"Assertion failed: Invalid HeroId"});
  EXPECT_EQ(invalid.HeroItemId(), 0);
  auto hero = Hero(12, 0);
  EXPECT_EQ(hero->HeroItemId(), 501);
  EXPECT_EQ(hero->WeaponItemId(), 0);
  EXPECT_EQ(hero->SpecialItemId(), 115);
}

TEST(PlayerBattleData, TheSetOnTheWire) {
  PlayerDataSet set = Sample();
  // The count 3 is a little-endian 32-bit value and the role (2, 0) fits in the single byte 0x20.
  // The 04 is the length of "Ann" plus one, and 41 00 is its first letter as a 16-bit unit.
  const auto bytes = Write(set, Plain());
  // Three entries, the first role's byte, then its player's name.
  EXPECT_EQ(Hex({bytes.begin(), bytes.begin() + 9}), "03 00 00 00 20 04 41 00 6E");
  PlayerDataSet read;
  Reader reader(bytes, Plain());
  ASSERT_TRUE(read.Serialize(*reader));
  EXPECT_EQ(read.PlayerRoles(), (std::vector<PlayerRole>{PlayerRole(2, 0), PlayerRole(3, 0), PlayerRole(2, 1)}));
  const PlayerData* ann = read.GetPlayerRoleHeroes(PlayerRole(2, 0));
  ASSERT_NE(ann, nullptr);
  EXPECT_EQ(ann->Name(), "Ann");
  EXPECT_EQ(ann->PlayerLevel(), 12);
  EXPECT_EQ(ann->AccountType(), AccountType::Premium);
  EXPECT_EQ(ann->GroupId(), 4);
  // The record carries the group's id but not its size, so the size stays at the reader's initial
  // 0.
  EXPECT_EQ(ann->GroupSize(), 0);
  EXPECT_EQ(ann->DivisionIndex(), std::optional<int32_t>(2));
  EXPECT_EQ(ann->League(), "Gold");
  EXPECT_EQ(ann->SyncPvpWins(), 10);
  ASSERT_EQ(ann->Heroes().size(), 2u);
  const PlayerHero& first = *ann->Heroes()[0];
  EXPECT_EQ(first.HeroId(), 12);
  EXPECT_EQ(first.HeroLevel(), 9);
  EXPECT_EQ(first.Runes(), std::optional<std::vector<uint8_t>>({0, 2}));
  EXPECT_EQ(first.HealthCoeff(), 0.5f);
  EXPECT_EQ(first.HealthCoeffAtBattleEnd(), 0.5f);
  EXPECT_EQ(first.TotalDamageAtBattleEnd(), 0);
  EXPECT_EQ(first.AiConfig(), nullptr);
  ASSERT_NE(first.PlayerItems, nullptr);
  EXPECT_EQ(first.PlayerItems->WeaponFirst, nullptr);
  EXPECT_EQ(first.PlayerItems->RpgParams[0]->RpgParameter, RpgParameter::AttackDamage);
  EXPECT_EQ(first.PlayerItems->AdditionalPassiveAbilities[0]->Level, 2);
  // Writing the copy again must give the same bytes, which also covers written fields that have no
  // check of their own above.
  EXPECT_EQ(Write(read, Plain()), bytes);
  EXPECT_EQ(read.GetHeroes().size(), 4u);
  EXPECT_EQ(read.GetHeroes()[3].first, PlayerRole(2, 1));
  // The lookup goes by the team part of the role. No player has role (2, 5), yet Ann's two heroes
  // and Cid's one come back, in the order in which they were added.
  const auto team = read.GetTeamHeroes(PlayerRole(2, 5));
  ASSERT_EQ(team.size(), 3u);
  EXPECT_EQ(team[2]->HeroId(), 14);
}

TEST(PlayerBattleData, TheFacebookEmailIsNeverPassedOn) {
  // A peer's record with an e-mail in its place: read back, it holds an
  // e-mail, an empty one.
  PlayerData player(int16_t(1), "Ann", AccountType::Base, Heroes(), 0, 0, "fb", std::string(), 0, 0, 0, 0,
                    std::nullopt, "");
  auto bytes = Write(player, Plain());
  Serializer::DataWriter peer(Plain());
  std::string name = "Ann", id = "fb", email = "ann@example.com";
  int16_t selected = -1, skin = -1, level = 1;
  int32_t zero = 0;
  uint8_t account = 0;
  bool noDivision = false;
  std::string league;
  // The fields have no tags on the wire, so they must be added in exactly the order in which the
  // record reads them; swapping two would shift the meaning of what follows.
  peer.Add(name), peer.Add(selected), peer.Add(skin), peer.Add(level), peer.Add(zero), peer.Add(id);
  peer.Add(email);
  peer.Add(zero), peer.Add(zero), peer.Add(zero), peer.Add(zero), peer.Add(account), peer.Add(zero);
  peer.Add(noDivision), peer.Add(league);
  PlayerData read;
  Reader reader(peer.ToArray(), Plain());
  ASSERT_TRUE(read.Serialize(*reader));
  EXPECT_EQ(read.Name(), "Ann");
  // The expected bytes come from a player with an empty e-mail, so equality shows that the peer's
  // address was dropped while its presence was kept.
  EXPECT_EQ(Write(read, Plain()), bytes);
  // Both text forms must leave out the Facebook id as well. The players in Sample have the id
  // "fb-1", so searching for "fb" covers them too.
  const std::string text = read.GetInfo(nullptr) + Sample().ToString();
  EXPECT_EQ(text.find("example.com"), std::string::npos);
  EXPECT_EQ(text.find("fb"), std::string::npos);
}

// The fields of a player record without heroes, each field's bytes apart:
// name, selected hero, skin, level, group, Facebook id, e-mail, session
// order, wins, defeats, leaves, account, hero count, division, league.
namespace {
// Joins the fields with single spaces to match the output of Hex. FF FF is -1 in 16 bits, meaning
// no selected hero and no skin, and the 00 just before the league says that there is no division
// index.
std::string PlayerRecord(const char* name, const char* level, const char* facebookId, const char* league,
                         const char* email = "00") {
  std::string out;
  for (const char* field : {name, "FF FF", "FF FF", level, "00 00 00 00", facebookId, email, "00 00 00 00",
                            "00 00 00 00", "00 00 00 00", "00 00 00 00", "00", "00 00 00 00", "00", league}) {
    if (!out.empty()) out += ' ';
    out += field;
  }
  return out;
}
}  // namespace

// Null texts travel as 00 and empty ones as 01 (length + 1), and each comes
// back as it went: the name, the Facebook id, the e-mail and the league (an
// e-mail's address itself is not kept: a text comes back empty).
TEST(PlayerBattleData, NullAndEmptyTextsStayApart) {
  struct Case {
    const char* name;
    std::optional<std::string> text;
    const char* bytes;
  };
  const Case cases[] = {
      {"null", std::nullopt, "00"},
      {"empty", std::string(), "01"},
      {"a text", std::string("A"), "02 41 00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string expected = PlayerRecord(c.bytes, "01 00", c.bytes, c.bytes, c.bytes);
    // Read back, an e-mail is there or not, but it holds no address.
    const std::string again = PlayerRecord(c.bytes, "01 00", c.bytes, c.bytes, c.text ? "01" : "00");
    PlayerData player(int16_t(1), c.text, AccountType::Base, Heroes(), 0, 0, c.text, c.text, 0, 0, 0, 0,
                      std::nullopt, c.text);
    const auto bytes = Write(player, Plain());
    EXPECT_EQ(Hex(bytes), expected);
    // The target starts with other texts and a division of 3, so a null that merely left a field
    // untouched would show up as "old" or as a remaining division.
    PlayerData read(int16_t(5), "old", AccountType::Trial, Heroes(), 0, 0, "old", "old", 0, 0, 0, 0, 3, "old");
    Reader reader(bytes, Plain());
    ASSERT_TRUE(read.Serialize(*reader));
    EXPECT_EQ(read.Name(), c.text);
    EXPECT_EQ(read.League(), c.text);
    EXPECT_FALSE(read.DivisionIndex().has_value());
    EXPECT_EQ(Hex(Write(read, Plain())), again) << "the Facebook id and e-mail too";
  }
  // A fresh record holds null texts; one made for a name alone holds that
  // name and an empty e-mail (01), the rest null.
  PlayerData fresh;
  EXPECT_EQ(Hex(Write(fresh, Plain())), PlayerRecord("00", "00 00", "00", "00"));
  const auto created = PlayerData::CreatePlayerData({}, "A");
  EXPECT_FALSE(created->League().has_value());
  EXPECT_EQ(Hex(Write(*created, Plain())), PlayerRecord("02 41 00", "01 00", "00", "00", "01"));

  // The player's statistics name, after the two 12-byte tallies, then the account byte.
  for (const auto& text : {std::optional<std::string>(), std::optional<std::string>("")}) {
    BattlePlayerStats stats;
    stats.Name = text;
    const auto written = Write(stats, Plain());
    // Byte 24 is the name's marker and byte 25 the account, so at least 26 bytes must be there
    // before the slice below is taken.
    ASSERT_GT(written.size(), 25u);
    EXPECT_EQ(Hex({written.begin() + 24, written.begin() + 26}), text ? "01 00" : "00 00");
    BattlePlayerStats read;
    read.Name = "old";
    Reader reader(written, Plain());
    ASSERT_TRUE(read.Serialize(*reader));
    EXPECT_EQ(read.Name, text);
  }
}

TEST(PlayerBattleData, AiConfigurationThroughTheRegisteredReader) {
  auto config = std::make_unique<TestAiConfiguration>();
  config->Template = 6632;
  PlayerHero bot(12, 0, 1, std::nullopt, std::nullopt, std::move(config), nullptr, 1.0f);
  const auto bytes = Write(bot, Plain());
  // The configuration comes last in the hero's record: a flag byte of 01, then Template, where
  // 6632 is 0x19E8 and is stored low byte first as E8 19 00 00.
  EXPECT_EQ(Hex({bytes.end() - 5, bytes.end()}), "01 E8 19 00 00");

  // Without a reader the record cannot be read.
  PlayerHero none;
  Reader without(bytes, Plain());
  EXPECT_THROW(none.Serialize(*without), Shared::InvalidDataException);

  // The reader is registered after the failing read above, which depends on there being none.
  AiReaderScope scope;
  PlayerHero read;
  Reader with(bytes, Plain());
  ASSERT_TRUE(read.Serialize(*with));
  ASSERT_NE(read.AiConfig(), nullptr);
  EXPECT_EQ(dynamic_cast<const TestAiConfiguration&>(*read.AiConfig()).Template, 6632);

  // A record without one leaves the hero's as it was.
  PlayerHero human(12, 0, 1, std::nullopt, std::nullopt, nullptr, nullptr, 1.0f);
  Reader plain(Write(human, Plain()), Plain());
  ASSERT_TRUE(read.Serialize(*plain));
  EXPECT_NE(read.AiConfig(), nullptr);
}

TEST(PlayerBattleData, BadSetsFailCleanly) {
  PlayerDataSet set = Sample();
  const auto good = Write(set, Plain());
  // A failed read must leave the target as it was: one entry, under a role that does not occur in
  // the bad data. Entries taken over before the failure would change the count.
  const auto expectUnchanged = [](const PlayerDataSet& s) {
    ASSERT_EQ(s.PlayerHeroes().Count(), 1);
    EXPECT_EQ(s.GetPlayerRoleHeroes(PlayerRole(7, 7))->Name(), "Keep");
  };
  const auto fresh = [] {
    PlayerDataSet s;
    s.Add(PlayerRole(7, 7), Player("Keep", {}));
    return s;
  };
  {
    // A repeated role.
    PlayerDataSet twice;
    twice.Add(PlayerRole(2, 0), Player("A", {}));
    auto bytes = Write(twice, Plain());
    // Takes the single entry without its four count bytes. Raising the count to 2 and appending
    // this copy gives a well-formed set whose second role repeats the first.
    auto one = std::vector<uint8_t>(bytes.begin() + 4, bytes.end());
    bytes[0] = 2;
    bytes.insert(bytes.end(), one.begin(), one.end());
    PlayerDataSet target = fresh();
    Reader reader(bytes, Plain());
    EXPECT_THROW(target.Serialize(*reader), Shared::ArgumentException);
    expectUnchanged(target);
  }
  // The three counts fail in different ways: -1 is negative, a million is far beyond the data, and
  // 4 is just one more than the three entries present, so reading runs out at the very end. The
  // exception types may differ, hence the common base.
  for (int32_t count : {-1, 1000000, 4}) {
    auto bytes = good;
    std::memcpy(bytes.data(), &count, 4);
    PlayerDataSet target = fresh();
    Reader reader(bytes, Plain());
    EXPECT_THROW(target.Serialize(*reader), std::exception) << count;
    expectUnchanged(target);
  }
  {
    // A hero count beyond the bytes left.
    PlayerDataSet one;
    one.Add(PlayerRole(2, 0), Player("A", {}));
    auto bytes = Write(one, Plain());
    // The count, the role, the name, three shorts, the group, the Facebook
    // id and e-mail, four ints and the account lead to the hero count.
    const size_t at = 4 + 1 + 3 + 6 + 4 + 9 + 1 + 16 + 1;
    // Confirms that the offset, 45 in all, lands on the low byte of the hero count, which is 0 for
    // a player without heroes. The name "A" takes 3 bytes and the id "fb-1" takes 1 + 4 * 2 = 9; a
    // change to the record's layout means redoing this sum.
    ASSERT_EQ(bytes[at], 0);
    // Setting the third byte of the count to 0x10 makes it 0x100000, or 1,048,576 heroes.
    bytes[at + 2] = 0x10;
    PlayerDataSet target = fresh();
    Reader reader(bytes, Plain());
    EXPECT_THROW(target.Serialize(*reader), Shared::InvalidDataException);
    expectUnchanged(target);
  }
  // Each cut is shorter than the full data, so no prefix may pass as a complete set. The first one
  // is empty and lacks even the count.
  for (size_t cut = 0; cut < good.size(); cut += 5) {
    PlayerDataSet target = fresh();
    Reader reader(std::vector<uint8_t>(good.begin(), good.begin() + long(cut)), Plain());
    EXPECT_ANY_THROW(target.Serialize(*reader)) << cut;
    expectUnchanged(target);
  }
}

TEST(PlayerBattleData, TextForms) {
  LogCapture log;
  Descriptions descriptions;
  auto unit = Unit(12, "Spear");
  std::vector<std::unique_ptr<UnitRuneItem>> runes;
  runes.push_back(std::make_unique<UnitRuneItem>("fire", true));
  runes.push_back(std::make_unique<UnitRuneItem>("ice", true));
  runes.push_back(std::make_unique<UnitRuneItem>("wind", true));
  // The ids follow the list positions. The hero's runes are 0 and 2, so the text below names fire
  // and wind but not ice.
  for (uint8_t i = 0; i < 3; ++i) runes[i]->SetId(i);
  unit->UnitRunes = std::make_unique<UnitRunesData>(std::move(runes));
  ASSERT_TRUE(descriptions.SetDescriptionsData("u", UnitsBlob(Units(std::move(unit)))));
  auto hero = Hero(12, 0);
  // The unit's name and the rune names come from the descriptions. A missing weapon prints as -1
  // here, although WeaponItemId() gives 0 for a hero from the same builder.
  EXPECT_EQ(hero->GetInfo(&descriptions),
            "(Spear, Id: 12, Level: 9, Health: 50%, Runes: <fire, wind>)\n"
            "Hero item desc id - '501'\nWeaponFirst item desc id - '-1'\nWeaponSecond item desc id - '-1'\n"
            "Special item desc id - '115'\nRpgParam  - 'AttackDamage'(value:12.5)\n"
            "Additional ability: 77, Level: 2\n\n");
  // Without descriptions, runes or items and with health at -1, the text shrinks to the id and the
  // level, with <Empty> standing for the runes.
  PlayerHero bare(13, 0, 2, std::nullopt, std::nullopt, nullptr, nullptr, -1);
  EXPECT_EQ(bare.ToString(), "(Id: 13, Level: 2, Runes: <Empty>)\n\n");
  PlayerData player(int16_t(3), "Ann", AccountType::Trial, Heroes(), 0, 0, "", 0, 0, 0, 0, std::nullopt, "");
  EXPECT_EQ(player.ToString(), "[Name: Ann, Lvl: 3, Acc: Trial, Heroes: Empty]");
  PlayerDataSet set;
  set.Add(PlayerRole(2, 0), std::make_unique<PlayerData>(int16_t(3), "Ann", AccountType::Base, Heroes(), 0, 0, "", 0,
                                                         0, 0, 0, std::nullopt, ""));
  EXPECT_EQ(set.ToString(), "HeroesSet:\n[role(2;0)] : [Name: Ann, Lvl: 3, Acc: Base, Heroes: Empty]\n");
  EXPECT_TRUE(log.Texts().empty());
}

TEST(PlayerBattleData, MetaStatsBecomeBattleBonuses) {
  Shared::HashDictionary<int16_t, float> stats;
  stats.Add(2, 100);
  stats.Add(10, 0.5f);
  stats.Add(3, 40);
  stats.Add(99, 1);
  // Stat 10 does not appear in the result but raises stat 2 by its fraction: 100 * (1 + 0.5) =
  // 150. With the flag off, the value stays at 100. Stat 99 has no battle parameter and is left
  // out without an error.
  const auto calc = MetaRpgParam::Map(stats, true);
  ASSERT_EQ(calc.size(), 2u);
  EXPECT_EQ(calc[0]->RpgParameter, RpgParameter::MaxHealth);
  EXPECT_EQ(calc[0]->Value, 150.0f);
  EXPECT_EQ(calc[1]->RpgParameter, RpgParameter::AttackDamage);
  EXPECT_EQ(calc[1]->Value, 40.0f);
  EXPECT_EQ(MetaRpgParam::Map(stats, false)[0]->Value, 100.0f);
  const auto& map = Shared::CommonData::RpgParam::BATTLE_PARAMS_MAP();
  EXPECT_EQ(map.size(), 8u);
  EXPECT_EQ(map.at(9), RpgParameter::LifeSteal);
  EXPECT_EQ(map.at(8), RpgParameter::CooldownReduction);
  MetaRpgParam param(int16_t(7), 2.5f);
  // The id 7 takes two bytes, and 2.5 is the float 0x40200000, stored low byte first.
  EXPECT_EQ(Hex(Write(param, Plain())), "07 00 00 00 20 40");
}

// ---------------------------------------------------------------------------

TEST(BattleStatistics, TalliesAndRecords) {
  StatsPart part;
  // Zero and negative amounts are ignored, so the total below is 7 and not 2.
  part.AddDamage(0);
  part.AddDamage(-5);
  part.AddDamage(7);
  part.AddFrag();
  part.AddDeath();
  EXPECT_EQ(part.Damage, 7);
  BattleTeamStats team;
  team.Hero = part;
  // A team's record is two tallies of 12 bytes each, with no header around them.
  EXPECT_EQ(Write(team, Plain()).size(), 24u);

  BattlePlayerStats player;
  player.Name = "Ann";
  player.AccountType = AccountType::Supervisor;
  // Two starts against one end describe an absence that is still running. The lists differ in
  // length, so each has to travel with its own count.
  player.BeginAfkTimes = {100, 300};
  player.EndAfkTimes = {200};
  player.AfkSeconds = 100;
  // Killing the same id twice raises one counter to 2, as checked after the round trip.
  player.AddKill(7);
  player.AddKill(7);
  player.Creep.Frags = 4;
  const auto bytes = Write(player, Plain());
  BattlePlayerStats read;
  Reader reader(bytes, Plain());
  ASSERT_TRUE(read.Serialize(*reader));
  EXPECT_EQ(read.Name, "Ann");
  EXPECT_EQ(read.AccountType, AccountType::Supervisor);
  EXPECT_EQ(read.BeginAfkTimes, (std::vector<int64_t>{100, 300}));
  EXPECT_EQ(read.EndAfkTimes, std::vector<int64_t>{200});
  EXPECT_EQ(read.AfkSeconds, 100);
  EXPECT_EQ(read.FragsData.Data->At(7), 2);
  EXPECT_EQ(read.Creep.Frags, 4);
  EXPECT_EQ(Write(read, Plain()), bytes);
}

// ---------------------------------------------------------------------------

TEST(ResourceCheckerTest, FingerprintOfTheSevenFiles) {
  TempFolder folder;
  // Gives each file one byte made from the length of its name, so that the loop below can work out
  // the same content without reading the files.
  for (const std::string& file : ResourceChecker::mControlBytesFiles) folder.Write(file, {uint8_t(file.size())});
  FileResourceProvider provider(folder.Root().string());
  ResourceChecker checker(provider);
  ASSERT_TRUE(checker.RefreshHash());
  const std::string first = *checker.ResourceHash();
  EXPECT_EQ(first.size(), 32u);
  EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos);
  // Repeats the calculation by hand: hash each file, join the hex texts in list order, then hash
  // the joined text. Seven hashes of 32 characters give the 224 checked below, and a change in the
  // order of the list would change the fingerprint.
  std::string concatenation;
  for (const std::string& file : ResourceChecker::mControlBytesFiles) {
    const uint8_t byte = uint8_t(file.size());
    concatenation += Shared::MD5Helper::GetMd5Hash(std::span<const uint8_t>(&byte, 1));
  }
  EXPECT_EQ(concatenation.size(), 224u);
  EXPECT_EQ(first, Shared::MD5Helper::GetMd5Hash(std::string_view(concatenation)));

  folder.Write(ResourceChecker::mControlBytesFiles[4], {1, 2});
  ASSERT_TRUE(checker.RefreshHash());
  EXPECT_NE(*checker.ResourceHash(), first);
  // A refresh that fails must also drop the hash from the earlier success; otherwise a caller
  // could go on using a value that no longer matches the files.
  std::filesystem::remove(folder.Root() / ResourceChecker::mControlBytesFiles[6]);
  EXPECT_FALSE(checker.RefreshHash());
  EXPECT_FALSE(checker.ResourceHash().has_value());
}

TEST(ResourceCheckerTest, TextFilesIgnoreLineEndsAndMarks) {
  TempFolder folder;
  const auto bytes = [](const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); };
  folder.Write("unix.txt", bytes("a\nb\n"));
  folder.Write("dos.txt", bytes("a\r\nb\r\n"));
  // The literal is split because the letter a is a hex digit and would otherwise be read as part
  // of the \xBF escape. The carriage return comes after the line feed here, so handling just the
  // usual \r\n pair would not be enough.
  folder.Write("bom.txt", bytes("\xEF\xBB\xBF" "a\n\rb\n"));
  // The same text in little-endian UTF-16 behind its FF FE mark. It can match only if the hash is
  // taken over the decoded text and not over the raw bytes.
  folder.Write("utf16.txt", {0xFF, 0xFE, 'a', 0, '\r', 0, '\n', 0, 'b', 0, '\n', 0});
  FileResourceProvider provider(folder.Root().string());
  ResourceChecker checker(provider);
  const auto unix = checker.Compute({}, {"unix.txt"});
  ASSERT_TRUE(unix.has_value());
  EXPECT_EQ(checker.Compute({}, {"dos.txt"}), unix);
  EXPECT_EQ(checker.Compute({}, {"bom.txt"}), unix);
  EXPECT_EQ(checker.Compute({}, {"utf16.txt"}), unix);
  // An empty list gives no hash at all, not the hash of nothing, and a missing file gives none
  // either.
  EXPECT_FALSE(checker.Compute({}, {}).has_value());
  EXPECT_FALSE(checker.Compute({}, {"missing.txt"}).has_value());
}

// ---------------------------------------------------------------------------

namespace {

// Leaves SceneName and the index fields unset, so the values that the catalogue test finds there
// must have been filled in while loading.
std::unique_ptr<MissionInfo> Mission(const std::string& uid, const std::string& display, const std::string& scene) {
  auto m = std::make_unique<MissionInfo>();
  m->Uid = uid;
  m->DisplayName = display;
  m->PathToVisualScene = scene;
  m->Type = MissionType::TowerPVE;
  m->PositionAtMap = Geom2d::Vector(3, 4);
  m->PredefinedEnemyHeroesIds = {7};
  return m;
}

// Builds one difficulty from lists of mission ids, one inner list per chapter. Chapter ids join
// the level's number and a count from 0, so the second chapter of Hard, whose value is 30, is
// "30-ch1".
std::unique_ptr<MissionsDifficultyInfo> Block(DifficultyLevel level, std::vector<std::vector<std::string>> chapters) {
  auto block = std::make_unique<MissionsDifficultyInfo>();
  block->Level = level;
  int n = 0;
  for (const auto& uids : chapters) {
    auto chapter = std::make_unique<ChapterInfo>();
    chapter->Uid = std::to_string(int32_t(level)) + "-ch" + std::to_string(n++);
    for (const auto& uid : uids) chapter->MissionsInfo.push_back(Mission(uid, "name_" + uid, "Scenes/" + uid + ".scene"));
    block->ChaptersInfoList.push_back(std::move(chapter));
  }
  return block;
}

}  // namespace

TEST(MissionsCatalogue, LoadsIndexesAndWalks) {
  auto container = std::make_unique<MissionsDataContainer>();
  container->Difficulties.push_back(Block(DifficultyLevel::Easy, {{"e1", "dup"}, {"e3"}}));
  container->Difficulties.push_back(Block(DifficultyLevel::Hard, {{"h1"}, {"h2"}, {"h3", "dup"}}));
  MissionsData missions;
  // The index of a level is known before anything is loaded, while the list of difficulties stays
  // null until Init.
  EXPECT_EQ(missions.GetDifficultyIndex(DifficultyLevel::Easy), 0);
  EXPECT_EQ(missions.GetDifficultyIndex(DifficultyLevel::Hard), 1);
  EXPECT_EQ(missions.GetDifficultyIndex(DifficultyLevel::Normal), -1);
  EXPECT_EQ(missions.DifficultiesList(), nullptr);
  // Loading goes through a serialized blob, so the type, map position and enemy ids checked below
  // have also survived writing and reading.
  missions.Init(BlobFile(std::move(container), true));
  ASSERT_NE(missions.DifficultiesList(), nullptr);
  EXPECT_EQ(missions.DifficultiesList()->size(), 2u);

  const MissionInfo* h3 = missions.GetMission("h3");
  ASSERT_NE(h3, nullptr);
  EXPECT_EQ(h3->SceneName, "h3");
  EXPECT_EQ(h3->IndexInChapter, 0);
  EXPECT_EQ(h3->MissionIndexInAct, 0);
  EXPECT_EQ(h3->Type, MissionType::TowerPVE);
  EXPECT_EQ(h3->PositionAtMap, Geom2d::Vector(3, 4));
  EXPECT_EQ(h3->PredefinedEnemyHeroesIds, std::vector<int16_t>{7});
  EXPECT_EQ(h3->DifficultyLevel(), DifficultyLevel::Hard);
  int32_t chapter = -1, number = -1;
  std::string key;
  // These numbers count from 1, unlike IndexInChapter: h3 is the first mission of the third Hard
  // chapter, which gives chapter 3 and number 1.
  ASSERT_TRUE(missions.GetChapterNumberAndMissionName("h3", chapter, number, key));
  EXPECT_EQ(chapter, 3);
  EXPECT_EQ(number, 1);
  EXPECT_EQ(key, "name_h3");
  // A failed lookup does not leave the outputs alone: the 3, 1 and "name_h3" from the call above
  // are reset to zeros and an empty text.
  EXPECT_FALSE(missions.GetChapterNumberAndMissionName("nope", chapter, number, key));
  EXPECT_EQ(chapter, 0);
  EXPECT_EQ(number, 0);
  EXPECT_EQ(key, "");
  EXPECT_EQ(missions.GetMission("nope"), nullptr);
  EXPECT_EQ(missions.GetChapter("nope"), nullptr);
  EXPECT_EQ(missions.GetChapterByMission("nope"), nullptr);

  // The later block wins the map; the walk finds the earlier block first.
  EXPECT_EQ(missions.GetMission("dup")->DifficultyLevel(), DifficultyLevel::Hard);
  EXPECT_EQ(missions.GetChapterByMission("dup")->Uid, "10-ch0");
  EXPECT_EQ(missions.GetChapter("30-ch1")->GetMission(0)->Uid, "h2");
  // Positions past the end and below zero give null, so a caller can probe without checking the
  // range first.
  EXPECT_EQ(missions.GetChapter("30-ch1")->GetMission(1), nullptr);
  EXPECT_EQ(missions.GetChapter("30-ch1")->GetMission(-1), nullptr);
  EXPECT_EQ(missions.GetDifficulty(DifficultyLevel::Easy)->ChaptersInfoList.size(), 2u);
  EXPECT_EQ(MissionInfo().MissionIndexInAct, -1);
  // Both the folders and the extension are removed; this is how "Scenes/h3.scene" relates to the
  // scene name "h3" above.
  EXPECT_EQ(MissionInfo::FileNameWithoutExtension("Scenes/Forest/Forest_03.scene"), "Forest_03");
}

TEST(MissionsCatalogue, ALevelWithoutABlockIsSkipped) {
  auto container = std::make_unique<MissionsDataContainer>();
  container->Difficulties.push_back(Block(DifficultyLevel::Hard, {{"h1"}}));
  // Here the list holds a null entry and has no block for Easy; the search must get past both and
  // still find the mission under Hard.
  container->Difficulties.push_back(nullptr);
  MissionsData missions;
  missions.InitInternal(std::move(container));
  EXPECT_EQ(missions.GetChapterByMission("h1")->Uid, "30-ch0");
  // A null container is accepted without an exception. Empty bytes are too, as shown below, and
  // lookups then answer null.
  missions.InitInternal(nullptr);
  MissionsData empty;
  empty.Init(std::vector<uint8_t>{});
  EXPECT_EQ(empty.GetChapterByMission("h1"), nullptr);
  EXPECT_EQ(empty.GetMission("h1"), nullptr);
}
