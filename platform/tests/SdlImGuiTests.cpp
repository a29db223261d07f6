// Dear ImGui's draw lists through the SDL backend's software renderer, with
// no display: a pass's shapes land on the pixels their coordinates name,
// over the frame the renderer drew, cut by their clip rectangles, and a
// removed pass draws nothing.

#include <gtest/gtest.h>

#include <imgui.h>

#include <memory>
#include <string>

#include "platform/render/DrawList.h"
#include "platform/render/ImmediateGui.h"
#include "platform/sdl/SdlImGui.h"
#include "platform/sdl/SdlRenderer.h"

namespace {

using Platform::Render::Color;
using Platform::Render::DrawList;
using Platform::Render::ImmediateGui;
using Platform::Sdl::SdlImGui;
using Platform::Sdl::SdlRenderer;

constexpr Color BG = Color::Rgb(10, 20, 30);

uint32_t PixelAt(const SdlRenderer& r, int x, int y) {
  const uint8_t* p = r.Pixels() + size_t(y) * size_t(r.Pitch()) + size_t(x) * 4;
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

TEST(SdlImGui, PassesDrawOverTheFrameInsideTheirClips) {
  std::string error;
  auto renderer = SdlRenderer::CreateOffscreen(200, 160, error);
  ASSERT_NE(renderer, nullptr) << error;
  auto gui = SdlImGui::Create(*renderer, nullptr, error);
  ASSERT_NE(gui, nullptr) << error;
  EXPECT_EQ(SdlImGui::Current(), gui.get());
  ImmediateGui::SetPass("probe", [] {
    ImDrawList* fg = ImGui::GetForegroundDrawList();
    // Opaque red over columns 20..59 and rows 30..69.
    fg->AddRectFilled(ImVec2(20, 30), ImVec2(60, 70), IM_COL32(255, 0, 0, 255));
    // Green clipped to columns 100..119 though drawn over 100..159.
    fg->PushClipRect(ImVec2(100, 100), ImVec2(120, 140));
    fg->AddRectFilled(ImVec2(100, 100), ImVec2(160, 140), IM_COL32(0, 255, 0, 255));
    fg->PopClipRect();
    // Half-transparent blue over the frame's background.
    fg->AddRectFilled(ImVec2(150, 10), ImVec2(190, 50), IM_COL32(0, 0, 255, 128));
  });
  DrawList frame;
  renderer->Render(frame, BG);
  gui->Frame(1.0f / 60.0f);
  EXPECT_EQ(PixelAt(*renderer, 20, 30), 0xFF0000FFu);
  EXPECT_EQ(PixelAt(*renderer, 59, 69), 0xFF0000FFu);
  EXPECT_EQ(PixelAt(*renderer, 60, 30), BG.Packed());
  EXPECT_EQ(PixelAt(*renderer, 19, 69), BG.Packed());
  EXPECT_EQ(PixelAt(*renderer, 110, 120), 0x00FF00FFu);
  EXPECT_EQ(PixelAt(*renderer, 130, 120), BG.Packed());
  // 128/255 of blue over (10, 20, 30): about (5, 10, 143).
  const uint32_t blended = PixelAt(*renderer, 170, 30);
  EXPECT_NEAR(int(blended >> 24), 5, 2);
  EXPECT_NEAR(int((blended >> 16) & 0xFF), 10, 2);
  EXPECT_NEAR(int((blended >> 8) & 0xFF), 143, 2);
  ImmediateGui::RemovePass("probe");
  EXPECT_FALSE(ImmediateGui::HasPasses());
  renderer->Render(frame, BG);
  gui->Frame(1.0f / 60.0f);
  EXPECT_EQ(PixelAt(*renderer, 30, 40), BG.Packed());
  gui.reset();
  EXPECT_EQ(SdlImGui::Current(), nullptr);
}

// A pass may remove itself and add another while the passes run; the
// change counts from the next frame.
TEST(SdlImGui, PassesChangeTheSetFromTheNextFrame) {
  int first = 0;
  int second = 0;
  ImmediateGui::SetPass("a", [&] {
    ++first;
    ImmediateGui::RemovePass("a");
    ImmediateGui::SetPass("b", [&] { ++second; });
  });
  ImmediateGui::RunPasses();
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 0);
  ImmediateGui::RunPasses();
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
  ImmediateGui::RemovePass("b");
  EXPECT_FALSE(ImmediateGui::HasPasses());
}

}  // namespace
