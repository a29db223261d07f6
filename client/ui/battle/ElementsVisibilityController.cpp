/*
 * Decides by counters when registered interface elements show or hide, and tracks which actions
 * asked for a highlight. Show and hide requests move an element's counter, and the element is told
 * only when the counter's sign changes. A highlight request stores its action id and passes the
 * element a stop callback; when the element calls it, every stored id is reported to the owner and
 * forgotten. The handlers at the end are such elements, and two of them share the one tutorial
 * finger window.
 */
#include "client/ui/battle/ElementsVisibilityController.h"

#include <set>

#include "client/ui/framework/AnimationMachine.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/UIElement.h"
#include "client/ui/framework/WindowList.h"
#include "log/Log.h"

namespace Client::Battle::View {

using UI::ArvWindowManager;
using UI::UIElement;
using UI::WindowList;

namespace {
// One set for the whole program, made on first use.
std::set<int32_t>& MissingLogged() {
  static std::set<int32_t> ids;
  return ids;
}
int32_t Sign(int32_t v) { return (v > 0) - (v < 0); }
}  // namespace

void ReportMissingWindow(int32_t windowId) {
  // `insert` reports true only for a new id, so each window is logged once until
  // ResetMissingWindows.
  if (MissingLogged().insert(windowId).second) Shared::Log::e("Window {0} cannot be opened", windowId);
}

void ResetMissingWindows() { MissingLogged().clear(); }

// The input flags follow the alpha, since a group that is merely transparent could still catch
// touches.
void SetGroupVisible(UIElement& group, bool visible) {
  UI::CanvasGroup& g = group.AddCanvasGroup();
  g.alpha = visible ? 1.0f : 0.0f;
  g.interactable = visible;
  g.blocksRaycasts = visible;
}

ElementsVisibilityController::ElementsVisibilityController(std::function<void(const std::string&)> onStop)
    : onStopElementHighlight(std::move(onStop)) {}

void ElementsVisibilityController::RegisterElement(IVisibilityElement* element, bool isShowed) {
  if (element == nullptr) return;
  const int32_t id = element->Identifier();
  // A second registration under an id is logged and then replaces the first, along with its
  // counter and highlight ids.
  if (registeredElements.count(id) != 0) {
    Shared::Log::e("ElementsVisibilityController - Register. Element with identifier '{0}' already registered.", id);
  }
  ElementConteiner c;
  c.element = element;
  // States how the element looks already; neither ShowElement nor HideElement is called here.
  c.showCounter = isShowed ? 1 : 0;
  // Captures the id, not the entry, so a late call after unregistering finds nothing and returns.
  // It also captures `this`: the controller must stay in place while an element can still call it.
  c.onStopHighlight = [this, id] { OnStopHighlight(id); };
  registeredElements[id] = std::move(c);
}

void ElementsVisibilityController::UnregisterElement(IVisibilityElement* element) {
  if (element == nullptr) return;
  const int32_t id = element->Identifier();
  // Found by identifier alone; the entry is dropped without telling the element anything.
  auto it = registeredElements.find(id);
  if (it == registeredElements.end()) {
    Shared::Log::w("ElementsVisibilityController. Element with identifier '{0}' does not registred.", id);
    return;
  }
  registeredElements.erase(it);
}

void ElementsVisibilityController::Change(int32_t id, int32_t step) {
  auto it = registeredElements.find(id);
  if (it == registeredElements.end()) return;
  ElementConteiner& c = it->second;
  const int32_t old = c.showCounter;
  // Saturating: a counter cannot wrap into the other sign.
  if ((step > 0 && old == INT32_MAX) || (step < 0 && old == INT32_MIN)) return;
  c.showCounter = old + step;
  // Going 1, 0, -1, -2 calls HideElement at 0 and at -1 but not at -2. Coming back, the step from
  // -1 to 0 calls HideElement again and only the step to 1 calls ShowElement, so elements must
  // bear repeated hides.
  if (Sign(c.showCounter) == Sign(old)) return;
  IVisibilityElement* element = c.element;
  if (c.showCounter >= 1) {
    element->ShowElement();
  } else {
    element->HideElement();
  }
}

void ElementsVisibilityController::ShowElement(int32_t id) { Change(id, 1); }
void ElementsVisibilityController::HideElement(int32_t id) { Change(id, -1); }

bool ElementsVisibilityController::IsShown(int32_t id) const {
  auto it = registeredElements.find(id);
  return it != registeredElements.end() && it->second.showCounter > 0;
}

// An unknown id gives 0, the same as a registered element whose counter stands at zero.
int32_t ElementsVisibilityController::Counter(int32_t id) const {
  auto it = registeredElements.find(id);
  return it != registeredElements.end() ? it->second.showCounter : 0;
}

void ElementsVisibilityController::HightlightElement(int32_t id, const std::string& actionId) {
  auto it = registeredElements.find(id);
  if (it == registeredElements.end()) return;
  ElementConteiner& c = it->second;
  for (const std::string& have : c.activateIds) {
    if (have == actionId) return;
  }
  // Stored before the element is told, so a stop callback that fires at once already finds the id.
  c.activateIds.push_back(actionId);
  c.element->HightlightElement(c.onStopHighlight);
}

void ElementsVisibilityController::HightlightOffElement(int32_t id, const std::string& actionId) {
  auto it = registeredElements.find(id);
  if (it == registeredElements.end()) return;
  ElementConteiner& c = it->second;
  for (const std::string& have : c.activateIds) {
    if (have == actionId) {
      // The id is not erased here; that happens in OnStopHighlight once the element calls its stop
      // callback, which reports all stored ids and not just this one. That call can empty the list
      // being walked, so the loop must return straight after it.
      c.element->HightlightOffElement();
      return;
    }
  }
}

void ElementsVisibilityController::OnStopHighlight(int32_t id) {
  auto it = registeredElements.find(id);
  if (it == registeredElements.end()) return;
  // With no callback set the ids stay stored. With none stored there is nothing to report, so a
  // second stop in a row is silent.
  if (!onStopElementHighlight || it->second.activateIds.empty()) return;
  // The callback may change the registrations: take the ids first.
  std::vector<std::string> ids;
  ids.swap(it->second.activateIds);
  // A copy, because the callback may lead to Destroy, which clears the member while it would still
  // be running.
  std::function<void(const std::string&)> callback = onStopElementHighlight;
  for (const std::string& highlightId : ids) callback(highlightId);
}

void ElementsVisibilityController::Destroy() {
  // Elements may unregister while told: walk a copy.
  std::vector<IVisibilityElement*> elements;
  for (auto& [id, c] : registeredElements) elements.push_back(c.element);
  // Cleared first so that switching the highlights off below reports nothing to the owner. Each
  // element is then shown whatever its counter says, so none stays hidden once the controller lets
  // go.
  onStopElementHighlight = nullptr;
  for (IVisibilityElement* e : elements) {
    e->HightlightOffElement();
    e->ShowElement();
  }
  registeredElements.clear();
}

void TutorialFinger::Show(UIElement& rect) {
  ArvWindowManager* m = ArvWindowManager::Instance();
  if (m == nullptr) return;
  UI::ArvBaseWindow* w = m->OpenExclusive<UI::ArvBaseWindow>(WindowList::TutorialFingerWindow);
  if (w == nullptr) {
    ReportMissingWindow(WindowList::TutorialFingerWindow);
    return;
  }
  // A window that is no IFingerTarget stays open without pointing at anything.
  if (auto* target = dynamic_cast<IFingerTarget*>(w)) target->PointAt(rect);
}

void TutorialFinger::Hide() {
  if (ArvWindowManager* m = ArvWindowManager::Instance()) m->Close(WindowList::TutorialFingerWindow, false);
}

void AnimationMachineVisibilityHandler::ShowElement() {
  // Activated before the show state is played. HideElement leaves the object active, so the hide
  // animation has something to play on.
  if (mObject != nullptr) mObject->activeSelf = true;
  if (mTarget != nullptr) mTarget->PlayByTag(UI::AnimationMachineStateTag::OnShow);
}

void AnimationMachineVisibilityHandler::HideElement() {
  if (mTarget != nullptr) mTarget->PlayByTag(UI::AnimationMachineStateTag::OnHide);
}

TransformVisibilityHandler::TransformVisibilityHandler(UIElement* target, int32_t identifier, UIElement* highlight)
    : mTarget(target), mIdentifier(identifier), mHighlight(highlight) {}

void TransformVisibilityHandler::ShowElement() {
  if (mTarget != nullptr) mTarget->activeSelf = true;
}

void TransformVisibilityHandler::HideElement() {
  if (mTarget != nullptr) mTarget->activeSelf = false;
}

void TransformVisibilityHandler::HightlightElement(std::function<void()> onStop) {
  if (mHighlight != nullptr) TutorialFinger::Show(*mHighlight);
  // Kept even without a highlight rect, so switching off still reports. A newer callback replaces
  // the older one.
  mOnStop = std::move(onStop);
}

void TransformVisibilityHandler::HightlightOffElement() {
  if (mHighlight != nullptr) TutorialFinger::Hide();
  if (mOnStop) {
    // Moved out and cleared before the call: the callback may highlight again and store a new one,
    // and a second switch-off must not report twice.
    std::function<void()> stop = std::move(mOnStop);
    mOnStop = nullptr;
    stop();
  }
}

CanvasGroupVisibilityHandler::CanvasGroupVisibilityHandler(UIElement* target, int32_t identifier,
                                                           UIElement* highlight)
    : mTarget(target), mIdentifier(identifier), mHighlight(highlight) {}

void CanvasGroupVisibilityHandler::ShowElement() {
  if (mTarget != nullptr) SetGroupVisible(*mTarget, true);
}

void CanvasGroupVisibilityHandler::HideElement() {
  if (mTarget != nullptr) SetGroupVisible(*mTarget, false);
}

void CanvasGroupVisibilityHandler::HightlightElement(std::function<void()> onStop) {
  // While highlighted, a further request is ignored together with its callback. Without a
  // highlight rect nothing is stored, so switching off reports nothing either.
  if (mHighlighted || mHighlight == nullptr) return;
  TutorialFinger::Show(*mHighlight);
  mOnStop = std::move(onStop);
  mHighlighted = true;
}

void CanvasGroupVisibilityHandler::HightlightOffElement() {
  if (!mHighlighted || mHighlight == nullptr) return;
  // Reset before the callback runs, so the callback can start a new highlight.
  mHighlighted = false;
  TutorialFinger::Hide();
  // Kept: a later highlight without a new callback reports again.
  if (mOnStop) {
    // A copy is called because a highlight started from inside it would overwrite `mOnStop` in
    // mid-call.
    std::function<void()> stop = mOnStop;
    stop();
  }
}

}  // namespace Client::Battle::View
