/*
 * Builds small element trees for framework windows: lists, a shaded panel, labels, images, buttons
 * and the popup animation states. Each builder adds children to the element it is given, places
 * them, and registers any widget with the window passed in. The returned references let the caller
 * adjust the result. Button is itself made from Image and Label, and the popup states point at two
 * presets shared by every popup.
 */
#include "client/ui/framework/UITemplates.h"

#include "client/ui/framework/LayoutBinder.h"
#include "client/ui/framework/UIColors.h"
#include "client/ui/framework/WindowLayouts.h"

namespace Client::UI {

namespace {

// Shared body of the two plain lists, which differ only in scroll type and layout direction. The
// view carries an image with zero alpha, so the area has a graphic but paints no background. The
// layout group goes on the scroll's content rather than on the view, because the cells are lined
// up there.
template <class Scroll>
Scroll& ClearList(ArvBaseWindow& window, UIElement& parent, const std::string& name, Vec2 anchor, Vec2 size,
                  UIElement::LayoutGroup::Kind kind, float spacing) {
  UIElement& view = parent.AddChild(name);
  view.SetFixed(anchor, size);
  view.hasImage = true;
  view.color = Color{0, 0, 0, 0};
  Scroll& scroll = window.AddWidget<Scroll>(view);
  scroll.content().layoutGroup.kind = kind;
  scroll.content().layoutGroup.spacing = spacing;
  scroll.movementType = ArvAbstractScroll::MovementType::Clamped;
  return scroll;
}

}  // namespace

ArvHorizontalScroll& UITemplates::HorizontalList(ArvBaseWindow& window, UIElement& parent, const std::string& name,
                                                 Vec2 anchor, Vec2 size, float spacing) {
  return ClearList<ArvHorizontalScroll>(window, parent, name, anchor, size, UIElement::LayoutGroup::Kind::Horizontal,
                                        spacing);
}

ArvVerticalScroll& UITemplates::VerticalList(ArvBaseWindow& window, UIElement& parent, const std::string& name,
                                             Vec2 anchor, Vec2 size, float spacing) {
  return ClearList<ArvVerticalScroll>(window, parent, name, anchor, size, UIElement::LayoutGroup::Kind::Vertical,
                                      spacing);
}

ArvVerticalScroll& UITemplates::GroupedVerticalList(ArvBaseWindow& window, UIElement& parent, const std::string& name,
                                                    Vec2 anchor, Vec2 size, float spacing, UIElement*& group) {
  // The fixed place and size belong to the outer group, and the list inside stretches to fill it.
  // Move or resize the list through `group`, which is handed back for that and for its canvas
  // group.
  group = &parent.AddChild(name);
  group->SetFixed(anchor, size);
  group->AddCanvasGroup();
  UIElement& view = group->AddChild("list");
  view.SetStretch();
  view.hasImage = true;
  view.color = Color{0, 0, 0, 0};
  ArvVerticalScroll& scroll = window.AddWidget<ArvVerticalScroll>(view);
  scroll.content().layoutGroup.kind = UIElement::LayoutGroup::Kind::Vertical;
  scroll.content().layoutGroup.spacing = spacing;
  scroll.movementType = ArvAbstractScroll::MovementType::Clamped;
  return scroll;
}

UIElement& UITemplates::Panel(UIElement& root, Vec2 size, Color color) {
  root.SetStretch();
  UIElement& shade = root.AddChild("shade");
  shade.SetStretch();
  shade.hasImage = true;
  shade.color = Color{0, 0, 0, 160};
  // Takes the pointer over the area around the panel, so clicks there do not reach what lies
  // beneath the popup.
  shade.raycastTarget = true;
  UIElement& panel = root.AddChild("panel");
  panel.SetFixed(Vec2{0.5f, 0.5f}, size);
  panel.hasImage = true;
  panel.sprite = "UI/panel";
  panel.color = color;
  panel.raycastTarget = true;
  // The panel is returned, not the root, so that contents are added inside it and not beside the
  // shade.
  return panel;
}

UIElement& UITemplates::Label(UIElement& parent, const std::string& name, Vec2 anchor, Vec2 size, int32_t fontSize) {
  UIElement& l = parent.AddChild(name);
  l.SetFixed(anchor, size);
  l.hasLabel = true;
  l.fontSize = fontSize;
  l.textColor = UIColors::white;
  return l;
}

UIElement& UITemplates::Image(UIElement& parent, const std::string& name, Vec2 anchor, Vec2 size, Color color) {
  UIElement& i = parent.AddChild(name);
  i.SetFixed(anchor, size);
  i.hasImage = true;
  // The element's name also picks its art: "icon" asks for the sprite "UI/icon". Callers that want
  // other art set the sprite afterwards, as Button does.
  i.sprite = "UI/" + name;
  i.color = color;
  i.raycastTarget = true;
  return i;
}

ArvButton& UITemplates::Button(ArvBaseWindow& window, UIElement& parent, const std::string& name, Vec2 anchor,
                               Color color) {
  UIElement& e = Image(parent, name, anchor, Vec2{300.0f, 100.0f}, color);
  // Replaces the sprite Image derived from the name, so buttons share one look whatever they are
  // called.
  e.sprite = "UI/button";
  UIElement& caption = Label(e, "caption", Vec2{0.5f, 0.5f}, Vec2{280.0f, 80.0f}, 30);
  caption.textColor = UIColors::black;
  ArvButton& b = window.AddWidget<ArvButton>(e);
  b.captionLabel = &caption;
  // The button's own element serves as its canvas group, not a separate parent.
  b.canvasGroup = &e;
  return b;
}

ArvButton& UITemplates::CloseButton(ArvBaseWindow& window, UIElement& parent, const std::string& name, Vec2 inset) {
  // The layouts' one close button (its looks, cross and pressed states),
  // its machines held by the window.
  UIElement& e = parent.AddChild(name);
  WindowLayouts::RowMachines& machines = window.Own<WindowLayouts::RowMachines>();
  // Fills the element and its machines from the layout part. This has to come before Dress, which
  // is given the machines found for this element.
  WindowLayouts::BuildPart("CloseButton", e, machines);
  // Set after the part is built, so this placement replaces any the part brought. Anchor and pivot
  // share the top right corner and y grows downwards: an inset of 20, 10 becomes the position -20,
  // 10.
  e.anchorMin = e.anchorMax = Vec2{1.0f, 0.0f};
  e.pivot = Vec2{1.0f, 0.0f};
  e.anchoredPosition = Vec2{-inset.x, inset.y};
  ArvButton& b = window.AddWidget<ArvButton>(e);
  LayoutBinder::Dress(b, e, machines.Of(e));
  return b;
}

AnimationPresetUI& UITemplates::PopupShowPreset() {
  // Built on the first call and then kept for the life of the program, which lets states hold its
  // address. The reference is not const, so a change made through it shows in every popup using
  // the preset.
  static AnimationPresetUI preset = [] {
    AnimationPresetUI p;
    p.animateScale = true;
    p.scaleCurve = AnimationCurve::Linear(0.0f, 0.9f, 1.0f, 1.0f);
    return p;
  }();
  return preset;
}

AnimationPresetUI& UITemplates::PopupHidePreset() {
  static AnimationPresetUI preset = [] {
    AnimationPresetUI p;
    p.animateScale = true;
    p.scaleCurve = AnimationCurve::Linear(0.0f, 1.0f, 1.0f, 0.9f);
    return p;
  }();
  return preset;
}

// Appends to the window's machine without looking for existing states, so call it once per window.
// The panel is bound by address and must live as long as the states that move it.
void UITemplates::AddPopupStates(ArvBaseWindow& window, UIElement& panel) {
  AnimationMachine& m = window.Machine();
  m.unscaled = true;
  auto add = [&](int32_t tag, float seconds, AnimationPresetUI& preset) {
    AnimationMachine::State s;
    s.stateTag = tag;
    s.duration = seconds;
    AnimationMachine::Track t;
    // Only the address is stored, so `preset` must outlive the machine; a local preset would not
    // do.
    t.preset = &preset;
    s.tracks.push_back(t);
    AnimationMachine::Binding b;
    b.Set(&panel, AnimationMachine::Binding::Type::RectTransform);
    s.bindings.push_back(b);
    m.states.push_back(std::move(s));
  };
  add(AnimationMachineStateTag::OnShow, POPUP_SHOW_SECONDS, PopupShowPreset());
  add(AnimationMachineStateTag::OnHide, POPUP_HIDE_SECONDS, PopupHidePreset());
}

}  // namespace Client::UI
