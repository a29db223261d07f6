/*
 * Declares two separate aids. In the first, Sender wraps each call in a shared message record,
 * Messager passes it to the registered consumers, and GUIDebugSendMessageConsumer holds it per
 * role until a flush packs the role's records into one DebugUniversalBlueprint. In the second, an
 * area is described by a record with an id, an owner and a shape, which a presenter adds, updates
 * and removes by that id. The shape classes at the end are generated by macros over the read-only
 * interfaces, so the names in both must agree.
 */
#pragma once

// The developer aids of a battle: the debug message channel from the
// trusted world to one player's client (view panels, texts, entity values),
// the shapes of logic areas handed to a presenter, and their do-nothing
// substitutes.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "battle/common/descriptions/BattleTopology.h"
#include "battle/common/data/EntityIds.h"
#include "battle/common/geometry/CircleSector.h"
#include "battle/common/geometry/Shapes2d.h"
#include "battle/common/geometry/Vector.h"
#include "battle/common/geometry/Vector3.h"
#include "battle/common/messages/MessageBases.h"
#include "core/ids/ID.h"
#include "serializer/binary/IDataStruct.h"

namespace XDebug {

using Shared::Battle::Common::EntityId;

// GUID is chosen by the caller, not generated here; DestroyInstance names an instance by the same
// kind of key. The default constructor leaves an empty message for Serialize to fill.
class InstantiateTemplateMessage final : public Serializer::IDataStruct {
 public:
  InstantiateTemplateMessage() = default;
  InstantiateTemplateMessage(std::string guid, std::string path, Geom3d::Vector3 position, float duration)
      : GUID(std::move(guid)), Path(std::move(path)), Position(position), Duration(duration) {}
  bool Serialize(Serializer::IBinarySerializer& dst) override;

  std::string GUID;
  std::string Path;
  Geom3d::Vector3 Position;
  float Duration = 0.0f;
};

class DestroyInstance final : public Serializer::IDataStruct {
 public:
  DestroyInstance() = default;
  explicit DestroyInstance(std::string guid) : GUID(std::move(guid)) {}
  bool Serialize(Serializer::IBinarySerializer& dst) override;

  std::string GUID;
};

// Sender::SetText passes its labelPath as TextPath. The three strings are adjacent and of one
// type, so swapped arguments compile without complaint.
class SetTextMessage final : public Serializer::IDataStruct {
 public:
  SetTextMessage() = default;
  SetTextMessage(std::string id, std::string textPath, std::string text)
      : ID(std::move(id)), TextPath(std::move(textPath)), Text(std::move(text)) {}
  bool Serialize(Serializer::IBinarySerializer& dst) override;

  std::string ID;
  std::string TextPath;
  std::string Text;
};

// Property and Value are plain text, so the sender has to format numbers itself.
class SetEntityProperty final : public Serializer::IDataStruct {
 public:
  SetEntityProperty() = default;
  SetEntityProperty(EntityId id, std::string property, std::string value)
      : ID(id), Property(std::move(property)), Value(std::move(value)) {}
  bool Serialize(Serializer::IBinarySerializer& dst) override;

  EntityId ID = EntityId::Invalid;
  std::string Property;
  std::string Value;
};

// The invalid entity id stands for every entity.
class RemoveEntityProperty final : public Serializer::IDataStruct {
 public:
  RemoveEntityProperty() = default;
  RemoveEntityProperty(EntityId id, std::string property) : ID(id), Property(std::move(property)) {}
  bool Serialize(Serializer::IBinarySerializer& dst) override;

  // Because of this default, a message whose id was not set addresses every entity.
  EntityId ID = EntityId::Invalid;
  std::string Property;
};

}  // namespace XDebug

namespace Shared::Battle::Common {

// The numbers go into the stream as int32, so existing ones must keep their values. Only GUI has
// an entry in the constructor table; the others are logged as unknown on reading.
enum class DebugBlueprintType : int32_t { UnitSpawned = 0, UnitKilled = 1, HeroDps = 2, GUI = 3 };

// The payload of a DebugUniversalBlueprint. Type must return the value under which the matching
// constructor is registered, since the reader has only that number to choose by.
class IDebugDataHandler {
 public:
  virtual ~IDebugDataHandler() = default;
  virtual DebugBlueprintType Type() const = 0;
  virtual bool Serialize(Serializer::IBinarySerializer& dst) = 0;
};

// A factory that builds a payload straight from a reader. Its instances sit in a static table and
// serve every read, so Construct is const and should keep no state.
class AbstractDebugUniversalBlueprintConstructor {
 public:
  virtual ~AbstractDebugUniversalBlueprintConstructor() = default;
  virtual std::unique_ptr<IDebugDataHandler> Construct(Serializer::IBinarySerializer& serializer) const = 0;
};

// The debug messages of one flush, in sending order.
class GUIDebugDataHandler final : public IDebugDataHandler, public Serializer::IDataStruct {
 public:
  class Constructor final : public AbstractDebugUniversalBlueprintConstructor {
   public:
    std::unique_ptr<IDebugDataHandler> Construct(Serializer::IBinarySerializer& serializer) const override;
  };

  GUIDebugDataHandler() = default;
  // Taken by value: a caller that moves its vector in, as the consumer's Send does, hands the
  // records over without touching their reference counts.
  explicit GUIDebugDataHandler(std::vector<std::shared_ptr<Serializer::IDataStruct>> data) : mData(std::move(data)) {}
  // A virtual call inside a constructor reaches this class's own version, which is the wanted one,
  // as the class is final.
  explicit GUIDebugDataHandler(Serializer::IBinarySerializer& serializer) { Serialize(serializer); }

  DebugBlueprintType Type() const override { return DebugBlueprintType::GUI; }
  // The reference is valid only as long as the handler, which the blueprint destroys when it is
  // collected or read into again.
  const std::vector<std::shared_ptr<Serializer::IDataStruct>>& Data() const { return mData; }
  // The messages as an array of models with their ids.
  bool Serialize(Serializer::IBinarySerializer& dst) override;

 private:
  std::vector<std::shared_ptr<Serializer::IDataStruct>> mData;
};

// A pooled envelope for one debug payload. Get one to send through Construct, so that the type
// always comes from the handler and the two cannot disagree.
class DebugUniversalBlueprint final : public BlueprintMessage {
 public:
  DebugUniversalBlueprint() = default;

  // A blueprint from the pool with the handler's type; it owns the handler.
  static DebugUniversalBlueprint* Construct(std::unique_ptr<IDebugDataHandler> handler);

  DebugBlueprintType Type() const { return mType; }
  // Null when the blueprint was built without a handler or was read with an unknown type. The
  // blueprint keeps ownership.
  IDebugDataHandler* SafeHandler() const { return mHandler.get(); }
  // Target, the type as int32, then the payload; a type without a payload
  // class logs "Cant find type constructor for type {0}" on reading and
  // leaves the payload unread.
  bool Serialize(Serializer::IBinarySerializer& saver) override;

 protected:
  void Collect() override;

 private:
  static const std::map<DebugBlueprintType, std::unique_ptr<AbstractDebugUniversalBlueprintConstructor>>& Constructors();

  DebugBlueprintType mType = DebugBlueprintType::UnitSpawned;
  std::unique_ptr<IDebugDataHandler> mHandler;
};

// The receiving end of a Messager. ProcessMessage may hold a message back; Flush releases what is
// held for one role and FlushAll for all roles.
template <class T>
class IMessageConsumer {
 public:
  virtual ~IMessageConsumer() = default;
  virtual void ProcessMessage(PlayerRole role, T message) = 0;
  virtual void Flush(PlayerRole role) = 0;
  virtual void FlushAll() = 0;
};

// Fans every call out to the consumers, in registration order.
template <class T>
class Messager {
 public:
  // The pointer is not owned, so a consumer must be removed before it is destroyed. Adding one
  // twice makes it receive every call twice.
  void AddConsumer(IMessageConsumer<T>* consumer) { mConsumers.push_back(consumer); }
  // Removes the first match only and keeps the order of the rest; an unknown pointer changes
  // nothing. The return must follow the erase, which invalidates the iterator.
  void RemoveConsumer(IMessageConsumer<T>* consumer) {
    for (auto it = mConsumers.begin(); it != mConsumers.end(); ++it) {
      if (*it == consumer) {
        mConsumers.erase(it);
        return;
      }
    }
  }
  void SendMessage(PlayerRole role, T message) {
    // Each consumer gets its own copy of T. For a DebugRecord only the pointer is copied, so a
    // consumer that altered the record would alter it for the others too. The list must not change
    // during the loop, so a consumer may not add or remove consumers from within the call.
    for (IMessageConsumer<T>* c : mConsumers) c->ProcessMessage(role, message);
  }
  void Flush(PlayerRole role) {
    for (IMessageConsumer<T>* c : mConsumers) c->Flush(role);
  }
  void FlushAll() {
    for (IMessageConsumer<T>* c : mConsumers) c->FlushAll();
  }

 private:
  std::vector<IMessageConsumer<T>*> mConsumers;
};

// A debug message as the channel carries it: shared, since every consumer
// gets the same record.
using DebugRecord = std::shared_ptr<Serializer::IDataStruct>;

// Typed front of the channel: each method builds one message record and passes it to SendMessage.
// With the buffering consumer below, nothing leaves until Flush or FlushAll is called.
class Sender : public Messager<DebugRecord> {
 public:
  void InstantiateTemplate(PlayerRole role, std::string id, std::string path, Geom3d::Vector3 pos, float duration);
  void DestroyInstance(PlayerRole role, std::string id);
  void SetText(PlayerRole role, std::string id, std::string labelPath, std::string text);
  void SetEntityProperty(PlayerRole role, EntityId entityID, std::string property, std::string value);
  void RemoveEntityProperty(PlayerRole role, EntityId entityID, std::string property);
  // Sends a RemoveEntityProperty with the invalid entity id, so it needs no message type of its
  // own.
  void RemoveAllEntitiesProperty(PlayerRole role, std::string property);
};

// The trusted world's consumer: per role the messages since the last flush;
// a flush sends them as one blueprint to that role only.
class GUIDebugSendMessageConsumer final : public IMessageConsumer<DebugRecord> {
 public:
  using SendToRole = std::function<void(PlayerRole role, LogicMessage* message)>;
  // An empty function is accepted; flushes then discard the messages.
  explicit GUIDebugSendMessageConsumer(SendToRole send) : mSend(std::move(send)) {}

  void ProcessMessage(PlayerRole role, DebugRecord message) override;
  void Flush(PlayerRole role) override;
  void FlushAll() override;
  // Counts roles, not messages: five messages for one role give 1, and a flush of that role brings
  // it back to 0.
  int32_t PendingRoles() const { return int32_t(mPending.size()); }

 private:
  // Leaves the list empty unless it was empty already, in which case it does nothing.
  void Send(PlayerRole role, std::vector<DebugRecord>& list);

  // Receives the blueprint as a raw pointer. The consumer keeps no copy of it and does not return
  // it to the pool.
  SendToRole mSend;
  // In first-message order, so FlushAll is deterministic.
  std::vector<std::pair<PlayerRole, std::vector<DebugRecord>>> mPending;
};

}  // namespace Shared::Battle::Common

namespace Shared::Battle {

// Declared early because it tags the id type that its own methods, and those of ILogicInfoUpdate,
// return.
class ILogicInfo;
using LogicInfoId = ID<ILogicInfo>;

// Tells a presenter which shape interface a record implements. Each generated shape class passes
// its own value to the constructor; Unknown belongs to no shape.
enum class LogicInfoType : uint8_t {
  Unknown = 0,
  RectGeometry = 1,
  HollowRectGeometry = 2,
  CircleGeometry = 3,
  TorusGeometry = 4,
  CircleSectorGeometry = 5,
  TorusSectorGeometry = 6,
};

// The part of a record that an update needs: the id to find the record by and the shape to read it
// as. Owner and name are not repeated.
class ILogicInfoUpdate {
 public:
  virtual ~ILogicInfoUpdate() = default;
  virtual LogicInfoId Id() const = 0;
  virtual LogicInfoType InfoType() const = 0;
};

// Not derived from ILogicInfoUpdate, although both declare Id and InfoType. A class that
// implements both, such as LogicInfo, answers the two with a single override.
class ILogicInfo {
 public:
  virtual ~ILogicInfo() = default;
  virtual LogicInfoId Id() const = 0;
  virtual LogicInfoId OwnerId() const = 0;
  virtual LogicInfoType InfoType() const = 0;
  virtual const std::string& Name() const = 0;
};

// The read side of the shapes: a presenter tells the shape by InfoType and
// reads an added record through its I<Shape>LogicGeometry, an update through
// its I<Shape>LogicGeometryUpdate.
class ILogicGeometryUpdate : public virtual ILogicInfoUpdate {
 public:
  virtual Geom2d::Vector Center() const = 0;
  virtual Geom2d::Vector Direction() const = 0;
};

// The shape interfaces inherit virtually, so a shape class that reaches ILogicGeometryUpdate by
// several paths contains it once. Without that, its methods would be ambiguous and would need an
// override on each path.
class IRectLogicGeometryUpdate : public virtual ILogicGeometryUpdate {
 public:
  virtual const Geom2d::Quad& Quad() const = 0;
};

class IHollowRectLogicGeometryUpdate : public virtual ILogicGeometryUpdate {
 public:
  virtual const Geom2d::Quad& OuterQuad() const = 0;
  virtual const Geom2d::Quad& InnerQuad() const = 0;
};

class ICircleLogicGeometryUpdate : public virtual ILogicGeometryUpdate {
 public:
  virtual const Geom2d::Circle& Circle() const = 0;
};

// The hole is given by a bare radius with no centre of its own, unlike the hollow rectangle, which
// carries a complete inner quad.
class ITorusLogicGeometryUpdate : public virtual ILogicGeometryUpdate {
 public:
  virtual const Geom2d::Circle& OuterCircle() const = 0;
  virtual float InnerRadius() const = 0;
};

class ICircleSectorLogicGeometryUpdate : public virtual ILogicGeometryUpdate {
 public:
  virtual const Geom2d::CircleSector& Sector() const = 0;
};

class ITorusSectorLogicGeometryUpdate : public virtual ILogicGeometryUpdate {
 public:
  virtual const Geom2d::CircleSector& OuterSector() const = 0;
  virtual float InnerRadius() const = 0;
};

// Joins the record side and the update side, so a full record can also be passed where an update
// is expected.
class ILogicGeometry : public virtual ILogicInfo, public virtual ILogicGeometryUpdate {
 public:
  // Both bases name them; the record's answers are the same.
  using ILogicInfo::Id;
  using ILogicInfo::InfoType;
};
class IRectLogicGeometry : public virtual ILogicGeometry, public virtual IRectLogicGeometryUpdate {};
class IHollowRectLogicGeometry : public virtual ILogicGeometry, public virtual IHollowRectLogicGeometryUpdate {};
class ICircleLogicGeometry : public virtual ILogicGeometry, public virtual ICircleLogicGeometryUpdate {};
class ITorusLogicGeometry : public virtual ILogicGeometry, public virtual ITorusLogicGeometryUpdate {};
class ICircleSectorLogicGeometry : public virtual ILogicGeometry, public virtual ICircleSectorLogicGeometryUpdate {};
class ITorusSectorLogicGeometry : public virtual ILogicGeometry, public virtual ITorusSectorLogicGeometryUpdate {};

// The id links the three calls: an update or a removal refers to the record added under it.
// Getting from the base reference to a shape interface takes a dynamic_cast, because C++ forbids a
// static_cast down from a virtual base.
class ILogicInfoPresenter {
 public:
  virtual ~ILogicInfoPresenter() = default;
  virtual void AddLogicVisualizer(const ILogicInfo& logic) = 0;
  virtual void UpdateLogicVisualizer(const ILogicInfoUpdate& update) = 0;
  virtual void RemoveLogicVisualizer(LogicInfoId id) = 0;
};

// Keeps the question whether drawing is on apart from the presenter, so a caller can ask IsEnabled
// before it builds any shape.
class ILogicInfoPresenterProxy {
 public:
  virtual ~ILogicInfoPresenterProxy() = default;
  virtual ILogicInfoPresenter& Presenter() = 0;
  virtual bool IsEnabled() const = 0;
};

// The shapes of the areas the logic works with. One class serves as the
// record and its update.
class LogicInfo : public virtual ILogicInfo, public virtual ILogicInfoUpdate {
 public:
  // Takes a fresh id from the source on every construction, so this is the form for a new record.
  LogicInfo(LogicInfoType infoType, IDSource<ILogicInfo>& idSource, LogicInfoId ownerId)
      : mId(LogicInfoId(idSource.GenNewId())), mOwnerId(ownerId), mInfoType(infoType) {}
  // Leaves id and owner invalid. It suits an update, which must carry the id of an existing
  // record: call SetId before handing it on.
  explicit LogicInfo(LogicInfoType infoType) : mInfoType(infoType) {}

  // Overrides Id of both ILogicInfo and ILogicInfoUpdate, so the two views of one object cannot
  // give different ids.
  LogicInfoId Id() const override { return mId; }
  void SetId(LogicInfoId id) { mId = id; }
  LogicInfoId OwnerId() const override { return mOwnerId; }
  void SetOwnerId(LogicInfoId id) { mOwnerId = id; }
  LogicInfoType InfoType() const override { return mInfoType; }
  // The shape constructors already set the matching type. Another value would lead a presenter to
  // an interface that the object does not implement.
  void SetInfoType(LogicInfoType type) { mInfoType = type; }
  const std::string& Name() const override { return mName; }
  void SetName(std::string name) { mName = std::move(name); }

 private:
  LogicInfoId mId = LogicInfoId::Invalid;
  LogicInfoId mOwnerId = LogicInfoId::Invalid;
  LogicInfoType mInfoType = LogicInfoType::Unknown;
  std::string mName;
};

// Adds the placement that every shape shares. The using lines for Id and InfoType are needed
// because the names arrive both from LogicInfo and from ILogicGeometry, and a plain call on this
// class would otherwise be ambiguous.
class LogicGeometry : public LogicInfo, public virtual ILogicGeometry {
 public:
  using LogicInfo::LogicInfo;
  using LogicInfo::Id;
  using LogicInfo::InfoType;
  Geom2d::Vector Center() const override { return mCenter; }
  void SetCenter(Geom2d::Vector v) { mCenter = v; }
  Geom2d::Vector Direction() const override { return mDirection; }
  void SetDirection(Geom2d::Vector v) { mDirection = v; }

 private:
  Geom2d::Vector mCenter;
  Geom2d::Vector mDirection;
};

#define SHARED_LOGIC_SHAPE(ClassName, TypeValue, ...)                                                     \
  class ClassName final : public LogicGeometry, public virtual I##ClassName {                             \
   public:                                                                                                \
    ClassName(IDSource<ILogicInfo>& idSource, LogicInfoId ownerId)                                        \
        : LogicGeometry(LogicInfoType::TypeValue, idSource, ownerId) {}                                  \
    ClassName() : LogicGeometry(LogicInfoType::TypeValue) {}                                              \
    __VA_ARGS__                                                                                           \
  }

// Adds a field with its getter and setter: Geom2d::Quad, Quad, {} yields Quad(), SetQuad() and
// mQuad{}. Name must equal the interface method, or the override fails to compile. Each use opens
// with public and ends in private, so several can follow one another.
#define SHARED_LOGIC_FIELD(Type, Name, Init)                          \
 public:                                                              \
  const Type& Name() const override { return m##Name; }               \
  void Set##Name(const Type& v) { m##Name = v; }                      \
                                                                      \
 private:                                                             \
  Type m##Name Init;

// Separate from SHARED_LOGIC_FIELD because the interfaces return the radius by value, and a getter
// returning const float& could not override that.
#define SHARED_LOGIC_RADIUS                                    \
 public:                                                       \
  float InnerRadius() const override { return mInnerRadius; } \
  void SetInnerRadius(float v) { mInnerRadius = v; }          \
                                                               \
 private:                                                      \
  float mInnerRadius = 0.0f;

SHARED_LOGIC_SHAPE(RectLogicGeometry, RectGeometry, SHARED_LOGIC_FIELD(Geom2d::Quad, Quad, {}));
// The two fields are written one after the other without a comma; each expands to complete
// declarations.
SHARED_LOGIC_SHAPE(HollowRectLogicGeometry, HollowRectGeometry, SHARED_LOGIC_FIELD(Geom2d::Quad, OuterQuad, {})
                       SHARED_LOGIC_FIELD(Geom2d::Quad, InnerQuad, {}));
SHARED_LOGIC_SHAPE(CircleLogicGeometry, CircleGeometry, SHARED_LOGIC_FIELD(Geom2d::Circle, Circle, {}));
SHARED_LOGIC_SHAPE(TorusLogicGeometry, TorusGeometry, SHARED_LOGIC_FIELD(Geom2d::Circle, OuterCircle, {})
                       SHARED_LOGIC_RADIUS);
SHARED_LOGIC_SHAPE(CircleSectorLogicGeometry, CircleSectorGeometry,
                   SHARED_LOGIC_FIELD(Geom2d::CircleSector, Sector, {}));
// Outer sector and inner radius together satisfy ITorusSectorLogicGeometryUpdate; leaving either
// out would make the class abstract.
SHARED_LOGIC_SHAPE(TorusSectorLogicGeometry, TorusSectorGeometry,
                   SHARED_LOGIC_FIELD(Geom2d::CircleSector, OuterSector, {}) SHARED_LOGIC_RADIUS);

#undef SHARED_LOGIC_RADIUS
#undef SHARED_LOGIC_FIELD
#undef SHARED_LOGIC_SHAPE

// Proxy and presenter at once, disabled, drawing nothing.
class DummyLogicInfoVisualizer final : public ILogicInfoPresenterProxy, public ILogicInfoPresenter {
 public:
  // Returns itself, so code that uses the presenter without asking IsEnabled still gets a valid
  // object whose calls do nothing.
  ILogicInfoPresenter& Presenter() override { return *this; }
  bool IsEnabled() const override { return false; }
  void AddLogicVisualizer(const ILogicInfo&) override {}
  void UpdateLogicVisualizer(const ILogicInfoUpdate&) override {}
  void RemoveLogicVisualizer(LogicInfoId) override {}
};

}  // namespace Shared::Battle
