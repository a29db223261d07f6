/*
 * Passes the Halloween event records to a binary serializer field by field, and links the event to
 * its data record. The order of the Add calls is the wire layout, so moving one breaks data
 * already stored in the old order. Nested records and lists are checked and a failure ends the
 * call at once, while results of plain fields are ignored.
 */
#include "meta/events/HalloweenEventDescriptions.h"

namespace Shared::CommonData::Yal {

bool HalloweenGameEventMapDescription::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(MissionUid);
  dst.Add(MissionPower);
  // On failure IsFree is never added, so the caller must drop the whole record.
  if (!dst.Add(Reward)) return false;
  dst.Add(IsFree);
  return true;
}

bool HalloweenGameEventDayDescription::Serialize(Serializer::IBinarySerializer& dst) {
  if (!dst.Add(Maps)) return false;
  dst.Add(Name);
  dst.Add(Icon);
  return true;
}

bool HalloweenGameEventMissionsDescription::Serialize(Serializer::IBinarySerializer& dst) {
  if (!dst.Add(Days)) return false;
  dst.Add(DayChangeHour);
  dst.Add(StartDayIndex);
  return true;
}

bool HalloweenGameEventTicketsDescription::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(TicketItemDescId);
  dst.Add(MissionStartPrice);
  dst.Add(TicketRestorePeriodMinutes);
  dst.Add(TicketRestoreCount);
  dst.Add(TicketRestoreCap);
  return true;
}

bool HalloweenGameEventRevivesDescription::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(ReviveItemDescId);
  dst.Add(RevivePrice);
  dst.Add(RestorePeriodMinutes);
  dst.Add(RestoreCount);
  dst.Add(RestoreCap);
  return true;
}

bool HalloweenGameEventDescriptionData::Serialize(Serializer::IBinarySerializer& dst) {
  if (!dst.Add(Missions)) return false;
  if (!dst.Add(Tickets)) return false;
  if (!dst.Add(Revives)) return false;
  dst.Add(BattlePassItemDescId);
  dst.Add(BattlePassEventDescId);
  // The base block comes last and its result decides the outcome.
  return GameEventDescriptionData::Serialize(dst);
}

void HalloweenGameEventDescription::OnPostprocess(ItemsDescriptions& itemsDescriptions) {
  // Data() returns null until this has run, since TypedData starts as null.
  TypedData = ResolveData<HalloweenGameEventDescriptionData>(itemsDescriptions);
}

}  // namespace Shared::CommonData::Yal
