/*
 * Scrolls a list while keeping only enough items alive to cover its view. Drags, wheel steps and
 * the per-frame glide each work out a content position and hand it to SetContentAnchoredPosition,
 * which moves the content and has UpdateBounds add or remove rows at both ends through the data
 * provider. The provider's itemStartIndex and itemEndIndex mark the shown entries, the end one
 * exclusive, and must stay in step with the items. Rows changed at the start also shift the
 * content, so the visible rows keep their place. The per-frame update runs between OnWindowShow
 * and OnWindowHide.
 */
#include "client/ui/framework/ArvScroll.h"

#include <cmath>
#include <limits>

#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/HelperExtension.h"

namespace Client::UI {

ArvAbstractScrollItem::ArvAbstractScrollItem(UIElement& content, const std::string& name, Vec2 size)
    : mElement(&content.AddChild(name)) {
  mElement->sizeDelta = size;
  mElement->raycastTarget = true;
  mElement->AddHandler(this);
  // Made hidden and out of the layout until retained.
  mElement->ignoreLayout = true;
  HelperExtension::SetVisible(*mElement, false);
}

ArvAbstractScrollItem::~ArvAbstractScrollItem() { mElement->RemoveHandler(this); }

void ArvAbstractScrollItem::OnRetain() {
  mElement->ignoreLayout = false;
  HelperExtension::SetVisible(*mElement, true);
}

void ArvAbstractScrollItem::OnRelease() {
  mElement->ignoreLayout = true;
  HelperExtension::SetVisible(*mElement, false);
}

void ArvAbstractScrollItem::OnPointerDown(PointerEventData& e) { mPointerId = e.pointerId; }

void ArvAbstractScrollItem::OnPointerClick(PointerEventData& e) {
  if (ArvWindowManager::ClickLock()) return;
  // Only the pointer that last pressed this item can click it.
  if (e.pointerId != mPointerId) return;
  OnItemClick(e);
}

void ArvAbstractScrollItem::OnItemClick(PointerEventData&) {
  if (animationMachine != nullptr) animationMachine->PlayByTag(AnimationMachineStateTag::OnClickEnabled, 0.0f);
}

ArvAbstractScroll::ArvAbstractScroll(UIElement& viewport, int32_t axis)
    : mView(&viewport), mContent(&viewport.AddChild("content")), mAxis(axis) {
  viewport.raycastTarget = true;
  viewport.AddHandler(this);
  // Rows scrolled out of the view are neither drawn nor hit.
  viewport.clipChildren = true;
  // The content hangs from the view's start edge and spans its width.
  if (axis == 1) {
    mContent->anchorMin = Vec2{0.0f, 0.0f};
    mContent->anchorMax = Vec2{1.0f, 0.0f};
    mContent->pivot = Vec2{0.5f, 0.0f};
    mContent->layoutGroup.kind = UIElement::LayoutGroup::Kind::Vertical;
  } else {
    mContent->anchorMin = Vec2{0.0f, 0.0f};
    mContent->anchorMax = Vec2{0.0f, 1.0f};
    mContent->pivot = Vec2{0.0f, 0.5f};
    mContent->layoutGroup.kind = UIElement::LayoutGroup::Kind::Horizontal;
    mContent->layoutGroup.gridByColumns = true;
  }
}

// Leaves the updater here too, in case the list is destroyed without OnWindowHide having run.
ArvAbstractScroll::~ArvAbstractScroll() {
  UIUpdater::Remove(this);
  mView->RemoveHandler(this);
}

// Once read, a value of zero or more is cached, so a later change to the layout group's spacing
// goes unnoticed here.
float ArvAbstractScroll::contentSpacing() {
  if (mContentSpacing >= 0.0f) return mContentSpacing;
  const auto& g = mContent->layoutGroup;
  mContentSpacing = g.kind == UIElement::LayoutGroup::Kind::Grid ? std::fabs(Along(g.gridSpacing)) : g.spacing;
  return mContentSpacing;
}

int32_t ArvAbstractScroll::contentConstraintCount() {
  if (mContentConstraintCount >= 1) return mContentConstraintCount;
  const auto& g = mContent->layoutGroup;
  mContentConstraintCount = g.kind == UIElement::LayoutGroup::Kind::Grid && g.constraintCount > 0 ? g.constraintCount : 1;
  return mContentConstraintCount;
}

// The length one row takes along the axis, spacing included: an item 80 long with a spacing of 10
// counts as 90. In a grid the cell size decides, whatever the item's own size.
float ArvAbstractScroll::GetSize(const UIElement& item) {
  const auto& g = mContent->layoutGroup;
  if (g.kind == UIElement::LayoutGroup::Kind::Grid) return contentSpacing() + Along(g.cellSize);
  return contentSpacing() + Along(item.sizeDelta);
}

float ArvAbstractScroll::Position() const { return Along(mContent->anchoredPosition); }

// Moves the content without it counting as scrolling. The previous position and the drag's start
// move along, so UIUpdate measures no speed from the jump and a running drag keeps its grip.
// Adding a row of 90 at the start takes the position from -10 to -100 while the rows on screen
// stay put.
void ArvAbstractScroll::Shift(float by) {
  if (mAxis == 1) {
    mContent->anchoredPosition.y += by;
  } else {
    mContent->anchoredPosition.x += by;
  }
  mPrevPosition += by;
  mContentStart += by;
}

// The content's pivot sits at its start edge, so rows added or removed at
// the start move it by their size and rows at the end do not.
float ArvAbstractScroll::AddEnd() {
  AbstractArvScrollDataProvider& p = *dataProvider;
  const int32_t total = p.GetCount();
  if (p.itemEndIndex >= total) return 0.0f;
  const int32_t per = contentConstraintCount();
  const int32_t cells = p.GetContentCount();
  float size = 0.0f;
  // Fills up the last row first: with 3 per row and 7 cells, 7 % 3 = 1, so 2 items are added; with
  // 6 cells a whole row of 3 is.
  const int32_t count = per - (cells % per);
  for (int32_t i = 0; i < count; ++i) {
    UIElement* item = p.AddLast(p.itemEndIndex);
    if (item == nullptr) break;
    item->SetAsLastSibling();
    size = std::max(size, GetSize(*item));
    ++p.itemEndIndex;
    if (p.itemEndIndex >= total) break;
  }
  // Keeping the threshold above one row stops rows from being added and removed in turn. With rows
  // of 90 it is at least 135, so after a removal at least 45 still reaches past the view.
  threshold = std::max(threshold, size * 1.5f);
  return size;
}

// Adds a row only when a full row of entries lies before the first one. Going backwards and
// putting each item first keeps the order: from start index 6 with 3 per row, entries 5, 4 and 3
// end up as 3, 4, 5.
float ArvAbstractScroll::AddStart() {
  AbstractArvScrollDataProvider& p = *dataProvider;
  const int32_t per = contentConstraintCount();
  if (p.itemStartIndex - per < 0) return 0.0f;
  float size = 0.0f;
  for (int32_t i = 0; i < per; ++i) {
    --p.itemStartIndex;
    UIElement* item = p.AddFirst(p.itemStartIndex);
    if (item == nullptr) {
      // No item for that entry: the range stays what the items show.
      ++p.itemStartIndex;
      break;
    }
    item->SetAsFirstSibling();
    size = std::max(size, GetSize(*item));
  }
  threshold = std::max(threshold, size * 1.5f);
  Shift(-size);
  return size;
}

float ArvAbstractScroll::RemoveStart() {
  AbstractArvScrollDataProvider& p = *dataProvider;
  // While the list is moving and already shows the last entry, the rows at the start stay.
  if ((mDragging || mVelocity != 0.0f) && p.itemEndIndex >= p.GetCount()) return 0.0f;
  if (p.GetContentCount() == 0) return 0.0f;
  const int32_t per = contentConstraintCount();
  float size = 0.0f;
  for (int32_t i = 0; i < per; ++i) {
    UIElement* first = p.First();
    if (first == nullptr) break;
    // Measured before RemoveFirst gives the item up.
    size = std::max(size, GetSize(*first));
    p.RemoveFirst();
    ++p.itemStartIndex;
    if (p.GetContentCount() == 0) break;
  }
  Shift(size);
  return size;
}

float ArvAbstractScroll::RemoveEnd() {
  AbstractArvScrollDataProvider& p = *dataProvider;
  const int32_t per = contentConstraintCount();
  // The counterpart for the end: while moving with less than a full row before the first entry,
  // the last rows stay.
  if ((mDragging || mVelocity != 0.0f) && p.itemStartIndex < per) return 0.0f;
  if (p.GetContentCount() == 0) return 0.0f;
  float size = 0.0f;
  for (int32_t i = 0; i < per; ++i) {
    UIElement* last = p.Last();
    if (last != nullptr) {
      size = std::max(size, GetSize(*last));
      p.RemoveLast();
      --p.itemEndIndex;
    }
    // Stops at a row boundary, so a partly filled last row goes alone: with 3 per row and an end
    // index of 8, only entries 7 and 6 are removed.
    if (p.itemEndIndex % per == 0 || p.GetContentCount() == 0) break;
  }
  return size;
}

// The bounds passed in are not measured again between steps, so the loops keep their own running
// sum. With the view ending at 500, the content at 400 and rows of 90, one row reaches 490 and a
// second 580, which ends the loop. A step of size 0 means nothing more can be added or removed.
// The result tells the caller whether the layout must be rebuilt.
bool ArvAbstractScroll::UpdateItems(float vMin, float vMax, float cMin, float cMax) {
  bool changed = false;
  if (vMax > cMax) {
    float added = 0.0f;
    float s;
    do {
      s = AddEnd();
      added += s;
    } while (s > 0.0f && vMax > cMax + added);
    changed |= added > 0.0f;
  } else if (vMax < cMax - threshold) {
    float removed = 0.0f;
    float s;
    do {
      s = RemoveEnd();
      removed += s;
    } while (s > 0.0f && vMax < cMax - threshold - removed);
    changed |= removed > 0.0f;
  }
  if (vMin < cMin) {
    float added = 0.0f;
    float s;
    do {
      s = AddStart();
      added += s;
    } while (s > 0.0f && vMin < cMin - added);
    changed |= added > 0.0f;
  } else if (vMin > cMin + threshold) {
    float removed = 0.0f;
    float s;
    do {
      s = RemoveStart();
      removed += s;
    } while (s > 0.0f && vMin > cMin + threshold + removed);
    changed |= removed > 0.0f;
  }
  return changed;
}

void ArvAbstractScroll::Bounds(float& viewMin, float& viewMax, float& contentMin, float& contentMax) const {
  BoundsIn(mView->WorldRect(), viewMin, viewMax, contentMin, contentMax);
}

// The content is the view's child: its rectangle follows from the view's
// without walking up the tree again.
void ArvAbstractScroll::BoundsIn(const Rect& v, float& viewMin, float& viewMax, float& contentMin,
                                 float& contentMax) const {
  const Rect c = mContent->RectIn(v);
  viewMin = mAxis == 1 ? v.y : v.x;
  viewMax = mAxis == 1 ? v.Bottom() : v.Right();
  contentMin = mAxis == 1 ? c.y : c.x;
  contentMax = mAxis == 1 ? c.Bottom() : c.Right();
}

// Measures view and content into the members that CalculateOffset reads, so it must run before
// that call whenever something has moved. When rows changed, the layout is rebuilt and the content
// measured again. A short list has only its stored end stretched: for a view of 0 to 500 and
// content of 0 to 180, mContentMax becomes 500 and the list rests at its start.
void ArvAbstractScroll::UpdateBounds(bool updateItems) {
  // Moving the content never moves the view: one walk up the tree.
  const Rect v = mView->WorldRect();
  BoundsIn(v, mViewMin, mViewMax, mContentMin, mContentMax);
  if (updateItems && dataProvider != nullptr && UpdateItems(mViewMin, mViewMax, mContentMin, mContentMax)) {
    mContent->RebuildLayout(v);
    BoundsIn(v, mViewMin, mViewMax, mContentMin, mContentMax);
  }
  // The content always covers the view.
  if (mViewMax - mViewMin > mContentMax - mContentMin) mContentMax = mContentMin + (mViewMax - mViewMin);
}

// The correction needed after moving the content by delta so that it covers the view again; 0 when
// it already does. For a view of 0 to 500 and content of 0 to 900, a delta of 30 leaves a gap at
// the start and gives -30, while -450 puts the end at 450 and gives 50.
float ArvAbstractScroll::CalculateOffset(float delta) const {
  if (movementType == MovementType::Unrestricted) return 0.0f;
  if (mViewMin < mContentMin + delta) return mViewMin - (mContentMin + delta);
  if (mViewMax > mContentMax + delta) return mViewMax - (mContentMax + delta);
  return 0.0f;
}

// Turns an overshoot into a damped one that grows ever slower and stays below the view size. An
// overshoot of 100 in a view of 500 gives 1 - 1 / 1.11, about 0.099, times 500, so roughly 49.5.
float ArvAbstractScroll::RubberDelta(float overStretching, float viewSize) {
  if (!(viewSize > 0.0f)) return 0.0f;
  const float sign = overStretching > 0.0f ? 1.0f : (overStretching < 0.0f ? -1.0f : 0.0f);
  return (1.0f - 1.0f / (std::fabs(overStretching) * 0.55f / viewSize + 1.0f)) * viewSize * sign;
}

// Ignores a position that is not finite or not new. Afterwards Position() may differ from the
// argument, because rows added or removed at the start shift the content.
void ArvAbstractScroll::SetContentAnchoredPosition(float position) {
  if (!std::isfinite(position) || position == Position()) return;
  if (mAxis == 1) {
    mContent->anchoredPosition.y = position;
  } else {
    mContent->anchoredPosition.x = position;
  }
  UpdateBounds(true);
}

void ArvAbstractScroll::ClearCells() {
  if (dataProvider == nullptr) return;
  dataProvider->itemStartIndex = 0;
  dataProvider->itemEndIndex = 0;
  mContent->anchoredPosition = Vec2{};
  dataProvider->ReleaseAll();
  mContent->RebuildLayout();
}

// Releases the items and builds the list anew from entry offset, clamped to the last one. A
// negative offset does nothing.
void ArvAbstractScroll::RefillCells(int32_t offset, bool resetPosition) {
  if (offset < 0 || dataProvider == nullptr) return;
  AbstractArvScrollDataProvider& p = *dataProvider;
  const int32_t total = p.GetCount();
  if (total == 0) {
    p.itemStartIndex = 0;
    p.itemEndIndex = 0;
    p.ReleaseAll();
    mContent->RebuildLayout();
    return;
  }
  StopMovement();
  mPrevPosition = Position();
  const bool hadItems = p.GetContentCount() > 0;
  float vMin, vMax, cMin, cMax;
  // Measured before the release, because the old content's length decides how much to fill.
  // Refilling at least that much leaves rows under a position that is kept.
  Bounds(vMin, vMax, cMin, cMax);
  p.itemStartIndex = std::min(offset, total - 1);
  p.itemEndIndex = p.itemStartIndex;
  p.ReleaseAll();
  const float viewSize = vMax - vMin;
  const float sizeToFill = std::max(viewSize, hadItems ? cMax - cMin : viewSize);
  const Vec2 remembered = mContent->anchoredPosition;
  float filled = 0.0f;
  while (filled < sizeToFill) {
    const float s = AddEnd();
    if (!(s > 0.0f)) break;
    filled += s;
  }
  // Runs when the data ends too early. With 10 entries, offset 9, rows of 90 and a view of 500,
  // one row fits at the end and five more go in front, reaching 540.
  while (filled < sizeToFill) {
    const float s = AddStart();
    if (!(s > 0.0f)) break;
    filled += s;
  }
  Vec2 pos = remembered;
  if (resetPosition) {
    if (mAxis == 1) {
      pos.y = 0.0f;
    } else {
      pos.x = 0.0f;
    }
  }
  // Overwrites the shifts AddStart made, leaving the old position or the start.
  mContent->anchoredPosition = pos;
  mContent->RebuildLayout();
}

void ArvAbstractScroll::RefreshVisible(bool resetIndex) {
  if (resetIndex) {
    RefreshVisible(0, true);
  } else {
    // A negative offset means the current entries are kept.
    RefreshVisible(std::numeric_limits<int32_t>::min(), false);
  }
}

// Refreshes the items in place where possible and falls back to RefillCells when there are none.
// With resetPosition, the list then moves just far enough to show the target entry.
void ArvAbstractScroll::RefreshVisible(int32_t offset, bool resetPosition) {
  if (dataProvider == nullptr) return;
  AbstractArvScrollDataProvider& p = *dataProvider;
  const int32_t total = p.GetCount();
  if (total <= 0) {
    ClearCells();
    return;
  }
  int32_t target = offset >= 0 ? offset : p.itemStartIndex;
  if (target > total - 1) target = total - 1;
  if (p.GetContentCount() == 0) {
    RefillCells(target, resetPosition);
  } else {
    // Slides the range without changing its length. With entries 10 to 17 shown, so an end index
    // of 18, target 3 gives 3 to 11 and target 25 gives 18 to 26; a target already in the range
    // changes nothing.
    if (offset >= 0) {
      const int32_t count = p.GetContentCount();
      if (target < p.itemStartIndex) {
        p.itemStartIndex = target;
        p.itemEndIndex = p.itemStartIndex + count;
      } else if (target >= p.itemEndIndex) {
        p.itemEndIndex = target + 1;
        p.itemStartIndex = p.itemEndIndex - count;
      }
    }
    StopMovement();
    mPrevPosition = Position();
    p.RefreshVisible();
  }
  // The item's rectangle is read below, so the layout must be current first.
  mContent->RebuildLayout();
  if (resetPosition) {
    UpdateBounds(false);
    target = std::clamp(target, p.itemStartIndex, std::max(p.itemStartIndex, p.itemEndIndex - 1));
    if (UIElement* item = p.GetByOffset(target - p.itemStartIndex)) {
      const Rect r = item->WorldRect();
      const float iMin = mAxis == 1 ? r.y : r.x;
      const float iMax = mAxis == 1 ? r.Bottom() : r.Right();
      // Finds the smallest move that shows the item. In a view of 0 to 500, an item at -40 to 50
      // moves by 40, one at 470 to 560 by -60, and one at 100 to 190 stays.
      float e = mViewMin - iMin;
      if (e < 0.0f) {
        e = mViewMax - iMax;
        if (e > 0.0f) e = 0.0f;
      }
      if (e != 0.0f) Shift(e);
    }
  }
  UpdateBounds(true);
}

void ArvAbstractScroll::Refresh(int32_t index) {
  if (dataProvider != nullptr) dataProvider->Refresh(index);
}

void ArvAbstractScroll::OnWindowShow() {
  mEnabled = true;
  UIUpdater::Add(this);
}

// The items and the position survive hiding; they are dropped only in OnWindowRelease.
void ArvAbstractScroll::OnWindowHide() {
  mEnabled = false;
  mDragging = false;
  StopMovement();
  UIUpdater::Remove(this);
}

void ArvAbstractScroll::OnWindowRelease() { ClearCells(); }

// Pressing the list stops a glide at once.
void ArvAbstractScroll::OnPointerDown(PointerEventData& e) {
  if (e.button != 0) return;
  StopMovement();
}

void ArvAbstractScroll::OnBeginDrag(PointerEventData& e) {
  if (e.button != 0 || !Active()) return;
  UpdateBounds(false);
  mPointerStart = Along(e.position);
  mContentStart = Position();
  mDragging = true;
}

void ArvAbstractScroll::OnDrag(PointerEventData& e) {
  if (!mDragging || e.button != 0 || !Active()) return;
  if (!e.position.IsFinite()) return;
  UpdateBounds(false);
  // Computed from the drag's start rather than step by step, so rounding and edge corrections do
  // not pile up.
  float next = mContentStart + (Along(e.position) - mPointerStart);
  const float offset = CalculateOffset(next - Position());
  next += offset;
  if (movementType == MovementType::Elastic && offset != 0.0f) {
    // The offset has just put the content back at the edge; this lets it pass by the damped
    // amount. Pulled 100 beyond the start of a view of 500, it ends up 49.5 * rubberScale past the
    // edge.
    next -= RubberDelta(offset, mViewMax - mViewMin) * rubberScale;
  }
  SetContentAnchoredPosition(next);
  UpdateBounds(false);
}

void ArvAbstractScroll::OnEndDrag(PointerEventData& e) {
  if (e.button != 0) return;
  // The velocity gathered during the drag is kept, and UIUpdate glides on with it.
  mDragging = false;
}

void ArvAbstractScroll::OnScroll(PointerEventData& e) {
  if (!Active()) return;
  UpdateBounds(false);
  Vec2 d{e.scrollDelta.x, -e.scrollDelta.y};
  float along;
  // The stronger axis wins, so a wheel that reports only y also scrolls a horizontal list.
  if (mAxis == 1) {
    along = std::fabs(d.x) > std::fabs(d.y) ? d.x : d.y;
  } else {
    along = std::fabs(d.y) > std::fabs(d.x) ? d.y : d.x;
  }
  // A wheel step away from the user shows earlier entries of a vertical
  // list (its y runs down) and later ones of a horizontal list.
  float next = mAxis == 1 ? Position() - along * scrollSensitivity : Position() + along * scrollSensitivity;
  // Only a clamped list is corrected here; an elastic one may overshoot and is pulled back by
  // UIUpdate.
  if (movementType == MovementType::Clamped) next += CalculateOffset(next - Position());
  SetContentAnchoredPosition(next);
  UpdateBounds(false);
}

namespace {
// Moves current towards target like a damped spring and carries the speed between calls in
// velocity. The lower limit on smoothTime avoids a division by zero.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
  smoothTime = std::max(0.0001f, smoothTime);
  const float omega = 2.0f / smoothTime;
  const float x = omega * dt;
  const float exp = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  const float change = current - target;
  const float temp = (velocity + omega * change) * dt;
  velocity = (velocity - omega * temp) * exp;
  float output = target + (change + temp) * exp;
  // True when the step would pass the target; it then lands on it exactly with a velocity of 0.
  if ((target - current > 0.0f) == (output > target)) {
    output = target;
    velocity = dt > 0.0f ? (output - target) / dt : 0.0f;
  }
  return output;
}
}  // namespace

// Runs the movement that no pointer drives: the pull back to an edge or the glide after a drag.
// During a drag it only measures the speed. It uses unscaled time.
void ArvAbstractScroll::UIUpdate() {
  if (dataProvider == nullptr || mContent == nullptr) return;
  UpdateBounds(false);
  const float dt = UITime::unscaledDeltaTime();
  const float offset = CalculateOffset(0.0f);
  if (!mDragging && (offset != 0.0f || mVelocity != 0.0f)) {
    float position = Position();
    if (movementType == MovementType::Elastic && offset != 0.0f) {
      position = SmoothDamp(position, position + offset, mVelocity, elasticity, dt);
    } else if (inertia) {
      // The power makes the slowdown independent of the frame rate: at a rate of 0.25, a speed of
      // 800 is 400 after half a second, however many frames that took.
      mVelocity *= std::pow(decelerationRate, dt);
      if (std::fabs(mVelocity) < 1.0f) mVelocity = 0.0f;
      position += mVelocity * dt;
    } else {
      mVelocity = 0.0f;
    }
    if (mVelocity * mVelocity < 0.001f) mVelocity = 0.0f;
    if (movementType == MovementType::Clamped && mVelocity != 0.0f) position += CalculateOffset(position - Position());
    SetContentAnchoredPosition(position);
  }
  if (mDragging && inertia && dt > 0.0f) {
    const float newVelocity = (Position() - mPrevPosition) / dt;
    // Blends towards the newest speed, by 16% for a frame of 0.016 s and fully from 0.1 s on.
    // Holding the pointer still therefore lets the speed die away before release.
    mVelocity += (newVelocity - mVelocity) * std::min(1.0f, dt * 10.0f);
  }
  // Taken last, so the next frame measures only what moves after this one.
  mPrevPosition = Position();
}

}  // namespace Client::UI
