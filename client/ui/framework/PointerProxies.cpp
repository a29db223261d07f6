/*
 * Turns raw pointer events on a UI element into callbacks for clicks, drags and links in text.
 * Each proxy makes its element a raycast target and registers itself as a handler when built, then
 * unregisters when destroyed, so the element has to outlive it. The click and link proxies
 * remember the pointer that went down and ignore a click from a different one.
 */
#include "client/ui/framework/PointerProxies.h"

#include "client/ui/framework/ArvWindowManager.h"
#include "log/Log.h"

namespace Client::UI {

UIClickProxy::UIClickProxy(UIElement& element) : mElement(&element) {
  element.raycastTarget = true;
  element.AddHandler(this);
}
UIClickProxy::~UIClickProxy() { mElement->RemoveHandler(this); }

void UIClickProxy::OnPointerDown(PointerEventData& e) { mPointerId = e.pointerId; }

void UIClickProxy::OnPointerClick(PointerEventData& e) {
  if (ArvWindowManager::ClickLock()) return;
  if (e.pointerId != mPointerId) return;
  OnClick(e);
}

// Only button 0 counts. Calling this directly skips the click lock and the pointer check of
// OnPointerClick.
void UIClickProxy::OnClick(PointerEventData& e) {
  if (e.button != 0) return;
  if (onClick) {
    // The copy keeps the callable alive if the action replaces onClick or destroys this proxy
    // while it runs.
    auto action = onClick;
    action();
  }
}

UIDragProxy::UIDragProxy(UIElement& element) : mElement(&element) {
  element.raycastTarget = true;
  element.AddHandler(this);
}
UIDragProxy::~UIDragProxy() { mElement->RemoveHandler(this); }
void UIDragProxy::OnBeginDrag(PointerEventData& e) {
  if (onDrag) onDrag(DragType::Begin, e);
}
void UIDragProxy::OnDrag(PointerEventData& e) {
  if (onDrag) onDrag(DragType::Drag, e);
}
void UIDragProxy::OnEndDrag(PointerEventData& e) {
  if (onDrag) onDrag(DragType::End, e);
}

UILinkClickProxy::UILinkClickProxy(UIElement& target) : mTarget(&target) {
  target.raycastTarget = true;
  target.AddHandler(this);
}
UILinkClickProxy::~UILinkClickProxy() { mTarget->RemoveHandler(this); }

std::function<void(const std::string&)>& UILinkClickProxy::OpenURL() {
  static std::function<void(const std::string&)> open;
  return open;
}

void UILinkClickProxy::OnPointerDown(PointerEventData& e) { mPointerId = e.pointerId; }

namespace {
// A half-open range in the plain text: "Go here!" with "here" as the link gives first 3 and last
// 7.
struct LinkSpan {
  std::string id;
  size_t first = 0;
  size_t last = 0;
};
// Plain text and the character spans of its links.
std::string ParseLinks(const std::string& text, std::vector<LinkSpan>* spans) {
  std::string plain;
  size_t i = 0;
  while (i < text.size()) {
    if (text.compare(i, 7, "<link=\"") == 0) {
      const size_t idEnd = text.find("\">", i + 7);
      const size_t close = idEnd == std::string::npos ? std::string::npos : text.find("</link>", idEnd + 2);
      // A mark with no end quote or closing tag is no link; its characters are copied as plain
      // text below.
      if (close != std::string::npos) {
        LinkSpan span;
        span.id = text.substr(i + 7, idEnd - (i + 7));
        span.first = plain.size();
        plain += text.substr(idEnd + 2, close - (idEnd + 2));
        span.last = plain.size();
        if (spans != nullptr) spans->push_back(std::move(span));
        i = close + 7;
        continue;
      }
    }
    plain += text[i++];
  }
  return plain;
}
}  // namespace

std::string UILinkClickProxy::PlainText(const std::string& text) { return ParseLinks(text, nullptr); }

// Works from x alone, since the text is one line. With font size 20 the advance is 10, so in a
// left-aligned label at x 100 a point at x 145 gives index 4, which lies in a link spanning 3 to
// 7. Centred, 8 characters are 80 wide and start at 160 in a label 200 wide.
std::string UILinkClickProxy::FindLinkAt(Vec2 point) const {
  std::vector<LinkSpan> spans;
  const std::string plain = ParseLinks(mTarget->text, &spans);
  if (spans.empty()) return {};
  const Rect r = mTarget->WorldRect();
  const float advance = static_cast<float>(mTarget->fontSize) * 0.5f;
  const float width = advance * static_cast<float>(plain.size());
  float left = r.x;
  if (mTarget->align == Platform::Render::TextAlign::Center) left = r.x + (r.w - width) * 0.5f;
  if (mTarget->align == Platform::Render::TextAlign::Right) left = r.x + r.w - width;
  // Written as a negated comparison so that a zero font size leaves before the division.
  if (!(advance > 0.0f) || point.x < left) return {};
  const size_t index = static_cast<size_t>((point.x - left) / advance);
  for (const LinkSpan& s : spans) {
    if (index >= s.first && index < s.last) return s.id;
  }
  return {};
}

void UILinkClickProxy::OnPointerClick(PointerEventData& e) {
  if (ArvWindowManager::ClickLock()) return;
  if (mTarget->text.find("<link=") == std::string::npos || e.pointerId != mPointerId) return;
  const std::string link = FindLinkAt(e.position);
  if (link.empty()) return;
  // Only web addresses leave the game.
  if (link.rfind("http://", 0) != 0 && link.rfind("https://", 0) != 0) {
    Shared::Log::w("UILinkClickProxy: refused to open '{0}'", link);
    return;
  }
  if (OpenURL()) OpenURL()(link);
}

}  // namespace Client::UI
