#pragma once

#include <optional>
#include <string>

namespace Client {

// The device's persistent data folder. The application core sets it at
// start-up to the first usable one, or to none when none is usable; until
// then there is none. Any thread may read it.
class PersistentDataPath {
 public:
  static std::optional<std::string> persistentDataPath();
  static void SetPersistentDataPath(std::optional<std::string> path);
};

}  // namespace Client
