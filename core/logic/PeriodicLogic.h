#pragma once

// Periodic logics and the drivers that tick them. A logic knows nothing of
// threads: a driver calls LogicStarted once (inside Start, on the starting
// thread), then LogicTick once per tick, never two calls at once, then
// LogicStopped at most once after the last tick.

#include <exception>
#include <memory>
#include <string>
#include <typeinfo>

#include "core/TypeName.h"
#include "core/diag/LogFront.h"
#include "core/time/Time.h"

namespace Shared {

class ILogicDriverCtl;

class IPeriodicLogic {
 public:
  virtual ~IPeriodicLogic() = default;
  // False refuses the start. The logic usually keeps `driver` (valid until
  // LogicStopped) and logs through driver->Log().
  virtual bool LogicStarted(ILogicDriverCtl* driver) = 0;
  virtual void LogicTick() = 0;
  virtual void LogicStopped() = 0;
};

// What a running logic holds of its driver. Stop, IsStarted and InvokeLogic
// may be called from any thread.
class ILogicDriverCtl {
 public:
  virtual ~ILogicDriverCtl() = default;
  // Asks for the logic to be stopped; it receives LogicStopped later, on the
  // driver's own schedule.
  virtual void Stop() = 0;
  virtual bool IsStarted() const = 0;
  // Asks for an early tick; repeated requests before it are one.
  virtual bool InvokeLogic() = 0;
  virtual ILevelLogger* Log() const = 0;
};

class IPeriodicLogicDriver {
 public:
  virtual ~IPeriodicLogicDriver() = default;
  // The driver keeps `logic` (not owned) for its whole life. A null logger
  // stands for the front's logger.
  virtual bool Start(IPeriodicLogic* logic, ILevelLogger* logger) = 0;
  virtual DeltaTime Period() const = 0;
};

// Starts a logic on a fresh driver of one kind. The control interface is
// shared: the caller keeps it for as long as the logic runs, and a driver
// that hosts several logics keeps it too until the logic has stopped. Null
// when the logic was not started.
class IPeriodicLogicRunner {
 public:
  virtual ~IPeriodicLogicRunner() = default;
  virtual std::shared_ptr<ILogicDriverCtl> Run(IPeriodicLogic* logicToRun, DeltaTime period) = 0;
};

// An object named in thread names, overrun warnings and hung-work reports
// may give a text form of its own; without one its full class name stands.
class IHasTextForm {
 public:
  virtual ~IHasTextForm() = default;
  virtual std::string ToString() const = 0;
};

// The text form (may throw what ToString throws).
template <class T>
std::string TextFormOf(const T& object) {
  if (const auto* described = dynamic_cast<const IHasTextForm*>(&object)) return described->ToString();
  return TypeFullNameOf(typeid(object));
}

namespace LogicDetail {
// The logger a driver uses: the given one, or the front's.
inline ILevelLogger* OrFront(ILevelLogger* logger) { return logger != nullptr ? logger : &FrontLogger(); }

// Reports whatever was thrown; never throws.
void ReportCurrentException(ILevelLogger* logger) noexcept;

// "{0}['{1}'] PeriodicLogic tick delay is {2}ms" for a tick that overran its
// period by `delayMs`.
void WarnTickDelay(ILevelLogger* logger, const IPeriodicLogic& logic, int32_t delayMs) noexcept;
}  // namespace LogicDetail

}  // namespace Shared
