#pragma once

// Gizmo helpers of the view's developer aids.

#include "platform/scene/SceneGizmos.h"

namespace Client::Battle::View {

class GizmoUtils {
 public:
  // The line from start to target and a head of two lines at the target,
  // each `arrowAngle` degrees off the line (about z), as long as the line
  // clamped to [0.2, 2] times arrowSize.
  static void DrawGizmoArrow(Platform::Scene::SceneGizmos& gizmos, Platform::Engine::Vector3 startPoint,
                             Platform::Engine::Vector3 targetPoint, Platform::Render::Color color, float arrowAngle,
                             float arrowSize);
};

}  // namespace Client::Battle::View
