// Commands and logic messages on the wire: their type codes, model ids and
// golden bytes, a round trip of every one, the spawn-time rules, and the
// records that refuse to be written when their one-byte counts overflow.

#include <gtest/gtest.h>

#include <functional>

#include "battle/common/statistics/StatisticsSummary.h"
#include "battle/common/tests/TickSupport.h"
#include "testing/LogCapture.h"

using namespace TickTest;

namespace {

using EntityTest::Hex;

// Every test on this fixture needs the model ids registered first, because the writer puts a
// model's id in front of its fields and the reader picks the type from it.
struct Wire : ::testing::Test {
  Wire() { EnsureBattleModels(); }
  // Takes over the caller's message: it is written, then released to its pool, so the pointer must
  // not be used after the call. A test that wants two variants of a message has to construct it
  // twice.
  template <class T>
  static std::string HexOf(T* pooled) {
    const std::string text = Hex(WriteModel(pooled));
    pooled->Release();
    return text;
  }
};

TEST_F(Wire, CommandsCarryTheirCodes) {
  struct Row {
    CommandData* command;
    int32_t code;
  };
  const Row rows[] = {
      {MoveToCommandData::Construct(EntityId(1), DeltaTime(10), {}, {}, false, false, false), CommandType::Move},
      {TryCastAbilityCommandData::Construct(EntityId(1), AbilitySlotType::Active, AbilitySlotId(0), {}, 3, {}, false),
       CommandType::Cast},
      {TryCancelAbilityCommandData::Construct(EntityId(1), Time(), AbilitySlotType::Active, AbilitySlotId(1)),
       CommandType::CancelAbility},
      {SetActiveHeroCommandData::Construct(EntityId(1), Time(), 1, PlayerRole(1, 0)), CommandType::ActiveHero},
      {CheatCommandData::Construct(EntityId(1), Time(), PlayerRole(1, 0), EntityId(2), "god", 4), CommandType::CheatCommand},
      {UpdateAggroDataCommandData::Construct(EntityId(1), Time(), 2.0f, {}, {}, EntityId(3)), CommandType::UpdateAggroData},
      {PlayerMessageCommandData::Construct(EntityId(1), {}, ChatMessageGroup::Emoji, 2), CommandType::PlayerMessage},
      {TryBuyBattleItemCommandData::Construct(EntityId(1), Time(), 5), CommandType::BuyBattleItem},
      {TrySellBattleItemCommandData::Construct(EntityId(1), Time(), 5), CommandType::SellBattleItem},
      {PreorderBattleItemCommandData::Construct(EntityId(1), Time(), 5), CommandType::PreorderBattleItem},
      {TryGetTrustedUnitInfoCommandData::Construct(EntityId(1), Time(), {}), CommandType::TrustedUnitInfo},
      {SendAfkStateCommandData::Construct(EntityId(1), Time(), AfkState::Afk), CommandType::SendAfkState},
      {TryUpgradeAbilityCommandData::Construct(EntityId(1), Time()), CommandType::UpgradeAbility},
      {ReloadAbilitySlotClipCommandData::Construct(EntityId(1), Time(), AbilitySlotType::Active, AbilitySlotId(0)),
       CommandType::ReloadAbilitySlotClip},
      {RespawnCommandData::Construct(EntityId(1)), CommandType::Respawn},
      {TryChangeWeaponCommandData::Construct(EntityId(1), Time()), CommandType::ChangeWeapon},
      {SendWpReachedCommandData::Construct(EntityId(1), Time(), 3), CommandType::SendWpReached},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(row.command->Type(), row.code);
    // Clients may send codes 1 to 7, 11 to 15 and anything above 100; the gaps 8 to 10 and 16 to
    // 100 are refused. A new command code has to land in the right range, or this expectation
    // fails for its row.
    const bool accepted = (row.code >= 1 && row.code <= 7) || (row.code >= 11 && row.code <= 15) || row.code > 100;
    EXPECT_EQ(CommandType::AcceptedFromClient(row.code), accepted) << row.code;
    row.command->Release();
  }
}

TEST_F(Wire, GoldenBytesOfCommands) {
  // Numbers go out low byte first: model id 60 is 0x003C and becomes 3C00, and target 3 becomes
  // 03000000. All golden strings here follow that order, split into one literal per field.
  EXPECT_EQ(HexOf(RespawnCommandData::Construct(EntityId(3))), "3C00" "03000000") << "model 60, the target alone";
  // The byte after the target tells which overload built the message and so what follows it. 00 is
  // a ping with its kind and two floats, 01 a chat group with a 16-bit value, and 02 a surrender
  // answer with a single byte.
  EXPECT_EQ(HexOf(PlayerMessageCommandData::Construct(EntityId(9), {}, PingNotification::AttackTurret, {1.0f, 2.0f})),
            "0900" "09000000" "00" "03" "0000803F" "00000040");
  EXPECT_EQ(HexOf(PlayerMessageCommandData::Construct(EntityId(9), {}, ChatMessageGroup::Custom, int16_t(5))),
            "0900" "09000000" "01" "02" "0500");
  EXPECT_EQ(HexOf(PlayerMessageCommandData::Construct(EntityId(9), {}, SurrenderMessageGroup::Yes)),
            "0900" "09000000" "02" "01");
  // The duration of 50 is 0x32 and takes four bytes, followed by three floats for the delta and
  // the rotation. The three flags are not packed: each takes a byte of its own, here 01, 00 and
  // 01.
  EXPECT_EQ(HexOf(MoveToCommandData::Construct(EntityId(2), DeltaTime(50), {1.0f, 0.0f}, Geom2d::Rotation(0.0f), true,
                                               false, true)),
            "0500" "02000000" "32000000" "0000803F" "00000000" "00000000" "01" "00" "01");
  EXPECT_EQ(HexOf(TryCancelAbilityCommandData::Construct(EntityId(4), Time(), AbilitySlotType::Passive, AbilitySlotId(2))),
            "0800" "04000000" "03" "02" "04000000");
  // Two bytes of id, four of target and four of state make up the whole message. The time handed
  // to Construct has no bytes on the wire, so a reader cannot get it back.
  EXPECT_EQ(HexOf(SendAfkStateCommandData::Construct(EntityId(4), Time(), AfkState::Afk)), "0E00" "04000000" "02000000");
}

TEST_F(Wire, ANewCastCommandHasNoAbilityAndNoTarget) {
  // Built directly rather than through Construct, so this shows the defaults of the type itself.
  // An ability id of -1 marks "none", because 0 could be a real id.
  TryCastAbilityCommandData fresh;
  EXPECT_EQ(fresh.AbilityId(), -1);
  EXPECT_EQ(fresh.Target(), EntityId::Invalid);
  // The overload without a slot has to leave both slot fields invalid, so that a receiver can tell
  // "no slot given" from slot 0.
  TryUpgradeAbilityCommandData* upgrade = TryUpgradeAbilityCommandData::Construct(EntityId(5), Time());
  EXPECT_EQ(upgrade->SlotType(), AbilitySlotType::Invalid);
  EXPECT_FALSE(upgrade->SlotTypeId().IsValid());
  upgrade->Release();
}

TEST_F(Wire, AbilityContextParamsCarryTheNameOnlyForConstantsAndFunctions) {
  // The name is set but must not be written: the two ids take four and two bytes and the type one,
  // seven in all. That is why the function case below only has to be longer than seven bytes to
  // show that its name was added.
  AbilityContextParams cooldown(1, 2, AbilityContextParamType::Cooldown, "ignored");
  EXPECT_EQ(Hex(EntityTest::PlainWritten([&](Serializer::IBinarySerializer& w) { cooldown.Serialize(w); })),
            "01000000" "0200" "01");
  AbilityContextParams func(1, 2, AbilityContextParamType::Func, "dmg");
  const auto bytes = EntityTest::PlainWritten([&](Serializer::IBinarySerializer& w) { func.Serialize(w); });
  EXPECT_GT(bytes.size(), 7u);
  AbilityContextParams read;
  // The reader has to take the type before the name, since the type decides whether a name follows
  // at all. Changing the field order in Serialize would break this read.
  EntityTest::Reader reader(bytes, false);
  read.Serialize(*reader);
  EXPECT_EQ(read.Param, "dmg");
  EXPECT_EQ(read.ParamType, AbilityContextParamType::Func);
}

TEST_F(Wire, GoldenBytesOfMessages) {
  // The last two bytes pack three values: bits 0 to 2 hold the slot type, bits 3 to 8 the slot id
  // and the bits from 9 up the result. 553 is 0x0229, hence 2902. A slot id therefore has room for
  // 0 to 63, and the round trip test uses 63 to fill it.
  EXPECT_EQ(HexOf(TryCastResult::Construct(EntityId(7), AbilitySlotType::Active, 5, Time(1000), true)),
            "6E00" "E8030000" "0700" "2902")
      << "the time, the target in 16 bits, then 1 + 5 * 8 + 512 = 553";
  EXPECT_EQ(HexOf(EndBattle::Construct()), "6F00") << "no payload, not even the target";
  EXPECT_EQ(HexOf(PlayerPing::Construct(EntityId(9), PingNotification::Attack, {1.0f, 2.0f})),
            "7000" "09000000" "06" "0000803F" "00000040");
  // Only values that were set are written, and a 16-bit mask in front says which ones. The armor
  // is bit 1, so the mask is 2 and a single float follows; a reader has to walk the bits in the
  // same order as the writer.
  TrustedUnitInfoMessage* info = TrustedUnitInfoMessage::Constuct(EntityId(5));
  info->SetArmor(3.0f);
  EXPECT_EQ(HexOf(info), "2C00" "05000000" "0200" "00004040") << "the flag of the armor and its one float";
  // A parameter whose value was never assigned still writes its float, as zero. Unlike the unit
  // info above, this message has no mask, so its length does not depend on the value.
  EXPECT_EQ(HexOf(AbilityParamValue::Constuct(7)), "2E00" "0700" "00000000");
  AbilityParamValue* param = AbilityParamValue::Constuct(7);
  param->ParamValue = 1.5f;
  EXPECT_EQ(HexOf(param), "2E00" "0700" "0000C03F");
  // The wire order differs from the argument order: the second unit, 3, goes first, then the
  // change, then the first unit, 2. The change is signed, so -40 is written as D8FFFFFF.
  // ChangeResource below swaps its two units in the same way.
  EXPECT_EQ(HexOf(HPChange::Construct(EntityId(2), EntityId(3), true, ChangeHPMode::Magical, -40)),
            "6500" "03000000" "D8FFFFFF" "02000000" "01" "02");
  EXPECT_EQ(HexOf(SetAreaPassabilityMessage::Construct(4, CollisionMask::Player)), "2900" "04000000" "01000000");
  EXPECT_EQ(HexOf(TimeScaleMessage::Construct(0.5f)), "2000" "0000003F");
  EXPECT_EQ(HexOf(ChangeResource::Construct(EntityId(1), EntityId(2), UnitResourcesType::Gold, 25)),
            "7300" "02000000" "01000000" "19000000" "02");
}

TEST_F(Wire, TryCastResultReadsTheResultFromAnyOfItsHighBits) {
  // Slot type 1, id 5 and bit 12 set instead of bit 9.
  const std::vector<uint8_t> bytes = {0x6E, 0x00, 0, 0, 0, 0, 0xFF, 0xFF, 0x29, 0x10};
  auto read = ReadModel<LogicMessage>(bytes);
  auto* result = dynamic_cast<TryCastResult*>(read.get());
  ASSERT_NE(result, nullptr);
  EXPECT_TRUE(result->Result());
  EXPECT_EQ(result->SlotTypeId(), 5);
  // The target has only 16 bits on the wire, and FFFF has to come back as -1, not as 65535. Ids
  // that should survive this message must lie between -32768 and 32767.
  EXPECT_EQ(result->Target(), EntityId(-1)) << "sign-extended";
}

TEST_F(Wire, DisconnectMessageNeverCarriesItsReason) {
  std::vector<TeamResult> results{TeamResult(Team::Blue1, PlayerResultType::DefeatTimeout, {PlayerRole(1, 0)})};
  const std::string text = HexOf(DisconnectMessage::Construct(results, BattleFinishState::Surrender));
  EXPECT_EQ(text.substr(0, 4), "6700");
  // The search runs over hex text, so it finds the team and its result wherever the fields before
  // them end. Both are four bytes wide.
  EXPECT_NE(text.find("01000000" "03000000"), std::string::npos) << "team 1, result DefeatTimeout as int32 3";
  // The last byte is compared on its own, so a field added behind the finish state would show up
  // here.
  EXPECT_EQ(text.substr(text.size() - 2), "02") << "the finish state closes the message";
}

TEST_F(Wire, TeamResultAnswersPerRole) {
  TeamResult result(Team::Blue1, PlayerResultType::Win, {PlayerRole(1, 0), PlayerRole(1, 1), PlayerRole(1, 2)});
  // A personal result overrides the shared one for that role alone. The other roles, and the
  // Result field itself, keep the team's Win, and a role outside the team gets an empty optional
  // instead of the team's result.
  result.SetPersonalResult(PlayerRole(1, 1), PlayerResultType::DefeatLeave);
  EXPECT_EQ(result.GetResultForRole(PlayerRole(1, 0)), PlayerResultType::Win);
  EXPECT_EQ(result.GetResultForRole(PlayerRole(1, 1)), PlayerResultType::DefeatLeave);
  EXPECT_EQ(result.GetResultForRole(PlayerRole(1, 2)), PlayerResultType::Win);
  EXPECT_FALSE(result.GetResultForRole(PlayerRole(2, 0)).has_value());
  EXPECT_EQ(result.Result, PlayerResultType::Win);
}

TEST_F(Wire, SurrenderStateKeepsVotesOnlyWhileVoting) {
  const std::vector<SurrenderState::Vote> votes{{PlayerRole(1, 0), true}, {PlayerRole(1, 1), false}};
  // Votes are passed in on purpose although the state is Cooldown: Construct has to drop them. On
  // the wire, a zero byte then stands where the vote count would be.
  SurrenderState* cooldown = SurrenderState::Construct(SurrenderState::VoteState::Cooldown, Time(1), Time(2), 3, &votes);
  EXPECT_FALSE(cooldown->Votes().has_value());
  EXPECT_EQ(HexOf(cooldown), "7100" "01" "01000000" "02000000" "03" "00");
  SurrenderState* voting = SurrenderState::Construct(SurrenderState::VoteState::Voting, Time(1), Time(2), 3, &votes);
  EXPECT_NE(voting->ToString().find("\n ["), std::string::npos);
  const auto bytes = WriteModel(voting);
  voting->Release();
  // Ten hex digits are the last five bytes. A role fits in one byte with the team in the high half
  // and the index in the low half, so (1, 0) is 10 and (1, 1) is 11, each followed by its vote as
  // 01 or 00.
  EXPECT_EQ(Hex(bytes).substr(Hex(bytes).size() - 10), "02" "10" "01" "11" "00") << "count, then role and vote each";
  auto read = ReadModel<LogicMessage>(bytes);
  auto* state = dynamic_cast<SurrenderState*>(read.get());
  ASSERT_NE(state, nullptr);
  ASSERT_TRUE(state->Votes().has_value());
  EXPECT_EQ(*state->Votes(), votes);
}

TEST_F(Wire, MoreVotesThanTheCountHoldsAreRefused) {
  Testing::LogCapture log;
  // One vote more than a one-byte count can hold. Cut down to a byte, 256 would become 0, and the
  // reader would take the votes for whatever follows, so the writer has to fail instead.
  std::vector<SurrenderState::Vote> votes(256, {PlayerRole(1, 0), true});
  SurrenderState* state = SurrenderState::Construct(SurrenderState::VoteState::Voting, Time(1), Time(2), 3, &votes);
  Serializer::ModelFactory factory;
  Serializer::DataWriter writer(factory);
  // The ref is handed the message, so no Release is called on it here. The writer is used directly
  // because the test needs the result of Add.
  auto ref = Serializer::ModelRef<LogicMessage>::FromPool(state);
  EXPECT_FALSE(writer.Add(ref));
  bool logged = false;
  // The line must begin with its level and mention the votes; other lines may stand beside it, and
  // the exact wording is left open.
  for (const std::string& line : log.Formatted()) logged |= line.find("ERROR") == 0 && line.find("votes") != std::string::npos;
  EXPECT_TRUE(logged);
}

TEST(SpawnTimes, ChangeRules) {
  // The changed flag is cleared before each step, so that every expectation shows the effect of
  // one call. Only a call that alters the stored times may raise it; repeating a known time or
  // respawning an unlisted unit must not.
  SpawnTimes times;
  EXPECT_FALSE(times.IsChanged());
  times.OnUnitWillRespawn(EntityId(1), Time(500));
  EXPECT_TRUE(times.IsChanged());
  times.ClearChanged();
  times.OnUnitWillRespawn(EntityId(1), Time(500));
  EXPECT_FALSE(times.IsChanged()) << "the time already stored";
  times.OnUnitWillRespawn(EntityId(1), Time(600));
  EXPECT_TRUE(times.IsChanged());
  times.ClearChanged();
  times.OnUnitRespawned(EntityId(2));
  EXPECT_FALSE(times.IsChanged()) << "no entry for unit 2";
  times.OnUnitRespawned(EntityId(1));
  EXPECT_TRUE(times.IsChanged());
  Time time;
  // A respawned unit loses its entry altogether, so the lookup reports false instead of handing
  // out an old time.
  EXPECT_FALSE(times.RespawnTimeForUnit(EntityId(1), time));
  times.ClearChanged();
  times.OnSpawnerStartWave(SpawnPointId(3), Time(900));
  EXPECT_TRUE(times.StartSpawnTimeForSpawner(SpawnPointId(3), time));
  EXPECT_EQ(time, Time(900));
  SpawnTimes other;
  other.ClearChanged();
  other.UpdateFrom(times);
  EXPECT_TRUE(other.IsChanged());
  // This wave is added to the source after UpdateFrom, yet the other object sees it, because both
  // now use the same maps. Code that needs a fixed snapshot cannot rely on UpdateFrom, and a later
  // change to either object reaches both.
  times.OnSpawnerStartWave(SpawnPointId(4), Time(1000));
  EXPECT_TRUE(other.StartSpawnTimeForSpawner(SpawnPointId(4), time)) << "the maps are taken over, not copied";
}

TEST(SpawnTimes, TravelsInInsertionOrderInsideItsMessage) {
  EnsureBattleModels();
  SpawnTimes times;
  times.OnUnitWillRespawn(EntityId(9), Time(100));
  times.OnUnitWillRespawn(EntityId(2), Time(200));
  times.OnSpawnerStartWave(SpawnPointId(5), Time(300));
  SpawnTimesMessage* message = SpawnTimesMessage::Construct(Time(7), &times);
  const auto bytes = WriteModel(message);
  message->Release();
  // After the message id 43 comes 1A04, which is 0x041A or 1050, the id of the nested times. Then
  // each map has a one-byte count and its pairs: unit 9 at 100 stays ahead of unit 2 at 200, which
  // sorting by id would reverse. The Time(7) given to Construct does not appear.
  EXPECT_EQ(Hex(bytes), "2B00" "1A04" "02" "09000000" "64000000" "02000000" "C8000000" "01" "05000000" "2C010000");
  auto read = ReadModel<LogicMessage>(bytes);
  auto* spawn = dynamic_cast<SpawnTimesMessage*>(read.get());
  ASSERT_NE(spawn, nullptr);
  Time time;
  EXPECT_TRUE(spawn->GetSpawnTimes()->RespawnTimeForUnit(EntityId(2), time));
  EXPECT_EQ(time, Time(200));
}

TEST(SpawnTimes, AMapLongerThanItsCountIsRefused) {
  EnsureBattleModels();
  Testing::LogCapture log;
  SpawnTimes times;
  // The ids run from 0 to 255, which makes 256 distinct entries and one too many for the one-byte
  // count.
  for (int32_t i = 0; i < 256; ++i) times.OnUnitWillRespawn(EntityId(i), Time(i));
  SpawnTimesMessage* message = SpawnTimesMessage::Construct(Time(0), &times);
  Serializer::ModelFactory factory;
  Serializer::DataWriter writer(factory);
  auto ref = Serializer::ModelRef<LogicMessage>::FromPool(message);
  EXPECT_FALSE(writer.Add(ref));
  bool logged = false;
  for (const std::string& line : log.Formatted()) logged |= line.find("ERROR") == 0 && line.find("SpawnTimes") != std::string::npos;
  EXPECT_TRUE(logged);
  // Removing unit 0 brings the map down to 255, the largest count that fits. A new message and a
  // new writer are used, so nothing left from the refused write can affect the result.
  times.OnUnitRespawned(EntityId(0));
  SpawnTimesMessage* fits = SpawnTimesMessage::Construct(Time(0), &times);
  Serializer::DataWriter again(factory);
  auto ok = Serializer::ModelRef<LogicMessage>::FromPool(fits);
  EXPECT_TRUE(again.Add(ok)) << "255 entries fit";
}

TEST_F(Wire, MoveCommandPrintsItselfAsJson) {
  // Duration, delta and direction are printed as quoted text, type and target as bare numbers. The
  // whole string is compared, so the order of the fields and the spacing are fixed too.
  MoveToCommandData* move =
      MoveToCommandData::Construct(EntityId(2), DeltaTime(50), {1.0f, 0.0f}, Geom2d::Rotation(0.0f), true, false, false);
  const std::string text = move->ToString();
  move->Release();
  EXPECT_EQ(text,
            "{\"Type\": 1, \"Target\": 2, \"Duration\": \"50\", \"Delta\": \"{1;0}\", \"Direction\": \"0 grad\", "
            "\"TryJump\": true}")
      << "only the flags that are set";
}

// Every command and message built here reads back to the same bytes, from
// the model id it is registered under.
TEST_F(Wire, EveryModelRoundTripsThroughItsRegisteredId) {
  // These locals are captured by reference in the rows below, so they have to live until the loop
  // has called every factory.
  SpawnTimes times;
  times.OnUnitWillRespawn(EntityId(3), Time(10));
  CountingMovement movement;
  movement.Areas = {3, 5};
  std::vector<TeamResult> results{TeamResult(Team::Red2, PlayerResultType::Win, {PlayerRole(2, 0)})};
  std::vector<SurrenderState::Vote> votes{{PlayerRole(1, 0), true}};
  std::vector<AbilityContextParams> params{{1, 2, AbilityContextParamType::Const, "c"}};
  // The statistics are moved into their message by the factory for id 31, so that factory can be
  // called only once; a second call would pass an empty pointer.
  auto stats = std::make_unique<StatisticsModel>();
  stats->summaryTeams.emplace();
  stats->summaryTeams->push_back(std::make_unique<SummaryTeamStatisticsModel>());
  // Each row pairs the expected model id with a function that builds the model, so a message
  // exists only while its own row runs. The id is written by hand here rather than looked up, so a
  // type registered under another id fails.
  const std::vector<std::pair<uint16_t, std::function<Serializer::IDataStruct*()>>> rows = {
      {5, [] { return MoveToCommandData::Construct(EntityId(1), DeltaTime(33), {1, 2}, Geom2d::Rotation(1.0f), true, true, true); }},
      {6, [] { return SetActiveHeroCommandData::Construct(EntityId(1), Time(), 2, PlayerRole(1, 1)); }},
      {7, [] { return TryCastAbilityCommandData::Construct(EntityId(1), AbilitySlotType::Active, AbilitySlotId(2),
                                                           UniversalTarget::CreatePosition({3, 4}), 17, ID<ICastAttempt>(9), true); }},
      {8, [] { return TryCancelAbilityCommandData::Construct(EntityId(1), Time(), AbilitySlotType::Active, AbilitySlotId(2)); }},
      {9, [] { return PlayerMessageCommandData::Construct(EntityId(1), {}, PingNotification::Gather, {5, 6}); }},
      {11, [] { return UpdateAggroDataCommandData::Construct(EntityId(1), Time(), 4.5f, {EntityId(2)}, {EntityId(3), EntityId(4)}, EntityId(5)); }},
      {13, [&] { return TryGetTrustedUnitInfoCommandData::Construct(EntityId(1), Time(), params); }},
      {14, [] { return SendAfkStateCommandData::Construct(EntityId(1), Time(), AfkState::Inactive); }},
      {15, [] { return TryUpgradeAbilityCommandData::Construct(EntityId(1), Time(), AbilitySlotType::Passive, AbilitySlotId(1)); }},
      {16, [] { return ReloadAbilitySlotClipCommandData::Construct(EntityId(1), Time(), AbilitySlotType::Active, AbilitySlotId(0)); }},
      {17, [] { return TryBuyBattleItemCommandData::Construct(EntityId(1), Time(), 12); }},
      {18, [] { return TrySellBattleItemCommandData::Construct(EntityId(1), Time(), 13); }},
      {19, [] { return PreorderBattleItemCommandData::Construct(EntityId(1), Time(), 14); }},
      {30, [] { return SyncTimeMessage::Construct(ID<LogicTick>(4), Time(200), DateTime(1234567), DateTime(99)); }},
      {31, [&] { return StatisticsMessage::Construct(std::move(stats)); }},
      {32, [] { return TimeScaleMessage::Construct(2.0f); }},
      {40, [] { return RefreshAIPolicyMessage::Construct(true); }},
      {41, [] { return SetAreaPassabilityMessage::Construct(2, CollisionMask::Enemies); }},
      {42, [] { return ChangeControllableUnitSetMessage::Constuct(4, std::vector<EntityId>{EntityId(4), EntityId(5)}); }},
      {43, [&] { return SpawnTimesMessage::Construct(Time(0), &times); }},
      {44, [] {
         auto* m = TrustedUnitInfoMessage::Constuct(EntityId(3));
         m->SetHealthRegeneration(1.0f);
         m->SetCooldownReduction(0.25f);
         auto* p = AbilityParamValue::Constuct(4);
         p->ParamValue = 2.0f;
         // The nested parameter is handed to the message through the ref, so only the outer
         // message is released in the loop.
         m->AbilityParams().push_back(Serializer::ModelRef<AbilityParamValue>::FromPool(p));
         return m;
       }},
      {45, [&] { return InitialPassabilityMessage::Construct(movement); }},
      {50, [] { return CheatResponse::Construct(EntityId(1), 5, CheatResponse::CHEAT_EXECUTION_STATUS::STATUS_FAILED, "god"); }},
      {60, [] { return RespawnCommandData::Construct(EntityId(8)); }},
      {101, [] { return HPChange::Construct(EntityId(1), EntityId(2), false, ChangeHPMode::Pure, 10); }},
      {103, [&] { return DisconnectMessage::Construct(results, BattleFinishState::Cheat); }},
      {104, [] { return KillUnit::Construct(EntityId(1), EntityId(2), PlayerRole(1, 0), PlayerRole(2, 0), 3, 4, 5, 6, "tag", Time(77)); }},
      {107, [] { return CheatCommandData::Construct(EntityId(1), Time(), PlayerRole(1, 0), EntityId(2), "add gold", 3); }},
      {108, [] { return MoveCameraToPoint::Construct({1, 2}, 3, 4, true, 5, 6); }},
      {109, [] { return ReturnCameraToPlayer::Construct(1.5f); }},
      {110, [] { return TryCastResult::Construct(EntityId(4), AbilitySlotType::Special, 63, Time(5), false); }},
      {111, [] { return EndBattle::Construct(); }},
      {112, [] { return PlayerPing::Construct(EntityId(4), PingNotification::EnemyMissed, {7, 8}); }},
      {113, [&] { return SurrenderState::Construct(SurrenderState::VoteState::Voting, Time(1), Time(9), 5, &votes); }},
      {114, [] { return PlayerChatMessage::Construct(EntityId(4), ChatMessageGroup::Emoji, 3); }},
      {115, [] { return ChangeResource::Construct(EntityId(1), EntityId(2), UnitResourcesType::Experience, 40); }},
      {116, [] { return PlayAnimationOnCamera::Construct("clip", true, 1, 2, 3); }},
  };
  for (const auto& [id, make] : rows) {
    Serializer::IDataStruct* model = make();
    const auto bytes = WriteModel(model);
    // IDataStruct offers no Release, hence the cast. Every model in the rows has to derive from
    // IReleasable as well, or the cast gives null and the call crashes.
    dynamic_cast<Shared::IReleasable*>(model)->Release();
    ASSERT_GE(bytes.size(), 2u);
    // The first two bytes are the id, low byte first: for 101 they are 65 and 00, and 101 | 0 << 8
    // gives 101 again.
    EXPECT_EQ(uint16_t(bytes[0] | (bytes[1] << 8)), id);
    Serializer::ModelRef<Serializer::IDataStruct> read = ReadModel<Serializer::IDataStruct>(bytes);
    ASSERT_TRUE(read) << id;
    EXPECT_TRUE(read.IsPooled()) << id;
    // Writing the copy again and comparing bytes covers every field that goes on the wire, without
    // needing an equality operator for each type. A value that is not written at all does not show
    // here; the golden tests pin the layouts.
    EXPECT_EQ(Hex(WriteModel(read.get())), Hex(bytes)) << id;
  }
}

TEST_F(Wire, FreeIdsBuildNothing) {
  Serializer::ModelFactory factory;
  for (const int16_t free : {int16_t(21), int16_t(102)}) EXPECT_EQ(factory.CreateDataStruct(free), nullptr);
  EXPECT_NE(factory.CreateDataStruct(5), nullptr);
  EXPECT_NE(factory.CreateDataStruct(4), nullptr);
  EXPECT_NE(factory.CreateDataStruct(1050), nullptr);
  EXPECT_NE(factory.CreateDataStruct(7000), nullptr);
}

TEST_F(Wire, CommandQueueCopiesInOrderAndOwnsNothing) {
  CommandQueue<CommandData*> source;
  CommandQueue<CommandData*> copy;
  RespawnCommandData* a = RespawnCommandData::Construct(EntityId(1));
  RespawnCommandData* b = RespawnCommandData::Construct(EntityId(2));
  source.Push(a);
  source.Push(b);
  // Copying adds to the other queue and leaves the source filled, so for a while both hold the
  // same raw pointers. If Clear released them, each command would go back to its pool twice.
  source.CopyTo(copy);
  EXPECT_EQ(source.Count(), 2);
  ASSERT_EQ(copy.Count(), 2);
  EXPECT_EQ(copy[0], a);
  EXPECT_EQ(copy[1], b);
  source.Clear();
  copy.Clear();
  EXPECT_EQ(a->Target(), EntityId(1)) << "Clear releases nothing";
  a->Release();
  b->Release();
  // Reading after Release works only because the pool keeps the object alive and nothing has been
  // constructed in between. The reset target shows that Release clears the fields, so a reused
  // command does not start with old values.
  EXPECT_EQ(a->Target(), EntityId::Invalid) << "back in the pool, reset";
}

TEST_F(Wire, ABlockWithoutCommandsAndStampsReadsBackEmpty) {
  // The block lives on the stack and is not released. With no stamps set, both times have to read
  // back as zero ticks, not as some leftover value.
  UntrustedLogicTickData block;
  block.Init(ID<LogicTick>(3), DeltaTime(50), {});
  const auto bytes = WriteModel(&block);
  auto read = ReadModel<UntrustedLogicTickData>(bytes);
  ASSERT_TRUE(read);
  EXPECT_TRUE(read->Commands().empty());
  EXPECT_EQ(read->TickId(), ID<LogicTick>(3));
  EXPECT_EQ(read->Length(), DeltaTime(50));
  EXPECT_EQ(read->CreationTime().Ticks(), 0);
  EXPECT_EQ(read->OpponentCreationTime().Ticks(), 0);
  DateTime stamp(637000000000000000, DateTimeKind::Utc);
  block.SetCreationTime(stamp);
  auto again = ReadModel<UntrustedLogicTickData>(WriteModel(&block));
  EXPECT_EQ(again->CreationTime(), stamp);
  // The kind has to travel along with the ticks, so it is checked on its own: a stamp that lost it
  // would no longer say that it is in UTC.
  EXPECT_EQ(again->CreationTime().Kind(), DateTimeKind::Utc);
}

}  // namespace
