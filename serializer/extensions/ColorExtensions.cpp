/*
 * Passes colour channels through the serializer in one order for both directions.
 */
#include "serializer/extensions/ColorExtensions.h"

namespace Serializer::Extensions {

void ColorExtentions::AddColor(IBinarySerializer& serializer, Shared::Color32& color) {
  uint8_t r = color.R;
  uint8_t g = color.G;
  uint8_t b = color.B;
  uint8_t a = color.A;
  serializer.Add(r);
  serializer.Add(g);
  serializer.Add(b);
  serializer.Add(a);
  // Add works on copies, so only reading has to assign them back.
  if (serializer.isReader()) color = Shared::Color32(r, g, b, a);
}

}  // namespace Serializer::Extensions
