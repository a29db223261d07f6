#pragma once

// The small values every drawing backend shares: colours, points and
// rectangles in screen pixels (x right, y down), texture and font handles,
// and the vertex of a triangle list.

#include <cmath>
#include <cstdint>

namespace Platform::Render {

struct Color {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  uint8_t a = 255;

  static constexpr Color Rgb(uint8_t red, uint8_t green, uint8_t blue) { return Color{red, green, blue, 255}; }
  static constexpr Color Rgba(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) {
    return Color{red, green, blue, alpha};
  }
  constexpr Color WithAlpha(uint8_t alpha) const { return Color{r, g, b, alpha}; }
  // 0xRRGGBBAA, the form test images are read in.
  constexpr uint32_t Packed() const {
    return uint32_t(r) << 24 | uint32_t(g) << 16 | uint32_t(b) << 8 | uint32_t(a);
  }
  bool operator==(const Color&) const = default;
};

inline constexpr Color WHITE = Color::Rgb(255, 255, 255);
inline constexpr Color BLACK = Color::Rgb(0, 0, 0);

struct Vec2 {
  float x = 0.0f;
  float y = 0.0f;

  constexpr Vec2 operator+(Vec2 o) const { return Vec2{x + o.x, y + o.y}; }
  constexpr Vec2 operator-(Vec2 o) const { return Vec2{x - o.x, y - o.y}; }
  constexpr Vec2 operator*(float k) const { return Vec2{x * k, y * k}; }
  float Length() const { return std::sqrt(x * x + y * y); }
  bool IsFinite() const { return std::isfinite(x) && std::isfinite(y); }
  bool operator==(const Vec2&) const = default;
};

struct Rect {
  float x = 0.0f;
  float y = 0.0f;
  float w = 0.0f;
  float h = 0.0f;

  constexpr float Right() const { return x + w; }
  constexpr float Bottom() const { return y + h; }
  constexpr bool Contains(Vec2 p) const { return p.x >= x && p.y >= y && p.x < x + w && p.y < y + h; }
  bool IsFinite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(w) && std::isfinite(h); }
  bool operator==(const Rect&) const = default;
};

struct IntRect {
  int32_t x = 0;
  int32_t y = 0;
  int32_t w = 0;
  int32_t h = 0;

  constexpr bool Empty() const { return w <= 0 || h <= 0; }
  // The smallest rectangle holding both (an empty one holds nothing).
  constexpr IntRect United(IntRect o) const {
    if (Empty()) return o;
    if (o.Empty()) return *this;
    const int32_t left = x < o.x ? x : o.x;
    const int32_t top = y < o.y ? y : o.y;
    const int32_t right = x + w > o.x + o.w ? x + w : o.x + o.w;
    const int32_t bottom = y + h > o.y + o.h ? y + h : o.y + o.h;
    return IntRect{left, top, right - left, bottom - top};
  }
  bool operator==(const IntRect&) const = default;
};

// Handles a renderer hands out; 0 is none.
using TextureId = uint32_t;
using FontId = uint32_t;
inline constexpr TextureId NO_TEXTURE = 0;
inline constexpr FontId NO_FONT = 0;

// Position in pixels, colour, texture coordinate (0..1 across the texture).
struct Vertex {
  Vec2 position;
  Color color;
  Vec2 uv;
  bool operator==(const Vertex&) const = default;
};

enum class TextAlign : uint8_t { Left = 0, Center = 1, Right = 2 };

}  // namespace Platform::Render
