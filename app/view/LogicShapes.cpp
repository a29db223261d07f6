/*
 * Copies each pushed shape into a flat list keyed by id, so that drawing never touches the world's
 * own records. A shape lives with Linger at -1, gets a countdown when it is removed, and OnTick
 * erases it when that reaches zero.
 */
#include "app/view/LogicShapes.h"

#include <algorithm>

namespace App::View {

using namespace Shared::Battle;

// The type picks which interface to ask for and the cast confirms it. When it returns false the
// shape is untouched, and on success only the fields of that type are written; a torus is its
// outer circle or sector plus an inner radius.
bool LogicShapes::Read(const ILogicInfoUpdate& update, Shape& shape) {
  switch (update.InfoType()) {
    case LogicInfoType::RectGeometry:
      if (const auto* rect = dynamic_cast<const IRectLogicGeometryUpdate*>(&update)) {
        shape.Outer = rect->Quad();
        return true;
      }
      return false;
    case LogicInfoType::HollowRectGeometry:
      if (const auto* hollow = dynamic_cast<const IHollowRectLogicGeometryUpdate*>(&update)) {
        shape.Outer = hollow->OuterQuad();
        shape.Inner = hollow->InnerQuad();
        return true;
      }
      return false;
    case LogicInfoType::CircleGeometry:
      if (const auto* circle = dynamic_cast<const ICircleLogicGeometryUpdate*>(&update)) {
        shape.Circle = circle->Circle();
        return true;
      }
      return false;
    case LogicInfoType::TorusGeometry:
      if (const auto* torus = dynamic_cast<const ITorusLogicGeometryUpdate*>(&update)) {
        shape.Circle = torus->OuterCircle();
        shape.InnerRadius = torus->InnerRadius();
        return true;
      }
      return false;
    case LogicInfoType::CircleSectorGeometry:
      if (const auto* sector = dynamic_cast<const ICircleSectorLogicGeometryUpdate*>(&update)) {
        shape.Sector = sector->Sector();
        return true;
      }
      return false;
    case LogicInfoType::TorusSectorGeometry:
      if (const auto* sector = dynamic_cast<const ITorusSectorLogicGeometryUpdate*>(&update)) {
        shape.Sector = sector->OuterSector();
        shape.InnerRadius = sector->InnerRadius();
        return true;
      }
      return false;
    case LogicInfoType::Unknown:
      return false;
  }
  return false;
}

// The pointer lasts only until the list next grows or is erased from.
LogicShapes::Shape* LogicShapes::Find(LogicInfoId id) {
  for (Shape& shape : mShapes) {
    if (shape.Id == id) return &shape;
  }
  return nullptr;
}

void LogicShapes::AddLogicVisualizer(const ILogicInfo& logic) {
  // When the list is full, records are dropped, whatever their id, until OnTick makes room.
  if (mShapes.size() >= MAX_SHAPES) return;
  const auto* update = dynamic_cast<const ILogicInfoUpdate*>(&logic);
  if (update == nullptr) return;
  Shape shape;
  shape.Id = logic.Id();
  shape.Type = logic.InfoType();
  if (!Read(*update, shape)) return;
  // An id already held is overwritten in its place, which also sets Linger back to -1 and so
  // revives a shape that was fading.
  if (Shape* known = Find(shape.Id)) {
    *known = shape;
    return;
  }
  mShapes.push_back(shape);
}

void LogicShapes::UpdateLogicVisualizer(const ILogicInfoUpdate& update) {
  Shape* shape = Find(update.Id());
  if (shape == nullptr || shape->Type != update.InfoType()) return;
  // The copy carries Id, Type and Linger over, so an update changes geometry alone and does not
  // stop a countdown.
  Shape changed = *shape;
  if (Read(update, changed)) *shape = changed;
}

void LogicShapes::RemoveLogicVisualizer(LogicInfoId id) {
  Shape* shape = Find(id);
  // Only a living shape starts the countdown, so a repeated removal does not prolong it.
  if (shape != nullptr && shape->Linger < 0) shape->Linger = LINGER_TICKS;
}

void LogicShapes::OnTick() {
  for (Shape& shape : mShapes) {
    // A shape removed with 20 drops to 19 on the next call and is erased within the twentieth; -1
    // is neither lowered nor matched below.
    if (shape.Linger > 0) --shape.Linger;
  }
  mShapes.erase(std::remove_if(mShapes.begin(), mShapes.end(), [](const Shape& s) { return s.Linger == 0; }),
                mShapes.end());
}

}  // namespace App::View
