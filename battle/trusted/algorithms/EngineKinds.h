#pragma once

// Fills the rows of the algorithm kinds the engine implements.

namespace Shared::Battle::Trusted {

void RegisterEngineKinds();

}  // namespace Shared::Battle::Trusted
