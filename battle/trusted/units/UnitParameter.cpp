/*
 * Logs the error a parameter's Clear raises before dropping leftover entries.
 */
#include "battle/trusted/units/UnitParameter.h"

#include "log/Log.h"

namespace Shared::Battle::Trusted::ParamDetail {

void LogNotEmpty() { Log::e("Params container not empty"); }

}  // namespace Shared::Battle::Trusted::ParamDetail
