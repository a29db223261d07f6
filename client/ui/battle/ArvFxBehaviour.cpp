/*
 * Runs pooled battle effects and ground decals from being taken to being given back, and starts
 * effects on animation events. Setup reads a template's motions, animation states and renderers
 * once; each use then goes through OnRetain, a UIUpdate per frame and OnRelease. An effect first
 * copies its target's place, then lays its own motion and fading over it, and returns to its pool
 * when its despawn delay or set life runs out. EventFxManager maps event ids to effects and keeps
 * handles to the looping ones so that it can stop them. Pool and scene root come from one shared
 * context unless an effect was given its own pool.
 */
#include "client/ui/battle/ArvFxBehaviour.h"

#include <algorithm>
#include <cmath>

#include "client/ui/battle/ViewAssets.h"
#include "log/Log.h"

namespace Client::Battle::View {

using Client::UI::AnimationMachineStateTag;
using Client::UI::UIUpdater;

// One context for the whole program, made on first use.
FxSpawnContext& FxSpawnContext::Current() {
  static FxSpawnContext context;
  return context;
}

// Keeps plain pointers and takes no ownership, so both must stay alive while effects are spawned
// or returned through the context.
void FxSpawnContext::Set(Client::UI::MacroPool* pool, SceneNode* root) {
  Current().pool = pool;
  Current().root = root;
}

namespace {

// Both lists are emptied first, so a repeated call does not add renderers twice. Passing null for
// trails skips that list.
void CollectFxRenderers(ViewObject& object, Platform::Scene::SceneRenderers& sceneRenderers,
                        std::vector<SceneRenderer*>& all, std::vector<SceneRenderer*>* trails) {
  all.clear();
  sceneRenderers.CollectTree(object.node(), all);
  if (trails == nullptr) return;
  trails->clear();
  for (SceneRenderer* r : all) {
    if (r->kind == SceneRenderer::Kind::Trail) trails->push_back(r);
  }
}

// Shows a pooled object under the context's node.
void ShowInScene(ViewObject& object) {
  SceneNode* root = FxSpawnContext::Current().root;
  // An object already in the scene keeps its parent. Without a root it is made active but not
  // placed anywhere.
  if (!object.InScene() && root != nullptr) object.PlaceUnder(*root, false);
  object.node().SetActive(true);
}

void HideFromScene(ViewObject& object) {
  object.node().SetActive(false);
  object.TakeOutOfScene();
}

}  // namespace

// --- ArvFxBehaviour ----------------------------------------------------------------

ArvFxBehaviour::~ArvFxBehaviour() {
  if (mUpdating) UIUpdater::Remove(this);
}

// Calls `f(templateNode, instanceNode)` over the two trees, made of the same shape.
template <class F>
void WalkFxTogether(const Platform::Scene::TemplateNode& t, SceneNode& n, F&& f) {
  // The parent is visited before its children, so a motion on the root node comes first in
  // mMotions; UIUpdate relies on this to find the effect's life. Children are paired by index, and
  // surplus ones on either side are skipped.
  f(t, n);
  const size_t count = std::min(t.children.size(), n.children().size());
  for (size_t i = 0; i < count; ++i) WalkFxTogether(t.children[i], *n.children()[i], f);
}

// The factor for alpha at a given age. With fadeIn 0.5, life 2 and fadeOut 0.5 it is 0.5 at age
// 0.25, 1 at age 1 and 0.5 again at age 1.75. If the two fades overlap they multiply. A life of 0
// means no end, so fadeOut then has no effect.
float ArvFxBehaviour::Motion::Strength(float age) const {
  float k = fadeIn > 0.0f ? ViewMath::Clamp01(age / fadeIn) : 1.0f;
  if (life > 0.0f && fadeOut > 0.0f) k *= ViewMath::Clamp01((life - age) / fadeOut);
  return k;
}

// Reads the template into this instance, whose node tree must have the same shape. The motions
// keep plain pointers to those nodes, so the nodes must live as long as the motions do.
void ArvFxBehaviour::Setup(const Platform::Scene::SceneTemplate& t, Platform::Scene::SceneRenderers& sceneRenderers) {
  if (const Platform::Scene::TemplateComponent* c = t.RootComponent("ArvFxBehaviour")) {
    despawnDelay = ViewNumber(*c, "despawnDelay", despawnDelay);
    spawnTransition = ViewNumber(*c, "spawnTransition", spawnTransition);
  }
  mMotions.clear();
  WalkFxTogether(t.root, node(), [this](const Platform::Scene::TemplateNode& tn, SceneNode& n) {
    for (const Platform::Scene::TemplateComponent& c : tn.components) {
      if (c.type != "FxMotion") continue;
      Motion m;
      m.node = &n;
      m.life = std::max(0.0f, ViewNumber(c, "life", 0.0f));
      m.scaleFrom = ViewNumber(c, "scaleFrom", 1.0f);
      // Falls back to scaleFrom, so giving just scaleFrom yields a constant scale without growth.
      m.scaleTo = ViewNumber(c, "scaleTo", m.scaleFrom);
      m.grow = std::max(0.0f, ViewNumber(c, "grow", 0.0f));
      m.pulse = ViewNumber(c, "pulse", 0.0f);
      m.pulseRate = ViewNumber(c, "pulseRate", 0.0f);
      m.fadeIn = std::max(0.0f, ViewNumber(c, "fadeIn", 0.0f));
      m.fadeOut = std::max(0.0f, ViewNumber(c, "fadeOut", 0.0f));
      m.spin = ViewNumber(c, "spin", 0.0f);
      m.riseX = ViewNumber(c, "riseX", 0.0f);
      m.riseY = ViewNumber(c, "riseY", 0.0f);
      mMotions.push_back(m);
    }
  });
  auto machine = std::make_unique<Client::UI::AnimationMachine>();
  ReadAnimationStates(t.root, *machine);
  // Left null when the template has no states, which is why the other methods test the pointer
  // before playing anything.
  animationMachine = machine->states.empty() ? nullptr : std::move(machine);
  CollectFxRenderers(*this, sceneRenderers, renderers, &trailRenderers);
  mBaseColors.clear();
  // Stored in the same order as the renderers; OnRetain and Move pair the two lists by index.
  for (SceneRenderer* r : renderers) mBaseColors.push_back(r->color);
  // Keeps a prepared instance invisible until OnRetain turns its renderers on.
  SetComponents(false);
}

// Starts one use of the effect. Callers set the node's position first, because the spawn sound is
// played there.
void ArvFxBehaviour::OnRetain() {
  if (mPool == nullptr) mPool = &FxSpawnContext::Current().Pool();
  ++mSpawnSerial;
  mLive = true;
  ShowInScene(*this);
  SetComponents(true);
  if (animationMachine != nullptr) animationMachine->PlayByTag(AnimationMachineStateTag::Default);
  if (onSpawnSound != nullptr && Client::UI::ArvSound::Instance() != nullptr) {
    const Vector3 p = node().position();
    Client::UI::ArvSound::Instance()->PlayTrack(*onSpawnSound, Platform::Render::Vec2{p.x, p.y});
  }
  if (!mUpdating) {
    UIUpdater::Add(this);
    mUpdating = true;
  }
  mAge = 0.0f;
  // The base pose is taken on the first update and not here, because a caller may still place the
  // effect through Init after this call, as EventFxManager does.
  mBasesTaken = false;
  // Move leaves the alpha of the last use dimmed, so the full colours are put back for the new
  // one.
  for (size_t i = 0; i < renderers.size() && i < mBaseColors.size(); ++i) renderers[i]->color = mBaseColors[i];
}

void ArvFxBehaviour::Move(float dt) {
  // Without motions this also skips the alpha fade below, so a despawning effect then stays at its
  // own alpha until it is returned.
  if (mMotions.empty()) return;
  if (!mBasesTaken) {
    mBasesTaken = true;
    for (Motion& m : mMotions) {
      m.basePosition = m.node->localPosition;
      m.baseScale = m.node->localScale;
      m.baseRotation = m.node->localRotation;
    }
  } else {
    // The update that takes the bases does not advance the age, so the first drawn step of the
    // motion is at age 0.
    mAge += dt;
  }
  for (Motion& m : mMotions) {
    // With no grow time the target scale applies from the start.
    float k = m.scaleTo;
    if (m.grow > 0.0f) {
      const float u = ViewMath::Clamp01(mAge / m.grow);
      // Eases out: fast at first, slow towards the end. Halfway through, u = 0.5 gives 1 - 0.25 =
      // 0.75, so growing from 1 to 3 has already reached 2.5.
      k = m.scaleFrom + (m.scaleTo - m.scaleFrom) * (1.0f - (1.0f - u) * (1.0f - u));
    }
    // The constant is a full turn in radians, so pulseRate counts swings per unit of age. A pulse
    // of 0.1 moves the scale between 0.9 and 1.1 times its value.
    if (m.pulse != 0.0f) k *= 1.0f + m.pulse * std::sin(6.2831853f * m.pulseRate * mAge);
    // The root that follows its target keeps the target's place: only
    // its drift is added to it.
    const bool followed = m.node == &node() && _followTransform != nullptr;
    m.node->localScale = Vector3(m.baseScale.x * k, m.baseScale.y * k, m.baseScale.z);
    // A mirrored effect (turned to face left) turns and drifts the other way.
    const float side = m.baseScale.x < 0.0f ? -1.0f : 1.0f;
    if (m.spin != 0.0f) m.node->localRotation = m.baseRotation * Quaternion::Euler(0.0f, 0.0f, side * m.spin * mAge);
    const Vector3 drift(side * m.riseX * mAge, m.riseY * mAge, 0.0f);
    m.node->localPosition = followed ? ViewMath::Add(m.node->localPosition, drift) : ViewMath::Add(m.basePosition, drift);
  }
  // The first motion found sets the fade for all renderers of the effect; the life and fades of
  // later motions do not touch alpha.
  const Motion& root = mMotions.front();
  float strength = root.Strength(mAge);
  // Dims evenly over the delay, on top of the motion's own fade: with a delay of 0.4 and 0.1
  // elapsed, 0.75 is left.
  if (_isDespawing && despawnDelay > 0.0f) strength *= 1.0f - ViewMath::Clamp01(_despawnTime / despawnDelay);
  for (size_t i = 0; i < renderers.size() && i < mBaseColors.size(); ++i) {
    // Scales the stored alpha and not the current one, so the dimming does not compound from frame
    // to frame. Adding 0.5 rounds to the nearest step: 201 at strength 0.75 is 150.75 and becomes
    // 151.
    renderers[i]->color.a = uint8_t(float(mBaseColors[i].a) * strength + 0.5f);
  }
}

// Clears the follow target and timers, so the next use starts without a running despawn or a
// half-done spawn transition.
void ArvFxBehaviour::OnRelease() {
  mLive = false;
  _followTransform = nullptr;
  _isDespawing = false;
  _despawnTime = 0.0f;
  _spawnTransitionTime = 0.0f;
  if (mUpdating) {
    UIUpdater::Remove(this);
    mUpdating = false;
  }
  for (SceneRenderer* r : renderers) r->enabled = false;
  if (animationMachine != nullptr) animationMachine->Stop();
  HideFromScene(*this);
}

void ArvFxBehaviour::Init(const SceneNode* target, bool followPos, bool followRot, bool followSc) {
  _followTransform = target;
  _followPosition = followPos;
  _followRotation = followRot;
  _followScale = followSc;
  // Takes the target's place at once instead of waiting for the next update. The zero time step
  // leaves the spawn transition at its start, so an effect that has one begins at scale 0.
  if (_followTransform != nullptr) Place(0.0f);
}

// Sets the effect up from resource data, with or without an anchor. A null resource changes
// nothing. The resource's local scale is used just when there is no anchor and scale following is
// off.
void ArvFxBehaviour::Init(AnchorsManager* owner, const Shared::Battle::Common::IFxObjectResData* fxObject) {
  if (fxObject == nullptr) return;
  const SceneNode* target = owner != nullptr ? &owner->GetAnchor(static_cast<AnchorType>(fxObject->GetAnchor())) : nullptr;
  Init(target, fxObject->GetFollowAnchor(), !fxObject->GetIgnoreRotation(), fxObject->GetFollowAnchorScale());
  if (target != nullptr) {
    node().localPosition = target->position();
  } else if (!_followScale) {
    const Geom3d::Vector3 s = fxObject->GetLocalScale();
    node().localScale = Vector3(s.x, s.y, s.z);
  }
  // Dropped last, after Init has already copied the anchor's place. An effect that does not follow
  // thus starts at the anchor and then stays there.
  if (!fxObject->GetFollowAnchor()) _followTransform = nullptr;
}

// Ends the effect gently. The target is let go before the live check, so no pointer to a node that
// may vanish is kept. Without a delay the effect goes back within this call; otherwise UIUpdate
// counts the delay down and returns it.
void ArvFxBehaviour::ManageRelease() {
  _followTransform = nullptr;
  if (!mLive) return;
  if (despawnDelay <= 0.0f) {
    ReturnToPool();
    return;
  }
  _isDespawing = true;
  if (animationMachine != nullptr && animationMachine->HasState(AnimationMachineStateTag::OnHide)) {
    animationMachine->PlayByTag(AnimationMachineStateTag::OnHide);
  }
}

void ArvFxBehaviour::SetComponents(bool enable) {
  if (enable) {
    // Old trail points belong to the previous use; left in, they could draw a streak from the old
    // place to the new one.
    for (SceneRenderer* r : trailRenderers) r->ClearTrail();
  }
  for (SceneRenderer* r : renderers) r->enabled = enable;
}

// Copies the chosen parts of the target's pose. During the spawn transition the scale grows from
// 0: with a transition of 0.2 and 0.05 elapsed, the factor is 0.25. It ends at the target's scale
// if that is followed, otherwise at (1, 1, 1), replacing whatever scale was set before.
void ArvFxBehaviour::Place(float deltaTime) {
  const SceneNode* target = _followTransform;
  if (target == nullptr) return;
  if (_followPosition) node().localPosition = target->position();
  if (_followRotation) node().localRotation = target->rotation();
  if (spawnTransition > 0.0f && _spawnTransitionTime <= spawnTransition) {
    _spawnTransitionTime += deltaTime;
    const float k = ViewMath::Clamp01(_spawnTransitionTime / spawnTransition);
    node().localScale = _followScale ? ViewMath::Mul(target->lossyScale(), k) : Vector3(k, k, k);
  } else if (_followScale) {
    node().localScale = target->lossyScale();
  }
}

void ArvFxBehaviour::UIUpdate() {
  if (!mLive) return;
  const float dt = Client::UI::UITime::deltaTime();
  // Must come before Move, which adds the drift on top of the position copied here.
  if (_followTransform != nullptr) Place(dt);
  Move(dt);
  if (_isDespawing) {
    _despawnTime += dt;
    if (_despawnTime >= despawnDelay) ReturnToPool();
    // A despawning effect leaves by its delay alone; the set life below is not looked at any more.
    return;
  }
  // An effect of a set life ends itself.
  if (!mMotions.empty() && mMotions.front().node == &node() && mMotions.front().life > 0.0f &&
      mAge >= mMotions.front().life) {
    ReturnToPool();
  }
}

// Skips the despawn delay and the hide animation, and does nothing more for an effect that has
// already gone back.
void ArvFxBehaviour::ReleaseNow() {
  _followTransform = nullptr;
  if (mLive) ReturnToPool();
}

void ArvFxBehaviour::ReturnToPool() {
  Client::UI::MacroPool* pool = mPool != nullptr ? mPool : &FxSpawnContext::Current().Pool();
  if (poolId >= 0 && pool->PoolCount() > poolId) {
    pool->Release(this);
  } else {
    // An effect no pool knows (its pool was cleared) just goes dark.
    OnRelease();
  }
}

// --- EventFxManager ----------------------------------------------------------------

EventFxManager::EventFxManager(SceneNode& own, AnchorsManager* manager, std::vector<Entry> entries)
    : mOwn(&own), anchorManager(manager), data(std::move(entries)) {}

// Looping effects have no other end unless their template sets a life, so they are taken back
// together with their manager.
EventFxManager::~EventFxManager() { ClearSpawnedFx(); }

std::vector<EventFxManager::Entry> EventFxManager::ReadEntries(const Platform::Scene::TemplateNode& node) {
  std::vector<Entry> out;
  for (const Platform::Scene::TemplateComponent& c : node.components) {
    if (c.type != "EventFxEntry") continue;
    Entry e;
    const float id = ViewNumber(c, "id", 0.0f);
    // Converting a float outside the range of int32_t is undefined, so such values, and NaN, which
    // fails both comparisons, become 0.
    e.id = id > -2.0e9f && id < 2.0e9f ? static_cast<int32_t>(id) : 0;
    if (const std::string* path = c.Find("fxPath")) e.fxPath = *path;
    e.useAnchors = ViewNumber(c, "useAnchors", 0.0f) != 0.0f;
    const float anchor = ViewNumber(c, "anchor", static_cast<float>(AnchorType::Body));
    // The range is checked before the cast, so the enum gets a valid anchor. Fractions are cut
    // off, 2.7 giving 2, and anything outside the range, even -0.5, becomes Body.
    e.anchor = anchor >= 0.0f && anchor < static_cast<float>(ANCHOR_TYPE_COUNT) ? static_cast<AnchorType>(static_cast<int32_t>(anchor))
                                                                              : AnchorType::Body;
    e.useAnchorScale = ViewNumber(c, "useAnchorScale", 0.0f) != 0.0f;
    e.followAnchorPosition = ViewNumber(c, "followAnchorPosition", 0.0f) != 0.0f;
    e.followAnchorRotation = ViewNumber(c, "followAnchorRotation", 0.0f) != 0.0f;
    e.followAnchorScale = ViewNumber(c, "followAnchorScale", 0.0f) != 0.0f;
    e.loop = ViewNumber(c, "loop", 0.0f) != 0.0f;
    out.push_back(std::move(e));
  }
  return out;
}

// Builds the id lookup once; later calls return at once. The map is a vector sorted by id that
// holds indexes into data. Ids 7, 3, 7 give (3, 1), (7, 0): the first entry of an id wins and the
// second 7 is logged and left out.
void EventFxManager::Awake() {
  if (mAwake) return;
  mAwake = true;
  Client::UI::MacroPool& pool = FxSpawnContext::Current().Pool();
  _entryMap.clear();
  for (size_t i = 0; i < data.size(); ++i) {
    Entry& e = data[i];
    e.poolId = pool.GetPoolId(e.fxPath);
    auto at = std::lower_bound(_entryMap.begin(), _entryMap.end(), e.id,
                               [](const std::pair<int32_t, size_t>& p, int32_t id) { return p.first < id; });
    if (at != _entryMap.end() && at->first == e.id) {
      Shared::Log::e("A second animation event effect of id {0} ({1}) is left out", e.id, e.fxPath);
      continue;
    }
    _entryMap.insert(at, {e.id, i});
  }
  // Every looping entry may run at once: room for all, so spawns allocate nothing.
  _spawnedEffects.reserve(data.size());
}

// The async path just asks for the template to be cached and leaves the pool id to Awake; the
// other path looks the pool id up right away.
void EventFxManager::OnLoad(bool async) {
  Client::UI::MacroPool& pool = FxSpawnContext::Current().Pool();
  for (Entry& e : data) {
    if (async) {
      pool.CacheTemplateAsync(e.fxPath);
    } else {
      e.poolId = pool.GetPoolId(e.fxPath);
    }
  }
}

// A binary search that depends on the order kept by Awake. Before Awake the map is empty and every
// id gives null.
const EventFxManager::Entry* EventFxManager::FindEntry(int32_t id) const {
  auto at = std::lower_bound(_entryMap.begin(), _entryMap.end(), id,
                             [](const std::pair<int32_t, size_t>& p, int32_t v) { return p.first < v; });
  return at != _entryMap.end() && at->first == id ? &data[at->second] : nullptr;
}

// Finds looping effects alone, since one-shot effects are not kept in this list. Null also means
// that the effect has already gone back to its pool.
ArvFxBehaviour* EventFxManager::Running(int32_t id) const {
  for (const auto& [key, handle] : _spawnedEffects) {
    if (key == id) return handle.get();
  }
  return nullptr;
}

size_t EventFxManager::RunningCount() const {
  return static_cast<size_t>(std::count_if(_spawnedEffects.begin(), _spawnedEffects.end(),
                                           [](const auto& p) { return p.second.get() != nullptr; }));
}

// Handles one animation event. For a looping entry a param above 0 starts it and any other value
// stops it; a start while it runs is ignored, so there is at most one per id. A one-shot entry
// ignores param and spawns each time. Unknown ids do nothing.
void EventFxManager::Spawn(int32_t id, float param) {
  if (!mAwake) Awake();
  const Entry* entry = FindEntry(id);
  if (entry == nullptr) return;
  auto running = std::find_if(_spawnedEffects.begin(), _spawnedEffects.end(), [id](const auto& p) { return p.first == id; });
  // One taken back by its pool meanwhile counts as not running.
  if (running != _spawnedEffects.end() && running->second.get() == nullptr) {
    _spawnedEffects.erase(running);
    running = _spawnedEffects.end();
  }
  if (entry->loop && param <= 0.0f) {
    if (running != _spawnedEffects.end()) {
      // Read before the erase, which makes the iterator unusable. It is not null, because a handle
      // that had gone empty was removed above.
      ArvFxBehaviour* fx = running->second.get();
      _spawnedEffects.erase(running);
      fx->ManageRelease();
    }
    return;
  }
  if (entry->loop && running != _spawnedEffects.end()) return;
  // The manager's own node is the fallback when the entry uses no anchor or the anchor does not
  // exist.
  Vector3 position = mOwn->position();
  Vector3 scale(1.0f, 1.0f, 1.0f);
  const SceneNode* anchor = nullptr;
  if (entry->useAnchors && anchorManager != nullptr && anchorManager->HasAnchor(entry->anchor)) {
    anchor = &anchorManager->GetAnchor(entry->anchor);
    position = anchor->position();
    if (entry->useAnchorScale) scale = anchor->lossyScale();
  }
  ArvFxBehaviour* fx = nullptr;
  if (entry->loop) {
    fx = Spawn(entry->poolId, position, scale);
    if (fx != nullptr) _spawnedEffects.emplace_back(id, FxHandle(fx));
  } else {
    fx = SpawnSelfRetain(entry->poolId, position, scale);
  }
  if (fx != nullptr && (entry->followAnchorPosition || entry->followAnchorRotation || entry->followAnchorScale)) {
    // Has to follow the spawn: SpawnSelfRetain calls ManageRelease, which clears the follow
    // target. Set afterwards, it lets a one-shot effect follow the anchor during its despawn
    // delay.
    fx->Init(anchor, entry->followAnchorPosition, entry->followAnchorRotation, entry->followAnchorScale);
  }
}

void EventFxManager::ClearSpawnedFx() {
  for (auto& [id, handle] : _spawnedEffects) {
    ArvFxBehaviour* fx = handle.get();
    if (fx == nullptr) continue;
    // Straight back, no fading.
    fx->ReleaseNow();
  }
  _spawnedEffects.clear();
}

// Takes an effect and starts it; null if the id is negative or the pool gives none. Pool, position
// and scale are set before OnRetain, which uses the first and plays the sound at the second.
ArvFxBehaviour* EventFxManager::Spawn(int32_t poolId, Vector3 position, Vector3 scale) {
  if (poolId < 0) return nullptr;
  Client::UI::MacroPool& pool = FxSpawnContext::Current().Pool();
  ArvFxBehaviour* fx = pool.Get<ArvFxBehaviour>(poolId);
  if (fx == nullptr) return nullptr;
  fx->SetPool(&pool);
  fx->node().localPosition = position;
  fx->node().localScale = scale;
  fx->OnRetain();
  return fx;
}

// Starts the release right after the spawn, so the effect lives for its despawnDelay and returns
// without anyone holding it. With a delay of 1.5 it goes back on the update where the summed time
// reaches 1.5.
ArvFxBehaviour* EventFxManager::SpawnSelfRetain(int32_t poolId, Vector3 position, Vector3 scale) {
  ArvFxBehaviour* fx = Spawn(poolId, position, scale);
  if (fx != nullptr) fx->ManageRelease();
  // A delay of 0 has sent it back already.
  return fx != nullptr && fx->IsLive() ? fx : nullptr;
}

// --- Decals ------------------------------------------------------------------------

void BaseDecal::SetComponents(bool visible) {
  for (SceneRenderer* r : renderers) r->enabled = visible;
}

AnimationMachineDecal::AnimationMachineDecal() {
  mFinished = animationMachine.OnStateFinished.Add([this](int32_t tag) {
    // The end of the hide animation is what returns the decal. The live check ignores a state that
    // finishes after the decal was already released.
    if (tag == AnimationMachineStateTag::OnHide && mLive) ReturnToPool();
  });
}

AnimationMachineDecal::~AnimationMachineDecal() {
  // The handler captures this object, so it is taken off before the object goes away.
  animationMachine.OnStateFinished.Remove(mFinished);
  if (mUpdating) UIUpdater::Remove(this);
}

void AnimationMachineDecal::Setup(const Platform::Scene::SceneTemplate& t,
                                  Platform::Scene::SceneRenderers& sceneRenderers) {
  if (const Platform::Scene::TemplateComponent* c = t.RootComponent("AnimationMachineDecal")) {
    const float type = ViewNumber(*c, "anchorType", static_cast<float>(anchorType));
    // A value outside the anchor range leaves the type as it was.
    if (type >= 0.0f && type < static_cast<float>(ANCHOR_TYPE_COUNT)) anchorType = static_cast<AnchorType>(static_cast<int32_t>(type));
  }
  ReadAnimationStates(t.root, animationMachine);
  CollectFxRenderers(*this, sceneRenderers, renderers, nullptr);
  SetComponents(false);
}

void AnimationMachineDecal::OnRetain() {
  // Taken anew from the context on each use, unlike ArvFxBehaviour, which keeps a pool it was
  // given.
  mPool = &FxSpawnContext::Current().Pool();
  mLive = true;
  ShowInScene(*this);
  SetComponents(true);
  if (!mUpdating) {
    UIUpdater::Add(this);
    mUpdating = true;
  }
}

void AnimationMachineDecal::OnRelease() {
  mLive = false;
  _anchor = nullptr;
  _onHide = nullptr;
  if (mUpdating) {
    UIUpdater::Remove(this);
    mUpdating = false;
  }
  SetComponents(false);
  animationMachine.Stop();
  HideFromScene(*this);
}

// Keeps a plain pointer to the anchor until OnRelease; the position itself is copied by UIUpdate.
void AnimationMachineDecal::Show(const SceneNode* anchor) {
  _anchor = anchor;
  animationMachine.PlayByTag(AnimationMachineStateTag::OnShow);
}

void AnimationMachineDecal::Hide(float, std::function<void(DecalType)>) {
  if (!mLive) return;
  if (!animationMachine.HasState(AnimationMachineStateTag::OnHide)) {
    // Nothing to play out: waiting for a state that never ends would keep
    // the decal from its pool for good.
    ReturnToPool();
    return;
  }
  // The decal stays live while this plays, and the handler added in the constructor returns it at
  // the end.
  animationMachine.PlayByTag(AnimationMachineStateTag::OnHide);
}

void AnimationMachineDecal::UIUpdate() {
  // Just the position follows the anchor; rotation and scale stay the decal's own.
  if (mLive && _anchor != nullptr) node().localPosition = _anchor->position();
}

void AnimationMachineDecal::ReturnToPool() {
  Client::UI::MacroPool* pool = mPool != nullptr ? mPool : &FxSpawnContext::Current().Pool();
  // A decal whose id the pool does not cover is switched off directly, so it still leaves the
  // scene and the updater.
  if (poolId >= 0 && pool->PoolCount() > poolId) {
    pool->Release(this);
  } else {
    OnRelease();
  }
}

}  // namespace Client::Battle::View
