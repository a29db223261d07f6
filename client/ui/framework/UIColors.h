/*
 * Turns packed 32-bit literals into colour constants at compile time, so that code setting tints
 * and code building label text draw on the same shades. The general shades come as a pair, a
 * colour value and a matching string; the widget shades after them are values alone. Nothing here
 * changes at run time, so no set-up is needed before use.
 */
#pragma once

// The fixed UI palette; the named colours carry their hex form for
// rich-text labels.

#include <cstdint>

#include "platform/render/RenderTypes.h"

namespace Client::UI {

// RRGGBBAA, red in the highest byte.
constexpr Platform::Render::Color FromPacked(uint32_t rgba) {
  // Each cast keeps only the lowest eight bits, which drops the channels above the wanted one. For
  // 0x273D55FF the shifts leave 0x27, 0x273D, 0x273D55 and the whole value, cut to 39, 61, 85 and
  // 255.
  return Platform::Render::Color{static_cast<uint8_t>(rgba >> 24), static_cast<uint8_t>(rgba >> 16),
                                 static_cast<uint8_t>(rgba >> 8), static_cast<uint8_t>(rgba)};
}

struct UIColors {
  static constexpr Platform::Render::Color black = FromPacked(0x080808FFu);
  // A separate literal that nothing ties to the value above: change both together. It leaves out
  // the alpha byte.
  static constexpr const char* blackString = "#080808";
  static constexpr Platform::Render::Color darkA = FromPacked(0x11171EFFu);
  static constexpr const char* darkAString = "#11171e";
  static constexpr Platform::Render::Color darkB = FromPacked(0x151A29FFu);
  static constexpr const char* darkBString = "#151a29";
  static constexpr Platform::Render::Color darkBlue = FromPacked(0x273D55FFu);
  static constexpr const char* darkBlueString = "#273d55";
  static constexpr Platform::Render::Color blue = FromPacked(0xABDDFFFFu);
  static constexpr const char* blueString = "#abddff";
  static constexpr Platform::Render::Color gray = FromPacked(0x7A7F82FFu);
  static constexpr const char* grayString = "#7a7f82";
  static constexpr Platform::Render::Color white = FromPacked(0xFFFFFFFFu);
  static constexpr const char* whiteString = "#ffffff";
  static constexpr Platform::Render::Color green = FromPacked(0x62D756FFu);
  static constexpr const char* greenString = "#62d756";
  static constexpr Platform::Render::Color yellow = FromPacked(0xFFED25FFu);
  static constexpr const char* yellowString = "#ffed25";
  static constexpr Platform::Render::Color orange = FromPacked(0xFFC425FFu);
  static constexpr const char* orangeString = "#ffc425";
  static constexpr Platform::Render::Color peach = FromPacked(0xE8804DFFu);
  static constexpr const char* peachString = "#e8804d";
  static constexpr Platform::Render::Color red = FromPacked(0xE73542FFu);
  static constexpr const char* redString = "#e73542";
  // Equal to baseButtonBackBlue and buttonBlue by value only; each has its own literal, so
  // recolouring one leaves the others as they were.
  static constexpr Platform::Render::Color progressBarBlue = FromPacked(0x7EDCFFFFu);
  static constexpr Platform::Render::Color progressBarGreen = FromPacked(0x93EE50FFu);
  static constexpr Platform::Render::Color baseButtonBackBlue = FromPacked(0x7EDCFFFFu);
  static constexpr Platform::Render::Color baseButtonIconBlue = FromPacked(0x1E4A68FFu);
  static constexpr Platform::Render::Color baseButtonBackGreen = FromPacked(0x93EE50FFu);
  static constexpr Platform::Render::Color baseButtonIconGreen = FromPacked(0x165910FFu);
  static constexpr Platform::Render::Color buttonRed = FromPacked(0xE73542FFu);
  static constexpr Platform::Render::Color buttonGreen = FromPacked(0x93EE50FFu);
  static constexpr Platform::Render::Color buttonBlue = FromPacked(0x7EDCFFFFu);
  static constexpr Platform::Render::Color taskProgressBarBlue = FromPacked(0x34DAEEFFu);
  static constexpr Platform::Render::Color taskProgressBarGreen = FromPacked(0x68EF56FFu);
  // An alias, so it follows any change to yellow, which must stay declared before it.
  static constexpr Platform::Render::Color starFillColor = yellow;
  static constexpr Platform::Render::Color starEmptyColor = FromPacked(0x2A769DFFu);
  static constexpr Platform::Render::Color labelLightBlue = FromPacked(0x6FE2FFFFu);
  static constexpr Platform::Render::Color labelRed = FromPacked(0xFF5662FFu);
};

}  // namespace Client::UI
