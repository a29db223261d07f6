#pragma once

// The player's graphics quality, kept in the preference "graphicsQuality"
// (0 low, 1 medium, 2 high; high when never chosen). What it changes: the
// smoothness of the interface's drawn discs and rings (Segments), whether
// sprites scale smoothly (SmoothSprites: a view tells its renderer), and
// the share of effects a battle view draws (EffectsShare). Views read it
// each frame; Changed tells them of a choice at once.

#include <cstdint>

#include "core/Event.h"

namespace Client::UI {

enum class GraphicsQuality : int32_t { Low = 0, Medium = 1, High = 2 };

class GraphicsSettings {
 public:
  static GraphicsQuality Quality();
  // Stores the choice and raises Changed when it differs.
  static void SetQuality(GraphicsQuality quality);
  static Shared::Event<GraphicsQuality>& Changed();

  // The segments of a disc or ring authored with `authored`: a half at low
  // quality (at least 8), as authored above it.
  static int32_t Segments(int32_t authored);
  static bool SmoothSprites();
  // The share of optional effects (sparks, trails) drawn: 0.25, 0.6 or 1.
  static float EffectsShare();
};

}  // namespace Client::UI
