/*
 * Declares the interfaces through which trusted code fills in debug shapes. Each shape interface
 * joins the alive and changed queries to the operations that clear the changed state or retire the
 * record, and adds an Update taking its own kind of geometry. A collector hands out these records
 * by owner id, and an informer pushes the collected data. Everything here is abstract, so storage
 * and timing are up to the implementers.
 */
#pragma once

// The trusted side of the debug shapes: what an area test writes into the
// record it took from the world's collector, and the collector's own
// operations. Records belong to the collector; a taker keeps its pointer
// until it marks the record ready to die.

#include "battle/common/debug/DebugChannel.h"

namespace Shared::Battle::Trusted {

// A forward declaration is enough because SetContext only takes a reference; an implementer that
// reads the context needs its full definition.
class FatAlgorithmContext;

class ITrustedLogicInfo {
 public:
  virtual ~ITrustedLogicInfo() = default;
  virtual bool IsAlive() const = 0;
  virtual bool IsChanged() const = 0;
};

class ITrustedLogicInfoUpdate {
 public:
  virtual ~ITrustedLogicInfoUpdate() = default;
  virtual void ClearChanged() = 0;
  virtual void ReadyToDie() = 0;
};

// Both bases are inherited virtually, as the shape interfaces inherit this one, so an
// implementation reaching them by several paths still has one subobject of each.
class ITrustedLogicGeometry : public virtual ITrustedLogicInfo, public virtual ITrustedLogicInfoUpdate {
 public:
  virtual void SetContext(const FatAlgorithmContext& context) = 0;
  virtual void UpdateOrigin(Geom2d::Vector center, Geom2d::Vector direction) = 0;
};

class ITrustedRectLogicGeometry : public virtual ITrustedLogicGeometry {
 public:
  virtual void Update(const Geom2d::Quad& quad) = 0;
};

class ITrustedHollowRectLogicGeometry : public virtual ITrustedLogicGeometry {
 public:
  // The hole is a full quad of its own, where the torus shapes pass only an inner radius and take
  // the rest from the outer shape.
  virtual void Update(const Geom2d::Quad& outerQuad, const Geom2d::Quad& innerQuad) = 0;
};

class ITrustedCircleLogicGeometry : public virtual ITrustedLogicGeometry {
 public:
  virtual void Update(const Geom2d::Circle& circle) = 0;
};

class ITrustedTorusLogicGeometry : public virtual ITrustedLogicGeometry {
 public:
  virtual void Update(const Geom2d::Circle& outerCircle, float innerRadius) = 0;
};

class ITrustedCircleSectorLogicGeometry : public virtual ITrustedLogicGeometry {
 public:
  virtual void Update(const Geom2d::CircleSector& sector) = 0;
};

class ITrustedTorusSectorLogicGeometry : public virtual ITrustedLogicGeometry {
 public:
  virtual void Update(const Geom2d::CircleSector& outerSector, float innerRadius) = 0;
};

class ITrustedLogicInfoCollector {
 public:
  virtual ~ITrustedLogicInfoCollector() = default;
  virtual void FreeLogicInfo(LogicInfoId id) = 0;
  virtual ITrustedRectLogicGeometry* GetRectGeometry(LogicInfoId ownerId) = 0;
  virtual ITrustedHollowRectLogicGeometry* GetHollowRectGeometry(LogicInfoId ownerId) = 0;
  virtual ITrustedCircleLogicGeometry* GetCircleGeometry(LogicInfoId ownerId) = 0;
  virtual ITrustedTorusLogicGeometry* GetTorusGeometry(LogicInfoId ownerId) = 0;
  virtual ITrustedCircleSectorLogicGeometry* GetCircleSectorGeometry(LogicInfoId ownerId) = 0;
  virtual ITrustedTorusSectorLogicGeometry* GetTorusSectorGeometry(LogicInfoId ownerId) = 0;
};

class ITrustedLogicInformer {
 public:
  virtual ~ITrustedLogicInformer() = default;
  virtual void PushCollectedData() = 0;
};

}  // namespace Shared::Battle::Trusted
