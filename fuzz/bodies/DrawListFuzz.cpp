/*
 * Reads the input as drawing commands for a DrawList, tessellates the list at 320 by 240 with a
 * small fixed font and checks the batches, indices and vertices that come out. A check that fails
 * prints its text and aborts the process, so DrawBytes returns only when they all held. SeedInputs
 * writes bytes in the layout DrawBytes reads, so a change to an opcode, to the order of reads or
 * to the number format has to be made on both sides.
 */
#include "fuzz/bodies/DrawListFuzz.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/render/DrawList.h"
#include "platform/render/GlyphAtlas.h"
#include "platform/render/Tessellator.h"

namespace Platform::Render::Fuzz {

namespace {

void Check(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "the tessellator broke its contract: %s\n", what);
    std::abort();
  }
}

// Latin letters, digits and U+FFFD are boxes; everything else is missing.
class Boxes final : public IGlyphRasterizer {
 public:
  bool Rasterize(uint32_t cp, GlyphBitmap& out) override {
    // The range from '0' to 'z' is one run of code points, so signs that lie between digits and
    // letters, such as ':' and '[', get boxes too.
    const bool known = (cp >= '0' && cp <= 'z') || cp == 0xFFFD;
    // A space succeeds with the bitmap left as it was passed in; the other unknown code points
    // fail.
    if (!known) return cp == ' ';
    // The size follows from the code point, so glyphs differ but repeat exactly: 'A' is 65, which
    // gives width 3, x offset 1 and advance 4.
    out.Width = 1 + int32_t(cp % 7);
    out.Height = 9;
    out.OffsetX = int32_t(cp % 3) - 1;
    out.OffsetY = 2;
    out.Advance = out.Width + 1;
    out.Alpha.assign(size_t(out.Width) * 9, 200);
    return true;
  }
};

class Fonts final : public IFontSource {
 public:
  Fonts() : mAtlas(64, 64, 12, 9, mGlyphs) {}
  // Only font 1 exists. DrawBytes picks fonts 0 to 2, so text in a font without an atlas is tried
  // as well.
  GlyphAtlas* FontAtlas(FontId font) override { return font == 1 ? &mAtlas : nullptr; }
  TextureId FontTexture(FontId font) override { return font == 1 ? 5 : NO_TEXTURE; }

 private:
  // Must stay declared before mAtlas, which is constructed with a reference to it: members are
  // built in this order and destroyed in reverse.
  Boxes mGlyphs;
  GlyphAtlas mAtlas;
};

class Input {
 public:
  Input(const uint8_t* data, size_t size) : mData(data), mSize(size) {}
  bool More() const { return mAt < mSize; }
  // Past the end this gives 0, so a command cut short is completed with zeros instead of being
  // dropped.
  uint8_t Byte() { return mAt < mSize ? mData[mAt++] : 0; }
  // A small number from one byte, or any float's bits after a marker byte.
  float Number() {
    const uint8_t b = Byte();
    // Multiples of 5 from -160 (byte 0) to 475 (byte 127); byte 42 gives 50.
    if ((b & 0x80) == 0) return float(int(b) - 32) * 5.0f;
    // The marker's low seven bits are ignored and the next four bytes are taken highest first: 80
    // 7F C0 00 00 gives a NaN.
    uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) bits = bits << 8 | Byte();
    float value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }
  Vec2 Point() {
    const float x = Number();
    return Vec2{x, Number()};
  }
  Color Paint() {
    const uint8_t r = Byte(), g = Byte(), b = Byte();
    return Color::Rgba(r, g, b, Byte());
  }
  std::string Text() {
    const size_t length = Byte() % 64;
    std::string text;
    for (size_t i = 0; i < length && More(); ++i) text.push_back(char(Byte()));
    return text;
  }

 private:
  const uint8_t* mData;
  size_t mSize;
  size_t mAt = 0;
};

}  // namespace

// Each argument is read in a statement of its own: the order of reads in
// one call's arguments is the compiler's.
size_t DrawBytes(const uint8_t* data, size_t size) {
  Input in(data, size);
  DrawList list;
  std::vector<Vec2> points;
  std::vector<Vertex> vertices;
  std::vector<uint32_t> indices;
  size_t commands = 0;
  // Each pass takes at least the opcode byte, so the loop ends with the input; the cap bounds the
  // work for a long one.
  while (in.More() && commands < 2000) {
    ++commands;
    switch (in.Byte() % 13) {
      case 0: {
        const Vec2 c = in.Point();
        const float r = in.Number();
        list.FillCircle(c, r, in.Paint());
        break;
      }
      case 1: {
        const Vec2 c = in.Point();
        const float r = in.Number();
        const float w = in.Number();
        list.StrokeCircle(c, r, w, in.Paint());
        break;
      }
      case 2: {
        const Vec2 a = in.Point(), b = in.Point();
        list.FillRect(Rect{a.x, a.y, b.x, b.y}, in.Paint());
        break;
      }
      case 3: {
        const Vec2 a = in.Point(), b = in.Point();
        const float w = in.Number();
        list.StrokeRect(Rect{a.x, a.y, b.x, b.y}, w, in.Paint());
        break;
      }
      case 4: {
        const Vec2 a = in.Point(), b = in.Point();
        const float w = in.Number();
        list.Line(a, b, w, in.Paint());
        break;
      }
      case 5:
      case 6: {
        // The command's running number decides, not the opcode: as the fifth command either opcode
        // fills, as the sixth either strokes.
        const bool fill = (commands & 1) != 0;
        points.clear();
        const size_t n = in.Byte() % 40;
        // The count is only an upper limit: when the input ends first, the polygon gets fewer
        // points, possibly none.
        for (size_t i = 0; i < n && in.More(); ++i) points.push_back(in.Point());
        if (fill) {
          list.FillPolygon(points, in.Paint());
        } else {
          const float w = in.Number();
          const Color paint = in.Paint();
          list.StrokePolygon(points, w, paint, (in.Byte() & 1) != 0);
        }
        break;
      }
      case 7: {
        const Vec2 a = in.Point(), b = in.Point(), u = in.Point(), v = in.Point();
        const TextureId texture = in.Byte() % 3;
        list.TexturedQuad(texture, Rect{a.x, a.y, b.x, b.y}, Rect{u.x, u.y, v.x, v.y}, in.Paint());
        break;
      }
      case 8: {
        const FontId font = in.Byte() % 3;
        const Vec2 at = in.Point();
        const TextAlign align = TextAlign(in.Byte() % 3);
        const Color paint = in.Paint();
        list.Text(font, at, in.Text(), paint, align);
        break;
      }
      case 9: {
        vertices.clear();
        indices.clear();
        const size_t n = in.Byte() % 16;
        for (size_t i = 0; i < n && in.More(); ++i) {
          const Vec2 p = in.Point();
          // Braces are evaluated from left to right, so the colour is read before the second
          // point, which a call's arguments would not promise.
          vertices.push_back(Vertex{p, in.Paint(), in.Point()});
        }
        const size_t m = in.Byte() % 48;
        // Indices go up to 19 while there are at most 15 vertices, so some meshes point outside
        // their own vertices.
        for (size_t i = 0; i < m && in.More(); ++i) indices.push_back(in.Byte() % 20);
        list.Mesh(in.Byte() % 2, vertices, indices);
        break;
      }
      case 10: {
        const Vec2 a = in.Point(), b = in.Point();
        list.PushClip(Rect{a.x, a.y, b.x, b.y});
        break;
      }
      case 11:
        list.PopClip();
        break;
      case 12:
        list.SetLayer(int16_t(int(in.Byte()) - 128));
        break;
    }
  }
  // The list may hold NaN, and a plain float comparison would make such a list differ from itself.
  Check(list == list, "a list equals itself");
  (void)list.Digest();
  Fonts fonts;
  Tessellator tessellator;
  // Clips may still be open here, and PopClip may have been called with none pushed; Build has to
  // cope with both.
  tessellator.Build(list, &fonts, 320, 240);
  const auto all = tessellator.Vertices();
  const auto idx = tessellator.Indices();
  uint32_t nextVertex = 0, nextIndex = 0;
  for (const DrawBatch& batch : tessellator.Batches()) {
    // The first batch starts at 0 in both streams and each later one starts where the last ended,
    // so there are no gaps or overlaps.
    Check(batch.FirstVertex == nextVertex && batch.FirstIndex == nextIndex, "batches follow each other");
    Check(size_t(batch.FirstVertex) + batch.VertexCount <= all.size(), "a batch's vertices are in the stream");
    Check(size_t(batch.FirstIndex) + batch.IndexCount <= idx.size(), "a batch's indices are in the stream");
    Check(batch.IndexCount % 3 == 0, "whole triangles");
    for (uint32_t i = 0; i < batch.IndexCount; ++i) {
      // Indices count from the batch's first vertex, not from the start of the stream: with 4
      // vertices, 0 to 3 are allowed wherever the batch lies.
      Check(idx[batch.FirstIndex + i] < batch.VertexCount, "an index inside its batch");
    }
    // A NaN size fails this as well, since comparing it gives false.
    Check(!batch.Clipped || (batch.Clip.w >= 0 && batch.Clip.h >= 0), "a clip of no negative size");
    nextVertex += batch.VertexCount;
    nextIndex += batch.IndexCount;
  }
  Check(nextVertex == all.size() && nextIndex == idx.size(), "the batches cover the streams");
  for (const Vertex& v : all) {
    Check(std::isfinite(v.position.x) && std::isfinite(v.position.y), "finite vertices");
    Check(std::fabs(v.position.x) <= 4 * Tessellator::MAX_COORDINATE &&
              std::fabs(v.position.y) <= 4 * Tessellator::MAX_COORDINATE,
          "vertices near the coordinate bound");
  }
  return commands;
}

std::vector<std::vector<uint8_t>> SeedInputs() {
  // The inverse of Input::Number for one byte: 50 becomes 42, which reads back as 50. Values must
  // lie from -160 to 475, or the byte sets the marker bit or wraps; one that is no multiple of 5
  // is cut toward zero, so 2 reads back as 0.
  const auto small = [](std::vector<uint8_t>& out, int value) { out.push_back(uint8_t(value / 5 + 32)); };
  // Writes the marker byte and then the bits highest byte first, the order Input::Number shifts
  // them in.
  const auto raw = [](std::vector<uint8_t>& out, uint32_t bits) {
    out.push_back(0x80);
    for (int i = 3; i >= 0; --i) out.push_back(uint8_t(bits >> (8 * i)));
  };
  const auto paint = [](std::vector<uint8_t>& out) {
    for (int b : {200, 100, 50, 255}) out.push_back(uint8_t(b));
  };
  std::vector<std::vector<uint8_t>> seeds;
  // One of each shape on the screen.
  std::vector<uint8_t> shapes;
  shapes.push_back(0);
  small(shapes, 50), small(shapes, 50), small(shapes, 20), paint(shapes);
  shapes.push_back(1);
  small(shapes, 100), small(shapes, 60), small(shapes, 30), small(shapes, 5), paint(shapes);
  shapes.push_back(2);
  small(shapes, 10), small(shapes, 10), small(shapes, 40), small(shapes, 30), paint(shapes);
  shapes.push_back(4);
  small(shapes, 0), small(shapes, 0), small(shapes, 200), small(shapes, 100), small(shapes, 5), paint(shapes);
  // This is the fifth command, so it fills. Moving it to an even place would turn it into a
  // stroke, which reads a width before the colour.
  shapes.push_back(5);
  shapes.push_back(6);
  for (int p : {0, 0, 40, 0, 40, 20, 20, 20, 20, 40, 0, 40}) small(shapes, p);
  paint(shapes);
  // The layer byte has 128 taken off, so 200 selects layer 72.
  shapes.push_back(12);
  shapes.push_back(200);
  // Three vertices, each a point, a colour and a second point, then three indices and a last byte
  // for the texture.
  shapes.push_back(9);
  shapes.push_back(3);
  for (int i = 0; i < 3; ++i) {
    small(shapes, i * 30), small(shapes, 10 + i * 5), paint(shapes), small(shapes, 0), small(shapes, 0);
  }
  shapes.push_back(3);
  for (int i : {0, 1, 2}) shapes.push_back(uint8_t(i));
  shapes.push_back(0);
  seeds.push_back(shapes);
  // Text in several scripts and broken UTF-8, aligned three ways, clipped.
  std::vector<uint8_t> text;
  text.push_back(10);
  small(text, 5), small(text, 5), small(text, 150), small(text, 100);
  for (int align : {0, 1, 2}) {
    text.push_back(8);
    text.push_back(1);
    small(text, 100), small(text, 20 + 20 * align);
    text.push_back(uint8_t(align));
    paint(text);
    const std::string run = "Hero 42\n\xD0\x96\xC3\xA9\xE2\x82\xAC \xF0\x9F\x98\x80 \xC0\xAF\xED\xA0\x80\xE2\x82";
    // Input::Text takes the length modulo 64, so a run has to stay below 64 bytes to be read
    // whole; this one has 28.
    text.push_back(uint8_t(run.size()));
    text.insert(text.end(), run.begin(), run.end());
  }
  text.push_back(11);
  seeds.push_back(text);
  // Values no one can draw: NaN, infinities, huge and negative sizes.
  std::vector<uint8_t> bad;
  // The raw bits used below are, in order, a NaN, plus infinity, minus and plus one billion, and
  // 1048576.
  bad.push_back(0);
  raw(bad, 0x7FC00000u), small(bad, 10), small(bad, 10), paint(bad);
  bad.push_back(1);
  small(bad, 10), small(bad, 10), raw(bad, 0x7F800000u), small(bad, 2), paint(bad);
  bad.push_back(2);
  raw(bad, 0xCE6E6B28u), small(bad, 0), raw(bad, 0x4E6E6B28u), small(bad, -100), paint(bad);
  bad.push_back(8);
  bad.push_back(1);
  raw(bad, 0x49800000u), small(bad, 0);
  bad.push_back(1);
  paint(bad);
  bad.push_back(4);
  for (char c : std::string("wide")) bad.push_back(uint8_t(c));
  seeds.push_back(bad);
  return seeds;
}

}  // namespace Platform::Render::Fuzz
