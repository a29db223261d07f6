/*
 * Turns scene templates into bytes, reads them back with checks, and builds live nodes from them.
 * TemplateWriter and TemplateReader walk the same fields in the same order, parent before
 * children, so a change to one needs the same change in the other and a new VERSION. Read parses
 * into local containers and hands them to the library only once the whole input has passed; Find
 * then gives a template, whose Instantiate makes a separate node tree and registers its renderers.
 */
#include "platform/scene/SceneTemplate.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "platform/scene/RecordBytes.h"

namespace Platform::Scene {

namespace {

constexpr uint8_t TEMPLATE_MAGIC[4] = {'V', 'T', 'P', 'L'};

class TemplateWriter : public RecordWriter {
 public:
  // Reader and writer take the same text limit, so the two agree on how long a text may be.
  TemplateWriter() : RecordWriter(SceneTemplateLibrary::MAX_TEXT) {}
  void Rgba(Color c) {
    U8(c.r);
    U8(c.g);
    U8(c.b);
    U8(c.a);
  }
  void V3(Vector3 v) {
    F32(v.x);
    F32(v.y);
    F32(v.z);
  }
  // Each loop runs to the number Count16 returned, not to the vector's size, so that the entries
  // written match the count before them.
  void Node(const TemplateNode& n) {
    Text(n.name);
    U8(n.active ? 1 : 0);
    V3(n.position);
    V3(n.euler);
    V3(n.scale);
    const size_t renderers = Count16(n.renderers);
    for (size_t i = 0; i < renderers; ++i) {
      const TemplateRenderer& r = n.renderers[i];
      U8(static_cast<uint8_t>(r.kind));
      Text(r.asset);
      Rgba(r.color);
      // The sign survives the round trip: -1 is written as 0xFFFFFFFF and cast back to -1 by the
      // reader.
      U32(static_cast<uint32_t>(r.sortingOrder));
      const size_t colors = Count16(r.materialColors);
      for (size_t k = 0; k < colors; ++k) {
        Text(r.materialColors[k].first);
        Rgba(r.materialColors[k].second);
      }
    }
    const size_t components = Count16(n.components);
    for (size_t i = 0; i < components; ++i) {
      const TemplateComponent& c = n.components[i];
      Text(c.type);
      const size_t properties = Count16(c.properties);
      for (size_t k = 0; k < properties; ++k) {
        Text(c.properties[k].first);
        Text(c.properties[k].second);
      }
    }
    const size_t children = Count16(n.children);
    for (size_t i = 0; i < children; ++i) Node(n.children[i]);
  }
};

class TemplateReader : public RecordReader {
 public:
  TemplateReader(const uint8_t* data, size_t size)
      : RecordReader(data, size, SceneTemplateLibrary::MAX_TEXT, "the file ends inside a template") {}

  Color Rgba() {
    Color c;
    c.r = U8();
    c.g = U8();
    c.b = U8();
    c.a = U8();
    return c;
  }
  Vector3 V3() {
    const float x = F32();
    const float y = F32();
    const float z = F32();
    return Vector3(x, y, z);
  }
  // The root comes in at depth 0. The depth limit bounds the recursion, and with it the stack that
  // a deeply nested input can use.
  void Node(TemplateNode& n, int32_t depth) {
    if (depth > SceneTemplateLibrary::MAX_DEPTH) {
      Fail("nodes nested deeper than " + std::to_string(SceneTemplateLibrary::MAX_DEPTH), at());
      return;
    }
    if (++mNodes > SceneTemplateLibrary::MAX_NODES) {
      Fail("more than " + std::to_string(SceneTemplateLibrary::MAX_NODES) + " nodes", at());
      return;
    }
    n.name = Text();
    const size_t flagsAt = at();
    const uint8_t flags = U8();
    // Only bit 0 has a meaning; other bits are refused instead of being dropped silently. After an
    // earlier failure the byte says nothing, so it isn't judged.
    if (!failed() && (flags & ~1u) != 0) Fail("unknown node flags", flagsAt);
    n.active = (flags & 1u) != 0;
    n.position = V3();
    n.euler = V3();
    n.scale = V3();
    const size_t renderers = Count16(11);
    n.renderers.resize(renderers);
    for (TemplateRenderer& r : n.renderers) {
      const size_t kindAt = at();
      const uint8_t kind = U8();
      // Skeleton lies above Trail and is refused: it needs pointers that only the skeleton's owner
      // can set.
      if (!failed() && kind > static_cast<uint8_t>(SceneRenderer::Kind::Trail)) Fail("an unknown renderer kind", kindAt);
      r.kind = static_cast<SceneRenderer::Kind>(kind);
      r.asset = Text();
      r.color = Rgba();
      r.sortingOrder = static_cast<int32_t>(U32());
      const size_t colors = Count16(6);
      r.materialColors.resize(colors);
      for (auto& [name, color] : r.materialColors) {
        name = Text();
        color = Rgba();
      }
      // Leaving at the first failure spares the remaining entries, which were already made by the
      // resize.
      if (failed()) return;
    }
    const size_t components = Count16(4);
    n.components.resize(components);
    for (TemplateComponent& c : n.components) {
      c.type = Text();
      const size_t properties = Count16(4);
      c.properties.resize(properties);
      for (auto& [key, value] : c.properties) {
        key = Text();
        value = Text();
      }
      if (failed()) return;
    }
    const size_t children = Count16(44);
    // Sized before the recursion, so the references to the children stay valid while their own
    // subtrees are filled.
    n.children.resize(children);
    for (TemplateNode& child : n.children) {
      Node(child, depth + 1);
      if (failed()) return;
    }
  }

 private:
  // Runs on across all templates of one reader, so MAX_NODES limits the whole file and not a
  // single template.
  size_t mNodes = 0;
};

// Expects a node that already has its name. Transform and renderers are copied over, while
// components stay in the template for callers to look up. A node's renderers are added before its
// children's, which gives them the earlier places in the renderer list.
void InstantiateNode(const TemplateNode& t, SceneNode& node, SceneRenderers& renderers) {
  node.SetActive(t.active);
  node.localPosition = t.position;
  node.localRotation = Quaternion::Euler(t.euler);
  node.localScale = t.scale;
  for (const TemplateRenderer& r : t.renderers) {
    SceneRenderer& made = renderers.Add(node);
    made.kind = r.kind;
    made.asset = r.asset;
    made.color = r.color;
    made.sortingOrder = r.sortingOrder;
    // When a name occurs twice, the later colour wins, since SetColor replaces.
    for (const auto& [name, color] : r.materialColors) made.SetColor(name, color);
  }
  for (const TemplateNode& child : t.children) InstantiateNode(child, node.AddChild(child.name), renderers);
}

}  // namespace

// The first match counts. Null means the key is absent, which differs from a present but empty
// value; the pointer leads into `properties` and lasts only as long as that entry.
const std::string* TemplateComponent::Find(std::string_view key) const {
  for (const auto& [k, v] : properties) {
    if (k == key) return &v;
  }
  return nullptr;
}

// The new tree has no parent and belongs to the caller. The renderers hold plain pointers to its
// nodes, so they need to be removed, for instance with RemoveTree, before the tree is destroyed.
std::unique_ptr<SceneNode> SceneTemplate::Instantiate(SceneRenderers& renderers) const {
  auto node = std::make_unique<SceneNode>(root.name);
  InstantiateNode(root, *node, renderers);
  return node;
}

const TemplateComponent* SceneTemplate::RootComponent(std::string_view type) const {
  for (const TemplateComponent& c : root.components) {
    if (c.type == type) return &c;
  }
  return nullptr;
}

std::vector<uint8_t> SceneTemplateLibrary::Write(const std::vector<SceneTemplate>& templates) {
  TemplateWriter w;
  w.out.insert(w.out.end(), std::begin(TEMPLATE_MAGIC), std::end(TEMPLATE_MAGIC));
  w.U16(VERSION);
  w.U32(static_cast<uint32_t>(templates.size()));
  for (const SceneTemplate& t : templates) {
    w.Text(t.path);
    w.Node(t.root);
  }
  // `out` is a member of a local, which a plain return would copy.
  return std::move(w.out);
}

// The old templates go first, so a failed read leaves the library empty, and pointers from an
// earlier Find end with any call.
bool SceneTemplateLibrary::Read(const uint8_t* data, size_t size, std::string& error) {
  mTemplates.clear();
  mByPath.clear();
  // With size 0, null data fails the length test below before memcmp can touch it.
  if (data == nullptr) size = 0;
  // The header takes 10 bytes: 4 of magic, 2 of version and 4 of count.
  if (size < 10 || std::memcmp(data, TEMPLATE_MAGIC, 4) != 0) {
    error = "not a scene template file";
    return false;
  }
  TemplateReader r(data, size);
  r.U32();  // the magic, checked above
  const uint16_t version = r.U16();
  if (version != VERSION) {
    error = "scene template version " + std::to_string(version) + " (this client reads " + std::to_string(VERSION) + ")";
    return false;
  }
  const size_t countAt = r.at();
  const uint32_t count = r.U32();
  // A template needs a path and a root node: at least 46 bytes.
  if (static_cast<uint64_t>(count) * 46u > size - r.at()) {
    error = "a count beyond the end of the file at byte " + std::to_string(countAt);
    return false;
  }
  std::vector<SceneTemplate> read(count);
  std::map<std::string, size_t, std::less<>> byPath;
  for (size_t i = 0; i < read.size() && !r.failed(); ++i) {
    const size_t pathAt = r.at();
    read[i].path = r.Text();
    // Stops before a path that wasn't fully read could be reported as empty or as a duplicate.
    if (r.failed()) break;
    if (read[i].path.empty()) r.Fail("a template without a path", pathAt);
    if (!byPath.emplace(read[i].path, i).second) r.Fail("a second template of path " + read[i].path, pathAt);
    r.Node(read[i].root, 0);
  }
  // Leftover bytes mean that counts and contents disagree, so the whole input is refused.
  if (!r.failed() && r.at() != size) r.Fail("bytes after the last template", r.at());
  if (r.failed()) {
    error = r.error();
    return false;
  }
  mTemplates = std::move(read);
  // The map holds indexes, not pointers, so its entries don't depend on where the vector's storage
  // lies.
  mByPath = std::move(byPath);
  return true;
}

const SceneTemplate* SceneTemplateLibrary::Find(std::string_view path) const {
  // The map's transparent comparison takes the string_view directly, without building a string.
  auto it = mByPath.find(path);
  return it != mByPath.end() ? &mTemplates[it->second] : nullptr;
}

}  // namespace Platform::Scene
