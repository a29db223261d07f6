// A preferences dictionary text as stored under its key.
#include "fuzz/FuzzTarget.h"
#include "fuzz/bodies/AppServicesFuzz.h"

CLIENT_FUZZ_TARGET(app_prefs_dictionary) {
  Client::Fuzz::PrefsDictionaryInput(data, size);
  return 0;
}
