/*
 * Records drawing commands for later playback and lets two recordings be compared. Each drawing
 * call appends one fixed-size command, while points, vertices, indices and text go into shared
 * buffers that the command refers to by offset and count. Layer and clip are taken from the list's
 * current state at the time of the call. A reader gets the sequence from DrawingOrder and the data
 * of each command from the ...Of methods. Digest and operator== go through those same methods, so
 * they judge content and not buffer positions.
 */
#include "platform/render/DrawList.h"

#include <algorithm>
#include <cstring>

namespace Platform::Render {

namespace {

// The starting value and multiplier of 64-bit FNV-1a; HashBytes does its xor-then-multiply step
// for each byte.
constexpr uint64_t FNV_OFFSET = 14695981039346656037ull;
constexpr uint64_t FNV_PRIME = 1099511628211ull;

void HashBytes(uint64_t& hash, const void* data, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < size; ++i) {
    hash ^= bytes[i];
    hash *= FNV_PRIME;
  }
}

template <class T>
void HashValue(uint64_t& hash, const T& value) {
  // Hashes the raw memory of the value, so T must have no padding, whose bytes are unspecified.
  // Vectors, colours and rectangles are therefore fed in as single numbers.
  HashBytes(hash, &value, sizeof(T));
}

// Floats by their bits, so that the digest tells -0 from 0 as the pixels may.
void HashFloat(uint64_t& hash, float value) {
  uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  HashValue(hash, bits);
}

void HashVec(uint64_t& hash, Vec2 v) {
  HashFloat(hash, v.x);
  HashFloat(hash, v.y);
}

void HashColor(uint64_t& hash, Color c) { HashValue(hash, c.Packed()); }

Rect Intersect(Rect a, Rect b) {
  const float left = std::max(a.x, b.x);
  const float top = std::max(a.y, b.y);
  const float right = std::min(a.Right(), b.Right());
  const float bottom = std::min(a.Bottom(), b.Bottom());
  // Rectangles that don't meet give a zero size and not a negative one: x ranges 0..10 and 20..30
  // yield left 20, right 10 and width 0.
  return Rect{left, top, std::max(0.0f, right - left), std::max(0.0f, bottom - top)};
}

}  // namespace

void DrawList::Clear() {
  // Clearing a vector keeps its capacity, so a list refilled again and again reuses its memory.
  mCommands.clear();
  mPoints.clear();
  mVertices.clear();
  mIndices.clear();
  mText.clear();
  mClips.clear();
  // Drops clips that were pushed and never popped, so they don't carry over into the next
  // recording.
  mClipStack.clear();
  mLayer = 0;
}

// Clip numbers are positions in mClips plus one, and 0 means no clip. Each stored rectangle is
// already cut to the enclosing one, so a command needs only the top number: pushing {0, 0, 10, 10}
// and then {5, 5, 10, 10} stores {5, 5, 5, 5} as number 2.
void DrawList::PushClip(Rect clip) {
  if (!mClipStack.empty() && mClipStack.back() != 0) clip = Intersect(clip, mClips[mClipStack.back() - 1]);
  // Tested after the intersection, because the combined rectangle is what gets stored and what
  // inner clips are cut against.
  if (!clip.IsFinite()) clip = Rect{};
  // This branch still pushes a number, so the matching PopClip removes that one and not the
  // enclosing clip's.
  if (mClips.size() >= MAX_CLIPS) {
    // Out of clip slots: the enclosing clip goes on.
    mClipStack.push_back(mClipStack.empty() ? uint16_t(0) : mClipStack.back());
    return;
  }
  mClips.push_back(clip);
  mClipStack.push_back(uint16_t(mClips.size()));
}

void DrawList::PopClip() {
  // Only the stack shrinks. The rectangle stays in mClips because recorded commands still refer to
  // it by number; a pop on an empty stack does nothing.
  if (!mClipStack.empty()) mClipStack.pop_back();
}

// Stamps the command with the current layer and clip, so later changes to them affect later
// commands only. The reference is good until the next Add, which may reallocate mCommands; callers
// fill it in at once.
DrawCommand& DrawList::Add(CommandKind kind, Color color) {
  DrawCommand& command = mCommands.emplace_back();
  command.Kind = kind;
  command.Layer = mLayer;
  command.Clip = mClipStack.empty() ? uint16_t(0) : mClipStack.back();
  command.Paint = color;
  return command;
}

void DrawList::FillCircle(Vec2 centre, float radius, Color color) {
  DrawCommand& c = Add(CommandKind::FillCircle, color);
  c.A = centre;
  // The radius travels in B.x, and B.y is unused.
  c.B = Vec2{radius, 0.0f};
}

void DrawList::StrokeCircle(Vec2 centre, float radius, float width, Color color) {
  DrawCommand& c = Add(CommandKind::StrokeCircle, color);
  c.A = centre;
  c.B = Vec2{radius, 0.0f};
  c.Width = width;
}

void DrawList::FillRect(Rect rect, Color color) {
  DrawCommand& c = Add(CommandKind::FillRect, color);
  c.A = Vec2{rect.x, rect.y};
  // B holds the size here, not the opposite corner, whereas Line stores its end point in B.
  c.B = Vec2{rect.w, rect.h};
}

void DrawList::StrokeRect(Rect rect, float width, Color color) {
  DrawCommand& c = Add(CommandKind::StrokeRect, color);
  c.A = Vec2{rect.x, rect.y};
  c.B = Vec2{rect.w, rect.h};
  c.Width = width;
}

void DrawList::Line(Vec2 from, Vec2 to, float width, Color color) {
  DrawCommand& c = Add(CommandKind::Line, color);
  c.A = from;
  c.B = to;
  c.Width = width;
}

void DrawList::FillPolygon(std::span<const Vec2> points, Color color) {
  DrawCommand& c = Add(CommandKind::FillPolygon, color);
  // First must be read before the insert. After a triangle, a four-point polygon gets First 3 and
  // Count 4. The points are copied, so the caller's span may go away after the call.
  c.First = uint32_t(mPoints.size());
  c.Count = uint32_t(points.size());
  mPoints.insert(mPoints.end(), points.begin(), points.end());
}

void DrawList::StrokePolygon(std::span<const Vec2> points, float width, Color color, bool closed) {
  DrawCommand& c = Add(CommandKind::StrokePolygon, color);
  c.Width = width;
  c.Closed = closed;
  c.First = uint32_t(mPoints.size());
  c.Count = uint32_t(points.size());
  mPoints.insert(mPoints.end(), points.begin(), points.end());
}

void DrawList::TexturedQuad(TextureId texture, Rect dest, Rect source, Color tint) {
  DrawCommand& c = Add(CommandKind::TexturedQuad, tint);
  c.Handle = texture;
  c.A = Vec2{dest.x, dest.y};
  c.B = Vec2{dest.w, dest.h};
  c.Source = source;
}

void DrawList::Text(FontId font, Vec2 anchor, std::string_view utf8, Color color, TextAlign align) {
  DrawCommand& c = Add(CommandKind::Text, color);
  c.Handle = font;
  c.A = anchor;
  c.Align = align;
  c.First = uint32_t(mText.size());
  // Count is in bytes, not characters, so "é" in UTF-8 counts as 2. No terminating zero is stored.
  c.Count = uint32_t(utf8.size());
  mText.insert(mText.end(), utf8.begin(), utf8.end());
}

void DrawList::Mesh(TextureId texture, std::span<const Vertex> vertices, std::span<const uint32_t> indices) {
  DrawCommand& c = Add(CommandKind::Mesh, WHITE);
  c.Handle = texture;
  c.First = uint32_t(mVertices.size());
  c.Count = uint32_t(vertices.size());
  // A mesh needs two ranges, one in the vertex and one in the index buffer. The index values are
  // stored as given, without First added to them.
  c.FirstIndex = uint32_t(mIndices.size());
  c.IndexCount = uint32_t(indices.size());
  mVertices.insert(mVertices.end(), vertices.begin(), vertices.end());
  mIndices.insert(mIndices.end(), indices.begin(), indices.end());
}

std::span<const Vec2> DrawList::PointsOf(const DrawCommand& command) const {
  // First and Count refer to different buffers depending on the kind, so another kind's range must
  // not be applied to mPoints. The span points into the list and is valid until the next polygon
  // is added or the list is cleared.
  if (command.Kind != CommandKind::FillPolygon && command.Kind != CommandKind::StrokePolygon) return {};
  return std::span<const Vec2>(mPoints).subspan(command.First, command.Count);
}

std::span<const Vertex> DrawList::VerticesOf(const DrawCommand& command) const {
  if (command.Kind != CommandKind::Mesh) return {};
  return std::span<const Vertex>(mVertices).subspan(command.First, command.Count);
}

std::span<const uint32_t> DrawList::IndicesOf(const DrawCommand& command) const {
  if (command.Kind != CommandKind::Mesh) return {};
  return std::span<const uint32_t>(mIndices).subspan(command.FirstIndex, command.IndexCount);
}

std::string_view DrawList::TextOf(const DrawCommand& command) const {
  // An empty text returns early, which avoids pointer arithmetic on a buffer that may have no
  // storage yet.
  if (command.Kind != CommandKind::Text || command.Count == 0) return {};
  return std::string_view(mText.data() + command.First, command.Count);
}

bool DrawList::ClipOf(const DrawCommand& command, Rect& clip) const {
  // Returns false for an unclipped command and leaves `clip` untouched, so callers must check the
  // result first.
  if (command.Clip == 0 || command.Clip > mClips.size()) return false;
  clip = mClips[command.Clip - 1];
  return true;
}

// Fills `order` with command positions, lowest layer first and in recorded order within a layer.
// Although const, it uses mSortKeys as scratch space, so two threads must not call it on one list
// at the same time.
void DrawList::DrawingOrder(std::vector<uint32_t>& order) const {
  order.clear();
  bool sorted = true;
  for (size_t i = 1; i < mCommands.size(); ++i) {
    // Layers that never decrease are already in drawing order, so the positions are copied out
    // without building keys or sorting.
    if (mCommands[i].Layer < mCommands[i - 1].Layer) {
      sorted = false;
      break;
    }
  }
  if (sorted) {
    for (size_t i = 0; i < mCommands.size(); ++i) order.push_back(uint32_t(i));
    return;
  }
  // Layer in the high half, position in the low: a plain sort keeps the
  // order within a layer without a stable sort's scratch buffer.
  mSortKeys.clear();
  for (size_t i = 0; i < mCommands.size(); ++i) {
    // The shift makes negative layers compare correctly as unsigned numbers: -1 becomes 32767 and
    // 0 becomes 32768, so a command on layer -1 sorts before each one on layer 0.
    const uint64_t layer = uint64_t(int32_t(mCommands[i].Layer) + 32768);
    mSortKeys.push_back(layer << 32 | uint64_t(i));
  }
  std::sort(mSortKeys.begin(), mSortKeys.end());
  for (uint64_t key : mSortKeys) order.push_back(uint32_t(key & 0xffffffffu));
}

// Covers commands in recorded order, not drawing order, and hashes the clip rectangle itself in
// place of its number.
uint64_t DrawList::Digest() const {
  uint64_t hash = FNV_OFFSET;
  HashValue(hash, uint64_t(mCommands.size()));
  for (const DrawCommand& c : mCommands) {
    HashValue(hash, uint8_t(c.Kind));
    HashValue(hash, uint8_t(c.Align));
    HashValue(hash, uint8_t(c.Closed ? 1 : 0));
    HashValue(hash, c.Layer);
    Rect clip;
    if (ClipOf(c, clip)) {
      HashFloat(hash, clip.x);
      HashFloat(hash, clip.y);
      HashFloat(hash, clip.w);
      HashFloat(hash, clip.h);
    } else {
      // A marker byte stands in for the four floats when there is no clip.
      HashValue(hash, uint8_t(0xff));
    }
    HashColor(hash, c.Paint);
    HashFloat(hash, c.Width);
    HashVec(hash, c.A);
    HashVec(hash, c.B);
    HashFloat(hash, c.Source.x);
    HashFloat(hash, c.Source.y);
    HashFloat(hash, c.Source.w);
    HashFloat(hash, c.Source.h);
    HashValue(hash, c.Handle);
    for (Vec2 p : PointsOf(c)) HashVec(hash, p);
    for (const Vertex& v : VerticesOf(c)) {
      HashVec(hash, v.position);
      HashColor(hash, v.color);
      HashVec(hash, v.uv);
    }
    for (uint32_t i : IndicesOf(c)) HashValue(hash, i);
    const std::string_view text = TextOf(c);
    HashValue(hash, uint32_t(text.size()));
    HashBytes(hash, text.data(), text.size());
  }
  return hash;
}

// Compares in recorded order, so the same commands added in another sequence make the lists
// unequal even if their layers would draw them alike.
bool DrawList::operator==(const DrawList& other) const {
  // Floats by their bits, as the digest takes them: a list with NaN in it
  // equals itself.
  const auto same = [](float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; };
  const auto sameVec = [&](Vec2 a, Vec2 b) { return same(a.x, b.x) && same(a.y, b.y); };
  const auto sameRect = [&](Rect a, Rect b) { return same(a.x, b.x) && same(a.y, b.y) && same(a.w, b.w) && same(a.h, b.h); };
  if (mCommands.size() != other.mCommands.size()) return false;
  for (size_t i = 0; i < mCommands.size(); ++i) {
    const DrawCommand& a = mCommands[i];
    const DrawCommand& b = other.mCommands[i];
    // Offsets into the buffers may differ; what they point at may not.
    if (a.Kind != b.Kind || a.Align != b.Align || a.Closed != b.Closed || a.Layer != b.Layer || !(a.Paint == b.Paint) ||
        !same(a.Width, b.Width) || !sameVec(a.A, b.A) || !sameVec(a.B, b.B) || !sameRect(a.Source, b.Source) ||
        a.Handle != b.Handle) {
      return false;
    }
    Rect ca, cb;
    const bool hasA = ClipOf(a, ca);
    const bool hasB = other.ClipOf(b, cb);
    // The rectangles are compared only when both commands have one; ClipOf leaves them unfilled
    // otherwise.
    if (hasA != hasB || (hasA && !sameRect(ca, cb))) return false;
    const auto pa = PointsOf(a), pb = other.PointsOf(b);
    // With both end iterators given, std::equal also returns false for differing lengths, so
    // counts need no test of their own.
    if (!std::equal(pa.begin(), pa.end(), pb.begin(), pb.end(), sameVec)) return false;
    const auto va = VerticesOf(a), vb = other.VerticesOf(b);
    if (!std::equal(va.begin(), va.end(), vb.begin(), vb.end(), [&](const Vertex& x, const Vertex& y) {
          return sameVec(x.position, y.position) && x.color == y.color && sameVec(x.uv, y.uv);
        })) {
      return false;
    }
    const auto ia = IndicesOf(a), ib = other.IndicesOf(b);
    if (!std::equal(ia.begin(), ia.end(), ib.begin(), ib.end())) return false;
    if (TextOf(a) != other.TextOf(b)) return false;
  }
  return true;
}

}  // namespace Platform::Render
