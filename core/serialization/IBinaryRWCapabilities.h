#pragma once

// The byte back-end contracts of the serializer, here because the element
// buffer's reader and writer and the byte pools implement them.

namespace Serializer::BinarySerializer {

// What a byte back end can do beyond plain bytes.
class IBinaryRWCapabilities {
 public:
  virtual ~IBinaryRWCapabilities() = default;
  // True for back ends that keep each value's type themselves (the typed
  // element buffer): length prefixes are then one plain 32-bit count.
  virtual bool CanPackPrimitives() const = 0;
};

}  // namespace Serializer::BinarySerializer
