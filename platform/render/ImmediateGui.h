#pragma once

// The immediate-mode GUI passes of developer windows: each named pass runs
// once per drawn frame inside the GUI layer's frame (between its new frame
// and its draw), in name order. Main thread only.

#include <functional>
#include <string>

namespace Platform::Render {

class ImmediateGui {
 public:
  using Pass = std::function<void()>;
  // Adds or replaces the pass of that name.
  static void SetPass(const std::string& name, Pass pass);
  static void RemovePass(const std::string& name);
  static bool HasPasses();
  // Runs every pass; a pass may add or remove passes (its own included),
  // which counts from the next frame.
  static void RunPasses();
};

}  // namespace Platform::Render
