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
  static void Inc(std::string_view, const F&) {}
  template <class F>
  static void Dec(std::string_view, const F&) {}
  static void Nullify(std::string_view) {}
  static std::string DumpStatistics() { return std::string(); }
};

// Counting of instances per class: switched off.
class InstanceCounter {
 public:
  static void Probe(const void*) {}
  static void FreezeStatistics() {}
  static std::string DumpStatistics() { return std::string(); }
  static std::string DumpFreezedStatistics() { return std::string(); }
};

// Tracing of resources held by static fields: switched off.
class StaticResourceTracer {
 public:
  static std::string Trace(const std::type_info&, bool) { return std::string(); }
};

// Memory figures of the platform's external heaps, which this platform does
// not report: all 0.
class MemoryInfo {
 public:
  static float UsedManaged(bool) { return fManagedMemory; }
  static float UsedExt() { return fExtUsed; }
  static float FreeExt() { return fExtFree; }
  static void ProcessExternalMemoryInfo(std::string_view) {}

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
