/*
 * Compiles the client's content sources, checks the scene templates that come out, and checks that
 * faulty sources are refused with file, line, record and reason. In the first test the compiler
 * yields a set of named files, the template library reads the one at VIEW_TEMPLATES_PATH, and
 * templates are then found in it by their prefab path. The library has to read the bytes before a
 * lookup can succeed. The second test hands a table of faults to the shared ExpectFaults, and the
 * two tests share no state.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "client/ui/battle/ViewComponents.h"
#include "platform/scene/SceneTemplate.h"
#include "testing/LogCapture.h"
#include "testing/TempFolder.h"
#include "tools/content/ContentCompiler.h"
#include "tools/tests/ContentFaults.h"
#include "tools/content/SourceTree.h"

using namespace Tools::Content;
namespace fs = std::filesystem;

TEST(ViewTemplatesCompile, TheContentHoldsTheRigAndTheSixShapes) {
  const CompiledContent content = ContentCompiler::Compile(CLIENT_CONTENT_SOURCE_DIR);
  const std::vector<uint8_t>* file = content.Find(std::string(Client::Battle::View::VIEW_TEMPLATES_PATH));
  ASSERT_NE(file, nullptr);
  Platform::Scene::SceneTemplateLibrary library;
  std::string error;
  ASSERT_TRUE(library.Read(file->data(), file->size(), error)) << error;
  const Platform::Scene::SceneTemplate* rig = library.Find("Assets/_DATA/Prefabs/Camera/GameCamera.prefab");
  ASSERT_NE(rig, nullptr);
  EXPECT_EQ(rig->root.name, "GameCamera") << "named after its file";
  ASSERT_NE(rig->RootComponent("CameraRig"), nullptr);
  // Properties are kept as text, so the expected value is the string "5", not a number.
  EXPECT_EQ(*rig->RootComponent("CameraRig")->Find("xOffset"), "5");
  // A node may carry several components of one type. RootComponent gives a single one, so the
  // presets are counted over the full list.
  EXPECT_EQ(std::count_if(rig->root.components.begin(), rig->root.components.end(),
                          [](const auto& c) { return c.type == "ShakePreset"; }),
            3);
  for (const char* shape : {"RectLogic", "HollowRectLogic", "CircleLogic", "TorusLogic", "CircleSectorLogic",
                            "TorusSectorLogic"}) {
    const auto* t = library.Find(std::string("Assets/_DATA/Prefabs/Logic/") + shape + ".prefab");
    ASSERT_NE(t, nullptr) << shape;
    // Exactly one component and, below, one renderer: index 0 is then the one meant, and a stray
    // addition is noticed.
    ASSERT_EQ(t->root.components.size(), 1u);
    EXPECT_EQ(t->root.components[0].type, std::string(shape) + "MonoBehavior");
    ASSERT_EQ(t->root.renderers.size(), 1u);
    EXPECT_EQ(t->root.renderers[0].kind, Platform::Scene::SceneRenderer::Kind::Shape);
    EXPECT_EQ(t->root.renderers[0].color.a, 64);
  }
}

// Each fault is the only change of a copy of content/.
TEST(ViewTemplatesCompile, FaultsNameFileLineRecordAndReason) {
  // The record in these messages is the template's path. The last row renames
  // HollowRectLogic.prefab to RectLogic.prefab, so two templates claim one path; the channel row
  // uses 256, the first value above the range.
  const ContentTest::Fault faults[] = {
      {"an unknown component", "view/Camera.xml", "<folder name=\"CameraRig\">", "<folder name=\"CameraRail\">",
       "Assets/_DATA/Prefabs/Camera/GameCamera.prefab", "no view component 'CameraRail'"},
      {"an unknown property", "view/Camera.xml", "name=\"xOffset\"", "name=\"xOfset\"",
       "Assets/_DATA/Prefabs/Camera/GameCamera.prefab", "no property 'xOfset' of CameraRig"},
      {"a property that is no number", "view/Camera.xml", "<float name=\"yOffset\" value=\"3\"/>",
       "<str name=\"yOffset\" value=\"three\"/>", "Assets/_DATA/Prefabs/Camera/GameCamera.prefab",
       "'three' is no number"},
      {"a colour of three parts", "view/LogicShapes.xml", "value=\"255 255 255 64\"", "value=\"255 255 64\"",
       "Assets/_DATA/Prefabs/Logic/RectLogic.prefab", "'255 255 64' is no colour 'r g b a'"},
      {"a colour channel out of range", "view/LogicShapes.xml", "value=\"255 255 255 64\"", "value=\"256 255 255 64\"",
       "Assets/_DATA/Prefabs/Logic/RectLogic.prefab", "'256' is out of range 0 to 255"},
      {"a renderer of no kind", "view/LogicShapes.xml", "<folder name=\"Shape\">", "<folder name=\"Mesh\">",
       "Assets/_DATA/Prefabs/Logic/RectLogic.prefab", "a renderer is 'Shape' or 'Sprite', not 'Mesh'"},
      {"a node field that does not exist", "view/LogicShapes.xml", "<folder name=\"Renderers\">",
       "<str name=\"Position\" value=\"1 2\"/><folder name=\"Renderers\">",
       "Assets/_DATA/Prefabs/Logic/RectLogic.prefab", "'1 2' is no 'x y z'"},
      {"a second template of one path", "view/LogicShapes.xml", "Logic/HollowRectLogic.prefab",
       "Logic/RectLogic.prefab", "Assets/_DATA/Prefabs/Logic/RectLogic.prefab", "a second template of that path"},
  };
  ContentTest::ExpectFaults(faults);
}
