/*
 * Builds triangles on the CPU for circles, bordered quads and fitted meshes, and gathers the quads
 * and texels of the data view. Each Build clears the VertexHelper first and refills it from the
 * frame, so a build that refuses its input leaves it empty; UIGradientArray then tints what a
 * Build left there. MeshWriter and TextureWriter work differently: they collect changes over many
 * calls and hand them to their target on Apply.
 */
#include "client/ui/framework/UIMeshes.h"

#include <cmath>

namespace Client::UI {

namespace {
constexpr float PI = 3.14159265358979f;
Vec2 Normalized(Vec2 v) {
  const float l = v.Length();
  return l > 0.0f ? Vec2{v.x / l, v.y / l} : Vec2{};
}
// A quarter turn counterclockwise. Walking a quad's edges clockwise, as UIArvQuad does, this
// points outward: up the left side, (0, 1) becomes (-1, 0).
Vec2 Normal(Vec2 a) { return Vec2{-a.y, a.x}; }
// Adding 127 rounds to the nearest value, and 255 leaves the other factor unchanged: 128 times 255
// gives 128, 128 times 128 gives 64.
uint8_t MulByte(uint8_t a, uint8_t b) { return static_cast<uint8_t>((a * b + 127) / 255); }
}  // namespace

Color Multiply(Color a, Color b) { return Color{MulByte(a.r, b.r), MulByte(a.g, b.g), MulByte(a.b, b.b), MulByte(a.a, b.a)}; }

void UICircle::SetFillAmount(float value) {
  // Anything not finite becomes 0, positive infinity included, so Build can compare the amount
  // with exactly 0 and 1.
  const float v = std::isfinite(value) ? (value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value)) : 0.0f;
  if (v == mFillAmount) return;
  mFillAmount = v;
  dirty = true;
}

void UICircle::Build(const GraphicFrame& f, VertexHelper& vh) const {
  vh.Clear();
  if (mFillAmount == 0.0f || f.color.a == 0 || segments < 3) return;
  const float vMid = f.uv.y + (f.uv.h - f.uv.y) / 2.0f;
  // The texture runs along the radius: the sprite's left edge lies on the rim and its right edge
  // at the centre or inner ring, both at mid height.
  const Vec2 outerUv{f.uv.x, vMid};
  const Vec2 innerUv{f.uv.w, vMid};
  const Vec2 c{(0.5f - f.pivot.x) * f.size.x, (0.5f - f.pivot.y) * f.size.y};
  const float rx = f.size.x / 2.0f;
  const float ry = f.size.y / 2.0f;
  const float step = 2.0f * PI / static_cast<float>(segments);
  const float fillAngle = mFillAmount * 2.0f * PI;
  // Whole segments in the filled part. With 16 segments and an amount of 0.3, n is 4, and a fifth,
  // shorter wedge ends at 108 degrees instead of 112.5.
  const int32_t n = static_cast<int32_t>(mFillAmount * static_cast<float>(segments));
  const float th = static_cast<float>(thickness);
  Vec2 p{c.x - rx, c.y};
  Vec2 q{c.x - rx + th, c.y};
  const Color outer = useSecondColor ? color2 : f.color;
  for (int32_t k = 1;; ++k) {
    // A full circle stops after exactly n segments; a partial one runs one step further for the
    // clamped wedge.
    if (k - 1 == n && mFillAmount == 1.0f) break;
    float a = static_cast<float>(k) * step;
    if (mFillAmount < 1.0f && a > fillAngle) a = fillAngle;
    // Angle 0 is the leftmost point, and the sweep goes counterclockwise through the bottom.
    const Vec2 o{c.x - rx * std::cos(a), c.y - ry * std::sin(a)};
    Vec2 third = c;
    Vec2 fourth = c;
    if (!fill) {
      third = Vec2{c.x - (rx - th) * std::cos(a), c.y - (ry - th) * std::sin(a)};
      fourth = q;
    }
    const uint32_t b = vh.Count();
    vh.vertices.push_back(Vertex{p, outer, outerUv});
    vh.vertices.push_back(Vertex{o, outer, outerUv});
    vh.vertices.push_back(Vertex{third, f.color, innerUv});
    vh.AddTriangle(b, b + 2, b + 1);
    if (!fill) {
      vh.vertices.push_back(Vertex{fourth, f.color, innerUv});
      vh.AddTriangle(b, b + 3, b + 2);
    }
    p = o;
    q = third;
    if (k > n) break;
  }
}

void UIArvQuad::Build(const GraphicFrame& f, VertexHelper& vh) const {
  vh.Clear();
  // Rounded down so the corner sits on a whole unit: width 101 at pivot 0.5 gives -51, not -50.5.
  const float x0 = std::floor(-f.pivot.x * f.size.x);
  const float y0 = std::floor(-f.pivot.y * f.size.y);
  const float w = f.size.x;
  const float h = f.size.y;
  const Vec2* a = vertsAnchor;
  Vec2 p[4];
  if (verticesMode == PointsMode::RelativeAnchor) {
    for (int i = 0; i < 4; ++i) p[i] = Vec2{x0 + w * a[i].x, y0 + h * a[i].y};
  } else {
    // Each offset is measured inward from its own corner, so a[1] of (10, 5) moves the top left
    // corner 10 right and 5 down.
    p[0] = Vec2{x0 + a[0].x, y0 + a[0].y};
    p[1] = Vec2{x0 + a[1].x, y0 + h - a[1].y};
    p[2] = Vec2{x0 + w - a[2].x, y0 + h - a[2].y};
    p[3] = Vec2{x0 + w - a[3].x, y0 + a[3].y};
  }
  const Vec2 uvs[4] = {{f.uv.x, f.uv.y}, {f.uv.x, f.uv.h}, {f.uv.w, f.uv.h}, {f.uv.w, f.uv.y}};
  for (int i = 0; i < 4; ++i) vh.vertices.push_back(Vertex{p[i], f.color, uvs[i]});
  vh.AddTriangle(0, 1, 2);
  vh.AddTriangle(2, 3, 0);
  if (!(paddingSize > 0.0f)) return;
  const Vec2 d0 = Normalized(p[1] - p[0]);
  const Vec2 d1 = Normalized(p[2] - p[1]);
  const Vec2 d2 = Normalized(p[3] - p[2]);
  const Vec2 d3 = Normalized(p[0] - p[3]);
  const Vec2 nL = Normal(d0), nT = Normal(d1), nR = Normal(d2), nB = Normal(d3);
  // Per corner: its two sides, both-shown direction, first-only, second-only.
  struct Corner {
    bool first, second;
    Vec2 both, firstOnly, secondOnly;
  };
  // Where both sides are shown the border corner moves along the sum of their normals. Where one
  // is shown it moves along the line of the hidden side, so the border ends flush with that side.
  const Corner corners[4] = {
      {showLeft, showBottom, nL + nB, p[0] - p[3], p[0] - p[1]},
      {showLeft, showTop, nL + nT, p[1] - p[2], p[1] - p[0]},
      {showTop, showRight, nT + nR, p[2] - p[3], p[2] - p[1]},
      {showRight, showBottom, nR + nB, p[3] - p[2], p[3] - p[0]},
  };
  const float scale = worldScaleX != 0.0f ? worldScaleX : 1.0f;
  int32_t outer[4] = {-1, -1, -1, -1};
  for (int i = 0; i < 4; ++i) {
    const Corner& c = corners[i];
    if (!c.first && !c.second) continue;
    const Vec2 dir = c.first && c.second ? c.both : (c.first ? c.firstOnly : c.secondOnly);
    // Dividing by the world scale cancels it: padding 10 at scale 2 is 5 local units.
    const Vec2 at = p[i] + Normalized(dir) * (paddingSize / scale);
    outer[i] = static_cast<int32_t>(vh.Count());
    vh.vertices.push_back(Vertex{at, f.color.WithAlpha(0), uvs[i]});
  }
  auto quad = [&](uint32_t i0, int32_t i1, int32_t i2, uint32_t i3) {
    vh.AddTriangle(i0, static_cast<uint32_t>(i1), static_cast<uint32_t>(i2));
    vh.AddTriangle(static_cast<uint32_t>(i2), i3, i0);
  };
  // A shown side gave both its corners an outer vertex above, so the -1 marks never reach the
  // unsigned casts. The border fades because those vertices have alpha 0.
  if (showLeft) quad(0, outer[0], outer[1], 1);
  if (showTop) quad(1, outer[1], outer[2], 2);
  if (showRight) quad(2, outer[2], outer[3], 3);
  if (showBottom) quad(3, outer[3], outer[0], 0);
}

void UIMesh::Build(std::span<const Vec2> vertices, std::span<const uint32_t> indices, const GraphicFrame& f,
                   VertexHelper& vh) const {
  vh.Clear();
  // Everything is checked before the first vertex is written, so a refused mesh leaves no partial
  // output.
  for (const Vec2& v : vertices) {
    if (!std::isfinite(v.x) || !std::isfinite(v.y)) return;
  }
  for (uint32_t i : indices) {
    if (i >= vertices.size()) return;
  }
  const float w = f.size.x;
  const float h = f.size.y;
  Vec2 k{w, h};
  switch (aspectRatioMode) {
    case AspectRatioMode::UseWidth:
      k = Vec2{w, w};
      break;
    case AspectRatioMode::UseHeight:
      k = Vec2{h, h};
      break;
    case AspectRatioMode::PreserveAspect: {
      const float m = w < h ? w : h;
      k = Vec2{m, m};
      break;
    }
    default:
      break;
  }
  // Uses the scaled size, not the rectangle: PreserveAspect in 200 by 100 at pivot 0 gives an
  // offset of 50, and a mesh of -0.5..0.5 spans 0 to 100 on both axes.
  const Vec2 o{k.x * (0.5f - f.pivot.x), k.y * (0.5f - f.pivot.y)};
  for (const Vec2& v : vertices) {
    Vec2 uv{f.uv.x, f.uv.y};
    if (planeProjectUV) uv = Vec2{f.uv.x + (v.x + 0.5f) * (f.uv.w - f.uv.x), f.uv.y + (v.y + 0.5f) * (f.uv.h - f.uv.y)};
    vh.vertices.push_back(Vertex{Vec2{k.x * v.x + o.x, k.y * v.y + o.y}, f.color, uv});
  }
  vh.indices.assign(indices.begin(), indices.end());
}

MeshWriter::MeshWriter(Mesh& mesh, int32_t maxQuadsNumber)
    : N_MAX_BILLBOARDS(maxQuadsNumber > 0 ? maxQuadsNumber : 1), mMesh(&mesh) {}

void MeshWriter::Append(int32_t quadsNumber, int32_t typeId) {
  if (quadsNumber <= 0) return;
  mNeedToRefresh = true;
  const float n = static_cast<float>(N_MAX_BILLBOARDS);
  // Half is added to hit the middle of a cell, as for the row below: with n = 4, row 0 reads at
  // 0.125 and row 1 at 0.375.
  const float z = (static_cast<float>(typeId) + 0.5f) / n;
  static constexpr float ANGLES[4] = {5.0f * PI / 4.0f, 7.0f * PI / 4.0f, 3.0f * PI / 4.0f, PI / 4.0f};
  for (int32_t i = 0; i < quadsNumber; ++i) {
    // Rows continue across calls: after two quads of one type, the next type starts at row 2.
    const int32_t q = static_cast<int32_t>(mVertices.size() / 4);
    // The data texture has a row per quad: no more quads than rows.
    if (q >= N_MAX_BILLBOARDS) return;
    const float y = (static_cast<float>(q) + 0.5f) / n;
    const int32_t b = q * 4;
    for (float a : ANGLES) mVertices.push_back(Point{a, y, z});
    for (int32_t t : {b, b + 1, b + 2, b + 2, b + 1, b + 3}) mTriangles.push_back(t);
  }
}

void MeshWriter::Apply() {
  if (!mNeedToRefresh) return;
  mMesh->vertices = mVertices;
  mMesh->triangles = mTriangles;
  ++mMesh->uploads;
  mNeedToRefresh = false;
}

void TextureWriter::SetWriteMask(const Texel& mask) {
  float d2 = 0.0f;
  for (size_t i = 0; i < 4; ++i) d2 += (mask[i] - mWriteMask[i]) * (mask[i] - mWriteMask[i]);
  // Compares squared distance with the mask in use: a change of 0.05 in two channels (0.005) is
  // ignored, 0.2 in one (0.04) is taken.
  if (!(d2 > 0.1f * 0.1f)) return;
  // The gathered writes keep the mask they were made under.
  if (mInWriteMode) EndBatch();
  mWriteMask = mask;
}

void TextureWriter::Write(int32_t x, int32_t y, const Texel& data) {
  if (!mInWriteMode) {
    mInWriteMode = true;
    // Counted on the first write of a run; a mask change ends a batch but not the run, so only a
    // write after Apply counts again.
    ++mRTexture->restores;
  }
  mBatch.push_back(Pixel{x, y, data});
}

void TextureWriter::EndBatch() {
  RenderTexture& t = *mRTexture;
  for (const Pixel& p : mBatch) {
    // The pixel's two triangles cover exactly that texel.
    if (p.x < 0 || p.y < 0 || p.x >= t.width || p.y >= t.height) continue;
    Texel& texel = t.texels[static_cast<size_t>(p.y) * static_cast<size_t>(t.width) + static_cast<size_t>(p.x)];
    // With mask 0.25, data 8 and a held 4 the channel becomes 5. Writes are applied in order, so a
    // later one to the same texel blends over the earlier result.
    for (size_t c = 0; c < 4; ++c) texel[c] = mWriteMask[c] * p.data[c] + (1.0f - mWriteMask[c]) * texel[c];
  }
  mBatch.clear();
  ++mBatches;
}

void TextureWriter::Apply() {
  if (!mInWriteMode) return;
  // The last batch reaches the texture only here, so a run of writes must end with Apply.
  EndBatch();
  mInWriteMode = false;
}

void UIGradientArray::Modify(VertexHelper& vh) const {
  // Colours go by vertex index and extra vertices keep theirs: with four colours a UIArvQuad's
  // corners are tinted and its border vertices are not.
  for (size_t i = 0; i < vh.vertices.size() && i < colors.size(); ++i) {
    vh.vertices[i].color = Multiply(vh.vertices[i].color, colors[i]);
  }
}

}  // namespace Client::UI
