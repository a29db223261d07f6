/*
 * Draws an arrow as gizmo lines: the shaft, then two head strokes got by turning a scaled copy of
 * the shaft vector about z.
 */
#include "client/ui/battle/GizmoUtils.h"

#include <algorithm>

namespace Client::Battle::View {

using Platform::Engine::Quaternion;
using Platform::Engine::Vector3;

void GizmoUtils::DrawGizmoArrow(Platform::Scene::SceneGizmos& gizmos, Vector3 startPoint, Vector3 targetPoint,
                                Platform::Render::Color color, float arrowAngle, float arrowSize) {
  gizmos.color = color;
  gizmos.DrawLine(startPoint, targetPoint);
  const Vector3 d(targetPoint.x - startPoint.x, targetPoint.y - startPoint.y, targetPoint.z - startPoint.z);
  const float length = d.Magnitude();
  if (length <= 0.0f) return;
  // With arrowSize 0.5 a length of 10 clamps to 2, so k is 0.1 and the strokes are 1 long.
  const float k = std::clamp(length, 0.2f, 2.0f) * arrowSize / length;
  const Vector3 p(d.x * k, d.y * k, d.z * k);
  for (const float angle : {arrowAngle, -arrowAngle}) {
    const Vector3 r = Quaternion::AngleAxis(angle, Vector3::forward()).Rotate(p);
    gizmos.DrawLine(targetPoint, Vector3(targetPoint.x - r.x, targetPoint.y - r.y, targetPoint.z - r.z));
  }
}

}  // namespace Client::Battle::View
