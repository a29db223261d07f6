#pragma once

// Small developer instruments. Several exist only as their interface and do
// nothing, so that instrumented code compiles and runs at no cost.

#include <string>
#include <string_view>
#include <typeinfo>

#include "core/diag/Diagnostics.h"

namespace DBG {

class Reflection {
 public:
  // The calling operation's class, "." and its name. Called plainly it knows
  // the operation's name only; DBG_CURRENT_METHOD_NAME() gives the class too.
  static std::string CurrentMethodName(CallerName caller = CallerName(__builtin_FUNCTION()));
};

// Counting of event subscriptions: switched off.
class EventCounter {
 public:
  template <class F>
  static void Inc([[maybe_unused]] std::string_view sEventName, [[maybe_unused]] const F& callback) {}
  template <class F>
  static void Dec([[maybe_unused]] std::string_view sEventName, [[maybe_unused]] const F& callback) {}
  static void Nullify([[maybe_unused]] std::string_view sEventName) {}
  static std::string DumpStatistics() { return std::string(); }
};

// Counting of instances per class: switched off.
class InstanceCounter {
 public:
  static void Probe([[maybe_unused]] const void* obj) {}
  static void FreezeStatistics() {}
  static std::string DumpStatistics() { return std::string(); }
  static std::string DumpFreezedStatistics() { return std::string(); }
};

// Tracing of resources held by static fields: switched off.
class StaticResourceTracer {
 public:
  static std::string Trace([[maybe_unused]] const std::type_info& findType, [[maybe_unused]] bool bOnlyTopLevel) {
    return std::string();
  }
};

// Memory figures of the platform's external heaps, which this platform does
// not report: all 0.
class MemoryInfo {
 public:
  static float UsedManaged([[maybe_unused]] bool forceFullCollection) { return fManagedMemory; }
  static float UsedExt() { return fExtUsed; }
  static float FreeExt() { return fExtFree; }
  static void ProcessExternalMemoryInfo([[maybe_unused]] std::string_view sMemoryInfo) {}

  static inline float fManagedMemory = 0;
  static inline float fExtUsed = 0;
  static inline float fExtFree = 0;
};

// Whether the game runs in the editor's play mode: never here.
class PlayModeNotifier {
 public:
  static void Init() {}
  static bool IsPlaying() { return inPlayMode; }

  static inline bool inPlayMode = false;
};

// Base of the engine components of the debug tools; adds nothing.
class ComponentBase {
 public:
  virtual ~ComponentBase() = default;
};

}  // namespace DBG

#define DBG_CURRENT_METHOD_NAME() ::DBG::Reflection::CurrentMethodName(::DBG::CallerName(__PRETTY_FUNCTION__))
