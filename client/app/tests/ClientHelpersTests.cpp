// The client's small helpers: the vector array's bytes both ways (and a
// count beyond the bound refused), the pose source's kinds and offset, the
// platform conversion and the editor path helpers over a scene tree.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "client/app/loop/ClientHelpers.h"
#include "serializer/binary/DataReader.h"
#include "serializer/binary/DataWriter.h"
#include "serializer/binary/IDataStructFactory.h"
#include "testing/LogCapture.h"

namespace {

using Platform::Engine::ISceneObject;
using Platform::Engine::SceneObject;
using Platform::Engine::Vector2;
using Platform::Engine::Vector3;

// Puts each word out low byte first by shifting, so the expected bytes come out the same whatever
// the byte order of the machine that runs the test: 2 becomes 02 00 00 00.
std::vector<uint8_t> Le32(std::initializer_list<uint32_t> words) {
  std::vector<uint8_t> out;
  for (uint32_t w : words) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(w >> (8 * i)));
  }
  return out;
}

// Copies the bits with memcpy, since reading a float through an integer pointer would be undefined
// behaviour. 1.5f gives 0x3FC00000, which Le32 then splits into bytes.
uint32_t FloatBits(float f) {
  uint32_t u = 0;
  std::memcpy(&u, &f, 4);
  return u;
}

TEST(ClientHelpersTests, VectorArrayIsACountAndFloatPairs) {
  std::optional<std::vector<Vector2>> two = std::vector<Vector2>{{1.5f, -2}, {0, 3}};
  Serializer::DataWriter writer(Serializer::TrivialFactory::Instance());
  Client::SerializerExtensions::AddArrayVector2(writer, two);
  const auto bytes = writer.ToArray();
  // One count word and two floats for each vector, with nothing between or after them: 4 + 2 * 8 =
  // 20 bytes.
  EXPECT_EQ(bytes, Le32({2, FloatBits(1.5f), FloatBits(-2), FloatBits(0), FloatBits(3)}));

  auto read = [](const std::vector<uint8_t>& in) {
    Serializer::DataReader reader(Serializer::TrivialFactory::Instance(), nullptr);
    reader.Reader.Reset(in, 0, -1);
    // The output starts with a vector in it, so an empty result below proves that the read cleared
    // it and did not merely leave it alone.
    std::optional<std::vector<Vector2>> out = std::vector<Vector2>{{9, 9}};
    Client::SerializerExtensions::AddArrayVector2(reader, out);
    return out;
  };
  const auto back = read(bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, *two);
  // A count of zero reads back as no array at all, not as an array of length zero; the all-ones
  // count gives the same result.
  EXPECT_FALSE(read(Le32({0})));
  EXPECT_FALSE(read(Le32({0xFFFFFFFFu})));
  Testing::LogCapture log;
  // The largest positive 32-bit count, with no data behind it. It has to be refused from the count
  // alone, and that refusal leaves exactly one log line.
  EXPECT_FALSE(read(Le32({0x7FFFFFFFu})));
  EXPECT_EQ(log.Count(), 1u);
}

struct Pose final : Utils::IPoseSource {
  Vector3 P;
  Platform::Engine::Quaternion R;
  Vector3 Position() const override { return P; }
  Platform::Engine::Quaternion Rotation() const override { return R; }
};

TEST(ClientHelpersTests, TransformLikeAddsTheOffsetToEveryKind) {
  Utils::TransformLike fixed(Vector3(1, 2, 3), Platform::Engine::Quaternion::identity());
  fixed.SetOffset(Vector3(0, 1, 0));
  // The offset is added per component: (1, 2, 3) + (0, 1, 0) = (1, 3, 3).
  EXPECT_EQ(fixed.Position(), Vector3(1, 3, 3));
  EXPECT_TRUE(fixed.IsFixedTransform());
  Pose engine;
  engine.P = Vector3(5, 0, 0);
  engine.R = Platform::Engine::Quaternion(0, 1, 0, 0);
  auto fromTransform = Utils::TransformLike::FromTransform(engine);
  fromTransform.SetOffset(Vector3(0, 0, 1));
  EXPECT_EQ(fromTransform.Position(), Vector3(5, 0, 1));
  // The offset moves the position only; the source's rotation comes through as it is.
  EXPECT_EQ(fromTransform.Rotation().y, 1);
  EXPECT_FALSE(fromTransform.IsFixedTransform());
  const auto fromView = Utils::TransformLike::FromUnitView(engine);
  // No offset was set on this one, so the source's position is returned unchanged.
  EXPECT_EQ(fromView.Position(), Vector3(5, 0, 0));
  // The copy takes the offset (0, 1, 0) along. With a source kind that has no case, the position
  // falls back to zero plus that offset and the rotation to one with w = 1.
  Utils::TransformLike broken = fixed;
  broken.mType = static_cast<Utils::TransformLike::SourceType>(7);
  Testing::LogCapture log;
  EXPECT_EQ(broken.Position(), Vector3(0, 1, 0));
  EXPECT_EQ(broken.Rotation().w, 1);
  // Each getter reports the bad kind on its own, so one Position and one Rotation call make two
  // lines.
  EXPECT_EQ(log.Texts(), (std::vector<std::string>{"Invalid TransformLikeType 7", "Invalid TransformLikeType 7"}));
}

TEST(ClientHelpersTests, PlatformsMapToTheSharedPlatformType) {
  using R = Platform::Device::RuntimePlatform;
  using P = Shared::Meta::PlatformType;
  EXPECT_EQ(Client::PlatformConversions::GetPlatformFromRuntimePlatform(R::IPhonePlayer), P::Ios);
  EXPECT_EQ(Client::PlatformConversions::GetPlatformFromRuntimePlatform(R::Android), P::Android);
  // A platform without a shared counterpart becomes Unknown and does not fail.
  EXPECT_EQ(Client::PlatformConversions::GetPlatformFromRuntimePlatform(R::LinuxPlayer), P::Unknown);
}

// Keeps the objects in one flat list; the hierarchy exists only in each object's parent link.
// Holding them by unique_ptr keeps the raw pointers given out valid when the vector grows.
class Tree final : public Client::MapEditor::ISceneTree {
 public:
  ISceneObject* FindChild(ISceneObject* parent, std::string_view name) override {
    for (auto& o : objects) {
      // Matches direct children only. Objects a test puts on the stack, such as the root, are not
      // in the list and so cannot be found here.
      if (o->Parent() == parent && o->Name() == name) return o.get();
    }
    return nullptr;
  }
  ISceneObject* CreateChild(ISceneObject* parent, std::string_view name) override {
    objects.push_back(std::make_unique<SceneObject>(name, parent));
    return objects.back().get();
  }
  void SetParent(ISceneObject* target, ISceneObject* parent) override {
    // The cast holds because the scene objects used with this tree are all SceneObject.
    static_cast<SceneObject*>(target)->SetParent(parent);
  }
  std::vector<std::unique_ptr<SceneObject>> objects;
};

TEST(ClientHelpersTests, EditorPathsWalkTheTree) {
  Tree tree;
  SceneObject root("Root");
  ISceneObject* level = tree.CreateChild(&root, "Level");
  SceneObject unit("Unit");
  Client::MapEditor::MapEditorUtils::SetParentWithPath(tree, level, "Spawns/Wave1", &unit);
  // The topmost object is left out of the path, which is why the root by itself gives an empty
  // one.
  EXPECT_EQ(Client::MapEditor::MapEditorUtils::GetPath(unit), "/Level/Spawns/Wave1/Unit");
  EXPECT_EQ(Client::MapEditor::MapEditorUtils::GetPath(root), "");
  // The path exists now: nothing more is made.
  SceneObject second("Second");
  Client::MapEditor::MapEditorUtils::SetParentWithPath(tree, level, "Spawns/Wave1", &second);
  // Level, Spawns and Wave1: the second call found both path parts and reused them.
  EXPECT_EQ(tree.objects.size(), 3u);
  std::string path;
  EXPECT_TRUE(Client::MapEditor::MapEditorUtils::GetPathFromParent(level, unit, path));
  // Both ends are left out, and the slash after the last part stays.
  EXPECT_EQ(path, "Spawns/Wave1/");
  SceneObject stranger("Stranger");
  // An object that is not among the unit's ancestors gives false.
  EXPECT_FALSE(Client::MapEditor::MapEditorUtils::GetPathFromParent(&stranger, unit, path));
}

}  // namespace
