#pragma once

// The battle session's template warm-up over the view's scene-object pool:
// the battle's templates load a few at a time while the battle loads, so
// that no scene object is made once it runs. The view's own templates (its
// abilities' effects, the hit spark) join the first warm-up asked for.

#include <optional>
#include <string>
#include <vector>

#include "client/battle/session/BattleSessionServices.h"
#include "client/ui/framework/MacroPool.h"

namespace Client::Battle::View {

class ViewTemplateCache final : public ITemplateCache {
 public:
  explicit ViewTemplateCache(Client::UI::MacroPool& pool) : mPool(pool) {}
  void Queue(const std::string& path) override {
    for (const std::string& own : mOwn) mPool.CacheTemplateAsync(own);
    mOwn.clear();
    mPool.CacheTemplateAsync(path);
  }
  // Paths the view itself spawns from.
  void AddOwn(std::vector<std::string> paths) {
    for (std::string& p : paths) mOwn.push_back(std::move(p));
  }
  bool IsProcessing() const override { return mPool.IsProcessingAsyncTemplates(); }
  std::optional<std::string> ProcessAsyncCache() override {
    std::string started = mPool.ProcessAsyncCache();
    if (started.empty()) return std::nullopt;
    return started;
  }
  // The pool keeps what it made; loading holds nothing beside it.
  void ReleaseMemory() override {}

 private:
  Client::UI::MacroPool& mPool;
  std::vector<std::string> mOwn;
};

}  // namespace Client::Battle::View
