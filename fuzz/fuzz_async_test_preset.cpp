// Any bytes read as an asynchronous test preset and as a balance room list.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/FuzzTarget.h"
#include "fuzz/bodies/AsyncTestPresetFuzz.h"

CLIENT_FUZZ_TARGET(async_test_preset) {
  if (!Devtools::BattleTests::Fuzz::RunAsyncTestPreset(data, size)) std::abort();
  return 0;
}
