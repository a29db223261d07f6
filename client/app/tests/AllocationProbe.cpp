// The allocation operators behind AllocationProbe::Scope for this executable.
#include "core/tests/AllocationProbeOperators.h"
