// Spawn points: the recipes units are made from and their wire form, the
// spawn point base, the supervisor and decoys, and the map spawners' waves,
// corpses, respawns, completion, activation and errors, in a world of real
// units.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "battle/common/descriptions/UnitDescriptionData.h"
#include "battle/common/model/BattleModelIds.h"
#include "battle/common/sync/P2PSynchronizer.h"
#include "battle/trusted/entities/SpawnPoints.h"
#include "battle/trusted/entities/TrustedRepositories.h"
#include "battle/trusted/impacts/ImpactKinds.h"
#include "battle/trusted/scripts/HeroSpawnGroupState.h"
#include "battle/trusted/scripts/SupervisorSpawner.h"
#include "battle/trusted/scripts/UnitSpawner.h"
#include "battle/trusted/scripts/WorldControlForSpawnPoint.h"
#include "battle/trusted/units/TrustedUnitSmallComponents.h"
#include "battle/trusted/world/UnitImpl.h"
#include "serializer/binary/DataReader.h"
#include "serializer/binary/DataWriter.h"
#include "testing/LogCapture.h"
#include "testing/trusted/TrustedTestNames.h"
#include "testing/trusted/TrustedWorldRig.h"

namespace {

using namespace TrustedTestNames;
using Geom2d::Rotation;
using Testing::LogCapture;

// --- recipes -----------------------------------------------------------------------------------

std::unique_ptr<Serializer::ModelWrapperFactory> SyncFactory() {
  // The three registrations come before the factory is asked for, so that the recipes' nested
  // records, such as the restrictions at row 31, are registered by then.
  Shared::Battle::Common::RegisterCommonSyncModels();
  RegisterImpactModels();
  RegisterUnitDataConstructorModels();
  return P2PSyncModels::ConstructModelFactory();
}

// Serialize serves both directions: a DataWriter makes it write, the DataReader in Read makes it
// read. A failed write fails the test but still returns the bytes so far, so the comparison that
// follows can show where it stopped.
template <class T, class F>
std::vector<uint8_t> Write(T& model, F& factory) {
  Serializer::DataWriter writer(factory);
  EXPECT_TRUE(model.Serialize(writer));
  return writer.ToArray();
}

// Hands back Serialize's own answer instead of expecting success, because one test needs a
// refusal. It does not look for leftover bytes; the callers catch those by writing the model again
// and comparing.
template <class T, class F>
bool Read(T& model, const std::vector<uint8_t>& bytes, F& factory) {
  Serializer::DataReader reader(factory, nullptr);
  reader.Reader.Reset(bytes, 0, int32_t(bytes.size()));
  return model.Serialize(reader);
}

// Low byte first: Le(out, 500u, 4) appends F4 01 00 00. `bytes` may be at most 4, since shifting a
// 32-bit value by 32 or more is undefined.
void Le(std::vector<uint8_t>& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
// Copies the bit pattern instead of converting the number: 1.5f is 0x3FC00000 and goes out as 00
// 00 C0 3F.
void F32(std::vector<uint8_t>& out, float f) {
  uint32_t bits = 0;
  std::memcpy(&bits, &f, 4);
  Le(out, bits, 4);
}
// A short ASCII string: its count plus one, then UTF-16 units.
void Str(std::vector<uint8_t>& out, const std::string& s) {
  // "sp" becomes 03 73 00 70 00. The count is a single byte here, so the helper fits strings of up
  // to 254 characters.
  out.push_back(uint8_t(s.size() + 1));
  // The cast to uint8_t comes before the widening; a negative char would otherwise fill the unit's
  // high byte with FF.
  for (char c : s) Le(out, uint8_t(c), 2);
}

// The expected bytes are put together by hand, not taken from the writer, so a change of field
// order or width fails here even if reading and writing still agree with each other.
TEST(UnitDataConstructorTests, BothRecipesInTheirWireOrder) {
  auto factory = SyncFactory();
  UnitStaticDataConstructor plain;
  // The arguments can be followed in the eight bytes: role (3, 1) packs into 0x31, then class,
  // description 8 and skin 2 take two bytes each, and the last byte says that no extra data
  // follows.
  plain.Init(PlayerRole(3, 1), UnitClassValue(UnitClassType::Minion), 8, 2);
  // No extra data: the five leading values only.
  EXPECT_EQ(Write(plain, *factory), (std::vector<uint8_t>{0x31, 0x02, 0x00, 0x08, 0x00, 0x02, 0x00, 0x00}));

  InitRestrictions restrictions;
  // The flags and the 500 ms lifetime take four bytes each. With the two-byte row before them the
  // restrictions fill exactly the first ten bytes of the record.
  restrictions.Init(0x81u, DeltaTime(500));
  UnitDynamicDataConstructor dynamic(9);
  dynamic.Init(&restrictions, Vector(1.5f, -2.0f), Rotation(0.5f), "sp", "g", "", 0, true);
  dynamic.ExtraInit(0.25f);
  // The restrictions (row 31) before the description id.
  std::vector<uint8_t> expected = {31, 0};
  Le(expected, 0x81u, 4);
  Le(expected, 500u, 4);
  Le(expected, 9u, 2);
  F32(expected, 1.5f);
  F32(expected, -2.0f);
  F32(expected, 0.5f);
  Str(expected, "sp");
  Str(expected, "g");
  Str(expected, "");
  // This is the 0 given to Init between the tag and the final flag, sent in two bytes.
  Le(expected, 0u, 2);
  // Two flags in a row: the statistic summary asked for in Init, then the mark that extra data
  // follows. The second is 1 only because ExtraInit was called, and it is what announces the
  // health coefficient behind it.
  expected.push_back(1);
  expected.push_back(1);
  F32(expected, 0.25f);
  EXPECT_EQ(Write(dynamic, *factory), expected);

  // Reads the hand-made bytes, not the writer's output, so the reader is checked on its own.
  UnitDynamicDataConstructor read;
  ASSERT_TRUE(Read(read, expected, *factory));
  EXPECT_EQ(read.UnitDescriptionId(), 9);
  EXPECT_EQ(read.Restrictions().Flags(), 0x81u);
  EXPECT_EQ(read.Restrictions().LifeTime(), DeltaTime(500));
  EXPECT_EQ(read.Position(), Vector(1.5f, -2.0f));
  EXPECT_EQ(read.SpawnerName(), "sp");
  EXPECT_EQ(read.SpawnGroupName(), "g");
  EXPECT_EQ(read.Tag(), "");
  EXPECT_TRUE(read.ConstructStatisticSummary());
  EXPECT_TRUE(read.HasExtraInit());
  EXPECT_EQ(read.HealthCoeff(), 0.25f);
  // Writing the read recipe back covers the fields without a check of their own, such as the
  // rotation and the two-byte zero before the flags.
  EXPECT_EQ(Write(read, *factory), expected);

  // Bytes without the restrictions (the null index) are refused.
  std::vector<uint8_t> noRestrictions = {0xFF, 0xFF};
  // Skips the ten bytes of the restrictions (2 for the row, 4 for the flags, 4 for the lifetime)
  // and keeps the rest intact, so the null index is the one thing the reader can object to.
  noRestrictions.insert(noRestrictions.end(), expected.begin() + 10, expected.end());
  UnitDynamicDataConstructor refused;
  EXPECT_FALSE(Read(refused, noRestrictions, *factory));
}

// Null and empty are different values on the wire and must stay different after a round trip; a
// reader that turned an empty array into null would fail the second case.
TEST(UnitDataConstructorTests, ExtraDataRoundTripsAndEmptyArraysStayEmpty) {
  auto factory = SyncFactory();
  struct Case {
    const char* name;
    std::optional<std::vector<uint8_t>> runes;
    std::optional<std::vector<int16_t>> preset;
    bool items;
  };
  // ExtraInit is called in the third case too, so HasExtraInit is true there although it carries
  // nothing: the flag tells that the block is present, not that it has content.
  const std::vector<Case> cases = {
      {"all present", std::vector<uint8_t>{1, 2, 3}, std::vector<int16_t>{-5, 7}, true},
      {"empty arrays", std::vector<uint8_t>{}, std::vector<int16_t>{}, false},
      {"null arrays", std::nullopt, std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UnitStaticDataConstructor sent;
    sent.Init(PlayerRole(2, 0), UnitClassValue(UnitClassType::Hero), 7, 0);
    std::shared_ptr<Shared::Battle::Common::PlayerItems> items;
    if (c.items) {
      items = std::make_shared<Shared::Battle::Common::PlayerItems>();
      // One item is enough to give the nested record some content; the other slots stay as they
      // are made.
      items->Hero = std::make_unique<Shared::Battle::Common::PlayerItem>();
    }
    sent.ExtraInit(c.runes, c.preset, items);
    const std::vector<uint8_t> bytes = Write(sent, *factory);
    UnitStaticDataConstructor read;
    ASSERT_TRUE(Read(read, bytes, *factory));
    EXPECT_EQ(read.Role(), PlayerRole(2, 0));
    EXPECT_EQ(read.DescriptionId(), 7);
    EXPECT_TRUE(read.HasExtraInit());
    EXPECT_EQ(read.ActiveRunes(), c.runes);
    EXPECT_EQ(read.BattleItemsPreset(), c.preset);
    // Only the presence of the items is compared here. Their content is covered by the next check,
    // which compares the bytes of a second write.
    EXPECT_EQ(read.PlayerItems() != nullptr, c.items);
    EXPECT_EQ(Write(read, *factory), bytes);
    // The static record built from it carries the same.
    Shared::Battle::Common::UnitDataStatic* data = read.Construct();
    EXPECT_EQ(data->DescriptionId(), 7);
    EXPECT_EQ(data->ActiveRunes(), c.runes);
    // A comparison of pointers: the static record shares the recipe's items object and does not
    // hold a copy. Without items both sides are null.
    EXPECT_EQ(data->GetPlayerItems(), read.PlayerItems());
    // Construct returned a raw pointer with a reference for the caller, which is given back here.
    // Nothing may use `data` after this line.
    data->Release();
  }
}

// --- the world ---------------------------------------------------------------------------------

RigOptions RealUnitsWithoutSpawners() {
  // A rig with real units but no spawn points of its own, so that whatever a test sees in its log
  // comes from the points it added itself.
  RigOptions options;
  options.realUnits = true;
  options.spawners = {};
  options.describe = [](std::vector<std::unique_ptr<Shared::Battle::Common::UnitDescriptionData>>& units) {
    // Minion 8 wears skin 3 besides the default.
    std::vector<std::unique_ptr<Shared::Battle::Common::UnitSkinData>> skins;
    skins.push_back(std::make_unique<Shared::Battle::Common::UnitSkinData>(0, "Base"));
    skins.push_back(std::make_unique<Shared::Battle::Common::UnitSkinData>(3, "Gold"));
    // The index depends on the order of the rig's description list. If that order changes, the
    // skins land on another unit and the tests that ask for skin 3 on unit 8 fail.
    units[1]->SkinData = std::make_unique<Shared::Battle::Common::UnitSkinSetData>(std::move(skins));
  };
  return options;
}

// The constructor is not explicit and defaults all but the description, which lets the tables
// write {{8}, {9}, {8, 3}} for three presets, the last one with skin 3.
struct Preset {
  Preset(int16_t d, int16_t s = 0, Vector o = Vector(), std::string t = "creep")
      : desc(d), skin(s), offset(o), tag(std::move(t)) {}
  int16_t desc;
  int16_t skin;
  Vector offset;
  std::string tag;
};

// Moves the unit without a move command.
void Place(IUnitImpl* unit, Vector at) {
  // Sets the position component directly, so the unit stands at `at` as soon as the call returns,
  // with no tick needed. The unit must be a UnitImpl, as the result of the cast is used straight
  // away.
  dynamic_cast<UnitImpl*>(unit)->Data()->PositionComponent()->SetPosition(
      at, Rotation::Identity, 0.0f, Shared::Battle::Common::MoveCollisionType::WithCollisions);
}

// The common base of the points in these tests. Delays, limits and respawn flags keep the defaults
// of SpawnPointData, so each test sets just the ones it is about. Expected places in the tests are
// this position plus the preset's offset: an offset of (1, 0) gives (11, 0).
std::unique_ptr<SpawnPointData> Point(int32_t id, const std::string& name, const std::vector<Preset>& presets) {
  auto data = std::make_unique<SpawnPointData>();
  data->IDProp = id;
  data->NameProp = name;
  data->SpawnPointType = SpawnPointType::Creep;
  data->Team = Team::Red2;
  data->Position = Vector(10.0f, 0.0f);
  for (const Preset& p : presets) {
    auto preset = std::make_unique<UnitPreset>();
    preset->UnitDescriptionID = p.desc;
    preset->SkinID = p.skin;
    preset->PositionOffset = p.offset;
    preset->ViewAngle = 90.0f;
    // With this strategy a unit is expected to stay where it was put, which the position checks
    // some ticks later rely on.
    preset->StrategyType = StrategyType::NOP;
    preset->Tag = p.tag;
    data->Presets.push_back(std::move(preset));
  }
  return data;
}

// One line for each UnitSpawned event. A revival raises that event as well, so the same id may
// appear twice in a log, and tests use this to tell a revived corpse from a new unit.
struct Spawned {
  int32_t at;
  int32_t id;
  int16_t desc;
  friend bool operator==(const Spawned&, const Spawned&) = default;
};

// The event handlers hold `this`, so a World must stay at the address where it was made; the tests
// keep it as a local and do not move or copy it.
struct World {
  World() : Rig(RealUnitsWithoutSpawners()) {}

  // The handlers are attached before the spawner joins the world, so no event of its first tick is
  // missed. The world drops a spawner that has died, and from then on the returned pointer is good
  // for comparing addresses only.
  UnitSpawner* Add(const SpawnPointData& data) {
    UnitSpawner* spawner =
        UnitSpawner::ConstructSpawner(data, std::make_unique<WorldControlForSpawnPointExt>(*Rig.World));
    spawner->UnitSpawned().Add([this](IUnitSpawner*, IUnitImpl* unit) {
      // Stores the id and not the pointer, since a unit may be destroyed while the log still lists
      // it; Unit() then answers null for that id.
      Log.push_back(Spawned{Rig.World->TickStart().MilliSeconds(), unit->Id().mId, unit->DescriptionId()});
    });
    spawner->SpawnerComplete().Add([this](IUnitSpawner*, ISpawnGroupState*) {
      Completed.push_back(Rig.World->TickStart().MilliSeconds());
    });
    Rig.World->AddSpawner(spawner);
    return spawner;
  }
  // Ticks until a tick has started at or after `ms`.
  void RunTo(int32_t ms) {
    // Runs at least one tick, even if `ms` has already passed. Ticks start 50 ms apart from 0, so
    // RunTo(100) on a fresh world runs the ticks at 0, 50 and 100 and leaves 100 as the current
    // start.
    do {
      Rig.Tick();
    } while (Rig.World->TickStart().MilliSeconds() < ms);
  }
  IUnitImpl* Unit(int32_t id) { return Rig.World->FindUnitImpl(EntityId(id)); }
  // Compares addresses without touching the spawner, so it may be asked about one that the world
  // has already removed.
  bool HasSpawner(const ISpawnPoint* spawner) {
    for (ISpawnPoint* s : Rig.World->Spawners()) {
      if (s == spawner) return true;
    }
    return false;
  }

  TrustedWorldRig Rig;
  std::vector<Spawned> Log;
  std::vector<int32_t> Completed;
};

std::vector<int32_t> Times(const std::vector<Spawned>& log) {
  std::vector<int32_t> out;
  for (const Spawned& s : log) out.push_back(s.at);
  return out;
}

// The delays are given in seconds and the expected times in milliseconds. The start delay comes
// before the first wave, the wave delay lies between wave starts, and the spawn delay separates
// the units of one wave.
TEST(SpawnerTests, WavesFollowTheStartDelayTheWaveDelayAndTheLimit) {
  struct Case {
    const char* name;
    float startDelay, waveDelay, spawnDelay;
    int32_t limit;
    std::vector<Preset> presets;
    int32_t runTo;
    std::vector<int32_t> times;
    std::vector<int16_t> descs;
  };
  // In the third case the waves start at 2000, 12000 and 22000 with both presets in each, and the
  // run to 40000 shows that the limit of 3 holds. In the last case -1 means no limit, and as RunTo
  // includes the tick at 20000, five waves fit.
  const std::vector<Case> cases = {
      {"one wave in one tick", 2.0f, 0.0f, 0.0f, 1, {{8}, {9}, {8, 3}}, 10000, {2000, 2000, 2000}, {8, 9, 8}},
      {"one second apart", 2.0f, 0.0f, 1.0f, 1, {{8}, {9}, {8, 3}}, 10000, {2000, 3000, 4000}, {8, 9, 8}},
      {"three waves ten seconds apart", 2.0f, 10.0f, 0.0f, 3, {{8}, {9}}, 40000,
       {2000, 2000, 12000, 12000, 22000, 22000}, {8, 9, 8, 9, 8, 9}},
      {"unlimited every five seconds", 0.0f, 5.0f, 0.0f, -1, {{9}}, 20000, {0, 5000, 10000, 15000, 20000},
       {9, 9, 9, 9, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w;
    auto data = Point(1, "North", c.presets);
    data->StartDelay = c.startDelay;
    data->WaveDelay = c.waveDelay;
    data->SpawnDelay = c.spawnDelay;
    data->WavesCountLimit = c.limit;
    UnitSpawner* spawner = w.Add(*data);
    w.RunTo(c.runTo);
    EXPECT_EQ(Times(w.Log), c.times);
    std::vector<int16_t> descs;
    for (const Spawned& s : w.Log) descs.push_back(s.desc);
    EXPECT_EQ(descs, c.descs);
    // Reaching the wave limit does not remove the point while its units live.
    EXPECT_TRUE(w.HasSpawner(spawner));
    ASSERT_FALSE(w.Log.empty());
    IUnitImpl* first = w.Unit(w.Log[0].id);
    ASSERT_NE(first, nullptr);
    // A point without named groups gives its own name to its one group, so both names are "North".
    // Role (3, 0) follows from the point's team Red2.
    EXPECT_EQ(first->SpawnerName(), "North");
    EXPECT_EQ(first->SpawnGroupName(), "North");
    EXPECT_EQ(first->Tag(), "creep");
    EXPECT_EQ(first->Role(), PlayerRole(3, 0));
    EXPECT_EQ(first->Spawner(), spawner);
    EXPECT_EQ(first->Position(), Vector(10.0f, 0.0f));
  }
}

TEST(SpawnerTests, APresetSkinTheDescriptionLacksBecomesTheDefaultWithAnError) {
  World w;
  LogCapture log;
  // One preset for each outcome: a skin the description has, a skin it lacks, and a description
  // that does not exist. The last makes no unit at all, which is why two are logged, not three.
  auto data = Point(1, "North", {{8, 3}, {8, 5}, {99}});
  w.Add(*data);
  w.RunTo(100);
  ASSERT_EQ(w.Log.size(), 2u);
  EXPECT_EQ(w.Unit(w.Log[0].id)->SkinId(), 3);
  EXPECT_EQ(w.Unit(w.Log[1].id)->SkinId(), 0);
  const std::vector<std::string> texts = log.Texts();
  // Searches for the text instead of comparing the whole log, so other lines may stand beside it.
  auto has = [&](const std::string& t) { return std::find(texts.begin(), texts.end(), t) != texts.end(); };
  EXPECT_TRUE(has("Skin 5 from unit 8 not exists"));
  EXPECT_TRUE(has("Can't create unit, unitDescription is null for descId 99"));
}

TEST(SpawnerTests, ACompleteGroupReportsOnceThenDestroysItsCorpsesAndTheSpawnerDies) {
  World w;
  auto data = Point(1, "North", {{8}, {9}});
  UnitSpawner* spawner = w.Add(*data);
  w.RunTo(100);
  ASSERT_EQ(w.Log.size(), 2u);
  // RunTo(100) leaves the clock at 100, so the death time checked below is 4100.
  const int32_t killedAt = w.Rig.World->TickStart().MilliSeconds();
  w.Unit(w.Log[0].id)->KillMe(true);
  EXPECT_TRUE(w.Completed.empty());
  w.Unit(w.Log[1].id)->KillMe(true);
  // No tick has run since the second death: the group reports from inside KillMe, at the start
  // time of the current tick. The first death alone reported nothing, as one unit was still alive.
  EXPECT_EQ(w.Completed, std::vector<int32_t>{killedAt});
  ASSERT_EQ(spawner->Groups().size(), 1u);
  EXPECT_EQ(spawner->Groups()[0]->TimeToDie(), Time(killedAt + 4000));
  EXPECT_EQ(spawner->Groups()[0]->DeadUnitsCount(), 2);
  // The corpses stay until the death time.
  w.RunTo(killedAt + 3950);
  EXPECT_TRUE(w.HasSpawner(spawner));
  EXPECT_NE(w.Unit(w.Log[0].id), nullptr);
  w.RunTo(killedAt + 4000);
  EXPECT_FALSE(w.HasSpawner(spawner));
  // The spawner goes in the tick that reaches the death time, but its corpses are only marked
  // then; it takes one more tick until the lookup answers null.
  w.Rig.Tick();
  EXPECT_EQ(w.Unit(w.Log[0].id), nullptr);
  EXPECT_EQ(w.Unit(w.Log[1].id), nullptr);
  // Neither the wait nor the end of the spawner raised a second completion or a further unit.
  EXPECT_EQ(w.Completed.size(), 1u);
  EXPECT_EQ(w.Log.size(), 2u);
}

TEST(SpawnerTests, ARespawnableGroupRevivesEachCorpseStrictlyAfterItsReviveTime) {
  struct Case {
    const char* name;
    bool useWaveDelay;
    int32_t wait;
  };
  // Both cases run with the same wave delay of one second; only the flag decides whether it
  // replaces the usual four seconds.
  for (const Case& c : {Case{"four seconds", false, 4000}, Case{"one wave delay", true, 1000}}) {
    SCOPED_TRACE(c.name);
    World w;
    auto data = Point(1, "North", {{8, 0, Vector(1.0f, 0.0f)}});
    data->Respawnable = true;
    data->WaveDelay = 1.0f;
    data->UseWaveDelayRespawnTime = c.useWaveDelay;
    // With a single wave allowed, a second line in the log can come from a revival and not from a
    // new wave.
    data->WavesCountLimit = 1;
    UnitSpawner* spawner = w.Add(*data);
    w.RunTo(100);
    ASSERT_EQ(w.Log.size(), 1u);
    const int32_t id = w.Log[0].id;
    IUnitImpl* unit = w.Unit(id);
    // Moved well away from the preset's place before it dies, so that the position check after the
    // revival can tell the two places apart.
    Place(unit, Vector(30.0f, 0.0f));
    const int32_t killedAt = w.Rig.World->TickStart().MilliSeconds();
    unit->KillMe(true);
    EXPECT_FALSE(unit->IsAlive());
    w.RunTo(killedAt + c.wait);
    // At exactly the revive time the unit is still dead, because the comparison is strict. For the
    // first case that is 100 + 4000 = 4100, and the revival is logged one tick later at 4150.
    EXPECT_FALSE(unit->IsAlive());
    EXPECT_EQ(w.Log.size(), 1u);
    w.Rig.Tick();
    ASSERT_EQ(w.Log.size(), 2u);
    EXPECT_EQ(w.Log[1], (Spawned{killedAt + c.wait + 50, id, 8}));
    EXPECT_TRUE(unit->IsAlive());
    // Back at the preset's place, not where it fell.
    EXPECT_EQ(unit->Position(), Vector(11.0f, 0.0f));
    // A respawnable group never completes.
    EXPECT_TRUE(w.Completed.empty());
    EXPECT_TRUE(w.HasSpawner(spawner));
  }
}

TEST(SpawnerTests, RestoringAWaveRevivesTheCorpsesKindForKindInPlaceOfNewUnits) {
  World w;
  LogCapture log;
  auto data = Point(1, "North", {{8}, {9}});
  data->LiveWhenAllDead = true;
  UnitSpawner* spawner = w.Add(*data);
  w.RunTo(100);
  ASSERT_EQ(w.Log.size(), 2u);
  const int32_t a = w.Log[0].id;
  const int32_t b = w.Log[1].id;
  w.Unit(a)->KillMe(true);
  w.Unit(b)->KillMe(true);
  EXPECT_EQ(w.Completed.size(), 1u);
  // An unknown group costs one log line and changes nothing: both units are still dead for the
  // call that follows.
  spawner->RestoreSpawn("South");
  EXPECT_EQ(log.Texts(), std::vector<std::string>{"Group South not found"});
  spawner->RestoreSpawn("");
  w.Rig.Tick();
  ASSERT_EQ(w.Log.size(), 4u);
  // The ids are the old ones, so no unit was made. Each corpse was matched by its description: the
  // 8 came back as an 8, the 9 as a 9.
  EXPECT_EQ(w.Log[2].id, a);
  EXPECT_EQ(w.Log[2].desc, 8);
  EXPECT_EQ(w.Log[3].id, b);
  EXPECT_EQ(w.Log[3].desc, 9);
  EXPECT_TRUE(w.Unit(a)->IsAlive());
  EXPECT_TRUE(w.Unit(b)->IsAlive());
  // Revived corpses leave the dead count and are counted as alive again, so the group can take a
  // later death as usual.
  EXPECT_EQ(spawner->Groups()[0]->DeadUnitsCount(), 0);
  EXPECT_EQ(spawner->AliveUnitsCount(), 2);
}

TEST(SpawnerTests, TheNextWaveWaitsForTheDeathOfTheLastLivingUnit) {
  World w;
  auto data = Point(1, "North", {{8}});
  data->NewWaveWhenNoOneLive = true;
  data->WaveDelay = 5.0f;
  data->WavesCountLimit = 3;
  w.Add(*data);
  // Two wave delays of 5 seconds have passed by now, and the limit of 3 leaves room, so the living
  // unit is what holds the next wave back.
  w.RunTo(12000);
  ASSERT_EQ(w.Log.size(), 1u);
  const int32_t killedAt = w.Rig.World->TickStart().MilliSeconds();
  w.Unit(w.Log[0].id)->KillMe(true);
  w.RunTo(killedAt + 5000);
  ASSERT_EQ(w.Log.size(), 2u);
  // The wave delay counts from the death and not from the first wave: killed at 12000, the second
  // wave comes at 17000.
  EXPECT_EQ(w.Log[1].at, killedAt + 5000);
  // The corpse of the first wave comes back as the second's unit.
  EXPECT_EQ(w.Log[1].id, w.Log[0].id);
}

TEST(SpawnerTests, LaterWavesStandOnTheFirstLivingUnitOrWhereTheLastOneFell) {
  World w;
  auto data = Point(1, "North", {{8, 0, Vector(1.0f, 0.0f)}, {9, 0, Vector(2.0f, 0.0f)}});
  data->SpawnAllUnitsInSomePlace = true;
  data->WaveDelay = 1.0f;
  data->WavesCountLimit = 3;
  w.Add(*data);
  w.RunTo(100);
  ASSERT_EQ(w.Log.size(), 2u);
  // The first wave uses the offsets.
  EXPECT_EQ(w.Unit(w.Log[0].id)->Position(), Vector(11.0f, 0.0f));
  // Without the shared place, the two presets stand one unit apart at 11 and 12; the second wave
  // shows both on one spot.
  EXPECT_EQ(w.Unit(w.Log[1].id)->Position(), Vector(12.0f, 0.0f));
  IUnitImpl* leader = w.Unit(w.Log[0].id);
  // Moving the first unit alone shows whom the second wave follows: both its units appear at 40,
  // while the other unit of the first wave is still at 12.
  Place(leader, Vector(40.0f, 0.0f));
  w.RunTo(1000);
  ASSERT_EQ(w.Log.size(), 4u);
  EXPECT_EQ(w.Unit(w.Log[2].id)->Position(), Vector(40.0f, 0.0f));
  EXPECT_EQ(w.Unit(w.Log[3].id)->Position(), Vector(40.0f, 0.0f));
  // Everyone dies; the last death place is where the third wave stands.
  for (const Spawned& s : w.Log) {
    IUnitImpl* u = w.Unit(s.id);
    // The id serves as the x coordinate, so every unit falls at a place of its own and the third
    // wave's position tells which death was used. They die in log order, the last entry last.
    Place(u, Vector(float(s.id), 5.0f));
    u->KillMe(true);
  }
  // Taken before the clock runs on, because the third wave appends to the log and would change
  // which entry is last.
  const float lastX = float(w.Log.back().id);
  w.RunTo(2000);
  ASSERT_EQ(w.Log.size(), 6u);
  EXPECT_EQ(w.Unit(w.Log[4].id)->Position(), Vector(lastX, 5.0f));
}

TEST(SpawnerTests, ADisabledSpawnerStandsStillAndMovesItsClockByTheTimeOff) {
  World w;
  auto data = Point(1, "North", {{8}});
  data->StartDelay = 1.0f;
  UnitSpawner* spawner = w.Add(*data);
  w.RunTo(200);
  // The first wave had 800 ms left at this moment. That rest is kept while the spawner is off and
  // runs on when it is enabled at 3000.
  spawner->SetEnable(false);
  EXPECT_FALSE(spawner->Enable());
  w.RunTo(3000);
  EXPECT_TRUE(w.Log.empty());
  spawner->SetEnable(true);
  w.RunTo(4000);
  // Off from 200 to 3000: the first wave moves from 1000 to 3800.
  ASSERT_EQ(w.Log.size(), 1u);
  EXPECT_EQ(w.Log[0].at, 3800);
}

TEST(SpawnerTests, AGroupActivationThatWaitsTakesEffectAtTheNextWaveAdvance) {
  World w;
  auto data = Point(1, "North", {{8}});
  data->WaveDelay = 1.0f;
  data->WavesCountLimit = -1;
  UnitSpawner* spawner = w.Add(*data);
  w.RunTo(100);
  ASSERT_EQ(w.Log.size(), 1u);
  // The last argument asks the change to wait for the next wave advance, so the group still counts
  // as enabled until the advance at 1000.
  spawner->SetGroupEnabledState("North", false, true);
  EXPECT_TRUE(spawner->IsGroupEnabled("North"));
  w.RunTo(1000);
  // Disabled before that advance's groups ticked: no second unit.
  EXPECT_FALSE(spawner->IsGroupEnabled("North"));
  EXPECT_EQ(w.Log.size(), 1u);
  w.RunTo(3500);
  EXPECT_EQ(w.Log.size(), 1u);
  // Enabled again after three advances: exactly one wave.
  spawner->SetGroupEnabledState("North", true, false);
  // The waves missed while the group was off are not made up for: a single unit enters, although
  // the advances at 1000, 2000 and 3000 went by.
  w.Rig.Tick();
  EXPECT_EQ(w.Log.size(), 2u);
  // The last tick before the advance at 4000, which would bring a regular wave of its own.
  w.RunTo(3950);
  EXPECT_EQ(w.Log.size(), 2u);
  LogCapture log;
  spawner->SetGroupEnabledState("South", true, false);
  EXPECT_EQ(log.Texts(), std::vector<std::string>{"Group South not found"});
}

TEST(SpawnerTests, MovingTheStartToThePastStartsTheWaveAtTheNextTick) {
  World w;
  auto data = Point(1, "North", {{8}});
  // Far beyond the end of the test, so the wave can only come from the moved start.
  data->StartDelay = 100.0f;
  UnitSpawner* spawner = w.Add(*data);
  int32_t activated = 0;
  spawner->SpawnerActivated().Add([&](IUnitSpawner*) { ++activated; });
  w.RunTo(500);
  // The activation event is raised inside this call, but the unit is not: spawning belongs to the
  // spawner's tick, here the next one at 550.
  EXPECT_TRUE(spawner->UpdateStartSpawnDelayTime(Time(0), false));
  EXPECT_EQ(activated, 1);
  EXPECT_TRUE(w.Log.empty());
  w.Rig.Tick();
  ASSERT_EQ(w.Log.size(), 1u);
  EXPECT_EQ(w.Log[0].at, 550);
}

TEST(SpawnerTests, RandomPresetsComeFromTheSeededGeneratorOnePerWave) {
  // Each run builds a world of its own, so the generator starts from the same seed. The results
  // are collected before the lambda returns, since the units go with the world.
  auto run = [] {
    World w;
    auto data = Point(1, "North", {{8}, {9}, {8, 3}});
    data->RandomSpawn = true;
    data->WaveDelay = 1.0f;
    // Six waves a second apart from 0 end at 5000, inside the run to 6000. Six units instead of
    // eighteen show that a wave draws one preset and does not use all three.
    data->WavesCountLimit = 6;
    w.Add(*data);
    w.RunTo(6000);
    std::vector<int32_t> skinsAndDescs;
    // Gives each preset a number of its own: {8} is 80, {9} is 90 and {8, 3} is 83. The test
    // compares the two sequences and does not fix which presets are drawn.
    for (const Spawned& s : w.Log) skinsAndDescs.push_back(s.desc * 10 + w.Unit(s.id)->SkinId());
    return skinsAndDescs;
  };
  const std::vector<int32_t> first = run();
  EXPECT_EQ(first.size(), 6u);
  EXPECT_EQ(run(), first);
}

TEST(SpawnerTests, WayPointsAndPresetTagsAreFoundByGroup) {
  World w;
  auto data = Point(1, "North", {Preset(8, 0, Vector(), "Big Orc")});
  data->WayPoints.push_back(std::make_unique<Shared::Battle::Common::WayPointData>(Vector(1.0f, 2.0f)));
  data->WayPoints.push_back(std::make_unique<Shared::Battle::Common::WayPointData>(Vector(3.0f, 4.0f)));
  auto bare = Point(2, "South", {{9}});
  UnitSpawner* north = w.Add(*data);
  UnitSpawner* south = w.Add(*bare);
  ASSERT_NE(north->GetWayPoints("North"), nullptr);
  EXPECT_EQ(*north->GetWayPoints("North"), (std::vector<Vector>{Vector(1.0f, 2.0f), Vector(3.0f, 4.0f)}));
  EXPECT_EQ(north->GetWayPoints("South"), nullptr);
  std::optional<ISpawnPointExt::GroupWayPoints> wayPoints;
  // A point without way points leaves the optional unset, so the caller can tell "none" from an
  // empty list; the point that has some creates it and adds its group.
  south->FillWayPoints(wayPoints);
  EXPECT_FALSE(wayPoints.has_value());
  north->FillWayPoints(wayPoints);
  ASSERT_TRUE(wayPoints.has_value());
  ASSERT_EQ(wayPoints->size(), 1u);
  EXPECT_EQ((*wayPoints)[0].first, "North");
  // Every word asked for must be in the preset's tag, in any order and any case: "orc" and "BIG"
  // match "Big Orc". One missing word, or no words at all, finds no group.
  EXPECT_EQ(north->GetPresetGroup({"orc", "BIG"}), north->GetGroupsState("North"));
  EXPECT_EQ(north->GetPresetGroup({"orc", "small"}), nullptr);
  EXPECT_EQ(north->GetPresetGroup({}), nullptr);
  // Found by name only as a map spawner; by id and data id only while alive.
  EXPECT_EQ(w.Rig.World->FindSpawner(std::string("South")), south);
  EXPECT_EQ(w.Rig.World->FindSpawner(ID<SpawnPointData>(2)), south);
  // From here until the next tick the point is dying but still listed by the world. The lookup by
  // name still finds it, the two by id already do not, and the tick then removes it for good.
  south->ReadyToDie();
  EXPECT_EQ(w.Rig.World->FindSpawner(std::string("South")), south);
  EXPECT_EQ(w.Rig.World->FindSpawner(ID<SpawnPointData>(2)), nullptr);
  EXPECT_EQ(w.Rig.World->FindSpawnerById(south->Id()), nullptr);
  w.Rig.Tick();
  EXPECT_EQ(w.Rig.World->FindSpawner(std::string("South")), nullptr);
}

TEST(SpawnerTests, PausedSpawnersOfCreepsAndMonstersStop) {
  World w;
  auto data = Point(1, "North", {{8}});
  data->StartDelay = 1.0f;
  w.Add(*data);
  // Paused before its first tick, so the start time of 1000 passes during the pause.
  w.Rig.World->PauseSpawners(true);
  w.RunTo(2000);
  EXPECT_TRUE(w.Log.empty());
  w.Rig.World->PauseSpawners(false);
  // One tick after the pause ends the unit is there: a pause does not move the clock.
  // SetEnable(false) does, and would have kept the wave back for the rest of its delay.
  w.Rig.Tick();
  EXPECT_EQ(w.Log.size(), 1u);
}

// Every fault of a group is a log line, never a throw: the wave slot still
// counts, a corpse that cannot come back leaves its queue and stays dead.
TEST(SpawnerTests, EachFaultLogsItsTextAndTheGroupGoesOn) {
  // A unit of the group's name that the group did not make (made through
  // a world control of its own, for spawn point 1).
  auto stray = [](World& w) {
    // A local control is enough to make the unit, which stays in the world after the control is
    // gone. The recipe carries the group's name and the id of spawn point 1, so the unit's death
    // is reported to that group.
    WorldControlForSpawnPointExt control(*w.Rig.World);
    UnitStaticDataConstructor staticCtor;
    staticCtor.Init(PlayerRole(3, 0), UnitClassValue(UnitClassType::Minion), 8, 0);
    UnitDynamicDataConstructor dynamicCtor(8);
    dynamicCtor.Init(nullptr, Vector(5.0f, 0.0f), Rotation::Identity, "North", "North", "stray", 0, false);
    IUnitImpl* unit = control.Construct(EntityId(500), staticCtor, dynamicCtor, ID<SpawnPointData>(1),
                                        DeltaTime::Infinity(), 0);
    // EXPECT and not ASSERT, because an ASSERT returns without a value and cannot be used in a
    // lambda that returns the unit.
    EXPECT_NE(unit, nullptr);
    return unit;
  };
  // `shape` changes the point's data before the spawner is built, `run` plays the fault, and
  // `lines` are the errors and warnings expected in exact order. `spawned` counts spawn events;
  // `deadAfter` is the length of the group's dead queue at the end.
  struct Case {
    const char* name;
    std::function<void(SpawnPointData&)> shape;
    std::function<void(World&, UnitSpawner*)> run;
    std::vector<std::string> lines;
    size_t spawned;
    int32_t deadAfter;
  };
  const std::vector<Case> cases = {
      {"a random draw among no presets",
       [](SpawnPointData& d) {
         // With nothing to draw from, the random choice yields index -1, which the group refuses
         // and names in its log line.
         d.Presets.clear();
         d.RandomSpawn = true;
       },
       [](World& w, UnitSpawner*) { w.RunTo(100); },
       {"ERROR Katastrofa!!! CreateUnit PresetId -1 invalid in group North"}, 0, 0},
      {"a null preset",
       [](SpawnPointData& d) { d.Presets[0].reset(); },
       [](World& w, UnitSpawner*) { w.RunTo(100); },
       {"ERROR Can't create unit, preset is null in group North"}, 0, 0},
      {"an event point without an event unit is silent",
       [](SpawnPointData& d) { d.SpawnPointType = SpawnPointType::Event; },
       [](World& w, UnitSpawner*) { w.RunTo(100); }, {}, 0, 0},
      {"a corpse the group did not list, respawnable: its respawn fails and it stays dead",
       [](SpawnPointData& d) {
         d.Respawnable = true;
         // Keeps the group's own wave out of the way, so that the stray corpse is not taken for a
         // new unit before its respawn is due.
         d.StartDelay = 100.0f;
       },
       [&stray](World& w, UnitSpawner* spawner) {
         IUnitImpl* unit = stray(w);
         unit->KillMe(true);
         EXPECT_EQ(spawner->Groups()[0]->DeadUnitsCount(), 1);
         // 4100 ms goes past the four-second revive time and the tick after it. The first log line
         // comes at the death, when no preset matches description 8 with the tag "stray"; the
         // second comes when the respawn tries to use that missing preset.
         w.RunTo(w.Rig.World->TickStart().MilliSeconds() + 4100);
         EXPECT_FALSE(unit->IsAlive());
       },
       {"ERROR Katastrofa!!! Unit preset not set!!! [8, stray]",
        "ERROR Katastrofa!!! Respawn PresetId -1 invalid in group North"},
       0, 0},
      {"a corpse the group did not list is reused by the next creation of its kind",
       [](SpawnPointData& d) { d.StartDelay = 5.0f; },
       [&stray](World& w, UnitSpawner* spawner) {
         IUnitImpl* unit = stray(w);
         unit->KillMe(true);
         w.RunTo(5000);
         ASSERT_EQ(w.Log.size(), 1u);
         // The id is the stray's own: reuse goes by description, so it works without the preset
         // that the log line misses.
         EXPECT_EQ(w.Log[0].id, 500);
         EXPECT_TRUE(unit->IsAlive());
         EXPECT_EQ(spawner->Groups()[0]->DeadUnitsCount(), 0);
       },
       {"ERROR Katastrofa!!! Unit preset not set!!! [8, stray]"}, 1, 0},
      {"a corpse whose unit is gone when it is due",
       [](SpawnPointData& d) { d.Respawnable = true; },
       [](World& w, UnitSpawner*) {
         w.RunTo(100);
         ASSERT_EQ(w.Log.size(), 1u);
         IUnitImpl* unit = w.Unit(w.Log[0].id);
         unit->KillMe(true);
         unit->MarkForDestroy();
         // The tick destroys the marked unit, and `unit` must not be used after it. The group
         // still has the id queued, finds nothing when the revive time comes, logs that and drops
         // the entry.
         w.Rig.Tick();
         EXPECT_EQ(w.Unit(w.Log[0].id), nullptr);
         w.RunTo(w.Rig.World->TickStart().MilliSeconds() + 4100);
       },
       {"ERROR Katastrofa!!! Respawn Unit id {id} not found in group North"}, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w;
    auto data = Point(1, "North", {{8}});
    c.shape(*data);
    UnitSpawner* spawner = w.Add(*data);
    // Starts after the spawner was added, so the lines compared are those of the run itself.
    LogCapture log;
    c.run(w, spawner);
    std::vector<std::string> errors;
    for (const std::string& line : log.Formatted()) {
      // Lines of lower levels are left out. The "silent" case therefore means no error and no
      // warning, not an empty log.
      if (line.rfind("ERROR", 0) == 0 || line.rfind("WARN", 0) == 0) errors.push_back(line);
    }
    // {id}: the group's first unit.
    std::vector<std::string> expected = c.lines;
    for (std::string& line : expected) {
      const size_t at = line.find("{id}");
      // The id is known only once a unit has spawned, so the placeholder is filled in now; 4 is
      // the length of "{id}".
      if (at != std::string::npos && !w.Log.empty()) line.replace(at, 4, std::to_string(w.Log[0].id));
    }
    EXPECT_EQ(errors, expected);
    EXPECT_EQ(w.Log.size(), c.spawned);
    EXPECT_EQ(spawner->Groups()[0]->DeadUnitsCount(), c.deadAfter);
    // No case removes the spawner: a fault costs a unit, not the point.
    EXPECT_TRUE(w.HasSpawner(spawner));
  }
}

// The world control's own faults: a recipe naming no spawn point still
// makes its unit; asking after a unit that is gone answers a neutral value.
TEST(SpawnerTests, TheWorldControlReportsUnknownSpawnPointsAndUnits) {
  World w;
  WorldControlForSpawnPointExt control(*w.Rig.World);
  LogCapture log;
  UnitStaticDataConstructor staticCtor;
  staticCtor.Init(PlayerRole(3, 0), UnitClassValue(UnitClassType::Minion), 8, 0);
  UnitDynamicDataConstructor dynamicCtor(8);
  dynamicCtor.Init(nullptr, Vector(5.0f, 0.0f), Rotation::Identity, "", "", "", 0, false);
  // No spawner with data id 99 was added. The unit is made all the same, with a null spawner and
  // one log line.
  IUnitImpl* unit =
      control.Construct(EntityId(600), staticCtor, dynamicCtor, ID<SpawnPointData>(99), DeltaTime::Infinity(), 0);
  ASSERT_NE(unit, nullptr);
  EXPECT_EQ(unit->Spawner(), nullptr);
  EXPECT_EQ(control.GetUnitPosition(EntityId(601)), Vector());
  // Start at -1 so that the zeros below prove that the call writes both values even for a unit
  // that is gone.
  int32_t damage = -1;
  int32_t heal = -1;
  EXPECT_EQ(control.UnitHealthCoef(EntityId(601), damage, heal), 0.0f);
  EXPECT_EQ(damage, 0);
  EXPECT_EQ(heal, 0);
  control.SetInvulnerable(EntityId(601));
  // In the order of the calls: the first line is from Construct, the other three from the
  // position, the health and SetInvulnerable for the missing id 601.
  EXPECT_EQ(log.Formatted(), (std::vector<std::string>{"ERROR Spawner is null!!!!", "ERROR Something wrong with spawner logic",
                                                       "ERROR Something wrong with spawner logic",
                                                       "ERROR Something wrong with spawner logic"}));
}

// --- hero groups -------------------------------------------------------------------------------


std::unique_ptr<PlayerHero> Hero(float health = 1.0f) {
  // The hero uses description 7, like the presets AddHeroes makes. `health` is a share of the full
  // health, 1 being whole.
  return std::make_unique<PlayerHero>(7, 0, 1, std::vector<uint8_t>{4}, std::nullopt, nullptr, nullptr, health);
}

// A World with a point whose units come from heroes. The heroes belong to the test and are taken
// by reference; FinishBattle writes its results into those same objects, so they must still exist
// when it is called.
struct HeroWorld : World {
  // A hero point of the first player team with `presets` presets.
  UnitSpawner* AddHeroes(SpawnPointMode mode, int32_t presets, std::vector<PlayerHero*> heroes,
                         float waveDelay = 0.0f) {
    std::vector<Preset> list;
    // Each preset stands one unit further along x, so a hero at 10 came from the first preset and
    // a hero at 11 from the second.
    for (int32_t i = 0; i < presets; ++i) list.push_back(Preset(7, 0, Vector(float(i), 0.0f), "hero"));
    Data = Point(1, "Heroes", list);
    Data->SpawnPointType = SpawnPointType::Hero;
    Data->Team = Team::Blue1;
    Data->Mode = mode;
    Data->WaveDelay = waveDelay;
    Data->SpawnAllUnitsInSomePlace = true;
    // Fills in Group, which the AppendHero calls below need, so the spawner has to be built before
    // any hero is appended.
    UnitSpawner* spawner = UnitSpawner::ConstructHeroSpawner(
        *Data, std::make_unique<WorldControlForSpawnPointExt>(*Rig.World), Group);
    spawner->UnitSpawned().Add([this](IUnitSpawner*, IUnitImpl* unit) {
      Log.push_back(Spawned{Rig.World->TickStart().MilliSeconds(), unit->Id().mId, unit->DescriptionId()});
    });
    spawner->SpawnerComplete().Add([this](IUnitSpawner*, ISpawnGroupState*) {
      Completed.push_back(Rig.World->TickStart().MilliSeconds());
    });
    // The heroes are appended before the spawner joins the world, so all of them are known at its
    // first tick. Each answer is kept, as a group without room refuses a hero.
    for (PlayerHero* hero : heroes) Appended.push_back(Group->AppendHero(PlayerRole(2, 0), *hero));
    Rig.World->AddSpawner(spawner);
    return spawner;
  }
  // The client of the role the heroes were appended with; both places must name the same role, or
  // the controls would not be those of these heroes.
  ControllableHeroes& Controls() { return Rig.World->ClientDB().FindClient(PlayerRole(2, 0))->ControllableHeroes(); }

  // Kept as a member because a test changes it after the spawner has been built.
  std::unique_ptr<SpawnPointData> Data;
  HeroSpawnGroupState* Group = nullptr;
  std::vector<bool> Appended;
};

TEST(HeroSpawnTests, ARegularPointTakesOneHeroPerPresetAndAllEnterAtOnce) {
  HeroWorld w;
  auto a = Hero(0.4f);
  auto b = Hero(-2.0f);
  auto c = Hero();
  w.AddHeroes(SpawnPointMode::Regular, 2, {a.get(), b.get(), c.get()});
  // Two presets give two places, so the third hero is refused, and its index below has no state.
  EXPECT_EQ(w.Appended, (std::vector<bool>{true, true, false}));
  EXPECT_TRUE(w.Group->IsFull());
  w.RunTo(100);
  ASSERT_EQ(w.Log.size(), 2u);
  IUnitImpl* first = w.Unit(w.Log[0].id);
  IUnitImpl* second = w.Unit(w.Log[1].id);
  EXPECT_EQ(first->Role(), PlayerRole(2, 0));
  // The carried health; a negative one counts as whole.
  EXPECT_EQ(first->Health(), 40);
  EXPECT_EQ(second->Health(), 100);
  EXPECT_EQ(first->Position(), Vector(10.0f, 0.0f));
  // The shared place set in AddHeroes does not affect the first wave: the two heroes stand at
  // their own offsets.
  EXPECT_EQ(second->Position(), Vector(11.0f, 0.0f));
  // Registered with the player, the first one steered.
  EXPECT_EQ(w.Controls().Enumerate(), (std::vector<IUnitImpl*>{first, second}));
  EXPECT_EQ(w.Controls().CurrentHero(), first);
  // Hero states are indexed in the order of appending.
  EXPECT_EQ(w.Group->GetHeroState(0)->Id, first->Id());
  EXPECT_EQ(w.Group->GetHeroState(2), nullptr);
}

TEST(HeroSpawnTests, ARespawnableRegularHeroStandsUpOnlyAfterItsReviveTimeIsSet) {
  HeroWorld w;
  auto a = Hero();
  UnitSpawner* spawner = w.AddHeroes(SpawnPointMode::Regular, 1, {a.get()});
  w.Data->Respawnable = true;
  w.Data->SpawnAllUnitsInSomePlace = false;
  w.RunTo(100);
  ASSERT_EQ(w.Log.size(), 1u);
  IUnitImpl* hero = w.Unit(w.Log[0].id);
  Place(hero, Vector(50.0f, 0.0f));
  hero->KillMe(true);
  // A creep would have revived long ago, after four seconds. A hero has no revive time until
  // somebody sets one, and its death does not complete the group either.
  w.RunTo(20000);
  EXPECT_FALSE(hero->IsAlive());
  EXPECT_TRUE(w.Completed.empty());
  // The respawn command's time: the end of the current tick.
  const Time end = w.Rig.World->TickEnd();
  // Also publishes the time, so that it can be asked for by the unit's id.
  EXPECT_TRUE(spawner->UpdateReviveTime(hero, end));
  Time published;
  ASSERT_TRUE(w.Rig.World->SpawnTimes()->RespawnTimeForUnit(hero->Id(), published));
  EXPECT_EQ(published, end);
  // The end of the tick at 20000 is 20050, which is the start of this tick. Revival needs a start
  // strictly after that time, so the hero stays dead now and stands up in the next tick, at 20100.
  w.Rig.Tick();
  EXPECT_FALSE(hero->IsAlive());
  w.Rig.Tick();
  EXPECT_TRUE(hero->IsAlive());
  ASSERT_EQ(w.Log.size(), 2u);
  EXPECT_EQ(w.Log[1].id, w.Log[0].id);
  EXPECT_GT(w.Log[1].at, end.MilliSeconds());
  EXPECT_EQ(hero->Position(), Vector(10.0f, 0.0f));
  // Told of the revival, not registered twice.
  EXPECT_EQ(w.Controls().Enumerate().size(), 1u);
  EXPECT_EQ(w.Controls().CurrentHero(), hero);
}

TEST(HeroSpawnTests, PresetRotationSendsTheNextHeroWithHealthAfterTheWaveDelay) {
  HeroWorld w;
  auto a = Hero();
  auto spent = Hero(0.0f);
  auto c = Hero();
  UnitSpawner* spawner = w.AddHeroes(SpawnPointMode::PresetRotation, 2, {a.get(), spent.get(), c.get()}, 3.0f);
  // Three heroes for two presets and still room: in this mode the presets do not limit how many
  // heroes may wait, and one hero is on the field at a time.
  EXPECT_FALSE(w.Group->IsFull());
  w.RunTo(100);
  ASSERT_EQ(w.Log.size(), 1u);
  IUnitImpl* first = w.Unit(w.Log[0].id);
  Place(first, Vector(20.0f, 0.0f));
  const int32_t diedAt = w.Rig.World->TickStart().MilliSeconds();
  first->KillMe(true);
  // Dead at 100, so with a wave delay of three seconds the next hero enters at 3100.
  w.RunTo(diedAt + 3000);
  // The hero without health is skipped; the third enters where the first fell.
  ASSERT_EQ(w.Log.size(), 2u);
  EXPECT_EQ(w.Log[1].at, diedAt + 3000);
  EXPECT_NE(w.Log[1].id, w.Log[0].id);
  // Ties the new unit to the third appended hero, index 2, which proves that index 1 was passed
  // over.
  EXPECT_EQ(w.Group->GetHeroStateByUnit(EntityId(w.Log[1].id)), w.Group->GetHeroState(2));
  IUnitImpl* third = w.Unit(w.Log[1].id);
  EXPECT_EQ(third->Position(), Vector(20.0f, 0.0f));
  EXPECT_TRUE(w.Completed.empty());
  third->KillMe(true);
  // No hero with health is left, so this death completes the group at once.
  EXPECT_EQ(w.Completed.size(), 1u);
  w.RunTo(diedAt + 20000);
  EXPECT_EQ(w.Log.size(), 2u);
  // Unlike a creep point, this one outlives its completion, long past four seconds, so that
  // FinishBattle can still be called on it.
  EXPECT_TRUE(w.HasSpawner(spawner));
  // At the end: both that entered are spent; the skipped one keeps its 0.
  spawner->FinishBattle();
  EXPECT_EQ(a->HealthCoeffAtBattleEnd(), 0.0f);
  EXPECT_EQ(spent->HealthCoeffAtBattleEnd(), 0.0f);
  EXPECT_EQ(c->HealthCoeffAtBattleEnd(), 0.0f);
}

TEST(HeroSpawnTests, FreeSelectProtectsTheHeroesThePlayerDoesNotSteer) {
  HeroWorld w;
  auto a = Hero();
  auto b = Hero();
  auto c = Hero();
  w.AddHeroes(SpawnPointMode::FreeSelect, 1, {a.get(), b.get(), c.get()});
  w.RunTo(100);
  ASSERT_EQ(w.Log.size(), 3u);
  // One preset serves all three heroes in this mode, so they enter together on the same spot.
  for (const Spawned& s : w.Log) EXPECT_EQ(w.Unit(s.id)->Position(), Vector(10.0f, 0.0f));
  // The first is steered at once and lost its protection.
  EXPECT_FALSE(w.Group->GetHeroState(0)->ProtectionImpactId.IsValid());
  EXPECT_TRUE(w.Group->GetHeroState(1)->ProtectionImpactId.IsValid());
  EXPECT_TRUE(w.Group->GetHeroState(2)->ProtectionImpactId.IsValid());
  IUnitImpl* steered = w.Unit(w.Log[0].id);
  // Moves the steered hero off the common spot, to show that the chosen one takes over its place.
  Place(steered, Vector(30.0f, 0.0f));
  // Choosing hero 2 places it where the steered one stood.
  ASSERT_TRUE(w.Controls().AssumeControl(2));
  IUnitImpl* chosen = w.Unit(w.Log[2].id);
  // The protection changes hands inside AssumeControl, before any tick: the chosen hero loses it
  // and the one left behind gains it. The move to the new place is seen only after the next tick.
  EXPECT_FALSE(w.Group->GetHeroState(2)->ProtectionImpactId.IsValid());
  EXPECT_TRUE(w.Group->GetHeroState(0)->ProtectionImpactId.IsValid());
  w.Rig.Tick();
  EXPECT_EQ(chosen->Position(), Vector(30.0f, 0.0f));
  // A dead hero's protection goes.
  w.Unit(w.Log[1].id)->KillMe(true);
  // Gone as soon as KillMe returns, without a tick.
  EXPECT_FALSE(w.Group->GetHeroState(1)->ProtectionImpactId.IsValid());
}

TEST(HeroSpawnTests, TheEndWritesEachHerosHealthBack) {
  HeroWorld w;
  auto alive = Hero();
  auto dead = Hero();
  auto never = Hero(0.5f);
  // Three presets and two heroes: one place stays empty, and the end reports on the heroes that
  // were appended, not on the places.
  UnitSpawner* spawner = w.AddHeroes(SpawnPointMode::Regular, 3, {alive.get(), dead.get()});
  w.RunTo(100);
  ASSERT_EQ(w.Log.size(), 2u);
  w.Unit(w.Log[1].id)->KillMe(true);
  {
    LogCapture log;
    // Writes into `alive` and `dead` themselves; the values are read from those objects below. The
    // log lines follow the order of appending.
    spawner->FinishBattle();
    // One line per hero at error level, so that it reaches every log.
    EXPECT_EQ(log.Formatted(), (std::vector<std::string>{"ERROR Hero: 7, Health: 1, tD: 0, tH: 0",
                                                         "ERROR Hero: 7, Health: 0, tD: 0, tH: 0"}));
  }
  EXPECT_EQ(alive->HealthCoeffAtBattleEnd(), 1.0f);
  EXPECT_EQ(dead->HealthCoeffAtBattleEnd(), 0.0f);
  EXPECT_EQ(dead->TotalDamageAtBattleEnd(), 0);
  // A hero that never entered keeps its whole health, in a group that had room.
  HeroWorld other;
  UnitSpawner* empty = other.AddHeroes(SpawnPointMode::Regular, 1, {never.get()});
  (void)empty;
  // This world has not ticked, so the hero has no unit. The result is 1, not the 0.5 it was made
  // with.
  other.Group->FinishBattle();
  EXPECT_EQ(never->HealthCoeffAtBattleEnd(), 1.0f);
}

// --- the supervisor and decoys -----------------------------------------------------------------

TEST(SpawnPointTests, TheSupervisorMakesOneGodUnitOnItsFirstTickAndNeverRevivesIt) {
  World w;
  const auto* description = w.Rig.Descriptions->GetUnitDescription(9);
  SupervisorSpawner* supervisor =
      SupervisorSpawner::Construct(std::make_unique<WorldControlForSpawnPointExt>(*w.Rig.World), description);
  std::vector<IUnitImpl*> made;
  // Attached by hand because this event hands over a SupervisorSpawner, and World::Add works with
  // a UnitSpawner.
  supervisor->UnitSpawned().Add([&](SupervisorSpawner*, IUnitImpl* unit) { made.push_back(unit); });
  w.Rig.World->AddSpawner(supervisor);
  EXPECT_EQ(supervisor->Name(), "SupervisorSpawner");
  EXPECT_EQ(supervisor->SpawnPointType(), SpawnPointType::Common);
  // The supervisor is not built from map data, so it has no data id to be found by.
  EXPECT_FALSE(supervisor->IdData().IsValid());
  // The write is ignored: the supervisor stays enabled and ticking.
  supervisor->SetEnable(false);
  EXPECT_TRUE(supervisor->Enable());
  w.Rig.Tick();
  // A second tick, to show that the unit is made once and not on every tick.
  w.Rig.Tick();
  ASSERT_EQ(made.size(), 1u);
  IUnitImpl* unit = made[0];
  EXPECT_EQ(unit->Role(), w.Rig.Topology.God().FirstRole());
  EXPECT_EQ(unit->Tag(), description->Name());
  EXPECT_EQ(unit->SpawnerName(), "SupervisorSpawner");
  auto* strategy = dynamic_cast<TrustedStrategyComponent*>(unit->TrustedStrategy());
  ASSERT_NE(strategy, nullptr);
  EXPECT_NE(dynamic_cast<NOP*>(strategy->Current()), nullptr) << "the supervisor does nothing by itself";
  // Every restriction but NoCast.
  EXPECT_EQ(supervisor->Restrictions().Flags() & 0xFFu, 0xEFu);
  EXPECT_TRUE(supervisor->Restrictions().Invulnerable());
  EXPECT_FALSE(supervisor->Restrictions().NoCast());
  EXPECT_TRUE(supervisor->Restrictions().LifeTime().IsInfinity());
  // Copied before the death, because the unit may not be asked for its id once it is destroyed.
  const EntityId id = unit->Id();
  // Supervisor ids are the world's; the unit does not come back.
  unit->KillMe(true);
  // Dying marks this unit for destruction at once, where a creep's corpse would stay for four
  // seconds. The next tick removes it, while the supervisor itself remains.
  EXPECT_TRUE(unit->IsReadyToDestroy());
  w.Rig.Tick();
  EXPECT_EQ(w.Rig.World->FindUnitImpl(id), nullptr);
  EXPECT_TRUE(w.HasSpawner(supervisor));
  EXPECT_EQ(made.size(), 1u);
}

TEST(SpawnPointTests, ADecoyHasTheRecordsIdentityAndDoesNothing) {
  World w;
  // The data holds a preset that a real spawner would use, so the empty unit repository at the end
  // shows that the decoy ignores it.
  auto data = Point(4, "Gate", {{8}});
  data->SpawnPointType = SpawnPointType::Monster;
  // 77 is handed to the control and becomes the decoy's id in the world. It is separate from the
  // data id 4, and FindSpawnerById uses it.
  WorldControlForSpawnPointExt control(77, *w.Rig.World);
  // The topology is needed to turn the team of the data into a role, here Red2 into (3, 0).
  DecoySpawnPoint* decoy = DecoySpawnPoint::Construct(*data, control, w.Rig.Topology);
  w.Rig.World->AddSpawner(decoy);
  EXPECT_EQ(decoy->SpawnPointType(), SpawnPointType::Monster);
  EXPECT_EQ(decoy->IdData(), ID<SpawnPointData>(4));
  EXPECT_EQ(decoy->Role(), PlayerRole(3, 0));
  EXPECT_EQ(decoy->Name(), "Gate");
  EXPECT_EQ(decoy->Id(), 77);
  EXPECT_EQ(decoy->Position(), Vector(10.0f, 0.0f));
  decoy->SetEnable(false);
  EXPECT_TRUE(decoy->Enable());
  // The two updates answer differently: a new start time is accepted without effect, while a
  // revive time is refused, as a decoy has no units to revive.
  EXPECT_TRUE(decoy->UpdateStartSpawnDelayTime(Time(0), false));
  EXPECT_FALSE(decoy->UpdateReviveTime(nullptr, Time(0)));
  w.RunTo(5000);
  EXPECT_EQ(w.Rig.World->UnitRepository().Count(), 0);
  EXPECT_TRUE(w.HasSpawner(decoy));
  // A decoy is no map spawner: not found by name.
  EXPECT_EQ(w.Rig.World->FindSpawner(std::string("Gate")), nullptr);
  EXPECT_EQ(w.Rig.World->FindSpawnerById(77), decoy);
}

}  // namespace
