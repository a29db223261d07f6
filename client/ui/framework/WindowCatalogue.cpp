/*
 * Loads window settings from storage-tree XML and resolves the class name in each entry to a
 * factory. Factories go into a process-wide map through Register, and Load copies the matching one
 * into the settings entry, so RegisterFramework must run before a catalogue that names those
 * windows is loaded. LoadFile reads the bytes and passes them to Load, which parses the tree,
 * finds the folder and checks its entries one by one. Faults are logged and counted in the return
 * value instead of being thrown, so 0 means that nothing was refused.
 */
#include "client/ui/framework/WindowCatalogue.h"

#include <map>
#include <set>

#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/LoadingWindows.h"
#include "client/ui/framework/LobbyWindows.h"
#include "client/ui/framework/CustomInput.h"
#include "client/ui/framework/Popups.h"
#include "client/ui/framework/PriceDialogs.h"
#include "client/ui/framework/Tooltips.h"
#include "client/ui/framework/ServiceWindows.h"
#include "client/ui/framework/WaitingSpinnerWindow.h"
#include "client/ui/framework/WindowList.h"
#include "core/Exceptions.h"
#include "core/storage/CStorageSerializer.h"
#include "core/storage/StorageFolder.h"
#include "core/storage/Xml.h"
#include "log/Log.h"

namespace Client::UI {

namespace {
// A static inside a function is constructed on the first call, so registration does not depend on
// the order in which source files initialise their globals.
std::map<std::string, ArvWindowSettings::WindowTemplate, std::less<>>& Registry() {
  static std::map<std::string, ArvWindowSettings::WindowTemplate, std::less<>> registry;
  return registry;
}
// Factory for window classes whose constructor takes no argument.
template <class W>
ArvWindowSettings::WindowTemplate Plain() {
  return [] { return std::unique_ptr<ArvBaseWindow>(new W()); };
}
// Factory for window classes that serve several names, such as AlertWindow for "AlertWindow" and
// "MaintenanceWindow". The lambda keeps the pointer and not the text, so `name` must outlive the
// template; the string literals passed here do.
template <class W>
ArvWindowSettings::WindowTemplate Named(const char* name) {
  return [name] { return std::unique_ptr<ArvBaseWindow>(new W(name)); };
}
// Matches the exact spelling, case included. On unknown text `out` keeps its earlier value and the
// result is false.
bool BackOf(const std::string& text, ArvWindowSettings::BackAction& out) {
  if (text == "Close") out = ArvWindowSettings::BackAction::Close;
  else if (text == "Skip") out = ArvWindowSettings::BackAction::Skip;
  else if (text == "Exit") out = ArvWindowSettings::BackAction::Exit;
  else return false;
  return true;
}
}  // namespace

void WindowTemplates::Register(const std::string& name, ArvWindowSettings::WindowTemplate windowTemplate) {
  Registry()[name] = std::move(windowTemplate);
}

// The pointer leads into the registry. A later Register under the same name changes the template
// behind it.
const ArvWindowSettings::WindowTemplate* WindowTemplates::Find(const std::string& name) {
  auto it = Registry().find(name);
  return it == Registry().end() ? nullptr : &it->second;
}

void WindowTemplates::RegisterFramework() {
  Register("AlertWindow", Named<AlertWindow>("AlertWindow"));
  Register("MaintenanceWindow", Named<AlertWindow>("MaintenanceWindow"));
  Register("DialogWindow", Named<DialogWindow>("DialogWindow"));
  Register("NeutralDialogWindow", Named<DialogWindow>("NeutralDialogWindow"));
  Register("WaitingSpinnerWindow", Plain<WaitingSpinnerWindow>());
  Register("InputDialogWindow", Plain<InputDialogWindow>());
  Register("InputAlertWindow", Plain<InputAlertWindow>());
  Register("InputRenameWindow", Plain<InputRenameWindow>());
  Register("DialogWithPriceWindow", Named<DialogWithPriceWindow>("DialogWithPriceWindow"));
  Register("InputWithPriceWindow", Plain<InputWithPriceWindow>());
  Register("CommonTooltipWindow", Plain<CommonTooltipWindow>());
  Register("LoadingWindow", Plain<LoadingWindow>());
  Register("CountdownWindow", Plain<CountdownWindow>());
  Register("InfoPanelWindow", Plain<InfoPanelWindow>());
  Register("PointerWindow", Plain<PointerWindow>());
  LobbyWindows::RegisterTemplates();
}

int32_t WindowCatalogue::Load(const void* data, size_t size, const std::string& file, ArvWindowSettings& settings) {
  return Load(data, size, file, settings, "Windows");
}

int32_t WindowCatalogue::Load(const void* data, size_t size, const std::string& file, ArvWindowSettings& settings,
                              const std::string& folderName) {
  Shared::Storage::StorageFolder root;
  try {
    std::unique_ptr<Shared::Storage::XmlDocument> doc = XMLExtensions::XDocumentFromBytes(data, size);
    if (!Shared::Storage::CStorageSerializer::loadFromXDoc(doc.get(), root, false)) {
      Shared::Log::e("{0}: not a storage tree", file);
      return 1;
    }
  } catch (const std::exception& e) {
    Shared::Log::e("{0}: {1}", file, e.what());
    return 1;
  }
  std::shared_ptr<Shared::Storage::StorageFolder> windows = root.GetFolder(folderName);
  if (!windows) {
    Shared::Log::e("{0}: no {1} folder", file, folderName);
    return 1;
  }
  std::set<int32_t> seen;
  // Ids already in `settings` count as taken, so when several catalogues are loaded into one
  // settings object the entry loaded first keeps its id.
  for (const auto& e : settings.data) seen.insert(e.id);
  int32_t refused = 0;
  for (int32_t i = 0; i < windows->Count(); ++i) {
    auto folder = std::dynamic_pointer_cast<Shared::Storage::StorageFolder>(windows->GetItem(i));
    // Plain values beside the window folders are skipped and do not count as refused.
    if (!folder) continue;
    const std::string name = folder->Name().value_or("");
    auto refuse = [&](const std::string& why) {
      Shared::Log::e("{0}: {1}: {2}", file, name, why);
      ++refused;
    };
    try {
      const int32_t id = folder->GetItemAsInt("id", 0);
      const std::string templateName = folder->GetItemAsString("template", "");
      ArvWindowSettings::BackAction back = ArvWindowSettings::BackAction::Skip;
      // A missing id reads as 0 and is refused here, as is a number for which WindowList has no
      // name.
      if (id <= 0 || WindowList::NameOf(id).empty()) {
        refuse("no window id " + std::to_string(id));
        continue;
      }
      if (!seen.insert(id).second) {
        refuse("duplicate window id " + std::to_string(id));
        continue;
      }
      const ArvWindowSettings::WindowTemplate* t = WindowTemplates::Find(templateName);
      if (t == nullptr) {
        refuse("unknown template '" + templateName + "'");
        // The id is given back, so a later entry with the same id can still load instead of being
        // called a duplicate of a refused one.
        seen.erase(id);
        continue;
      }
      if (!BackOf(folder->GetItemAsString("back", "Skip"), back)) {
        refuse("unknown back action '" + folder->GetItemAsString("back", "") + "'");
        seen.erase(id);
        continue;
      }
      ArvWindowSettings::Entry entry;
      entry.id = id;
      entry.name = name;
      // The entry takes its own copy of the template, so replacing the registered one later leaves
      // loaded entries as they are.
      entry.windowTemplate = *t;
      entry.isFullscreen = folder->GetItemAsBool("fullscreen", false);
      entry.useSafeArea = folder->GetItemAsBool("safeArea", false);
      entry.backAction = back;
      settings.data.push_back(std::move(entry));
    } catch (const std::exception& e) {
      refuse(e.what());
    }
  }
  return refused;
}

int32_t WindowCatalogue::LoadFile(const std::string& path, ArvWindowSettings& settings) {
  try {
    Shared::Storage::XmlText text = Shared::Storage::Xml::ReadFile(path);
    // `text` owns the bytes and stays alive until Load returns. A file that cannot be read ends in
    // the catch below and counts as one refusal.
    return Load(text.Data(), text.Size(), path, settings);
  } catch (const std::exception& e) {
    Shared::Log::e("{0}: {1}", path, e.what());
    return 1;
  }
}

}  // namespace Client::UI
