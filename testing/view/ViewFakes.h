/*
 * Lets a test steer what the view reads by writing public fields, with no battle logic behind
 * them. A dispatch holds its own interpolation, and its position and direction getters read from
 * that one object, so they cannot disagree. Presentation data and scene nodes are borrowed by
 * pointer and must outlive the fakes that use them. Values are read at call time, so a change to a
 * field shows on the next call.
 */
#pragma once

// Stand-ins of the client world for view tests and benchmarks: a dispatch
// with presentation data and an interpolated position set by hand, and a
// pose source over a scene node.

#include <cstdint>

#include "battle/common/abilitydata/ResourceData.h"
#include "client/app/loop/ClientHelpers.h"
#include "client/battle/world/InterpolatedPosition.h"
#include "client/battle/world/UntrustedInterfaces.h"
#include "platform/scene/SceneNode.h"

namespace Testing::View {

namespace Common = Shared::Battle::Common;

// Plain storage behind the interface: each getter returns the field of the matching name, and a
// test changes the fields it cares about and leaves the rest at their defaults.
class FakeDispatchResData final : public Common::IDispatchResData {
 public:
  uint16_t templateId = 0;
  Common::AnchorType toAnchor = Common::AnchorType::Body;
  Geom3d::Vector3 toLocal;
  Common::AnchorType fromAnchor = Common::AnchorType::Cast;
  Geom3d::Vector3 fromLocal;
  // Ones rather than zeros, so that an effect keeps its size unless the test sets a scale.
  Geom3d::Vector3 localScale{1.0f, 1.0f, 1.0f};
  bool ignoreRotation = false;
  bool flipOrientation = false;

  uint16_t GetTemplateId() const override { return templateId; }
  Common::AnchorType GetToAnchor() const override { return toAnchor; }
  Geom3d::Vector3 GetToLocalPosition() const override { return toLocal; }
  Common::AnchorType GetFromAnchor() const override { return fromAnchor; }
  Geom3d::Vector3 GetFromLocalPosition() const override { return fromLocal; }
  Geom3d::Vector3 GetLocalScale() const override { return localScale; }
  bool GetIgnoreRotation() const override { return ignoreRotation; }
  bool GetFlipOrientation() const override { return flipOrientation; }
};

// The nice position is what the test sets; the rest mirrors it.
class FakeInterpolation final : public Client::Battle::Untrusted::IInterpolatedPosition {
 public:
  // The single source for the four position getters below; moving a dispatch in a test means
  // writing here.
  Geom2d::Vector position;
  Geom2d::Rotation direction;

  // Nothing to free, because the object is a plain member of the dispatch that hands it out.
  void Release() override {}
  bool HasPrediction() const override { return false; }
  // Without prediction the future position equals the current one, so a view sees no lead or
  // correction between the getters.
  void GetFuturePosition(Geom2d::Vector& p, Geom2d::Rotation& d) const override { GetNicePosition(p, d); }
  void GetNicePosition(Geom2d::Vector& p, Geom2d::Rotation& d) const override {
    p = position;
    d = direction;
  }
  void GetUncorrectedPosition(Geom2d::Vector& p, Geom2d::Rotation& d) const override { GetNicePosition(p, d); }
  void GetLastDecodedApprovedPosition(Geom2d::Vector& p, Geom2d::Rotation& d) const override { GetNicePosition(p, d); }
  Shared::DeltaTime TargetLag() const override { return Shared::DeltaTime(); }
  Shared::Time ViewTime() const override { return Shared::Time(); }
  Shared::TimeSpan AllowedTimeSpan() const override { return Shared::TimeSpan(); }
  Shared::TimeSpan CurrentChunkTimeSpan() const override { return Shared::TimeSpan(); }
  float PredictedVisualTicks() const override { return 0.0f; }
};

// A dispatch that stands still until told otherwise. Position and progress are independent:
// raising progress does not move it, so a test that wants both must set both.
class FakeDispatch final : public Client::Battle::Untrusted::IUntrustedDispatch {
 public:
  explicit FakeDispatch(int32_t id, const Common::IDispatchResData* data = nullptr) : effectData(data), mId(id) {}

  // Not owned. Null stands for a dispatch without presentation data, and EffectData() then returns
  // null.
  const Common::IDispatchResData* effectData;
  float progress = 0.0f;
  FakeInterpolation interpolation;
  // Set to false to make Interpolation() return null; the position getters go on reading the same
  // interpolation object.
  bool interpolated = true;

  Common::WorldType InWorld() const override { return Common::WorldType::Untrusted; }
  Common::EntityId Id() const override { return mId; }
  Common::EntityType EntityType() const override { return Common::EntityType::Dispatch; }
  Geom2d::Vector Position() const override { return interpolation.position; }
  Geom2d::Rotation Direction() const override { return interpolation.direction; }
  void GetPositionDirection(Geom2d::Vector& p, Geom2d::Rotation& d) const override {
    p = interpolation.position;
    d = interpolation.direction;
  }
  // No caster, and From() and To() are default targets, so code that looks up the ends of the
  // flight gets nothing from here.
  Common::EntityId CasterId() const override { return Common::EntityId::Invalid; }
  const Common::IDispatchResData* EffectData() override { return effectData; }
  Common::UniversalTarget From() const override { return Common::UniversalTarget(); }
  Common::UniversalTarget To() const override { return Common::UniversalTarget(); }
  float Progress() const override { return progress; }
  float ProgressSpeed() const override { return 0.0f; }
  Geom2d::Vector LogicPosition() const override { return interpolation.position; }
  void DataUpdated() override {}
  Client::Battle::Untrusted::IInterpolatedPosition* Interpolation() const override {
    // The interface wants a mutable pointer from a const method, hence the cast. It points into
    // this object and is valid as long as the dispatch lives.
    return interpolated ? const_cast<FakeInterpolation*>(&interpolation) : nullptr;
  }
  Common::IChangeableComponentManagerEx* ChangeableComponents() const override { return nullptr; }

 private:
  Common::EntityId mId;
};

// A scene node's world pose.
class NodePose final : public Utils::IPoseSource {
 public:
  explicit NodePose(const Platform::Scene::SceneNode& node) : mNode(&node) {}
  // Read from the node on each call, so a node moved after construction gives its new pose.
  Platform::Engine::Vector3 Position() const override { return mNode->position(); }
  Platform::Engine::Quaternion Rotation() const override { return mNode->rotation(); }

 private:
  // Borrowed: the node must outlive this pose source.
  const Platform::Scene::SceneNode* mNode;
};

}  // namespace Testing::View
