// The UI tests' allocation probe (the same as the core tests').
#include "core/tests/AllocationProbeOperators.h"
