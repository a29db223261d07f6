#pragma once

// Editor-style gizmos of the headless scene: lines and wire spheres in the
// colour set last, recorded until cleared so that debug views can be
// checked (a window backend may draw them).

#include <vector>

#include "platform/render/RenderTypes.h"
#include "platform/scene/SceneNode.h"

namespace Platform::Scene {

class SceneGizmos {
 public:
  struct Line {
    Vector3 from, to;
    Render::Color color;
  };
  struct Sphere {
    Vector3 center;
    float radius;
    Render::Color color;
  };

  Render::Color color = Render::WHITE;
  void DrawLine(Vector3 from, Vector3 to) { mLines.push_back(Line{from, to, color}); }
  void DrawSphere(Vector3 center, float radius) { mSpheres.push_back(Sphere{center, radius, color}); }
  const std::vector<Line>& Lines() const { return mLines; }
  const std::vector<Sphere>& Spheres() const { return mSpheres; }
  // Keeps the capacity, so a frame's gizmos allocate nothing once warm.
  void Clear() {
    mLines.clear();
    mSpheres.clear();
  }

 private:
  std::vector<Line> mLines;
  std::vector<Sphere> mSpheres;
};

}  // namespace Platform::Scene
