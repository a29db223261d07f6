// The per-thread factory of the logic records of "algorithms.bytes": files
// written with the blob writer to a temporary folder and loaded back, the
// record-kind table, caching, damaged and absent records, reloads while
// records are held, and two threads over one provider.

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>

#include "battle/common/abilitydata/StaticDataTypes.h"
#include "battle/common/tests/AbilityDataSupport.h"
#include "battle/trusted/algorithms/StaticDataFactory.h"
#include "testing/LogCapture.h"
#include "testing/trusted/TrustedTestNames.h"

namespace {

using namespace AbilityDataTest;
using namespace TrustedTestNames;
using Shared::Battle::Trusted::StaticDataFactory;

// --- The stored container --------------------------------------------------------------

TEST(AlgorithmsContainer, StoredForm) {
  AlgorythmsDataDesc container;
  // The list is optional, so it has to exist before a record can be pushed; left out, it would be
  // stored as absent.
  container.Abilities.emplace();
  AbilityAlgorithmRecord ability;
  ability.Id = 7;
  // Two different bytes are set so that the expected text shows the byte order: 0x201 is stored
  // low byte first, as 01 02 00 00.
  ability.Flags = 0x201;
  ability.NameId = 3;
  ability.Name = "A";
  ability.AlgId = AlgorithmID(1, 2);
  ability.ContextId = AlgorithmID(43, 1);
  container.Abilities->push_back(ability);
  // The second id holds the largest values the compact form has room for: one byte of type id and
  // two bytes of record number, low byte first. The first one, 137 and 1, becomes 89 01 00.
  container.AllAlgorithmsData = std::vector<AlgorithmID>{AlgorithmID(137, 1), AlgorithmID(255, 65535)};
  // A list starts with its count plus one: one ability writes 02 and two ids write 03. That leaves
  // 00 free to mean that the list is absent, which is what the empty container below writes twice.
  EXPECT_EQ(HexOf(container),
            "02 "                                          // one ability
            "07 00 00 00 01 02 00 00 03 00 02 41 00 "      // Id, Flags, NameId, Name (UTF-16)
            "01 02 00 2B 01 00 "                           // AlgId, ContextId compact
            "03 89 01 00 FF FF FF");                       // two ids, compact
  AlgorythmsDataDesc none;
  EXPECT_EQ(HexOf(none), "00 00");

  AlgorithmIdsPair pair;
  EXPECT_EQ(HexOf(pair), "00 00 00 00 00 00");
  // 258 is 0x0102, so the record number comes out as 02 01; the second id of the pair stays at its
  // zero default.
  pair.First = AlgorithmID(5, 258);
  EXPECT_EQ(HexOf(pair), "05 02 01 00 00 00");
}

// --- The record-kind table ---------------------------------------------------------------

struct KindRow {
  // Number of the data table that the stored bytes lie in. It is a different numbering from the
  // type ids: float runes are type 137 in table 3.
  int32_t DataTypeId;
  const char* ClassName;
  // Several type ids may share one table and one record class, as 1 and 2 do in table 12. An
  // algorithm id names the type, and the table follows from it.
  std::vector<int32_t> TypeIds;
};

// Data table, record class and type ids of every record kind.
const std::vector<KindRow>& ExpectedKinds() {
  // Static, because ExpectedByTypeId hands out pointers to these rows and they must stay valid
  // after the call. The table numbers have gaps, so a row is to be found by its numbers and not by
  // its position.
  static const std::vector<KindRow> rows = {
    {1, "ParabolicTrajectoryDDataSourceSData", {30}},
    {2, "AbilitySelectedSlotReplaceSData", {79}},
    {3, "FloatRuneStaticData", {137}},
    {4, "DeltaTimeRuneStaticData", {136}},
    {5, "ByteRuneStaticData", {135}},
    {6, "IntRuneStaticData", {138}},
    {7, "BoolRuneStaticData", {134}},
    {8, "StringRuneStaticData", {139}},
    {9, "Vector3RuneStaticData", {140}},
    {12, "BasicRangeAbilitySData", {1, 2}},
    {13, "SkillShotAbilitySData", {3}},
    {15, "AbilityMacroactionSData", {12}},
    {16, "ActionSetSData", {14, 18, 25, 26}},
    {17, "FDispatchMacroactionSData", {13}},
    {18, "SlotActionSetSData", {15}},
    {19, "TDispatchMacroactionSData", {16}},
    {20, "TDispatchTickMacroactionSData", {17}},
    {21, "CancelFatAlgorithmSData", {4}},
    {22, "CreateFatAlgorithmSData", {5, 6, 7, 8}},
    {23, "InvokeSlotSData", {9}},
    {24, "LogMessageSData", {10}},
    {25, "VariableModifierActionSData", {11}},
    {26, "FxActionSData", {22}},
    {27, "LifetimeControlledResourceActionSData", {19, 20, 23, 24}},
    {28, "ResourceActionSData", {21}},
    {29, "MoveToTargetTrajectoryDDataSourceSData", {28, 29}},
    {30, "ParametricTrajectoryDDataSourceSData", {31}},
    {31, "PointTrajectoryDDataSourceSData", {32}},
    {34, "TrajectoryNormalDDataSourceSData", {33}},
    {35, "TranslatedTrajectoryDDataSourceSData", {34}},
    {36, "TwoPointsTrajectoryDDataSourceSData", {35, 36}},
    {38, "UniversalTargetConstructorDDataSourceSData", {37}},
    {39, "DDataCopySData", {38}},
    {40, "SpawnOwnerDDataSourceSData", {39}},
    {41, "TimeByFormulaDDataSourceSData", {40}},
    {42, "TimeFromSourceDDataSourceSData", {41}},
    {44, "FatAlgorithmContextSData", {43}},
    {46, "FDispatchSData", {27}},
    {50, "ControllerSlaveStrategySData", {44, 45, 47}},
    {51, "PanicStrategySData", {46}},
    {52, "DamageModifySData", {49, 50}},
    {53, "DirectionForceFieldSData", {53}},
    {54, "PositionForceFieldSData", {52}},
    {55, "HealModifySData", {54, 55}},
    {56, "ImmunitySData", {57}},
    {57, "ModifyValueByUnitClassSData", {60, 61}},
    {59, "PlayAnimationSData", {63}},
    {60, "PolymorphSData", {64}},
    {61, "RotateSData", {66}},
    {62, "RpgParameterModifierSData", {67}},
    {63, "ShieldSData", {68}},
    {64, "StatusImmunitySData", {71}},
    {65, "ContinuousImplactHolderSData", {76}},
    {67, "InstantaneousImpactHolderSData", {77}},
    {68, "ImpactSData", {48, 51, 56, 58, 59, 62, 65, 69, 70, 72, 73, 74, 75, 91}},
    {69, "AbilityCooldownModifierSData", {78}},
    {70, "AbilitySignalAndCompleteSData", {80}},
    {71, "AbilitySlotAvailableCastCountSData", {81}},
    {72, "AbilitySlotBaseSData", {84, 90, 93}},
    {73, "AbilitySlotChangeChargeProgressSData", {82}},
    {74, "AbilitySlotInsertSData", {83}},
    {75, "AbilitySlotReplaceSData", {85}},
    {76, "AddItemSData", {86}},
    {77, "ChangeHPSData", {87}},
    {78, "DispellSData", {89}},
    {79, "ResetAbilityToCooldownSData", {92}},
    {80, "SetResourceValueSData", {88}},
    {82, "SummonSData", {94}},
    {83, "TerminateSData", {95}},
    {84, "VariableModifierImpactSData", {96}},
    {85, "DistanceSData", {98}},
    {86, "DoublePredicateSData", {97, 117}},
    {87, "FormulaPredicateSData", {101}},
    {89, "CircleGeomPredicateSData", {102, 103}},
    {90, "CircleSectorGeomPredicateSData", {104, 105}},
    {91, "HollowRectGeomPredicateSData", {106, 107}},
    {92, "RectGeomCollisionsPredicateSData", {108, 109}},
    {93, "RectGeomPredicateSData", {110, 111}},
    {94, "TorusGeomPredicateSData", {112, 113}},
    {96, "TrueGeomPredicateSData", {114}},
    {97, "HasStatusSData", {129}},
    {98, "IsCharacterRoleSData", {120}},
    {99, "MutualOrientationSData", {115}},
    {100, "Predicate1SData", {119, 121, 122, 123, 124, 125, 126, 127}},
    {101, "Predicate2SData", {130, 131, 132, 133}},
    {102, "PredicateSData", {118}},
    {103, "RuneIsEnabledSData", {99}},
    {104, "ShapeStateSData", {128}},
    {105, "SinglePredicateSData", {116}},
    {107, "VariableIsSData", {100}},
    {109, "BaseStatusSData", {141}},
    {110, "MoveStatusSData", {142}},
    {111, "ContiniousFixedTargetTDispatchSData", {143}},
    {112, "ContiniousMultiTargetTDispatchSData", {144}},
    {114, "InstantaneousMultiTargetTDispatchSData", {146}},
    {115, "InstantaneousFixedTargetTDispatchSData", {145}},
    {118, "SkillShotTDispatchSData", {147}},
    {119, "TargetChaseTDispatchSData", {148}},
    {120, "TDispatchSData", {149}},
    {121, "BaseEventTriggerSData", {156, 158}},
    {122, "ChangeHPTriggerSData", {153}},
    {123, "LogicEventTriggerSData", {150, 151, 152, 154, 155}},
    {125, "UniversalTargetDDataSourceSData", {42}},
    {126, "AbilitySlotConsumeCastCountSData", {157}},
    {127, "TorusSectorGeomPredicateSData", {159, 160}},
  };
  return rows;
}

std::map<int32_t, const KindRow*> ExpectedByTypeId() {
  std::map<int32_t, const KindRow*> byType;
  for (const KindRow& row : ExpectedKinds()) {
    // The first row wins when a type id is listed twice. The duplicate then adds no entry, and the
    // size check in the kind test comes out below 160.
    for (int32_t typeId : row.TypeIds) byType.emplace(typeId, &row);
  }
  return byType;
}

TEST(StaticDataKinds, RowsAgreeWithTheKindTable) {
  const std::map<int32_t, const KindRow*> expected = ExpectedByTypeId();
  // The loop below looks up 1 to 160 with at(), which throws on a gap, so a wrong size stops the
  // test here first.
  ASSERT_EQ(expected.size(), 160u);
  const StaticDataTypes& table = StaticDataTypes::Instance();
  std::string missing;
  for (int32_t typeId = 1; typeId <= 160; ++typeId) {
    const KindRow& want = *expected.at(typeId);
    const StaticDataType* row = table.Find(typeId);
    if (row == nullptr) {
      // An unregistered type id is collected instead of failing, so the remaining rows are still
      // compared.
      missing += " " + std::to_string(typeId);
      continue;
    }
    EXPECT_EQ(row->DataTypeId, want.DataTypeId) << typeId;
    EXPECT_EQ(*row->ClassName, want.ClassName) << typeId;
    // Builds a real object and asks for its class, which catches a row whose name is right but
    // whose Make creates something else.
    EXPECT_EQ(Shared::TypeNameOfObject(*row->Make()), want.ClassName) << typeId;
  }
  // The neighbours of the range on both sides, and a negative id, must give null and not a row.
  for (int32_t outside : {0, -1, 161, 255}) EXPECT_EQ(table.Find(outside), nullptr);
  // The rune records are here from the start.
  for (int32_t rune = 134; rune <= 140; ++rune) EXPECT_NE(table.Find(rune), nullptr) << rune;
  // Comes last so that wrong rows have already been recorded as failures; a skip does not hide
  // them.
  if (!missing.empty()) GTEST_SKIP() << "type ids without their record class yet:" << missing;
}

// --- Files and the factory ------------------------------------------------------------------

// Leaves no provider behind for the next test.
class StaticDataFactoryTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // Setting the provider does not touch the factory of this thread by itself. The Instance call
    // after it makes the factory notice the change and let go of the test's records and data.
    StaticDataFactory::SetDataProvider(nullptr);
    StaticDataFactory::Instance();
  }
  // The file through a real file of the temporary folder; its provider.
  std::shared_ptr<const BlobDataProvider> Load(const std::vector<uint8_t>& file) {
    // Writes the bytes out, reads them back and announces them. The factory takes them up at the
    // next Instance call, so a test must ask for Instance again after a Load. A new provider
    // object is made on each call, which makes a new generation even for equal bytes.
    const std::string path = mFolder.Write(SetResorcesBlobDataHelper::ALGORITHMS_BLOB_NAME, file);
    auto provider = std::make_shared<const BlobDataProvider>(TempFolder::Read(path));
    StaticDataFactory::SetDataProvider(provider);
    return provider;
  }
  TempFolder mFolder;
};

// A default record of every registered kind under its table, and each
// stored record listed under every type id of its row.
struct EveryKind {
  AlgorithmsFile file;
  // Stored record per data table, and its bytes.
  std::map<int32_t, std::pair<int32_t, std::vector<uint8_t>>> stored;

  // Goes through the type ids in rising order. The first id of a table stores a default record
  // there, and later ids of that table list the same record number. If types 1 and 2 are both
  // registered, type 1 writes the record of table 12 as number n, and the file then lists 1:n and
  // 2:n over one set of bytes.
  EveryKind() {
    const StaticDataTypes& table = StaticDataTypes::Instance();
    for (int32_t typeId = 1; typeId <= 160; ++typeId) {
      const StaticDataType* row = table.Find(typeId);
      if (row == nullptr) continue;
      auto it = stored.find(row->DataTypeId);
      if (it == stored.end()) {
        std::unique_ptr<StaticData> record = row->Make();
        std::vector<uint8_t> bytes = RecordBytes(*record);
        // The file has to get the bytes before the next line moves them into the map.
        const int32_t n = file.AddBytes(row->DataTypeId, bytes);
        it = stored.emplace(row->DataTypeId, std::make_pair(n, std::move(bytes))).first;
      }
      file.List(AlgorithmID(typeId, it->second.first));
    }
  }
};

TEST_F(StaticDataFactoryTest, EveryKindBuildsItsClassFromPlainAndDeflatedFiles) {
  const std::map<int32_t, const KindRow*> expected = ExpectedByTypeId();
  for (bool deflate : {false, true}) {
    SCOPED_TRACE(deflate ? "deflated" : "plain");
    EveryKind data;
    const std::vector<uint8_t> bytes = data.file.Bytes(deflate);
    if (deflate) {
      // The two bytes checked next are a zlib stream header. They prove that the second round
      // really runs on a compressed file and does not repeat the first.
      ASSERT_GE(bytes.size(), 2u);
      EXPECT_EQ(bytes[0], 0x78);
      EXPECT_EQ(bytes[1], 0xDA);
    }
    Load(bytes);
    // Starts before Instance is called, so complaints made while the file is opened are caught
    // along with those made while records are read.
    Testing::LogCapture log;
    StaticDataFactory& factory = StaticDataFactory::Instance();
    ASSERT_TRUE(factory.IsInited());
    ASSERT_TRUE(data.file.Container.AllAlgorithmsData);
    for (AlgorithmID id : *data.file.Container.AllAlgorithmsData) {
      // Asked for as the base class, so any record kind fits the request and the real class is
      // judged by its name on the next lines.
      std::shared_ptr<const StaticData> record = factory.GetSData<StaticData>(id);
      ASSERT_NE(record, nullptr) << id.ToString();
      EXPECT_EQ(Shared::TypeNameOfObject(*record), expected.at(id.TypeId())->ClassName) << id.ToString();
      // Written back: the stored bytes.
      auto& writable = const_cast<StaticData&>(*record);
      // The expected bytes are kept per table, so the type id is first turned into its table
      // number through the expected rows.
      EXPECT_EQ(RecordBytes(writable), data.stored.at(expected.at(id.TypeId())->DataTypeId).second) << id.ToString();
    }
    EXPECT_TRUE(log.Texts().empty());
  }
}

TEST_F(StaticDataFactoryTest, RecordsAreReadOnceAndCachedById) {
  AlgorithmsFile file;
  // Replace set: influences add to the base value.
  auto speed = Rune<FloatRuneStaticData>({1.5f, 2.5f}, {{3, 10.0f}}, RuneParameterFunction::Sum, true);
  // The type id and the table number must belong together as in the kind table, here 137 with
  // table 3. Add returns the id under which the record is asked for later.
  const AlgorithmID speedId = file.Add(137, 3, *speed);
  auto time = Rune<DeltaTimeRuneStaticData>({DeltaTime::FromMiliseconds(250)});
  const AlgorithmID timeId = file.Add(136, 4, *time);
  Load(file.Bytes());
  StaticDataFactory& factory = StaticDataFactory::Instance();
  auto first = factory.GetSData<FloatRuneStaticData>(speedId);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(factory.GetSData<FloatRuneStaticData>(speedId), first);
  EXPECT_EQ(factory.PeekSData<FloatRuneStaticData>(speedId), first.get());
  FakeRunes runes{3};
  // Index 1 picks 2.5, and held rune 3 adds its 10, giving 12.5.
  EXPECT_EQ(first->GetValue(&runes, 1), 12.5f);
  // Without runes no influence applies, and an index past the end takes the last value, 2.5.
  EXPECT_EQ(first->GetValue(nullptr, 7), 2.5f);
  // Another class than asked for: null without a word; the record stays.
  Testing::LogCapture log;
  EXPECT_EQ(factory.GetSData<IntRuneStaticData>(speedId), nullptr);
  EXPECT_TRUE(log.Texts().empty());
  // The request for the wrong class has neither added an entry nor thrown out the good one.
  EXPECT_EQ(factory.CachedCount(), 1u);
  auto delay = factory.GetSData<DeltaTimeRuneStaticData>(timeId);
  ASSERT_NE(delay, nullptr);
  EXPECT_EQ(delay->GetValue(nullptr, 0), DeltaTime::FromMiliseconds(250));
  EXPECT_EQ(factory.CachedCount(), 2u);

  // Forgotten, not disposed: the holder keeps the old object, the next
  // request reads a new one.
  factory.ClearDataCache();
  EXPECT_EQ(factory.CachedCount(), 0u);
  auto again = factory.GetSData<FloatRuneStaticData>(speedId);
  ASSERT_NE(again, nullptr);
  // The old object is still held here, so its address cannot have been reused and the comparison
  // is sound.
  EXPECT_NE(again, first);
  // Index 0 this time: 1.5 plus 10. The old object works in full after the cache has dropped it.
  EXPECT_EQ(first->GetValue(&runes, 0), 11.5f);
}

TEST_F(StaticDataFactoryTest, TypeIdsOfOneTableAreTwoObjectsOfOneStoredRecord) {
  // Every pair of type ids sharing a table that the kind table registers.
  EveryKind data;
  Load(data.file.Bytes());
  StaticDataFactory& factory = StaticDataFactory::Instance();
  std::map<int32_t, AlgorithmID> firstOfTable;
  int32_t pairs = 0;
  for (AlgorithmID id : *data.file.Container.AllAlgorithmsData) {
    // The result of Find needs no null check, because EveryKind lists registered type ids and no
    // others.
    const int32_t table = StaticDataTypes::Instance().Find(id.TypeId())->DataTypeId;
    // The first id of a table is remembered, and every later one is compared with it. With types 5
    // to 8 of table 22 registered, that makes the three pairs 5 and 6, 5 and 7, 5 and 8.
    auto [it, added] = firstOfTable.emplace(table, id);
    if (added) continue;
    auto a = factory.GetSData<StaticData>(it->second);
    auto b = factory.GetSData<StaticData>(id);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // The cache goes by the whole id, type included, so sharing stored bytes does not mean sharing
    // the object. The next check shows that the contents are still equal.
    EXPECT_NE(a, b) << it->second.ToString() << " " << id.ToString();
    EXPECT_EQ(RecordBytes(const_cast<StaticData&>(*a)), RecordBytes(const_cast<StaticData&>(*b)));
    ++pairs;
  }
  if (pairs == 0) GTEST_SKIP() << "no two registered type ids share a table yet";
}

TEST_F(StaticDataFactoryTest, UnknownTypesAreReportedOnceAndCachedNull) {
  AlgorithmsFile file;
  auto value = Rune<IntRuneStaticData>({4});
  file.Add(138, 6, *value);
  Load(file.Bytes());
  Testing::LogCapture log;
  StaticDataFactory& factory = StaticDataFactory::Instance();
  // Three rounds over two bad ids must leave two messages, not six. That works because the null
  // answer is itself kept in the cache, which is also why the count below is 2 although no record
  // was built.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(factory.GetSData<StaticData>(AlgorithmID(161, 1)), nullptr);
    EXPECT_EQ(factory.GetSData<StaticData>(AlgorithmID(0, 1)), nullptr);
  }
  EXPECT_EQ(log.Texts(), (std::vector<std::string>{"Assertion failed: Unknown static data type 161:1",
                                                     "Assertion failed: Unknown static data type 0:1"}));
  EXPECT_EQ(factory.CachedCount(), 2u);
}

TEST_F(StaticDataFactoryTest, AbsentOrDamagedRecordsFailAloneOnceNamingTheirId) {
  AlgorithmsFile file;
  auto good = Rune<FloatRuneStaticData>({1.0f});
  const AlgorithmID goodId = file.Add(137, 3, *good);
  // Two influence ids but one value: the read fails.
  auto uneven = Rune<FloatRuneStaticData>({1.0f}, {{1, 2.0f}, {2, 3.0f}});
  // Done after building, to leave two rune ids facing a single value.
  uneven->RuneInfluenceValues->pop_back();
  // The raw bytes go in through AddBytes, which returns the record number alone, so the id is put
  // together by hand.
  const AlgorithmID unevenId(137, file.AddBytes(3, RecordBytes(*uneven)));
  // A record cut short with a good one right behind it: the cut one may
  // not read into its neighbour.
  std::vector<uint8_t> cut = RecordBytes(*Rune<FloatRuneStaticData>({1.0f, 2.0f, 3.0f}));
  // Four bytes are too few for the three values, so a reader that ignored the record's own end
  // would run on into the record stored next.
  cut.resize(4);
  const AlgorithmID cutId(137, file.AddBytes(3, cut));
  auto behind = Rune<FloatRuneStaticData>({9.0f});
  const AlgorithmID behindId = file.Add(137, 3, *behind);
  Load(file.Bytes());
  Testing::LogCapture log;
  StaticDataFactory& factory = StaticDataFactory::Instance();
  // The second round repeats the same five failing requests; five messages in total show that
  // failures are remembered too.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(factory.GetSData<StaticData>(unevenId), nullptr);
    EXPECT_EQ(factory.GetSData<StaticData>(cutId), nullptr);
    // Record numbers start at 1, so 0 is as absent as 99, which lies past the end of the table.
    EXPECT_EQ(factory.GetSData<StaticData>(AlgorithmID(137, 0)), nullptr);
    EXPECT_EQ(factory.GetSData<StaticData>(AlgorithmID(137, 99)), nullptr);
    // No table 7 in this file.
    EXPECT_EQ(factory.GetSData<StaticData>(AlgorithmID(134, 1)), nullptr);
  }
  // Records stored before and after the damaged ones must still load, which shows that one failure
  // does not spoil the table.
  ASSERT_NE(factory.GetSData<FloatRuneStaticData>(goodId), nullptr);
  auto next = factory.GetSData<FloatRuneStaticData>(behindId);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->GetValue(nullptr, 0), 9.0f);
  const std::vector<std::string> texts = log.Texts();
  ASSERT_EQ(texts.size(), 5u);
  EXPECT_EQ(texts[0], "Static data " + unevenId.ToString() + " (FloatRuneStaticData) can't be read");
  // Finding the text at position 0 makes this a check of how the message starts; what follows it
  // is left open.
  EXPECT_EQ(texts[1].rfind("Static data " + cutId.ToString() + " (FloatRuneStaticData) can't be read", 0), 0u)
      << texts[1];
  EXPECT_EQ(texts[2], "Static data 137:0 is not in the algorithms data");
  EXPECT_EQ(texts[3], "Static data 137:99 is not in the algorithms data");
  EXPECT_EQ(texts[4], "Static data 134:1 is not in the algorithms data");
}

TEST_F(StaticDataFactoryTest, AbilityQuestions) {
  AlgorithmsFile file;
  auto root = Rune<IntRuneStaticData>({1});
  const AlgorithmID rootId = file.Add(138, 6, *root);
  // The flags have their top bit set, so they come back right only if they are kept as an unsigned
  // 32-bit value.
  file.AddAbility(100, 5, std::string("Fireball"), rootId, AlgorithmID(43, 2), 0x80000001u);
  // Takes name id 6 first, which the later record named Blaze then runs into.
  file.AddAbility(101, 6, std::string("Frost"), AlgorithmID(1, 3));
  // The same name again: left out of every map.
  file.AddAbility(102, 7, std::string("Fireball"), AlgorithmID(1, 4));
  // An id and a name id seen before under a new name: logged, the first
  // keeps the key, the name is still indexed.
  file.AddAbility(100, 6, std::string("Blaze"), AlgorithmID(1, 5));
  // Has neither a name nor a name id. That is legal and adds nothing to the log, but the ability
  // cannot be found by name.
  file.AddAbility(103, 0, std::nullopt, AlgorithmID(1, 6));
  // Placed before the load, because duplicates are reported while the factory builds its maps and
  // not when a question is asked.
  Testing::LogCapture log;
  Load(file.Bytes());
  StaticDataFactory& factory = StaticDataFactory::Instance();
  const std::vector<std::string> texts = log.Texts();
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0], "Ability name Fireball dublicates");
  EXPECT_EQ(texts[1], "Ability id 100 dublicates: Id = 100, NameId = 6, Name = Blaze");
  EXPECT_EQ(texts[2], "Ability name id 6 dublicates: Id = 100, NameId = 6, Name = Blaze");

  AlgorithmID alg, context;
  EXPECT_TRUE(factory.GetAbilityAlgorithmId(100, alg, context));
  EXPECT_EQ(alg, rootId);
  EXPECT_EQ(context, AlgorithmID(43, 2));
  // Ability 102 has an id of its own, but its repeated name kept the whole record out. Both
  // outputs still hold the values of ability 100 at this point, so the checks below show that a
  // failed lookup resets them.
  EXPECT_FALSE(factory.GetAbilityAlgorithmId(102, alg, context));
  EXPECT_EQ(alg, AlgorithmID::Invalid);
  EXPECT_EQ(context, AlgorithmID::Invalid);
  uint32_t flags = 7;
  EXPECT_TRUE(factory.GetAbilityFlags(100, flags));
  EXPECT_EQ(flags, 0x80000001u);
  // Here too the output is overwritten on failure: the flags read for ability 100 must not
  // survive.
  EXPECT_FALSE(factory.GetAbilityFlags(999, flags));
  EXPECT_EQ(flags, 0u);
  struct NameCase {
    std::string name;
    int32_t id;
  };
  // Blaze leads to 100 although that id belongs to Fireball, so asking for the id of Blaze and
  // then for the name of that id gives Fireball.
  for (const NameCase& c : std::vector<NameCase>{{"Fireball", 100}, {"Frost", 101}, {"Blaze", 100}, {"", -1}, {"None", -1}}) {
    EXPECT_EQ(factory.GetAbilityId(std::string_view(c.name)), c.id) << c.name;
  }
  // The cast picks the overload that takes a name id. Name id 6 stays with ability 101, which had
  // it first, and 7 was lost with the record left out.
  EXPECT_EQ(factory.GetAbilityId(uint16_t(5)), 100);
  EXPECT_EQ(factory.GetAbilityId(uint16_t(6)), 101);
  EXPECT_EQ(factory.GetAbilityId(uint16_t(7)), -1);
  EXPECT_EQ(factory.GetAbilityId(uint16_t(0)), -1);
  EXPECT_EQ(factory.GetAbilityName(100), "Fireball");
  // Three reasons for an empty name follow: a record left out, a record without a name, and an id
  // that does not occur at all.
  EXPECT_EQ(factory.GetAbilityName(102), "");
  EXPECT_EQ(factory.GetAbilityName(103), "");
  EXPECT_EQ(factory.GetAbilityName(5), "");
}

TEST_F(StaticDataFactoryTest, NoProviderOrBytesThatDoNotOpen) {
  Testing::LogCapture log;
  StaticDataFactory::SetDataProvider(std::make_shared<const BlobDataProvider>());
  StaticDataFactory& factory = StaticDataFactory::Instance();
  // Being inited says that the factory has dealt with its provider, not that there is data.
  // Callers get empty answers: null, -1 or an empty name.
  EXPECT_TRUE(factory.IsInited());
  factory.LoadAllStaticData();
  EXPECT_EQ(factory.CachedCount(), 0u);
  EXPECT_EQ(factory.GetAbilityId(std::string_view("Fireball")), -1);
  EXPECT_EQ(factory.GetSData<StaticData>(AlgorithmID(137, 1)), nullptr);

  // A header that names a bigger version, and bytes that are no blob at all.
  for (std::vector<uint8_t> bytes : {std::vector<uint8_t>{2, 0, 0, 0, 0}, std::vector<uint8_t>{0x78, 0xDA, 1, 2, 3}}) {
    // Each round brings a new provider, so the second set of bytes is really tried and not
    // answered from the first.
    Load(bytes);
    StaticDataFactory& again = StaticDataFactory::Instance();
    EXPECT_TRUE(again.IsInited());
    EXPECT_EQ(again.GetAbilityName(1), "");
    again.LoadAllStaticData();
    EXPECT_EQ(again.GetSData<StaticData>(AlgorithmID(137, 1)), nullptr);
  }
  // The wording is left open; what counts is that bytes which do not open are not passed over in
  // silence.
  EXPECT_FALSE(log.Texts().empty());
}

TEST_F(StaticDataFactoryTest, LoadAllStaticDataBuildsEveryListedRecord) {
  AlgorithmsFile file;
  // Values 0 to 4 become records 1 to 5, which is why record 138:3 is expected to hold 2 further
  // down.
  for (int i = 0; i < 5; ++i) file.Add(138, 6, *Rune<IntRuneStaticData>({i}));
  file.List(AlgorithmID(161, 1));
  Load(file.Bytes());
  Testing::LogCapture log;
  StaticDataFactory& factory = StaticDataFactory::Instance();
  factory.LoadAllStaticData();
  // Five records and the null kept for the unknown type 161.
  EXPECT_EQ(factory.CachedCount(), 6u);
  EXPECT_EQ(log.Texts(), std::vector<std::string>{"Assertion failed: Unknown static data type 161:1"});
  const IntRuneStaticData* third = factory.PeekSData<IntRuneStaticData>(AlgorithmID(138, 3));
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(third->GetValue(nullptr, 0), 2);
  factory.LoadAllStaticData();
  // The same address after a second full load: records already in the cache are not built again.
  EXPECT_EQ(factory.PeekSData<IntRuneStaticData>(AlgorithmID(138, 3)), third);
}

// A battle holding the records of its ability tree while the data reloads.
struct HeldBattle {
  // Shared ownership keeps these records alive on their own, whatever the factory does with its
  // cache.
  std::vector<std::shared_ptr<const FloatRuneStaticData>> nodes;
  float Tick(const FakeRunes& runes) const {
    float sum = 0;
    for (const auto& node : nodes) sum += node->GetValue(&runes, 0);
    return sum;
  }
};

TEST_F(StaticDataFactoryTest, ANewProviderStartsANewGenerationWhileHeldRecordsLiveOn) {
  AlgorithmsFile oldFile;
  const AlgorithmID id =
      oldFile.Add(137, 3, *Rune<FloatRuneStaticData>({1.0f}, {{2, 4.0f}}, RuneParameterFunction::Sum, true));
  oldFile.Add(137, 3, *Rune<FloatRuneStaticData>({2.0f}));
  auto oldProvider = Load(oldFile.Bytes());
  HeldBattle battle;
  battle.nodes.push_back(StaticDataFactory::Instance().GetSData<FloatRuneStaticData>(id));
  battle.nodes.push_back(StaticDataFactory::Instance().GetSData<FloatRuneStaticData>(AlgorithmID(137, 2)));
  ASSERT_NE(battle.nodes[0], nullptr);
  ASSERT_NE(battle.nodes[1], nullptr);
  // Watches the record without holding it, so the test can tell when the last owner lets go.
  std::weak_ptr<const FloatRuneStaticData> watch = battle.nodes[0];
  FakeRunes runes{2};

  // The provider already in use: nothing changes.
  StaticDataFactory::SetDataProvider(oldProvider);
  // Compared by provider object: passing the same one again keeps both cached records.
  EXPECT_EQ(StaticDataFactory::Instance().CachedCount(), 2u);
  EXPECT_EQ(StaticDataFactory::Instance().GetSData<FloatRuneStaticData>(id), battle.nodes[0]);

  // Another provider with the same bytes is still another generation.
  AlgorithmsFile newFile;
  newFile.Add(137, 3, *Rune<FloatRuneStaticData>({7.0f}));
  Load(newFile.Bytes());
  StaticDataFactory& factory = StaticDataFactory::Instance();
  EXPECT_TRUE(factory.IsInited());
  EXPECT_EQ(factory.CachedCount(), 0u);
  // The id is unchanged but now leads into the new file, whose first record holds 7. An id has a
  // meaning only within one generation.
  auto fresh = factory.GetSData<FloatRuneStaticData>(id);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->GetValue(&runes, 0), 7.0f);
  // The battle that started before the reload reads its own records.
  EXPECT_EQ(battle.Tick(runes), 5.0f + 2.0f);
  EXPECT_FALSE(watch.expired());
  battle.nodes.clear();
  // Expiring at this moment proves that the battle was the last owner and that the factory had
  // already given up the old generation.
  EXPECT_TRUE(watch.expired());

  // No provider: everything goes, and the factory is inited over no data.
  StaticDataFactory::SetDataProvider(nullptr);
  EXPECT_TRUE(StaticDataFactory::Instance().IsInited());
  EXPECT_EQ(StaticDataFactory::Instance().CachedCount(), 0u);
  EXPECT_EQ(StaticDataFactory::Instance().GetSData<StaticData>(id), nullptr);
  // The record still answers with its provider gone, so a held record does not depend on the
  // factory having data.
  EXPECT_EQ(fresh->GetValue(&runes, 0), 7.0f);
}

TEST_F(StaticDataFactoryTest, AThreadThatDoesNotAskKeepsItsGeneration) {
  AlgorithmsFile oldFile;
  const AlgorithmID id = oldFile.Add(137, 3, *Rune<FloatRuneStaticData>({1.0f}));
  Load(oldFile.Bytes());
  // Hands the turn back and forth: 1 means that the other thread has read the old record, 2 that
  // the new provider is in place. Without it the reads could fall on either side of the reload.
  std::atomic<int> step{0};
  float before = 0, heldAfter = 0, after = 0;
  std::thread other([&] {
    // Read on the other thread, because that thread's own factory is the one that must have taken
    // up the old data.
    before = StaticDataFactory::Instance().GetSData<FloatRuneStaticData>(id)->GetValue(nullptr, 0);
    step = 1;
    while (step.load() != 2) std::this_thread::yield();
    // Without a new Instance the factory still has the old record.
    StaticDataFactory& kept = StaticDataFactory::ThreadSingleton::Instance();
    // ThreadSingleton::Instance gives the thread's factory without looking for a new provider,
    // while StaticDataFactory::Instance on the next line does look. So the same id gives 1 here
    // and 2 there.
    heldAfter = kept.GetSData<FloatRuneStaticData>(id)->GetValue(nullptr, 0);
    after = StaticDataFactory::Instance().GetSData<FloatRuneStaticData>(id)->GetValue(nullptr, 0);
  });
  while (step.load() != 1) std::this_thread::yield();
  AlgorithmsFile newFile;
  newFile.Add(137, 3, *Rune<FloatRuneStaticData>({2.0f}));
  Load(newFile.Bytes());
  // Must follow the Load, or the other thread could ask again before there is anything new to
  // find.
  step = 2;
  // The three floats are plain variables written by the other thread; joining first is what makes
  // reading them here valid.
  other.join();
  EXPECT_EQ(before, 1.0f);
  EXPECT_EQ(heldAfter, 1.0f);
  EXPECT_EQ(after, 2.0f);
}

TEST_F(StaticDataFactoryTest, TwoThreadsBuildTheirOwnRecordsFromOneProvider) {
  AlgorithmsFile file;
  std::vector<AlgorithmID> ids;
  // Each record holds its index and adds 0.5 for rune 1. Such halves are exact in a float, so the
  // sums can be compared for equality later on.
  for (int i = 0; i < 50; ++i) ids.push_back(
        file.Add(137, 3, *Rune<FloatRuneStaticData>({float(i)}, {{1, 0.5f}}, RuneParameterFunction::Sum, true)));
  file.AddAbility(1, 1, std::string("One"), ids[0]);
  Load(file.Bytes(true));
  struct Seen {
    // Held past the thread's end, so that no address is reused between them.
    std::vector<std::shared_ptr<const FloatRuneStaticData>> records;
    float sum = 0;
    int32_t ability = 0;
  };
  // One slot per thread, so the threads write to separate places and need no lock; the ids are
  // shared but not changed while they run.
  Seen seen[2];
  auto run = [&](Seen& out) {
    StaticDataFactory& factory = StaticDataFactory::Instance();
    // Fills this thread's cache first, so the loop below collects records that are already built.
    factory.LoadAllStaticData();
    FakeRunes runes{1};
    for (AlgorithmID id : ids) {
      auto record = factory.GetSData<FloatRuneStaticData>(id);
      out.sum += record->GetValue(&runes, 0);
      out.records.push_back(std::move(record));
    }
    out.ability = factory.GetAbilityId(std::string_view("One"));
  };
  // std::thread copies its arguments, so the slot has to be wrapped in std::ref for the results to
  // arrive in the array.
  std::thread a(run, std::ref(seen[0]));
  std::thread b(run, std::ref(seen[1]));
  a.join();
  b.join();
  for (const Seen& s : seen) {
    // 0 to 49 add up to 1225, and fifty times 0.5 adds 25.
    EXPECT_EQ(s.sum, 1225.0f + 25.0f);
    EXPECT_EQ(s.ability, 1);
    ASSERT_EQ(s.records.size(), ids.size());
  }
  // Different addresses for the same id show that the threads share the provider's data but not
  // the objects built from it.
  for (size_t i = 0; i < ids.size(); ++i) EXPECT_NE(seen[0].records[i], seen[1].records[i]);
}

}  // namespace
