#pragma once

// One frame's drawing as a list of commands in screen pixels: filled and
// outlined circles, polygons and rectangles, lines with a width, textured
// quads from an atlas, text runs, triangle meshes. Each command carries the
// layer and the clip rectangle in effect when it was added; a backend draws
// the layers in ascending order and, within a layer, the commands in the
// order they were added. Clearing keeps every buffer's capacity, so a list
// reused frame after frame stops allocating once it has seen its largest
// frame.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/render/RenderTypes.h"

namespace Platform::Render {

enum class CommandKind : uint8_t {
  FillCircle = 0,
  StrokeCircle = 1,
  FillPolygon = 2,
  StrokePolygon = 3,
  Line = 4,
  FillRect = 5,
  StrokeRect = 6,
  TexturedQuad = 7,
  Text = 8,
  Mesh = 9,
};

struct DrawCommand {
  CommandKind Kind = CommandKind::FillRect;
  TextAlign Align = TextAlign::Left;
  // A stroked polygon joins its last point to its first.
  bool Closed = false;
  int16_t Layer = 0;
  // 1 + the index of the clip rectangle in effect, 0 for none.
  uint16_t Clip = 0;
  Color Paint;
  // Line and outline width in pixels.
  float Width = 0.0f;
  // Circles: A the centre, B.x the radius. Rectangles and quads: A the top
  // left corner, B the size. Lines: the two ends. Text: the anchor (the top
  // of the first line at its left, centre or right by Align).
  Vec2 A;
  Vec2 B;
  // Textured quads: the part of the texture, in texture coordinates.
  Rect Source;
  // Quads and meshes: the texture (none: plain colour); text: the font.
  uint32_t Handle = 0;
  // Polygons: points; meshes: vertices; text: bytes.
  uint32_t First = 0;
  uint32_t Count = 0;
  // Meshes: indices into the mesh's own vertices.
  uint32_t FirstIndex = 0;
  uint32_t IndexCount = 0;

  bool operator==(const DrawCommand&) const = default;
};

class DrawList {
 public:
  static constexpr size_t MAX_CLIPS = 65535;

  // Empties the list and resets layer and clip; capacity stays.
  void Clear();

  // Commands added from now on belong to `layer`.
  void SetLayer(int16_t layer) { mLayer = layer; }
  int16_t Layer() const { return mLayer; }
  // Commands added until the matching PopClip draw only inside `clip`
  // (intersected with an enclosing clip). Pops without a push do nothing.
  void PushClip(Rect clip);
  void PopClip();

  void FillCircle(Vec2 centre, float radius, Color color);
  void StrokeCircle(Vec2 centre, float radius, float width, Color color);
  void FillRect(Rect rect, Color color);
  void StrokeRect(Rect rect, float width, Color color);
  void Line(Vec2 from, Vec2 to, float width, Color color);
  // A simple polygon (convex or not) in either winding.
  void FillPolygon(std::span<const Vec2> points, Color color);
  void StrokePolygon(std::span<const Vec2> points, float width, Color color, bool closed = true);
  // `source` in texture coordinates (0..1); the texture's colours times `tint`.
  void TexturedQuad(TextureId texture, Rect dest, Rect source, Color tint = WHITE);
  // UTF-8 text; lines break at '\n'.
  void Text(FontId font, Vec2 anchor, std::string_view utf8, Color color, TextAlign align = TextAlign::Left);
  // Triangles of the given vertices (indices into `vertices`), with a
  // texture or none.
  void Mesh(TextureId texture, std::span<const Vertex> vertices, std::span<const uint32_t> indices);

  std::span<const DrawCommand> Commands() const { return mCommands; }
  std::span<const Rect> Clips() const { return mClips; }
  std::span<const Vec2> PointsOf(const DrawCommand& command) const;
  std::span<const Vertex> VerticesOf(const DrawCommand& command) const;
  std::span<const uint32_t> IndicesOf(const DrawCommand& command) const;
  std::string_view TextOf(const DrawCommand& command) const;
  // The clip rectangle of a command; false when it has none.
  bool ClipOf(const DrawCommand& command, Rect& clip) const;

  // The command indices in drawing order: by layer, then as added. Fills
  // `order` (its capacity reused).
  void DrawingOrder(std::vector<uint32_t>& order) const;

  // FNV-1a over every command and the data it refers to: two lists with
  // the same digest draw the same frame.
  uint64_t Digest() const;
  bool operator==(const DrawList& other) const;

 private:
  DrawCommand& Add(CommandKind kind, Color color);

  std::vector<DrawCommand> mCommands;
  std::vector<Vec2> mPoints;
  std::vector<Vertex> mVertices;
  std::vector<uint32_t> mIndices;
  std::vector<char> mText;
  std::vector<Rect> mClips;
  // Clip indices (1-based) of the pushed clips, innermost last.
  std::vector<uint16_t> mClipStack;
  int16_t mLayer = 0;
  mutable std::vector<uint64_t> mSortKeys;
};

}  // namespace Platform::Render
