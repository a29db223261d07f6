#include "log/setup/PersistentDataPath.h"

#include <mutex>

namespace Client {

namespace {

struct PathCell {
  std::mutex Lock;
  std::optional<std::string> Path;
};

PathCell& Cell() {
  static PathCell* cell = new PathCell();
  return *cell;
}

}  // namespace

std::optional<std::string> PersistentDataPath::persistentDataPath() {
  PathCell& c = Cell();
  std::lock_guard<std::mutex> lock(c.Lock);
  return c.Path;
}

void PersistentDataPath::SetPersistentDataPath(std::optional<std::string> path) {
  PathCell& c = Cell();
  std::lock_guard<std::mutex> lock(c.Lock);
  c.Path = std::move(path);
}

}  // namespace Client
