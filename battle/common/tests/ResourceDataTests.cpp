// The presentation records of "resources.bytes" and the per-thread factory
// that builds them: stored forms written by hand, files written to a
// temporary folder and loaded back, the ability index, the name helpers,
// damaged records and reloads.

#include <gtest/gtest.h>

#include <thread>

#include "battle/common/abilitydata/ResourceFactory.h"
#include "battle/common/abilitydata/RuneParameter.h"
#include "battle/common/descriptions/Descriptions.h"
#include "battle/common/descriptions/MapData.h"
#include "battle/common/descriptions/MissionsData.h"
#include "battle/common/units/VisualObjects.h"
#include "battle/common/tests/AbilityDataSupport.h"
#include "testing/LogCapture.h"

namespace {

using namespace AbilityDataTest;
using Geom3d::Vector3;
using Shared::DeltaTime;
using namespace Testing::AbilityData;

// --- Stored forms ------------------------------------------------------------------

TEST(ResourceRecordStorage, AbilityRecordWithNestedRecordsBehindPresenceBytes) {
  AbilityResData ability;
  // The 1000 ms cooldown shows up in the stored form as E8 03 00 00, low byte first, behind a
  // leading 01 that says the nested rune record is there. An absent nested record is a single 00.
  ability.Cooldown = Rune<DeltaTimeRuneResourceData>({DeltaTime::FromMiliseconds(1000)});
  ability.TargetSelector = std::make_unique<TargetSelectorResData>();
  ability.TargetSelector->UIData = std::make_unique<TargetSelectorUIResData>();
  ability.TargetSelector->UIData->JoysticIconTemplateId = 1;
  ability.TargetSelector->UIData->AreaOfTargetTemplateId = 2;
  ability.TargetSelector->UIData->SelectorTemplateId = 3;
  ability.TargetSelector->UIData->UseMiniJoystick = true;
  ability.AnimationName = "A";
  // 0x201 sets the bits 0x1 and 0x200 and is stored as 01 02 00 00. After the round trip IsAttack
  // and IsDynamicCooldown must read true from this value and IsPassive false.
  ability.Flags = 0x201;
  // Set to empty on purpose while NameLocalizeTag stays unset. A string is stored as its length
  // plus one, then its characters, so "A" is 02 41, an empty string is 01 and an unset one is 00.
  // The two cases must not merge when read back.
  ability.DescLocalizeTag = "";
  ability.CastAnchor = AbilityCastAnchor::WaistGrip;
  EXPECT_EQ(HexOf(ability),
            "01 02 E8 03 00 00 00 "        // Cooldown
            "00 "                          // CISMR absent
            "01 01 01 00 02 00 03 00 00 01 "  // selector: UI first
            "00 00 "                       // no Geom, no Unit
            "02 41 00 01 02 00 00 00 01 00 03");
  EXPECT_TRUE(RoundTrips(ability));
  auto back = ReadBack<AbilityResData>(RecordBytes(ability));
  EXPECT_FALSE(back->NameLocalizeTag.has_value());
  EXPECT_EQ(back->DescLocalizeTag, "");
  EXPECT_TRUE(back->IsAttack());
  EXPECT_TRUE(back->IsDynamicCooldown());
  EXPECT_FALSE(back->IsPassive());
  EXPECT_EQ(back->CastAnchor, AbilityCastAnchor::WaistGrip);
}

// The parts are assigned in another order than they are stored, so the bytes prove that the record
// fixes the order and not the caller.
TEST(ResourceRecordStorage, SelectorPartsStoreUIThenGeomThenUnit) {
  TargetSelectorResData selector;
  selector.UnitData = std::make_unique<TargetSelectorUnitResData>();
  selector.GeomData = std::make_unique<TargetSelectorGeomResData>();
  selector.GeomData->AreaOfEffectType = 5;
  selector.GeomData->CastAnchor = AbilityCastAnchor::UpperGrip;
  // Reads as 00 for no UI, 01 for a Geom part that starts with the 5 and ends with the 01 of
  // UpperGrip, then 01 for a Unit part, whose default form fills the last 19 bytes.
  EXPECT_EQ(HexOf(selector), "00 01 05 00 00 00 00 00 00 00 00 00 00 01 01 00 00 00 00 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
}

TEST(ResourceRecordStorage, UnitSelectorPriorities) {
  TargetSelectorUnitResData unit;
  unit.ClassMask = UnitClassValue(UnitClassType::Boss);
  unit.Side = UnitSide::Enemy;
  unit.Targetible = true;
  // The list is stored as a two byte count, 02 00, then each class value in four bytes: 01 00 00
  // 00 for Hero and 04 00 00 00 for Tower.
  unit.Priorities = {UnitClassValue(UnitClassType::Hero), UnitClassValue(UnitClassType::Tower)};
  // 1.0f has the bit pattern 3F800000, so it appears as 00 00 80 3F and marks where the fields
  // behind the list begin.
  unit.AutomoveRange2 = 1.0f;
  EXPECT_EQ(HexOf(unit), "00 01 00 00 02 00 00 00 01 00 02 00 01 00 00 00 04 00 00 00 00 00 00 80 3F 00 00");
  auto back = ReadBack<TargetSelectorUnitResData>(RecordBytes(unit));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->ClassMask, UnitClassValue(UnitClassType::Boss));
  ASSERT_EQ(back->Priorities.size(), 2u);
  EXPECT_EQ(back->Priorities[1], UnitClassValue(UnitClassType::Tower));
  EXPECT_TRUE(back->Targetable());

  unit.Priorities.clear();
  // With no priorities the count 00 00 stays and the eight bytes of the two values go, which
  // leaves 19 bytes instead of 27.
  EXPECT_EQ(HexOf(unit), "00 01 00 00 02 00 00 00 01 00 00 00 00 00 00 80 3F 00 00");
  // A negative count is no list.
  std::vector<uint8_t> negative = RecordBytes(unit);
  // Ten bytes precede the list, so bytes 10 and 11 are its count, and FF FF there reads as -1. The
  // whole record is then refused with null; it does not come back with an empty list. A field
  // added ahead of the list would move these two positions.
  negative[10] = 0xFF;
  negative[11] = 0xFF;
  EXPECT_EQ(ReadBack<TargetSelectorUnitResData>(negative), nullptr);
}

TEST(ResourceRecordStorage, VisualRecords) {
  FxObjectResData fx;
  fx.TemplateId = 7;
  fx.Anchor = AnchorType::Head;
  fx.FollowAnchor = true;
  fx.FollowAnchorScale = true;
  fx.LocalScale = Vector3(1, 1, 1);
  // The template id takes two bytes, 07 00. The two true flags lie apart: one ahead of the
  // vectors, one as the very last byte, behind the three 00 00 80 3F of the scale.
  EXPECT_EQ(HexOf(fx),
            "07 00 03 00 00 00 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 80 3F 00 00 80 3F 00 00 80 3F 01");
  StatusResData status;
  status.IconId = 5;
  status.NameTag = "n";
  status.Quality = StatusQuality::Hostile;
  status.Coloring = ColoringStyle::Border;
  status.StatusType = StatusType::RecallProgress;
  status.CustomColor = Shared::Color32(1, 2, 3, 4);
  // The 00 after 02 6E is the unset description tag, and the last four bytes are the custom
  // color's components in the order they were given.
  EXPECT_EQ(HexOf(status), "05 00 02 6E 00 00 01 01 01 01 02 03 04");
  CameraResData camera;
  // Two different bytes, so the stored 02 01 shows the byte order, which a value such as 3 would
  // show less plainly. The -1 below fills four bytes with FF.
  camera.TemplateId = 0x102;
  camera.Data = -1;
  EXPECT_EQ(HexOf(camera), "02 01 00 FF FF FF FF");
  ButtonsLockResData locks;
  locks.TemplateId = 3;
  locks.LockSpells = true;
  // Behind the two byte template id come three flags of one byte each, and the spell lock is the
  // middle one.
  EXPECT_EQ(HexOf(locks), "03 00 00 01 00");
  DispatchResData dispatch;
  dispatch.ToAnchor = AnchorType::Cast2;
  dispatch.FromAnchor = AnchorType::Ground;
  dispatch.FlipOrientation = true;
  EXPECT_TRUE(RoundTrips(dispatch));
  auto back = ReadBack<DispatchResData>(RecordBytes(dispatch));
  EXPECT_EQ(back->ToAnchor, AnchorType::Cast2);
  EXPECT_TRUE(back->FlipOrientation);
  SkinnedResource skinned(std::string("s"), ResourceID(14, 3));
  // A resource id packs type and number into two bytes: 14 * 0x800 + 3 = 0x7003, stored as 03 70.
  // The name follows as 02 73, and the closing 00 is an optional part left unset.
  EXPECT_EQ(HexOf(skinned), "03 70 02 73 00");
}

TEST(ResourceRecordStorage, AbilityLinkSkinName) {
  AbilityLinkSkinName a{std::string("ab"), std::string("skin"), std::string("link")};
  AbilityLinkSkinName b = a;
  EXPECT_TRUE(a == b);
  EXPECT_EQ(a.GetHashCode(), b.GetHashCode());
  // One part that differs is enough to break equality, while the two names that remain still keep
  // the value from being empty.
  b.LinkName.reset();
  EXPECT_FALSE(a == b);
  EXPECT_FALSE(b.IsEmpty());
  // IsEmpty treats an empty string like an unset one. Equality does not, as the last check of this
  // test shows, so the two must not be swapped for each other in keys.
  AbilityLinkSkinName empty{std::string(), std::nullopt, std::string()};
  EXPECT_TRUE(empty.IsEmpty());
  EXPECT_EQ(AbilityLinkSkinName{}.GetHashCode(), 0);
  AbilityLinkSkinName linkOnly{std::nullopt, std::nullopt, std::string("l")};
  EXPECT_FALSE(linkOnly.IsEmpty());
  // The extra parentheses are needed: the preprocessor does not group by braces, so the commas of
  // the initializer would otherwise split the macro's argument.
  EXPECT_FALSE(linkOnly == (AbilityLinkSkinName{std::string(), std::nullopt, std::string("l")}));
}

// --- Files and the factory ----------------------------------------------------------

// Leaves no shared bytes behind for the next test.
class ResourceFactoryTest : public ::testing::Test {
 protected:
  // The shared bytes outlive a test, so they are replaced by a null array. The Instance() call
  // then makes this thread's factory take up the change now, and with it drop its index and cache,
  // instead of at some point in the next test.
  void TearDown() override {
    ResourceFactory::SetBlobData(ResourceFactory::Bytes());
    ResourceFactory::Instance();
  }
  // Sends the bytes through a real file, then hands them over as the shared array. The calling
  // thread's factory follows at its next Instance() call, so tests call that after Load. The
  // assertion leaves only this helper when it fails; the test itself goes on.
  void Load(const std::vector<uint8_t>& file) {
    const std::string path = mFolder.Write(SetResorcesBlobDataHelper::RESOURCES_BLOB_NAME, file);
    ASSERT_TRUE(SetResorcesBlobDataHelper::SetResorcesBlobData(TempFolder::Read(path)));
  }
  TempFolder mFolder;
};

// One record of every resource type; their bytes by id.
struct EveryType {
  ResourcesFile file;
  // In type order: the record at index i has type i + 1, so records[0] is the ability and
  // records[13] the Vector3 rune. The tests pick records by these indexes, so a new type belongs
  // at the end.
  std::vector<std::pair<ResourceID, std::vector<uint8_t>>> records;

  template <class T>
  void Add(int32_t type, T& record) {
    // The file assigns the id, numbering each type from 1. The expected bytes are taken from the
    // same record, so a built copy can be compared without listing its fields.
    records.emplace_back(file.Add(type, record), RecordBytes(record));
  }

  EveryType() {
    AbilityResData ability;
    ability.Cooldown = Rune<DeltaTimeRuneResourceData>({DeltaTime::FromMiliseconds(1500)});
    ability.TargetSelector = std::make_unique<TargetSelectorResData>();
    ability.TargetSelector->GeomData = std::make_unique<TargetSelectorGeomResData>();
    // Three base values by level, 4, 5 and 6, and a rune 1 entry that is added to them because of
    // Sum. RuneParameterByIdAndByRecord evaluates exactly these numbers.
    ability.TargetSelector->GeomData->AttackRange = Rune<FloatRuneResourceData>({4, 5, 6}, {{1, 1}}, RuneParameterFunction::Sum, true);
    ability.AnimationName = "Cast";
    Add(1, ability);
    ButtonsLockResData locks;
    locks.LockMove = true;
    Add(2, locks);
    CameraResData camera;
    camera.Data = 9;
    Add(3, camera);
    DispatchResData dispatch;
    dispatch.TemplateId = 4;
    Add(4, dispatch);
    FxObjectResData fx;
    fx.TemplateId = 5;
    Add(5, fx);
    MaterialResData material;
    material.TemplateId = 6;
    Add(6, material);
    StatusResData status;
    status.NameTag = "Stunned";
    Add(7, status);
    Add(8, *Rune<FloatRuneResourceData>({2.5f}));
    // Rune 3 changes the 10 ms to 5 ms. The entry replaces the base value here, where adding would
    // give 15.
    Add(9, *Rune<DeltaTimeRuneResourceData>({DeltaTime::FromMiliseconds(10)}, {{3, DeltaTime::FromMiliseconds(5)}}));
    Add(10, *Rune<ByteRuneResourceData>({7}));
    Add(11, *Rune<IntRuneResourceData>({-4}));
    Add(12, *Rune<BoolRuneResourceData>({true}));
    Add(13, *Rune<StringRuneResourceData>({std::string("x")}));
    Add(14, *Rune<Vector3RuneResourceData>({Vector3(1, 2, 3)}));
    // Ties ability 100 to the ability record, which therefore has to be the first one added.
    file.AddAbility(100, 1, std::string("Fireball"), records[0].first);
    // A loaded file without these four names logs a line for each, which would upset the tests
    // that compare the whole log. The list already holds Fireball, so the ids run from 201 to 204.
    for (const char* name : {ResourcesHelper::SPECIAL_ABIL_NAME_1, ResourcesHelper::SPECIAL_ABIL_NAME_2,
                             ResourcesHelper::SPECIAL_ABIL_NAME_3, ResourcesHelper::SPECIAL_ABIL_NAME_4}) {
      file.AddAbility(200 + int32_t(file.Container.Abilities->size()), 0, std::string(name), ResourceID::Invalid);
    }
  }
};

// Builds the record as T and stores it again to compare bytes. A null from the factory counts as a
// mismatch. The const_cast is there because RecordBytes takes a mutable reference; the cached
// record is shared with the factory and must not be changed.
template <class T>
bool BuildsAs(ResourceID id, const std::vector<uint8_t>& bytes) {
  std::shared_ptr<const T> record = ResourceFactory::Instance().Build<T>(id);
  if (!record) return false;
  return RecordBytes(const_cast<T&>(*record)) == bytes;
}

TEST_F(ResourceFactoryTest, EveryTypeBuildsItsClassFromPlainAndDeflatedFiles) {
  // Both passes expect the same results, so compression has to be invisible behind the factory.
  // The second Load gives a new array, which makes the factory start over.
  for (bool deflated : {false, true}) {
    EveryType data;
    Load(data.file.Bytes(deflated));
    ResourceFactory& factory = ResourceFactory::Instance();
    ASSERT_TRUE(factory.IsInited());
    const auto& r = data.records;
    EXPECT_TRUE(BuildsAs<AbilityResData>(r[0].first, r[0].second));
    EXPECT_TRUE(BuildsAs<ButtonsLockResData>(r[1].first, r[1].second));
    EXPECT_TRUE(BuildsAs<CameraResData>(r[2].first, r[2].second));
    EXPECT_TRUE(BuildsAs<DispatchResData>(r[3].first, r[3].second));
    EXPECT_TRUE(BuildsAs<FxObjectResData>(r[4].first, r[4].second));
    EXPECT_TRUE(BuildsAs<MaterialResData>(r[5].first, r[5].second));
    EXPECT_TRUE(BuildsAs<StatusResData>(r[6].first, r[6].second));
    EXPECT_TRUE(BuildsAs<FloatRuneResourceData>(r[7].first, r[7].second));
    EXPECT_TRUE(BuildsAs<DeltaTimeRuneResourceData>(r[8].first, r[8].second));
    EXPECT_TRUE(BuildsAs<ByteRuneResourceData>(r[9].first, r[9].second));
    EXPECT_TRUE(BuildsAs<IntRuneResourceData>(r[10].first, r[10].second));
    EXPECT_TRUE(BuildsAs<BoolRuneResourceData>(r[11].first, r[11].second));
    EXPECT_TRUE(BuildsAs<StringRuneResourceData>(r[12].first, r[12].second));
    EXPECT_TRUE(BuildsAs<Vector3RuneResourceData>(r[13].first, r[13].second));
    EXPECT_EQ(factory.GetAbilityResourceId(100), r[0].first);
    EXPECT_EQ(factory.GetAbilityName(100), "Fireball");
  }
}

TEST_F(ResourceFactoryTest, AnotherClassOrAnUnknownTypeGivesNull) {
  EveryType data;
  Load(data.file.Bytes());
  Testing::LogCapture log;
  ResourceFactory& factory = ResourceFactory::Instance();
  // Index 6 holds type 7, the status record.
  const ResourceID status = data.records[6].first;
  // A record of another class gives null without a log line; the check of the empty log below
  // covers this call too. Asking by the base class ResourceData succeeds for the same id.
  EXPECT_EQ(factory.Build<AbilityResData>(status), nullptr);
  EXPECT_NE(factory.Build<StatusResData>(status), nullptr);
  EXPECT_NE(factory.Build<ResourceData>(status), nullptr);
  EXPECT_TRUE(log.Texts().empty());
  const ResourceID unknown(15, 1);
  // The failure is remembered: three requests for 15:1 give null each time but leave a single line
  // in the log. The known types run from 1 to 14, so 15 and 0 are tried as the values just
  // outside.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(factory.Build<ResourceData>(unknown), nullptr);
  EXPECT_EQ(factory.Build<ResourceData>(ResourceID(0, 1)), nullptr);
  EXPECT_EQ(log.Texts(), (std::vector<std::string>{"Assertion failed: Unknown resource type 15:1",
                                                     "Assertion failed: Unknown resource type 0:1"}));
}

TEST_F(ResourceFactoryTest, AbsentOrDamagedRecordsFailAloneOnce) {
  EveryType data;
  MaterialResData material;
  // The second material in the file, so its id is 6:2. It shows that failures around it, even of
  // its own type, do not affect it.
  const ResourceID good = data.file.Add(6, material);
  // A status record cut short, then a good record right behind it: the cut
  // one may not read into its neighbour.
  std::vector<uint8_t> cut = RecordBytes(*std::make_unique<StatusResData>());
  // A default status takes twelve bytes, one less than the thirteen of VisualRecords, where the
  // tag "n" needs two. Three bytes leave the icon id and the name tag and end before the
  // description tag.
  cut.resize(3);
  const ResourceID damaged = data.file.AddBytes(7, cut);
  StatusResData behind;
  behind.NameTag = "behind";
  const ResourceID afterDamaged = data.file.Add(7, behind);
  Load(data.file.Bytes());
  Testing::LogCapture log;
  ResourceFactory& factory = ResourceFactory::Instance();
  // The second round must give null again without adding to the log, which is why exactly three
  // lines are expected after six failed requests. Numbers start at 1 within a type, so 0 is as
  // absent as 99.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(factory.Build<StatusResData>(damaged), nullptr);
    EXPECT_EQ(factory.Build<MaterialResData>(ResourceID(6, 0)), nullptr);
    EXPECT_EQ(factory.Build<MaterialResData>(ResourceID(6, 99)), nullptr);
  }
  EXPECT_NE(factory.Build<MaterialResData>(good), nullptr);
  auto next = factory.Build<StatusResData>(afterDamaged);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->NameTag, "behind");
  const std::vector<std::string> texts = log.Texts();
  ASSERT_EQ(texts.size(), 3u);
  // Finding the text at position 0 makes this a prefix check, so the reason that follows in the
  // message is left open.
  EXPECT_EQ(texts[0].rfind("Resource " + damaged.ToString() + " can't be read", 0), 0u) << texts[0];
  EXPECT_EQ(texts[1], "Resource 6:0 is not in the resources data");
  EXPECT_EQ(texts[2], "Resource 6:99 is not in the resources data");
}

TEST_F(ResourceFactoryTest, RebuildsOnlyForAnotherArrayAndKeepsHeldRecordsAlive) {
  EveryType data;
  const std::vector<uint8_t> bytes = data.file.Bytes();
  // Kept in a variable so that the very same array can be handed over twice. What counts is the
  // array's identity and not its content.
  auto shared = std::make_shared<const std::vector<uint8_t>>(bytes);
  ResourceFactory::SetBlobData(shared);
  const ResourceID fx = data.records[4].first;
  std::shared_ptr<const FxObjectResData> first = ResourceFactory::Instance().Build<FxObjectResData>(fx);
  ASSERT_NE(first, nullptr);
  // The same array again: nothing is rebuilt.
  ResourceFactory::SetBlobData(shared);
  EXPECT_EQ(ResourceFactory::Instance().Build<FxObjectResData>(fx), first);
  // One record was requested twice and sits in the cache once. Records are built on request, not
  // when the data is taken up.
  EXPECT_EQ(ResourceFactory::Instance().CachedCount(), 1u);

  // Equal bytes in a new array: a new generation; the held record lives on.
  ResourceFactory::SetBlobData(std::make_shared<const std::vector<uint8_t>>(bytes));
  std::shared_ptr<const FxObjectResData> second = ResourceFactory::Instance().Build<FxObjectResData>(fx);
  ASSERT_NE(second, nullptr);
  // The comparison is meaningful because first is still held: its memory can't be reused, so a
  // rebuilt record has to lie at another address.
  EXPECT_NE(second, first);
  EXPECT_EQ(first->TemplateId, 5);
  EXPECT_EQ(ResourceFactory::Instance().CachedCount(), 1u);

  // ClearDataCache forgets: the next request builds a new object.
  ResourceFactory::Instance().ClearDataCache();
  // Clearing drops the factory's own references only. The record in second is still owned by the
  // test and stays readable below.
  EXPECT_EQ(ResourceFactory::Instance().CachedCount(), 0u);
  std::shared_ptr<const FxObjectResData> third = ResourceFactory::Instance().Build<FxObjectResData>(fx);
  EXPECT_NE(third, second);
  EXPECT_EQ(second->TemplateId, 5);

  // No bytes: inited over no data.
  ResourceFactory::SetBlobData(ResourceFactory::Bytes());
  // Being inited means that the current data, even none, has been taken up. Lookups then answer
  // with null, an invalid id or an unset list instead of failing.
  EXPECT_TRUE(ResourceFactory::Instance().IsInited());
  EXPECT_EQ(ResourceFactory::Instance().Build<FxObjectResData>(fx), nullptr);
  EXPECT_EQ(ResourceFactory::Instance().GetAbilityResourceId(100), ResourceID::Invalid);
  EXPECT_FALSE(ResourceFactory::Instance().GetNames().has_value());
  EXPECT_EQ(third->TemplateId, 5);
}

TEST_F(ResourceFactoryTest, LoadAllBuildsEveryListedRecord) {
  EveryType data;
  Load(data.file.Bytes());
  ResourceFactory& factory = ResourceFactory::Instance();
  factory.LoadAllResourses();
  // Each listed record counts once, 14 here. The ability entries add nothing, since they refer to
  // a listed record or to no resource.
  EXPECT_EQ(factory.CachedCount(), data.records.size());
}

TEST_F(ResourceFactoryTest, TwoThreadsBuildTheirOwnRecordsFromOneArray) {
  EveryType data;
  Load(data.file.Bytes(true));
  const ResourceID ability = data.records[0].first;
  // Built on the main thread before the others start, so that a cache shared between threads would
  // show as equal pointers below.
  std::shared_ptr<const AbilityResData> mine = ResourceFactory::Instance().Build<AbilityResData>(ability);
  std::shared_ptr<const AbilityResData> theirs[2];
  std::thread threads[2];
  for (int i = 0; i < 2; ++i) {
    // The index is captured by value because the loop goes on changing it, the rest by reference.
    // Each thread writes only its own slot of theirs, so the slots need no lock.
    threads[i] = std::thread([&, i] {
      ResourceFactory& factory = ResourceFactory::Instance();
      factory.LoadAllResourses();
      theirs[i] = factory.Build<AbilityResData>(ability);
    });
  }
  // The joins must come before the results are read. The factories belong to threads that have
  // ended by then, and the records live on through the shared pointers in theirs.
  for (auto& t : threads) t.join();
  ASSERT_NE(theirs[0], nullptr);
  ASSERT_NE(theirs[1], nullptr);
  EXPECT_NE(theirs[0], theirs[1]);
  EXPECT_NE(theirs[0], mine);
  // Separate objects with the same content: every thread decodes the one shared array for itself.
  EXPECT_EQ(RecordBytes(const_cast<AbilityResData&>(*theirs[0])), RecordBytes(const_cast<AbilityResData&>(*mine)));
}

TEST_F(ResourceFactoryTest, AbilityIndexKeepsTheFirstOfEachKey) {
  ResourcesFile file;
  MaterialResData material;
  const ResourceID res = file.Add(6, material);
  file.AddAbility(1, 11, std::string("Dash"), res);
  file.AddAbility(2, 12, std::string("Dash"), ResourceID::Invalid);   // name again: left out
  file.AddAbility(1, 13, std::string("Blink"), ResourceID(6, 2));     // id again: kept by name
  file.AddAbility(3, 11, std::string("Leap"), ResourceID(6, 3));      // name id again
  file.AddAbility(4, 0, std::string("Nameless"), ResourceID(6, 4));   // name id 0: never indexed
  file.AddAbility(5, 0, std::nullopt, ResourceID::Invalid);
  // The entry is filled through the returned reference, before Bytes() stores the file. The -1
  // among the items is kept as it stands, not taken for an end mark.
  auto& used = file.AddAbility(6, 16, std::string("Summoner"), ResourceID::Invalid);
  used.UsedItemsIds = std::vector<int16_t>{3, -1};
  used.RegistratedSummons = std::vector<AbilitySummons>{{7, 2}};
  Testing::LogCapture log;
  Load(file.Bytes());
  ResourceFactory& factory = ResourceFactory::Instance();
  EXPECT_EQ(factory.GetAbilityId("Dash"), 1);
  // The uint16_t cast selects the lookup by name id, as opposed to the one by name. Ability 2
  // repeated the name Dash and was dropped as a whole, so neither its name id 12 nor its own id
  // finds anything.
  EXPECT_EQ(factory.GetAbilityId(uint16_t(12)), -1);
  EXPECT_EQ(factory.GetAbilityName(2), "");
  EXPECT_EQ(factory.GetAbilityName(1), "Dash");
  EXPECT_EQ(factory.GetAbilityResourceId(1), res);
  // Blink repeats id 1. By id the first entry wins, so ability 1 is still called Dash, but Blink
  // and its name id 13 were free and both lead to 1.
  EXPECT_EQ(factory.GetAbilityId("Blink"), 1);
  EXPECT_EQ(factory.GetAbilityId(uint16_t(13)), 1);
  // Leap repeats name id 11, which stays with Dash and so gives 1. Its name and its id 3 were new
  // and are indexed.
  EXPECT_EQ(factory.GetAbilityId(uint16_t(11)), 1);
  EXPECT_EQ(factory.GetAbilityId("Leap"), 3);
  // Zero stands for no name id, so it finds nothing although two entries carry it. Nameless is
  // still found by its name.
  EXPECT_EQ(factory.GetAbilityId(uint16_t(0)), -1);
  EXPECT_EQ(factory.GetAbilityId(""), -1);
  EXPECT_EQ(factory.GetAbilityId("Nameless"), 4);
  EXPECT_EQ(factory.GetAbilityName(5), "");
  EXPECT_FALSE(factory.GetAbilityResourceId(77).IsValid());
  EXPECT_EQ(factory.GetAbilityUsedItems(6), (std::vector<int16_t>{3, -1}));
  // An entry without the list and an unknown ability both answer with an unset value, so callers
  // can't tell the two apart from this result.
  EXPECT_FALSE(factory.GetAbilityUsedAbilities(6).has_value());
  EXPECT_FALSE(factory.GetAbilityUsedItems(77).has_value());
  ASSERT_TRUE(factory.GetAbilitySummons(6).has_value());
  EXPECT_EQ(factory.GetAbilitySummons(6)->at(0).DescId, 7);
  const std::vector<std::string> texts = log.Texts();
  // The lines follow the order of the entries in the file. The number of lines is not checked,
  // since this file has no special abilities and their absence is logged as well.
  EXPECT_EQ(texts[0], "Ability name Dash dublicates");
  EXPECT_EQ(texts[1], "Ability id 1 dublicates: Id = 1, NameId = 13, Name = Blink");
  EXPECT_EQ(texts[2], "Ability name id 11 dublicates: Id = 3, NameId = 11, Name = Leap");
}

TEST_F(ResourceFactoryTest, NameAndAnimationHelpers) {
  EveryType data;
  data.file.AddName(1, "Fireball");
  data.file.AddName(2, "Burn");
  data.file.AddName(3, "Fireball");
  data.file.AddAnimation(1, "Idle");
  data.file.AddAnimation(9, "Cast");
  // Started before Load so that the message about the repeated name is caught when the factory
  // reads the data.
  Testing::LogCapture log;
  Load(data.file.Bytes());
  // Called for its effect: it takes up the loaded data and fills the two helpers, which are read
  // only after it.
  ResourceFactory::Instance();
  const ResourcesHelper& names = ResourcesHelper::Instance();
  // Id 0 always answers with the empty string, even though the file adds no such name, while an id
  // that is not there gives a null pointer. The lookup by name mirrors this with 0 for both an
  // empty and an unknown name.
  EXPECT_EQ(*names.GetName(0), "");
  EXPECT_EQ(*names.GetName(2), "Burn");
  EXPECT_EQ(names.GetName(7), nullptr);
  EXPECT_EQ(names.GetNameId("Fireball"), 1);
  EXPECT_EQ(names.GetNameId(""), 0);
  EXPECT_EQ(names.GetNameId("Unknown"), 0);
  EXPECT_EQ(names.GetNamesCount(), 3);
  EXPECT_EQ(names.GetResourcesCount(), 0);
  EXPECT_EQ(*names.GetResource(0), "");
  EXPECT_EQ(names.GetResource(1), nullptr);
  EXPECT_EQ(log.Texts(), (std::vector<std::string>{"Name \"Fireball\" dublicates: id 1 kept, id 3 left out"}));
  EXPECT_EQ(names.SPECIAL_ABIL_ID_1, 201);
  EXPECT_TRUE(names.IsAbilityWithCauseFullyQualified(204));
  EXPECT_FALSE(names.IsAbilityWithCauseFullyQualified(100));

  const AnimationHelper& animations = AnimationHelper::Instance();
  EXPECT_EQ(*animations.GetAnimation(0), "");
  EXPECT_EQ(*animations.GetAnimation(9), "Cast");
  // Animation ids may have gaps: 1 and 9 are there, 2 is null, and the count is 2, so the built-in
  // empty entry 0 is not counted.
  EXPECT_EQ(animations.GetAnimation(2), nullptr);
  EXPECT_EQ(animations.GetAnimsCount(), 2);
  const auto& defaults = AnimationHelper::EnumDefaultAnimation();
  // This table is fixed and independent of the loaded file, which carries just two animations.
  ASSERT_EQ(defaults.size(), 6u);
  EXPECT_EQ(defaults.front(), (std::pair<uint8_t, std::string>{1, "Idle"}));
  EXPECT_EQ(defaults.back(), (std::pair<uint8_t, std::string>{6, "Revive"}));
}

TEST_F(ResourceFactoryTest, MissingSpecialAbilitiesAreLogged) {
  ResourcesFile file;
  Testing::LogCapture log;
  // The file has data but no abilities. That is what separates this case from having no data at
  // all, where nothing is logged.
  Load(file.Bytes());
  ResourceFactory::Instance();
  EXPECT_EQ(log.Texts().size(), 4u);
  EXPECT_EQ(log.Texts()[0], "Can't find ability \"Glyph_Heal\"");
  EXPECT_EQ(ResourcesHelper::Instance().SPECIAL_ABIL_ID_1, -1);
  // A missing special ability has the id -1, so looking up -1 must not match these unset ids.
  EXPECT_FALSE(ResourcesHelper::Instance().IsAbilityWithCauseFullyQualified(-1));
}

TEST_F(ResourceFactoryTest, DamagedFileLeavesNothingOpen) {
  EveryType data;
  std::vector<uint8_t> bytes = data.file.Bytes(true);
  // Half of a deflated file can't be unpacked. Load still succeeds, because handing over the bytes
  // does not read them; the damage comes to light when the factory takes them up.
  bytes.resize(bytes.size() / 2);
  Testing::LogCapture log;
  Load(bytes);
  ResourceFactory& factory = ResourceFactory::Instance();
  EXPECT_TRUE(factory.IsInited());
  EXPECT_EQ(factory.Build<AbilityResData>(data.records[0].first), nullptr);
  EXPECT_EQ(factory.GetAbilityId("Fireball"), -1);
  EXPECT_FALSE(factory.GetAnimationNames().has_value());
  // Without usable data the helper answers with the empty string here, whereas an unknown id in
  // loaded data gives null.
  EXPECT_EQ(*ResourcesHelper::Instance().GetName(3), "");
  EXPECT_FALSE(log.Texts().empty());
}

TEST_F(ResourceFactoryTest, RuneParameterByIdAndByRecord) {
  EveryType data;
  Load(data.file.Bytes());
  // Rune 3 is the one with an entry in the DeltaTime record, so only that evaluation departs from
  // its base value.
  const FakeRunes runes{3};
  Testing::LogCapture log;
  EXPECT_EQ(RuneParameter::EvaluateDeltaTime(data.records[8].first, &runes, 0), DeltaTime::FromMiliseconds(5));
  EXPECT_EQ(RuneParameter::EvaluateFloat(data.records[7].first, &runes, 0), 2.5f);
  EXPECT_EQ(RuneParameter::EvaluateVector3(data.records[13].first, &runes, 0), Vector3(1, 2, 3));
  EXPECT_TRUE(log.Texts().empty());
  // A float asked of a byte record, and of no record at all.
  EXPECT_EQ(RuneParameter::EvaluateFloat(data.records[9].first, &runes, 0), 0.0f);
  EXPECT_EQ(RuneParameter::EvaluateInt(ResourceID(11, 40), &runes, 0), 0);
  EXPECT_EQ(RuneParameter::EvaluateString(ResourceID(13, 40), &runes, 0), std::nullopt);
  const std::vector<std::string> texts = log.Texts();
  // One line for the byte record, which exists but has the wrong class, and two for each absent
  // id: first that it is not in the data, then that it is not of the asked class. Each evaluation
  // falls back to its type's default.
  ASSERT_EQ(texts.size(), 5u);
  EXPECT_EQ(texts[0], "Resource 10:1 is not a FloatRuneResourceData");
  EXPECT_EQ(texts[1], "Resource 11:40 is not in the resources data");
  EXPECT_EQ(texts[2], "Resource 11:40 is not a IntRuneResourceData");
  EXPECT_EQ(texts[4], "Resource 13:40 is not a StringRuneResourceData");
  // A nested value the data left out reads as the default.
  EXPECT_EQ(RuneParameter::EvaluateBool(static_cast<const BoolRuneResourceData*>(nullptr), &runes, 0), false);
  auto ability = ResourceFactory::Instance().Build<AbilityResData>(data.records[0].first);
  // The last argument is the level, counted from 0, so level 1 picks 5 from {4, 5, 6}. A null rune
  // set leaves the base value as it is.
  EXPECT_EQ(RuneParameter::EvaluateFloat(ability->TargetSelector->GeomData->AttackRange.get(), nullptr, 1), 5.0f);
  const FakeRunes one{1};
  // Level 2 gives the base 6, and rune 1 adds its 1.
  EXPECT_EQ(RuneParameter::EvaluateFloat(ability->TargetSelector->GeomData->AttackRange.get(), &one, 2), 7.0f);
}

// A provider that serves unit descriptions alone. It notes each requested path, so the test can
// see what the loader asks for, and can be switched to return nothing.
class HeroesOnly final : public IBattleResourcesProvider {
 public:
  std::unique_ptr<IMissionsData> LoadMissionData() override { return nullptr; }
  std::unique_ptr<IMapData> LoadMapData(const std::string&) override { return nullptr; }
  std::unique_ptr<Descriptions> LoadUnitsDescriptions(const std::string& descriptionPath) override {
    asked.push_back(descriptionPath);
    return give ? std::make_unique<Descriptions>() : nullptr;
  }
  bool give = true;
  std::vector<std::string> asked;
};

TEST(BattleResourcesLoader, LoadsTheHeroDescriptionsUnderTheirPath) {
  HeroesOnly provider;
  std::unique_ptr<Descriptions> loaded = BattleResourcesLoader::LoadUnitDescriptions(provider);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(provider.asked, (std::vector<std::string>{
                                "Assets/LogicResources/Runtime/Logic/Blobs/Descriptions/Units/HeroDescriptions.bytes"}));
  EXPECT_TRUE(loaded->ContainsDescriptions(BattleResourcesLoader::HERO_DESCRIPTIONS_PATH));
  provider.give = false;
  loaded = BattleResourcesLoader::LoadUnitDescriptions(provider);
  // A provider that returns null does not make the result null. The caller gets an empty set and
  // has to ask whether the path is contained.
  ASSERT_NE(loaded, nullptr);
  EXPECT_FALSE(loaded->ContainsDescriptions(BattleResourcesLoader::HERO_DESCRIPTIONS_PATH));
}

// --- Visual objects read their presentation records ---------------------------------

// The records of the five visual kinds; each object builds the one of its
// resource id on first use, as its kind's interface, and drops it when it
// goes back to its pool.
TEST_F(ResourceFactoryTest, VisualObjectsReadTheirTypedEffectData) {
  ResourcesFile file;
  StatusResData status;
  status.IconId = 3;
  status.NameTag = "Stunned";
  status.Quality = StatusQuality::Hostile;
  status.StatusType = StatusType::RecallProgress;
  const ResourceID statusId = file.Add(7, status);
  StatusResData otherStatus;
  otherStatus.IconId = 4;
  const ResourceID otherStatusId = file.Add(7, otherStatus);
  FxObjectResData fx;
  fx.TemplateId = 5;
  fx.Anchor = AnchorType::Head;
  fx.FollowAnchorScale = true;
  fx.LocalScale = Vector3(1, 2, 3);
  const ResourceID fxId = file.Add(5, fx);
  MaterialResData material;
  material.TemplateId = 6;
  const ResourceID materialId = file.Add(6, material);
  CameraResData camera;
  camera.Data = 9;
  const ResourceID cameraId = file.Add(3, camera);
  ButtonsLockResData locks;
  locks.LockMove = true;
  const ResourceID locksId = file.Add(2, locks);
  Load(file.Bytes());

  const EntityId owner(1);
  const EntityId caster(2);
  // Construct takes the object from its class's pool and returns a plain pointer. Whoever
  // constructs it has to call Release, as the loop at the end does for the objects still in use.
  StatusObjectData* statusObject = VisualObjectData::Construct<StatusObjectData>(VisualObjectId(1), owner, caster, statusId);
  const IStatusObject& statusView = *statusObject;
  ASSERT_NE(statusView.EffectData(), nullptr);
  EXPECT_EQ(statusView.EffectData()->GetIconId(), 3);
  EXPECT_EQ(statusView.EffectData()->GetNameTag(), "Stunned");
  EXPECT_EQ(statusView.EffectData()->GetDescriptionTag(), std::nullopt);
  EXPECT_EQ(statusView.EffectData()->GetQuality(), StatusQuality::Hostile);
  EXPECT_EQ(statusView.EffectData()->GetStatusType(), StatusType::RecallProgress);
  // Compares pointers: a second call must hand out the record already built, not an equal copy.
  EXPECT_EQ(statusView.EffectData(), statusView.EffectData()) << "built once";

  FxObjectData* fxObject = VisualObjectData::Construct<FxObjectData>(VisualObjectId(2), owner, caster, fxId);
  const IFxObject& fxView = *fxObject;
  ASSERT_NE(fxView.EffectData(), nullptr);
  EXPECT_EQ(fxView.EffectData()->GetTemplateId(), 5);
  EXPECT_EQ(fxView.EffectData()->GetAnchor(), AnchorType::Head);
  EXPECT_TRUE(fxView.EffectData()->GetFollowAnchorScale());
  EXPECT_FALSE(fxView.EffectData()->GetFollowAnchor());
  EXPECT_EQ(fxView.EffectData()->GetLocalScale(), Vector3(1, 2, 3));

  MaterialObjectData* materialObject =
      VisualObjectData::Construct<MaterialObjectData>(VisualObjectId(3), owner, caster, materialId);
  ASSERT_NE(materialObject->EffectData(), nullptr);
  EXPECT_EQ(materialObject->EffectData()->GetTemplateId(), 6);
  CameraObjectData* cameraObject = VisualObjectData::Construct<CameraObjectData>(VisualObjectId(4), owner, caster, cameraId);
  ASSERT_NE(cameraObject->EffectData(), nullptr);
  EXPECT_EQ(cameraObject->EffectData()->GetData(), 9);
  EXPECT_EQ(cameraObject->EffectData()->GetEffectType(), CameraEffectType::Shake);
  ButtonsLockObjectData* locksObject =
      VisualObjectData::Construct<ButtonsLockObjectData>(VisualObjectId(5), owner, caster, locksId);
  ASSERT_NE(locksObject->EffectData(), nullptr);
  EXPECT_TRUE(locksObject->EffectData()->GetLockMove());
  EXPECT_FALSE(locksObject->EffectData()->GetLockAttack());

  // A resource id of another kind, or none, gives no record.
  MaterialObjectData* wrongKind = VisualObjectData::Construct<MaterialObjectData>(VisualObjectId(6), owner, caster, cameraId);
  EXPECT_EQ(wrongKind->EffectData(), nullptr);
  CameraObjectData* noResource =
      VisualObjectData::Construct<CameraObjectData>(VisualObjectId(7), owner, caster, ResourceID::Invalid);
  EXPECT_EQ(noResource->EffectData(), nullptr);

  // Back in its pool and handed out again for another status: the new one's record.
  StatusObjectData* const first = statusObject;
  statusObject->Release();
  // Reusing the same object is the point: if Release left the old record in place, the icon id
  // would still read 3 and not 4.
  statusObject = VisualObjectData::Construct<StatusObjectData>(VisualObjectId(8), owner, caster, otherStatusId);
  ASSERT_EQ(statusObject, first) << "the pool hands the object out again";
  ASSERT_NE(statusObject->EffectData(), nullptr);
  EXPECT_EQ(statusObject->EffectData()->GetIconId(), 4);

  // A record held across a reload of the data stays readable (the old data
  // generation lives while an object holds its record).
  const IFxObjectResData* held = fxView.EffectData();
  ResourcesFile other;
  FxObjectResData otherFx;
  otherFx.TemplateId = 50;
  // The first record of type 5 in the new file, so it gets the same id that fxObject carries.
  // Building again after the reload would therefore show 50 instead of 5.
  other.Add(5, otherFx);
  Load(other.Bytes());
  // Moves this thread's factory on to the new data. Without it the old generation would still be
  // current and the checks below would prove nothing.
  ResourceFactory::Instance();
  EXPECT_EQ(fxView.EffectData(), held);
  EXPECT_EQ(held->GetTemplateId(), 5);

  // The element type is spelled out because pointers to different classes give no common type to
  // deduce. The first status object is not listed apart: it is the one statusObject points to
  // again.
  for (VisualObjectData* object : std::initializer_list<VisualObjectData*>{
           statusObject, fxObject, materialObject, cameraObject, locksObject, wrongKind, noResource}) {
    object->Release();
  }
}

}  // namespace

// No resource data (none given yet, or cleared when a content folder is let
// go): the special abilities are simply absent, which is no error.
TEST_F(ResourceFactoryTest, NoResourceDataLogsNoMissingSpecialAbilities) {
  EveryType data;
  Load(data.file.Bytes());
  // Takes up the full data first, so that the special ids are set to 201 and up and the test can
  // see them go back to -1. The log capture starts after this call and covers only the clearing.
  ResourceFactory::Instance();
  Testing::LogCapture log;
  ResourceFactory::SetBlobData(ResourceFactory::Bytes());
  ResourceFactory& factory = ResourceFactory::Instance();
  EXPECT_FALSE(factory.HasResourceData());
  EXPECT_TRUE(log.Texts().empty());
  EXPECT_EQ(ResourcesHelper::Instance().SPECIAL_ABIL_ID_1, -1);
  // 201 was a special ability under the data just cleared and must no longer count as one.
  EXPECT_FALSE(ResourcesHelper::Instance().IsAbilityWithCauseFullyQualified(201));
}
