/*
 * Draws a shape as a wire outline in the engine's debug view, flat at depth 0. The shape's centre
 * is an offset that is added to the given position.
 */
#include "battle/common/geometry/GeomExtensions.h"

#include "core/Exceptions.h"

namespace Geom2d {

void ShapeExtensions::DrawGizmos(const Shape& self, Vector position) {
  using Platform::Engine::Vector3;
  switch (self.Type()) {
    case Shape::ShapeType::AxisAlignedRect: {
      const Vector c = position + self.Center();
      const Vector size = self.AxisAlignedRect().Size();
      Platform::Engine::DebugDraw().DrawWireCube(Vector3(c.x, c.y, 0.0f), Vector3(size.x, size.y, 0.0f));
      return;
    }
    case Shape::ShapeType::Circle: {
      const Vector c = position + self.Center();
      // The drawn size comes from the circumcircle radius, which is not scaled here.
      Platform::Engine::DebugDraw().DrawWireSphere(Vector3(c.x, c.y, 0.0f), self.CircumcircleRadius());
      return;
    }
    default:
      throw Shared::InvalidOperationException();
  }
}

}  // namespace Geom2d
