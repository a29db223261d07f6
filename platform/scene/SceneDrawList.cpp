#include "platform/scene/SceneDrawList.h"

#include <algorithm>
#include <memory>

namespace Platform::Scene {

void SceneRenderer::SetColor(std::string_view name, Color value) {
  for (auto& [n, c] : mColors) {
    if (n == name) {
      c = value;
      return;
    }
  }
  mColors.emplace_back(std::string(name), value);
}

Color SceneRenderer::GetColor(std::string_view name) const {
  for (const auto& [n, c] : mColors) {
    if (n == name) return c;
  }
  return Color{0, 0, 0, 0};
}

bool SceneRenderer::HasColor(std::string_view name) const {
  return std::any_of(mColors.begin(), mColors.end(), [name](const auto& p) { return p.first == name; });
}

SceneRenderer& SceneRenderers::Add(const SceneNode& node) {
  mEntries.push_back(Entry{&node, std::make_unique<SceneRenderer>()});
  return *mEntries.back().renderer;
}

void SceneRenderers::RemoveAll(const SceneNode& node) {
  mEntries.erase(std::remove_if(mEntries.begin(), mEntries.end(), [&node](const Entry& e) { return e.node == &node; }),
                 mEntries.end());
}

namespace {
void CollectSubtree(const SceneNode& node, std::vector<const SceneNode*>& out) {
  out.push_back(&node);
  for (const auto& child : node.children()) CollectSubtree(*child, out);
}
}  // namespace

void SceneRenderers::RemoveTree(const SceneNode& root) {
  // Only the tree's own nodes are looked at: entries of nodes elsewhere are
  // compared by address, never followed.
  std::vector<const SceneNode*> nodes;
  CollectSubtree(root, nodes);
  std::sort(nodes.begin(), nodes.end());
  mEntries.erase(std::remove_if(mEntries.begin(), mEntries.end(),
                                [&nodes](const Entry& e) { return std::binary_search(nodes.begin(), nodes.end(), e.node); }),
                 mEntries.end());
}

void SceneRenderers::CollectTree(const SceneNode& root, std::vector<SceneRenderer*>& out) const {
  std::vector<const SceneNode*> nodes;
  CollectSubtree(root, nodes);
  std::sort(nodes.begin(), nodes.end());
  for (const Entry& e : mEntries) {
    if (std::binary_search(nodes.begin(), nodes.end(), e.node)) out.push_back(e.renderer.get());
  }
}

namespace {
uint8_t AddCapped(uint8_t a, uint8_t b) { return static_cast<uint8_t>(std::min(255, int32_t{a} + int32_t{b})); }

// The node's place in a walk of the whole tree: the path of sibling
// indexes from the root, compared lexicographically (a parent's path is a
// prefix of its children's, so it comes first).
bool TreeBefore(const SceneNode* a, const SceneNode* b) {
  if (a == b) return false;
  uint32_t pa[64], pb[64];
  size_t na = 0, nb = 0;
  for (const SceneNode* at = a; at != nullptr && na < 64; at = at->parent()) pa[na++] = static_cast<uint32_t>(at->GetSiblingIndex());
  for (const SceneNode* at = b; at != nullptr && nb < 64; at = at->parent()) pb[nb++] = static_cast<uint32_t>(at->GetSiblingIndex());
  // Paths were gathered leaf first; compare from the root down.
  size_t i = na, j = nb;
  while (i > 0 && j > 0) {
    --i;
    --j;
    if (pa[i] != pb[j]) return pa[i] < pb[j];
  }
  return i == 0 && j > 0;
}
// A NaN depth sorts as 0 so that the order stays a strict weak one.
float Depth(float z) { return z == z ? z : 0.0f; }
}  // namespace

void SceneRenderers::CollectDrawList(std::vector<DrawItem>& out) const {
  out.clear();
  for (const Entry& e : mEntries) {
    if (!e.renderer->enabled || !e.node->ActiveInHierarchy()) continue;
    DrawItem item;
    item.node = e.node;
    item.renderer = e.renderer.get();
    item.position = e.node->position();
    item.scale = e.node->lossyScale();
    const Color add = e.renderer->GetColor(SceneRenderer::COLOR_ADD);
    const Color c = e.renderer->color;
    item.color = Color{AddCapped(c.r, add.r), AddCapped(c.g, add.g), AddCapped(c.b, add.b), c.a};
    item.sortingOrder = e.renderer->sortingOrder;
    item.sequence = static_cast<uint32_t>(out.size());
    out.push_back(item);
  }
  // Renderers of one node keep the order they were added in: the list's
  // order breaks the last tie, so an in-place sort (which, unlike a stable
  // one, needs no buffer) gives the same order every frame.
  std::sort(out.begin(), out.end(), [](const DrawItem& a, const DrawItem& b) {
    if (a.sortingOrder != b.sortingOrder) return a.sortingOrder < b.sortingOrder;
    const float za = Depth(a.position.z), zb = Depth(b.position.z);
    if (za != zb) return za > zb;
    if (a.node != b.node) return TreeBefore(a.node, b.node);
    return a.sequence < b.sequence;
  });
}

}  // namespace Platform::Scene
