// The sample mission's battle in frames, checked by pixels read back from
// the PNG files: where a unit stands (by the test's own projection of its
// logic position around the followed hero) the pixel has its team's
// colour and one past its body the background's; a health bar's filled
// width is health / max health of the bar; the status line holds glyphs;
// an empty part of the level is background. And: the same seed gives the
// same files, every fifth frame of every tick is a frame of every fifth
// tick, the battle's digest does not change with drawing, and the
// headless renderer records the very lists the SDL backend draws.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "app/view/BattlePicture.h"
#include "app/view/BattleView.h"
#include "battle/common/descriptions/ColliderDefs.h"
#include "battle/trusted/world/TrustedLogic.h"
#include "platform/render/Renderer.h"
#include "platform/sdl/SdlRenderer.h"
#include "testing/LogCapture.h"
#include "testing/PngReader.h"
#include "testing/TempFolder.h"
#include "testing/trusted/SampleContent.h"

namespace {

namespace Common = Shared::Battle::Common;
namespace Trusted = Shared::Battle::Trusted;
namespace Render = Platform::Render;
using App::View::BattleView;
using App::View::FrameRecorder;
using App::View::Style;
using Testing::Trusted::SampleContent;

// Gives a style colour the same 32-bit form that PngImage::At returns, so a drawn pixel can be
// compared with == against it. The glyph checks below read red from the top byte, then green, then
// blue.
constexpr uint32_t Packed(Render::Color c) { return c.Packed(); }

// A screen rectangle something is drawn in.
struct Box {
  float Left, Top, Right, Bottom;
  // Edges count as inside, so a sample lying exactly on a border is treated as covered. Top is the
  // smaller number, because screen y grows downwards.
  bool Contains(float x, float y) const { return x >= Left && x <= Right && y >= Top && y <= Bottom; }
};

// A copy by value of what the checks need from one unit. The files are checked after the battle
// has run to its end, when the live units no longer stand where the frame showed them.
struct UnitSeen {
  bool Alive = false;
  bool Hero = false;
  Geom2d::Vector Position;
  Geom2d::Shape Body;
  int32_t Health = 0;
  int32_t MaxHealth = 0;
  // Index into Style::TEAM_BODY and Style::TEAM_BAR: 0 for Blue1, 1 for Red2, 2 for any other
  // team.
  int32_t Team = 2;
};

struct FrameSeen {
  int64_t Number = 0;
  // False when the player has no living hero. Hero then holds no usable centre, so the position
  // checks must be skipped for the frame.
  bool Followed = false;
  Geom2d::Vector Hero;
  std::vector<UnitSeen> Units;
  std::vector<Geom2d::Vector> Dispatches;
  // How many logic shapes the view held at this frame. They may tint the level anywhere, so the
  // background checks run only when this is 0.
  size_t Shapes = 0;
};

// The world between ticks, as the test reads it itself.
FrameSeen See(int64_t number, Trusted::AsyncPveBattleHost& host, const BattleView& view) {
  // Reads the live world, so it has to be called between ticks. Nothing in the result points back
  // into the world.
  FrameSeen seen;
  seen.Number = number;
  seen.Shapes = view.Shapes().Shapes().size();
  Trusted::TrustedLogic& world = *host.World();
  const Common::BattleTopology& topology = *world.Topology();
  for (Trusted::IUnitImpl* unit : world.UnitRepository().All()) {
    UnitSeen u;
    u.Alive = unit->IsAlive();
    u.Hero = unit->ClassType().Matches(Common::UnitClassType::Hero, true);
    u.Position = unit->Position();
    u.Body = unit->Shape();
    u.Health = unit->Health();
    u.MaxHealth = unit->MaxHealth();
    const Common::Team team = Common::TeamExt::GetTeamId(topology, unit->Role());
    u.Team = team == Common::Team::Blue1 ? 0 : team == Common::Team::Red2 ? 1 : 2;
    // The camera follows the first living hero of the player.
    if (!seen.Followed && u.Alive && u.Hero && unit->Role() == host.Player()) {
      seen.Followed = true;
      seen.Hero = u.Position;
    }
    seen.Units.push_back(u);
  }
  for (Trusted::IDispatchImpl* dispatch : world.DispatchRepository().All()) seen.Dispatches.push_back(dispatch->Position());
  return seen;
}

// World to screen: the hero in the middle, WORLD_UNITS_ACROSS across.
struct Projection {
  // Scale is pixels per world unit and comes from the width alone, so both axes share it and
  // circles stay round. The followed hero lands on the middle of the picture, at (640, 360) for
  // 1280 by 720.
  float Width, Height, Scale;
  Geom2d::Vector Centre;
  Projection(int32_t w, int32_t h, Geom2d::Vector centre)
      : Width(float(w)), Height(float(h)), Scale(float(w) / Style::WORLD_UNITS_ACROSS), Centre(centre) {}
  float X(float x) const { return Width * 0.5f + (x - Centre.x) * Scale; }
  // World y grows upwards and screen y downwards, hence the minus: a point one unit above the
  // centre is Scale pixels nearer the top edge.
  float Y(float y) const { return Height * 0.5f - (y - Centre.y) * Scale; }
};

// Shapes other than circles are measured by the circle around them, which is never smaller than
// the shape. Boxes built from it therefore cover the body.
float Radius(const UnitSeen& u) {
  return u.Body.Type() == Geom2d::Shape::ShapeType::Circle ? u.Body.Circle().Radius() : u.Body.CircumcircleRadius();
}

// The body's centre and top in world units.
Geom2d::Vector BodyCentre(const UnitSeen& u) { return u.Position + u.Body.Center(); }
float BodyTop(const UnitSeen& u) { return BodyCentre(u).y + Radius(u); }

// Bars: centred above the body, BAR_GAP over its top.
int32_t BarLeft(const Projection& p, const UnitSeen& u) {
  // Rounds the centre to the nearest whole pixel before taking off half the bar. floor keeps the
  // rounding even left of the screen: -0.7 gives floor(-0.2) = -1, while a plain cast would cut it
  // to 0.
  return int32_t(std::floor(p.X(BodyCentre(u).x) + 0.5f)) - Style::BAR_WIDTH / 2;
}
int32_t BarTop(const Projection& p, const UnitSeen& u) {
  // The gap and the bar's own height are subtracted because the result is the bar's upper edge and
  // smaller y is higher.
  return int32_t(std::floor(p.Y(BodyTop(u)) + 0.5f)) - Style::BAR_GAP - Style::BAR_HEIGHT;
}

// What a unit puts on the screen: its body (with outline and ring) and
// its labels (a name may be wider than the bar).
void Occupied(const Projection& p, const UnitSeen& u, std::vector<Box>& boxes) {
  // Small bodies are widened to MIN_BODY_PIXELS, and 6 pixels are added on each side for what is
  // drawn around them. Too large a box only costs a sample, while too small a one would let a
  // neighbour's pixels fail a check.
  const float r = std::max(Style::MIN_BODY_PIXELS, Radius(u) * p.Scale) + 6.0f;
  const float x = p.X(BodyCentre(u).x), y = p.Y(BodyCentre(u).y);
  boxes.push_back(Box{x - r, y - r, x + r, y + r});
  // A dead unit still blocks the place of its body, but it is given no box for a bar or a name.
  if (!u.Alive) return;
  const float top = float(BarTop(p, u));
  boxes.push_back(Box{x - 70.0f, top - 1.0f - float(Style::NAME_LINE) - 3.0f, x + 70.0f,
                      top + float(Style::BAR_HEIGHT) + 2.0f});
}

// Gathers the places where something other than unit `except` may be drawn, dispatches included.
// Passing Units.size() matches no index and so leaves nobody out, which the empty-level checks
// use.
std::vector<Box> OthersOf(const Projection& p, const FrameSeen& seen, size_t except) {
  std::vector<Box> boxes;
  for (size_t i = 0; i < seen.Units.size(); ++i) {
    if (i != except) Occupied(p, seen.Units[i], boxes);
  }
  // Dispatches are taken as at least 3 pixels in radius, plus a margin of 4, however small the
  // scale makes them.
  const float d = std::max(3.0f, Style::DISPATCH_RADIUS * p.Scale) + 4.0f;
  for (Geom2d::Vector at : seen.Dispatches) boxes.push_back(Box{p.X(at.x) - d, p.Y(at.y) - d, p.X(at.x) + d, p.Y(at.y) + d});
  return boxes;
}

// The colliders' bounds on the screen, with their outline.
std::vector<Box> LevelBoxes(const Projection& p, const Common::IMapData& map) {
  std::vector<Box> boxes;
  const Common::CollisionData* collisions = map.Collisions();
  // A map without collision data yields no boxes, so no sample is held back on the level's
  // account.
  if (collisions == nullptr) return boxes;
  for (const auto& def : collisions->Colliders) {
    std::vector<Geom2d::Vector> points;
    if (const auto* box = dynamic_cast<const Common::BoxColliderDef*>(def.get())) {
      for (float sx : {-0.5f, 0.5f}) {
        for (float sy : {-0.5f, 0.5f}) {
          // Each corner is the offset plus or minus half the size, then moved by the collider's
          // own transform. A size of (4, 2) gives corners at (±2, ±1) around the offset. All four
          // are needed, because a turned box may have its extremes at any of them.
          points.push_back(box->TransformPoint(box->Offset + Geom2d::Vector(box->Size.x * sx, box->Size.y * sy)));
        }
      }
    } else if (const auto* circle = dynamic_cast<const Common::CircleColliderDef*>(def.get())) {
      const Geom2d::Vector c = circle->TransformPoint(circle->Offset);
      // The larger of the two absolute scales is used, so an unevenly scaled or mirrored circle is
      // still covered: radius 2 with scale (-3, 1) counts as 6.
      const float r = circle->Radius * std::max(std::fabs(circle->Scale.x), std::fabs(circle->Scale.y));
      // Two opposite corners are enough to span the bounds of a circle.
      points = {c - Geom2d::Vector(r, r), c + Geom2d::Vector(r, r)};
    } else if (const auto* edge = dynamic_cast<const Common::EdgeColliderDef*>(def.get())) {
      for (Geom2d::Vector q : edge->Points) points.push_back(edge->TransformPoint(q));
    } else if (const auto* polygon = dynamic_cast<const Common::PolygonColliderDef*>(def.get())) {
      for (const auto& part : polygon->Polygons) {
        for (Geom2d::Vector q : part.Points) points.push_back(polygon->TransformPoint(q));
      }
    }
    if (points.empty()) continue;
    // Starts inside out, so the first point sets all four sides and later ones can only widen the
    // box.
    Box b{1e9f, 1e9f, -1e9f, -1e9f};
    for (Geom2d::Vector q : points) {
      // The 4 pixels are added after projecting, so the margin stays the same at every picture
      // size. The result is a bounding box: the empty corners around a slanted edge count as level
      // too and are simply not sampled.
      b.Left = std::min(b.Left, p.X(q.x) - 4.0f);
      b.Right = std::max(b.Right, p.X(q.x) + 4.0f);
      b.Top = std::min(b.Top, p.Y(q.y) - 4.0f);
      b.Bottom = std::max(b.Bottom, p.Y(q.y) + 4.0f);
    }
    boxes.push_back(b);
  }
  return boxes;
}

// True when no box covers the point, and so also for an empty list. Checks ask this before reading
// a pixel whose colour another drawing could have changed.
bool Free(const std::vector<Box>& boxes, float x, float y) {
  return std::none_of(boxes.begin(), boxes.end(), [&](const Box& b) { return b.Contains(x, y); });
}

// What one run leaves behind. Frames and Lists are filled together in OnFrame, so the same index
// means the same frame in both.
struct Recording {
  std::vector<FrameSeen> Frames;
  Trusted::PveBattleOutcome Outcome;
  std::vector<uint64_t> Lists;
};

// The seed is fixed, so runs that differ only in how they are drawn fight the same battle and can
// be compared by digest and by file.
Trusted::PveHostOptions Options(int64_t timeLimitMs) {
  Trusted::PveHostOptions options;
  options.Seed = 1;
  options.TimeLimitMs = timeLimitMs;
  return options;
}

// The sample battle into PNG files of `folder`, the world seen at each frame.
Recording RecordPngs(const SampleContent& content, const std::string& folder, int32_t w, int32_t h, int32_t every,
                     int64_t timeLimitMs, const std::string& font = Platform::Sdl::DEFAULT_FONT_PATH) {
  Recording recording;
  std::string error;
  auto renderer = Platform::Sdl::SdlRenderer::CreateOffscreen(w, h, error);
  // An EXPECT with a return by hand, since gtest's ASSERT macros can only be used in functions
  // returning void. The caller then gets an empty recording and fails on its own size or result
  // check.
  EXPECT_NE(renderer, nullptr) << error;
  if (renderer == nullptr) return recording;
  // Must be on before the run, because OnFrame reads ListDigest from the last frame.
  renderer->SetDigestFrames(true);
  const Trusted::PveBattleStart start = content.Start();
  BattleView view(App::View::ViewScene{start.Map, start.Descriptions, "sample", {}});
  view.SetFonts(App::View::BattlePicture::LoadFonts(*renderer, font, error));
  Trusted::PveHostOptions options = Options(timeLimitMs);
  // The view attaches itself to the options, so this has to come before they are moved into the
  // host.
  view.Attach(options);
  Trusted::AsyncPveBattleHost host(start, std::move(options));
  App::View::PngFolderSink sink(*renderer, folder);
  FrameRecorder recorder(view, *renderer, every, &sink);
  // Runs while the battle is halted at a recorded frame, so the world read by See is the one the
  // frame shows. The lambda holds references to locals of this function and is used only by the
  // Run below.
  recorder.OnFrame = [&](int64_t number, Trusted::AsyncPveBattleHost& h2) {
    recording.Frames.push_back(See(number, h2, view));
    recording.Lists.push_back(renderer->LastFrame().ListDigest);
  };
  EXPECT_TRUE(recorder.Run(host, recording.Outcome, error)) << error;
  return recording;
}

// Frame numbers count from 1 and number the recorded frames, not the ticks: with every fifth tick
// drawn, tick 10 is frame 2.
std::string FramePath(const std::string& folder, int64_t number) {
  return folder + "/" + App::View::PngFolderSink::FileName(number);
}

class BattleFrames : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs on half-loaded
    // content. The error list may be empty even then, hence the check before its first entry is
    // read.
    ASSERT_TRUE(mContent.Loaded()) << (mContent.Errors.empty() ? "a data file is missing" : mContent.Errors[0]);
  }
  Testing::LogCapture mLog;
  SampleContent mContent{CLIENT_CONTENT_DIR};
  Testing::TempFolder mFolder{"client-frames"};
};

TEST_F(BattleFrames, UnitsBarsStatusAndEmptyLevelAreWhereTheProjectionPutsThem) {
  constexpr int32_t W = 1280, H = 720;
  const std::string folder = mFolder.MakeFolder("frames");
  // One frame every 20 ticks, with a limit of 600000 ms that leaves the battle room to reach a
  // result.
  const Recording recording = RecordPngs(mContent, folder, W, H, 20, 600000);
  ASSERT_NE(recording.Outcome.Result, nullptr) << recording.Outcome.Failure;
  ASSERT_GT(recording.Frames.size(), 10u);
  const Common::IMapData& map = *mContent.Start().Map;
  int bodies = 0, beyond = 0, empty = 0, status = 0;
  std::vector<int64_t> barFrames;
  for (const FrameSeen& seen : recording.Frames) {
    const Testing::PngImage image = Testing::ReadPng(Testing::TempFolder::Read(FramePath(folder, seen.Number)));
    ASSERT_TRUE(image.Ok) << image.Error;
    ASSERT_EQ(image.Width, W);
    ASSERT_EQ(image.Height, H);
    // The status line's strip holds white glyph pixels.
    int glyphs = 0;
    for (int y = 0; y < Style::STATUS_HEIGHT; ++y) {
      for (int x = 0; x < W; ++x) {
        const uint32_t px = image.At(x, y);
        if ((px >> 24) >= 200 && (px >> 16 & 0xff) >= 200 && (px >> 8 & 0xff) >= 200) ++glyphs;
      }
    }
    // Counted over the whole strip rather than at fixed places, so the check does not depend on
    // the wording of the line.
    EXPECT_GT(glyphs, 60) << "frame " << seen.Number;
    ++status;
    // Without a followed hero the projection has no centre. Only the status line, which does not
    // move with the camera, is checked for such a frame.
    if (!seen.Followed) continue;
    const Projection p(W, H, seen.Hero);
    const std::vector<Box> level = LevelBoxes(p, map);
    bool barSeen = false;
    for (size_t i = 0; i < seen.Units.size(); ++i) {
      const UnitSeen& u = seen.Units[i];
      // Only circles are sampled: for other shapes Radius is that of the surrounding circle, and
      // the points beside the body would not follow its real outline.
      if (!u.Alive || u.Body.Type() != Geom2d::Shape::ShapeType::Circle) continue;
      const std::vector<Box> others = OthersOf(p, seen, i);
      const float cx = p.X(BodyCentre(u).x), cy = p.Y(BodyCentre(u).y);
      // A centre off the picture cannot be read, and one inside the status strip may be covered by
      // it. The unit's bar is passed over as well.
      if (cx < 0 || cy < float(Style::STATUS_HEIGHT) || cx >= float(W) || cy >= float(H)) continue;
      if (Free(others, cx, cy)) {
        EXPECT_EQ(image.At(int(cx), int(cy)), Packed(Style::TEAM_BODY[u.Team]))
            << "frame " << seen.Number << " unit " << i << " at " << cx << ", " << cy;
        ++bodies;
      }
      // Far enough out to miss the outline and ring, the same 6 pixels that Occupied allows for.
      const float rim = Radius(u) * p.Scale + 6.0f;
      for (float side : {-1.0f, 1.0f}) {
        const float x = cx + side * rim;
        // Checks on background need more than those on bodies: no other unit or dispatch, no
        // collider and no logic shape may be there. Each side is judged separately, so one blocked
        // side does not lose the other.
        if (x < 0 || x >= float(W) || seen.Shapes > 0 || !Free(others, x, cy) || !Free(level, x, cy)) continue;
        EXPECT_EQ(image.At(int(x), int(cy)), Packed(Style::BACKGROUND))
            << "frame " << seen.Number << " unit " << i << " at " << x << ", " << cy;
        ++beyond;
      }
      // The bar's middle row: filled in the team's bar colour from the left.
      const int32_t left = BarLeft(p, u), top = BarTop(p, u);
      const int32_t row = top + Style::BAR_HEIGHT / 2;
      // The whole bar with 3 pixels to spare at each end must be on the picture, both for reading
      // the pixels and for the counts to be complete.
      if (left - 3 < 0 || left + Style::BAR_WIDTH + 3 >= W || row < Style::STATUS_HEIGHT || row >= H) continue;
      bool clear = true;
      // Every pixel of the row must be free, as one neighbour over the bar would change the
      // counts. The loop stops at the first covered pixel.
      for (int32_t x = left - 3; x <= left + Style::BAR_WIDTH + 3 && clear; ++x) clear = Free(others, float(x), float(row));
      // The maximum is the divisor below, so a unit with none is skipped.
      if (!clear || u.MaxHealth <= 0) continue;
      int32_t filled = 0, back = 0;
      // Starts and ends 3 pixels outside the bar, so a bar drawn too wide is counted in full and
      // fails instead of being cut to the right length.
      for (int32_t x = left - 3; x <= left + Style::BAR_WIDTH + 3; ++x) {
        const uint32_t px = image.At(x, row);
        if (px == Packed(Style::TEAM_BAR[u.Team])) ++filled;
        if (px == Packed(Style::BAR_BACK)) ++back;
      }
      // A unit with 50 of 200 health should fill a quarter of BAR_WIDTH, and the other three
      // quarters should show BAR_BACK. One pixel either way is allowed for rounding.
      const double expected = double(u.Health) / double(u.MaxHealth) * Style::BAR_WIDTH;
      EXPECT_LE(std::fabs(double(filled) - expected), 1.0)
          << "frame " << seen.Number << " unit " << i << ": " << u.Health << " of " << u.MaxHealth;
      EXPECT_LE(std::fabs(double(back) - (Style::BAR_WIDTH - expected)), 1.0) << "frame " << seen.Number;
      // Full and empty bars say little about the proportion, so only partly filled ones count
      // towards barFrames.
      if (u.Health < u.MaxHealth && u.Health > 0) barSeen = true;
    }
    if (barSeen) barFrames.push_back(seen.Number);
    // Empty parts of the level: nothing of the battle near, background.
    std::vector<Box> everything = OthersOf(p, seen, seen.Units.size());
    everything.insert(everything.end(), level.begin(), level.end());
    // Samples a coarse grid below the status strip: ten columns at x = 10, 150 and so on up to
    // 1270, and a row every 90 pixels.
    for (int y = Style::STATUS_HEIGHT + 10; y < H; y += 90) {
      for (int x = 10; x < W; x += 140) {
        if (seen.Shapes > 0 || !Free(everything, float(x), float(y))) continue;
        EXPECT_EQ(image.At(x, y), Packed(Style::BACKGROUND)) << "frame " << seen.Number << " at " << x << ", " << y;
        ++empty;
      }
    }
  }
  // Every check above is conditional, so these totals make sure that enough of them ran. Without
  // them a battle whose samples were all covered would pass unseen.
  EXPECT_GT(bodies, 20);
  EXPECT_GT(beyond, 20);
  EXPECT_GT(empty, 100);
  EXPECT_GT(status, 10);
  // Damaged units' bars at two moments or more.
  EXPECT_GE(barFrames.size(), 2u);
}

TEST_F(BattleFrames, TheSameSeedGivesTheSameFilesAndEveryFifthFrameOfEveryTick) {
  const std::string first = mFolder.MakeFolder("first");
  const std::string second = mFolder.MakeFolder("second");
  const std::string fifth = mFolder.MakeFolder("fifth");
  const Recording a = RecordPngs(mContent, first, 320, 180, 1, 6000);
  const Recording b = RecordPngs(mContent, second, 320, 180, 1, 6000);
  const Recording c = RecordPngs(mContent, fifth, 320, 180, 5, 6000);
  // 6000 ms give 120 frames at one per tick, so a tick is 50 ms. Every fifth tick then gives 120 /
  // 5 = 24.
  ASSERT_EQ(a.Frames.size(), 120u);
  ASSERT_EQ(b.Frames.size(), 120u);
  ASSERT_EQ(c.Frames.size(), 24u);
  for (int64_t k = 1; k <= 120; ++k) {
    const std::vector<uint8_t> bytes = Testing::TempFolder::Read(FramePath(first, k));
    // Guards the comparisons below, since two empty buffers would compare equal.
    ASSERT_FALSE(bytes.empty()) << k;
    EXPECT_EQ(bytes, Testing::TempFolder::Read(FramePath(second, k))) << "frame " << k;
    if (k % 5 == 0) {
      // Tick k is file k / 5 in the sparse run: tick 10 is its frame 2 and tick 120 its frame 24.
      EXPECT_EQ(bytes, Testing::TempFolder::Read(FramePath(fifth, k / 5))) << "frame " << k;
    }
  }
  // Frame 25 would belong to tick 125, past the 120 that were played.
  EXPECT_FALSE(std::filesystem::exists(FramePath(fifth, 25)));
  // Frames change as the battle goes.
  EXPECT_NE(Testing::TempFolder::Read(FramePath(first, 1)), Testing::TempFolder::Read(FramePath(first, 120)));
}

TEST_F(BattleFrames, DrawingLeavesTheBattleAndItsDigestAsTheyAre) {
  // This host gets its options with no view attached, so its outcome is the measure for the drawn
  // run. Seed and time limit must be the same in both.
  Trusted::AsyncPveBattleHost plain(mContent.Start(), Options(600000));
  const Trusted::PveBattleOutcome headless = plain.Run();
  ASSERT_NE(headless.Result, nullptr) << headless.Failure;
  ASSERT_TRUE(headless.Finished);
  const std::string folder = mFolder.MakeFolder("digest");
  const Recording drawn = RecordPngs(mContent, folder, 320, 180, 10, 600000);
  ASSERT_NE(drawn.Outcome.Result, nullptr) << drawn.Outcome.Failure;
  EXPECT_EQ(drawn.Outcome.Digest, headless.Digest);
  EXPECT_EQ(drawn.Outcome.Ticks, headless.Ticks);
  EXPECT_EQ(drawn.Outcome.Stars, headless.Stars);
  // Whole-number division: ticks after the last full ten give no frame, so 1234 ticks would make
  // 123 files.
  EXPECT_EQ(int64_t(drawn.Frames.size()), headless.Ticks / 10);
}

TEST_F(BattleFrames, TheHeadlessRecorderGetsTheListsTheSdlBackendDraws) {
  const std::string folder = mFolder.MakeFolder("lists");
  // 8000 ms are 160 ticks at 50 ms, and one frame in 7 makes 22, with 6 ticks left over.
  const Recording drawn = RecordPngs(mContent, folder, 640, 360, 7, 8000);
  ASSERT_FALSE(drawn.Lists.empty());

  // Size, font, seed, time limit and frame step repeat those of the recorded run. A difference in
  // any of them could change the lists and make the digests incomparable.
  Platform::Render::HeadlessRenderer headless(640, 360);
  const Trusted::PveBattleStart start = mContent.Start();
  BattleView view(App::View::ViewScene{start.Map, start.Descriptions, "sample", {}});
  std::string error;
  view.SetFonts(App::View::BattlePicture::LoadFonts(headless, Platform::Sdl::DEFAULT_FONT_PATH, error));
  Trusted::PveHostOptions options = Options(8000);
  view.Attach(options);
  Trusted::AsyncPveBattleHost host(start, std::move(options));
  // No sink, so nothing is written to disk; the headless renderer keeps its frames in memory for
  // the checks below.
  FrameRecorder recorder(view, headless, 7, nullptr);
  Trusted::PveBattleOutcome outcome;
  ASSERT_TRUE(recorder.Run(host, outcome, error)) << error;
  // Fatal, because the loop uses one index for both lists.
  ASSERT_EQ(headless.Frames().size(), drawn.Lists.size());
  for (size_t i = 0; i < drawn.Lists.size(); ++i) {
    EXPECT_EQ(headless.Frames()[i].List.Digest(), drawn.Lists[i]) << "frame " << i + 1;
    EXPECT_EQ(headless.Frames()[i].Background, Style::BACKGROUND);
  }
  // Names and the status line are in the lists as text runs.
  int texts = 0;
  // More than one text run is asked for in the last frame, so the status line alone is not enough.
  for (const auto& c : headless.Frames().back().List.Commands()) texts += c.Kind == Render::CommandKind::Text ? 1 : 0;
  EXPECT_GT(texts, 1);
}

TEST_F(BattleFrames, AreaShapesOfTheLogicLieTranslucentOnTheLevelAndFadeWhenFinished) {
  constexpr int32_t W = 640, H = 360;
  std::string error;
  auto renderer = Platform::Sdl::SdlRenderer::CreateOffscreen(W, H, error);
  ASSERT_NE(renderer, nullptr) << error;
  const Trusted::PveBattleStart start = mContent.Start();
  BattleView view(App::View::ViewScene{start.Map, start.Descriptions, "sample", {}});
  Trusted::PveHostOptions options = Options(60000);
  view.Attach(options);
  // Taken after Attach and before the options are moved away. Through it the test adds and removes
  // shapes as the battle's logic would.
  Shared::Battle::ILogicInfoPresenter& presenter = options.LogicInfo->Presenter();
  Trusted::AsyncPveBattleHost host(start, std::move(options));
  // The host is stepped by hand instead of by a FrameRecorder, so that shapes can be added between
  // ticks. Begin, Resize and the first AfterTick are therefore done here too, and End closes the
  // battle at the bottom.
  ASSERT_TRUE(host.Begin(error)) << error;
  view.Resize(W, H);
  view.AfterTick(host, false);
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(host.Tick());
    view.AfterTick(host, true);
  }
  FrameSeen seen = See(20, host, view);
  ASSERT_TRUE(seen.Followed);
  const Projection p(W, H, seen.Hero);
  // Shapes of every kind up in the air above the hero, where nothing else is.
  const Geom2d::Vector at = seen.Hero + Geom2d::Vector(-4.0f, 3.5f);
  Shared::Battle::CircleLogicGeometry circle;
  // Each shape has its own id, which later picks out the one to remove and also goes with the
  // colour expected of it.
  circle.SetId(Shared::Battle::LogicInfoId(1));
  circle.SetCircle(Geom2d::Circle(at, 1.2f));
  Shared::Battle::RectLogicGeometry rect;
  rect.SetId(Shared::Battle::LogicInfoId(2));
  const Geom2d::Vector r0 = at + Geom2d::Vector(3.0f, -1.0f);
  rect.SetQuad(Geom2d::Quad(r0, r0 + Geom2d::Vector(2, 0), r0 + Geom2d::Vector(2, 2), r0 + Geom2d::Vector(0, 2)));
  Shared::Battle::CircleSectorLogicGeometry sector;
  sector.SetId(Shared::Battle::LogicInfoId(3));
  sector.SetSector(Geom2d::CircleSector(at + Geom2d::Vector(7, 0), 1.5f, Geom2d::Vector(1, 0), 1.5f));
  Shared::Battle::TorusLogicGeometry torus;
  torus.SetId(Shared::Battle::LogicInfoId(4));
  torus.SetOuterCircle(Geom2d::Circle(at + Geom2d::Vector(10, 0), 1.2f));
  torus.SetInnerRadius(0.6f);
  Shared::Battle::HollowRectLogicGeometry hollow;
  hollow.SetId(Shared::Battle::LogicInfoId(5));
  // Lies on the same square as the rectangle, but its hole runs from 0.5 to 1.5 on both axes. The
  // middle at (1, 1) is inside the hole and keeps the rectangle's colour alone.
  hollow.SetOuterQuad(rect.Quad());
  hollow.SetInnerQuad(Geom2d::Quad(r0 + Geom2d::Vector(0.5f, 0.5f), r0 + Geom2d::Vector(1.5f, 0.5f),
                                   r0 + Geom2d::Vector(1.5f, 1.5f), r0 + Geom2d::Vector(0.5f, 1.5f)));
  Shared::Battle::TorusSectorLogicGeometry ringPart;
  ringPart.SetId(Shared::Battle::LogicInfoId(6));
  ringPart.SetOuterSector(Geom2d::CircleSector(at + Geom2d::Vector(13, 0), 1.5f, Geom2d::Vector(0, 1), 2.0f));
  ringPart.SetInnerRadius(0.5f);
  for (const Shared::Battle::ILogicInfo* shape :
       std::initializer_list<const Shared::Battle::ILogicInfo*>{&circle, &rect, &sector, &torus, &hollow, &ringPart}) {
    presenter.AddLogicVisualizer(*shape);
  }
  // Exactly six also shows that the battle had no shapes of its own at this moment, so the later
  // count can be exact too.
  ASSERT_EQ(view.Shapes().Shapes().size(), 6u);

  // The circle's middle: its colour at AREA_FILL_ALPHA over the background.
  const int x = int(p.X(at.x)), y = int(p.Y(at.y));
  std::vector<Box> around = OthersOf(p, seen, seen.Units.size());
  const std::vector<Box> level = LevelBoxes(p, *start.Map);
  around.insert(around.end(), level.begin(), level.end());
  ASSERT_TRUE(Free(around, float(x), float(y))) << "something of the battle stands where the shapes are";
  renderer->Render(view.Build(host, {}), Style::BACKGROUND);
  const auto channel = [&](int px, int py, int shift) {
    // Reads the renderer's memory directly: rows are Pitch bytes apart and a pixel takes 4 bytes.
    // `shift` is a byte offset, with 0 for red, 1 for green and 2 for blue.
    const uint8_t* pixel = renderer->Pixels() + size_t(py) * size_t(renderer->Pitch()) + size_t(px) * 4;
    return int(pixel[shift]);
  };
  const Render::Color area = Style::AREAS[1];
  const int a = Style::AREA_FILL_ALPHA;
  // Ordinary alpha blending: a channel of 200 over 20 at alpha 51 gives (200 * 51 + 20 * 204) /
  // 255 = 56. The tolerance of 2 takes up differences in rounding.
  EXPECT_NEAR(channel(x, y, 0), (area.r * a + Style::BACKGROUND.r * (255 - a)) / 255, 2);
  EXPECT_NEAR(channel(x, y, 1), (area.g * a + Style::BACKGROUND.g * (255 - a)) / 255, 2);
  EXPECT_NEAR(channel(x, y, 2), (area.b * a + Style::BACKGROUND.b * (255 - a)) / 255, 2);
  // The rectangle's middle in its own colour.
  const int rx = int(p.X(r0.x + 1.0f)), ry = int(p.Y(r0.y + 1.0f));
  const Render::Color second = Style::AREAS[2];
  EXPECT_NEAR(channel(rx, ry, 0), (second.r * a + Style::BACKGROUND.r * (255 - a)) / 255, 2);

  // Finished, it fades and after LINGER_TICKS ticks it is gone.
  presenter.RemoveLogicVisualizer(Shared::Battle::LogicInfoId(1));
  for (int i = 0; i < App::View::LogicShapes::LINGER_TICKS; ++i) {
    ASSERT_TRUE(host.Tick());
    view.AfterTick(host, true);
  }
  // Only the removed circle has gone; the other five were never ended and must outlast the wait.
  EXPECT_EQ(view.Shapes().Shapes().size(), 5u);
  // The hero may have moved during these ticks, so the world is read again and the old spot
  // projected anew. The frame number passed here is only stored.
  seen = See(40, host, view);
  const Projection later(W, H, seen.Hero);
  const int lx = int(later.X(at.x)), ly = int(later.Y(at.y));
  std::vector<Box> now = OthersOf(later, seen, seen.Units.size());
  const std::vector<Box> levelNow = LevelBoxes(later, *start.Map);
  now.insert(now.end(), levelNow.begin(), levelNow.end());
  renderer->Render(view.Build(host, {}), Style::BACKGROUND);
  // The battle may have moved something over the spot by now, so this check is conditional where
  // the earlier one insisted. The colour must match exactly, as nothing is blended there any more.
  if (Free(now, float(lx), float(ly))) {
    EXPECT_EQ(channel(lx, ly, 0), Style::BACKGROUND.r);
    EXPECT_EQ(channel(lx, ly, 2), Style::BACKGROUND.b);
  }
  host.End();
}

TEST_F(BattleFrames, WithoutTheFontShapesAreStillDrawnAndTextIsLeftOut) {
  const std::string folder = mFolder.MakeFolder("nofont");
  std::string error;
  // A tiny renderer is enough, as it serves only to ask for fonts.
  auto probe = Platform::Sdl::SdlRenderer::CreateOffscreen(8, 8, error);
  ASSERT_NE(probe, nullptr);
  // A font that cannot be opened is reported through NO_FONT handles and an error text naming the
  // path, so the caller can go on without text.
  const App::View::PictureFonts none = App::View::BattlePicture::LoadFonts(*probe, "/nonexistent/font.ttf", error);
  EXPECT_EQ(none.Names, Render::NO_FONT);
  EXPECT_EQ(none.Status, Render::NO_FONT);
  EXPECT_NE(error.find("/nonexistent/font.ttf"), std::string::npos);

  const Recording drawn = RecordPngs(mContent, folder, 640, 360, 50, 5000, "/nonexistent/font.ttf");
  // 5000 ms are 100 ticks, which at one frame in 50 makes two.
  ASSERT_EQ(drawn.Frames.size(), 2u);
  const Testing::PngImage image = Testing::ReadPng(Testing::TempFolder::Read(FramePath(folder, 2)));
  ASSERT_TRUE(image.Ok);
  int glyphs = 0, bodies = 0;
  for (int y = 0; y < image.Height; ++y) {
    for (int x = 0; x < image.Width; ++x) {
      const uint32_t px = image.At(x, y);
      // Bright pixels are counted only within the status strip, where bodies and bars do not
      // matter. The count must come to exactly 0.
      if (y < Style::STATUS_HEIGHT && (px >> 24) >= 200 && (px >> 16 & 0xff) >= 200) ++glyphs;
      // Counted over the whole picture and for both teams, without a projection: it is enough that
      // bodies are drawn at all.
      if (px == Packed(Style::TEAM_BODY[0]) || px == Packed(Style::TEAM_BODY[1])) ++bodies;
    }
  }
  EXPECT_EQ(glyphs, 0);
  EXPECT_GT(bodies, 100);
}

}  // namespace
