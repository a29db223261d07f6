#pragma once

#include <string>
#include <string_view>

namespace Platform::Engine {

// An object of the engine's scene as far as the client needs it here: a name
// and the parent it hangs under (null for a root).
class ISceneObject {
 public:
  virtual ~ISceneObject() = default;
  virtual std::string_view Name() const = 0;
  virtual ISceneObject* Parent() const = 0;
};

// A plain scene object of a run without an engine. The parent is not owned.
class SceneObject final : public ISceneObject {
 public:
  explicit SceneObject(std::string_view name, ISceneObject* parent = nullptr) : mName(name), mParent(parent) {}

  std::string_view Name() const override { return mName; }
  ISceneObject* Parent() const override { return mParent; }
  void SetName(std::string_view name) { mName.assign(name); }
  void SetParent(ISceneObject* parent) { mParent = parent; }

 private:
  std::string mName;
  ISceneObject* mParent;
};

}  // namespace Platform::Engine
