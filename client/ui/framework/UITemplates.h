#pragma once

// The element trees of the framework's own windows: a dark shade over the
// screen (which takes the clicks beneath a popup), a centred panel with
// labels and buttons, and the show and hide states popups play.

#include <string>

#include "client/ui/framework/AnimationPresets.h"
#include "client/ui/framework/ArvBaseWindow.h"
#include "client/ui/framework/ArvButton.h"
#include "client/ui/framework/ArvScroll.h"
#include "client/ui/framework/UIElement.h"

namespace Client::UI {

struct UITemplates {
  static constexpr float POPUP_SHOW_SECONDS = 0.2f;
  static constexpr float POPUP_HIDE_SECONDS = 0.15f;

  // A shade stretched over the window root and a "panel" centred on it.
  static UIElement& Panel(UIElement& root, Vec2 size, Color color);
  static UIElement& Label(UIElement& parent, const std::string& name, Vec2 anchor, Vec2 size, int32_t fontSize);
  static UIElement& Image(UIElement& parent, const std::string& name, Vec2 anchor, Vec2 size, Color color);
  // `e`, made to let touches through to what lies under it.
  static UIElement& Quiet(UIElement& e) {
    e.raycastTarget = false;
    return e;
  }
  // A 300 x 100 button with a "caption" label, as a widget of `window`.
  static ArvButton& Button(ArvBaseWindow& window, UIElement& parent, const std::string& name, Vec2 anchor,
                           Color color);
  // The layouts' close button ("CloseButton": the red square with its
  // white cross), `inset` units in from the top right corner of `parent`.
  static ArvButton& CloseButton(ArvBaseWindow& window, UIElement& parent, const std::string& name, Vec2 inset);
  // A clear `name` area at `anchor` of `size` holding a clamped scroll of
  // `window` whose cells line up across, `spacing` apart.
  static ArvHorizontalScroll& HorizontalList(ArvBaseWindow& window, UIElement& parent, const std::string& name,
                                             Vec2 anchor, Vec2 size, float spacing);
  // The same with the cells one under another.
  static ArvVerticalScroll& VerticalList(ArvBaseWindow& window, UIElement& parent, const std::string& name, Vec2 anchor,
                                         Vec2 size, float spacing);
  // A `name` group with a canvas group at `anchor` of `size`, filled by a
  // clear "list" area holding a clamped vertical scroll of `window`.
  static ArvVerticalScroll& GroupedVerticalList(ArvBaseWindow& window, UIElement& parent, const std::string& name,
                                                Vec2 anchor, Vec2 size, float spacing, UIElement*& group);
  // OnShow: the panel grows from 0.9 to 1; OnHide: shrinks back.
  static void AddPopupStates(ArvBaseWindow& window, UIElement& panel);
  // The shared presets those states use.
  static AnimationPresetUI& PopupShowPreset();
  static AnimationPresetUI& PopupHidePreset();
};

}  // namespace Client::UI
