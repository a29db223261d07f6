// Registers the collections' self-tests with the in-program runner, in one
// place so that their order within module "core" is fixed.

#include "core/collections/CycleQueue.h"
#include "core/collections/ExtremumHistory.h"
#include "core/collections/PriorityQueue.h"
#include "core/ut/UnitTest.h"

namespace Shared {
namespace {

const UT::UTRegistrar sCycleQueueUT("core", UT::UTAttribute("CycleQueue"), &CycleQueueSelfTest);
const UT::UTRegistrar sPriorityQueueUT("core", UT::UTAttribute("PriorityQueue"), &PriorityQueueSelfTest);
const UT::UTRegistrar sExtremumUT("core", UT::UTAttribute("Extremum List"), &ExtremumUT::UT);

}  // namespace
}  // namespace Shared
