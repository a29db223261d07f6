#pragma once

// The window catalogue as authored data: storage-tree XML with a folder per
// window (id, template, fullscreen, safeArea, back) under "Windows". A
// template names a window class registered here. A bad entry (a repeated
// id, an unknown template or back action, a missing id) gives one error
// line naming the file and the entry and is left out; the others load.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "client/ui/framework/ArvWindowSettings.h"

namespace Client::UI {

class WindowTemplates {
 public:
  // Registers (or replaces) a template under a name.
  static void Register(const std::string& name, ArvWindowSettings::WindowTemplate windowTemplate);
  static const ArvWindowSettings::WindowTemplate* Find(const std::string& name);
  // The framework's own windows, under their class names.
  static void RegisterFramework();
};

class WindowCatalogue {
 public:
  // Appends the entries of the XML bytes to `settings`; the number of
  // entries refused (malformed XML counts as one and adds nothing).
  static int32_t Load(const void* data, size_t size, const std::string& file, ArvWindowSettings& settings);
  // The same over another folder of the file than "Windows" (the battle's
  // windows, whose templates live above the framework).
  static int32_t Load(const void* data, size_t size, const std::string& file, ArvWindowSettings& settings,
                      const std::string& folder);
  static int32_t LoadFile(const std::string& path, ArvWindowSettings& settings);
  // The catalogue built into the client (content/ui/ArvWindows.xml).
  static std::string_view BuiltinText();
};

}  // namespace Client::UI
