#pragma once

namespace Shared::Battle::Common {

// Names the battle's shared models in the printed-name registry of the
// serializer (what protocol hashes and model-hash tables are written in).
// Idempotent; safe from any thread.
void RegisterCommonModelNames();

}  // namespace Shared::Battle::Common
