#pragma once

// The names the trusted-world tests share: the trusted and common battle
// namespaces, the trusted and ability-data rigs, time, ids and the plane's
// vector. A test file takes them with `using namespace TrustedTestNames;` in
// its anonymous namespace (a namespace here, since test batches include their
// headers at file scope); a name it declares itself there hides these.

#include "battle/common/geometry/Vector.h"
#include "core/ids/ID.h"
#include "core/time/Time.h"

namespace Shared::Battle::Common {}
namespace Shared::Battle::Trusted {}
namespace Testing::AbilityData {}
namespace Testing::Trusted {}

namespace TrustedTestNames {

using namespace Shared::Battle::Common;
using namespace Shared::Battle::Trusted;
using namespace Testing::AbilityData;
using namespace Testing::Trusted;
using Geom2d::Vector;
using Shared::DeltaTime;
using Shared::ID;
using Shared::Time;
using Shared::TimeSpan;

}  // namespace TrustedTestNames
