/*
 * Checks that the compiled view templates load into working objects and that broken files are
 * refused. The first two tests take loaded assets from a rig: one builds a camera from them and
 * steps a shake, the other follows a circle from logic geometry through the viewer to the draw
 * list and back to the pool. The last test bypasses the rig, writing altered copies of the real
 * file to temporary folders and reading the captured log.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "client/ui/battle/LogicInfoViewer.h"
#include "client/ui/battle/ViewAssets.h"
#include "client/ui/battle/ViewComponents.h"
#include "testing/FuzzCorpus.h"
#include "testing/LogCapture.h"
#include "testing/TempFolder.h"
#include "testing/view/ViewRig.h"

using namespace Client::Battle::View;
namespace fs = std::filesystem;


TEST(ViewAssets, TheCompiledRigDrivesTheCamera) {
  Testing::View::ViewRig f;
  ASSERT_TRUE(f.loaded());
  // The state belongs to the class, not to an instance, so it is set before the camera is built,
  // whatever an earlier test left there.
  CameraModule2::SetState(CameraModule2::CameraState::Init);
  CameraModule2 camera(Client::CameraSettings{}, nullptr, f.assets.RigLoader());
  ASSERT_TRUE(camera.HasRig());
  EXPECT_EQ(camera.Rig()->ownSettings.xOffset, 5.0f);
  EXPECT_EQ(camera.Rig()->camera.ScreenWidth, 1280.0f);
  ASSERT_EQ(camera.Rig()->shakeSettings.shakePattern.size(), 3u);
  camera.PlayCameraShake(2, 7);
  f.loop.Frame(0.1);
  // Priority 2 shakes 0.3 high over 0.2 s: half a cycle in, half way up the line.
  EXPECT_NEAR(camera.Rig()->control.shakeOffset.y, 0.15f, 1e-5f);
  EXPECT_EQ(f.assets.LoadRig("Assets/_DATA/Prefabs/Logic/RectLogic.prefab"), nullptr) << "no rig on a shape";
}

TEST(ViewAssets, ShapesComeFromTheirTemplatesAndDrawWhileShown) {
  Testing::View::ViewRig f;
  ASSERT_TRUE(f.loaded());
  LogicInfoViewer viewer(f.scene, f.pool);
  Shared::IDSourceImpl<Shared::Battle::ILogicInfo> ids(0, 1);
  Shared::Battle::CircleLogicGeometry circle(ids, Shared::Battle::LogicInfoId::Invalid);
  circle.SetName("blast");
  circle.SetCircle(Geom2d::Circle(4, 2, 1.5f));
  circle.SetCenter(Geom2d::Vector(4, 2));
  circle.SetDirection(Geom2d::Vector(1, 0));
  viewer.AddLogicVisualizer(circle);
  ASSERT_EQ(viewer.Shapes().size(), 1u);
  std::vector<Platform::Scene::DrawItem> items = f.DrawList();
  ASSERT_EQ(items.size(), 1u) << "the template's prototype draws nothing; the shown instance does";
  EXPECT_EQ(items[0].renderer->asset, "logic/circle");
  EXPECT_EQ(items[0].sortingOrder, 100);
  EXPECT_EQ(items[0].position, (Platform::Engine::Vector3(4, 2, 0)));
  EXPECT_EQ(items[0].color, Platform::Render::Color::Rgba(255, 255, 255, 64));
  viewer.RemoveLogicVisualizer(circle.Id());
  // Removal is not checked at once: 1.2 s pass and the viewer updates before the draw list has to
  // be empty.
  f.Frame(1.2);
  viewer.Update();
  EXPECT_TRUE(f.DrawList().empty()) << "released: out of the scene and hidden";
  f.pool.Clear();
  EXPECT_EQ(f.renderers.Count(), 0u) << "pooled instances take their renderers with them";
}

// A missing file and every damaged copy give one error line each.
TEST(ViewAssets, DamagedCompiledFilesGiveOneErrorLineEach) {
  const std::vector<uint8_t> good =
      Testing::ReadFile(fs::path(CLIENT_CONTENT_DIR) / std::string(VIEW_TEMPLATES_PATH));
  // Keeps the 40-byte cut and the change to byte 1 below within the file.
  ASSERT_GT(good.size(), 100u);
  std::vector<std::vector<uint8_t>> damaged;
  damaged.emplace_back(good.begin(), good.begin() + 40);
  damaged.push_back(good);
  damaged.back()[1] ^= 0xFF;
  damaged.push_back(good);
  // One surplus byte after otherwise intact content must also fail the load, so trailing data is
  // not ignored.
  damaged.back().push_back(1);
  // An empty file that exists, unlike the missing file tried after the loop.
  damaged.emplace_back();
  for (size_t i = 0; i < damaged.size(); ++i) {
    Testing::TempFolder temp("view-damaged");
    const fs::path file = temp.Root() / std::string(VIEW_TEMPLATES_PATH);
    Testing::WriteFile(file, damaged[i]);
    Platform::Scene::SceneRenderers renderers;
    ViewAssets assets(renderers);
    Testing::LogCapture log;
    EXPECT_FALSE(assets.Load(temp.Root().string())) << i;
    const auto lines = log.Lines();
    ASSERT_EQ(lines.size(), 1u) << i;
    // Searching backwards from position 0 can match only at the start, so the line has to begin
    // with the file's path.
    EXPECT_EQ(lines[0].Text.rfind(file.string() + ": ", 0), 0u) << lines[0].Text;
    EXPECT_EQ(assets.Library().Count(), 0u);
  }
  Testing::TempFolder empty("view-missing");
  Platform::Scene::SceneRenderers renderers;
  ViewAssets assets(renderers);
  Testing::LogCapture log;
  EXPECT_FALSE(assets.Load(empty.Root().string()));
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(log.Lines()[0].Text,
            (empty.Root() / std::string(VIEW_TEMPLATES_PATH)).string() + ": cannot be read");
}
