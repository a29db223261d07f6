#pragma once

// Visual effects and marks of a battle, all pooled scene objects: effects
// (`ArvFxBehaviour`) that follow a target, grow in when spawned and fade for
// a short delay before going back to their pool; the component of a unit's
// visual that turns skeletal animation events into effects at the unit's
// anchors (`EventFxManager`); and decals (`BaseDecal`,
// `AnimationMachineDecal`) that mark a unit or the ground.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "battle/common/abilitydata/ResourceData.h"
#include "battle/common/units/VisualObjects.h"
#include "client/ui/battle/AnchorsManager.h"
#include "client/ui/battle/BattleViewTypes.h"
#include "client/ui/battle/ViewObject.h"
#include "client/ui/framework/AnimationMachine.h"
#include "client/ui/framework/ArvSound.h"
#include "client/ui/framework/MacroPool.h"
#include "client/ui/framework/UITime.h"
#include "core/Event.h"
#include "platform/scene/SceneDrawList.h"
#include "platform/scene/SceneNode.h"
#include "platform/scene/SceneTemplate.h"

namespace Client::Battle::View {

using Platform::Engine::Quaternion;
using Platform::Engine::Vector3;
using Platform::Scene::SceneNode;
using Platform::Scene::SceneRenderer;

// Small vector arithmetic of the view's effects, dispatches and level parts.
namespace ViewMath {
inline Vector3 Add(Vector3 a, Vector3 b) { return Vector3(a.x + b.x, a.y + b.y, a.z + b.z); }
inline Vector3 Sub(Vector3 a, Vector3 b) { return Vector3(a.x - b.x, a.y - b.y, a.z - b.z); }
inline Vector3 Mul(Vector3 a, float k) { return Vector3(a.x * k, a.y * k, a.z * k); }
inline float Clamp01(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }
// From `a` at 0 to `b` at 1, `t` clamped to 0..1.
inline Vector3 Lerp(Vector3 a, Vector3 b, float t) {
  const float k = Clamp01(t);
  return Vector3(a.x + (b.x - a.x) * k, a.y + (b.y - a.y) * k, a.z + (b.z - a.z) * k);
}
}  // namespace ViewMath

// Where the pooled effects and decals of the battle come from and hang
// while shown: the view sets it when the battle's scene is up (the
// program-wide pool and no node until then; an object shown without a node
// stays out of the scene).
struct FxSpawnContext {
  Client::UI::MacroPool* pool = nullptr;
  SceneNode* root = nullptr;

  static FxSpawnContext& Current();
  static void Set(Client::UI::MacroPool* pool, SceneNode* root);
  Client::UI::MacroPool& Pool() const { return pool != nullptr ? *pool : Client::UI::MacroPool::instance(); }
};

class ArvFxBehaviour : public ViewObject, public Client::UI::IUIUpdate {
 public:
  static constexpr float DEFAULT_DESPAWN_DELAY = 0.2f;

  ArvFxBehaviour() : ViewObject("Fx") {}
  ~ArvFxBehaviour() override;

  // Reads the template: its "ArvFxBehaviour" values, its "AnimationState"s
  // (the machine), and the renderers of the instance.
  void Setup(const Platform::Scene::SceneTemplate& t, Platform::Scene::SceneRenderers& sceneRenderers);

  std::vector<SceneRenderer*> renderers;
  std::vector<SceneRenderer*> trailRenderers;
  std::unique_ptr<Client::UI::AnimationMachine> animationMachine;
  float despawnDelay = DEFAULT_DESPAWN_DELAY;
  float spawnTransition = 0.0f;
  Client::UI::ArvSoundBasePreset* onSpawnSound = nullptr;

  // The pool that hands the effect out (the context's unless set); a
  // spawner taking it from another pool says so before retaining it.
  void SetPool(Client::UI::MacroPool* pool) { mPool = pool; }
  void OnRetain() override;
  void OnRelease() override;

  void Init(const SceneNode* target, bool followPos, bool followRot, bool followSc);
  // A unit effect on `owner`'s anchor as its description says (null
  // owner or data: the effect stays where it is).
  void Init(AnchorsManager* owner, const Shared::Battle::Common::IFxObjectResData* fxObject);
  void Init(AnchorsManager* owner, const Shared::Battle::Common::IFxObject& fxObject) {
    Init(owner, fxObject.EffectData());
  }
  // Fades out for `despawnDelay` seconds, then goes back to its pool.
  void ManageRelease();
  // Back to its pool at once.
  void ReleaseNow();
  void SetComponents(bool enable);

  // Late in the frame (the UI's per-frame routines run after the units).
  void UIUpdate() override;

  // How a node of the effect moves over its life (its template's
  // "FxMotion"); every renderer fades with the root's.
  struct Motion {
    SceneNode* node = nullptr;
    float life = 0.0f, scaleFrom = 1.0f, scaleTo = 1.0f, grow = 0.0f, pulse = 0.0f, pulseRate = 0.0f;
    float fadeIn = 0.0f, fadeOut = 0.0f, spin = 0.0f, riseX = 0.0f, riseY = 0.0f;
    Vector3 basePosition, baseScale{1.0f, 1.0f, 1.0f};
    Quaternion baseRotation = Quaternion::identity();
    // The share of its strength at `age` seconds (fades), 0 to 1.
    float Strength(float age) const;
  };
  const std::vector<Motion>& Motions() const { return mMotions; }
  float Age() const { return mAge; }

  bool IsDespawning() const { return _isDespawing; }
  const SceneNode* FollowTarget() const { return _followTransform; }
  // Counts the times the effect was taken from its pool: a holder that
  // remembers it sees whether the effect is still the one it took.
  uint32_t SpawnSerial() const { return mSpawnSerial; }
  bool IsLive() const { return mLive; }

 private:
  void Place(float deltaTime);
  void ReturnToPool();
  void Move(float deltaTime);

  bool _isDespawing = false;
  float _despawnTime = 0.0f;
  const SceneNode* _followTransform = nullptr;
  bool _followPosition = false;
  bool _followRotation = false;
  bool _followScale = false;
  float _spawnTransitionTime = 0.0f;
  uint32_t mSpawnSerial = 0;
  bool mLive = false;
  bool mUpdating = false;
  Client::UI::MacroPool* mPool = nullptr;
  std::vector<Motion> mMotions;
  std::vector<Platform::Render::Color> mBaseColors;
  float mAge = 0.0f;
  // The nodes' placements are taken as their bases on the first frame
  // after the effect was placed.
  bool mBasesTaken = false;
};

// An effect handed out, with the serial it had: null once it went back to
// its pool (and maybe out again for someone else).
struct FxHandle {
  ArvFxBehaviour* fx = nullptr;
  uint32_t serial = 0;
  FxHandle() = default;
  explicit FxHandle(ArvFxBehaviour* f) : fx(f), serial(f != nullptr ? f->SpawnSerial() : 0) {}
  ArvFxBehaviour* get() const { return fx != nullptr && fx->IsLive() && fx->SpawnSerial() == serial ? fx : nullptr; }
};

class EventFxManager {
 public:
  struct Entry {
    int32_t id = 0;
    std::string fxPath;
    bool useAnchors = false;
    AnchorType anchor = AnchorType::Body;
    bool useAnchorScale = false;
    bool followAnchorPosition = false;
    bool followAnchorRotation = false;
    bool followAnchorScale = false;
    bool loop = false;
    int32_t poolId = -1;
  };

  // `own` is the unit visual's node; `anchorManager` may be null. The
  // context's pool must outlive the component.
  EventFxManager(SceneNode& own, AnchorsManager* anchorManager, std::vector<Entry> data);
  EventFxManager(const EventFxManager&) = delete;
  EventFxManager& operator=(const EventFxManager&) = delete;
  ~EventFxManager();

  // The "EventFxEntry" components of a template node.
  static std::vector<Entry> ReadEntries(const Platform::Scene::TemplateNode& node);

  // Pool ids of every entry (loading the templates) and the index by id; a
  // second entry of one id is logged and left out.
  void Awake();
  void OnLoad(bool async);
  void Spawn(int32_t id, float param);
  void ClearSpawnedFx();

  static ArvFxBehaviour* Spawn(int32_t poolId, Vector3 position, Vector3 scale);
  static ArvFxBehaviour* SpawnSelfRetain(int32_t poolId, Vector3 position, Vector3 scale);

  const std::vector<Entry>& Data() const { return data; }
  // The running looping effect of an event id, or null.
  ArvFxBehaviour* Running(int32_t id) const;
  size_t RunningCount() const;

 private:
  const Entry* FindEntry(int32_t id) const;

  SceneNode* mOwn;
  AnchorsManager* anchorManager;
  std::vector<Entry> data;
  // Sorted by event id.
  std::vector<std::pair<int32_t, size_t>> _entryMap;
  std::vector<std::pair<int32_t, FxHandle>> _spawnedEffects;
  bool mAwake = false;
};

class BaseDecal : public ViewObject, public ITargetIndicatorDecal {
 public:
  BaseDecal() : ViewObject("Decal") {}

  std::vector<SceneRenderer*> renderers;
  AnchorType anchorType = AnchorType::Decal;

  AnchorType DecalAnchor() const override { return anchorType; }
  void Init(DecalType type) override { _decalType = type; }
  virtual void Show(const SceneNode* anchor) { _anchor = anchor; }
  void Show(SceneNode& anchor) override { Show(static_cast<const SceneNode*>(&anchor)); }
  virtual void Hide(float time, std::function<void(DecalType)> callback) {
    (void)time;
    _onHide = std::move(callback);
  }
  void SetComponents(bool visible);

  DecalType Type() const { return _decalType; }
  const SceneNode* Anchor() const { return _anchor; }

 protected:
  const SceneNode* _anchor = nullptr;
  DecalType _decalType = DecalType::None;
  std::function<void(DecalType)> _onHide;
};

class AnimationMachineDecal final : public BaseDecal, public Client::UI::IUIUpdate {
 public:
  AnimationMachineDecal();
  ~AnimationMachineDecal() override;

  void Setup(const Platform::Scene::SceneTemplate& t, Platform::Scene::SceneRenderers& sceneRenderers);

  Client::UI::AnimationMachine animationMachine;

  void OnRetain() override;
  void OnRelease() override;
  void Show(const SceneNode* anchor) override;
  // Plays the hide state; the decal goes back to its pool when it ends (at
  // once when the machine has no hide state).
  void Hide(float time, std::function<void(DecalType)> callback) override;
  void UIUpdate() override;

  bool IsLive() const { return mLive; }

 private:
  void ReturnToPool();

  Shared::Event<int32_t>::Subscription mFinished{};
  Client::UI::MacroPool* mPool = nullptr;
  bool mLive = false;
  bool mUpdating = false;
};

}  // namespace Client::Battle::View
