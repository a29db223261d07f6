/*
 * Resolves layout paths to elements, buttons, lists and animation machines below one root. Element
 * is the base of the rest: it finds the path or makes it, so Button, OwnButton and the list
 * getters can go on with a reference. Machine only looks, and Dress joins what was found to a
 * button. The binder keeps pointers to the window, root and row machines it was given, so these
 * must outlive it.
 */
#include "client/ui/framework/LayoutBinder.h"

#include "log/Log.h"

namespace Client::UI {

// The one constructor that builds the layout itself; the built-in layouts are loaded first so that
// Build can find the name. The other two take a finished tree and therefore start with mBuilt
// true.
LayoutBinder::LayoutBinder(ArvBaseWindow& window, std::string_view layout)
    : mWindow(&window), mRoot(&window.root()), mLayout(layout) {
  WindowLayouts::LoadBuiltin();
  mBuilt = WindowLayouts::Build(layout, window);
}

LayoutBinder::LayoutBinder(UIElement& root, std::string_view layout) : mRoot(&root), mLayout(layout), mBuilt(true) {}

LayoutBinder::LayoutBinder(ArvBaseWindow& owner, UIElement& row, std::string_view layout,
                           const WindowLayouts::RowMachines& machines)
    : mWindow(&owner), mRowMachines(&machines), mRoot(&row), mLayout(layout), mBuilt(true) {}

std::string LayoutBinder::LayoutFor(std::string_view rootName, std::string_view fallback) {
  WindowLayouts::LoadBuiltin();
  return std::string(WindowLayouts::Has(rootName) ? rootName : fallback);
}

void LayoutBinder::Missing(std::string_view path, const char* what) {
  Shared::Log::e("{0}: {1}: missing {2} '{3}'", WindowLayouts::FileOf(mLayout), mLayout, what, std::string(path));
}

UIElement& LayoutBinder::Element(std::string_view path) {
  if (UIElement* e = mRoot->Find(path)) return *e;
  Missing(path, "element");
  // Made where the layout should have had it, hidden from the first part
  // that is not there.
  UIElement* at = mRoot;
  bool hidden = false;
  while (!path.empty()) {
    const size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    UIElement* next = at->Find(part);
    if (next == nullptr) {
      next = &at->AddChild(std::string(part));
      // Only the first part made is switched off, which hides all below it. If "a/b" is wholly
      // absent, "a" is made inactive and "b" keeps its own flag, so activating "a" shows both.
      if (!hidden) {
        next->activeSelf = false;
        hidden = true;
      }
    }
    at = next;
    // The last part has no slash, and the empty view set for it ends the loop.
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  }
  return *at;
}

AnimationMachine* LayoutBinder::Machine(std::string_view path) {
  // Uses Find, not Element: asking for the machine of an absent path makes nothing and logs
  // nothing.
  UIElement* e = mRoot->Find(path);
  if (e == nullptr) return nullptr;
  // Tested before the window, because a row binder has both and its machines are kept with the
  // row.
  if (mRowMachines != nullptr) return mRowMachines->Of(*e);
  if (mWindow == nullptr) return nullptr;
  return e == &mWindow->root() ? mWindow->animationMachine.get() : mWindow->MachineOf(*e);
}

void LayoutBinder::Dress(ArvButton& button, UIElement& element, AnimationMachine* machine) {
  button.captionLabel = element.Find("caption");
  button.canvasGroup = &element;
  button.animationMachine = machine;
}

ArvButton& LayoutBinder::Button(std::string_view path) {
  UIElement& e = Element(path);
  // Needs a binder made with a window or a row's owner; mWindow is null in one made from a root
  // alone, where OwnButton is the call to use.
  ArvButton& b = mWindow->AddWidget<ArvButton>(e);
  Dress(b, e, Machine(path));
  return b;
}

std::unique_ptr<ArvButton> LayoutBinder::OwnButton(std::string_view path) {
  UIElement& e = Element(path);
  auto b = std::make_unique<ArvButton>(e);
  Dress(*b, e, Machine(path));
  return b;
}

template <class Scroll>
Scroll& LayoutBinder::List(std::string_view path) {
  UIElement& e = Element(path);
  // A list of the other scroll type fails the cast and is treated as missing. The one made below
  // is registered with SetListOf, so that the window knows it as the element's list.
  if (auto* list = dynamic_cast<Scroll*>(mWindow->ListOf(e))) return *list;
  Missing(path, "list");
  Scroll& made = mWindow->AddWidget<Scroll>(e);
  mWindow->SetListOf(e, made);
  return made;
}

ArvVerticalScroll& LayoutBinder::VerticalList(std::string_view path) { return List<ArvVerticalScroll>(path); }
ArvHorizontalScroll& LayoutBinder::HorizontalList(std::string_view path) { return List<ArvHorizontalScroll>(path); }

}  // namespace Client::UI
