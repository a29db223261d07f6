#pragma once

// The virtualised scroll list: a viewport over a content element whose
// layout group places the items; only the rows in view (and up to
// `threshold` beyond each edge) have items, taken from a pool and rebound
// as the content moves. Positions run along the list's axis from its start
// edge (top or left) to its end edge (bottom or right). The content moves
// by drag, wheel, spring-back and inertia.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "client/ui/framework/ArvBaseWindow.h"
#include "client/ui/framework/MicroPool.h"
#include "client/ui/framework/UIElement.h"
#include "client/ui/framework/UITime.h"

namespace Client::UI {

class IArvScrollItem {
 public:
  virtual ~IArvScrollItem() = default;
  virtual UIElement& RectTransform() = 0;
};

template <class T>
class IArvScrollDataSource {
 public:
  virtual ~IArvScrollDataSource() = default;
  virtual int32_t GetCount() = 0;
  virtual T* Retain() = 0;
  virtual void Release(T* item) = 0;
  virtual void Refresh(T& item, int32_t index) = 0;
};

template <class T>
class IMiniArvScrollDataSource {
 public:
  virtual ~IMiniArvScrollDataSource() = default;
  virtual int32_t GetCount() = 0;
  virtual void Refresh(T& item, int32_t index) = 0;
};

class AbstractArvScrollDataProvider {
 public:
  virtual ~AbstractArvScrollDataProvider() = default;
  int32_t itemStartIndex = 0;
  int32_t itemEndIndex = 0;
  virtual UIElement* First() = 0;
  virtual UIElement* Last() = 0;
  virtual UIElement* GetByOffset(int32_t offset) = 0;
  virtual void Refresh(int32_t index) = 0;
  virtual void RefreshVisible() = 0;
  virtual int32_t GetCount() = 0;
  virtual int32_t GetContentCount() = 0;
  virtual UIElement* AddFirst(int32_t index) = 0;
  virtual void RemoveFirst() = 0;
  virtual UIElement* AddLast(int32_t index) = 0;
  virtual void RemoveLast() = 0;
  virtual void ReleaseAll() = 0;
};

template <class T>
class ArvScrollDataProvider final : public AbstractArvScrollDataProvider {
 public:
  explicit ArvScrollDataProvider(IArvScrollDataSource<T>* source) : dataSource(source) { data.reserve(64); }
  IArvScrollDataSource<T>* dataSource;
  // The items in display order (a vector: no allocation once warm).
  std::vector<T*> data;
  const std::vector<T*>& Data() const { return data; }

  UIElement* First() override { return data.empty() ? nullptr : &data.front()->RectTransform(); }
  UIElement* Last() override { return data.empty() ? nullptr : &data.back()->RectTransform(); }
  UIElement* GetByOffset(int32_t offset) override {
    if (offset < 0 || static_cast<size_t>(offset) >= data.size()) return nullptr;
    return &data[static_cast<size_t>(offset)]->RectTransform();
  }
  void Refresh(int32_t index) override {
    const int32_t at = index - itemStartIndex;
    if (at >= 0 && static_cast<size_t>(at) < data.size()) dataSource->Refresh(*data[static_cast<size_t>(at)], index);
  }
  void RefreshVisible() override {
    const int32_t total = GetCount();
    if (itemEndIndex > total) {
      itemStartIndex -= itemEndIndex - total;
      if (itemStartIndex < 0) itemStartIndex = 0;
    }
    itemEndIndex = itemStartIndex;
    size_t kept = 0;
    for (size_t k = 0; k < data.size(); ++k) {
      const int32_t entry = itemStartIndex + static_cast<int32_t>(k);
      if (entry < total) {
        dataSource->Refresh(*data[k], entry);
        itemEndIndex = entry + 1;
        data[kept++] = data[k];
      } else {
        dataSource->Release(data[k]);
      }
    }
    data.resize(kept);
  }
  int32_t GetCount() override { return dataSource->GetCount(); }
  int32_t GetContentCount() override { return static_cast<int32_t>(data.size()); }
  UIElement* AddFirst(int32_t index) override {
    T* item = dataSource->Retain();
    if (item == nullptr) return nullptr;
    data.insert(data.begin(), item);
    dataSource->Refresh(*item, index);
    return &item->RectTransform();
  }
  UIElement* AddLast(int32_t index) override {
    T* item = dataSource->Retain();
    if (item == nullptr) return nullptr;
    data.push_back(item);
    dataSource->Refresh(*item, index);
    return &item->RectTransform();
  }
  void RemoveFirst() override {
    if (data.empty()) return;
    T* item = data.front();
    data.erase(data.begin());
    dataSource->Release(item);
  }
  void RemoveLast() override {
    if (data.empty()) return;
    T* item = data.back();
    data.pop_back();
    dataSource->Release(item);
  }
  void ReleaseAll() override {
    for (T* item : data) dataSource->Release(item);
    data.clear();
  }
};

// A list item: its element is a child of the list's content; released
// items stay there, hidden and out of the layout.
class ArvAbstractScrollItem : public MicroPoolObject, public IArvScrollItem, public IPointerHandler {
 public:
  // Adds the item's element under `content`.
  ArvAbstractScrollItem(UIElement& content, const std::string& name, Vec2 size);
  ~ArvAbstractScrollItem() override;
  AnimationMachine* animationMachine = nullptr;
  void OnRetain() override;
  void OnRelease() override;
  UIElement& RectTransform() override { return *mElement; }
  void OnPointerDown(PointerEventData& e) override;
  void OnPointerClick(PointerEventData& e) override;
  virtual void OnItemClick(PointerEventData& e);

 private:
  UIElement* mElement;
  int32_t mPointerId = -1000;
};

class ArvAbstractScroll : public ArvWindowNestedWidget, public IPointerHandler, public IUIUpdate {
 public:
  enum class MovementType : int32_t { Unrestricted = 0, Elastic = 1, Clamped = 2 };

  ~ArvAbstractScroll() override;

  AbstractArvScrollDataProvider* dataProvider = nullptr;
  MovementType movementType = MovementType::Elastic;
  float rubberScale = 1.0f;
  float elasticity = 0.1f;
  bool inertia = true;
  float decelerationRate = 0.135f;
  float scrollSensitivity = 100.0f;
  float threshold = 0.0f;

  UIElement& viewRect() { return *mView; }
  UIElement& content() { return *mContent; }
  float contentSpacing();
  int32_t contentConstraintCount();
  float velocity() const { return mVelocity; }
  void SetVelocity(float v) { mVelocity = v; }
  bool dragging() const { return mDragging; }
  bool enabled() const { return mEnabled; }

  void RefreshVisible(bool resetIndex);
  void RefreshVisible(int32_t offset, bool resetPosition);
  void RefillCells(int32_t offset, bool resetPosition);
  void Refresh(int32_t index);
  void ClearCells();
  void StopMovement() { mVelocity = 0.0f; }

  // Along the axis: the content's position (its start edge relative to the
  // view's start edge is the negated position... see Position()).
  float Position() const;
  void SetContentAnchoredPosition(float position);
  float CalculateOffset(float delta) const;
  static float RubberDelta(float overStretching, float viewSize);
  // The view's and the content's extents along the axis, canvas units.
  void Bounds(float& viewMin, float& viewMax, float& contentMin, float& contentMax) const;
  void BoundsIn(const Rect& view, float& viewMin, float& viewMax, float& contentMin, float& contentMax) const;

  void OnWindowShow() override;
  void OnWindowHide() override;
  void OnWindowRelease() override;

  bool HandlesDrag() const override { return true; }
  bool HandlesScroll() const override { return true; }
  void OnPointerDown(PointerEventData& e) override;
  void OnBeginDrag(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;
  void OnEndDrag(PointerEventData& e) override;
  void OnScroll(PointerEventData& e) override;
  // The late per-frame step.
  void UIUpdate() override;

 protected:
  // `viewport` takes the input; a "content" child is made under it.
  // Axis 1: a vertical list, 0: horizontal.
  ArvAbstractScroll(UIElement& viewport, int32_t axis);

 private:
  float Along(Vec2 v) const { return mAxis == 1 ? v.y : v.x; }
  float GetSize(const UIElement& item);
  void Shift(float by);
  float AddEnd();
  float AddStart();
  float RemoveStart();
  float RemoveEnd();
  bool UpdateItems(float vMin, float vMax, float cMin, float cMax);
  void UpdateBounds(bool updateItems);
  bool Active() const { return mEnabled && mContent != nullptr; }

  UIElement* mView;
  UIElement* mContent;
  int32_t mAxis;
  float mContentSpacing = -1.0f;
  int32_t mContentConstraintCount = 0;
  float mVelocity = 0.0f;
  bool mDragging = false;
  bool mEnabled = false;
  float mPointerStart = 0.0f;
  float mContentStart = 0.0f;
  float mPrevPosition = 0.0f;
  float mViewMin = 0.0f, mViewMax = 0.0f, mContentMin = 0.0f, mContentMax = 0.0f;
};

class ArvVerticalScroll final : public ArvAbstractScroll {
 public:
  explicit ArvVerticalScroll(UIElement& viewport) : ArvAbstractScroll(viewport, 1) {}
};

class ArvHorizontalScroll final : public ArvAbstractScroll {
 public:
  explicit ArvHorizontalScroll(UIElement& viewport) : ArvAbstractScroll(viewport, 0) {}
};

// A mini source (count and refresh) with a pool of items under the list's
// content, and the provider over it.
template <class T>
class ArvAbstractScrollInitializer final : public IArvScrollDataSource<T> {
 public:
  ArvAbstractScrollInitializer(IMiniArvScrollDataSource<T>* source, typename MicroPool<T>::Template itemTemplate)
      : mDataSource(source), mPool(std::move(itemTemplate)), mProvider(this) {}
  int32_t GetCount() override { return mDataSource->GetCount(); }
  T* Retain() override { return mPool.Retain(); }
  void Release(T* item) override { mPool.Release(item); }
  void Refresh(T& item, int32_t index) override { mDataSource->Refresh(item, index); }
  ArvScrollDataProvider<T>& provider() { return mProvider; }
  MicroPool<T>& pool() { return mPool; }

  // Wires a list: the initializer is owned by `owner` (the window).
  static ArvAbstractScrollInitializer& OnAwake(ArvBaseWindow& owner, IMiniArvScrollDataSource<T>* source,
                                               ArvAbstractScroll& scroll,
                                               typename MicroPool<T>::Template itemTemplate) {
    auto& init = owner.Own<ArvAbstractScrollInitializer>(source, std::move(itemTemplate));
    scroll.dataProvider = &init.provider();
    return init;
  }

 private:
  IMiniArvScrollDataSource<T>* mDataSource;
  MicroPool<T> mPool;
  ArvScrollDataProvider<T> mProvider;
};

}  // namespace Client::UI
