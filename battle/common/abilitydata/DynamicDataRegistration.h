#pragma once

// Registration of the dynamic data parameters of algorithm classes: the
// algorithm engine binds each parameter's value source, the data editor
// collects a description of it instead.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>

#include "core/TypeName.h"
#include "serializer/extensions/Guid.h"

namespace Shared::Battle::Common {

class IDynamicData {
 public:
  virtual ~IDynamicData() = default;
  virtual IDynamicData* Clone() = 0;
  virtual void AddRef() = 0;
  virtual void Release() = 0;
};

// One parameter as the editor sees it.
class DynamicDataInfo final : public IDynamicData {
 public:
  DynamicDataInfo(std::string type, Serializer::Guid guid, std::string name, int32_t restrictions)
      : Type(std::move(type)), Guid(guid), Name(std::move(name)), Restrictions(restrictions) {}

  // The printed name of the parameter's value type.
  std::string Type;
  Serializer::Guid Guid;
  std::string Name;
  // Bit n: the parameter may be used in use case n.
  int32_t Restrictions = 0;

  // "Type {0} Name {1} Guid {2} Restriction {3}"
  std::string ToString() const;

  // A description is shared as it is and lives with its collector.
  IDynamicData* Clone() override { return this; }
  void AddRef() override {}
  void Release() override {}
};

class IDDataRegistrator {
 public:
  virtual ~IDDataRegistrator() = default;
  // True when registrations describe parameters for the editor.
  virtual bool IsEditor() const = 0;
  // A dynamic data object of type `type` (the engine's binding); the
  // registrator does not own it.
  virtual void AppendData(const std::type_info& type, void* dData) = 0;
  // A parameter's description (the editor's), owned by the registrator.
  virtual void AppendInfo(std::unique_ptr<DynamicDataInfo> info) = 0;
  // The use-case mask of a parameter a base class registered.
  virtual void SetDDataRestriction(const std::string& guid, int32_t restrictions) = 0;

  template <class TDData>
  void Append(TDData* dData) {
    AppendData(typeid(TDData), dData);
  }
};

class DynamicDataHelper {
 public:
  // The engine binds `implementor`; the editor gets a DynamicDataInfo of
  // TDData instead. A `guid` that is no GUID raises Shared::FormatException
  // (editor only).
  template <class TDData>
  static void RegisterDData(IDDataRegistrator& registrator, TDData* implementor, std::string_view guid,
                            std::string_view paramName, int32_t useCaseRestrictions) {
    if (!registrator.IsEditor()) {
      registrator.Append<TDData>(implementor);
      return;
    }
    registrator.AppendInfo(std::make_unique<DynamicDataInfo>(Shared::TypeName<TDData>(), ParseGuid(guid),
                                                             std::string(paramName), useCaseRestrictions));
  }
  // Forwarded to the editor; nothing for the engine.
  static void SetDDataRestriction(IDDataRegistrator& registrator, const std::string& guid, int32_t restrictions) {
    if (registrator.IsEditor()) registrator.SetDDataRestriction(guid, restrictions);
  }

 private:
  static Serializer::Guid ParseGuid(std::string_view guid);
};

}  // namespace Shared::Battle::Common
