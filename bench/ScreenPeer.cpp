/*
 * Replays a tessellated draw list through plain SDL calls on a software renderer, and counts the
 * pixels by which two images differ. Textures are uploaded first. Take then turns each batch into
 * Fill, Copy and Geometry ops in painting order, and Draw replays those ops between Clear and
 * Finish. Ops hold offsets into the object's shared rectangle, vertex, index and clip arrays, plus
 * raw texture pointers, so they can be replayed only by the object that took them and only while
 * its textures live.
 */
#include "bench/ScreenPeer.h"

#include <algorithm>
#include <cstdlib>

#include "client/ui/framework/GraphicsQuality.h"
#include "client/ui/framework/UIAtlas.h"
#include "platform/render/GlyphAtlas.h"
#include "platform/render/Tessellator.h"
#include "platform/sdl/SdlRenderer.h"

namespace BenchScreens {

namespace Render = Platform::Render;

// The software renderer draws straight into the surface's pixels. If the surface or renderer
// cannot be created, mRenderer stays null and the failure shows later, when Upload gets no
// texture. The reserved sizes are no limits: ops keep offsets, so the arrays may move as they
// grow.
ScreenPeer::ScreenPeer(int32_t width, int32_t height) : mWidth(width), mHeight(height) {
  mSurface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
  mRenderer = mSurface != nullptr ? SDL_CreateSoftwareRenderer(mSurface) : nullptr;
  mRects.reserve(1 << 14);
  mVertices.reserve(1 << 16);
  mIndices.reserve(1 << 16);
  mMoved.reserve(1 << 14);
}

// The order matters: destroying a renderer also frees its textures, so they go first, and the
// surface goes last because the renderer draws into it.
ScreenPeer::~ScreenPeer() {
  for (auto& [id, texture] : mTextures) SDL_DestroyTexture(texture);
  if (mRenderer != nullptr) SDL_DestroyRenderer(mRenderer);
  if (mSurface != nullptr) SDL_FreeSurface(mSurface);
}

namespace {

// Copies the pixels into a static texture, so later changes to `rgba` do not reach it. The input
// is tightly packed RGBA, and `format` must also take four bytes per pixel, since both pitches are
// w * 4. Returns null when the texture cannot be created.
SDL_Texture* Upload(SDL_Renderer* renderer, int32_t w, int32_t h, const uint8_t* rgba, bool smooth,
                    uint32_t format = SDL_PIXELFORMAT_RGBA32) {
  SDL_Texture* t = SDL_CreateTexture(renderer, format, SDL_TEXTUREACCESS_STATIC, w, h);
  if (t == nullptr) return nullptr;
  if (format == SDL_PIXELFORMAT_RGBA32) {
    SDL_UpdateTexture(t, nullptr, rgba, w * 4);
  } else {
    std::vector<uint8_t> converted(size_t(w) * size_t(h) * 4);
    SDL_ConvertPixels(w, h, SDL_PIXELFORMAT_RGBA32, rgba, w * 4, format, converted.data(), w * 4);
    SDL_UpdateTexture(t, nullptr, converted.data(), w * 4);
  }
  // Draw sets no blend mode for Copy ops, so they blend only because of this setting on the
  // texture.
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(t, smooth ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
  return t;
}

}  // namespace

// Starts afresh: textures added through AddTexture are dropped too, so call that afterwards, and
// ops taken earlier must not be drawn again because their texture pointers are gone. On failure
// the textures uploaded so far stay registered.
bool ScreenPeer::TakeTextures(Platform::Sdl::SdlRenderer& ours, std::string& error) {
  for (auto& [id, texture] : mTextures) SDL_DestroyTexture(texture);
  mTextures.clear();
  if (const Client::UI::UIAtlas* atlas = Client::UI::UIAtlas::Installed();
      atlas != nullptr && atlas->Texture() != Render::NO_TEXTURE) {
    SDL_Texture* t = Upload(mRenderer, atlas->Width(), atlas->Height(), atlas->Pixels().data(),
                            Client::UI::GraphicsSettings::SmoothSprites());
    if (t == nullptr) {
      error = "the atlas does not become a texture";
      return false;
    }
    mTextures.emplace_back(atlas->Texture(), t);
  }
  // Font ids run from 1 without gaps; the first id without an atlas ends the loop.
  for (Render::FontId font = 1; ours.FontAtlas(font) != nullptr; ++font) {
    const Render::ImageAtlas& image = ours.FontAtlas(font)->Image();
    SDL_Texture* t = Upload(mRenderer, image.Width(), image.Height(), image.Pixels(), false, SDL_PIXELFORMAT_ARGB8888);
    if (t == nullptr) {
      error = "a glyph page does not become a texture";
      return false;
    }
    mTextures.emplace_back(ours.FontTexture(font), t);
  }
  return true;
}

bool ScreenPeer::AddTexture(uint32_t id, int32_t width, int32_t height, const uint8_t* rgba, bool smooth) {
  SDL_Texture* t = Upload(mRenderer, width, height, rgba, smooth);
  if (t == nullptr) return false;
  mTextures.emplace_back(id, t);
  return true;
}

// The first entry with the id wins, so adding an id a second time does not replace its texture.
SDL_Texture* ScreenPeer::TextureOf(uint32_t id) const {
  for (const auto& [known, texture] : mTextures) {
    if (known == id) return texture;
  }
  return nullptr;
}

int32_t ScreenPeer::AddClip(SDL_Rect clip) {
  mClips.push_back(clip);
  return int32_t(mClips.size()) - 1;
}

// Appends to `ops` without clearing it. An unknown texture id returns false with the ops of the
// earlier batches already in place, so the caller cannot use a failed result as a whole picture.
bool ScreenPeer::Take(const Render::DrawList& list, Platform::Sdl::SdlRenderer& fonts, std::vector<Op>& ops) {
  Render::Tessellator tessellator;
  tessellator.Build(list, &fonts, float(mWidth), float(mHeight));
  const auto vertices = tessellator.Vertices();
  const auto indices = tessellator.Indices();
  for (const Render::DrawBatch& b : tessellator.Batches()) {
    if (b.IndexCount == 0 || (b.Clipped && b.Clip.Empty())) continue;
    SDL_Texture* texture = nullptr;
    int32_t texw = 0, texh = 0;
    if (b.Texture != Render::NO_TEXTURE) {
      texture = TextureOf(b.Texture);
      if (texture == nullptr) return false;
      SDL_QueryTexture(texture, nullptr, nullptr, &texw, &texh);
    }
    // Each clipped batch gets an entry of its own, even for an equal rectangle, so fills merge
    // across batches only when both are unclipped (-1).
    const int32_t clip = b.Clipped ? AddClip(SDL_Rect{b.Clip.x, b.Clip.y, b.Clip.w, b.Clip.h}) : -1;
    const Render::Vertex* v = vertices.data() + b.FirstVertex;
    const uint32_t* idx = indices.data() + b.FirstIndex;
    // Triangles that are no rectangle gather into one geometry op until a
    // rectangle comes between.
    Op* shapes = nullptr;
    for (uint32_t i = 0; i < b.IndexCount;) {
      // Two triangles (a b c, a c d) that make an upright rectangle of one
      // colour (and, textured, an upright part of the texture).
      if (i + 6 <= b.IndexCount && idx[i + 3] == idx[i] && idx[i + 4] == idx[i + 2]) {
        const Render::Vertex& p0 = v[idx[i]];
        const Render::Vertex& p1 = v[idx[i + 1]];
        const Render::Vertex& p2 = v[idx[i + 2]];
        const Render::Vertex& p3 = v[idx[i + 5]];
        // The corners must run top left, top right, bottom right, bottom left. The strict
        // comparisons send empty or flipped rectangles, and mirrored texture parts, to the
        // geometry path.
        const bool upright = p0.position.y == p1.position.y && p1.position.x == p2.position.x &&
                             p2.position.y == p3.position.y && p3.position.x == p0.position.x &&
                             p0.position.x < p1.position.x && p0.position.y < p3.position.y;
        const bool oneColour = p0.color == p1.color && p0.color == p2.color && p0.color == p3.color;
        const bool mapped = texture == nullptr || (p0.uv.y == p1.uv.y && p1.uv.x == p2.uv.x && p2.uv.y == p3.uv.y &&
                                                   p3.uv.x == p0.uv.x && p0.uv.x < p1.uv.x && p0.uv.y < p3.uv.y);
        if (upright && oneColour && mapped) {
          const SDL_FRect d{p0.position.x, p0.position.y, p2.position.x - p0.position.x, p2.position.y - p0.position.y};
          const SDL_Color c{p0.color.r, p0.color.g, p0.color.b, p0.color.a};
          // Later triangles must open a new op, or they would be painted before this rectangle.
          shapes = nullptr;
          if (texture != nullptr) {
            Op op;
            op.kind = Op::Kind::Copy;
            op.clip = clip;
            op.texture = texture;
            op.color = c;
            // The source is cut to whole texels: edges at 10.5 and 20.5 give x = 10 and w =
            // int(20.5 - 10) = 10. A part that comes out with no width or height yields no op.
            op.src.x = int(p0.uv.x * float(texw));
            op.src.y = int(p0.uv.y * float(texh));
            op.src.w = int(p2.uv.x * float(texw) - float(op.src.x));
            op.src.h = int(p2.uv.y * float(texh) - float(op.src.y));
            op.dst = d;
            if (op.src.w > 0 && op.src.h > 0) ops.push_back(op);
          } else {
            // Neighbouring fills of the same colour, clip and blending become one op. The last
            // test makes sure its rectangles end where the next one is stored, as another op list
            // may have added some since.
            Op* last = ops.empty() ? nullptr : &ops.back();
            if (last != nullptr && last->kind == Op::Kind::Fill && last->clip == clip && last->blend == !b.Opaque &&
                last->color.r == c.r && last->color.g == c.g && last->color.b == c.b && last->color.a == c.a &&
                last->first + last->count == mRects.size()) {
              ++last->count;
            } else {
              Op op;
              op.kind = Op::Kind::Fill;
              op.blend = !b.Opaque;
              op.clip = clip;
              op.color = c;
              op.first = uint32_t(mRects.size());
              op.count = 1;
              ops.push_back(op);
            }
            mRects.push_back(d);
          }
          i += 6;
          continue;
        }
      }
      if (shapes == nullptr || shapes != &ops.back()) {
        Op op;
        op.kind = Op::Kind::Geometry;
        op.blend = !b.Opaque;
        op.clip = clip;
        op.texture = texture;
        op.first = uint32_t(mVertices.size());
        op.firstIndex = uint32_t(mIndices.size());
        ops.push_back(op);
        shapes = &ops.back();
      }
      for (uint32_t k = 0; k < 3; ++k) {
        const Render::Vertex& p = v[idx[i + k]];
        mVertices.push_back(SDL_Vertex{SDL_FPoint{p.position.x, p.position.y}, SDL_Color{p.color.r, p.color.g, p.color.b, p.color.a},
                                       SDL_FPoint{p.uv.x, p.uv.y}});
        // Indices count from the op's own first vertex, and corners are not shared: two triangles
        // over four corners become six vertices with indices 0 to 5.
        mIndices.push_back(int(shapes->count));
        ++shapes->count;
        ++shapes->indexCount;
      }
      i += 3;
    }
  }
  return true;
}

// Lifts the clip so that the whole target is cleared, and resets mClip with it so that Draw's
// record matches the renderer.
void ScreenPeer::Clear(Render::Color background) {
  SDL_RenderSetClipRect(mRenderer, nullptr);
  mClip = -1;
  SDL_SetRenderDrawColor(mRenderer, background.r, background.g, background.b, background.a);
  SDL_RenderClear(mRenderer);
}

// `dy` shifts what is drawn but not the clip rectangles, as when content scrolls under a fixed
// window. The stored arrays stay unchanged, so the same ops can be replayed at other offsets.
void ScreenPeer::Draw(const std::vector<Op>& ops, float dy) {
  SDL_FRect moved[64];
  for (const Op& op : ops) {
    // mClip outlives the call, so a following Draw also skips setting a clip that is already in
    // force.
    if (op.clip != mClip) {
      SDL_RenderSetClipRect(mRenderer, op.clip >= 0 ? &mClips[size_t(op.clip)] : nullptr);
      mClip = op.clip;
    }
    switch (op.kind) {
      case Op::Kind::Fill: {
        SDL_SetRenderDrawBlendMode(mRenderer, op.blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(mRenderer, op.color.r, op.color.g, op.color.b, op.color.a);
        if (dy == 0.0f) {
          SDL_RenderFillRectsF(mRenderer, mRects.data() + op.first, int(op.count));
          break;
        }
        // Shifted copies go out in blocks of the stack array's size: 150 rectangles are drawn as
        // 64, 64 and 22.
        for (uint32_t at = 0; at < op.count; at += 64) {
          const uint32_t n = std::min<uint32_t>(64, op.count - at);
          for (uint32_t i = 0; i < n; ++i) {
            moved[i] = mRects[op.first + at + i];
            moved[i].y += dy;
          }
          SDL_RenderFillRectsF(mRenderer, moved, int(n));
        }
        break;
      }
      case Op::Kind::Copy: {
        SDL_SetTextureColorMod(op.texture, op.color.r, op.color.g, op.color.b);
        SDL_SetTextureAlphaMod(op.texture, op.color.a);
        SDL_FRect d = op.dst;
        d.y += dy;
        SDL_RenderCopyF(mRenderer, op.texture, &op.src, &d);
        break;
      }
      case Op::Kind::Geometry: {
        if (op.texture != nullptr) {
          // Colour and alpha modulation stay on a texture, so the values an earlier Copy op left
          // are reset; the vertices carry their own colours.
          SDL_SetTextureColorMod(op.texture, 255, 255, 255);
          SDL_SetTextureAlphaMod(op.texture, 255);
        } else {
          SDL_SetRenderDrawBlendMode(mRenderer, op.blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
        }
        const SDL_Vertex* at = mVertices.data() + op.first;
        if (dy != 0.0f) {
          mMoved.assign(at, at + op.count);
          for (SDL_Vertex& p : mMoved) p.position.y += dy;
          at = mMoved.data();
        }
        SDL_RenderGeometry(mRenderer, op.texture, at, int(op.count), mIndices.data() + op.firstIndex, int(op.indexCount));
        break;
      }
    }
  }
}

// SDL may queue draw calls; the flush carries them out, so read the surface's pixels only after
// this.
void ScreenPeer::Finish() {
  SDL_SetRenderDrawBlendMode(mRenderer, SDL_BLENDMODE_BLEND);
  SDL_RenderFlush(mRenderer);
}

// Counts pixels, not channels: one is counted once if any of its first three bytes differs by more
// than `tolerance`. The fourth byte is ignored. With a tolerance of 2, 100 against 102 passes and
// 100 against 103 counts. Each image steps by its own pitch, so padded rows are fine.
int32_t Differing(const uint8_t* a, int32_t pitchA, const uint8_t* b, int32_t pitchB, int32_t width, int32_t height,
                  int32_t tolerance) {
  auto apart = [tolerance](uint8_t p, uint8_t q) { return std::abs(int32_t(p) - int32_t(q)) > tolerance; };
  int32_t differing = 0;
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* p = a + size_t(y) * size_t(pitchA);
    const uint8_t* q = b + size_t(y) * size_t(pitchB);
    for (int32_t x = 0; x < width * 4; x += 4) {
      if (apart(p[x], q[x]) || apart(p[x + 1], q[x + 1]) || apart(p[x + 2], q[x + 2])) ++differing;
    }
  }
  return differing;
}

}  // namespace BenchScreens
