/*
 * Finds the node for each anchor type of a unit and replays the unit's placement with a delay. The
 * manager collects pairs, turns them once into an array indexed by type, and checks at lookup that
 * the node still hangs under the unit. The history takes a sample on each Push and recycles old
 * ones through a pool. Its readers blend mPreTick with the front of mTicks by mFromPrePosition, so
 * these three must change together.
 */
#include "client/ui/battle/AnchorsManager.h"

#include <algorithm>
#include <cmath>

#include "log/Log.h"

namespace Client::Battle::View {

using Platform::Engine::Quaternion;
using Platform::Engine::Vector3;
using Platform::Scene::SceneNode;

namespace {
// Searches depth first, so a lookup costs up to the size of the unit's subtree. Null is never
// found.
bool InSubtree(const SceneNode& root, const SceneNode* node) {
  if (&root == node) return true;
  for (const auto& child : root.children()) {
    if (InSubtree(*child, node)) return true;
  }
  return false;
}
// Only for types that passed AnchorInRange: a negative value would become a huge index.
size_t AnchorIndex(AnchorType type) { return static_cast<size_t>(static_cast<int32_t>(type)); }
bool AnchorInRange(AnchorType type) {
  const int32_t v = static_cast<int32_t>(type);
  return v >= 0 && static_cast<size_t>(v) < ANCHOR_TYPE_COUNT;
}
Vector3 AnchorLerp(Vector3 a, Vector3 b, float t) {
  return Vector3(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
}
// Component-wise, the shorter way round, normalized.
Quaternion AnchorLerp(Quaternion a, Quaternion b, float t) {
  // A quaternion and its negative are the same rotation. From (0,0,0,1) to (0,0,0,-1) the halfway
  // sum would be zero without this flip.
  if (a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w < 0.0f) b = Quaternion(-b.x, -b.y, -b.z, -b.w);
  Quaternion q(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t);
  const float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  return n > 0.0f ? Quaternion(q.x / n, q.y / n, q.z / n, q.w / n) : Quaternion::identity();
}
}  // namespace

std::string_view AnchorTypeName(AnchorType type) {
  // Listed in the order of the enum values, which index it.
  static constexpr std::string_view names[ANCHOR_TYPE_COUNT] = {"UI",   "FlyOffText", "Decal", "Head", "Body",
                                                                "Ground", "Cast",     "Cast1", "Cast2"};
  return AnchorInRange(type) ? names[AnchorIndex(type)] : std::string_view("Unknown");
}

bool AnchorsManager::Live(const SceneNode* node) const { return node != nullptr && InSubtree(*mOwn, node); }

void AnchorsManager::Awake() {
  if (!_isInited) InitAnchorsDictionary();
}

void AnchorsManager::InitAnchorsDictionary() {
  // Set before the check below, so missing pairs are logged once and not on each lookup.
  _isInited = true;
  anchors.fill(nullptr);
  if (!_anchorPairs) {
    Shared::Log::e("AnchorsManager.InitAnchorsDictionary: _anchorPairs == null");
    return;
  }
  for (const AnchorPair& pair : *_anchorPairs) {
    if (!AnchorInRange(pair.Type) || pair.Anchor == nullptr) continue;
    SceneNode*& slot = anchors[AnchorIndex(pair.Type)];
    // The first pair of a type wins; later ones are logged and skipped.
    if (slot != nullptr) {
      Shared::Log::e("AnchorsManager.InitAnchorsDictionary: object with name: {0} have two anchors with type {1}",
                     std::string(mOwn->Name()), std::string(AnchorTypeName(pair.Type)));
      continue;
    }
    slot = pair.Anchor;
  }
}

SceneNode& AnchorsManager::GetAnchor(AnchorType type) {
  Awake();
  if (!AnchorInRange(type)) return *mOwn;
  SceneNode* node = anchors[AnchorIndex(type)];
  return Live(node) ? *node : *mOwn;
}

void AnchorsManager::SetAnchor(AnchorType type, SceneNode& node) {
  // Builds the map first, since a later build would wipe the node set here.
  Awake();
  if (AnchorInRange(type)) anchors[AnchorIndex(type)] = &node;
}

bool AnchorsManager::HasAnchor(AnchorType type) {
  Awake();
  return AnchorInRange(type) && Live(anchors[AnchorIndex(type)]);
}

// Adds to the pair list only. The map reads that list once, at the first Awake, so add pairs
// before any lookup.
void AnchorsManager::AddAnchor(AnchorType type, SceneNode& node) {
  if (!_anchorPairs) _anchorPairs.emplace();
  _anchorPairs->push_back(AnchorPair{type, &node});
}

void AnchorsManager::Clear() {
  if (_anchorPairs) _anchorPairs->clear();
}

// Reads the pairs and not the map, so a node given only to SetAnchor is not listed.
void AnchorsManager::GetAnchorTransforms(std::vector<SceneNode*>& list) const {
  list.clear();
  if (!_anchorPairs) return;
  for (const AnchorPair& pair : *_anchorPairs) {
    if (Live(pair.Anchor)) list.push_back(pair.Anchor);
  }
}

// --- Prediction history ---------------------------------------------------------

PredictionHistory::TickInfo* PredictionHistory::Take() {
  // mAll owns the samples; the pool, mTicks and mPreTick only borrow them.
  if (!mPool.empty()) {
    TickInfo* t = mPool.back();
    mPool.pop_back();
    return t;
  }
  mAll.push_back(std::make_unique<TickInfo>());
  ++mMade;
  return mAll.back().get();
}

void PredictionHistory::Fill(TickInfo& tick, const SceneNode& unit, const std::vector<AnchorPair>& anchors) {
  // A reused sample must not keep an anchor that is absent this time.
  tick.Clear();
  tick.Position = unit.localPosition;
  tick.Rotation = unit.localRotation;
  for (const AnchorPair& pair : anchors) {
    if (pair.Anchor == nullptr || !AnchorInRange(pair.Type) || !InSubtree(unit, pair.Anchor)) continue;
    tick.Anchors[AnchorIndex(pair.Type)] = AnchorInfo{pair.Anchor->position(), pair.Anchor->rotation()};
  }
}

PredictionHistory::PredictionHistory(const SceneNode& unit, const std::vector<AnchorPair>& anchors) {
  // The seed fills both ends of the blend, so the readers have valid samples before the first
  // Push.
  TickInfo* seed = Take();
  Fill(*seed, unit, anchors);
  mTicks.push_back(seed);
  mPreTick = Take();
  *mPreTick = *seed;
  mFromPrePosition = 1.0f;
}

void PredictionHistory::Push(const SceneNode& unit, const std::vector<AnchorPair>& anchors, float predictedTicks) {
  // A delay that is no number or beyond any real lag keeps the history bounded.
  if (!(predictedTicks >= 0.0f)) predictedTicks = 0.0f;
  predictedTicks = std::min(predictedTicks, MAX_DELAY);
  // With a delay of 2.5 and samples A, B, C, A becomes mPreTick and B, C stay; adding D makes the
  // blend 0.5 between A and B, which are 3 and 2 samples old. With delay 0 all are dropped and D
  // itself is read. If the delay grows, nothing is dropped until the queue is long enough.
  while (static_cast<float>(mTicks.size()) > predictedTicks && !mTicks.empty()) {
    mPreTick->Clear();
    mPool.push_back(mPreTick);
    mPreTick = mTicks.front();
    mTicks.pop_front();
  }
  // Taken after the loop, to reuse a sample just returned, and pushed at once so that mTicks is
  // never left empty.
  TickInfo* tick = Take();
  Fill(*tick, unit, anchors);
  mTicks.push_back(tick);
  mFromPrePosition = 1.0f - (predictedTicks - std::floor(predictedTicks));
}

Vector3 PredictionHistory::Position() const {
  return AnchorLerp(mPreTick->Position, mTicks.front()->Position, mFromPrePosition);
}

Quaternion PredictionHistory::Rotation() const {
  return AnchorLerp(mPreTick->Rotation, mTicks.front()->Rotation, mFromPrePosition);
}

bool PredictionHistory::TryGetAnchor(AnchorType type, AnchorInfo& out) const {
  if (!AnchorInRange(type)) return false;
  const std::optional<AnchorInfo>& from = mPreTick->Anchors[AnchorIndex(type)];
  const std::optional<AnchorInfo>& to = mTicks.front()->Anchors[AnchorIndex(type)];
  if (from && to) {
    out = AnchorInfo{AnchorLerp(from->p, to->p, mFromPrePosition), AnchorLerp(from->r, to->r, mFromPrePosition)};
    return true;
  }
  // An anchor present in only one sample is given as it is, without blending.
  if (from || to) {
    out = from ? *from : *to;
    return true;
  }
  return false;
}

}  // namespace Client::Battle::View
