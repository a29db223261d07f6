/*
 * Exercises the JSON tree: building objects and arrays, looking up names, serializing, and giving
 * everything back on Free. A test gets its root from JsonObject::Construct, adds to it through
 * IJsonObject, reads elements or the serialized text, and ends with Free, which returns the nodes
 * to the calling thread's pools. CountingJson makes the tree's ownership of external values
 * visible by counting releases. The last tests look beneath the tree, at pool reuse and arena
 * storage, and at JsonObjectAsExternalJson, which wraps a tree as an external value.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "log/json/JsonObject.h"
#include "log/json/JsonPool.h"
#include "log/json/JsonUtils.h"

using namespace JsonFactory;

namespace {

// Counts Release calls.
class CountingJson final : public SimpleExternalJson {
 public:
  void WriteTo(TextWriter& output) override { output.Write(std::string_view("{\"k\": \"v\"}")); }
  void Release() override { ++mReleases; }
  int mReleases = 0;
};

std::string Json(const IJsonObject& o) {
  std::string text;
  JsonUtils::Serialize(o, text);
  return text;
}

// An argument type whose text comes from ToString: mId 42 gives Described#42.
struct Described {
  int mId;
  std::string ToString() const { return "Described#" + std::to_string(mId); }
};

}  // namespace

// A refused add must leave the object as it was: the first value stays, and the external value is
// not taken over, hence zero releases after Free. AddObject and AddArray signal refusal with null
// instead of false, so chaining on their result needs a new name without a quote.
TEST(JsonObjectTests, AddersRefuseDuplicateAndQuotedNames) {
  IJsonObject* o = JsonObject::Construct();
  CountingJson ext;
  EXPECT_TRUE(o->AddElement("a", "first"));
  EXPECT_FALSE(o->AddElement("a", "second"));
  EXPECT_FALSE(o->AddElement("a", 1.5));
  EXPECT_FALSE(o->AddElement("a", true));
  EXPECT_FALSE(o->AddElement("a", int64_t{3}));
  EXPECT_FALSE(o->AddElement("a", &ext));
  EXPECT_FALSE(o->AddElement("a", "f{0}", {}));
  EXPECT_EQ(o->AddObject("a"), nullptr);
  EXPECT_EQ(o->AddArray("a"), nullptr);

  const std::string_view quoted = "b\"c";
  EXPECT_FALSE(o->AddElement(quoted, "x"));
  EXPECT_FALSE(o->AddElement(quoted, 1.0));
  EXPECT_FALSE(o->AddElement(quoted, false));
  EXPECT_FALSE(o->AddElement(quoted, int64_t{1}));
  EXPECT_FALSE(o->AddElement(quoted, &ext));
  EXPECT_FALSE(o->AddElement(quoted, "f", {}));
  EXPECT_EQ(o->AddObject(quoted), nullptr);
  EXPECT_EQ(o->AddArray(quoted), nullptr);

  EXPECT_EQ(o->Count(), 1);
  EXPECT_EQ(o->Get("a").StringValue().value_or(""), "first");
  o->Free();
  EXPECT_EQ(ext.mReleases, 0);
}

TEST(JsonObjectTests, FindsEveryNameAmongMany) {
  IJsonObject* o = JsonObject::Construct();
  auto* object = static_cast<JsonObject*>(o);
  std::vector<std::string> names;
  // 7919 and 1000 share no factor, so the 300 numbers differ: i = 1 gives k919x, i = 3 gives 757x.
  // The names are unique but unsorted, while their positions follow insertion.
  for (int i = 0; i < 300; ++i) names.push_back((i % 3 ? "k" : "") + std::to_string(i * 7919 % 1000) + "x");
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(object->TryFind(names[i]), -1);
    EXPECT_TRUE(o->AddElement(names[i], static_cast<int64_t>(i)));
  }
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(object->TryFind(names[i]), static_cast<int32_t>(i)) << names[i];
    EXPECT_FALSE(o->AddElement(names[i], "again"));
  }
  // The empty name is an ordinary one: absent at first, then stored at 300, right after positions
  // 0 to 299.
  EXPECT_EQ(object->TryFind(""), -1);
  EXPECT_TRUE(o->AddElement("", "empty name"));
  EXPECT_EQ(object->TryFind(""), 300);
  o->Free();
}

TEST(JsonObjectTests, ElementKindsAndTryGet) {
  IJsonObject* o = JsonObject::Construct();
  o->AddElement("d", 2.5);
  o->AddElement("b", true);
  o->AddElement("l", -7);
  o->AddElement("s", "text");
  const JsonElement d = o->Get("d");
  EXPECT_EQ(d.Type(), ElementType::Number);
  double dv = 0;
  EXPECT_TRUE(d.TryGet(dv));
  EXPECT_EQ(dv, 2.5);
  int64_t lv = 9;
  // TryGet does not convert between kinds. A mismatch returns false and also clears the target,
  // here from 9 to 0 and below from "x" to empty, so a default kept in the target is lost.
  EXPECT_FALSE(d.TryGet(lv));
  EXPECT_EQ(lv, 0);
  std::string_view sv = "x";
  EXPECT_FALSE(d.TryGet(sv));
  EXPECT_TRUE(sv.empty());

  EXPECT_EQ(o->Get("b").Type(), ElementType::Bool);
  EXPECT_EQ(o->Get("l").Type(), ElementType::Long);
  EXPECT_EQ(o->Get("l").LongValue(), -7);
  EXPECT_TRUE(o->Get("s").TryGet(sv));
  EXPECT_EQ(sv, "text");
  EXPECT_EQ(o->Get("s").SubJson(), nullptr);
  EXPECT_EQ(o->Get("missing").Type(), ElementType::Unknown);
  EXPECT_EQ(Json(*o), "{\"d\": 2.5, \"b\": true, \"l\": -7, \"s\": \"text\"}");
  o->Free();
}

TEST(JsonObjectTests, UnknownElementWritesErrorAndFails) {
  IJsonObject* o = JsonObject::Construct();
  std::string out;
  StringWriter w(out);
  EXPECT_FALSE(JsonUtils::WriteTo(o->Get("nothing"), w, true));
  EXPECT_EQ(out, "<ERROR>");
  o->Free();
}

TEST(JsonObjectTests, TreeCopiesTextsAndArgumentsOfItsBuilder) {
  IJsonObject* o = JsonObject::Construct();
  std::string name = "key";
  std::string value = "value";
  std::string arg = "argument";
  Described described{42};
  {
    // These arguments and the format go out of scope, and the other locals are overwritten, before
    // serialization. The tree must therefore copy texts and render arguments while adding:
    // Described still shows 42 although mId is 7 by then.
    const Shared::LogArg args[] = {Shared::LogArg(arg), Shared::LogArg(described)};
    std::string format = "{0} and {1}";
    o->AddElement(name, value);
    o->AddElement("fmt", format, Shared::LogArgs(args));
    format.assign("XXXXXXXXXXXXXXXXXXXXXXXXXXXX");
  }
  name.assign("zzz");
  value.assign("overwritten");
  arg.assign("overwritten too");
  described.mId = 7;
  EXPECT_EQ(Json(*o), "{\"key\": \"value\", \"fmt\": \"argument and Described#42\"}");
  o->Free();
}

TEST(JsonObjectTests, NoTextElementIsWrittenAsEmptyText) {
  IJsonObject* o = JsonObject::Construct();
  o->AddElement("n", static_cast<const char*>(nullptr));
  o->AddElement("e", std::string());
  // StringValue keeps a null pointer distinct from an empty string, although both are written as
  // "".
  EXPECT_FALSE(o->Get("n").StringValue().has_value());
  EXPECT_TRUE(o->Get("e").StringValue().has_value());
  EXPECT_EQ(Json(*o), "{\"n\": \"\", \"e\": \"\"}");
  o->Free();
}

TEST(JsonObjectTests, FreeReturnsNestedNodesAndReleasesExternalsOnce) {
  // Warm the pools so the counts below are exact.
  IJsonObject* warm = JsonObject::Construct();
  // Leaves at least three objects and two arrays in this thread's pools, as many as the tree below
  // takes, so that tree needs no new nodes and the counts drop by exactly 3 and 2.
  warm->AddObject("o")->AddObject("o2");
  warm->AddArray("a")->AddArray();
  warm->Free();
  const size_t objects = Pool<JsonObject>::FreeCount();
  const size_t arrays = Pool<JsonArray>::FreeCount();

  CountingJson a, b;
  IJsonObject* root = JsonObject::Construct();
  IJsonObject* child = root->AddObject("child");
  child->AddElement("ext", &a);
  IJsonArray* list = root->AddArray("list");
  list->AddElement("t");
  IJsonObject* inArray = list->AddObject();
  inArray->AddElement("ext", &b);
  list->AddArray()->AddElement(int64_t{1});
  EXPECT_EQ(Pool<JsonObject>::FreeCount(), objects - 3);
  EXPECT_EQ(Pool<JsonArray>::FreeCount(), arrays - 2);
  EXPECT_EQ(Json(*root), "{\"child\": {\"ext\": {\"k\": \"v\"}}, \"list\": [\"t\", {\"ext\": {\"k\": \"v\"}}, [1]]}");

  root->Free();
  EXPECT_EQ(a.mReleases, 1);
  EXPECT_EQ(b.mReleases, 1);
  EXPECT_EQ(Pool<JsonObject>::FreeCount(), objects);
  EXPECT_EQ(Pool<JsonArray>::FreeCount(), arrays);
}

TEST(JsonObjectTests, ArgumentsOfAFormatAreNotReleased) {
  CountingJson ext;
  IJsonObject* o = JsonObject::Construct();
  const Shared::LogArg args[] = {Shared::LogArg(static_cast<IExternalJson*>(&ext))};
  JsonUtils::AddMultiElement(*o, "msg", "plain {0} and structured {@0}", Shared::LogArgs(args));
  o->Free();
  // Only the structured placeholder's element owns the value.
  EXPECT_EQ(ext.mReleases, 1);
}

TEST(JsonPoolTests, PooledNodesAreReusedWithoutGrowingTheirStorage) {
  IJsonObject* first = JsonObject::Construct();
  first->AddElement("name", std::string(600, 'x'));
  auto* concrete = static_cast<JsonObject*>(first);
  const size_t capacity = concrete->Arena().Capacity();
  first->Free();
  IJsonObject* second = JsonObject::Construct();
  // The pool hands back the node just freed, emptied but with its arena blocks kept, so a text of
  // equal length needs no new block.
  EXPECT_EQ(second, first);
  EXPECT_EQ(second->Count(), 0);
  second->AddElement("name", std::string(600, 'y'));
  EXPECT_EQ(static_cast<JsonObject*>(second)->Arena().Capacity(), capacity);
  EXPECT_EQ(second->Get("name").StringValue()->front(), 'y');
  second->Free();
}

TEST(JsonPoolTests, ObjectFreedOnAnotherThreadJoinsThatThreadsPool) {
  IJsonObject* o = JsonObject::Construct();
  o->AddElement("a", "b");
  size_t otherCountAfter = 0;
  std::thread t([&] {
    // Counted inside the thread because FreeCount covers the calling thread's pool.
    const size_t before = Pool<JsonObject>::FreeCount();
    o->Free();
    otherCountAfter = Pool<JsonObject>::FreeCount() - before;
  });
  t.join();
  EXPECT_EQ(otherCountAfter, 1u);  // and the thread's end deletes it (LSan checks)
}

TEST(JsonObjectAsExternalJsonTests, ReinitAndRelease) {
  JsonObjectAsExternalJson value;
  ASSERT_NE(value.Root(), nullptr);
  EXPECT_FALSE(value.Reinit());
  value.Root()->AddElement("code", 3);
  value.Root()->AddElement("text", "a \"b\" c\\d");
  std::string json;
  StringWriter w(json);
  value.WriteTo(w);
  // As JSON, inner double quotes become apostrophes and the backslash is doubled. As text, each of
  // those two backslashes becomes a slash, giving c//d, and the remaining double quotes become
  // apostrophes too.
  EXPECT_EQ(json, "{\"code\": 3, \"text\": \"a 'b' c\\\\d\"}");
  std::string asText;
  StringWriter t(asText);
  value.WriteToAsText(t);
  EXPECT_EQ(asText, "{'code': 3, 'text': 'a 'b' c//d'}");
  value.Release();
  EXPECT_EQ(value.Root(), nullptr);
  value.Release();  // a second release is harmless
  // Reinit makes a new root only after Release has removed the old one; with a root present it
  // returned false above.
  EXPECT_TRUE(value.Reinit());
  EXPECT_EQ(value.Root()->Count(), 0);
}

TEST(JsonArenaTests, LargeAndAlignedAllocations) {
  JsonArena arena;
  const std::string big(10000, 'q');
  const std::string_view copy = arena.Copy(big);
  EXPECT_EQ(copy, big);
  for (int i = 0; i < 100; ++i) {
    void* p = arena.Allocate(24, 8);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 8, 0u);
  }
  EXPECT_EQ(copy, big);  // blocks never move
  const size_t capacity = arena.Capacity();
  // Reset keeps the blocks, so repeating the same requests fits the same capacity.
  arena.Reset();
  arena.Copy(big);
  for (int i = 0; i < 100; ++i) arena.Allocate(24, 8);
  EXPECT_EQ(arena.Capacity(), capacity);
  // A view without data stays without data, while an empty view with a pointer gets a non-null
  // one, so copying preserves the difference between no text and empty text.
  EXPECT_FALSE(arena.Copy(std::string_view()).data());
  EXPECT_TRUE(arena.Copy(std::string_view("", 0)).data());
}
