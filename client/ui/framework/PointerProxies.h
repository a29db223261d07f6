#pragma once

// Components that forward an area's pointer events to a screen's code: a
// click proxy, a drag proxy, a proxy that opens the link under the pointer
// in a rich-text label, and an invisible touch area.

#include <cstdint>
#include <functional>
#include <string>

#include "client/ui/framework/UIElement.h"

namespace Client::UI {

class UIClickProxy final : public IPointerHandler {
 public:
  explicit UIClickProxy(UIElement& element);
  ~UIClickProxy() override;
  std::function<void()> onClick;
  void OnPointerClick(PointerEventData& e) override;
  void OnPointerDown(PointerEventData& e) override;
  void OnClick(PointerEventData& e);

 private:
  UIElement* mElement;
  int32_t mPointerId = -1000;
};

class UIDragProxy final : public IPointerHandler {
 public:
  enum class DragType : int32_t { Begin = 0, Drag = 1, End = 2 };
  explicit UIDragProxy(UIElement& element);
  ~UIDragProxy() override;
  std::function<void(DragType, PointerEventData&)> onDrag;
  bool HandlesDrag() const override { return true; }
  void OnBeginDrag(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;
  void OnEndDrag(PointerEventData& e) override;

 private:
  UIElement* mElement;
};

// Links in a label's text: <link="id">text</link>. Headless text has a
// fixed advance (the label's font size x 0.5 per character, one line), so
// the link under a point follows from the characters' positions.
class UILinkClickProxy final : public IPointerHandler {
 public:
  explicit UILinkClickProxy(UIElement& target);
  ~UILinkClickProxy() override;
  // What opens an address (the platform); tests record.
  static std::function<void(const std::string&)>& OpenURL();
  void OnPointerDown(PointerEventData& e) override;
  void OnPointerClick(PointerEventData& e) override;
  // The link id under a point of the label, empty for none.
  std::string FindLinkAt(Vec2 point) const;
  // The label's text without link marks.
  static std::string PlainText(const std::string& text);

 private:
  UIElement* mTarget;
  int32_t mPointerId = -1000;
};

// An empty area that still takes pointer hits.
struct Touchable {
  static void MakeTouchable(UIElement& element) {
    element.raycastTarget = true;
    element.hasImage = false;
  }
};

}  // namespace Client::UI
