/*
 * Reporting that the drivers can call from their failure paths: both functions are noexcept, and
 * an exception thrown by the logger itself is swallowed.
 */
#include "core/logic/PeriodicLogic.h"

#include <stdexcept>

namespace Shared::LogicDetail {

void ReportCurrentException(ILevelLogger* logger) noexcept {
  try {
    // Rethrows the exception being handled to learn its type, so call this only from a catch
    // block; with none active, it terminates the process.
    throw;
  } catch (const std::exception& e) {
    try {
      OrFront(logger)->wtf(e);
    } catch (...) {
    }
  } catch (...) {
    try {
      OrFront(logger)->wtf(std::runtime_error("non-standard exception"));
    } catch (...) {
    }
  }
}

void WarnTickDelay(ILevelLogger* logger, const IPeriodicLogic& logic, int32_t delayMs) noexcept {
  try {
    const std::string text = TextFormOf(logic);
    const std::string className = TypeNameOf(typeid(logic));
    OrFront(logger)->w("{0}['{1}'] PeriodicLogic tick delay is {2}ms", text, className, delayMs);
  } catch (...) {
    ReportCurrentException(logger);
  }
}

}  // namespace Shared::LogicDetail
