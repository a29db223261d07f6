#include "fuzz/bodies/UiCatalogueFuzz.h"

#include <set>

#include "client/ui/framework/ArvWindowResourceHelper.h"
#include "client/ui/framework/WindowCatalogue.h"
#include "client/ui/framework/WindowLayouts.h"
#include "client/ui/framework/WindowList.h"
#include "log/Log.h"

namespace Client::UI::Fuzz {

bool LoadCatalogue(const uint8_t* data, size_t size) {
  static const bool registered = [] {
    WindowTemplates::RegisterFramework();
    return true;
  }();
  (void)registered;
  ArvWindowSettings settings;
  const int32_t refused = WindowCatalogue::Load(data, size, "fuzz.xml", settings);
  if (refused < 0) return false;
  std::set<int32_t> ids;
  for (const auto& e : settings.data) {
    if (WindowList::NameOf(e.id).empty() || !ids.insert(e.id).second || !e.windowTemplate) return false;
  }
  if (!settings.Initialize()) return false;
  // The same bytes as window layouts: every layout that loads builds.
  WindowLayouts::Clear();
  if (WindowLayouts::Load(data, size, "fuzz.xml") < 0) return false;
  for (const std::string& name : WindowLayouts::Names()) {
    UIElement root(name);
    if (!WindowLayouts::Build(name, root)) return false;
  }
  WindowLayouts::Clear();
  // And as a mesh asset: every triangle names vertices it has.
  const std::vector<uint8_t> bytes(data, data + size);
  auto mesh = UIMeshAsset::FromAsset("fuzz", bytes);
  if (mesh->vertices.size() != size / 8 || mesh->indices.size() % 3 != 0) return false;
  for (uint32_t i : mesh->indices) {
    if (i >= mesh->vertices.size()) return false;
  }
  return true;
}

}  // namespace Client::UI::Fuzz
