#pragma once

// The player base behind the lobby: the ship's layout with a cell per
// building seat, drawn by the lobby camera on a movable holder. One finger
// pans, two zoom, a tap selects a building (the base window then shows its
// buttons), a double tap opens its window. Each cell overlays its
// building's state: marks, timer, price, lock, heroes, ready mark,
// indicator and effects, redrawn only when what they show changed. The
// building views are our own art (the atlas's "Base/Buildings/<kind>"
// sprites, drawn from content/ui/Sprites.json) on a ground of our own,
// loaded one at a time in queue order; the base shows only between the
// lobby's top bar and its bottom bar, and a chosen building is brought
// clear of its panel.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/app/inventory/InventoryTypes.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/app/resources/ObjectLoadOperation.h"
#include "client/app/text/StringBuilder.h"
#include "client/ui/framework/AnimationMachine.h"
#include "client/ui/framework/ArvBaseWindow.h"
#include "client/ui/framework/UIElement.h"
#include "client/ui/framework/UIFonts.h"
#include "client/ui/framework/ValueWidgets.h"
#include "core/Event.h"
#include "meta/buildings/BuildingDescriptions.h"
#include "meta/database/Prices.h"
#include "meta/items/CurrencyDescriptions.h"
#include "platform/render/DrawList.h"
#include "platform/scene/SceneCamera.h"
#include "platform/scene/SceneNode.h"

namespace Shared::ArvMeta {
class ItemsDropData;
}

namespace Client::UI {

class PlayerBaseManager;

// A building view's asset: what the shape looks like. With the atlas's
// sprite of that name the view is the sprite's art; without it, a block
// of the colour.
struct PlayerBaseCellAsset {
  Color color;
  Vec2 size{3.0f, 2.0f};
  std::string sprite;
};

// A building view's load that is over at once (the view made in place, or
// none).
class DoneCellLoad final : public Client::Resources::ObjectLoadOperation {
 public:
  explicit DoneCellLoad(std::shared_ptr<PlayerBaseCellAsset> asset) : mAsset(std::move(asset)) {}
  bool isDone() override { return true; }
  float progress() const override { return 1.0f; }
  std::shared_ptr<void> Object() const override { return mAsset; }

 protected:
  std::type_index RequestedType() const override { return typeid(PlayerBaseCellAsset); }

 private:
  std::shared_ptr<PlayerBaseCellAsset> mAsset;
};

// Where the base loads building views from; the default makes a view for
// any path under "Base/Buildings/": the atlas's sprite of the path, else
// of its kind (the path without its "_gN" grade), 5.6 x 4.375 world units.
class IPlayerBaseAssets {
 public:
  virtual ~IPlayerBaseAssets() = default;
  // Null when the load cannot start.
  virtual std::shared_ptr<Client::Resources::ObjectLoadOperation> LoadCellAsync(const std::string& path) = 0;
  static IPlayerBaseAssets& Default();
};

// A building's art as the base and its windows show it.
struct PlayerBaseArt {
  // The atlas's sprite for a view's path: the path's own, else its kind's
  // (the path without its "_gN" grade).
  static std::string SpriteOf(const std::string& viewAsset);
  // The building's picture at its grade plus `ahead` (the last grade past
  // the end): its art in the base where the atlas has it, else its icon.
  static std::string Picture(const ArvMeta::Inventory::BuildingItem& building, int32_t ahead = 0);
};

// The loaded view of a building, placed over its cell.
class PlayerBaseCell {
 public:
  PlayerBaseCell(const PlayerBaseCellAsset& asset, Platform::Scene::Vector3 at);
  Platform::Scene::Vector3 position;
  PlayerBaseCellAsset asset;
  // Higher draws in front.
  int32_t sortingOrder = 0;
  std::unique_ptr<AnimationMachine> animationMachine;
};

// One touch of the frame: its id, where it is and how far it moved.
struct BaseTouch {
  int32_t id = 0;
  Vec2 position;
  Vec2 deltaPosition;
};

// The interactive view of one cell.
class PlayerBaseCellProxy : public IPointerHandler {
 public:
  static constexpr float DOUBLE_CLICK_DELAY = 0.3f;

  PlayerBaseCellProxy(PlayerBaseManager& manager, UIElement& layer, int32_t index);
  ~PlayerBaseCellProxy() override;

  PlayerBaseManager* manager = nullptr;
  const Shared::CommonData::Yal::BuildingItemDescription* buildingItemDescription = nullptr;
  Platform::Scene::Vector3 worldPosition;

  // Display operations.
  void Select(bool select);
  void SetIsIndicatorVisible(bool visible);
  void SetIcon(const ArvMeta::Inventory::Item& targetItem);
  void SetIcon(const std::string& iconSprite);
  void DisableProgressIcon();
  void SetReadyIcon(const std::string& iconSprite, Color backColor);
  void DisableReady();
  void SetCollectIcon(const std::string& iconSprite);
  void SetProgress(Shared::SystemTimeSpan duration, Shared::SystemTimeSpan remaining);
  void DisableProgress();
  void SetSlots(const std::vector<std::unique_ptr<ArvMeta::Inventory::HeroSlotClient>>& slots);
  void DisableSlots();
  void SetPrice(const Shared::CommonData::Yal::Price& price);
  void DisablePrice();
  void ManageLock(bool show, int16_t unlockLevel);
  void ShowUnlockLevel(int16_t unlockLevel);
  void HideCurtain();
  void Clear();
  bool IsCurtainVisible() const { return _isCurtainVisible; }

  // Input of the cell's area.
  void OnPointerDown(PointerEventData& e) override;
  void OnPointerClick(PointerEventData& e) override;
  void OnBeginDrag(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;
  bool HandlesDrag() const override { return true; }

  // Set in the cell-view template.
  UIElement* root = nullptr;
  // The building's name and grade on its plate.
  UIElement* nameLabel = nullptr;
  UIElement* gradeLabel = nullptr;
  UIElement* timerGroup = nullptr;
  UIElement* progressIcon = nullptr;
  std::unique_ptr<TimerWidget> timerWidget;
  UIElement* slotGroup = nullptr;
  std::vector<UIElement*> slotImages;
  UIElement* readyGroup = nullptr;
  UIElement* readyBack = nullptr;
  std::vector<UIElement*> readyImages;
  UIElement* priceHolder = nullptr;
  UIElement* priceIcon = nullptr;
  UIElement* priceLabel = nullptr;
  UIElement* lockHolder = nullptr;
  UIElement* unlockLevelGroup = nullptr;
  UIElement* unlockLevelLabel = nullptr;
  UIElement* underConstructionGroup = nullptr;
  UIElement* selectionMark = nullptr;
  UIElement* indicatorMark = nullptr;
  UIElement* collectIcon = nullptr;
  UIElement* collectLabel = nullptr;
  UIElement* curtain = nullptr;
  std::unique_ptr<AnimationMachine> selection;
  std::unique_ptr<AnimationMachine> roomStates;
  std::unique_ptr<AnimationMachine> readyAnimationMachine;
  std::unique_ptr<AnimationMachine> completeGradeAnimationMachine;
  std::unique_ptr<AnimationMachine> collectAnimationMachine;
  std::unique_ptr<AnimationMachine> indicatorAnimationMachine;

  // What the cell shows now, so that nothing is loaded or written again.
  int16_t _previousCurrencyItemDescriptionId = -1;
  int32_t _previousCount = -1;
  bool _priceIsVisible = false;
  bool _isLockVisible = false;
  bool _isCurtainVisible = true;
  int16_t _previousTargetItemId = -1;
  std::string _lastProgressIconPath;
  // Icon loads issued, for the tests of what is loaded again.
  int32_t iconLoads = 0;

 private:
  float _lastClickTime = 0.0f;
  int32_t _touchID = -1000;
  bool mDragged = false;
};

class PlayerBaseManager {
 public:
  struct CellCacheEntry {
    PlayerBaseCellProxy* cellProxy = nullptr;
    std::unique_ptr<PlayerBaseCell> cell;
    int16_t descId = -1;
    std::string viewAssetPath;
    int32_t state = -1;
    bool isLoaded = false;
  };
  struct LoadingEntry {
    std::shared_ptr<Client::Resources::ObjectLoadOperation> loadOperation;
    int16_t itemDescId = -1;
    std::string viewAssetPath;
  };
  // x least x, y greatest x, z greatest y, w least y.
  struct Vector4 {
    float x, y, z, w;
  };

  // The layout's cell positions, one per cell in slot order, and its
  // settings (the defaults apply where the layout gives none).
  struct Layout {
    std::vector<Platform::Scene::Vector3> cellPositions;
    Vector4 cameraConstraints{-10.0f, 10.0f, 5.0f, -5.0f};
    Vector4 cameraZConstraints{-12.0f, -14.0f, -28.0f, -32.0f};
    float defalutZOffset = -30.0f;
    float springBackEasing = 5.0f;
    float dragEasing = 10.0f;
    std::string progressUpgradeIconSprite = "Icons/Base/upgrade";
    // The ground under the cells (world units: least x, greatest x,
    // greatest y, least y) and its sprite; an empty sprite draws none.
    Vector4 ground{0.0f, 0.0f, 0.0f, 0.0f};
    std::string groundSprite;
    // A layout of `cells` positions in rows of four.
    static Layout Grid(int32_t cells);
    // The lobby's base: `cells` seats in rows of five, far enough apart
    // that their plates never overlap on a 16:9 screen at the farthest
    // soft zoom, the first rows clear of the lobby's top bar; the camera
    // pans far enough to bring the last row above the building's panel.
    static Layout Seats(int32_t cells);
  };

  static constexpr float _referenceAspectRatio = 1.7777778f;
  static constexpr float _progressTimer = 1.0f;

  explicit PlayerBaseManager(Layout layout, IPlayerBaseAssets* assets = nullptr);
  ~PlayerBaseManager();
  PlayerBaseManager(const PlayerBaseManager&) = delete;
  PlayerBaseManager& operator=(const PlayerBaseManager&) = delete;

  void Init(const Shared::CommonData::Yal::ShipItemDescription& shipItemDescription,
            Platform::Scene::SceneCamera& lobbyCamera, Platform::Scene::SceneNode& cameraHolder,
            AnimationMachine* cameraAnimationMachine);
  void FocusCamera(int16_t buildingItemDescriptionId, bool force);
  void FocusCamera(Platform::Scene::Vector3 pos, bool force);
  // The cell view's rectangle in the windows' canvas (y down); false when
  // the building has no cell.
  bool GetCellRect(int16_t buildingItemDescriptionId, Rect& rect) const;
  // What a player sees of the cell: its rectangle with its name plate
  // (canvas units).
  Rect CellExtent(const PlayerBaseCellProxy& cell) const;
  // The band of the canvas the base shows in (units, y down): below the
  // lobby's top bar and above its bottom bar, or above the building's
  // panel when `panel` and the panel is up; false without the lobby's
  // main menu (the whole screen then).
  bool ViewBand(bool panel, float& top, float& bottom) const;
  // Pans the camera so that the cell lies inside the band above the
  // building's panel, KEEP_CLEAR units from its edges.
  void KeepInView(const PlayerBaseCellProxy& cell);
  static constexpr float KEEP_CLEAR = 12.0f;
  void SelectCell(const Shared::CommonData::Yal::BuildingItemDescription& buildingItemDescription, bool doubleTap);
  PlayerBaseCellProxy* LastSelectedCell() const { return _lastSelectedCell; }
  bool IsZooming() const { return mTouches.size() == 2; }

  // Cell views (run for one cell by the rules of what it shows).
  void InitCell(const ArvMeta::Inventory::BuildingItem* buildingItem, const ArvMeta::Inventory::BuildingItem* oldItem);
  void RefreshCellsView();
  void ProcessCellProgress(const ArvMeta::Inventory::BuildingItem& buildingItem, CellCacheEntry& entry);
  void OnSingleItemUpdated(const ArvMeta::Inventory::Item* oldItem, const ArvMeta::Inventory::Item* newItem);
  void OnMineWasCollected(ArvMeta::Inventory::ItemID itemId, const Shared::ArvMeta::ItemsDropData* dropData);

  // Input: the frame's touches, drags of a cell or the background, taps
  // on the background.
  void SetTouches(std::vector<BaseTouch> touches) { mTouches = std::move(touches); }
  const std::vector<BaseTouch>& Touches() const { return mTouches; }
  void OnDragStart(int32_t pointerId, Vec2 screenPosition);
  void OnDrag(int32_t pointerId, Vec2 screenPosition);
  void OnBackgroundTap();
  // A wheel's steps over the base: each step up brings the camera 2 units
  // nearer, inside the hard zoom bounds.
  void OnWheel(float steps);
  // A point of the windows' canvas (units, y down, as pointer events give
  // it) in the camera's screen pixels (y up, as the camera rules take it).
  Vec2 CameraPoint(Vec2 canvas) const;

  // One frame of `dt` real seconds.
  void Update(float dt);
  // The base as the player sees it, under the windows: each cell from the
  // farthest to the nearest, its selection mark as a halo behind the
  // building's shape, then its marks over it, in the canvas the windows
  // use. Nothing while the base is hidden.
  void Draw(Platform::Render::DrawList& list, Platform::Render::FontId font);
  // The same with every label at its own size (the screens' fonts).
  void Draw(Platform::Render::DrawList& list, UIFonts& fonts);
  void ManageCamera(bool force);
  void UpdateCameraFov();

  // Pure camera rules.
  static float PinchZ(float holderZ, float previousDistance, float distance, const Vector4& zConstraints);
  static float SpringBack(float targetZ, float dt, float easing, const Vector4& zConstraints);
  static int32_t DrawOrder(Platform::Scene::Vector3 view, Platform::Scene::Vector3 holder);
  static float Fov(float defaultFov, float aspect);

  const Layout& layout() const { return mLayout; }
  Platform::Scene::Vector3 targetPos;
  Vec2 dragStart;
  int32_t startTouchId = -1000;
  bool IsVisible() const { return _isVisible; }
  bool IsLoadQueueActive() const { return _isLoadQueueActive; }
  const std::vector<std::unique_ptr<PlayerBaseCellProxy>>& cells() const { return mCells; }
  CellCacheEntry* Entry(int16_t descId);
  const std::vector<CellCacheEntry>& Entries() const { return cellMap; }
  UIElement& uiLayer() { return *mLayer; }
  Platform::Scene::SceneNode* cameraHolder() const { return mHolder; }

 private:
  // Draw's body; `tree` draws one element's tree at the canvas scale.
  template <class Tree>
  void DrawCells(Platform::Render::DrawList& list, const Tree& tree);
  void InitPlayerCells();
  void AddCellToQueue(const std::string& assetPath, int16_t descId);
  void ProcessLoadingQueue();
  void ProcessCellState(const ArvMeta::Inventory::BuildingItem& building, CellCacheEntry& entry);
  void ProcessCellUI(const ArvMeta::Inventory::BuildingItem& building, CellCacheEntry& entry);
  void ProcessCellIndicator(const ArvMeta::Inventory::BuildingItem& building, CellCacheEntry& entry);
  void ProcessReadyIcon(const ArvMeta::Inventory::BuildingItem& building, CellCacheEntry& entry);
  void ProcessCustomAnimations(const ArvMeta::Inventory::BuildingItem& oldItem,
                               const ArvMeta::Inventory::BuildingItem& newItem, CellCacheEntry& entry);
  void PlayStateOnCell(CellCacheEntry& entry, int32_t tag);
  void PlaceCellViews();
  void SetDrawOrders();
  Platform::Scene::Vector3 WorldUnder(Vec2 screen) const;
  void OnWindowStackChange();
  void OnCameraStateFinished(int32_t tag);
  void OnNewShipClosed();
  const ArvMeta::Inventory::BuildingItem* FirstBuilding(int16_t descId) const;

  Layout mLayout;
  IPlayerBaseAssets* mAssets;
  std::unique_ptr<UIElement> mLayer;
  // The layer's touch receiver: drags pan, a tap deselects, the wheel zooms.
  std::unique_ptr<IPointerHandler> mBackground;
  std::vector<std::unique_ptr<PlayerBaseCellProxy>> mCells;
  // In slot order; ids are unique.
  std::vector<CellCacheEntry> cellMap;
  std::vector<int16_t> mCellIds;
  std::deque<LoadingEntry> loadQueue;
  bool _isLoadQueueActive = false;
  PlayerBaseCellProxy* _lastSelectedCell = nullptr;
  float _defaultFov = 60.0f;
  bool _isVisible = true;
  float _currentProgressTimer = 0.0f;
  const Shared::CommonData::Yal::ShipItemDescription* shipDescription = nullptr;
  Platform::Scene::SceneCamera* lobbyCamera = nullptr;
  Platform::Scene::SceneNode* mHolder = nullptr;
  AnimationMachine* cameraAnimationMachine = nullptr;
  AnimationMachine mMachine;
  std::vector<BaseTouch> mTouches;
  std::vector<Shared::Event<>::Subscription> mSubscriptions;
  Shared::Event<const ArvMeta::Inventory::Item*, const ArvMeta::Inventory::Item*>::Subscription mItemSub = 0;
  Shared::Event<ArvBaseWindow*, bool>::Subscription mStackSub = 0;
  Shared::Event<int32_t>::Subscription mCameraSub = 0;
  bool mInventorySubscribed = false;
  std::function<void(ArvMeta::Inventory::ItemID, const Shared::ArvMeta::ItemsDropData*)> mPreviousMineCollected;
  Arv::StringBuilder mCollectText;
  struct DrawnCell {
    int32_t order = 0;
    const PlayerBaseCellProxy* proxy = nullptr;
    const PlayerBaseCell* cell = nullptr;
  };
  // Kept between frames so that drawing takes nothing from the heap.
  std::vector<DrawnCell> mDrawOrder;
  // The chosen cell the camera keeps clear of the panel, until a pan.
  const PlayerBaseCellProxy* mKept = nullptr;
  // The element a building's art and the ground are drawn through.
  UIElement mArt{"art"};
  // Draws the sprite over the world rectangle about `centre`; false when
  // the atlas has no such sprite (nothing drawn).
  template <class Tree>
  bool DrawWorldSprite(const std::string& sprite, Platform::Scene::Vector3 centre, Vec2 size, const Tree& tree);
};

// The lobby's one entry to the base: builds the base of the owned ship and
// builds it again when the ship changes. A player who owns no ship (the
// content names none) gets the base of every building of the item database
// that has a view, seated in the order of their positions.
class PlayerBaseLoader {
 public:
  PlayerBaseLoader(Platform::Scene::SceneCamera& lobbyCamera, Platform::Scene::SceneNode& cameraHolder,
                   AnimationMachine* cameraAnimationMachine = nullptr, IPlayerBaseAssets* assets = nullptr);
  ~PlayerBaseLoader();
  void SetShip(const Shared::CommonData::Yal::ShipItemDescription& shipDescription);
  void Clear();
  // The built base's manager (what the proxy of its layout holds), or null.
  PlayerBaseManager* Manager() const { return mManager.get(); }
  static PlayerBaseLoader* Current();

 private:
  Platform::Scene::SceneCamera* mCamera;
  Platform::Scene::SceneNode* mHolder;
  AnimationMachine* mCameraMachine;
  IPlayerBaseAssets* mAssets;
  const Shared::CommonData::Yal::ShipItemDescription* mShip = nullptr;
  // The seats made from the item database when no ship is owned.
  std::unique_ptr<Shared::CommonData::Yal::ShipItemDescription> mOwnSeats;
  std::unique_ptr<PlayerBaseManager> mManager;
  Shared::Event<const std::vector<ArvMeta::UpdatedItem>&>::Subscription mUpdates = 0;
  bool mSubscribed = false;
};

}  // namespace Client::UI
