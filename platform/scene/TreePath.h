#pragma once

#include <cstddef>
#include <string_view>

namespace Platform::Scene {

// The node at `path` below `root` in a tree of nodes owning their
// `children()`: names joined by '/', each part the first child of that name
// ("" is the root itself); null when a part names no child. `nameOf` gives
// a node's name.
template <class Node, class NameOf>
Node* FindByPath(Node* root, std::string_view path, NameOf nameOf) {
  Node* at = root;
  while (!path.empty()) {
    const size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    Node* next = nullptr;
    for (const auto& child : at->children()) {
      if (nameOf(*child) == part) {
        next = child.get();
        break;
      }
    }
    if (next == nullptr) return nullptr;
    at = next;
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  }
  return at;
}

}  // namespace Platform::Scene
