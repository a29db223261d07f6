#pragma once

// Every row of the peers' sync model table that the trusted world and the
// layers below it build: the players' records and unit recipes (0 to 5), the
// commands (7 to 19), the causes (20 to 30), the logic impacts and their
// records, the status descriptions and the trajectories. A world with a
// peer synchronizer reads its peers' frames through these rows, so they are
// filled before its first frame; rows already filled stay as they are.

namespace Shared::Battle::Trusted {

void RegisterTrustedSyncModels();

}  // namespace Shared::Battle::Trusted
