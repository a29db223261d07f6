#pragma once

// The window catalogue: per window id its template, whether it covers the
// screen, whether it keeps to the safe area and what the back key does.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Client::UI {

class ArvBaseWindow;

class ArvWindowSettings {
 public:
  enum class BackAction : int32_t { Close = 0, Skip = 1, Exit = 2 };
  using WindowTemplate = std::function<std::unique_ptr<ArvBaseWindow>()>;

  struct Entry {
    int32_t id = 0;
    std::string name;
    WindowTemplate windowTemplate;
    bool isFullscreen = false;
    bool useSafeArea = false;
    BackAction backAction = BackAction::Skip;
  };

  std::vector<Entry> data;
  // Built by Initialize, in list order.
  std::map<int32_t, const Entry*> map;

  // Builds the map; a repeated id logs "Duplicate window id {0} ({1})" and
  // the later entry is left out. False when any was.
  bool Initialize();
  const Entry* Find(int32_t id) const;
};

}  // namespace Client::UI
