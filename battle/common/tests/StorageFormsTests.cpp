/*
 * Checks that collision levels and agent movement parameters survive being written to storage
 * folders and XML and read back, and pins the item names, order and defaults of those forms.
 * Sample() builds one level with the different collider kinds; ToXml and FromXml carry it through
 * text, so a round trip is compared both as text and as query answers. Hand-written XML covers
 * what a round trip can't produce: missing items, numeric type names and texts that must be
 * refused. The last tests feed files from the fuzz folders, and shortened copies of the seeds, to
 * RunCollisionXml and expect true each time.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "battle/common/geometry/SerializationUtils.h"
#include "battle/common/tests/LevelSupport.h"
#include "core/storage/CStorageSerializer.h"
#include "core/storage/StorageValues.h"
#include "fuzz/bodies/CollisionXmlFuzz.h"
#include "testing/FuzzCorpus.h"
#include "testing/LogCapture.h"
#include "testing/TempFolder.h"

using namespace LevelTest;
using Shared::Storage::CStorageSerializer;
using Shared::Storage::StorageFolder;

namespace {

using namespace Testing;

// A level with every kind: boxes, a circle, open and closed edges, a
// polygon with and without a stored decomposition, a trigger.
Level Sample() {
  // Colliders are added in ID order, so ID n sits at index n - 1 of Colliders. The round-trip test
  // picks its casts by these indexes, so inserting a collider in the middle shifts them.
  Level level;
  auto& box = level.Box(1, Vector(0, -0.5f), Vector(40, 1));
  // A negative and a non-unit factor show that sign and size of the scale both survive storage; a
  // scale of (1, 1) would hide a mix-up of the two axes.
  box.Scale = Vector(-1, 2);
  level.Circle(2, Vector(5, 3), 0.75f, CollisionMask::Player).Offset = Vector(0.5f, 0);
  level.Edge(3, {Vector(-2, 4), Vector(2, 4.5f)}, ONE_SIDED);
  level.Edge(4, {Vector(8, 0), Vector(12, 0), Vector(12, 3)}, SOLID, true);
  auto& polygon = level.Polygon(5, {Vector(14, 0), Vector(20, 0), Vector(20, 4), Vector(17, 6), Vector(14, 4)});
  // The two parts share the side from (14, 4) to (20, 4) and together fill the five-point outline:
  // a rectangle below, a triangle with its tip at (17, 6) above.
  polygon.Polygons[0].Decomposition = {{Vector(14, 0), Vector(20, 0), Vector(20, 4), Vector(14, 4)},
                                       {Vector(14, 4), Vector(20, 4), Vector(17, 6)}};
  level.Polygon(6, {Vector(22, 0), Vector(24, 0), Vector(23, 2)});
  auto& trigger = level.Box(7, Vector(-10, 1), Vector(2, 2), CollisionMask::Player);
  trigger.IsTrigger = true;
  return level;
}

// The folder name matches the root element that the hand-written XML in the tests below uses.
std::string ToXml(CollisionData& data) {
  StorageFolder folder("CollisionData");
  data.Serialize(folder);
  return CStorageSerializer::saveStorageToString(folder);
}

// A failed load is only recorded by EXPECT_TRUE and the function goes on, while exceptions from
// Deserialize pass through to the caller. The EXPECT_THROW checks on bad texts depend on that.
CollisionData FromXml(const std::string& xml) {
  Shared::Storage::XmlDocument doc;
  Shared::Storage::Xml::Parse(doc, xml.data(), xml.size());
  StorageFolder root;
  EXPECT_TRUE(CStorageSerializer::loadFromXmlDocument(&doc, root));
  CollisionData data;
  data.Deserialize(root);
  return data;
}

TEST(ColliderStorage, LayoutOfOneCollider) {
  Level level;
  auto& circle = level.Circle(42, Vector(1, 2), 0.5f, CollisionMask(9));
  circle.Rotation = Geom2d::Rotation(1.5707964f);
  circle.IsTrigger = true;
  StorageFolder folder;
  circle.Serialize(folder);
  std::vector<std::string> names;
  // An unnamed item shows up as "?" in the list, so it fails the comparison in its place instead
  // of being dropped.
  for (const auto& item : folder.Items()) names.push_back(item->Name().value_or("?"));
  const std::vector<std::string> expected = {"Type", "Position", "Rotation", "Scale", "Layer", "ID", "IsTrigger",
                                             "Offset", "Size"};
  // Names are compared as an ordered list, so moving an item in Serialize fails here even when
  // reading by name would still work.
  EXPECT_EQ(names, expected);
  EXPECT_EQ(folder.GetItemAsString("Type"), "Circle");
  EXPECT_EQ(folder.GetItemAsString("Layer"), "Player, BothSides");
  // The radius sits under "Size"; the rotation in degrees.
  EXPECT_EQ(folder.GetItemAsFloat("Size"), 0.5f);
  // The angle was set as 1.5707964 radians, a quarter turn, and float conversion to degrees need
  // not give exactly 90, hence the tolerance.
  EXPECT_NEAR(folder.GetItemAsFloat("Rotation"), 90.0f, 1e-4f);
  EXPECT_EQ(folder.GetFolder("Position")->GetItemAsFloat("Y"), 2.0f);
  // A plain collider has no IsTrigger item; an edge without points nothing of its own.
  EdgeColliderDef empty;
  StorageFolder edgeFolder;
  empty.Serialize(edgeFolder);
  // Six are the shared items from Type to ID in the list above; IsTrigger, the points and the loop
  // flag would come on top.
  EXPECT_EQ(edgeFolder.Count(), 6);
}

TEST(ColliderStorage, RoundTripThroughXml) {
  Level level = Sample();
  const std::string xml = ToXml(level.Data);
  CollisionData back = FromXml(xml);
  ASSERT_EQ(back.Colliders.size(), level.Data.Colliders.size());
  // Written again, the very same text.
  EXPECT_EQ(ToXml(back), xml);
  // Equal texts can't reveal a value that both writes leave out, so fields are also checked one by
  // one. The reference casts throw std::bad_cast if a collider came back as another kind.
  const auto& box = dynamic_cast<const BoxColliderDef&>(*back.Colliders[0]);
  EXPECT_EQ(box.Scale, Vector(-1, 2));
  EXPECT_EQ(box.Size, Vector(40, 1));
  const auto& circle = dynamic_cast<const CircleColliderDef&>(*back.Colliders[1]);
  EXPECT_EQ(circle.Radius, 0.75f);
  EXPECT_EQ(circle.CollisionLayer, CollisionMask::Player);
  const auto& loop = dynamic_cast<const EdgeColliderDef&>(*back.Colliders[3]);
  EXPECT_TRUE(loop.IsLoop);
  EXPECT_EQ(loop.Points.size(), 3u);
  const auto& polygon = dynamic_cast<const PolygonColliderDef&>(*back.Colliders[4]);
  EXPECT_EQ(polygon.Polygons[0].Decomposition.size(), 2u);
  EXPECT_TRUE(back.Colliders[6]->IsTrigger);
  // Both levels answer alike.
  auto a = level.Build();
  PhysicsQueryMovement b(back);
  // The grid has 55 columns and 9 rows. It spans the trigger on the left, the triangle ending at x
  // = 24 and the polygon tip at y = 6, so points fall inside and outside of shapes.
  for (float x = -12; x < 26; x += 0.7f) {
    for (float y = -1; y < 7; y += 0.9f) {
      EXPECT_EQ(a->IsPointPassable(SOLID, Vector(x, y)), b.IsPointPassable(SOLID, Vector(x, y)));
      EXPECT_EQ(a->GetAreaID(Vector(x, y)), b.GetAreaID(Vector(x, y)));
    }
  }
}

TEST(ColliderStorage, MissingItemsKeepDefaultsAndBadTextsFail) {
  // Three colliders: type given as the number 1, type given by name, and the number 9, which
  // parses but has no collider class. The third is logged and skipped while the others are kept,
  // so two remain.
  const std::string minimal =
      R"(<folder name="CollisionData"><folder name="Colliders"><folder><str name="Type" value="1"/></folder>)"
      R"(<folder><str name="Type" value="Edge"/><str name="Layer" value="Player, Enemies"/></folder>)"
      R"(<folder><str name="Type" value="9"/></folder></folder></folder>)";
  // The capture must exist before FromXml runs, because the message is logged while reading.
  Testing::LogCapture log;
  CollisionData data = FromXml(minimal);
  ASSERT_EQ(data.Colliders.size(), 2u);
  EXPECT_EQ(data.Colliders[0]->Type(), ColliderDefType::Box);
  // A missing scale reads as (0, 0), not as the neutral (1, 1).
  EXPECT_EQ(data.Colliders[0]->Scale, Vector(0, 0));
  EXPECT_EQ(data.Colliders[0]->ID, 0);
  EXPECT_EQ(data.Colliders[0]->CollisionLayer, CollisionMask::None);
  EXPECT_EQ(data.Colliders[1]->CollisionLayer, ONE_SIDED);
  EXPECT_TRUE(dynamic_cast<const EdgeColliderDef&>(*data.Colliders[1]).Points.empty());
  ASSERT_EQ(log.Texts().size(), 1u);
  EXPECT_EQ(log.Texts()[0], "Unsupported type 9");
  // Unlike the number 9, a name that is not known is an error for the whole document; the same
  // holds for a layer name below.
  const std::string badType =
      R"(<folder name="CollisionData"><folder name="Colliders"><folder><str name="Type" value="Hexagon"/></folder></folder></folder>)";
  EXPECT_THROW(FromXml(badType), Shared::InvalidDataException);
  const std::string badLayer =
      R"(<folder name="CollisionData"><folder name="Colliders"><folder><str name="Type" value="Box"/>)"
      R"(<str name="Layer" value="Walls"/></folder></folder></folder>)";
  EXPECT_THROW(FromXml(badLayer), Shared::InvalidDataException);
  EXPECT_TRUE(FromXml(R"(<folder name="CollisionData"/>)").Colliders.empty());
  // No stored decomposition: the outline is the one part.
  const std::string bare =
      R"(<folder name="CollisionData"><folder name="Colliders"><folder><str name="Type" value="Polygon"/>)"
      R"(<folder name="Polygons"><folder name="0"><folder name="Points">)"
      R"(<folder><float name="X" value="1"/></folder><folder><float name="Y" value="1"/></folder><folder/>)"
      R"(</folder></folder></folder></folder></folder></folder>)";
  // Each point lacks something: only X gives (1, 0), only Y gives (0, 1), and the empty folder
  // gives (0, 0). A missing coordinate is zero and the point still counts.
  CollisionData polygon = FromXml(bare);
  ASSERT_EQ(polygon.Colliders.size(), 1u);
  const auto& def = dynamic_cast<const PolygonColliderDef&>(*polygon.Colliders[0]);
  ASSERT_EQ(def.Polygons[0].Decomposition.size(), 1u);
  EXPECT_EQ(def.Polygons[0].Decomposition[0], (std::vector<Vector>{Vector(1, 0), Vector(0, 1), Vector(0, 0)}));
}

TEST(AgentInertionParamsStorage, XmlRoundTripRecomputesTimes) {
  const AgentInertionParams params = HeroParams();
  Testing::TempFolder temp("inertia");
  const auto path = temp.Root() / "inertia.xml";
  ASSERT_TRUE(params.ToXML(path.string()));
  const AgentInertionParams back = AgentInertionParams::FromXML(path.string());
  EXPECT_EQ(back, params);
  // Compared exactly, without a tolerance, so the time has to come out as the same float as 2.5f /
  // 30.0f.
  EXPECT_EQ(back.mFirstJumpMaxTime, 2.5f / 30.0f);
  // The written order of the folder.
  const auto folder = params.ToFolder();
  EXPECT_EQ(folder->Name().value_or(""), "UnitInertialParams");
  // Count and positions are pinned together: with 13 items, index 12 is the last one.
  ASSERT_EQ(folder->Count(), 13);
  EXPECT_EQ(folder->GetItem(0)->Name().value_or(""), "GroundForwardMove");
  EXPECT_EQ(folder->GetItem(8)->Name().value_or(""), "AirDownMove");
  EXPECT_EQ(folder->GetItem(12)->Name().value_or(""), "HorizontalMoveMaxAngle");
}

TEST(AgentInertionParamsStorage, MissingItemsAndFolders) {
  auto folder = HeroParams().ToFolder();
  folder->Items().RemoveItem("JumpHeight", true);
  // A missing number reads as zero and the jump time derived from it becomes zero too, rather than
  // raising an error or dividing into something undefined.
  const AgentInertionParams p = AgentInertionParams::From(*folder);
  EXPECT_EQ(p.JumpHeight, 0.0f);
  EXPECT_EQ(p.mOneJumpMaxTime, 0.0f);
  // The folder still lacks JumpHeight, which was just shown to be accepted, so the exception comes
  // from the missing AirUpMove folder. Numbers are optional, the nested profiles are not.
  folder->Items().RemoveItem("AirUpMove", true);
  EXPECT_THROW(AgentInertionParams::From(*folder), Shared::InvalidDataException);
  // A profile folder that is present but empty is refused as well.
  StorageFolder profileWithoutChild("GroundForwardMove");
  EXPECT_THROW(DirectionStateParams::Deserialize(profileWithoutChild), Shared::InvalidDataException);
  Testing::LogCapture quiet;
  EXPECT_THROW(AgentInertionParams::FromXML("/nonexistent/params.xml"), Shared::InvalidDataException);
}

TEST(SerializationUtils, VectorsAndRotations) {
  auto folder = Geom2d::SerializationUtils::SerializeVector(std::string("P"), Vector(1.5f, -2));
  EXPECT_EQ(folder->GetItem(0)->Name().value_or(""), "X");
  EXPECT_EQ(Geom2d::SerializationUtils::DeserializeVector(folder.get()), Vector(1.5f, -2));
  // A null item means "not stored" and gives the zero vector or zero angle unless the caller
  // passes a fallback.
  EXPECT_EQ(Geom2d::SerializationUtils::DeserializeVector(nullptr), Vector(0, 0));
  EXPECT_EQ(Geom2d::SerializationUtils::DeserializeRotation(nullptr).Angle(), 0.0f);
  auto item = Geom2d::SerializationUtils::SerializeRotation("R", Geom2d::Rotation(0.5f));
  EXPECT_NEAR(Geom2d::SerializationUtils::DeserializeRotation(item.get()).Angle(), 0.5f, 1e-6f);
}

TEST(SerializationUtils, UnnamedFormsDefaultsAndThreeDimensions) {
  using Geom2d::SerializationUtils;
  auto unnamed = SerializationUtils::SerializeVector(std::nullopt, Vector(3, 4));
  EXPECT_FALSE(unnamed->Name().has_value());
  StorageFolder onlyX;
  onlyX.AddItem(std::make_shared<Shared::Storage::StorageFloat>("X", 7.0f));
  // The fallback counts only when the whole folder is null. Here the folder exists, so the missing
  // Y becomes 0 and not the 9 of the fallback.
  EXPECT_EQ(SerializationUtils::DeserializeVector(&onlyX, Vector(9, 9)), Vector(7, 0));
  EXPECT_EQ(SerializationUtils::DeserializeVector(nullptr, Vector(9, 9)), Vector(9, 9));

  auto degrees = SerializationUtils::SerializeRotation(std::nullopt, Geom2d::Rotation(Geom2d::Rotation::FromDegree(90)));
  EXPECT_TRUE(degrees->Name().value_or("").empty());
  // The stored float is in degrees although Rotation holds radians, so the quarter turn reads as
  // about 90.
  EXPECT_NEAR(degrees->asFloat(), 90.0f, 1e-4f);
  const Geom2d::Rotation fallback(1.0f);
  EXPECT_EQ(SerializationUtils::DeserializeRotation(nullptr, fallback).Angle(), fallback.Angle());

  auto v3 = SerializationUtils::SerializeVector3(std::string("V"), Geom3d::Vector3(1, 2, 3));
  ASSERT_EQ(v3->Count(), 3);
  EXPECT_EQ(v3->GetItem(2)->Name().value_or(""), "Z");
  const Geom3d::Vector3 back = SerializationUtils::DeserializeVector3(v3.get());
  EXPECT_EQ(back.x, 1.0f);
  EXPECT_EQ(back.y, 2.0f);
  EXPECT_EQ(back.z, 3.0f);
  const Geom3d::Vector3 fallback3 = SerializationUtils::DeserializeVector3(nullptr, Geom3d::Vector3(5, 6, 7));
  EXPECT_EQ(fallback3.z, 7.0f);
}

// Writes the seed corpus of the fuzz target from the sample levels.
TEST(CollisionXmlFuzz, DISABLED_WriteSeedCorpus) {
  const auto dir = FuzzDir() / "corpus" / "collision_xml";
  std::filesystem::create_directories(dir);
  Level level = Sample();
  std::ofstream(dir / "sample.xml") << ToXml(level.Data);
  Level small;
  small.Box(1, Vector(0, -0.5f), Vector(10, 1));
  small.Box(2, Vector(3, 1.75f), Vector(2, 0.5f), ONE_SIDED);
  std::ofstream(dir / "platform.xml") << ToXml(small.Data);
  // Shapes without area or length: a box of zero width, a circle of radius 0, a polygon whose
  // points lie on one line with the last repeated, and an edge whose first segment has no length.
  Level odd;
  odd.Box(1, Vector(0, 0), Vector(0, 2));
  odd.Circle(2, Vector(0, 0), 0);
  odd.Polygon(3, {Vector(0, 0), Vector(1, 1), Vector(2, 2), Vector(2, 2)});
  odd.Edge(4, {Vector(0, 0), Vector(0, 0), Vector(1, 0)});
  std::ofstream(dir / "degenerate.xml") << ToXml(odd.Data);
}

TEST(CollisionXmlFuzz, CorpusReplays) {
  const auto files = FilesOf(FuzzDir() / "corpus" / "collision_xml");
  // Without this check a missing or empty corpus would let the loop run zero times and the test
  // pass.
  ASSERT_FALSE(files.empty());
  Testing::LogCapture quiet;
  for (const auto& file : files) {
    const auto bytes = ReadFile(file);
    EXPECT_TRUE(Shared::Battle::Common::Fuzz::RunCollisionXml(bytes.data(), bytes.size())) << file;
    quiet.Clear();
  }
}

TEST(CollisionXmlFuzz, CutSeedsStayClean) {
  Testing::LogCapture quiet;
  for (const auto& file : FilesOf(FuzzDir() / "corpus" / "collision_xml")) {
    const auto seed = ReadFile(file);
    // Cuts go in steps of 7 bytes from the empty input upwards: a 20-byte seed is tried at 0, 7
    // and 14, and the full length is reached only when it is a multiple of 7.
    for (size_t cut = 0; cut <= seed.size(); cut += 7) {
      EXPECT_TRUE(Shared::Battle::Common::Fuzz::RunCollisionXml(seed.data(), cut)) << file << " " << cut;
    }
    quiet.Clear();
  }
}

TEST(CollisionXmlFuzz, RegressionsReplay) {
  Testing::LogCapture quiet;
  // No check for an empty list here: with no regression files the test simply passes.
  for (const auto& file : FilesOf(FuzzDir() / "regressions" / "collision_xml")) {
    const auto bytes = ReadFile(file);
    EXPECT_TRUE(Shared::Battle::Common::Fuzz::RunCollisionXml(bytes.data(), bytes.size())) << file;
  }
}

}  // namespace
