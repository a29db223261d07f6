/*
 * Stores the bytes as the preference text of a last-selected record, requires Load to give the
 * default record when FromJson throws on them, then edits, saves and reloads it. A mismatch
 * aborts; the return value only says whether the text parsed.
 */
#include "fuzz/bodies/LastSelectedHeroesFuzz.h"

#include <cstdlib>
#include <string>

#include "client/app/inventory/LastSelectedHeroesItemsIds.h"
#include "platform/prefs/Preferences.h"

namespace Client::Fuzz {

bool LastSelectedHeroesInput(const uint8_t* data, size_t size) {
  using ArvMeta::LastSelectedHeroesItemsIds;
  Platform::Prefs::MemoryPreferences prefs;
  // The swap must come before Load and Save, which are given no store of their own.
  Platform::Prefs::IPreferences* previous = Platform::Prefs::SetPreferences(&prefs);
  const std::string text(reinterpret_cast<const char*>(data), size);
  prefs.SetString(LastSelectedHeroesItemsIds::PLAYER_PREFS_KEY, text);
  bool readable = true;
  try {
    (void)LastSelectedHeroesItemsIds::FromJson(text);
  } catch (const std::exception&) {
    readable = false;
  }
  LastSelectedHeroesItemsIds record = LastSelectedHeroesItemsIds::Load();
  if (!readable && !(record == LastSelectedHeroesItemsIds{})) std::abort();
  // Whatever loaded survives a write and a read.
  record.SetHeroItemIdForDaily(int16_t(size % 7), ArvMeta::ItemID(int32_t(size)));
  record.Save();
  if (!(LastSelectedHeroesItemsIds::Load() == record)) std::abort();
  Platform::Prefs::SetPreferences(previous);
  return readable;
}

}  // namespace Client::Fuzz
