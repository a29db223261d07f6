#pragma once

// The bare SDL2 side of the screen benchmarks: a software renderer over a
// 1280x720 RGBA surface of its own, with its own copies of the interface's
// atlas and of the fonts' glyph pages (the same pixels, the same blend and
// scale modes), drawing a frame's primitives the way an SDL2 program does:
// SDL_RenderFillRectsF for runs of rectangles of one colour,
// SDL_RenderCopyF for every sprite part and glyph (the texture's colour
// and alpha modulated), SDL_RenderGeometry for shapes that are no
// rectangle (discs, rings, turned images), SDL_RenderSetClipRect for a
// list's view. The primitives are taken once, before timing, from a frame
// of ours (its triangles, as the tessellator makes them); drawing them
// touches no heap.

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/render/DrawList.h"
#include "platform/sdl/SdlSystem.h"

namespace Platform::Sdl {
class SdlRenderer;
}

namespace BenchScreens {

class ScreenPeer {
 public:
  struct Op {
    enum class Kind : uint8_t { Fill, Copy, Geometry };
    Kind kind = Kind::Fill;
    bool blend = true;
    // Index into the clips, -1 for none.
    int32_t clip = -1;
    SDL_Texture* texture = nullptr;
    SDL_Color color{};
    SDL_Rect src{};
    SDL_FRect dst{};
    // Fills: the range of rectangles; geometry: of vertices and indices.
    uint32_t first = 0;
    uint32_t count = 0;
    uint32_t firstIndex = 0;
    uint32_t indexCount = 0;
  };

  ScreenPeer(int32_t width, int32_t height);
  ~ScreenPeer();
  ScreenPeer(const ScreenPeer&) = delete;
  ScreenPeer& operator=(const ScreenPeer&) = delete;
  bool Ok() const { return mRenderer != nullptr; }

  // Copies of ours' textures: the interface's atlas and every loaded
  // font's glyph page, by the ids ours knows them by (the pages as they
  // are now: take them after ours drew the frame's glyphs).
  bool TakeTextures(Platform::Sdl::SdlRenderer& ours, std::string& error);
  // A copy of another texture of ours (the view art's), by its id.
  bool AddTexture(uint32_t id, int32_t width, int32_t height, const uint8_t* rgba, bool smooth);

  // The primitives of `list` as ours draws them, appended to `ops`; false
  // when a texture is not known.
  bool Take(const Platform::Render::DrawList& list, Platform::Sdl::SdlRenderer& fonts, std::vector<Op>& ops);

  // One frame: cleared to `background`, then `ops` in order.
  void Clear(Platform::Render::Color background);
  void Draw(const std::vector<Op>& ops, float dy = 0.0f);
  void Finish();

  const uint8_t* Pixels() const { return static_cast<const uint8_t*>(mSurface->pixels); }
  int32_t Pitch() const { return mSurface->pitch; }
  // A clip rectangle ops may name (by the returned index).
  int32_t AddClip(SDL_Rect clip);
  size_t Vertices() const { return mVertices.size(); }

 private:
  SDL_Texture* TextureOf(uint32_t id) const;

  Platform::Sdl::SdlSystem mSystem{0, true};
  int32_t mWidth;
  int32_t mHeight;
  SDL_Surface* mSurface = nullptr;
  SDL_Renderer* mRenderer = nullptr;
  std::vector<std::pair<uint32_t, SDL_Texture*>> mTextures;
  std::vector<SDL_FRect> mRects;
  std::vector<SDL_Vertex> mVertices;
  std::vector<int> mIndices;
  std::vector<SDL_Rect> mClips;
  // A geometry op moved by a frame's offset.
  std::vector<SDL_Vertex> mMoved;
  int32_t mClip = -2;
};

// Pixels of two RGBA frames of the same size whose red, green or blue
// differ by more than `tolerance` levels.
int32_t Differing(const uint8_t* a, int32_t pitchA, const uint8_t* b, int32_t pitchB, int32_t width, int32_t height,
                  int32_t tolerance);

}  // namespace BenchScreens
