// The stored viewed marks of the game events, any text.
#include "fuzz/FuzzTarget.h"
#include "fuzz/bodies/EventsIndicatorsFuzz.h"

CLIENT_FUZZ_TARGET(events_indicators) {
  Client::Fuzz::EventsIndicatorsInput(data, size);
  return 0;
}
