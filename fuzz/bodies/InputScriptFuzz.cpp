#include "fuzz/bodies/InputScriptFuzz.h"

#include <string>
#include <string_view>

#include "client/ui/battle/BattleInputRouter.h"
#include "client/ui/battle/InputScript.h"
#include "platform/input/InputQueue.h"

namespace Client::Battle::View::Fuzz {

bool ReadInputScript(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  InputScript script;
  std::string error;
  if (!script.Parse(text, "fuzz", error)) {
    return script.Empty() && error.rfind("fuzz:", 0) == 0 && error.size() > 6;
  }
  InputScript again;
  std::string second;
  if (!again.Parse(text, "fuzz", second) || again.Inputs().size() != script.Inputs().size()) return false;
  int64_t last = 0;
  int32_t line = 0;
  for (const ScriptedInput& in : script.Inputs()) {
    if (in.TimeMs < last || in.TimeMs > InputScript::MAX_TIME_MS || in.Line < line) return false;
    last = in.TimeMs;
    line = in.Line;
  }
  // Played with no battle HUD open: the queue and the router take it all
  // or drop what does not fit (no HUD, so no store is written).
  Platform::Input::InputQueue queue(1280, 720);
  BattleInputRouter router(queue);
  InputScriptPlayer player(script, queue, router);
  player.PlayUntil(InputScript::MAX_TIME_MS);
  return player.Done();
}

}  // namespace Client::Battle::View::Fuzz
