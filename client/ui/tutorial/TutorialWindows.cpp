/*
 * Runs the tutorial's windows, from pointing at a control to the closing popup. Init on the
 * blocking window stores a target element or a camera point, and every UIUpdate measures it again
 * and hands the result to PlaceHole, which lays out the hole, frame, shade, pointers and hint. The
 * hint and the skip button both look for a free place by walking the element trees of the other
 * open windows with Covered. The blocking and skip windows join the updater and the manager's
 * receivers as they come into use, and must leave both before they are destroyed. At the end AddTo
 * puts the windows into the settings.
 */
#include "client/ui/tutorial/TutorialWindows.h"

#include <algorithm>
#include <memory>
#include <string>

#include "client/ui/framework/CustomEventSystem.h"
#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/Popups.h"
#include "client/ui/framework/ServiceWindows.h"
#include "client/ui/framework/UIColors.h"
#include "client/ui/framework/UITemplates.h"
#include "client/ui/framework/WindowCatalogue.h"
#include "client/ui/framework/WindowLayouts.h"
#include "client/ui/framework/WindowList.h"
#include "client/ui/tutorial/ConfigurableTutorial.h"

namespace Client::UI {

namespace {

Vec2 HoleCentre(const Rect& r) { return Vec2{r.x + r.w * 0.5f, r.y + r.h * 0.5f}; }

// The frame's room above and below a wide target: a square of a wide
// button's width would stand far out over the screen's edge.
constexpr float FRAME_MARGIN = 15.0f;

// Where the skip button may stand (its centre as fractions of the screen),
// most wanted first: the corners, then the middles of the edges.
constexpr Vec2 SKIP_SPOTS[] = {{0.9f, 0.08f}, {0.1f, 0.92f}, {0.1f, 0.08f}, {0.9f, 0.92f},
                               {0.5f, 0.08f}, {0.5f, 0.92f}, {0.1f, 0.5f},  {0.9f, 0.5f}};

// The comparisons are strict, so rectangles that only share an edge do not overlap: one ending at
// x 100 and one starting at x 100 are apart.
bool Overlap(const Rect& a, const Rect& b) {
  return a.x < b.Right() && b.x < a.Right() && a.y < b.Bottom() && b.y < a.Bottom();
}

// Disjoint rectangles give a width or height of 0, not a negative one, and Shows then rejects the
// result. A span of 50 to 150 clipped to 0 to 100 leaves 50 to 100.
Rect Clipped(const Rect& r, const Rect& clip) {
  const float x = std::max(r.x, clip.x);
  const float y = std::max(r.y, clip.y);
  return Rect{x, y, std::max(0.0f, std::min(r.Right(), clip.Right()) - x),
              std::max(0.0f, std::min(r.Bottom(), clip.Bottom()) - y)};
}

// What a player reads or presses: a text, a picture, a control (with
// `areas`, also a bare touch area such as a list's empty room). Panels,
// shades and backgrounds (over a quarter of the screen) are not.
bool Shows(const UIElement& e, const Rect& r, float screenArea, bool areas) {
  // The caller passes the visible part, so a large picture scrolled mostly out of its list is
  // judged by what is left of it.
  if (r.w <= 0.0f || r.h <= 0.0f || r.w * r.h > screenArea * 0.25f) return false;
  return (e.hasLabel && !e.text.empty()) || (areas && e.raycastTarget && !e.handlers.empty()) ||
         (e.hasImage && !e.sprite.empty()) || e.hasMesh;
}

// How many shown elements under `e` the rectangle `spot` covers.
int32_t Covered(const UIElement& e, const Rect& parent, const Rect& clip, const Rect& spot, float screenArea,
                bool areas = true) {
  // A switched-off or fully transparent element hides its whole subtree, so the walk stops here
  // and its children are not counted.
  if (!e.activeSelf || (e.hasCanvasGroup && e.canvasGroup.alpha <= 0.0f)) return 0;
  const Rect r = e.RectIn(parent);
  const Rect seen = Clipped(r, clip);
  int32_t n = Shows(e, seen, screenArea, areas) && Overlap(seen, spot) ? 1 : 0;
  // Children are laid out against the full rectangle `r` but cut to `inner`. Passing `seen` as
  // their parent would shift the children of a partly scrolled element.
  const Rect inner = e.clipChildren ? seen : clip;
  for (const auto& child : e.children()) n += Covered(*child, r, inner, spot, screenArea, areas);
  return n;
}

}  // namespace

// ---- BlockingTutorialWindow

BlockingTutorialWindow::BlockingTutorialWindow() : ArvBaseWindow("BlockingTutorialWindow") {
  root().SetStretch();
  root().raycastTarget = true;
  root().AddHandler(this);
  // The look of content/ui/screens/Tutorial.xml; without it a bare hole and
  // highlight.
  if (WindowLayouts::Has("BlockingTutorialWindow") && WindowLayouts::Build("BlockingTutorialWindow", *this)) {
    // Set again after the build, so that the root takes presses whatever the layout did to it.
    // Without this, misclicks would not reach OnPointerClick.
    root().raycastTarget = true;
    blockingClickRectTransform = root().Find("hole");
    visualFxRectTransform = root().Find("highlight");
    // The order is a contract with PlaceHole, which pairs these by index with its four rectangles:
    // above, below, left, right.
    for (const char* part : {"shade/top", "shade/bottom", "shade/left", "shade/right"}) {
      if (UIElement* e = root().Find(part)) mShade.push_back(e);
    }
    mPointer = root().Find("pointer");
    mPointerUp = root().Find("pointerUp");
    mHint = root().Find("hint");
    mHintLabel = root().Find("hint/label");
    // The positions written in the layout are read as offsets from the frame's edge. They must be
    // saved here, before the first PlaceHole overwrites anchoredPosition.
    if (mPointer != nullptr) mPointerOffset = mPointer->anchoredPosition;
    if (mPointerUp != nullptr) mPointerUpOffset = mPointerUp->anchoredPosition;
    if (mHint != nullptr) mHintOffset = mHint->anchoredPosition;
  }
  // Also reached when the layout was built but has no element of that name. The zero anchors make
  // anchoredPosition count from the root's corner, which is how PlaceHole computes it.
  if (blockingClickRectTransform == nullptr) {
    UIElement& hole = root().AddChild("hole");
    hole.anchorMin = hole.anchorMax = Vec2{0.0f, 0.0f};
    blockingClickRectTransform = &hole;
  }
  if (visualFxRectTransform == nullptr) {
    UIElement& fx = root().AddChild("highlight");
    fx.anchorMin = fx.anchorMax = Vec2{0.0f, 0.0f};
    fx.borderWidth = 6.0f;
    fx.borderColor = UIColors::blue;
    fx.raycastTarget = false;
    visualFxRectTransform = &fx;
  }
  ShowHint();
}

// Repeats the removals of Hide and OnHide for a window destroyed while still shown, as the updater
// and the manager would otherwise keep a pointer to it.
BlockingTutorialWindow::~BlockingTutorialWindow() {
  UIUpdater::Remove(this);
  if (windowManager != nullptr) windowManager->UnregisterReciever(this);
}

// Dragging is switched off for the whole interface, not just this window, so OnHide has to switch
// it on again.
void BlockingTutorialWindow::OnShow() {
  ArvBaseWindow::OnShow();
  UIUpdater::Add(this);
  CustomEventSystem::SetDrag(false);
  if (windowManager != nullptr) windowManager->RegisterReciever(this);
}

// The message is closed before the base class hides the window, because OnHide calls Clear and
// that empties the text by which CloseMisclickMessage recognises its own message.
void BlockingTutorialWindow::Hide(bool close, bool force) {
  if (windowManager != nullptr) windowManager->UnregisterReciever(this);
  CloseMisclickMessage();
  ArvBaseWindow::Hide(close, force);
}

// The info panel is shared, so it is closed only if it still shows this window's text; a message
// raised by something else stays open. The global manager stands in when this window has none.
void BlockingTutorialWindow::CloseMisclickMessage() {
  ArvWindowManager* m = windowManager != nullptr ? windowManager : ArvWindowManager::Instance();
  if (_misclickText.empty() || m == nullptr) return;
  auto* panel = m->SearchWindow<InfoPanelWindow>(WindowList::InfoPanelWindow);
  if (panel != nullptr && panel->hintLabel != nullptr && panel->hintLabel->text == _misclickText) m->Close(panel, false);
}

void BlockingTutorialWindow::OnHide() {
  ArvBaseWindow::OnHide();
  Clear();
  UIUpdater::Remove(this);
  CustomEventSystem::SetDrag(true);
}

// A result of 0 lets the press fall through to what lies below, 1 keeps it here, where
// OnPointerClick answers it. The hole is tested at the place PlaceHole last gave it.
int32_t BlockingTutorialWindow::RaycastFilter(Vec2 canvasPoint) {
  if (!IsShown() || !root().ActiveInHierarchy()) return 0;
  if (blockingClickRectTransform != nullptr && blockingClickRectTransform->WorldRect().Contains(canvasPoint)) return 0;
  return 1;
}

void BlockingTutorialWindow::OnPointerClick(PointerEventData&) {
  if (!_misclickText.empty()) InfoPanelWindow::ShowMessage(_misclickText);
}

// Runs for every window added while this one is registered, and asks for the last index again so
// that a newly opened window does not stay above the shade.
void BlockingTutorialWindow::OnWindowAdd() {
  if (windowManager != nullptr) windowManager->SwapIndex(windowManager->GetWindowIndex(this), windowManager->TotalWindows());
}

void BlockingTutorialWindow::UIUpdate() {
  // An element target takes precedence over a camera point. The raw pointer may only be used after
  // the weak life token has been checked, since the token does not keep the element alive.
  if (_targetRect != nullptr) {
    // A target whose window went back to its pool is no longer followed.
    if (mTargetLife.expired()) {
      // The hole and the frame stay where they last stood until the next Init.
      _targetRect = nullptr;
      return;
    }
    ProcessRect(*_targetRect);
  } else if (_camera) {
    ProcessRect(_targetPos[0], _targetPos[1], _targetPos[2], _camera, _targetSize);
  }
}

// The old message must be closed before Clear forgets its text, and ShowHint comes last because it
// needs both the new target and the new text. With a null target the hole is not moved and the
// hint stays hidden, but a misclick still shows the text.
void BlockingTutorialWindow::Init(const UIElement* target, const std::string& misclickText) {
  CloseMisclickMessage();
  Clear();
  _targetRect = target;
  if (target != nullptr) {
    mTargetLife = target->Life();
    ProcessRect(*target);
  }
  _misclickText = misclickText;
  ShowHint();
}

void BlockingTutorialWindow::Init(float x, float y, float z, TutorialCamera camera, Vec2 size,
                                  const std::string& misclickText) {
  CloseMisclickMessage();
  Clear();
  // Stored after Clear, which would reset it. Position and size are kept too, so that UIUpdate can
  // project the point again when the camera moves.
  _camera = std::move(camera);
  _targetPos[0] = x;
  _targetPos[1] = y;
  _targetPos[2] = z;
  _targetSize = size;
  if (_camera) ProcessRect(x, y, z, _camera, size);
  _misclickText = misclickText;
  ShowHint();
}

void BlockingTutorialWindow::Clear() {
  _targetRect = nullptr;
  mTargetLife.reset();
  _camera = nullptr;
  _misclickText.clear();
  ShowHint();
}

// The hole takes the target's full size, while the highlight's height is limited. A 600 by 100
// button gets a 600 by 130 highlight; a tall 80 by 200 target gets an 80 by 80 square around its
// middle.
void BlockingTutorialWindow::ProcessRect(const UIElement& target) {
  const Rect r = target.WorldRect();
  // The highlight is a square of the target's width, at most a margin
  // higher than the target.
  PlaceHole(HoleCentre(r), Vec2{r.w, r.h}, Vec2{r.w, std::min(r.w, r.h + 2.0f * FRAME_MARGIN)});
}

// Scales the viewport fractions to the root canvas: (0.5, 0.25) on a 1920 by 1080 canvas at the
// origin is the point (960, 270). Hole and highlight get the same size here.
void BlockingTutorialWindow::ProcessRect(float x, float y, float z, const TutorialCamera& camera, Vec2 size) {
  const Vec2 viewport = camera(x, y, z);
  const Rect root = windowManager != nullptr ? windowManager->rootCanvas().WorldRect() : this->root().WorldRect();
  PlaceHole(Vec2{root.x + viewport.x * root.w, root.y + viewport.y * root.h}, size, size);
}

// Takes the centre in canvas units and works relative to this window's root from there on. Every
// part is placed from the same numbers in one call, so hole, frame and shade cannot drift apart.
void BlockingTutorialWindow::PlaceHole(Vec2 canvasCentre, Vec2 size, Vec2 highlight) {
  const Rect origin = root().WorldRect();
  const Vec2 at{canvasCentre.x - origin.x, canvasCentre.y - origin.y};
  if (blockingClickRectTransform != nullptr) {
    blockingClickRectTransform->pivot = Vec2{0.5f, 0.5f};
    blockingClickRectTransform->anchoredPosition = at;
    blockingClickRectTransform->sizeDelta = size;
  }
  // The frame is cut to the screen, so that all of its band shows.
  const float frameLeft = std::max(0.0f, at.x - highlight.x * 0.5f);
  // On a 1920 by 1080 root, a 300 by 130 highlight centred at (1800, 1000) would reach x 1950. It
  // is cut to 1650 to 1920 and stays 935 to 1065 high, so the frame is 270 wide.
  const float frameTop = std::max(0.0f, at.y - highlight.y * 0.5f);
  const float frameRight = std::min(origin.w, at.x + highlight.x * 0.5f);
  const float frameBottom = std::min(origin.h, at.y + highlight.y * 0.5f);
  // For a target wholly off the screen the cut bottom can lie above the top; the maximum keeps the
  // two edges in order for the pointer and the hint.
  const float frameTopEdge = frameTop, frameBottomEdge = std::max(frameTop, frameBottom);
  if (visualFxRectTransform != nullptr) {
    visualFxRectTransform->pivot = Vec2{0.0f, 0.0f};
    visualFxRectTransform->anchoredPosition = Vec2{frameLeft, frameTop};
    visualFxRectTransform->sizeDelta =
        Vec2{std::max(0.0f, frameRight - frameLeft), std::max(0.0f, frameBottom - frameTop)};
  }
  // The shade in four parts round the hole: above, below, then beside it.
  const float left = at.x - size.x * 0.5f, top = at.y - size.y * 0.5f;
  const float right = at.x + size.x * 0.5f, bottom = at.y + size.y * 0.5f;
  // The side parts are only as high as the hole, so no two parts overlap and darken twice. A 300
  // by 100 hole at (1800, 1000) gives a right part 1920 - 1950 = -30 wide, which is raised to 0
  // below.
  const Rect parts[4] = {{0.0f, 0.0f, origin.w, top},
                         {0.0f, bottom, origin.w, origin.h - bottom},
                         {0.0f, top, left, size.y},
                         {right, top, origin.w - right, size.y}};
  for (size_t i = 0; i < mShade.size() && i < 4; ++i) {
    mShade[i]->pivot = Vec2{0.0f, 0.0f};
    mShade[i]->anchoredPosition = Vec2{parts[i].x, parts[i].y};
    mShade[i]->sizeDelta = Vec2{std::max(0.0f, parts[i].w), std::max(0.0f, parts[i].h)};
  }
  // The pointer and the hint above the frame; below it, mirrored, over a
  // hole in the screen's upper half.
  const bool below = at.y < origin.h * 0.5f;
  // With a root 1080 high, a centre at y 300 puts pointer and hint under the frame; at exactly 540
  // they go above it. Just one of the two pointers is active at a time.
  const Vec2 edge{at.x, below ? frameBottomEdge : frameTopEdge};
  if (mPointer != nullptr) {
    mPointer->activeSelf = !below;
    mPointer->anchoredPosition = Vec2{edge.x + mPointerOffset.x, edge.y + mPointerOffset.y};
  }
  if (mPointerUp != nullptr) {
    mPointerUp->activeSelf = below;
    mPointerUp->anchoredPosition = Vec2{edge.x + mPointerUpOffset.x, edge.y + mPointerUpOffset.y};
  }
  if (mHint != nullptr) PlaceHint(edge.x, frameTopEdge, frameBottomEdge, below);
}

// Needs a non-null mHint, which PlaceHole checks. The frame edges are relative to the root, like
// the anchored positions.
void BlockingTutorialWindow::PlaceHint(float x, float frameTop, float frameBottom, bool below) {
  const Rect origin = root().WorldRect();
  const float half = mHint->sizeDelta.x * 0.5f;
  const float height = mHint->sizeDelta.y;
  // Guards the clamp below, whose result is undefined when the lower bound exceeds the upper one.
  // A hint as wide as the screen or wider is centred instead.
  const bool fits = origin.w > 2.0f * half;
  // Kept whole on the screen.
  const float near = fits ? std::clamp(x + mHintOffset.x, half, origin.w - half) : origin.w * 0.5f;
  struct Spot {
    float x;
    bool under;
  };
  // Beside the pointer, unless it would hide texts or controls of the
  // screens under it (the squad slots above the marked hero) and another
  // spot hides none: along the same side to the screen's edges and middle,
  // then on the frame's other side. Where every spot hides something the
  // hint stays by the pointer.
  const Spot spots[] = {{near, below},          {half, below},          {origin.w - half, below}, {origin.w * 0.5f, below},
                        {near, !below},         {half, !below},         {origin.w - half, !below}, {origin.w * 0.5f, !below}};
  // Gives the hint's upper edge for a spot. The offset is mirrored under the frame: with an offset
  // of -40 and a height of 120, a frame top of 500 gives 340, and a frame bottom of 300 also gives
  // 340.
  auto top = [&](const Spot& s) {
    return s.under ? frameBottom - mHintOffset.y : frameTop + mHintOffset.y - height;
  };
  Spot best = spots[0];
  for (const Spot& s : spots) {
    // When the hint does not fit, `near` is the middle of the screen and spots at the edges would
    // push it further out.
    if (!fits && s.x != near) continue;
    const float y = top(s);
    // A spot that runs over the top or bottom is passed over. If no spot passes, `best` is still
    // the first one, even if that one runs over.
    if (y < 0.0f || y + height > origin.h) continue;
    if (HintCovers(Rect{origin.x + s.x - half, origin.y + y, 2.0f * half, height}) == 0) {
      best = s;
      break;
    }
  }
  // The pivot is the hint's edge that faces the frame, so this position matches the rectangle
  // tested through `top`.
  mHint->pivot = Vec2{0.5f, best.under ? 0.0f : 1.0f};
  mHint->anchoredPosition = Vec2{best.x, best.under ? frameBottom - mHintOffset.y : frameTop + mHintOffset.y};
}

int32_t BlockingTutorialWindow::HintCovers(const Rect& spot) const {
  if (windowManager == nullptr) return 0;
  const Rect screen = root().WorldRect();
  int32_t covered = 0;
  for (const ArvBaseWindow* w : windowManager->OpenedWindows()) {
    // This window's own pictures and hint would otherwise count as covered and spoil the spots.
    if (w == this) continue;
    const UIElement& top = w->root();
    const Rect parent = top.parent() != nullptr ? top.parent()->WorldRect() : top.rootRect;
    // What it would hide: texts, pictures and buttons; a list's empty
    // touch area is no reason to move away from the pointer.
    covered += Covered(top, parent, screen, spot, screen.w * screen.h, false);
  }
  return covered;
}

void BlockingTutorialWindow::ShowHint() {
  if (mHintLabel != nullptr) HelperExtension::SetText(mHintLabel, _misclickText);
  // Text alone is not enough: Clear and an Init without a target or camera both leave the hint
  // hidden.
  if (mHint != nullptr) mHint->activeSelf = !_misclickText.empty() && (_targetRect != nullptr || _camera);
}

// ---- BlockingTutorialSkipWindow

BlockingTutorialSkipWindow::BlockingTutorialSkipWindow() : ArvBaseWindow("BlockingTutorialSkipWindow") {
  root().SetStretch();
  raycaster = true;
  // Starts at the first entry of SKIP_SPOTS, so PlaceSkip keeps it there while nothing lies under
  // it.
  skipButton = &UITemplates::Button(*this, root(), "skip", Vec2{0.9f, 0.08f}, UIColors::darkBlue);
  skipButton->onClick = [this] { OnSkipClick(); };
}

BlockingTutorialSkipWindow::~BlockingTutorialSkipWindow() {
  UIUpdater::Remove(this);
  if (windowManager != nullptr) windowManager->UnregisterReciever(this);
}

void BlockingTutorialSkipWindow::SetSkipVisible(bool visible) {
  if (skipButton == nullptr) return;
  // Placed before it is made visible, so that it does not appear in one spot and then jump to
  // another.
  if (visible) PlaceSkip();
  HelperExtension::SetVisibleAndInteractable(skipButton->element(), visible, visible);
}

bool BlockingTutorialSkipWindow::SkipShown() const {
  return skipButton != nullptr && HelperExtension::IsVisible(skipButton->element());
}

// Moves the real button to `spot` to measure it and leaves it there, so the caller must set the
// final anchors afterwards. Both skipButton and windowManager must be non-null. Bare touch areas
// count here, because the button would take their presses.
int32_t BlockingTutorialSkipWindow::CoveredAt(Vec2 spot) {
  UIElement& button = skipButton->element();
  const Rect screen = root().WorldRect();
  button.anchorMin = button.anchorMax = spot;
  const Rect at = button.RectIn(screen);
  int32_t covered = 0;
  for (const ArvBaseWindow* w : windowManager->OpenedWindows()) {
    if (w == this) continue;
    const UIElement& top = w->root();
    const Rect parent = top.parent() != nullptr ? top.parent()->WorldRect() : top.rootRect;
    covered += Covered(top, parent, screen, at, screen.w * screen.h);
  }
  return covered;
}

void BlockingTutorialSkipWindow::PlaceSkip() {
  if (skipButton == nullptr || windowManager == nullptr) return;
  // A spot that still covers nothing is kept: the button does not wander.
  const Vec2 now = skipButton->element().anchorMin;
  if (CoveredAt(now) == 0) return;
  Vec2 best = now;
  // -1 means that no spot has been measured yet. The strict comparison below lets the earlier spot
  // win a tie: counts of 3, 1, 1 choose the second.
  int32_t fewest = -1;
  for (const Vec2 spot : SKIP_SPOTS) {
    const int32_t covered = CoveredAt(spot);
    if (fewest < 0 || covered < fewest) {
      fewest = covered;
      best = spot;
    }
    if (covered == 0) break;
  }
  // The last spot tried is often not the best one, so the anchors have to be written once more.
  skipButton->element().anchorMin = skipButton->element().anchorMax = best;
}

// Starts the wait with the button hidden. The elapsed time is already 0, from its initial value or
// from the last OnRelease.
void BlockingTutorialSkipWindow::OnRetain() {
  ArvBaseWindow::OnRetain();
  mCounting = true;
  UIUpdater::Add(this);
  SetSkipVisible(false);
}

void BlockingTutorialSkipWindow::OnRelease() {
  ArvBaseWindow::OnRelease();
  _currentDelay = 0.0f;
  mCounting = false;
  UIUpdater::Remove(this);
}

void BlockingTutorialSkipWindow::OnShow() {
  ArvBaseWindow::OnShow();
  if (skipButton != nullptr && skipButton->captionLabel != nullptr) {
    skipButton->captionLabel->textColor = UIColors::white;
    HelperExtension::SetText(skipButton->captionLabel, HelperExtension::Localize("button/skip_tutorial"));
  }
  if (windowManager != nullptr) windowManager->RegisterReciever(this);
}

void BlockingTutorialSkipWindow::OnHide() {
  ArvBaseWindow::OnHide();
  if (windowManager != nullptr) windowManager->UnregisterReciever(this);
}

void BlockingTutorialSkipWindow::OnWindowAdd() {
  if (windowManager != nullptr) windowManager->SwapIndex(windowManager->GetWindowIndex(this), windowManager->TotalWindows());
}

// Has two phases: while counting it adds up time, afterwards it only keeps the visible button
// clear of what opens below. Unscaled time keeps the wait independent of the game's time scale.
void BlockingTutorialSkipWindow::UIUpdate() {
  if (!mCounting) {
    // The screens under a shown button change (one opens, fades in, closes).
    if (SkipShown()) PlaceSkip();
    return;
  }
  _currentDelay += UITime::unscaledDeltaTime();
  // The limit itself is not enough: with a delay of 4 and steps of 0.5, the eighth update reaches
  // 4.0 and the ninth shows the button.
  if (_currentDelay > showDelay) {
    _currentDelay = 0.0f;
    SetSkipVisible(true);
    // Only OnRetain starts the count again, so ResetTimer prolongs a running wait but does not
    // hide a button already shown.
    mCounting = false;
  }
}

void BlockingTutorialSkipWindow::OnSkipClick() {
  BasePopupWindow::ShowDialog(HelperExtension::Localize("window/skip_tutorial_title"),
                              HelperExtension::Localize("window/skip_tutorial_label"),
                              HelperExtension::Localize("button/ok"), HelperExtension::Localize("button/cancel"),
                              [] {
                                // The tutorial is looked up when the player confirms, not when the
                                // dialog opens, since it may have ended in between.
                                if (ConfigurableTutorial* t = ConfigurableTutorial::Instance()) t->ForceEndCurrentStep();
                              },
                              {}, WindowList::DialogWindow);
}

// ---- TutorialFingerWindow

TutorialFingerWindow::TutorialFingerWindow() : ArvBaseWindow("TutorialFingerWindow") {
  root().SetStretch();
  raycaster = false;
  UIElement& frame = root().AddChild("frame");
  frame.anchorMin = frame.anchorMax = Vec2{0.0f, 0.0f};
  frame.hasImage = true;
  frame.color = UIColors::blue;
  _frameRectTransform = &frame;
}

// Places the frame once. Nothing here follows the target, so the caller has to call again after it
// moves.
void TutorialFingerWindow::SetRect(const UIElement& target) {
  if (_frameRectTransform == nullptr) return;
  const Rect r = target.WorldRect();
  const Rect origin = root().WorldRect();
  _frameRectTransform->pivot = Vec2{0.5f, 0.5f};
  _frameRectTransform->anchoredPosition = Vec2{r.x + r.w * 0.5f - origin.x, r.y + r.h * 0.5f - origin.y};
  _frameRectTransform->sizeDelta = Vec2{r.w, r.h};
}

// ---- TutorialCompletePopup

TutorialCompletePopup::TutorialCompletePopup() : ArvBaseWindow("TutorialComplete") {
  UIElement& panel = UITemplates::Panel(root(), Vec2{900.0f, 700.0f}, UIColors::darkB);
  headerLabel = &UITemplates::Label(panel, "header", Vec2{0.5f, 0.1f}, Vec2{800.0f, 80.0f}, 40);
  // The three lines stand at 0.45, 0.55 and 0.65 of the panel's height, between the picture and
  // the close button.
  for (int i = 0; i < 3; ++i) {
    textLabels[i] = &UITemplates::Label(panel, "text" + std::to_string(i), Vec2{0.5f, 0.45f + 0.1f * float(i)},
                                        Vec2{800.0f, 60.0f}, 28);
  }
  mainImage = &UITemplates::Image(panel, "image", Vec2{0.5f, 0.28f}, Vec2{300.0f, 160.0f}, UIColors::white);
  closeButton = &UITemplates::Button(*this, panel, "close", Vec2{0.5f, 0.88f}, UIColors::buttonGreen);
  closeButton->onClick = [this] { OnCloseClick(); };
  UITemplates::AddPopupStates(*this, panel);
}

void TutorialCompletePopup::OnRetain() {
  ArvBaseWindow::OnRetain();
  if (mainImage != nullptr) HelperExtension::SetSpriteWithTest(*mainImage, mainImageSpritePath);
}

// Undoes OnRetain in reverse order, the picture first and the base class last.
void TutorialCompletePopup::OnRelease() {
  if (mainImage != nullptr) HelperExtension::SetSpriteWithTest(*mainImage, "");
  ArvBaseWindow::OnRelease();
}

void TutorialCompletePopup::OnShow() {
  ArvBaseWindow::OnShow();
  HelperExtension::SetText(headerLabel, HelperExtension::Localize("window/tutorial_complete_header"));
  // Paired by index with textLabels, so the order here is the order of the lines on the panel.
  static const char* const TEXTS[3] = {"window/tutorial_complete_power", "window/tutorial_complete_weapon",
                                        "window/tutorial_complete_mission"};
  for (int i = 0; i < 3; ++i) HelperExtension::SetText(textLabels[i], HelperExtension::Localize(TEXTS[i]));
}

// ---- catalogue

namespace {
// Makes a factory that builds a new W on each call. W must derive from ArvBaseWindow and have a
// default constructor; the caller owns the result.
template <class W>
ArvWindowSettings::WindowTemplate TutorialPlain() {
  return [] { return std::unique_ptr<ArvBaseWindow>(new W()); };
}
}  // namespace

void TutorialWindows::RegisterTemplates() {
  WindowTemplates::Register("BlockingTutorialWindow", TutorialPlain<BlockingTutorialWindow>());
  WindowTemplates::Register("BlockingTutorialSkipWindow", TutorialPlain<BlockingTutorialSkipWindow>());
  WindowTemplates::Register("TutorialFingerWindow", TutorialPlain<TutorialFingerWindow>());
  WindowTemplates::Register("TutorialCompletePopup", TutorialPlain<TutorialCompletePopup>());
}

// Loads the folder into a separate settings object and then merges by id, so an entry the settings
// already hold wins over the built-in one. Entries just added are compared too, so a repeated id
// goes in once.
void TutorialWindows::AddTo(ArvWindowSettings& settings) {
  RegisterTemplates();
  ArvWindowSettings tutorial;
  const std::string_view text = WindowCatalogue::BuiltinText();
  WindowCatalogue::Load(text.data(), text.size(), "content/ui/ArvWindows.xml", tutorial, FOLDER);
  for (ArvWindowSettings::Entry& e : tutorial.data) {
    bool present = false;
    for (const auto& have : settings.data) present = present || have.id == e.id;
    if (!present) settings.data.push_back(std::move(e));
  }
}

}  // namespace Client::UI
