// The records of the battle's data files that name view templates: the
// units' skins in "HeroDescriptions.bytes" and the dispatches' visuals in
// "resources.bytes", read back through the battle's own loaders, and a
// table of faults in their sources, each stopping the compile with the
// file, the line, the record and the reason.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "battle/common/abilitydata/ResourceData.h"
#include "battle/common/abilitydata/ResourceFactory.h"
#include "battle/common/descriptions/Descriptions.h"
#include "battle/common/descriptions/UnitDescriptionData.h"
#include "client/ui/battle/ViewComponents.h"
#include "platform/scene/SceneTemplate.h"
#include "testing/LogCapture.h"
#include "testing/TempFolder.h"
#include "tools/content/ContentCompiler.h"
#include "tools/tests/ContentFaults.h"
#include "tools/content/SourceTree.h"

namespace {

namespace fs = std::filesystem;
using namespace Shared::Battle::Common;
using namespace Tools::Content;

using namespace ContentTest;

const char* const UNITS = "Assets/_DATA/Prefabs/Units/";
const char* const FX = "Assets/_DATA/Prefabs/Fx/";

}  // namespace

// Every unit of the sample has its skins; a skin without a template of its
// own shows skin 0's, and every template a skin names is a unit template.
TEST(ViewRecordsCompile, TheSampleUnitsCarryTheirSkinsWithTheirUnitTemplates) {
  // Made before the loaders run, so that an error logged by any read or lookup below is still
  // there for the check on Errors(log) near the end.
  Testing::LogCapture log;
  Descriptions units;
  ASSERT_TRUE(units.SetDescriptionsData(ContentPaths::HERO_DESCRIPTIONS, File(ContentPaths::HERO_DESCRIPTIONS)));
  Platform::Scene::SceneTemplateLibrary library;
  std::string error;
  const std::vector<uint8_t>& view = File(std::string(Client::Battle::View::VIEW_TEMPLATES_PATH));
  ASSERT_TRUE(library.Read(view.data(), view.size(), error)) << error;

  struct Case {
    int16_t unit;
    int16_t skin;
    const char* name;
    // Its own template, and the one shown (with skin 0's as the fallback).
    std::string own;
    // The two strings differ where a skin has no template of its own. Unit 102 skin 1 has an empty
    // own and Ranger.prefab as shown; unit 101 skin 1 has WardenFestive.prefab as both.
    std::string shown;
  };
  const std::string warden = std::string(UNITS) + "Warden.prefab";
  const std::string ranger = std::string(UNITS) + "Ranger.prefab";
  const Case cases[] = {
      {101, 0, "default", warden, warden},
      {101, 1, "festive", std::string(UNITS) + "WardenFestive.prefab", std::string(UNITS) + "WardenFestive.prefab"},
      {102, 0, "default", ranger, ranger},
      {102, 1, "festive", "", ranger},
      {103, 1, "festive", "", std::string(UNITS) + "Mender.prefab"},
      {201, 0, "default", std::string(UNITS) + "Gnasher.prefab", std::string(UNITS) + "Gnasher.prefab"},
      {202, 0, "default", std::string(UNITS) + "Spitter.prefab", std::string(UNITS) + "Spitter.prefab"},
      {203, 0, "default", std::string(UNITS) + "BogTyrant.prefab", std::string(UNITS) + "BogTyrant.prefab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.unit) + " skin " + std::to_string(c.skin));
    const UnitDescription* unit = units.GetUnitDescription(c.unit);
    ASSERT_NE(unit, nullptr);
    const UnitSkinSetData* skins = unit->SkinData();
    ASSERT_NE(skins, nullptr);
    EXPECT_EQ(skins->GetName(c.skin), c.name);
    // With false as the last argument a skin answers for itself alone, and a missing template
    // comes back as an empty string. With true, on the next line, the lookup goes on to skin 0:
    // unit 103 skin 1 gives "" first and Mender.prefab second.
    EXPECT_EQ(skins->GetData(UnitSkinDataKind::Model, c.skin, false), c.own);
    EXPECT_EQ(skins->GetData(UnitSkinDataKind::Model, c.skin, true), c.shown);
    // The lobby model is a separate kind. These skins have none, and the fallback stays within the
    // kind instead of turning to the battle model, so the answer is empty.
    EXPECT_EQ(skins->GetData(UnitSkinDataKind::LobbyModel, c.skin, true), "");
    const Platform::Scene::SceneTemplate* shown = library.Find(c.shown);
    ASSERT_NE(shown, nullptr);
    EXPECT_NE(shown->RootComponent("UnitBehaviour"), nullptr);
  }
  // The creeps have no skin but their default; a worn skin 1 shows it.
  EXPECT_FALSE(units.GetUnitDescription(201)->SkinData()->IsSkinExists(1));
  // A skin id that the unit lacks is treated like a skin without a template: the lookup with
  // fallback gives skin 0's Gnasher.prefab, not an empty string. A caller can thus pass a worn
  // skin without asking IsSkinExists first.
  EXPECT_EQ(units.GetUnitDescription(201)->SkinData()->GetData(UnitSkinDataKind::Model, 1, true),
            std::string(UNITS) + "Gnasher.prefab");
  // Compared with an empty list, not tested for emptiness, so that a failure prints the stray
  // lines. The next line asks the same of the sample's compile, which must give no warning.
  EXPECT_EQ(Errors(log), std::vector<std::string>{});
  EXPECT_EQ(Sample().Warnings, std::vector<std::string>{});
}

// Each projectile of the sample has its dispatch record, linked under its
// ability and name for any skin; its template id names its effect template
// in the resource names (one id per template) and is among the ability's
// used resources. The melee reaches link none.
TEST(ViewRecordsCompile, EachSampleProjectileLinksItsDispatchRecordAndEffect) {
  Testing::LogCapture log;
  // Loads the compiled file into state shared by the whole process, so it has to come before the
  // factory is asked for its tables. The end of the test replaces it with an empty blob.
  ASSERT_TRUE(SetResorcesBlobDataHelper::SetResorcesBlobData(File(ContentPaths::RESOURCES)));
  ResourceFactory& factory = ResourceFactory::Instance();
  const std::optional<AbilityLinkSkinNameTable> links = factory.GetResourceIdByAbilityLinkSkinNameMap();
  ASSERT_TRUE(links.has_value());
  struct Case {
    const char* ability;
    const char* link;
    std::string effect;
    AnchorType from;
    Geom3d::Vector3 fromLocal;
    AnchorType to;
    Geom3d::Vector3 toLocal;
    Geom3d::Vector3 scale;
    bool ignoreRotation;
    bool flip;
  };
  const std::string arrow = std::string(FX) + "Arrow.prefab";
  const std::string beam = std::string(FX) + "LaserBeam.prefab";
  // Arrow and VenomArrow share the link name, the effect and the anchors and differ in scale, 1
  // against 1.2, so a lookup that ignored the ability would fail here. The six rows use four
  // templates, which gives the id check below both repeated and new paths.
  const Case cases[] = {
      {"Arrow", "arrow", arrow, AnchorType::Cast, {0.15f, 0, 0}, AnchorType::Body, {0, 0.1f, 0}, {1, 1, 1}, false, true},
      {"VenomArrow", "arrow", arrow, AnchorType::Cast, {0.15f, 0, 0}, AnchorType::Body, {0, 0.1f, 0}, {1.2f, 1.2f, 1},
       false, true},
      {"Spark", "spark", std::string(FX) + "Spark.prefab", AnchorType::Cast1, {0, 0, 0}, AnchorType::Body, {0, 0, 0},
       {0.6f, 0.6f, 1}, true, false},
      {"Spit", "glob", std::string(FX) + "Glob.prefab", AnchorType::Head, {0.1f, -0.1f, 0}, AnchorType::Body, {0, 0, 0},
       {0.8f, 0.8f, 1}, true, true},
      {"Glyph_LaserGun", "beam", beam, AnchorType::Cast2, {0.2f, 0, 0}, AnchorType::Body, {0, 0, 0}, {1.5f, 0.5f, 1},
       false, true},
      {"PowerUp_LaserGun", "beam", beam, AnchorType::Cast2, {0.2f, 0, 0}, AnchorType::Body, {0, 0, 0},
       {1.5f, 0.5f, 1}, false, true},
  };
  std::vector<std::pair<std::string, uint16_t>> templateIds;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ability);
    const auto found = links->find(AbilityLinkSkinName{std::string(c.ability), std::nullopt, std::string(c.link)});
    ASSERT_NE(found, links->end());
    // The compact form: the type in the top 5 bits.
    const ResourceID id(found->second >> 11, found->second & 0x7FF);
    // The shift and the mask above part one number into type and index. A value of 8195 would give
    // 8195 >> 11 = 4 and 8195 & 0x7FF = 3, so record 3 of type 4; an index can thus reach 2047.
    EXPECT_EQ(id.TypeId(), 4) << "a dispatch record";
    const std::shared_ptr<const DispatchResData> record = factory.Build<DispatchResData>(id);
    ASSERT_NE(record, nullptr);
    ASSERT_NE(ResourcesHelper::Instance().GetResource(record->TemplateId), nullptr);
    EXPECT_EQ(*ResourcesHelper::Instance().GetResource(record->TemplateId), c.effect);
    EXPECT_EQ(record->FromAnchor, c.from);
    EXPECT_EQ(record->FromLocalPosition, c.fromLocal);
    EXPECT_EQ(record->ToAnchor, c.to);
    EXPECT_EQ(record->ToLocalPosition, c.toLocal);
    EXPECT_EQ(record->LocalScale, c.scale);
    EXPECT_EQ(record->IgnoreRotation, c.ignoreRotation);
    EXPECT_EQ(record->FlipOrientation, c.flip);
    const auto used = factory.GetAbilityUsedResources(factory.GetAbilityId(c.ability));
    ASSERT_TRUE(used.has_value());
    EXPECT_NE(std::find(used->begin(), used->end(), record->TemplateId), used->end());
    // Compares two answers, so it works both ways: the same path must have the same id, and
    // different paths different ids. For VenomArrow, the pair left by Arrow gives true and true;
    // for Spark it gives false and false. The new pair is added after the loop, so that a row is
    // not compared with itself.
    for (const auto& [path, templateId] : templateIds) EXPECT_EQ(path == c.effect, templateId == record->TemplateId) << path;
    templateIds.emplace_back(c.effect, record->TemplateId);
  }
  for (const char* melee : {"Cleave", "ShieldBash", "Bite", "Crush", "BogVenom"}) {
    // The whole table is walked, since a lookup would need a link name and a melee ability has
    // none to give. The name is wrapped in an optional because the key's AbilityName is one.
    for (const auto& [key, id] : *links) EXPECT_NE(key.AbilityName, std::optional<std::string>(melee)) << id;
    EXPECT_FALSE(factory.GetAbilityUsedResources(factory.GetAbilityId(melee)).has_value()) << melee;
  }
  EXPECT_EQ(Errors(log), std::vector<std::string>{});
  // Puts an empty blob in place of the sample's, so that later tests in the same process do not
  // find its records. The factory is asked for once more after that, with the result left unused.
  ResourceFactory::SetBlobData(ResourceFactory::Bytes());
  ResourceFactory::Instance();
}

// Each fault is the only change of a copy of content/.
TEST(ViewRecordsCompile, FaultsInSkinsAndDispatchesNameFileLineRecordAndReason) {
  // A row gives a title, the source, the text to find, its replacement, the record the message
  // must name and the reason. A search text runs over a line break where one line would not be
  // unique: a default folder with SkinId 0 occurs under several units, so that row starts at
  // Gnasher's folder. Skin faults are reported under the unit, dispatch faults under the dispatch,
  // and a bad bool under its own field, IgnoreRotation.
  const ContentTest::Fault faults[] = {
      {"skins of a unit the descriptions lack", "UnitSkins.xml", "<folder name=\"Gnasher\">",
       "<folder name=\"Gnashr\">", "Gnashr", "no unit named 'Gnashr' in HeroDescriptions.xml"},
      {"a skin id twice", "UnitSkins.xml",
       "<int name=\"SkinId\" value=\"1\"/><str name=\"Model\" "
       "value=\"Assets/_DATA/Prefabs/Units/WardenFestive.prefab\"/>",
       "<int name=\"SkinId\" value=\"0\"/><str name=\"Model\" "
       "value=\"Assets/_DATA/Prefabs/Units/WardenFestive.prefab\"/>",
       "Warden", "skin id 0 twice"},
      {"a skin name twice", "UnitSkins.xml", "<folder name=\"festive\"><int name=\"SkinId\" value=\"1\"/><str",
       "<folder name=\"default\"><int name=\"SkinId\" value=\"1\"/><str", "Warden", "skin 'default' twice"},
      {"a skin without its id", "UnitSkins.xml", "<folder name=\"festive\"><int name=\"SkinId\" value=\"1\"/></folder>",
       "<folder name=\"festive\"></folder>", "Ranger", "skin 'festive' needs its SkinId"},
      {"a skin id out of range", "UnitSkins.xml",
       "<folder name=\"festive\"><int name=\"SkinId\" value=\"1\"/></folder>",
       "<folder name=\"festive\"><int name=\"SkinId\" value=\"-1\"/></folder>", "Ranger",
       "'-1' is out of range 0 to 32767"},
      {"a unit without skin 0", "UnitSkins.xml",
       "<folder name=\"Gnasher\">\n    <folder name=\"default\"><int name=\"SkinId\" value=\"0\"/>",
       "<folder name=\"Gnasher\">\n    <folder name=\"default\"><int name=\"SkinId\" value=\"3\"/>", "Gnasher",
       "unit 'Gnasher' has no skin 0, the one its other skins fall back to"},
      {"a missing unit template", "UnitSkins.xml", "value=\"Assets/_DATA/Prefabs/Units/Spitter.prefab\"",
       "value=\"Assets/_DATA/Prefabs/Units/Spiter.prefab\"", "Spitter",
       "no view template 'Assets/_DATA/Prefabs/Units/Spiter.prefab' in content/view"},
      {"a template that is no unit", "UnitSkins.xml", "value=\"Assets/_DATA/Prefabs/Units/BogTyrant.prefab\"",
       "value=\"Assets/_DATA/Prefabs/Fx/Glob.prefab\"", "BogTyrant",
       "the template 'Assets/_DATA/Prefabs/Fx/Glob.prefab' is no unit template (it has no UnitBehaviour)"},
      {"a skin field that does not exist", "UnitSkins.xml",
       "<str name=\"Model\" value=\"Assets/_DATA/Prefabs/Units/Mender.prefab\"/>",
       "<str name=\"Modle\" value=\"Assets/_DATA/Prefabs/Units/Mender.prefab\"/>", "Mender", "no skin field 'Modle'"},
      {"a dispatch of an ability the algorithms lack", "Dispatches.xml", "value=\"Spit\"/>", "value=\"Spat\"/>", "glob",
       "no ability named 'Spat' in Algorithms.xml"},
      {"a dispatch linked twice", "Dispatches.xml",
       "<folder name=\"arrow\">\n    <str name=\"Ability\" value=\"VenomArrow\"/>",
       "<folder name=\"arrow\">\n    <str name=\"Ability\" value=\"Arrow\"/>", "arrow",
       "a second dispatch 'arrow' of ability 'Arrow'"},
      {"a missing effect template", "Dispatches.xml", "value=\"Assets/_DATA/Prefabs/Fx/Glob.prefab\"",
       "value=\"Assets/_DATA/Prefabs/Fx/Glop.prefab\"", "glob",
       "no view template 'Assets/_DATA/Prefabs/Fx/Glop.prefab' in content/view"},
      {"a template that is no effect", "Dispatches.xml", "value=\"Assets/_DATA/Prefabs/Fx/Spark.prefab\"",
       "value=\"Assets/_DATA/Prefabs/Battle/ArvDispatch.prefab\"", "spark",
       "the template 'Assets/_DATA/Prefabs/Battle/ArvDispatch.prefab' is no effect (it has no ArvFxBehaviour)"},
      {"an anchor that does not exist", "Dispatches.xml", "value=\"Cast1\"", "value=\"Hand\"", "spark",
       "'Hand' is no anchor"},
      {"an offset of two numbers", "Dispatches.xml", "value=\"0.1 -0.1 0\"", "value=\"0.1 -0.1\"", "glob",
       "'0.1 -0.1' is no 'x y z'"},
      {"a flag that is no bool", "Dispatches.xml", "<bool name=\"IgnoreRotation\" value=\"true\"/>",
       "<bool name=\"IgnoreRotation\" value=\"yes\"/>", "IgnoreRotation", "'yes' is no bool"},
      {"a dispatch field that does not exist", "Dispatches.xml", "<str name=\"Ability\" value=\"Spark\"/>",
       "<str name=\"Note\" value=\"Spark\"/>", "spark", "no dispatch field 'Note'"},
      {"a dispatch without its ability", "Dispatches.xml",
       "<folder name=\"spark\">\n    <str name=\"Ability\" value=\"Spark\"/>", "<folder name=\"spark\">", "spark",
       "a dispatch needs its Ability"},
      {"a dispatch field twice", "Dispatches.xml",
       "<str name=\"ToAnchor\" value=\"Body\"/><str name=\"ToLocalPosition\" value=\"0 0.1 0\"/>",
       "<str name=\"ToAnchor\" value=\"Body\"/><str name=\"ToAnchor\" value=\"Head\"/>", "arrow",
       "a second 'ToAnchor'"},
  };
  // The messages are compared as text, so a reworded compiler message needs its row changed too. A
  // dispatch name may repeat across abilities, as arrow does in the sample; what may not repeat is
  // the pair, which is why changing VenomArrow to Arrow is a fault.
  ContentTest::ExpectFaults(faults);
}

// A unit left without skins still compiles, with one warning naming it.
TEST(ViewRecordsCompile, AUnitWithoutSkinsCompilesWithAWarningNamingIt) {
  const ChangedCopy source = CopyWithChange("view-records", "UnitSkins.xml",
                                            "  <folder name=\"BogTyrant\">\n    <folder name=\"default\"><int "
                                            "name=\"SkinId\" value=\"0\"/><str name=\"Model\" "
                                            "value=\"Assets/_DATA/Prefabs/Units/BogTyrant.prefab\"/></folder>\n  "
                                            "</folder>\n",
                                            "");
  // A line of 0 would mean that no change was made, and the checks below would then run on the
  // plain sample.
  ASSERT_NE(source.line, 0);
  const std::string text = ReadText(source.temp->Root() / "UnitSkins.xml");
  const size_t root = text.find("<folder name=\"UnitSkins\">");
  ASSERT_NE(root, std::string::npos);
  const int32_t line = 1 + int32_t(std::count(text.begin(), text.begin() + std::ptrdiff_t(root), '\n'));
  Testing::LogCapture quiet;
  const CompiledContent content = ContentCompiler::Compile(source.temp->Root().string());
  EXPECT_EQ(content.Warnings,
            std::vector<std::string>{(source.temp->Root() / "UnitSkins.xml").string() + ":" + std::to_string(line) +
                                     ": BogTyrant: warning: no skins: the view cannot show the unit"});
  Descriptions units;
  ASSERT_TRUE(units.SetDescriptionsData(ContentPaths::HERO_DESCRIPTIONS, *content.Find(ContentPaths::HERO_DESCRIPTIONS)));
  // A unit without skins has a null skin set, not an empty one, so code that reads SkinData() must
  // check it first. Unit 202 on the next line shows that a neighbour keeps its own.
  EXPECT_EQ(units.GetUnitDescription(203)->SkinData(), nullptr);
  EXPECT_NE(units.GetUnitDescription(202)->SkinData(), nullptr);
}
