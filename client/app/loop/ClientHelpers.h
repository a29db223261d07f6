#pragma once

// Small pieces of the client's own code: the build flags, the platform
// conversion, the serializer form of an array of 2D engine vectors, a pose
// source that is an engine transform, a unit view or a fixed pose, and the
// level editor's path helpers over scene objects.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "meta/models/PlayerModels.h"
#include "platform/device/Application.h"
#include "platform/engine/EngineMath.h"
#include "platform/engine/SceneObject.h"

namespace Serializer {
class IBinarySerializer;
}

namespace Client {

struct Config {
  struct Client {
    static constexpr bool Debug = false;
    static constexpr bool Release = !Debug;
  };
  struct Platform {
    static constexpr bool Editor = false;
    static constexpr bool Android = true;
    static constexpr bool Android_Device = Android && !Editor;
    static constexpr bool iOS = false;
    static constexpr bool iOS_Device = iOS && !Editor;
  };
  struct Server {
    static constexpr bool Production = false;
    static constexpr bool Development = false;
  };
};

struct PlatformConversions {
  static Shared::Meta::PlatformType GetPlatformFromRuntimePlatform(::Platform::Device::RuntimePlatform platform);
};

struct SerializerExtensions {
  // The most vectors an array may hold when read; a longer count is refused.
  static constexpr int32_t MAX_VECTOR2_ARRAY = 65536;
  // Writing: an int32 count, then x and y of each as floats (none writes 0).
  // Reading: the count, then the pairs; a count below 1 or above the bound
  // reads as no array.
  static void AddArrayVector2(Serializer::IBinarySerializer& serializer,
                              std::optional<std::vector<::Platform::Engine::Vector2>>& value);
};

}  // namespace Client

namespace Utils {

// A pose the engine or the battle view gives.
class IPoseSource {
 public:
  virtual ~IPoseSource() = default;
  virtual ::Platform::Engine::Vector3 Position() const = 0;
  virtual ::Platform::Engine::Quaternion Rotation() const = 0;
};

struct TransformLike {
  enum class SourceType : int32_t { Transform = 0, TransformProvider = 1, FixedTransform = 2 };

  SourceType mType = SourceType::FixedTransform;
  // An engine transform's world pose.
  const IPoseSource* mTransform = nullptr;
  // A unit view's local pose.
  const IPoseSource* mTransformProvider = nullptr;
  ::Platform::Engine::Vector3 mPosition;
  ::Platform::Engine::Quaternion mRotation;
  ::Platform::Engine::Vector3 mOffset;

  static TransformLike FromTransform(const IPoseSource& transform);
  static TransformLike FromUnitView(const IPoseSource& unitView);
  TransformLike(::Platform::Engine::Vector3 position, ::Platform::Engine::Quaternion rotation);
  TransformLike() = default;

  void SetOffset(::Platform::Engine::Vector3 offset) { mOffset = offset; }
  bool IsFixedTransform() const { return mType == SourceType::FixedTransform; }
  // The source's position plus the offset; an unknown type logs "Invalid
  // TransformLikeType {0}" and gives the offset alone.
  ::Platform::Engine::Vector3 Position() const;
  // An unknown type logs the same and gives the identity.
  ::Platform::Engine::Quaternion Rotation() const;
};

}  // namespace Utils

namespace Client::MapEditor {

// A scene tree the editor helpers walk and extend.
class ISceneTree {
 public:
  virtual ~ISceneTree() = default;
  virtual ::Platform::Engine::ISceneObject* FindChild(::Platform::Engine::ISceneObject* parent, std::string_view name) = 0;
  // A new empty object at the origin under `parent`.
  virtual ::Platform::Engine::ISceneObject* CreateChild(::Platform::Engine::ISceneObject* parent, std::string_view name) = 0;
  // Moves `target` under `parent`, keeping its local placement.
  virtual void SetParent(::Platform::Engine::ISceneObject* target, ::Platform::Engine::ISceneObject* parent) = 0;
};

struct MapEditorUtils {
  // "/name" of the target and each ancestor below the root, outermost
  // first; a target without a parent gives "".
  static std::string GetPath(const ::Platform::Engine::ISceneObject& target);
  // True when `parent` is met walking up from the target's parent, with
  // `path` the names passed ("name/" each, nearest last).
  static bool GetPathFromParent(const ::Platform::Engine::ISceneObject* parent,
                                const ::Platform::Engine::ISceneObject& target, std::string& path);
  // Finds or makes each "/"-separated name below `parent`, then puts
  // `target` under the last one.
  static void SetParentWithPath(ISceneTree& tree, ::Platform::Engine::ISceneObject* parent, std::string_view childPath,
                                ::Platform::Engine::ISceneObject* target);
};

}  // namespace Client::MapEditor
