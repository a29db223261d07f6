/*
 * Keeps the named passes in one map shared by the whole process and runs them from a snapshot.
 */
#include "platform/render/ImmediateGui.h"

#include <map>
#include <utility>

namespace Platform::Render {

namespace {

std::map<std::string, ImmediateGui::Pass>& GuiPasses() {
  // Built on first use, so a pass set during static initialisation finds a constructed map.
  static std::map<std::string, ImmediateGui::Pass> passes;
  return passes;
}

}  // namespace

void ImmediateGui::SetPass(const std::string& name, Pass pass) { GuiPasses()[name] = std::move(pass); }

void ImmediateGui::RemovePass(const std::string& name) { GuiPasses().erase(name); }

bool ImmediateGui::HasPasses() { return !GuiPasses().empty(); }

void ImmediateGui::RunPasses() {
  // A copy: passes may change the set while they run.
  const std::map<std::string, Pass> passes = GuiPasses();
  for (const auto& [name, pass] : passes) {
    // Calling an empty std::function would throw.
    if (pass) pass();
  }
}

}  // namespace Platform::Render
