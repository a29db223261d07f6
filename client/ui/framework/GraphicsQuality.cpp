/*
 * Turns one stored preference into the drawing choices that views ask for; each choice goes
 * through Quality(), so nothing is cached here and a stored change counts from the next call.
 */
#include "client/ui/framework/GraphicsQuality.h"

#include <algorithm>

#include "client/app/config/YALGameConfig.h"

namespace Client::UI {

GraphicsQuality GraphicsSettings::Quality() {
  const int32_t stored = Client::YALGameConfig::Data().graphicsQuality.Value();
  // A stored value out of range (a hand-edited file) counts as high.
  if (stored < 0 || stored > 2) return GraphicsQuality::High;
  return static_cast<GraphicsQuality>(stored);
}

void GraphicsSettings::SetQuality(GraphicsQuality quality) {
  if (quality == Quality()) return;
  Client::YALGameConfig::Data().graphicsQuality.SetValue(static_cast<int32_t>(quality));
  // Raised after the value is stored, so a listener that calls Quality() already reads the new
  // choice.
  Changed().Invoke(quality);
}

Shared::Event<GraphicsQuality>& GraphicsSettings::Changed() {
  static Shared::Event<GraphicsQuality>* event = new Shared::Event<GraphicsQuality>();
  return *event;
}

int32_t GraphicsSettings::Segments(int32_t authored) {
  if (Quality() != GraphicsQuality::Low) return authored;
  // At low quality 24 authored segments become 12, while 12 become 8, because the half, 6, is
  // below the floor.
  return std::max(8, authored / 2);
}

bool GraphicsSettings::SmoothSprites() { return Quality() != GraphicsQuality::Low; }

float GraphicsSettings::EffectsShare() {
  switch (Quality()) {
    case GraphicsQuality::Low: return 0.25f;
    case GraphicsQuality::Medium: return 0.6f;
    case GraphicsQuality::High: break;
  }
  return 1.0f;
}

}  // namespace Client::UI
