#pragma once

// The printed names of the meta layer's models: the client models of the
// meta protocol, their abstract bases and result codes, and the item
// database's records in the names the meta protocol's model table uses
// ("Shared.CommonData.Yal.DropItems", "Shared.CommonData.AbilitySlotData").

namespace Meta::Common {

// Registers every name once (the network stack's first); idempotent and
// safe from any thread. The meta records are registered too.
void RegisterMetaModelNames();

// Registers the meta rows of the battle model table (3256 to 3265 and 3267
// to 3271: the item update, item kinds and the story's records) with their
// constructors; idempotent.
void RegisterMetaBattleModels();

}  // namespace Meta::Common
