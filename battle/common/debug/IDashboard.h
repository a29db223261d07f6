/*
 * Defines where battle code reports named counters and event rates, and the versions that discard
 * them. Callers work through IDashboard, and Event hands them a collector by reference, so the
 * reporting code is the same whether or not anything is recorded. With DummyDashboard, IsActive is
 * false, updates do nothing, and every event name leads to the one shared void collector.
 */
#pragma once

// The battle's sink of named counters and event rates. Battles run with the
// do-nothing dashboard unless a developer tool attaches a real one.

#include <string_view>

namespace Shared::Battle::Common {

// Counts events over a time slice.
class EventHistoryCollector {
 public:
  virtual ~EventHistoryCollector() = default;
  virtual float TimeSliceEnd() const = 0;
  virtual void SetTimeSliceEnd(float v) = 0;
  virtual float TimeSliceLength() const = 0;
  virtual void SetTimeSliceLength(float v) = 0;
  virtual void AddEventNow(int eventsNumber) = 0;
  virtual void AddEvent(float eventTime, int eventsNumber) = 0;
  // Shorthand for a single event. An override of the int form hides this one by name in the
  // derived class, so call it through an EventHistoryCollector reference, which is what Event
  // returns.
  void AddEventNow() { AddEventNow(1); }
  void AddEvent(float eventTime) { AddEvent(eventTime, 1); }
};

// Keeps the slice and ignores every event; one shared instance.
class VoidEventHistoryCollector final : public EventHistoryCollector {
 public:
  static VoidEventHistoryCollector& Instance();

  float TimeSliceEnd() const override { return mTimeSliceEnd; }
  void SetTimeSliceEnd(float v) override { mTimeSliceEnd = v; }
  float TimeSliceLength() const override { return mTimeSliceLength; }
  void SetTimeSliceLength(float v) override { mTimeSliceLength = v; }
  void AddEventNow(int) override {}
  void AddEvent(float, int) override {}

 private:
  // Shared by every event name of the dummy dashboard: a slice end set through one name is read
  // back through any other.
  float mTimeSliceEnd = 0.0f;
  float mTimeSliceLength = 0.0f;
};

class IDashboard {
 public:
  virtual ~IDashboard() = default;
  virtual bool IsActive() const = 0;
  virtual void Clear() = 0;
  virtual void SetParam(std::string_view name, int value) = 0;
  virtual void IncParam(std::string_view name, int delta) = 0;
  virtual void AvgParam(std::string_view name, double value) = 0;
  virtual void TrueAvgParam(std::string_view name, double value, double weight) = 0;
  virtual void MinMaxParam(std::string_view name, int value) = 0;
  // Overload choice follows the argument type: 3 takes the int form, 3.0 or 3.0f this one.
  virtual void MinMaxParam(std::string_view name, double value) = 0;
  virtual void SetMaxParam(std::string_view name, int delta) = 0;
  virtual EventHistoryCollector& Event(std::string_view name) = 0;
};

class DummyDashboard final : public IDashboard {
 public:
  bool IsActive() const override { return false; }
  void Clear() override {}
  void SetParam(std::string_view, int) override {}
  void IncParam(std::string_view, int) override {}
  void AvgParam(std::string_view, double) override {}
  void TrueAvgParam(std::string_view, double, double) override {}
  void MinMaxParam(std::string_view, int) override {}
  void MinMaxParam(std::string_view, double) override {}
  void SetMaxParam(std::string_view, int) override {}
  EventHistoryCollector& Event(std::string_view) override { return VoidEventHistoryCollector::Instance(); }
};

}  // namespace Shared::Battle::Common
