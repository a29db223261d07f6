/*
 * Puts the input into an in-memory preference store as the saved record, then checks what Load
 * makes of it and that a save and a second load agree. Load and Save are given no store, so the
 * current one is swapped first and put back last.
 */
#include "fuzz/bodies/EventsIndicatorsFuzz.h"

#include <cstdlib>
#include <string>

#include "client/app/inventory/GameEventsIndicators.h"
#include "platform/prefs/Preferences.h"

namespace Client::Fuzz {

bool EventsIndicatorsInput(const uint8_t* data, size_t size) {
  using ArvMeta::EventsIndicators;
  using ArvMeta::GameEventsMarks;
  Platform::Prefs::MemoryPreferences prefs;
  Platform::Prefs::IPreferences* previous = Platform::Prefs::SetPreferences(&prefs);
  // A fixed day, so that a stored stamp of another day restarts the list.
  GameEventsMarks::SetLocalClock([] { return Shared::DateTime(2027, 1, 1); });
  const std::string text(reinterpret_cast<const char*>(data), size);
  prefs.SetString(EventsIndicators::PLAYER_PREFS_KEY, text);
  bool readable = true;
  try {
    (void)EventsIndicators::FromJson(text);
  } catch (const std::exception&) {
    readable = false;
  }
  EventsIndicators record = EventsIndicators::Load();
  const int32_t today = GameEventsMarks::DayStamp();
  if (record.lastChangeTime != today) std::abort();
  // Text that FromJson throws on must not leave a list of watched ids behind; for readable text
  // the list may be there or not.
  if (!readable && record.watchedEventItemsIds.has_value()) std::abort();
  record.Save();
  if (!(EventsIndicators::Load() == record)) std::abort();
  (void)record.IsNeedToShowIndicator(ArvMeta::ItemID(int32_t(size)));
  GameEventsMarks::Forget();
  Platform::Prefs::SetPreferences(previous);
  return readable;
}

}  // namespace Client::Fuzz
