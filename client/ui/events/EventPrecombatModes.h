#pragma once

// The pre-battle modes of the heroes screen that the events bring: a co-op
// event's battle search, a Halloween event day and an aggregator map point.
// Each registers the mode under its name bound to its target; the opener
// then calls CharacterSelectWindow::InitWithMode with that name.

#include <cstdint>

#include "client/app/inventory/InventoryTypes.h"
#include "client/ui/heroes/CharacterSelectWindow.h"

namespace Client::UI {

class EventPrecombatModes {
 public:
  static constexpr const char* Coop = "coop";
  static constexpr const char* Halloween = "halloween";
  static constexpr const char* Aggregator = "aggregator";

  static void RegisterCoop(ArvMeta::ItemID eventId);
  static void RegisterHalloween(ArvMeta::ItemID eventId, int32_t dayIndex);
  static void RegisterAggregator(ArvMeta::ItemID buildingId, int32_t mapPointIndex);
  static void UnregisterAll();
};

}  // namespace Client::UI
