#pragma once

// Named anchor points of a shown unit (where the health widget, flying
// texts, decals, effects and casts attach), and the delayed samples of the
// player's predicted unit that let the view show it where the others see it.

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/scene/SceneNode.h"

namespace Client::Battle::View {

enum class AnchorType : int32_t {
  UI = 0,
  FlyOffText = 1,
  Decal = 2,
  Head = 3,
  Body = 4,
  Ground = 5,
  Cast = 6,
  Cast1 = 7,
  Cast2 = 8,
};
constexpr size_t ANCHOR_TYPE_COUNT = 9;
std::string_view AnchorTypeName(AnchorType type);

struct AnchorPair {
  AnchorType Type = AnchorType::UI;
  Platform::Scene::SceneNode* Anchor = nullptr;
};

class AnchorsManager {
 public:
  // `own` is the unit's node the anchors hang below.
  explicit AnchorsManager(Platform::Scene::SceneNode& own) : mOwn(&own) {}

  // Builds the map unless built.
  void Awake();
  // The registered node, or the unit's own node when the type has none or
  // its node left the unit.
  Platform::Scene::SceneNode& GetAnchor(AnchorType type);
  void SetAnchor(AnchorType type, Platform::Scene::SceneNode& node);
  bool HasAnchor(AnchorType type);
  void AddAnchor(AnchorType type, Platform::Scene::SceneNode& node);
  void Clear();
  // The pairs' nodes still on the unit, in pair order.
  void GetAnchorTransforms(std::vector<Platform::Scene::SceneNode*>& list) const;

 private:
  void InitAnchorsDictionary();
  // Whether `node` is the unit's node or below it (compared by address,
  // never followed, so a node that is gone is simply not found).
  bool Live(const Platform::Scene::SceneNode* node) const;

  Platform::Scene::SceneNode* mOwn;
  std::array<Platform::Scene::SceneNode*, ANCHOR_TYPE_COUNT> anchors{};
  std::optional<std::vector<AnchorPair>> _anchorPairs;
  bool _isInited = false;
};

// An anchor's world placement in a sample.
struct AnchorInfo {
  Platform::Engine::Vector3 p;
  Platform::Engine::Quaternion r;
};

// One sample per frame of the predicted unit, read `predictedTicks` samples
// late (a fraction of a sample blends the two around it).
class PredictionHistory {
 public:
  struct TickInfo {
    Platform::Engine::Vector3 Position;
    Platform::Engine::Quaternion Rotation;
    std::array<std::optional<AnchorInfo>, ANCHOR_TYPE_COUNT> Anchors;
    void Clear() { *this = TickInfo(); }
  };

  static constexpr float MAX_DELAY = 1024.0f;

  // A new history of one sample, read at it.
  PredictionHistory(const Platform::Scene::SceneNode& unit, const std::vector<AnchorPair>& anchors);
  void Push(const Platform::Scene::SceneNode& unit, const std::vector<AnchorPair>& anchors, float predictedTicks);
  Platform::Engine::Vector3 Position() const;
  Platform::Engine::Quaternion Rotation() const;
  // False when neither sample holds the anchor (the live node serves then).
  bool TryGetAnchor(AnchorType type, AnchorInfo& out) const;
  size_t Count() const { return mTicks.size(); }
  float FromPrePosition() const { return mFromPrePosition; }
  // Samples the history ever made (a warm history makes no more).
  size_t SamplesMade() const { return mMade; }

 private:
  TickInfo* Take();
  static void Fill(TickInfo& tick, const Platform::Scene::SceneNode& unit, const std::vector<AnchorPair>& anchors);

  std::deque<TickInfo*> mTicks;
  std::vector<TickInfo*> mPool;
  std::vector<std::unique_ptr<TickInfo>> mAll;
  TickInfo* mPreTick = nullptr;
  float mFromPrePosition = 1.0f;
  size_t mMade = 0;
};

}  // namespace Client::Battle::View
