#pragma once

// Colours inside models: R, G, B and A, each one unsigned byte.

#include "core/Color32.h"
#include "serializer/binary/IBinarySerializer.h"

namespace Serializer::Extensions {

class ColorExtentions {
 public:
  static void AddColor(IBinarySerializer& serializer, Shared::Color32& color);
};

}  // namespace Serializer::Extensions
