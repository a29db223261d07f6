#pragma once

namespace Shared::Protocol {

// Names every model of the network stack (and first those of the battle's
// shared models) in the serializer's printed-name registry. Idempotent; safe
// from any thread. The protocol engine calls it before it looks a name up.
void RegisterNetModelNames();

// Registers the network stack's rows of the battle model table: 1, 2, 3,
// 10, 200 to 202, 1000 to 1009, 1052, 2713, 2737, 2738, 3048 and 4017. The
// client registers them before the table fills the model factory.
// Idempotent.
void RegisterNetBattleModels();

}  // namespace Shared::Protocol
