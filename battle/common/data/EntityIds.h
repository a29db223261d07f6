#pragma once

// The tag types of the entity model's ids, declared once so that records can
// hold ids without the interfaces they name.

#include "core/ids/ID.h"

namespace Shared::Battle {

class IEntity;
class IUnit;
class IDispatch;
class IWorldView;
class IWorld;

}  // namespace Shared::Battle

namespace Shared::Battle::Common {

class IChangeableComponent;
class IVisualObject;

using EntityId = ID<Battle::IEntity>;
using ComponentId = ID<IChangeableComponent>;
using VisualObjectId = ID<IVisualObject>;

}  // namespace Shared::Battle::Common
