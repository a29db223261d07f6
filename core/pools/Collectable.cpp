/*
 * Reports broken life-cycle rules for the inline checks in the header, changing no object state;
 * only CollectOutOfState also decides how its caller goes on.
 */
#include "core/pools/Collectable.h"

#include <typeinfo>

#include "core/TypeName.h"
#include "core/diag/Diagnostics.h"
#include "core/diag/LogFront.h"

namespace Shared {

void Collectable::ReportNoOwner(const char* releasingFunction) {
  DBG::Diagnostics::Assert(false, DBG::CallerName(releasingFunction));
}

// A Constructed object is reported but gives true, so CollectInPool still marks it and runs its
// hook.
bool Collectable::CollectOutOfState() {
  DBG::Diagnostics::Assert(false, "ObjectPool Warning: object of type {0} collected twice or was not inialized at all",
                           TypeNameOf(typeid(*this)));
  // Already in a pool: keeping it there once is all that can be done.
  return mUseState != State::Collected;
}

void Collectable::WarnNotCollected() {
  DBG::Diagnostics::Assert(false, "ObjectPool Warning: object of type {0} was not properly collected",
                           TypeNameOf(typeid(*this)));
}

void MultyRefCollectable::ReportTooManyReleases() { LogFront::e("Too many releases. {0}", TypeNameOf(typeid(*this))); }

// Runs before the Collect hook; a normal last Release arrives with count 0, so even 1 is reported.
void MultyRefCollectable::ReportForcedRelease() {
  LogFront::e("Force release detected, ref count {0}. {1}", mRefCount, TypeNameOf(typeid(*this)));
}

}  // namespace Shared
