/*
 * Gives area tests shape objects to write to through the same interfaces whether or not a
 * presenter wants them. A real record stores its geometry and raises one changed flag when a
 * written value differs, while finishing it lowers an alive flag. TrustedLogicInfoCollector owns
 * the records and acts on both flags when PushCollectedData runs. Takers hold raw pointers, which
 * must not be used after the push that follows ReadyToDie. LogicInfoCollectorStub offers the same
 * calls over static objects with empty setters, so callers need no branch.
 */
#pragma once

// Debug shapes of the area tests, for the client's view. With a presenter
// the collector hands out one record per area test, follows its changes and
// pushes new, changed and finished records once per tick; without one every
// area test gets the one shared stub of its shape, which ignores everything,
// so the tests run the same code and allocate nothing.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "battle/trusted/entities/TrustedLogicInfo.h"

namespace Shared::Battle::Trusted {

// The base of every trusted record: alive and unchanged when made.
class TrustedLogicInfoData : public LogicInfo,
                             public virtual ITrustedLogicInfo,
                             public virtual ITrustedLogicInfoUpdate {
 public:
  TrustedLogicInfoData(LogicInfoType infoType, IDSource<ILogicInfo>& idSource, LogicInfoId ownerId)
      : LogicInfo(infoType, idSource, ownerId) {}
  // The stubs use this form, without an id source, so they take no number from a collector's
  // sequence.
  explicit TrustedLogicInfoData(LogicInfoType infoType) : LogicInfo(infoType) {}

  bool IsAlive() const override { return mIsAlive; }
  bool IsChanged() const override { return mIsChanged; }
  // The collector calls this after the presenter has been given the state; clearing any earlier
  // would lose the change.
  void ClearChanged() override { mIsChanged = false; }
  // Only lowers the flag. The record stays readable until the next push, which reports the removal
  // and destroys it.
  void ReadyToDie() override { mIsAlive = false; }
  // What the presenter receives when the record is added; updates pass the record itself.
  virtual const ILogicInfo& GetData() const { return *this; }

  // Puts both flags back to those of a fresh record and leaves name and geometry as they are.
  void Init() {
    mIsAlive = true;
    mIsChanged = false;
  }
  // Compares before storing, so repeating SetContext with an unchanged name costs no update.
  void SetNameInternal(const std::string& name);

 protected:
  // There is one flag for the whole record, so the presenter learns that something changed but not
  // which field.
  void MarkChanged() { mIsChanged = true; }

 private:
  bool mIsAlive = true;
  // False at first because the first push sends the whole record as an add. A write before that
  // push raises the flag, and the push clears it again.
  bool mIsChanged = false;
};

class TrustedLogicInfo : public TrustedLogicInfoData {
 public:
  using TrustedLogicInfoData::TrustedLogicInfoData;
};

// Adds the name, center and direction shared by the shapes; derived classes add only their own
// geometry. The interfaces are virtual bases so that a base reached by several paths exists once
// in the object. The using lines settle Id and InfoType on the record base for lookups through
// this class.
class TrustedLogicGeometry : public TrustedLogicInfoData,
                             public virtual ITrustedLogicGeometry,
                             public virtual ILogicGeometry {
 public:
  using TrustedLogicInfoData::TrustedLogicInfoData;
  using TrustedLogicInfoData::Id;
  using TrustedLogicInfoData::InfoType;

  Geom2d::Vector Center() const override { return mCenter; }
  Geom2d::Vector Direction() const override { return mDirection; }
  // The name becomes "<root algorithm>: <owning algorithm>".
  void SetContext(const FatAlgorithmContext& context) override;
  // Separate from the shape's own Update, but both raise the same flag, so calling the two in one
  // tick still leads to a single update at the push.
  void UpdateOrigin(Geom2d::Vector center, Geom2d::Vector direction) override;

 protected:
  // Replaces the field and marks the record changed when the value differs.
  template <class T, class Eq>
  void Change(T& field, const T& value, Eq equal) {
    // A radius of 2 written over 2 returns here; 3 is stored and flagged. The flag is not taken
    // back: going from 2 to 3 and back to 2 between pushes still sends one update.
    if (equal(field, value)) return;
    field = value;
    MarkChanged();
  }

 private:
  Geom2d::Vector mCenter;
  Geom2d::Vector mDirection;
};

// The stub base: changes nothing, so one instance serves every caller on
// every thread.
class TrustedLogicGeometryStub : public TrustedLogicInfoData,
                                 public virtual ITrustedLogicGeometry,
                                 public virtual ILogicGeometry {
 public:
  using TrustedLogicInfoData::TrustedLogicInfoData;
  using TrustedLogicInfoData::Id;
  using TrustedLogicInfoData::InfoType;

  // No setter of the stub writes these fields, so readers get default-constructed vectors.
  Geom2d::Vector Center() const override { return mCenter; }
  Geom2d::Vector Direction() const override { return mDirection; }
  // Being empty, it also skips the name formatting that a real record does here.
  void SetContext(const FatAlgorithmContext&) override {}
  void UpdateOrigin(Geom2d::Vector, Geom2d::Vector) override {}
  // The shared instance stays alive and unchanged whatever its takers do.
  void ClearChanged() override {}
  // The base version writes a plain bool; on a shared object that would finish the stub for the
  // other takers and race between threads.
  void ReadyToDie() override {}

 private:
  Geom2d::Vector mCenter;
  Geom2d::Vector mDirection;
};

namespace LogicInfoDetail {
// These serve as the equality argument of Change. What counts as the same shape is left to the
// Equals of Geom2d, which thereby decides which small moves reach the presenter.
inline bool SameQuad(const Geom2d::Quad& a, const Geom2d::Quad& b) { return Geom2d::Quad::Equals(a, b); }
inline bool SameCircle(const Geom2d::Circle& a, const Geom2d::Circle& b) { return Geom2d::Circle::Equals(a, b); }
inline bool SameSector(const Geom2d::CircleSector& a, const Geom2d::CircleSector& b) {
  return Geom2d::CircleSector::Equals(a, b);
}
// Compares without tolerance. A NaN never equals itself, so writing a NaN radius would mark the
// record at every update.
inline bool SameFloat(const float& a, const float& b) { return a == b; }
}  // namespace LogicInfoDetail

// Shows the pattern of the shape records: the constructor fixes the type tag, the getters return
// stored geometry, and Update runs each field through Change.
class TrustedRectLogic final : public TrustedLogicGeometry,
                               public virtual IRectLogicGeometry,
                               public virtual ITrustedRectLogicGeometry {
 public:
  // Make passes the collector itself as ids; ownerId comes unchanged from the caller of the Get
  // method.
  TrustedRectLogic(IDSource<ILogicInfo>& ids, LogicInfoId ownerId)
      : TrustedLogicGeometry(LogicInfoType::RectGeometry, ids, ownerId) {}
  // Returns a reference into the record, so a reader that needs the quad after the record's
  // removal must copy it.
  const Geom2d::Quad& Quad() const override { return mQuad; }
  void Update(const Geom2d::Quad& quad) override { Change(mQuad, quad, LogicInfoDetail::SameQuad); }

 private:
  Geom2d::Quad mQuad;
};

class TrustedHollowRectLogic final : public TrustedLogicGeometry,
                                     public virtual IHollowRectLogicGeometry,
                                     public virtual ITrustedHollowRectLogicGeometry {
 public:
  TrustedHollowRectLogic(IDSource<ILogicInfo>& ids, LogicInfoId ownerId)
      : TrustedLogicGeometry(LogicInfoType::HollowRectGeometry, ids, ownerId) {}
  const Geom2d::Quad& OuterQuad() const override { return mOuterQuad; }
  const Geom2d::Quad& InnerQuad() const override { return mInnerQuad; }
  // The two calls stay separate statements so that the inner quad is stored even when the outer
  // one has already marked the record.
  void Update(const Geom2d::Quad& outerQuad, const Geom2d::Quad& innerQuad) override {
    Change(mOuterQuad, outerQuad, LogicInfoDetail::SameQuad);
    Change(mInnerQuad, innerQuad, LogicInfoDetail::SameQuad);
  }

 private:
  Geom2d::Quad mOuterQuad;
  Geom2d::Quad mInnerQuad;
};

class TrustedCircleLogic final : public TrustedLogicGeometry,
                                 public virtual ICircleLogicGeometry,
                                 public virtual ITrustedCircleLogicGeometry {
 public:
  TrustedCircleLogic(IDSource<ILogicInfo>& ids, LogicInfoId ownerId)
      : TrustedLogicGeometry(LogicInfoType::CircleGeometry, ids, ownerId) {}
  const Geom2d::Circle& Circle() const override { return mCircle; }
  void Update(const Geom2d::Circle& circle) override { Change(mCircle, circle, LogicInfoDetail::SameCircle); }

 private:
  Geom2d::Circle mCircle;
};

// The hole is given by a radius alone and has no center of its own, unlike the hollow rectangle,
// which keeps two full quads.
class TrustedTorusLogic final : public TrustedLogicGeometry,
                                public virtual ITorusLogicGeometry,
                                public virtual ITrustedTorusLogicGeometry {
 public:
  TrustedTorusLogic(IDSource<ILogicInfo>& ids, LogicInfoId ownerId)
      : TrustedLogicGeometry(LogicInfoType::TorusGeometry, ids, ownerId) {}
  const Geom2d::Circle& OuterCircle() const override { return mOuterCircle; }
  float InnerRadius() const override { return mInnerRadius; }
  // With the same outer circle and a radius going from 1 to 2, the first Change returns early and
  // the second marks the record; the update then carries both fields.
  void Update(const Geom2d::Circle& outerCircle, float innerRadius) override {
    Change(mOuterCircle, outerCircle, LogicInfoDetail::SameCircle);
    Change(mInnerRadius, innerRadius, LogicInfoDetail::SameFloat);
  }

 private:
  Geom2d::Circle mOuterCircle;
  // Needs the initializer: a bare float would be indeterminate if the record were read, or
  // compared by Change, before its first Update.
  float mInnerRadius = 0.0f;
};

class TrustedCircleSectorLogic final : public TrustedLogicGeometry,
                                       public virtual ICircleSectorLogicGeometry,
                                       public virtual ITrustedCircleSectorLogicGeometry {
 public:
  TrustedCircleSectorLogic(IDSource<ILogicInfo>& ids, LogicInfoId ownerId)
      : TrustedLogicGeometry(LogicInfoType::CircleSectorGeometry, ids, ownerId) {}
  const Geom2d::CircleSector& Sector() const override { return mSector; }
  void Update(const Geom2d::CircleSector& sector) override { Change(mSector, sector, LogicInfoDetail::SameSector); }

 private:
  Geom2d::CircleSector mSector;
};

// Only the outer edge is a full sector; the inner one is a radius without angles or a center of
// its own.
class TrustedTorusSectorLogic final : public TrustedLogicGeometry,
                                      public virtual ITorusSectorLogicGeometry,
                                      public virtual ITrustedTorusSectorLogicGeometry {
 public:
  TrustedTorusSectorLogic(IDSource<ILogicInfo>& ids, LogicInfoId ownerId)
      : TrustedLogicGeometry(LogicInfoType::TorusSectorGeometry, ids, ownerId) {}
  const Geom2d::CircleSector& OuterSector() const override { return mOuterSector; }
  float InnerRadius() const override { return mInnerRadius; }
  void Update(const Geom2d::CircleSector& outerSector, float innerRadius) override {
    Change(mOuterSector, outerSector, LogicInfoDetail::SameSector);
    Change(mInnerRadius, innerRadius, LogicInfoDetail::SameFloat);
  }

 private:
  Geom2d::CircleSector mOuterSector;
  float mInnerRadius = 0.0f;
};

// The shared stubs, one per shape.
#define TRUSTED_LOGIC_STUB(StubName, TypeValue, ReadIface, TrustedIface, UpdateParams, Fields) \
  class StubName final : public TrustedLogicGeometryStub, public virtual ReadIface, public virtual TrustedIface { \
   public:                                                                                      \
    static StubName& Instance() {                                                               \
      static StubName instance;                                                                 \
      return instance;                                                                          \
    }                                                                                           \
    void Update UpdateParams override {}                                                        \
    Fields                                                                                      \
                                                                                                \
   private:                                                                                     \
    StubName() : TrustedLogicGeometryStub(LogicInfoType::TypeValue) {}                         \
  }

// Each use defines one singleton class with a private constructor and an empty Update. The last
// argument is pasted into the public part as it stands, so it holds both getters and fields. It
// must not contain a comma outside parentheses, because the preprocessor would take that as the
// start of another argument.
TRUSTED_LOGIC_STUB(TrustedRectStub, RectGeometry, IRectLogicGeometry, ITrustedRectLogicGeometry,
                   (const Geom2d::Quad&),
                   const Geom2d::Quad& Quad() const override { return mQuad; } Geom2d::Quad mQuad;);
// The parentheses around the two Update parameters keep their comma inside a single macro
// argument.
TRUSTED_LOGIC_STUB(TrustedHollowRectStub, HollowRectGeometry, IHollowRectLogicGeometry,
                   ITrustedHollowRectLogicGeometry, (const Geom2d::Quad&, const Geom2d::Quad&),
                   const Geom2d::Quad& OuterQuad() const override { return mOuterQuad; } const Geom2d::Quad&
                   InnerQuad() const override { return mInnerQuad; } Geom2d::Quad mOuterQuad;
                   Geom2d::Quad mInnerQuad;);
TRUSTED_LOGIC_STUB(TrustedCircleStub, CircleGeometry, ICircleLogicGeometry, ITrustedCircleLogicGeometry,
                   (const Geom2d::Circle&),
                   const Geom2d::Circle& Circle() const override { return mCircle; } Geom2d::Circle mCircle;);
// The constant 0.0f equals the radius a real record starts with, so the stub needs no field for
// it.
TRUSTED_LOGIC_STUB(TrustedTorusStub, TorusGeometry, ITorusLogicGeometry, ITrustedTorusLogicGeometry,
                   (const Geom2d::Circle&, float),
                   const Geom2d::Circle& OuterCircle() const override { return mOuterCircle; } float
                   InnerRadius() const override { return 0.0f; } Geom2d::Circle mOuterCircle;);
TRUSTED_LOGIC_STUB(TrustedCircleSectorStub, CircleSectorGeometry, ICircleSectorLogicGeometry,
                   ITrustedCircleSectorLogicGeometry, (const Geom2d::CircleSector&),
                   const Geom2d::CircleSector& Sector() const override { return mSector; } Geom2d::CircleSector
                   mSector;);
TRUSTED_LOGIC_STUB(TrustedTorusSectorStub, TorusSectorGeometry, ITorusSectorLogicGeometry,
                   ITrustedTorusSectorLogicGeometry, (const Geom2d::CircleSector&, float),
                   const Geom2d::CircleSector& OuterSector() const override { return mOuterSector; } float
                   InnerRadius() const override { return 0.0f; } Geom2d::CircleSector mOuterSector;);

#undef TRUSTED_LOGIC_STUB

// The collector of a world with a presenter. Records live until the push
// after they were finished; ids are 1, 2, ... whatever the shape.
class TrustedLogicInfoCollector final : public IDSource<ILogicInfo>,
                                        public ITrustedLogicInfoCollector,
                                        public ITrustedLogicInformer {
 public:
  // Keeps only a reference, so the proxy must outlive the collector.
  explicit TrustedLogicInfoCollector(ILogicInfoPresenterProxy& lipProxy) : mLIP_Proxy(lipProxy) {}
  // A copy would carry its own id counter and could issue numbers already given out by the first.
  TrustedLogicInfoCollector(const TrustedLogicInfoCollector&) = delete;
  TrustedLogicInfoCollector& operator=(const TrustedLogicInfoCollector&) = delete;

  // The counter is not lowered when a record is removed, so a later record does not get an old id
  // while the count stays within int32_t.
  int32_t GenNewId() override { return ++mIdForNextLogicInfo; }

  // Only published records are searched; an unknown id does nothing.
  void FreeLogicInfo(LogicInfoId id) override;
  // This and the following Get methods differ only in the record type. A push between this call
  // and the first Update adds the record with default geometry, so callers should fill it before
  // the tick's push.
  ITrustedRectLogicGeometry* GetRectGeometry(LogicInfoId ownerId) override { return Make<TrustedRectLogic>(ownerId); }
  ITrustedHollowRectLogicGeometry* GetHollowRectGeometry(LogicInfoId ownerId) override {
    return Make<TrustedHollowRectLogic>(ownerId);
  }
  ITrustedCircleLogicGeometry* GetCircleGeometry(LogicInfoId ownerId) override {
    return Make<TrustedCircleLogic>(ownerId);
  }
  ITrustedTorusLogicGeometry* GetTorusGeometry(LogicInfoId ownerId) override { return Make<TrustedTorusLogic>(ownerId); }
  ITrustedCircleSectorLogicGeometry* GetCircleSectorGeometry(LogicInfoId ownerId) override {
    return Make<TrustedCircleSectorLogic>(ownerId);
  }
  ITrustedTorusSectorLogicGeometry* GetTorusSectorGeometry(LogicInfoId ownerId) override {
    return Make<TrustedTorusSectorLogic>(ownerId);
  }

  // New records added, published ones updated when changed, finished ones
  // removed, in that order.
  void PushCollectedData() override;

  // Still includes finished records that are waiting for the next push to remove them.
  int32_t PublishedCount() const { return int32_t(mInfo.size()); }
  int32_t NewCount() const { return int32_t(mNew.size()); }

 private:
  // Creates the record with this collector as its id source and keeps ownership in mNew. The
  // returned pointer survives growth of the vectors and the move to mInfo, since only the
  // unique_ptr moves and not the record.
  template <class T>
  T* Make(LogicInfoId ownerId) {
    auto record = std::make_unique<T>(*this, ownerId);
    // Taken before the move below, which leaves the local unique_ptr empty.
    T* raw = record.get();
    mNew.push_back(std::move(record));
    return raw;
  }

  int32_t mIdForNextLogicInfo = 0;
  // Records made since the last push, which the presenter does not know yet. Keeping them apart is
  // what tells an add from an update.
  std::vector<std::unique_ptr<TrustedLogicInfoData>> mNew;
  // Records the presenter has been told about, in the order they were made.
  std::vector<std::unique_ptr<TrustedLogicInfoData>> mInfo;
  ILogicInfoPresenterProxy& mLIP_Proxy;
};

// The collector of a world without a presenter: the shared stubs.
class LogicInfoCollectorStub final : public ITrustedLogicInfoCollector, public ITrustedLogicInformer {
 public:
  // A function-local static, so the object is built on first use, and the language makes that
  // first call thread-safe.
  static LogicInfoCollectorStub& Instance();

  // There is nothing to release: the stubs are statics and belong to no taker.
  void FreeLogicInfo(LogicInfoId) override {}
  // The owner id is ignored and all callers get the same address, so the pointer cannot serve to
  // tell area tests apart.
  ITrustedRectLogicGeometry* GetRectGeometry(LogicInfoId) override { return &TrustedRectStub::Instance(); }
  ITrustedHollowRectLogicGeometry* GetHollowRectGeometry(LogicInfoId) override {
    return &TrustedHollowRectStub::Instance();
  }
  ITrustedCircleLogicGeometry* GetCircleGeometry(LogicInfoId) override { return &TrustedCircleStub::Instance(); }
  ITrustedTorusLogicGeometry* GetTorusGeometry(LogicInfoId) override { return &TrustedTorusStub::Instance(); }
  ITrustedCircleSectorLogicGeometry* GetCircleSectorGeometry(LogicInfoId) override {
    return &TrustedCircleSectorStub::Instance();
  }
  ITrustedTorusSectorLogicGeometry* GetTorusSectorGeometry(LogicInfoId) override {
    return &TrustedTorusSectorStub::Instance();
  }
  void PushCollectedData() override {}

 private:
  // Private, so that Instance is the one way to get the object.
  LogicInfoCollectorStub() = default;
};

// Raised by whatever watches a logic tick for a stall; the battle nest
// passes it to its hang listeners.
class LogicStuckException : public std::runtime_error {
 public:
  // The message comes back from what(), and handlers for std::runtime_error or std::exception
  // catch this type too, so a handler meant for stalls must stand before those.
  explicit LogicStuckException(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace Shared::Battle::Trusted
