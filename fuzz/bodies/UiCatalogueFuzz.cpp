#include "fuzz/bodies/UiCatalogueFuzz.h"

#include <set>

#include "client/ui/framework/WindowCatalogue.h"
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
  return settings.Initialize();
}

}  // namespace Client::UI::Fuzz
