#pragma once

// The names the screen tests over the meta rig use: the window classes, the
// meta protocol, items and their update entries, the meta and UI rigs and the
// hero tables they load. A test file takes them with `using namespace
// MetaWalkNames;` (in a namespace here, since test batches include their
// headers at file scope).

#include <memory>
#include <vector>

#include "client/app/network/MetaProtocol.h"
#include "meta/models/ItemUpdates.h"
#include "testing/app/HeroTables.h"
#include "testing/app/MetaRig.h"
#include "testing/app/MetaServerDouble.h"
#include "testing/ui/UiRig.h"

namespace MetaWalkNames {

using namespace Client::UI;
using Client::Network::MetaProtocol;
using Shared::ArvMeta::Items::ItemID;
using Shared::ArvMeta::Items::ItemUpdateContainer;
using Testing::App::HeroTables;
using Testing::App::MetaRig;
using Testing::App::MetaServerDouble;
using Testing::Ui::UiRig;
using Entries = std::vector<std::unique_ptr<ItemUpdateContainer>>;
namespace Yal = Shared::CommonData::Yal;

}  // namespace MetaWalkNames
