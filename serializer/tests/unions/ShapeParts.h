/*
 * Supplies small value types and an interface from which the test unions are built. Circle and
 * Rect offer the methods of IShape with matching signatures but do not derive from it, so a call
 * that treats them alike has to be forwarded by the union. Rgb brings its own Serialize instead.
 * ShapeJournal is the one piece of shared state.
 */
#pragma once

// Members and interfaces of the unions the build generates for the tests.

#include <cstdint>
#include <string>
#include <vector>

#include "serializer/binary/IBinarySerializer.h"

namespace UnionTest {

// What the generated shape union's before and after lines record.
inline std::vector<std::string>& ShapeJournal() {
  // A local static of an inline function is one object for the whole program, created on first
  // use. Entries stay until a caller clears them.
  static std::vector<std::string> journal;
  return journal;
}

class IShape {
 public:
  virtual ~IShape() = default;
  virtual float Area() const = 0;
  virtual int32_t Id() const = 0;
  virtual void SetId(int32_t id) = 0;
  virtual void Scale(float factor) = 0;
  virtual bool Contains(float x, float y) const = 0;
  virtual bool TryGetRadius(float& radius) const = 0;
  virtual const std::string& Label() const = 0;
};

struct Circle {
  float radius = 0;
  int32_t id = 0;
  std::string label = "circle";

  // The factor is 3, not pi, so a radius of 2 gives exactly 12.
  float Area() const { return 3.0f * radius * radius; }
  int32_t Id() const { return id; }
  void SetId(int32_t v) { id = v; }
  void Scale(float factor) { radius *= factor; }
  // Compares squares and includes the edge: radius 5 contains (3, 4), as 25 <= 25.
  bool Contains(float x, float y) const { return x * x + y * y <= radius * radius; }
  bool TryGetRadius(float& r) const {
    r = radius;
    return true;
  }
  const std::string& Label() const { return label; }
  // The cast drops the fraction, so 2.9 prints as 2.
  std::string ToString() const { return "Circle(" + std::to_string(int(radius)) + ")"; }
};

struct Rect {
  float width = 0;
  float height = 0;
  int32_t id = 0;
  std::string label = "rect";

  float Area() const { return width * height; }
  int32_t Id() const { return id; }
  void SetId(int32_t v) { id = v; }
  void Scale(float factor) {
    width *= factor;
    height *= factor;
  }
  // The rectangle starts at the origin, and its edges count as inside.
  bool Contains(float x, float y) const { return x >= 0 && y >= 0 && x <= width && y <= height; }
  bool TryGetRadius(float& r) const {
    // The output is overwritten with 0 even though the call reports failure.
    r = 0;
    return false;
  }
  const std::string& Label() const { return label; }
  std::string ToString() const { return "Rect(" + std::to_string(int(width)) + "x" + std::to_string(int(height)) + ")"; }
};

// Three bytes, byte-aligned: a member of the merged union.
struct Rgb {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  bool Serialize(Serializer::IBinarySerializer& dst) {
    dst.Add(r);
    dst.Add(g);
    dst.Add(b);
    return true;
  }
};

}  // namespace UnionTest
