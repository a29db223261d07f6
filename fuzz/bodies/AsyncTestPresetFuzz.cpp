/*
 * Reads one text twice, first as an asynchronous test preset and then as a balance room list, and
 * folds both outcomes into one verdict. A preset that reads must pass the grid check, and a text
 * that does not must leave a reason starting with "line ". The balance read runs only when the
 * preset half held.
 */
#include "fuzz/bodies/AsyncTestPresetFuzz.h"

#include <string>
#include <string_view>

#include "devtools/battletests/AsyncTestSettings.h"
#include "devtools/battletests/BalanceRoom.h"

namespace Devtools::BattleTests::Fuzz {

namespace {

bool Refused(const std::string& error) { return error.rfind("line ", 0) == 0; }

// The combination of a battle number is inside the preset's arrays, and
// the numbers run out exactly at the battle count.
bool GridHolds(const AsyncTestSettings& settings) {
  const int64_t count = settings.BattleCount();
  if (count <= 0 || count > AsyncTestSettings::MAX_BATTLES) return false;
  // First, middle and last stand for the whole grid: 5 battles probe 0, 2 and 4, while a single
  // battle probes 0 three times.
  for (int64_t index : {int64_t(0), count / 2, count - 1}) {
    int32_t h = -1, w = -1, e = -1;
    if (!settings.GetIndices(int32_t(index), h, w, e)) return false;
    if (h < 0 || size_t(h) >= settings.playerHeroes.size()) return false;
    if (w < 0 || size_t(w) >= settings.playerHeroes[size_t(h)].weaponsList.weaponsItemIds.size()) return false;
    if (settings.enemyHeroes.empty() ? e != -1 : (e < 0 || size_t(e) >= settings.enemyHeroes.size())) return false;
  }
  int32_t h = 0, w = 0, e = 0;
  // One past the end must fail and set all three indices to -1; they start at 0 so that an
  // untouched output is noticed.
  if (settings.GetIndices(int32_t(count), h, w, e) || h != -1 || w != -1 || e != -1) return false;
  return settings.Count() == (settings.enemyHeroes.empty() ? 0 : count);
}

}  // namespace

bool RunAsyncTestPreset(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  const std::optional<AsyncTestSettings> preset = ReadAsyncTestPreset(text, "fuzz", error);
  if (preset ? !GridHolds(*preset) : !Refused(error)) return false;
  error.clear();
  const std::optional<BalanceRoomSettings> balance = ReadBalanceRoomFile(text, error);
  if (balance) return !balance->MissionID.empty() && balance->TargetPower != 0;
  return Refused(error);
}

}  // namespace Devtools::BattleTests::Fuzz
