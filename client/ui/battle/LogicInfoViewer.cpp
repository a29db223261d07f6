/*
 * Shows the battle logic's geometry as pooled scene objects. A new record picks a prefab by its
 * type, and the retained shape copies the geometry and derives rounded measures from it; later
 * updates find the shape by id and go through the same UpdateLogic. Removal only marks a shape: it
 * lingers in Coma until FixedUpdate sees its deadline pass, and Update then forgets it and returns
 * it to the pool. The id map and the list refer to the same shapes, so both have to change
 * together.
 */
#include "client/ui/battle/LogicInfoViewer.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/engine/Curves.h"

namespace Client::Battle::View {

namespace {
using Geom2d::Vector;
using Platform::Engine::Vector3;
namespace B = Shared::Battle;

// A colour drawn from the whole hue, saturation and value range by the UI's
// own generator (never the battle's), at the quarter alpha of the shapes.
Platform::Render::Color RandomShapeColor() {
  const float h = Platform::Engine::Random::value() * 6.0f;
  const float s = Platform::Engine::Random::value();
  const float v = Platform::Engine::Random::value();
  // The hue can reach exactly 6 if the generator returns 1, and the cap then keeps it in the last
  // sector.
  const int sector = std::min(5, static_cast<int>(h));
  // Position within the sector, which blends the changing channel. Hue 1.5 with full saturation
  // and value gives sector 1, f 0.5 and q 0.5, so the colour is (128, 255, 0).
  const float f = h - static_cast<float>(sector);
  const float p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
  float r = v, g = t, b = p;
  switch (sector) {
    case 0: r = v; g = t; b = p; break;
    case 1: r = q; g = v; b = p; break;
    case 2: r = p; g = v; b = t; break;
    case 3: r = p; g = q; b = v; break;
    case 4: r = t; g = p; b = v; break;
    default: r = v; g = p; b = q; break;
  }
  auto byte = [](float c) { return static_cast<uint8_t>(std::lround(std::clamp(c, 0.0f, 1.0f) * 255.0f)); };
  return Platform::Render::Color::Rgba(byte(r), byte(g), byte(b), 64);
}

float LogicAngle(Vector v) { return v.ToDegreesAngle(); }
Vector3 ScenePoint(Vector p) { return Vector3(p.x, p.y, 0.0f); }
double RealNow() { return Platform::Loop::Loop().RealtimeSinceStartup(); }

struct RectMeasures {
  float width, height, dX, dY, rotation;
};
// Width is the length of the side P0 to P1 and height that of P1 to P2, so the result depends on
// the order of the corners. The centre offset is expressed along the quad's own sides.
RectMeasures MeasureQuad(const Geom2d::Quad& q, Vector center, Vector direction) {
  RectMeasures m{};
  const Vector side = q.P1() - q.P0();
  m.width = side.Magnitude();
  m.height = (q.P2() - q.P1()).Magnitude();
  const Vector mid = (q.P0() + q.P1() + q.P2() + q.P3()) * 0.25f;
  const Vector offset = mid - center;
  const float a = LogicAngle(side);
  // The side's angle relative to the facing, plus half a turn: a side at 90 with a direction at 30
  // gives 240. fmod keeps the sign, so a difference below -180 stays negative.
  m.rotation = std::fmod(a - LogicAngle(direction) + 180.0f, 360.0f);
  // Turning by 180 - a brings the side onto the negative x axis, so dX runs along the width and dY
  // along the height, whatever way the quad is turned.
  const Vector d = offset.RotateDegrees(180.0f - a);
  m.dX = d.x;
  m.dY = d.y;
  return m;
}
}  // namespace

// Rounds to three decimals, 1.23456 to 1.235, working in double so that the scaling adds no float
// error of its own.
float CropParam(float value) {
  // Halves away from zero: adding 0.5 before truncating toward zero would
  // show -2 as -1.999.
  return static_cast<float>(std::round(static_cast<double>(value) * 1000.0) / 1000.0);
}

// Adds a single turn: -90 becomes 270, but -400 becomes -40, and 360 or more is left as it is.
float CropAngle(float degrees) { return degrees < 0.0f ? degrees + 360.0f : degrees; }

// --- Behaviours -------------------------------------------------------------------

void LogicInfoMonoBehavior::OnRetain() {
  mEnabled = true;
  node().SetActive(true);
}

void LogicInfoMonoBehavior::OnRelease() {
  // The reverse of OnRetain, plus leaving the scene, so a shape waiting in the pool is neither
  // active nor attached to an owner's node.
  State = LifeState::Dead;
  mEnabled = false;
  node().SetActive(false);
  TakeOutOfScene();
}

void LogicInfoMonoBehavior::ReadyToDie() {
  // A plain shape may be destroyed at once; the geometry version puts a waiting time in between.
  if (State == LifeState::Alive) State = LifeState::ReadyToDie;
}

void LogicInfoMonoBehavior::InitBase(const B::ILogicInfo& info) {
  Id = info.Id();
  OwnerId = info.OwnerId();
  InfoType = info.InfoType();
  Name = info.Name();
  // A reused shape still carries Dead from its last release, so the state is set anew here along
  // with the identity and colour.
  State = LifeState::Alive;
  color = RandomShapeColor();
}

void LogicGeometryMonoBehavior::ReadyToDie() {
  // Only a living shape enters Coma, so a repeated removal does not push the deadline back.
  if (State != LifeState::Alive) return;
  State = LifeState::Coma;
  // The deadline is in real time since startup: removed at 12 s with a timeout of 2, the shape is
  // ready at 14 s.
  mDeathTime = static_cast<float>(RealNow()) + mComaTimeout;
}

void LogicGeometryMonoBehavior::FixedUpdate() {
  // The shape changes state at the first fixed step at or after the deadline, not at the exact
  // moment.
  if (State == LifeState::Coma && RealNow() >= static_cast<double>(mDeathTime)) State = LifeState::ReadyToDie;
}

void LogicGeometryMonoBehavior::OnDrawGizmosBase(Platform::Scene::SceneGizmos& gizmos) const {
  if (!enabled()) return;
  gizmos.color = Platform::Render::Color::Rgb(255, 235, 4);
  gizmos.DrawSphere(Vector3(Center.x, Center.y, 0.0f), 0.1f);
}

void LogicGeometryMonoBehavior::UpdateBaseGeometry(const B::ILogicGeometryUpdate& update) {
  Center = update.Center();
  Direction = update.Direction();
  const Vector3 at(Center.x, Center.y, 0.0f);
  node().SetPosition(at);
  // The node looks at a point one Direction away from its own position, so its rotation follows
  // the facing. Shapes lie in the plane z = 0.
  node().LookAt(Vector3(at.x + Direction.x, at.y + Direction.y, 0.0f));
}

bool RectLogicMonoBehavior::Init(const B::ILogicInfo& info) {
  // The creation record must also implement the update interface of its shape, so the first
  // geometry takes the same path as later ones. A mismatch returns false before any field is
  // touched.
  const auto* rect = dynamic_cast<const B::IRectLogicGeometryUpdate*>(&info);
  if (rect == nullptr) return false;
  InitBase(info);
  return UpdateLogic(*rect);
}

bool RectLogicMonoBehavior::UpdateLogic(const B::ILogicInfoUpdate& update) {
  const auto* u = dynamic_cast<const B::IRectLogicGeometryUpdate*>(&update);
  if (u == nullptr) return false;
  // Comes before the measuring, which reads the Center and Direction stored here; in the other
  // order the offsets would belong to the previous update.
  UpdateBaseGeometry(*u);
  Quad = u->Quad();
  const RectMeasures m = MeasureQuad(Quad, Center, Direction);
  // The drawn points keep the exact corners; rounding applies just to the displayed numbers below.
  mPoints[0] = ScenePoint(Quad.P0());
  mPoints[1] = ScenePoint(Quad.P1());
  mPoints[2] = ScenePoint(Quad.P2());
  mPoints[3] = ScenePoint(Quad.P3());
  Width = CropParam(m.width);
  Height = CropParam(m.height);
  dX = CropParam(m.dX);
  dY = CropParam(m.dY);
  Rotation = CropParam(m.rotation);
  return true;
}

bool HollowRectLogicMonoBehavior::Init(const B::ILogicInfo& info) {
  const auto* rect = dynamic_cast<const B::IHollowRectLogicGeometryUpdate*>(&info);
  if (rect == nullptr) return false;
  InitBase(info);
  colorInner = RandomShapeColor();
  return UpdateLogic(*rect);
}

bool HollowRectLogicMonoBehavior::UpdateLogic(const B::ILogicInfoUpdate& update) {
  const auto* u = dynamic_cast<const B::IHollowRectLogicGeometryUpdate*>(&update);
  if (u == nullptr) return false;
  UpdateBaseGeometry(*u);
  OuterQuad = u->OuterQuad();
  InnerQuad = u->InnerQuad();
  const RectMeasures outer = MeasureQuad(OuterQuad, Center, Direction);
  const RectMeasures inner = MeasureQuad(InnerQuad, Center, Direction);
  // Pairs each quad with its point array so one loop fills both; the two lists must keep the same
  // order.
  const Geom2d::Quad* quads[2] = {&OuterQuad, &InnerQuad};
  Vector3* points[2] = {mOuterPoints, mInnerPoints};
  for (int i = 0; i < 2; ++i) {
    points[i][0] = ScenePoint(quads[i]->P0());
    points[i][1] = ScenePoint(quads[i]->P1());
    points[i][2] = ScenePoint(quads[i]->P2());
    points[i][3] = ScenePoint(quads[i]->P3());
  }
  WidthOuter = CropParam(outer.width);
  HeightOuter = CropParam(outer.height);
  WidthInner = CropParam(inner.width);
  HeightInner = CropParam(inner.height);
  // Offset and rotation come from the outer quad alone; the inner one contributes its width and
  // height.
  dX = CropParam(outer.dX);
  dY = CropParam(outer.dY);
  Rotation = CropParam(outer.rotation);
  return true;
}

bool CircleLogicMonoBehavior::Init(const B::ILogicInfo& info) {
  const auto* c = dynamic_cast<const B::ICircleLogicGeometryUpdate*>(&info);
  if (c == nullptr) return false;
  InitBase(info);
  return UpdateLogic(*c);
}

bool CircleLogicMonoBehavior::UpdateLogic(const B::ILogicInfoUpdate& update) {
  const auto* u = dynamic_cast<const B::ICircleLogicGeometryUpdate*>(&update);
  if (u == nullptr) return false;
  UpdateBaseGeometry(*u);
  Circle = u->Circle();
  // The offset is turned into the frame of the facing, so dX means ahead and dY sideways. With a
  // direction at 90 degrees, a circle 2 above the centre gives dX 2 and dY 0.
  const Vector d = (Circle.Position() - Center).RotateDegrees(-CropAngle(LogicAngle(Direction)));
  Radius = CropParam(Circle.r);
  dX = CropParam(d.x);
  dY = CropParam(d.y);
  return true;
}

bool TorusLogicMonoBehavior::Init(const B::ILogicInfo& info) {
  const auto* t = dynamic_cast<const B::ITorusLogicGeometryUpdate*>(&info);
  if (t == nullptr) return false;
  InitBase(info);
  colorInner = RandomShapeColor();
  return UpdateLogic(*t);
}

bool TorusLogicMonoBehavior::UpdateLogic(const B::ILogicInfoUpdate& update) {
  const auto* u = dynamic_cast<const B::ITorusLogicGeometryUpdate*>(&update);
  if (u == nullptr) return false;
  UpdateBaseGeometry(*u);
  OuterCircle = u->OuterCircle();
  InnerRadius = u->InnerRadius();
  // Position and offset are those of the outer circle; the inner one is just a radius around the
  // same point.
  const Vector d = (OuterCircle.Position() - Center).RotateDegrees(-CropAngle(LogicAngle(Direction)));
  RadiusMax = CropParam(OuterCircle.r);
  RadiusMin = CropParam(InnerRadius);
  dX = CropParam(d.x);
  dY = CropParam(d.y);
  return true;
}

namespace {
struct SectorMeasures {
  float rotation, dX, dY;
};
// Unlike the circles, the offset is turned by the sector's own angle and not by the facing; the
// angle between the two is returned as the rotation.
SectorMeasures MeasureSector(const Geom2d::CircleSector& s, Vector center, Vector direction) {
  const float e = CropAngle(LogicAngle(s.Direction()));
  // Adding a turn before subtracting keeps the value from going negative: a sector at 30 with a
  // direction at 90 gives 300, and equal angles give 360, which fmod brings to 0.
  const float rotation = CropAngle(std::fmod(e + 360.0f - CropAngle(LogicAngle(direction)), 360.0f));
  const Vector d = (s.Position() - center).RotateDegrees(-e);
  return SectorMeasures{rotation, d.x, d.y};
}
}  // namespace

bool CircleSectorLogicMonoBehavior::Init(const B::ILogicInfo& info) {
  const auto* s = dynamic_cast<const B::ICircleSectorLogicGeometryUpdate*>(&info);
  if (s == nullptr) return false;
  InitBase(info);
  return UpdateLogic(*s);
}

bool CircleSectorLogicMonoBehavior::UpdateLogic(const B::ILogicInfoUpdate& update) {
  const auto* u = dynamic_cast<const B::ICircleSectorLogicGeometryUpdate*>(&update);
  if (u == nullptr) return false;
  UpdateBaseGeometry(*u);
  Sector = u->Sector();
  const SectorMeasures m = MeasureSector(Sector, Center, Direction);
  Radius = CropParam(Sector.Radius());
  Angle = CropParam(Sector.AngleDegrees());
  dX = CropParam(m.dX);
  dY = CropParam(m.dY);
  Rotation = CropParam(m.rotation);
  return true;
}

bool TorusSectorLogicMonoBehavior::Init(const B::ILogicInfo& info) {
  const auto* s = dynamic_cast<const B::ITorusSectorLogicGeometryUpdate*>(&info);
  if (s == nullptr) return false;
  InitBase(info);
  colorInner = RandomShapeColor();
  return UpdateLogic(*s);
}

bool TorusSectorLogicMonoBehavior::UpdateLogic(const B::ILogicInfoUpdate& update) {
  const auto* u = dynamic_cast<const B::ITorusSectorLogicGeometryUpdate*>(&update);
  if (u == nullptr) return false;
  UpdateBaseGeometry(*u);
  OuterSector = u->OuterSector();
  InnerRadius = u->InnerRadius();
  // The outer sector supplies angle, offset and rotation; the inner edge differs by its radius
  // alone.
  const SectorMeasures m = MeasureSector(OuterSector, Center, Direction);
  RadiusMax = CropParam(OuterSector.Radius());
  RadiusMin = CropParam(InnerRadius);
  Angle = CropParam(OuterSector.AngleDegrees());
  dX = CropParam(m.dX);
  dY = CropParam(m.dY);
  Rotation = CropParam(m.rotation);
  return true;
}

// --- Viewer ------------------------------------------------------------------------

class LogicInfoViewer::FixedStep final : public Platform::Loop::Behaviour {
 public:
  // Passes the loop's fixed step on to the viewer, which owns this object, so the plain pointer
  // does not outlive its target.
  explicit FixedStep(LogicInfoViewer& viewer) : Behaviour("LogicInfoViewer"), mViewer(&viewer) {}
  void FixedUpdate() override { mViewer->FixedUpdate(); }

 private:
  LogicInfoViewer* mViewer;
};

std::string_view LogicInfoViewer::PrefabOf(LogicInfoType type) {
  switch (type) {
    case LogicInfoType::RectGeometry: return RECT_GEOM_LOGIC_PREFAB;
    case LogicInfoType::HollowRectGeometry: return HOLLOW_RECT_GEOM_LOGIC_PREFAB;
    case LogicInfoType::CircleGeometry: return CIRCLE_GEOM_LOGIC_PREFAB;
    case LogicInfoType::TorusGeometry: return TORUS_GEOM_LOGIC_PREFAB;
    case LogicInfoType::CircleSectorGeometry: return CIRCLE_SECTOR_GEOM_LOGIC_PREFAB;
    case LogicInfoType::TorusSectorGeometry: return TORUS_SECTOR_GEOM_LOGIC_PREFAB;
    // A type without geometry yields an empty name, which CreateLogicBehaviour takes as nothing to
    // show.
    default: return {};
  }
}

LogicInfoViewer::LogicInfoViewer(Platform::Scene::SceneNode& sceneRoot, Client::UI::MacroPool& pool)
    : mParentTransform(&sceneRoot.AddChild("Logic")),
      mPool(&pool),
      mFixedStep(std::make_unique<FixedStep>(*this)) {}

LogicInfoViewer::~LogicInfoViewer() = default;

LogicInfoMonoBehavior* LogicInfoViewer::Find(LogicInfoId id) {
  auto it = mLogicDict.find(id);
  return it != mLogicDict.end() ? it->second : nullptr;
}

void LogicInfoViewer::AddLogicVisualizer(const B::ILogicInfo& logic) { CreateLogicBehaviour(logic); }

void LogicInfoViewer::UpdateLogicVisualizer(const B::ILogicInfoUpdate& update) { UpdateLogicBehaviour(update); }

void LogicInfoViewer::RemoveLogicVisualizer(LogicInfoId id) {
  // The shape stays in the map and the list until Update releases it, so updates that arrive
  // during its Coma still move it. An unknown id is ignored.
  if (LogicInfoMonoBehavior* shape = Find(id)) shape->ReadyToDie();
}

void LogicInfoViewer::CreateLogicBehaviour(const B::ILogicInfo& info) {
  const std::string_view prefab = PrefabOf(info.InfoType());
  if (prefab.empty()) return;
  const int32_t poolId = mPool->GetPoolId(std::string(prefab));
  auto* shape = mPool->Retain<LogicGeometryMonoBehavior>(poolId);
  if (shape == nullptr) return;
  // A template whose component draws another shape, or a record that is not
  // the geometry its type names, shows nothing.
  if (shape->InfoType != info.InfoType() || !shape->Init(info)) {
    // Nothing has been entered in the map or the list yet, so handing the shape back is enough.
    mPool->Release(shape);
    return;
  }
  std::string name = shape->Name;
  name += " (";
  name += std::to_string(shape->Id.SerializeTo());
  name += ')';
  shape->node().SetName(std::move(name));
  // The owner is looked up once, at creation: if it is not shown yet, the shape goes under the
  // common node and is not moved when the owner appears later.
  LogicInfoMonoBehavior* owner = info.OwnerId() != LogicInfoId::Invalid ? Find(info.OwnerId()) : nullptr;
  shape->PlaceUnder(owner != nullptr ? owner->node() : *mParentTransform, true);
  mLogicDict[shape->Id] = shape;
  mLogicList.push_back(shape);
}

void LogicInfoViewer::UpdateLogicBehaviour(const B::ILogicInfoUpdate& update) {
  LogicInfoMonoBehavior* shape = Find(update.Id());
  // The type is checked as well as the id, so a record of another shape cannot reach this one.
  if (shape == nullptr || shape->InfoType != update.InfoType()) return;
  if (auto* geometry = dynamic_cast<LogicGeometryMonoBehavior*>(shape)) geometry->UpdateLogic(update);
}

void LogicInfoViewer::DisconnectFromBattle() {
  mLogicDict.clear();
  mLogicList.clear();
}

void LogicInfoViewer::FixedUpdate() {
  // Shapes only change state here; taking them out of the list is left to Update, so the loop is
  // not disturbed.
  for (LogicInfoMonoBehavior* shape : mLogicList) shape->FixedUpdate();
}

void LogicInfoViewer::Update() {
  for (size_t i = 0; i < mLogicList.size();) {
    LogicInfoMonoBehavior* shape = mLogicList[i];
    if (!shape->IsNeedToDestroy()) {
      ++i;
      continue;
    }
    // The id is needed to clear the map entry, so this precedes the release, after which the shape
    // may be reused under another id.
    mLogicDict.erase(shape->Id);
    // The next shape slides into slot i, so the index is not advanced: after removing slot 1 of
    // three, the former slot 2 is tested next.
    mLogicList.erase(mLogicList.begin() + static_cast<std::ptrdiff_t>(i));
    mPool->Release(shape);
  }
}

}  // namespace Client::Battle::View
