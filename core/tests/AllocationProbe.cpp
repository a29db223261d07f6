// The core tests' allocation probe.
#include "core/tests/AllocationProbeOperators.h"
