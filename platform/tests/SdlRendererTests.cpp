// The SDL backend drawing offscreen through the software renderer, with no
// display: the pixels of shapes, clips, layers and textured quads where a
// hand-worked projection puts them, text from our glyph atlas pixel for
// pixel as SDL_ttf draws the same string, repeatable frames, and commands
// that cannot be drawn left out without harm.

#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/render/DrawList.h"
#include "platform/render/Utf8.h"
#include "platform/sdl/SdlRenderer.h"
#include "platform/sdl/SdlSystem.h"

using namespace Platform::Render;
using Platform::Sdl::SdlRenderer;

namespace {

constexpr Color BG = Color::Rgb(10, 20, 30);
constexpr Color RED = Color::Rgb(200, 0, 0);
constexpr Color BLUE = Color::Rgb(0, 0, 200);

uint32_t At(const SdlRenderer& r, int x, int y) {
  const uint8_t* p = r.Pixels() + size_t(y) * size_t(r.Pitch()) + size_t(x) * 4;
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

std::unique_ptr<SdlRenderer> Offscreen(int w, int h) {
  std::string error;
  auto renderer = SdlRenderer::CreateOffscreen(w, h, error);
  EXPECT_NE(renderer, nullptr) << error;
  return renderer;
}

TEST(SdlRenderer, ShapesCoverThePixelsTheirCoordinatesName) {
  auto r = Offscreen(100, 100);
  ASSERT_NE(r, nullptr);
  r->SetDigestFrames(true);
  DrawList list;
  list.FillRect(Rect{10, 20, 30, 40}, RED);
  list.FillCircle(Vec2{70, 70}, 10, BLUE);
  list.Line(Vec2{0, 95}, Vec2{100, 95}, 2, RED);
  r->Render(list, BG);
  // The rectangle covers columns 10..39 and rows 20..59.
  EXPECT_EQ(At(*r, 10, 20), RED.Packed());
  EXPECT_EQ(At(*r, 39, 59), RED.Packed());
  EXPECT_EQ(At(*r, 40, 20), BG.Packed());
  EXPECT_EQ(At(*r, 10, 60), BG.Packed());
  EXPECT_EQ(At(*r, 9, 20), BG.Packed());
  // The circle at its centre and just inside; background past its radius.
  EXPECT_EQ(At(*r, 70, 70), BLUE.Packed());
  EXPECT_EQ(At(*r, 78, 70), BLUE.Packed());
  EXPECT_EQ(At(*r, 70, 62), BLUE.Packed());
  EXPECT_EQ(At(*r, 81, 70), BG.Packed());
  EXPECT_EQ(At(*r, 78, 78), BG.Packed());
  // A line of width 2 along y = 95 covers rows 94 and 95.
  EXPECT_EQ(At(*r, 50, 94), RED.Packed());
  EXPECT_EQ(At(*r, 50, 95), RED.Packed());
  EXPECT_EQ(At(*r, 50, 96), BG.Packed());
  EXPECT_EQ(r->LastFrame().ListDigest, list.Digest());
  EXPECT_EQ(r->LastFrame().Dropped, 0u);
}

TEST(SdlRenderer, ClipsLayersAndTranslucentPaint) {
  auto r = Offscreen(64, 64);
  ASSERT_NE(r, nullptr);
  DrawList list;
  list.SetLayer(5);
  list.FillRect(Rect{0, 0, 32, 32}, BLUE);
  list.SetLayer(1);
  list.FillRect(Rect{0, 0, 64, 64}, RED);
  list.PushClip(Rect{40, 40, 10, 10});
  list.SetLayer(7);
  list.FillRect(Rect{0, 0, 64, 64}, BLUE);
  list.PopClip();
  list.FillRect(Rect{0, 50, 10, 10}, Color::Rgba(255, 255, 255, 128));
  r->Render(list, BG);
  // Layer 5 lies over layer 1 although added first.
  EXPECT_EQ(At(*r, 5, 5), BLUE.Packed());
  EXPECT_EQ(At(*r, 35, 35), RED.Packed());
  // The clipped rectangle only inside its clip.
  EXPECT_EQ(At(*r, 40, 40), BLUE.Packed());
  EXPECT_EQ(At(*r, 49, 49), BLUE.Packed());
  EXPECT_EQ(At(*r, 50, 50), RED.Packed());
  EXPECT_EQ(At(*r, 39, 45), RED.Packed());
  // Half white over red: about halfway.
  const uint32_t mixed = At(*r, 5, 55);
  EXPECT_NEAR(int(mixed >> 24), (200 + 255) / 2, 2);
  EXPECT_NEAR(int(mixed >> 16 & 0xff), 255 / 2, 2);
}

TEST(SdlRenderer, TexturedQuadsSampleTheirPartOfTheAtlas) {
  auto r = Offscreen(40, 20);
  ASSERT_NE(r, nullptr);
  // A 4 x 2 atlas: left half two colours stacked, right half one.
  const uint8_t pixels[] = {
      255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 255,
      0, 255, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 0, 0, 255, 255,
  };
  std::string error;
  const TextureId texture = r->CreateTexture(4, 2, pixels, error);
  ASSERT_NE(texture, NO_TEXTURE) << error;
  DrawList list;
  list.TexturedQuad(texture, Rect{0, 0, 20, 20}, Rect{0, 0, 0.5f, 1});
  list.TexturedQuad(texture, Rect{20, 0, 20, 20}, Rect{0.5f, 0, 0.5f, 1}, Color::Rgb(128, 128, 128));
  r->Render(list, BG);
  EXPECT_EQ(At(*r, 10, 4), Color::Rgb(255, 0, 0).Packed());
  EXPECT_EQ(At(*r, 10, 15), Color::Rgb(0, 255, 0).Packed());
  const uint32_t tinted = At(*r, 30, 10);
  EXPECT_EQ(tinted >> 24, 0u);
  EXPECT_NEAR(int(tinted >> 8 & 0xff), 128, 1);
  // An unknown texture's quad is left out.
  list.Clear();
  list.TexturedQuad(99, Rect{0, 0, 20, 20}, Rect{0, 0, 1, 1});
  r->Render(list, BG);
  EXPECT_EQ(At(*r, 10, 10), BG.Packed());
  EXPECT_EQ(r->LastFrame().Dropped, 1u);
}

TEST(SdlRenderer, TextFromTheGlyphAtlasMatchesSdlTtfPixelForPixel) {
  auto r = Offscreen(200, 40);
  ASSERT_NE(r, nullptr);
  std::string error;
  const FontId font = r->LoadFont(Platform::Sdl::DEFAULT_FONT_PATH, 16, error);
  ASSERT_NE(font, NO_FONT) << error;
  const std::string text = "Hero 123, health";
  DrawList list;
  list.Text(font, Vec2{10, 5}, text, Color::Rgb(250, 240, 100));
  r->Render(list, BG);
  std::vector<uint8_t> ours(r->Pixels(), r->Pixels() + size_t(r->Pitch()) * 40);

  // The same string through SDL_ttf, its surface placed at the pen (the
  // first glyph does not reach left of it).
  TTF_Font* ttf = TTF_OpenFont(Platform::Sdl::DEFAULT_FONT_PATH, 16);
  ASSERT_NE(ttf, nullptr);
  TTF_SetFontKerning(ttf, 0);
  SDL_Surface* label = TTF_RenderUTF8_Blended(ttf, text.c_str(), SDL_Color{250, 240, 100, 255});
  ASSERT_NE(label, nullptr);
  std::string ignored;
  auto peer = Offscreen(200, 40);
  SDL_Surface* target = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(peer->Pixels()), 200, 40, 32,
                                                           peer->Pitch(), SDL_PIXELFORMAT_RGBA32);
  SDL_FillRect(target, nullptr, SDL_MapRGBA(target->format, BG.r, BG.g, BG.b, 255));
  SDL_Rect at{10, 5, label->w, label->h};
  SDL_SetSurfaceBlendMode(label, SDL_BLENDMODE_BLEND);
  SDL_BlitSurface(label, nullptr, target, &at);
  int lit = 0, differing = 0, worst = 0;
  for (size_t i = 0; i < ours.size(); i += 4) {
    const uint8_t* theirs = peer->Pixels() + i;
    if (ours[i] != BG.r) ++lit;
    for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(int(ours[i + size_t(c)]) - int(theirs[c])));
    if (std::memcmp(&ours[i], theirs, 3) != 0) ++differing;
  }
  EXPECT_GT(lit, 100);
  // Blending rounds a little differently in the two paths.
  EXPECT_LE(worst, 2) << differing << " pixels differ";
  SDL_FreeSurface(target);
  SDL_FreeSurface(label);
  TTF_CloseFont(ttf);
}

TEST(SdlRenderer, TranslucentClippedTextBlendsAsSdlBlendsItsGlyphs) {
  auto r = Offscreen(120, 40);
  ASSERT_NE(r, nullptr);
  std::string error;
  const FontId font = r->LoadFont(Platform::Sdl::DEFAULT_FONT_PATH, 20, error);
  ASSERT_NE(font, NO_FONT) << error;
  const Color paint = Color::Rgba(200, 100, 50, 160);
  DrawList list;
  list.FillRect(Rect{0, 0, 60, 40}, Color::Rgb(250, 250, 250));
  list.PushClip(Rect{12, 0, 200, 27});
  list.Text(font, Vec2{8, 6}, "Wg@", paint);
  list.PopClip();
  r->Render(list, BG);

  // SDL's own blit of each glyph out of the atlas, colour and alpha
  // modulated, onto the same background, clipped alike.
  auto peer = Offscreen(120, 40);
  DrawList back;
  back.FillRect(Rect{0, 0, 60, 40}, Color::Rgb(250, 250, 250));
  peer->Render(back, BG);
  SDL_Surface* target = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(peer->Pixels()), 120, 40, 32,
                                                           peer->Pitch(), SDL_PIXELFORMAT_RGBA32);
  const SDL_Rect clip{12, 0, 200, 27};
  SDL_SetClipRect(target, &clip);
  GlyphAtlas& atlas = *r->Font(font);
  const ImageAtlas& image = atlas.Image();
  SDL_Surface* glyphs = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(image.Pixels()), image.Width(),
                                                           image.Height(), 32, image.Width() * 4, SDL_PIXELFORMAT_RGBA32);
  SDL_SetSurfaceColorMod(glyphs, paint.r, paint.g, paint.b);
  SDL_SetSurfaceAlphaMod(glyphs, paint.a);
  SDL_SetSurfaceBlendMode(glyphs, SDL_BLENDMODE_BLEND);
  int pen = 8;
  for (char c : std::string("Wg@")) {
    const Glyph* g = atlas.Find(uint32_t(c));
    ASSERT_NE(g, nullptr);
    SDL_Rect from{g->Area.x, g->Area.y, g->Area.w, g->Area.h};
    SDL_Rect to{pen + g->OffsetX, 6 + g->OffsetY, g->Area.w, g->Area.h};
    SDL_BlitSurface(glyphs, &from, target, &to);
    pen += g->Advance;
  }
  int differing = 0;
  for (size_t i = 0; i < size_t(r->Pitch()) * 40; ++i) differing += r->Pixels()[i] != peer->Pixels()[i] ? 1 : 0;
  EXPECT_EQ(differing, 0);
  // Left of the clip the glyph is cut off.
  EXPECT_EQ(At(*r, 9, 16), Color::Rgb(250, 250, 250).Packed());
  SDL_FreeSurface(glyphs);
  SDL_FreeSurface(target);
}

TEST(SdlRenderer, GlyphsMetLaterJoinTheAtlasAndUnknownOnesDrawTheReplacement) {
  auto r = Offscreen(120, 30);
  ASSERT_NE(r, nullptr);
  std::string error;
  const FontId font = r->LoadFont(Platform::Sdl::DEFAULT_FONT_PATH, 14, error);
  ASSERT_NE(font, NO_FONT) << error;
  GlyphAtlas* atlas = r->Font(font);
  ASSERT_NE(atlas, nullptr);
  const int32_t before = atlas->GlyphCount();
  DrawList list;
  // Cyrillic is not preloaded; U+10FFFD is in no font; a bad byte.
  list.Text(font, Vec2{2, 2}, "\xD0\x96\xD0\xB8\xF4\x8F\xBF\xBD\xFF", WHITE);
  r->Render(list, BLACK);
  EXPECT_EQ(atlas->GlyphCount(), before + 2);
  EXPECT_TRUE(atlas->Has(0x416));
  EXPECT_FALSE(atlas->Has(0x10FFFD));
  int lit = 0;
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 120; ++x) lit += (At(*r, x, y) >> 24) > 128 ? 1 : 0;
  }
  EXPECT_GT(lit, 20);
  // The width: two letters and two replacement glyphs.
  const Glyph* replacement = atlas->Find(REPLACEMENT_CHARACTER);
  ASSERT_NE(replacement, nullptr);
  EXPECT_EQ(atlas->Measure("\xD0\x96\xD0\xB8\xF4\x8F\xBF\xBD\xFF"),
            atlas->Find(0x416)->Advance + atlas->Find(0x438)->Advance + 2 * replacement->Advance);
}

TEST(SdlRenderer, AMissingFontIsAnErrorAndShapesStillDraw) {
  auto r = Offscreen(50, 50);
  ASSERT_NE(r, nullptr);
  std::string error;
  EXPECT_EQ(r->LoadFont("/nonexistent/DejaVuSans.ttf", 14, error), NO_FONT);
  EXPECT_NE(error.find("/nonexistent/DejaVuSans.ttf"), std::string::npos);
  EXPECT_EQ(r->LoadFont(Platform::Sdl::DEFAULT_FONT_PATH, 0, error), NO_FONT);
  DrawList list;
  list.Text(NO_FONT, Vec2{0, 0}, "text", WHITE);
  list.FillRect(Rect{0, 0, 10, 10}, RED);
  r->Render(list, BG);
  EXPECT_EQ(At(*r, 5, 5), RED.Packed());
  EXPECT_EQ(r->LastFrame().Dropped, 1u);
}

TEST(SdlRenderer, TheSameListGivesTheSameBytesAndBadValuesDoNoHarm) {
  auto r = Offscreen(80, 60);
  ASSERT_NE(r, nullptr);
  std::string error;
  const FontId font = r->LoadFont(Platform::Sdl::DEFAULT_FONT_PATH, 12, error);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  DrawList list;
  list.FillCircle(Vec2{40, 30}, 25, RED);
  list.StrokeCircle(Vec2{40, 30}, 25, 3, BLUE);
  const Vec2 star[] = {{40, 5}, {47, 25}, {70, 25}, {52, 37}, {60, 58}, {40, 45}, {20, 58}, {28, 37}, {10, 25}, {33, 25}};
  list.FillPolygon(star, Color::Rgba(255, 255, 0, 160));
  list.StrokePolygon(star, 2, WHITE);
  list.Text(font, Vec2{40, 2}, "frame", WHITE, TextAlign::Center);
  list.FillCircle(Vec2{nan, 1}, 1e30f, RED);
  list.FillRect(Rect{-1e7f, -1e7f, 2e7f, 2e7f}, RED);
  list.StrokeCircle(Vec2{0, 0}, 1e8f, 5, RED);
  r->Render(list, BG);
  const std::vector<uint8_t> first(r->Pixels(), r->Pixels() + size_t(r->Pitch()) * 60);
  EXPECT_EQ(r->LastFrame().Dropped, 3u);
  r->Render(list, BG);
  const std::vector<uint8_t> second(r->Pixels(), r->Pixels() + size_t(r->Pitch()) * 60);
  EXPECT_EQ(first, second);
  // Yellow at alpha 160 over red: (255 * 160 + 200 * 95) / 255 and 160.
  const uint32_t inside = At(*r, 40, 33);
  EXPECT_NEAR(int(inside >> 24), 234, 2);
  EXPECT_NEAR(int(inside >> 16 & 0xff), 160, 2);
}

TEST(SdlRenderer, AClippedFrameIsTheWholeFrameCutToTheClipWhereverItsItemsLie) {
  // Items swept across the clip's edges a quarter pixel at a time, from
  // wholly outside to inside: with the clip, the frame must be the frame
  // drawn without it with every pixel outside the clip's rectangle left as
  // the background. Those the tessellator leaves out must not have drawn
  // anything inside.
  auto clipped = Offscreen(64, 64);
  auto whole = Offscreen(64, 64);
  ASSERT_NE(clipped, nullptr);
  ASSERT_NE(whole, nullptr);
  std::string error;
  const FontId font = clipped->LoadFont(Platform::Sdl::DEFAULT_FONT_PATH, 12, error);
  ASSERT_EQ(whole->LoadFont(Platform::Sdl::DEFAULT_FONT_PATH, 12, error), font) << error;
  const uint8_t texels[] = {255, 255, 255, 255, 90, 200, 30, 255, 10, 20, 250, 180, 255, 0, 0, 255};
  const TextureId texture = clipped->CreateTexture(2, 2, texels, error);
  ASSERT_EQ(whole->CreateTexture(2, 2, texels, error), texture) << error;
  const IntRect clip{20, 24, 24, 16};
  const auto add = [&](DrawList& list, float x, float y) {
    list.FillRect(Rect{x, y, 6.5f, 3.25f}, RED);
    list.FillRect(Rect{x + 1, y + 1, 4, 2}, Color::Rgba(0, 200, 0, 120));
    list.FillCircle(Vec2{x + 3, y + 3}, 2.5f, BLUE);
    // A mesh of two sprite parts at the texture's own scale.
    const Vertex parts[] = {{{x, y}, WHITE, {0, 0}},         {{x + 2, y}, WHITE, {1, 0}},
                            {{x + 2, y + 2}, WHITE, {1, 1}}, {{x, y + 2}, WHITE, {0, 1}},
                            {{x + 2, y}, Color::Rgb(200, 100, 50), {0, 0}}, {{x + 4, y}, Color::Rgb(200, 100, 50), {1, 0}},
                            {{x + 4, y + 2}, Color::Rgb(200, 100, 50), {1, 1}}, {{x + 2, y + 2}, Color::Rgb(200, 100, 50), {0, 1}}};
    const uint32_t indices[] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    list.Mesh(texture, parts, indices);
    list.Text(font, Vec2{x, y - 4}, "Ag", WHITE);
  };
  int32_t sweeps = 0, kept = 0;
  for (float along = -14.0f; along <= 4.0f; along += 0.25f) {
    // Past each of the four edges, and across the middle of the edge.
    const Vec2 places[] = {{float(clip.x) + along, 30.0f},
                           {float(clip.x + clip.w) - 6.5f - along, 30.0f},
                           {30.0f, float(clip.y) + along},
                           {30.0f, float(clip.y + clip.h) - 3.25f - along}};
    for (Vec2 at : places) {
      DrawList list;
      list.PushClip(Rect{float(clip.x), float(clip.y), float(clip.w), float(clip.h)});
      add(list, at.x, at.y);
      list.PopClip();
      clipped->Render(list, BG);
      list.Clear();
      add(list, at.x, at.y);
      whole->Render(list, BG);
      int32_t differing = 0;
      for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
          const bool in = x >= clip.x && x < clip.x + clip.w && y >= clip.y && y < clip.y + clip.h;
          if (At(*clipped, x, y) != (in ? At(*whole, x, y) : BG.Packed())) ++differing;
        }
      }
      EXPECT_EQ(differing, 0) << "items at " << at.x << ", " << at.y;
      kept += clipped->LastFrame().Vertices > 0 ? 1 : 0;
      ++sweeps;
    }
  }
  // Some places lay wholly outside, some across an edge.
  EXPECT_GT(kept, 0);
  EXPECT_LT(kept, sweeps);
}

TEST(SdlRenderer, RefusesSizesItCannotDraw) {
  std::string error;
  EXPECT_EQ(SdlRenderer::CreateOffscreen(0, 10, error), nullptr);
  EXPECT_EQ(SdlRenderer::CreateOffscreen(10, SdlRenderer::MAX_SIDE + 1, error), nullptr);
  EXPECT_FALSE(error.empty());
}

}  // namespace
