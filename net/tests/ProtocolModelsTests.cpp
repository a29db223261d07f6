// The battle and session models of the message protocol: their wire forms
// byte for byte, worked out from the serializer's rules (little-endian
// fields, count + 1 prefixes, UTF-16 strings, a presence byte or a 16-bit
// model index before nested models), and their small rules.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "core/collections/HashDictionary.h"
#include "core/time/DateTime.h"
#include "core/time/DateTimeProviders.h"
#include "battle/common/protocol/BattleDescription.h"
#include "battle/common/protocol/BattleResults.h"
#include "net/models/EmptyModels.h"
#include "net/models/JoinBattleState.h"
#include "net/models/ProtocolSerializer.h"
#include "net/models/TickData.h"
#include "net/models/ValueWrappers.h"
#include "net/protocol/RelayModels.h"
#include "net/transport/layers/MessageProtocol.h"
#include "testing/net/protocol/ProtocolModelsSupport.h"

namespace {

using namespace ProtocolTesting;
using Bytes = std::vector<uint8_t>;
using Shared::Battle::Common::PlayerRole;
using Shared::Battle::Common::Team;

// Gives the eight bytes of a value, lowest first: 0x0102030405060708 becomes 08 07 06 05 04 03 02
// 01. Signed fields go through as two's complement, so -1 is eight FF bytes.
Bytes Le64(uint64_t v) {
  Bytes out;
  for (int i = 0; i < 8; ++i) out.push_back(uint8_t(v >> (8 * i)));
  return out;
}

// The writer is compared with bytes built by hand, and the reader is then fed those same bytes
// rather than the writer's output. A mistake made alike on both sides therefore still shows.
TEST(BattleResultModel, WritesItsFieldsInWireOrderAndCutsTheWinnerToOneByte) {
  using namespace Shared::Meta;
  BattleResult result;
  result.SetBattleId(0x0102030405060708);
  result.SetBattleMode(BattleMode::AsyncPVE);
  result.SetHost("h");
  result.SetBasketType(MatchMakerBasketType::RankedMatch);
  auto player = std::make_unique<BattlePlayerResult>();
  player->SetTeamId(1);
  player->SetPlayerId(7);
  player->SetResultType(PlayerResultType::Win);
  player->SetHeroDescriptionId(5);
  player->SetGroupId(3);
  player->SetHeroSkinId(9);
  // The array is optional and starts absent, so it has to be created before anything can be pushed
  // through the arrow operator.
  result.PlayerResults().emplace();
  result.PlayerResults()->push_back(std::move(player));
  // Present but empty, which goes out as 0x01 (count 0 + 1). Left absent it would be 0x00, and the
  // expected bytes would differ.
  result.TeamResults().emplace();
  result.SetStartTime(Shared::DateTime(1970, 1, 1, 0, 0, 10, 0, Shared::DateTimeKind::Utc));
  result.SetDuration(1000);
  result.SetWinnerTeamId(Team::Unknown);
  result.SetIsFakeBattle(true);
  result.SetBattleCompetitionType(BattleCompetitionType::League);
  result.SetFinishState(BattleFinishState::Surrender);

  // The host "h" is one UTF-16 unit, so its prefix is 0x02, followed by 'h' 0x00. The basket takes
  // four bytes here, unlike in BattleDescription, where it takes one. Inside the player result the
  // hero and skin ids take two bytes each and the group id four.
  const Bytes expected = Concat({Le64(0x0102030405060708), {0x04}, {0x02, 'h', 0x00}, {0x04, 0, 0, 0},
                                 // one player result behind its presence byte
                                 {0x02, 0x01, 0x01}, Le64(7), {0x01, 0x05, 0x00, 0x03, 0, 0, 0, 0x00, 0x09, 0x00, 0x00},
                                 // no team results, start 10 s, 1000 ms
                                 {0x01}, Le64(10), Le64(1000),
                                 // winner -1 cut to FF, fake, competition, finish
                                 {0xFF, 0x01, 0x02, 0x02}});
  EXPECT_EQ(FieldsOf(result), expected);

  bool ok = false;
  auto read = ReadFields<BattleResult>(expected, ok);
  ASSERT_TRUE(ok);
  // The winner does not survive the trip as Unknown: -1 is cut to FF and read back unsigned as
  // 255. Writing 255 gives FF again, which is why the last comparison in this test still holds.
  EXPECT_EQ(int32_t(read->WinnerTeamId()), 255);
  EXPECT_EQ(read->StartTime(), Shared::DateTime(1970, 1, 1, 0, 0, 10, 0, Shared::DateTimeKind::Utc));
  EXPECT_EQ(read->GetBattleCompetitionType(), BattleCompetitionType::League);
  ASSERT_TRUE(read->PlayerResults().has_value());
  ASSERT_EQ(read->PlayerResults()->size(), 1u);
  EXPECT_EQ((*read->PlayerResults())[0]->HeroSkinId(), 9);
  EXPECT_EQ(FieldsOf(*read), expected);
}

TEST(BattleResultModel, StartTimeWinnerAndLookUps) {
  using namespace Shared::Meta;
  BattleResult unset;
  bool ok = false;
  auto readUnset = ReadFields<BattleResult>(FieldsOf(unset), ok);
  ASSERT_TRUE(ok);
  // A start time that was never set must come back as the minimum date, not as a failed read.
  EXPECT_EQ(readUnset->StartTime(), Shared::DateTime::MinValue());

  BattleResult result;
  result.SetWinnerTeamId(Team::Red2);
  result.PlayerResults().emplace();
  // Each result takes the array's size before its own push as group id, so the ids 4, 5, 4 get
  // groups 0, 1, 2. The group then shows which entries a look-up by player id returned and in what
  // order: 0 and 2 for player 4.
  for (int64_t id : {4, 5, 4}) {
    auto p = std::make_unique<BattlePlayerResult>();
    p->SetPlayerId(id);
    p->SetGroupId(int32_t(result.PlayerResults()->size()));
    result.PlayerResults()->push_back(std::move(p));
  }
  auto read = ReadFields<BattleResult>(FieldsOf(result), ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(read->WinnerTeamId(), Team::Red2);
  const auto fours = read->PlayerResultsByID(4);
  ASSERT_EQ(fours.size(), 2u);
  EXPECT_EQ(fours[0]->GroupId(), 0);
  EXPECT_EQ(fours[1]->GroupId(), 2);
  // An unknown player gives an empty list, so callers can loop over the result without a check.
  EXPECT_TRUE(read->PlayerResultsByID(99).empty());
  // Seconds from the wire beyond the calendar end at its last day.
  BattleResult far;
  // A default result has a fixed layout, so its start time can be overwritten in place. Seven FF
  // bytes and a final 7F are the largest signed 64-bit number in little-endian order. The read has
  // to succeed and clamp it, not reject it or overflow when turning seconds into ticks.
  Bytes bytes = FieldsOf(far);
  // The start time sits after id, mode, host (null), basket and the two
  // null arrays: 8 + 1 + 1 + 4 + 1 + 1 bytes in.
  for (int i = 0; i < 8; ++i) bytes[16 + size_t(i)] = i == 7 ? 0x7F : 0xFF;
  auto farRead = ReadFields<BattleResult>(bytes, ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(farRead->StartTime().Ticks(), Shared::DateTime::MaxTicks);
}

TEST(BattleDescriptionModel, WritesItsWireOrderAndKeepsOnlyTheBasketsLowByte) {
  using namespace Shared::Protocol;
  auto topology = std::make_unique<BattleTopology>();
  // Taken before the topology is moved into the description, after which the local pointer is
  // null. The expected bytes splice these in, so this test does not depend on the topology's own
  // layout.
  const Bytes topologyBytes = FieldsOf(*topology);
  const Bytes emptySet = {0, 0, 0, 0};
  // Basket 260 is 0x0104, and only its low byte 0x04 is written, which reads back as RankedMatch.
  // The value is chosen above 255 to make the cut visible.
  BattleDescription description(std::move(topology), PlayerRole(1, 2), ClientId(0x11), "m1", BattleScriptType::Basic_5x5,
                                MatchMakerBasketType(260), std::make_unique<PlayerDataSet>(), 5, nullptr, true);
  // The role (1, 2) packs into the single byte 0x12, the first number in the high half. The
  // mission "m1" has two units and so the prefix 0x03.
  const Bytes expected = Concat({{0x01}, topologyBytes, {0x12}, Le64(0x11),
                                 // player level 0 from the full constructor, script, basket 260 -> 4
                                 {0, 0, 0, 0, 0x02, 0x04}, emptySet, Le64(5), {0x03, 'm', 0, '1', 0},
                                 // in battle, no required resources
                                 {0x01, 0x00}});
  EXPECT_EQ(FieldsOf(description), expected);

  bool ok = false;
  auto read = ReadFields<BattleDescription>(expected, ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(read->BasketType(), MatchMakerBasketType::RankedMatch);
  EXPECT_EQ(read->Role(), PlayerRole(1, 2));
  EXPECT_EQ(read->GetClientId(), ClientId(0x11));
  EXPECT_EQ(read->MissionId(), "m1");
  EXPECT_EQ(read->PlayerLevel(), 0);
  EXPECT_TRUE(read->IsInBattle());
  ASSERT_NE(read->PlayersData(), nullptr);
  EXPECT_EQ(read->PlayersData()->PlayerHeroes().Count(), 0);
  // Read back, the null required resources stay null.
  Bytes again = FieldsOf(*read);
  // The index steps over the presence byte, the topology, the role, the client id, the level and
  // the script to reach the basket's byte. A field added before the basket moves it.
  again[size_t(1 + topologyBytes.size() + 1 + 8 + 4 + 1)] = 0x04;
  EXPECT_EQ(again, expected);

  // Without players' data the set goes out empty and reads back as a set.
  BattleDescription bare;
  auto readBare = ReadFields<BattleDescription>(FieldsOf(bare), ok);
  EXPECT_TRUE(ok);
  EXPECT_NE(readBare->PlayersData(), nullptr);
}

TEST(ResourcesListModel, EmptinessCountsAndWireForm) {
  using Shared::Protocol::ResourcesList;
  EXPECT_TRUE(ResourcesList::Empty()->IsEmpty());
  ResourcesList::UnitResources units;
  units.push_back(std::make_unique<ResourcesList::UnitResource>(int16_t(3), int16_t(4), 5));
  ResourcesList onlyUnits(std::move(units), ResourcesList::AbilityResources());
  // Units without abilities still count as empty, so IsEmpty does not tell whether there are units
  // in the list.
  EXPECT_TRUE(onlyUnits.IsEmpty());

  // The first list was moved into onlyUnits and its entries are uniquely owned, so a second one
  // has to be built.
  ResourcesList::UnitResources u2;
  u2.push_back(std::make_unique<ResourcesList::UnitResource>(int16_t(3), int16_t(4), 5));
  ResourcesList::AbilityResources a2;
  a2.push_back(std::make_unique<ResourcesList::AbilityResource>(uint16_t(0xFFFE), -2));
  ResourcesList both(std::move(u2), std::move(a2));
  EXPECT_FALSE(both.IsEmpty());
  // Each list is a count + 1 prefix, then a presence byte before each entry. The counts 5 and -2
  // are written in 16 bits, so the ability id 0xFFFE and the count -2 both appear as FE FF.
  EXPECT_EQ(FieldsOf(both), (Bytes{0x02, 0x01, 3, 0, 4, 0, 5, 0, 0x02, 0x01, 0xFE, 0xFF, 0xFE, 0xFF}));

  ResourcesList::UnitResource unit(int16_t(1), int16_t(1), 32767);
  unit.AddCount(1);
  // The count wraps at 16 bits instead of stopping at the top: 32767 + 1 becomes -32768.
  EXPECT_EQ(unit.Count(), -32768);
}

TEST(ValueWrapperModels, OneFieldEachAtItsWidth) {
  using namespace Shared::Protocol;
  ObjectValueBoolean yes(true);
  EXPECT_EQ(FieldsOf(yes), Bytes{0x01});
  ObjectValueInt minusOne(-1);
  EXPECT_EQ(FieldsOf(minusOne), (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));
  ObjectValueChar letter(u'A');
  EXPECT_EQ(FieldsOf(letter), (Bytes{0x41, 0x00}));
  ObjectValueLong big(0x0102030405060708);
  EXPECT_EQ(FieldsOf(big), Le64(0x0102030405060708));
  EXPECT_EQ(minusOne.ToString(), "-1");
  // The text form is capitalised, unlike the "true" that C++ streams print with boolalpha.
  EXPECT_EQ(yes.ToString(), "True");
  EXPECT_EQ(ObjectValueFloat(1.5f).ToString(), "1.5");

  ObjectValueString none;
  // A null string is 0x00 and an empty one 0x01, because the prefix is the length plus one. The
  // two reads below check that the difference survives.
  EXPECT_EQ(FieldsOf(none), Bytes{0x00});
  bool ok = false;
  EXPECT_FALSE(ReadFields<ObjectValueString>(Bytes{0x00}, ok)->value.has_value());
  EXPECT_EQ(*ReadFields<ObjectValueString>(Bytes{0x01}, ok)->value, "");
  ObjectValueShortArray noArray;
  EXPECT_EQ(FieldsOf(noArray), Bytes{0x00});
  EXPECT_FALSE(ReadFields<ObjectValueShortArray>(Bytes{0x00}, ok)->value.has_value());
  ObjectValueShortArray shorts(std::vector<int16_t>{-2, 3});
  // Two elements give the prefix 0x03, then -2 as FE FF and 3 as 03 00.
  EXPECT_EQ(FieldsOf(shorts), (Bytes{0x03, 0xFE, 0xFF, 0x03, 0x00}));
}

TEST(ValueWrapperModels, NameValueContainerFollowsTheDictionarysOrder) {
  using namespace Shared::Protocol;
  NameValueDataContainer container;
  // A null dictionary leaves a present, empty array, not an absent one.
  container.SetData(nullptr);
  ASSERT_TRUE(container.Data.has_value());
  EXPECT_TRUE(container.Data->empty());
  Shared::HashDictionary<std::string, std::string> pairs;
  // The keys are added out of alphabetical order on purpose: sorting them would put "a" first,
  // while the container must keep z, a, m.
  pairs.Add("z", "1");
  pairs.Add("a", "2");
  pairs.Add("m", "3");
  container.SetData(&pairs);
  ASSERT_EQ(container.Data->size(), 3u);
  EXPECT_EQ(*(*container.Data)[0]->Name, "z");
  EXPECT_EQ(*(*container.Data)[1]->Value, "2");
  EXPECT_EQ(*(*container.Data)[2]->Name, "m");
}

TEST(ProtocolSerializerModels, TopLevelModelsCarryTheirModelId) {
  // Needed before the calls below: toArray puts a two-byte model id ahead of the fields, and for a
  // model without an index it returns nothing at all.
  EnsureProtocolModels();
  using Shared::Protocol::ProtocolSerializer;
  Shared::Protocol::ObjectValueInt minusOne(-1);
  // 1007 = 0x03EF.
  EXPECT_EQ(ProtocolSerializer::toArray(&minusOne), (Bytes{0xEF, 0x03, 0xFF, 0xFF, 0xFF, 0xFF}));

  // HandlerResponse 2713 = 0x0A99: a null model is FF FF, then the code.
  auto success = Shared::Meta::HandlerResponse::Success(nullptr);
  EXPECT_EQ(ProtocolSerializer::toArray(success.get()), (Bytes{0x99, 0x0A, 0xFF, 0xFF, 0x01}));
  auto error = Shared::Meta::HandlerResponse::Error();
  EXPECT_EQ(ProtocolSerializer::toArray(error.get()), (Bytes{0x99, 0x0A, 0xFF, 0xFF, 0x02}));
  EXPECT_FALSE(error->IsOk());
  auto withData = Shared::Meta::HandlerResponse::Success(std::make_unique<Shared::Protocol::ObjectValueByte>(uint8_t(9)));
  const Bytes bytes = ProtocolSerializer::toArray(withData.get());
  // The response's id 2713 comes first, then the payload's id 1004 = 0x03EC as EC 03, its value 9,
  // and last the success code 01.
  EXPECT_EQ(bytes, (Bytes{0x99, 0x0A, 0xEC, 0x03, 0x09, 0x01}));
  auto back = ProtocolSerializer::fromArray<Shared::Meta::HandlerResponse>(bytes);
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(back->IsOk());
  // GetData gives the payload by its base type, so the cast shows that the id in the bytes chose
  // the right class.
  auto* data = dynamic_cast<Shared::Protocol::ObjectValueByte*>(back->GetData());
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->value, 9);

  // The older protocol's Message 6300 = 0x189C: id 2, Request, command 5,
  // then its data with its own id.
  using Transport::Protocols::MessageProtocol::Message;
  Message message(2, Message::Type::Request, 5, std::make_unique<Shared::Protocol::ObjectValueInt>(-1));
  EXPECT_EQ(ProtocolSerializer::toArray(&message),
            Concat({{0x9C, 0x18}, Le64(2), {0x01, 0x05, 0x00, 0xEF, 0x03, 0xFF, 0xFF, 0xFF, 0xFF}}));

  // A model without an index writes nothing.
  Shared::Protocol::JoinBattleState unregistered;
  EXPECT_TRUE(ProtocolSerializer::toArray(&unregistered).empty());
}

TEST(ProtocolSerializerModels, EveryRegisteredRowWritesItsModelId) {
  EnsureProtocolModels();
  using namespace Shared::Protocol;
  using Maker = std::function<std::unique_ptr<Serializer::IDataStruct>()>;
  // The tag carries only a type, so listing a row constructs no model. The model is made when the
  // returned function is called.
  auto make = [](auto tag) -> Maker {
    using T = typename decltype(tag)::type;
    return [] { return std::make_unique<T>(); };
  };
  struct Row {
    uint16_t Id;
    Maker Make;
  };
  // The ids are written out by hand and not taken from the registry, so a changed id fails here.
  // The loop sees just what is listed, so a newly registered model needs its own row.
  const std::vector<Row> rows = {
      {1, make(std::type_identity<MessageWrapper>{})},
      {2, make(std::type_identity<BattleDescription>{})},
      {3, make(std::type_identity<TrustedLogicTickData>{})},
      {10, make(std::type_identity<BattleLoadingProgress>{})},
      {200, make(std::type_identity<ResourcesList>{})},
      {201, make(std::type_identity<ResourcesList::UnitResource>{})},
      {202, make(std::type_identity<ResourcesList::AbilityResource>{})},
      {1000, make(std::type_identity<ObjectValueChar>{})},
      {1001, make(std::type_identity<ObjectValueFloat>{})},
      {1002, make(std::type_identity<ObjectValueDouble>{})},
      {1003, make(std::type_identity<ObjectValueShort>{})},
      {1004, make(std::type_identity<ObjectValueByte>{})},
      {1005, make(std::type_identity<ObjectValueLong>{})},
      {1006, make(std::type_identity<ObjectValueBoolean>{})},
      {1007, make(std::type_identity<ObjectValueInt>{})},
      {1008, make(std::type_identity<ObjectValueString>{})},
      {1009, make(std::type_identity<ObjectValueShortArray>{})},
      {1052, make(std::type_identity<CloseConnection>{})},
      {2713, make(std::type_identity<Shared::Meta::HandlerResponse>{})},
      {2737, make(std::type_identity<BattleOverallLoadingProgress>{})},
      {2738, make(std::type_identity<BattleOverallLoadingProgress::BattleProgressPair>{})},
      {3048, make(std::type_identity<CheatData>{})},
      {4017, make(std::type_identity<SystemMessage>{})},
      {6300, make(std::type_identity<Transport::Protocols::MessageProtocol::Message>{})},
  };
  for (const Row& row : rows) {
    const std::unique_ptr<Serializer::IDataStruct> model = row.Make();
    const Bytes bytes = ProtocolSerializer::toArray(model.get());
    // Stops before the two bytes are indexed, since a model without an index produces an empty
    // array.
    ASSERT_GE(bytes.size(), 2u) << row.Id;
    // Low byte first: EF 03 gives 0xEF | 0x0300 = 0x03EF = 1007.
    EXPECT_EQ(uint16_t(bytes[0] | (bytes[1] << 8)), row.Id);
    // And the id reads back as a model of the same type.
    const std::unique_ptr<Serializer::IDataStruct> back = ProtocolSerializer::fromArray<Serializer::IDataStruct>(bytes);
    ASSERT_NE(back, nullptr) << row.Id;
    // typeid looks at the real class only through a reference to a polymorphic object. Applied to
    // the pointers, it would compare equal for every row.
    const Serializer::IDataStruct& read = *back;
    const Serializer::IDataStruct& written = *model;
    EXPECT_EQ(typeid(read), typeid(written)) << row.Id;
  }
}

TEST(TickDataModels, TrustedTickStampsItsSerializationInstant) {
  EnsureProtocolModels();
  using namespace Shared::Protocol;
  TrustedLogicTickData inMemory;
  EXPECT_EQ(inMemory.SerializingTime(), Shared::DateTime::MinValue());
  TrustedLogicTickData tick(Shared::ID<Shared::Battle::Common::LogicTick>(7), Shared::Time::FromMiliseconds(100),
                            Shared::Time::FromMiliseconds(-5), {});
  // The clock is read on both sides of the write, so the stamp can be checked by range, as its
  // exact value cannot be known.
  const Shared::DateTime before = Shared::HighResDateTime::UtcNow();
  const Bytes bytes = FieldsOf(tick);
  const Shared::DateTime after = Shared::HighResDateTime::UtcNow();
  // 22 bytes in all, the last eight being the stamp. These change from run to run, so the next
  // check compares just the first 14, where -5 appears as FB FF FF FF.
  ASSERT_EQ(bytes.size(), 1u + 4 + 4 + 4 + 1 + 8);
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 14),
            (Bytes{0x00, 7, 0, 0, 0, 100, 0, 0, 0, 0xFB, 0xFF, 0xFF, 0xFF, 0x01}));
  bool ok = false;
  auto read = ReadFields<TrustedLogicTickData>(bytes, ok);
  ASSERT_TRUE(ok);
  // Writing also stores the stamp in the model itself, so the written object changes and must
  // agree with the one read back.
  EXPECT_EQ(read->SerializingTime(), tick.SerializingTime());
  EXPECT_GE(read->SerializingTime().Ticks(), before.Ticks());
  EXPECT_LE(read->SerializingTime().Ticks(), after.Ticks());
  EXPECT_EQ(read->GameTime(), Shared::Time::FromMiliseconds(-5));
}

TEST(TickDataModels, SmallRecords) {
  EnsureProtocolModels();
  using namespace Shared::Protocol;
  BattleLoadingProgress progress(PlayerRole(1, 2), 300);
  // Progress is held in one byte: 300 - 256 = 44.
  EXPECT_EQ(progress.Progress(), 44);
  EXPECT_EQ(FieldsOf(progress), (Bytes{0x12, 44}));

  MessageWrapper empty(MessageType::StartBattle, nullptr);
  // A factory is passed because the nested model is written behind a 16-bit model index. A null
  // one is FF FF after the type byte.
  const Bytes wrapperBytes = FieldsOf(empty, *std::make_unique<Serializer::ModelFactory>());
  EXPECT_EQ(wrapperBytes, (Bytes{0x09, 0xFF, 0xFF}));
  bool ok = false;
  Serializer::ModelFactory factory;
  auto wrapper = ReadFields<MessageWrapper>(wrapperBytes, ok, factory);
  ASSERT_TRUE(ok);
  EXPECT_EQ(wrapper->Data(), nullptr);
  EXPECT_EQ(wrapper->Type(), MessageType::StartBattle);

  auto close = CloseConnection::create(CloseConnectionReason::KickClient, std::string("x"));
  EXPECT_EQ(FieldsOf(*close), (Bytes{0x03, 0x02, 'x', 0x00}));

  SystemMessage notice(-1, SystemMessageType::Admin, std::make_unique<ObjectValueBoolean>(true));
  // 1006 = 0x03EE
  EXPECT_EQ(FieldsOf(notice, factory), Concat({Le64(~0ull), {0x03, 0xEE, 0x03, 0x01}}));

  BattleOverallLoadingProgress overall;
  overall.ProgressPairs.emplace();
  overall.ProgressPairs->push_back(std::make_unique<BattleOverallLoadingProgress::BattleProgressPair>());
  overall.ProgressPairs->back()->Role = PlayerRole(2, 0);
  overall.ProgressPairs->back()->Progress = 50;
  // 2738 = 0x0AB2
  EXPECT_EQ(FieldsOf(overall, factory), (Bytes{0x02, 0xB2, 0x0A, 0x20, 50}));
}

TEST(TickDataModels, CheatCommandValidation) {
  using Shared::Protocol::CheatData;
  struct Case {
    std::optional<std::string> command;
    bool valid;
  };
  // The limit of 64 characters applies after surrounding whitespace is trimmed. The last case is
  // 66 characters long with its tab and newline and still passes, while 65 letters fail and three
  // spaces shrink to nothing and fail too.
  const std::vector<Case> cases = {
      {std::nullopt, false},
      {std::string(), false},
      {std::string("   "), false},
      {std::string(64, 'a'), true},
      {std::string(65, 'a'), false},
      {std::string("  a  "), true},
      {"\t" + std::string(64, 'b') + "\n", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CheatData(c.command).validate(), c.valid) << (c.command ? *c.command : "<null>");
  }
}

TEST(TickDataModels, ClientServerFrames) {
  using Shared::Protocol::ClientServerMessage;
  const ClientServerMessage data = ClientServerMessage::CreateDataMessage(std::vector<uint8_t>{7, 8});
  // The first byte is the message type, 2 for data, and the payload follows without a length.
  // Payload() gives the bytes after the type.
  EXPECT_EQ(*data.SerializedData(), (Bytes{2, 7, 8}));
  EXPECT_EQ(*data.Payload(), (Bytes{7, 8}));

  Bytes one{2};
  const ClientServerMessage fromOne = ClientServerMessage::FromBytes(Shared::ByteArraySegment(one));
  EXPECT_EQ(fromOne.MessageType(), ClientServerMessage::Type::DataMessage);
  // A frame holding just its type has an absent payload, not an empty one, while the serialized
  // form keeps the one byte.
  EXPECT_FALSE(fromOne.Payload().has_value());
  EXPECT_EQ(*fromOne.SerializedData(), Bytes{2});

  Bytes none;
  // An empty buffer has no type byte to read and must come out as Unknown. The default segment
  // further down goes further and has no serialized data either.
  const ClientServerMessage fromEmpty = ClientServerMessage::FromBytes(Shared::ByteArraySegment(none));
  EXPECT_EQ(fromEmpty.MessageType(), ClientServerMessage::Type::Unknown);
  EXPECT_FALSE(fromEmpty.Payload().has_value());
  const ClientServerMessage fromInvalid = ClientServerMessage::FromBytes(Shared::ByteArraySegment());
  EXPECT_FALSE(fromInvalid.SerializedData().has_value());
  const ClientServerMessage delay = ClientServerMessage::CreateDelayDisconnect(std::nullopt);
  // With no payload given, the frame is the type byte 1 alone.
  EXPECT_EQ(*delay.SerializedData(), Bytes{1});
}

TEST(RelayModels, WireForms) {
  using namespace BattleRelayServer::Protocol;
  PlayerProgress progress(PlayerRole(1, 2), 0x01020304);
  EXPECT_EQ(FieldsOf(progress), (Bytes{0x12, 0x04, 0x03, 0x02, 0x01}));
  BattleFailedMessage failed(FailBattleReason::HandshakeTimeout);
  EXPECT_EQ(FieldsOf(failed), Bytes{0x07});
  bool ok = false;
  EXPECT_EQ(ReadFields<BattleFailedMessage>(Bytes{0x07}, ok)->Reason(), FailBattleReason::HandshakeTimeout);

  // The values all differ so that a swapped field shows up. Respond copies the ping's ids and four
  // times, takes its own arguments as the pong's sender and send time, and leaves the three
  // receiving-side values at 0 for later.
  Ping ping(11, 3, 100, 200, 300, 400);
  const auto pong = ping.Respond(22, 999);
  EXPECT_EQ(pong->PongSenderPlayerId, 22);
  EXPECT_EQ(pong->PingSenderPlayerId, 11);
  EXPECT_EQ(pong->PingId, 3);
  EXPECT_EQ(pong->PingSendTime, 100);
  EXPECT_EQ(pong->PingReceiveTime, 200);
  EXPECT_EQ(pong->PingServerElapsedTime, 300);
  EXPECT_EQ(pong->PingServerReceivedTime, 400);
  EXPECT_EQ(pong->PongSendTime, 999);
  EXPECT_EQ(pong->PongReceiveTime, 0);
  EXPECT_EQ(pong->PongServerElapsedTime, 0);
  EXPECT_EQ(pong->PongServerReceivedTime, 0);
  EXPECT_EQ(pong->ToString(),
            "PingSendTime: 100, PingReceiveTime: 200, PongSendTime: 999, PongReceiveTime: 0, PingServerElapsedTime: "
            "300, PingServerReceivedTime: 400, PongServerElapsedTime: 0, PongServerReceivedTime: 0");
  // Five eight-byte fields and one of four bytes, 44 in all.
  EXPECT_EQ(FieldsOf(ping).size(), 8u * 5 + 4);
  Shared::ArvMeta::EmptyRequest emptyRequest;
  EXPECT_TRUE(FieldsOf(emptyRequest).empty());
}

TEST(JoinBattleStateModels, EqualityIgnoresIndexAndStaticTeams) {
  using namespace Shared::Protocol;
  using Participant = JoinBattleState::TeamsDynamic::Team::Participant;
  Participant a(5);
  Participant b(5);
  b.index = 9;
  EXPECT_TRUE(a.ContentEquals(&b));
  EXPECT_FALSE(a.isRuneSelect());
  // A rune list that is present but empty already differs from an absent one, so the two
  // participants stop being equal.
  b.selectedRune.emplace();
  EXPECT_FALSE(a.ContentEquals(&b));
  // Id 0 marks a bot, and 1 is the first value tested as a player.
  EXPECT_TRUE(Participant(0).isBot());
  EXPECT_TRUE(Participant(1).isPlayer());
  EXPECT_FALSE(a.isHeroSelect());

  JoinBattleState::Timeouts t(1, 2, 3, 4, 5);
  // The match and accept-match times keep their old values 1 and 2, and the third argument becomes
  // the start time.
  t.changeAcceptHeroesTime(30, 40, 50);
  EXPECT_EQ(t.matchTimeMs, 1);
  EXPECT_EQ(t.acceptMatchTimeMs, 2);
  EXPECT_EQ(t.startTimeMs, 50);

  // Everything but the battle id is fixed, so two states built here differ in their dynamic data
  // only when the ids do.
  auto makeState = [](int64_t battle) {
    ModelArray<Participant> members;
    members.emplace();
    members->push_back(std::make_unique<Participant>(5));
    return std::make_unique<JoinBattleState>(battle, JoinBattleState::State::WaitAcceptHeroes,
                                             std::make_unique<JoinBattleState::Timeouts>(1, 2, 3, 4, 5),
                                             std::make_unique<JoinBattleState::TeamsDynamic::Team>(1, std::move(members)),
                                             300);
  };
  // Builds the static side from the inside out: one participant in one group in one team with id
  // 1. Each layer is moved into the next, so the returned object owns them all.
  auto groupOf = [](int64_t id) {
    using Group = JoinBattleState::TeamsStatic::Team::Group;
    ModelArray<JoinBattleState::TeamsStatic::Team::Group> groups;
    groups.emplace();
    groups->push_back(std::make_unique<Group>(std::make_unique<Group::Participant>(id, std::string("n"), int16_t(3))));
    ModelArray<JoinBattleState::TeamsStatic::Team> teams;
    teams.emplace();
    teams->push_back(std::make_unique<JoinBattleState::TeamsStatic::Team>(uint8_t(1), std::move(groups)));
    return std::make_unique<JoinBattleState::TeamsStatic>(std::move(teams));
  };
  JoinBattleMatchData one(groupOf(10), makeState(7));
  // Same battle but another static participant, 20 instead of 10, and the two still compare equal.
  // The third below keeps participant 10 and changes the battle to 8, which is enough to differ.
  // Comparing with null is allowed and gives false.
  JoinBattleMatchData other(groupOf(20), makeState(7));
  EXPECT_TRUE(one.DynamicDataEquals(&other));
  JoinBattleMatchData third(groupOf(10), makeState(8));
  EXPECT_FALSE(one.DynamicDataEquals(&third));
  EXPECT_FALSE(one.DynamicDataEquals(nullptr));
  // The 300 passed by makeState is cut to one byte, 300 - 256 = 44.
  EXPECT_EQ(one.state->acceptedMatchCount, 44);

  const auto* group = one.teamsStatic->ParticipantGroup(10);
  ASSERT_NE(group, nullptr);
  // A single participant is not counted as a group, and its leader id stays 0.
  EXPECT_FALSE(group->isGroup());
  EXPECT_EQ(group->leaderId, 0);
  EXPECT_EQ(one.teamsStatic->find(10)->appLeagueIndex, -1);
  // Look-ups that find nothing return null, so callers must check before following the pointer.
  EXPECT_EQ(one.teamsStatic->find(11), nullptr);
  EXPECT_NE(one.teamsStatic->TeamByID(1), nullptr);
  EXPECT_EQ(one.teamsStatic->TeamByID(2), nullptr);
  EXPECT_EQ(one.teamsStatic->TeamByID(1)->ParticipantsCount(), 1);
  EXPECT_NE(one.state->myTeam->ParticipantByID(5), nullptr);

  // Dynamic participant wire order: id, acceptance, hero, accepted, skin,
  // rune, battle items, spark.
  Participant wire(2, true, 3, 4, 5, std::vector<uint8_t>{9}, std::nullopt, -1);
  // The rune list {9} is 02 09, the absent battle items are 00, and the spark -1 is FF FF.
  EXPECT_EQ(FieldsOf(wire), Concat({Le64(2), {0x01, 3, 0, 4, 0, 5, 0, 0x02, 9, 0x00, 0xFF, 0xFF}}));
  bool ok = false;
  // The same factory serves the write and the read, since both sides must agree on how nested
  // models are marked.
  Serializer::TrivialFactory& trivial = Serializer::TrivialFactory::Instance();
  auto round = ReadFields<JoinBattleMatchData>(FieldsOf(one, trivial), ok, trivial);
  ASSERT_TRUE(ok);
  EXPECT_TRUE(round->DynamicDataEquals(&one));
  // DynamicDataEquals skips the static teams, so the participant's name is checked separately to
  // show that they made the trip too.
  EXPECT_EQ(*round->teamsStatic->find(10)->name, "n");
}

}  // namespace
