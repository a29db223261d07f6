#pragma once

// What the battle's windows do with the parts of their layouts: controls
// bound by element path, widths switched on folding, sprites loaded and
// cancelled, groups shown, the battle frozen.

#include <string>

#include "client/app/core/CoreLoopData.h"
#include "client/ui/framework/ArvBaseWindow.h"
#include "client/ui/framework/ArvButton.h"
#include "client/ui/framework/ArvWindowResourceHelper.h"
#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/WindowLayouts.h"

namespace Client::Battle::View {

struct WindowParts {
  // The window's layout built into it (the built-in layouts loaded first).
  static void Build(Client::UI::ArvBaseWindow& window, const char* layout) {
    Client::UI::WindowLayouts::LoadBuiltin();
    Client::UI::WindowLayouts::Build(layout, window);
  }
  // A button on the element at `path` with its "caption", shown and hidden
  // through its own group; null when the element is missing.
  static Client::UI::ArvButton* ButtonAt(Client::UI::ArvBaseWindow& window, Client::UI::UIElement& root,
                                         const char* path) {
    Client::UI::UIElement* e = Client::UI::WindowLayouts::Bind(root, path);
    if (e == nullptr) return nullptr;
    Client::UI::ArvButton& b = window.AddWidget<Client::UI::ArvButton>(*e);
    b.captionLabel = e->Find("caption");
    e->AddCanvasGroup();
    b.canvasGroup = e;
    return &b;
  }
  static Client::UI::ArvCheckbox* CheckboxAt(Client::UI::ArvBaseWindow& window, Client::UI::UIElement& root,
                                             const char* path) {
    Client::UI::UIElement* e = Client::UI::WindowLayouts::Bind(root, path);
    if (e == nullptr) return nullptr;
    Client::UI::ArvCheckbox& c = window.Own<Client::UI::ArvCheckbox>(*e);
    c.captionLabel = e->Find("caption");
    c.checkMark = e->Find("check");
    if (c.checkMark != nullptr) c.checkMark->activeSelf = c.Value();
    c.animationMachine = window.MachineOf(*e);
    return &c;
  }
  // The rectangle's width along the horizontal axis, its anchors as they are.
  static void SetWidth(Client::UI::UIElement& rect, float width) {
    const Client::UI::Rect parent = rect.parent() != nullptr ? rect.parent()->WorldRect() : rect.rootRect;
    rect.sizeDelta.x = width - (rect.anchorMax.x - rect.anchorMin.x) * parent.w;
  }
  static void LoadSprite(Client::UI::UIElement* image, const std::string& path) {
    if (image == nullptr) return;
    if (Client::UI::ArvWindowResourceHelper* res = Client::UI::ArvWindowResourceHelper::Instance()) {
      res->LoadSprite(*image, path);
    }
  }
  static void CancelSprite(Client::UI::UIElement* image) {
    if (image == nullptr) return;
    if (Client::UI::ArvWindowResourceHelper* res = Client::UI::ArvWindowResourceHelper::Instance()) {
      res->CancelLoading(*image);
    }
  }
  static void ShowGroup(Client::UI::UIElement* e, bool visible) {
    if (e != nullptr) Client::UI::HelperExtension::SetVisible(*e, visible);
  }
  static void Localized(Client::UI::UIElement* label, const char* term) {
    Client::UI::HelperExtension::SetText(label, Client::UI::HelperExtension::Localize(term));
  }
  static void FreezeBattle(bool value) {
    if (auto* data = Client::CoreLoop::CoreLoopData::Current()) data->SetFreezeBattle(value);
  }
};

}  // namespace Client::Battle::View
