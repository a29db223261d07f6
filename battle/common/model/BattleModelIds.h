#pragma once

// The fixed 16-bit ids of the battle's polymorphic models: the one table
// that both ends of every battle connection, the replay files and the meta
// protocol's shared models agree on, kept whole as data. The layers that
// build a model register its row (id, type and constructor) at start-up;
// the start-up helpers then fill the process-wide model factory from the
// registered rows, in the table's order. A row nobody registered yet carries
// no model: reading its id yields nothing.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "core/TypeName.h"
#include "serializer/factory/ModelFactory.h"
#include "serializer/factory/TypedModelConstructorWithPool.h"

namespace Shared::Battle::Common {

struct BattleModelRow {
  uint16_t Id;
  // The model's class name; a nested class as "Outer.Inner".
  std::string_view Name;
};

class BattleModelIds {
 public:
  // The id of MoveToCommandData, the one row of the Ext registration.
  static constexpr uint16_t EXT_ROW_ID = 5;
  static constexpr size_t ROWS_COUNT = 106;

  using MakeConstructor = std::function<std::unique_ptr<Serializer::IModelConstructor>()>;

  struct Registration {
    uint16_t Id;
    std::string TypeName;
    std::type_index Type;
    bool Pooled;
    MakeConstructor Make;
  };

  // Every row, in registration order: the 105 rows of RegistrateProtoModels,
  // then row 5.
  static std::span<const BattleModelRow> Table();
  // The row of an id; null for a free id.
  static const BattleModelRow* Find(uint16_t id);

  // Registers the model of row `id`. Refused with an error line, and false:
  // an id the table has no row for ("Battle model id {0} is not in the
  // table"), a type whose name is not the row's ("Battle model id {0} is
  // {1}, not {2}"), an id registered with another type. The same type again
  // is accepted and changes nothing.
  static bool Register(uint16_t id, std::string_view typeName, std::type_index type, bool pooled, MakeConstructor make);

  // A row with a plain constructor (a new object per read).
  template <class T>
  static bool RegisterPlain(uint16_t id) {
    return Register(id, Shared::TypeName<T>(), typeid(T), false,
                    [] { return std::make_unique<Serializer::TypedModelConstructor<T>>(); });
  }
  // A row with a pooled constructor (the object from the reading thread's pool).
  template <class T>
  static bool RegisterPooled(uint16_t id) {
    return Register(id, Shared::TypeName<T>(), typeid(T), true,
                    [] { return std::make_unique<Serializer::TypedModelConstructorWithPool<T>>(); });
  }

  // What was registered, in registration order.
  static std::vector<Registration> Registered();
  // Forgets every registration (tests).
  static void ClearRegistrations();
};

// Appends the 105 rows of the table but row 5, in the table's order, to the
// model factory (those that are registered; battle/common registers its own
// first).
class RegistrateProtoModelsHelper {
 public:
  static void RegistrateProtoModels();
};

// Appends row 5 (MoveToCommandData) when it is registered.
class RegistrateProtoModelsHelperExt {
 public:
  static void RegistrateProtoModels();
};

// Empties the model factory: every id and type mapping is forgotten.
class ClearProtoModelsHelper {
 public:
  static void ClearProtoModels();
};

// The rows battle/common builds; idempotent.
void RegisterCommonBattleModels();
// The players' and bots' commands (7 to 19) and the visual objects (68 to
// 72) in their rows of the peer synchronizer's model table, so that peers
// replay them; idempotent.
void RegisterCommonSyncModels();

}  // namespace Shared::Battle::Common
