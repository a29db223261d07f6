/*
 * Independent helpers for platform mapping, array serialization, poses and scene paths.
 * AddArrayVector2 handles both directions, with the serializer's mode choosing between writing and
 * reading. TransformLike hides whether a pose comes from a live source or from fixed values. The
 * path helpers walk up the parents to build a slash-separated path, and SetParentWithPath walks
 * such a path down again.
 */
#include "client/app/loop/ClientHelpers.h"

#include "log/Log.h"
#include "serializer/binary/IBinarySerializer.h"

namespace Client {

Shared::Meta::PlatformType PlatformConversions::GetPlatformFromRuntimePlatform(
    ::Platform::Device::RuntimePlatform platform) {
  switch (platform) {
    case ::Platform::Device::RuntimePlatform::IPhonePlayer: return Shared::Meta::PlatformType::Ios;
    case ::Platform::Device::RuntimePlatform::Android: return Shared::Meta::PlatformType::Android;
    default: return Shared::Meta::PlatformType::Unknown;
  }
}

// The layout is a count followed by x and y for each vector. A missing array is written as count
// 0, just like an empty one, so both read back as no value.
void SerializerExtensions::AddArrayVector2(Serializer::IBinarySerializer& serializer,
                                           std::optional<std::vector<::Platform::Engine::Vector2>>& value) {
  if (!serializer.isReader()) {
    int32_t count = value ? static_cast<int32_t>(value->size()) : 0;
    serializer.Add(count);
    if (!value) return;
    for (auto& v : *value) {
      serializer.Add(v.x);
      serializer.Add(v.y);
    }
    return;
  }
  int32_t count = 0;
  serializer.Add(count);
  value.reset();
  if (count < 1) return;
  // Checked before the vector is allocated, so a corrupt count cannot request a huge block. The
  // elements are then left unread and value stays empty.
  if (count > MAX_VECTOR2_ARRAY) {
    Shared::Log::e("AddArrayVector2: {0} vectors is more than an array may hold", count);
    return;
  }
  std::vector<::Platform::Engine::Vector2> read(static_cast<size_t>(count));
  for (auto& v : read) {
    serializer.Add(v.x);
    serializer.Add(v.y);
  }
  value = std::move(read);
}

}  // namespace Client

namespace Utils {

using ::Platform::Engine::Quaternion;
using ::Platform::Engine::Vector3;

// Only the address is kept, so the source must outlive the result; its pose is fetched anew on
// each call, which lets the result follow a moving object.
TransformLike TransformLike::FromTransform(const IPoseSource& transform) {
  TransformLike t;
  t.mType = SourceType::Transform;
  t.mTransform = &transform;
  return t;
}

TransformLike TransformLike::FromUnitView(const IPoseSource& unitView) {
  TransformLike t;
  t.mType = SourceType::TransformProvider;
  t.mTransformProvider = &unitView;
  return t;
}

TransformLike::TransformLike(Vector3 position, Quaternion rotation)
    : mType(SourceType::FixedTransform), mPosition(position), mRotation(rotation) {}

Vector3 TransformLike::Position() const {
  Vector3 base;
  switch (mType) {
    case SourceType::Transform:
      if (mTransform != nullptr) base = mTransform->Position();
      break;
    case SourceType::TransformProvider:
      if (mTransformProvider != nullptr) base = mTransformProvider->Position();
      break;
    case SourceType::FixedTransform: base = mPosition; break;
    default: Shared::Log::e("Invalid TransformLikeType {0}", static_cast<int32_t>(mType)); break;
  }
  // The offset is added along the world axes and is not turned by Rotation: (3, 1, 0) with offset
  // (0, 2, 0) gives (3, 3, 0).
  return Vector3(base.x + mOffset.x, base.y + mOffset.y, base.z + mOffset.z);
}

Quaternion TransformLike::Rotation() const {
  switch (mType) {
    case SourceType::Transform: return mTransform != nullptr ? mTransform->Rotation() : Quaternion::identity();
    case SourceType::TransformProvider:
      return mTransformProvider != nullptr ? mTransformProvider->Rotation() : Quaternion::identity();
    case SourceType::FixedTransform: return mRotation;
  }
  Shared::Log::e("Invalid TransformLikeType {0}", static_cast<int32_t>(mType));
  return Quaternion::identity();
}

}  // namespace Utils

namespace Client::MapEditor {

std::string MapEditorUtils::GetPath(const ::Platform::Engine::ISceneObject& target) {
  std::string path;
  // Stops at the object without a parent, so the root's name is left out: B under A under Root
  // gives "/A/B", and the root itself gives an empty path.
  for (const ::Platform::Engine::ISceneObject* at = &target; at->Parent() != nullptr; at = at->Parent()) {
    path.insert(0, "/" + std::string(at->Name()));
  }
  return path;
}

bool MapEditorUtils::GetPathFromParent(const ::Platform::Engine::ISceneObject* parent,
                                       const ::Platform::Engine::ISceneObject& target, std::string& path) {
  path.clear();
  // Starts above target, so neither end is named: from A to C in A/B/C the path is "B/", and for a
  // direct child it is empty. When parent is null or no ancestor, the result is false and path
  // holds the names up to the root.
  for (const ::Platform::Engine::ISceneObject* at = target.Parent(); at != nullptr; at = at->Parent()) {
    if (at == parent) return true;
    path.insert(0, std::string(at->Name()) + "/");
  }
  return false;
}

void MapEditorUtils::SetParentWithPath(ISceneTree& tree, ::Platform::Engine::ISceneObject* parent,
                                       std::string_view childPath, ::Platform::Engine::ISceneObject* target) {
  ::Platform::Engine::ISceneObject* current = parent;
  size_t start = 0;
  while (start <= childPath.size()) {
    const size_t slash = childPath.find('/', start);
    const std::string_view name =
        childPath.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    // Empty parts are skipped, so the trailing slash of "B/" adds no nameless node and an empty
    // path puts target directly under parent.
    if (!name.empty()) {
      ::Platform::Engine::ISceneObject* child = tree.FindChild(current, name);
      current = child != nullptr ? child : tree.CreateChild(current, name);
    }
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  // Done last, once each missing node on the way has been created.
  tree.SetParent(target, current);
}

}  // namespace Client::MapEditor
