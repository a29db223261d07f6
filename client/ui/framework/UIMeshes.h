#pragma once

// Graphics that build their own triangles: a mesh fitted into the
// rectangle, a circle (a filled disc or a ring, optionally partly filled)
// and a quad with movable corners and a soft border; a per-vertex colour
// modifier; the quads of the billboard data view. Positions are in the
// graphic's rectangle space, x right and y up from its pivot; the colours
// and texture coordinates follow the graphic and its sprite rectangle.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/render/RenderTypes.h"

namespace Client::UI {

using Platform::Render::Color;
using Platform::Render::Rect;
using Platform::Render::Vec2;
using Platform::Render::Vertex;

struct VertexHelper {
  std::vector<Vertex> vertices;
  std::vector<uint32_t> indices;
  void Clear() {
    vertices.clear();
    indices.clear();
  }
  uint32_t Count() const { return static_cast<uint32_t>(vertices.size()); }
  void AddTriangle(uint32_t a, uint32_t b, uint32_t c) {
    indices.push_back(a);
    indices.push_back(b);
    indices.push_back(c);
  }
};

// The graphic's rectangle (size and pivot), colour and sprite rectangle
// (uMin, vMin, uMax, vMax; all 0 without a sprite).
struct GraphicFrame {
  Vec2 size{100.0f, 100.0f};
  Vec2 pivot{0.5f, 0.5f};
  Color color = Platform::Render::WHITE;
  Rect uv{0.0f, 0.0f, 0.0f, 0.0f};
};

// A mesh whose coordinates are centred at 0 (a mesh of -0.5..0.5 fills
// the rectangle at any pivot), scaled by the rectangle as the mode says.
// Without vertex colours every vertex takes the graphic's colour. A mesh
// with a vertex that is not a finite number, or a triangle naming a
// vertex it lacks, draws nothing.
class UIMesh {
 public:
  enum class AspectRatioMode : int32_t { Default = 0, UseWidth = 1, UseHeight = 2, PreserveAspect = 3 };
  AspectRatioMode aspectRatioMode = AspectRatioMode::Default;
  // Texture coordinates from the vertex positions over the sprite rectangle.
  bool planeProjectUV = false;
  void Build(std::span<const Vec2> vertices, std::span<const uint32_t> indices, const GraphicFrame& frame,
             VertexHelper& vh) const;
};

class UICircle {
 public:
  float FillAmount() const { return mFillAmount; }
  void SetFillAmount(float value);
  bool fill = true;
  int32_t thickness = 5;
  bool useSecondColor = false;
  Color color2 = Platform::Render::WHITE;
  // At least 3; fewer draw nothing (and the loader refuses them).
  int32_t segments = 16;
  bool dirty = true;
  void Build(const GraphicFrame& frame, VertexHelper& vh) const;

 private:
  float mFillAmount = 1.0f;
};

class UIArvQuad {
 public:
  enum class PointsMode : int32_t { RelativeAnchor = 0, AbsoluteOffset = 1 };
  Vec2 vertsAnchor[4] = {{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}};
  float paddingSize = 1.0f;
  PointsMode verticesMode = PointsMode::RelativeAnchor;
  bool showLeft = true, showRight = true, showTop = true, showBottom = true;
  // The object's world scale on x (the border keeps its width).
  float worldScaleX = 1.0f;
  void Build(const GraphicFrame& frame, VertexHelper& vh) const;
};

struct UIGradientArray {
  std::vector<Color> colors{4, Platform::Render::WHITE};
  void Modify(VertexHelper& vh) const;
};

// The quads of a data view drawn by a shader that places each corner
// around a point read from a data texture: per quad four vertices
// (corner angle, row, type) and two triangles.
class MeshWriter {
 public:
  struct Point {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    bool operator==(const Point&) const = default;
  };
  // The mesh the writer uploads to.
  struct Mesh {
    std::vector<Point> vertices;
    std::vector<int32_t> triangles;
    int32_t uploads = 0;
  };
  MeshWriter(Mesh& mesh, int32_t maxQuadsNumber);
  const int32_t N_MAX_BILLBOARDS;
  // `quadsNumber` more quads of `typeId`; past the capacity none is added.
  void Append(int32_t quadsNumber, int32_t typeId);
  // Uploads what changed since the last time.
  void Apply();
  size_t QuadCount() const { return mVertices.size() / 4; }

 private:
  Mesh* mMesh;
  std::vector<Point> mVertices;
  std::vector<int32_t> mTriangles;
  bool mNeedToRefresh = false;
};

// Writes the data texture of that view: each texel is data (a colour as
// four floats) that the view's shader reads. Writes gather in a batch
// drawn into the texture when the batch ends (a write-mask change, or
// Apply); the write mask blends per channel, so 1 writes the channel and 0
// keeps what the texel held. Texels outside the texture are not drawn.
class TextureWriter {
 public:
  using Texel = std::array<float, 4>;
  struct RenderTexture {
    int32_t width = 0;
    int32_t height = 0;
    // Row by row from the bottom.
    std::vector<Texel> texels;
    // Times its contents were announced for restoring (once a write run).
    int32_t restores = 0;
    RenderTexture(int32_t w, int32_t h) : width(w), height(h), texels(static_cast<size_t>(w > 0 && h > 0 ? w * h : 0)) {}
  };
  explicit TextureWriter(RenderTexture& texture) : mRTexture(&texture) {}
  // Taken only when more than 0.1 away from the current mask.
  void SetWriteMask(const Texel& mask);
  void Write(int32_t x, int32_t y, const Texel& data);
  void Apply();
  bool InWriteMode() const { return mInWriteMode; }
  const Texel& WriteMask() const { return mWriteMask; }
  // Batches drawn since construction.
  int32_t Batches() const { return mBatches; }

 private:
  struct Pixel {
    int32_t x, y;
    Texel data;
  };
  void EndBatch();
  RenderTexture* mRTexture;
  bool mInWriteMode = false;
  Texel mWriteMask{1.0f, 1.0f, 1.0f, 1.0f};
  std::vector<Pixel> mBatch;
  int32_t mBatches = 0;
};

// Component-wise product of two colours.
Color Multiply(Color a, Color b);

}  // namespace Client::UI
