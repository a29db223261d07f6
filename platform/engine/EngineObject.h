#pragma once

// The objects the engine holds in memory. Every EngineObject is listed in the
// object registry from its construction to its destruction, so that
// developer tools can walk everything alive.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace Platform::Engine {

// Types of the editor live in this namespace; tools that list the game's
// objects leave them out.
inline constexpr std::string_view EditorNamespace = "Platform::Editor::";

class EngineObject {
 public:
  explicit EngineObject(std::string_view name = {});
  EngineObject(const EngineObject&) = delete;
  EngineObject& operator=(const EngineObject&) = delete;
  virtual ~EngineObject();

  const std::string& Name() const { return mName; }
  void SetName(std::string_view name) { mName.assign(name); }

 private:
  std::string mName;
};

// Every engine object alive. Any thread may use it; the visitor runs under
// the registry's lock and must neither create nor destroy engine objects.
class ObjectRegistry {
 public:
  static void ForEachObject(const std::function<void(const EngineObject&)>& visitor);
  static size_t Count();

 private:
  friend class EngineObject;
  static void Add(EngineObject* object);
  static void Remove(EngineObject* object);
};

}  // namespace Platform::Engine
