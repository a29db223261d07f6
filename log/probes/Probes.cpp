/*
 * Records how much a reading changes between named points. Begin sets the baseline, each Probe
 * stores the change since the previous reading, and ToString prints the total and the points.
 */
#include "log/probes/Probes.h"

#include "core/NumberText.h"
#include "platform/engine/EngineTime.h"
#include "platform/memory/MemoryManager.h"

namespace DBG {

std::string BasicProbe::ToString() const {
  std::string text = "<TOTAL>: ";
  Shared::Numeric::AppendGeneral(text, curValue - startValue);
  text.push_back('\n');
  for (const auto& [name, amount] : data) {
    text.append(name);
    text.append(": ");
    Shared::Numeric::AppendGeneral(text, amount);
    text.push_back('\n');
  }
  return text;
}

void BasicProbe::Clear() {
  data.Clear();
  curValue = 0;
  startValue = 0;
}

void BasicProbe::Begin() {
  Clear();
  curValue = startValue = GetValue();
}

// With readings 10 at Begin, 12 at "a" and 15 at "b", the points hold 2 and 3 and the total is 5.
void BasicProbe::Probe(std::string_view name) {
  const double v = GetValue();
  data.Set(std::string(name), v - curValue);
  curValue = v;
}

void MemoryProbe::Begin() {
  Platform::Memory::MemoryManager().Collect();
  BasicProbe::Begin();
}

double MemoryProbe::GetValue() {
  // Bytes divided by 1024 * 1024.
  return double(Platform::Memory::MemoryManager().GetTotalMemory(true)) / 1048576.0;
}

double TimeProbe::GetValue() { return Platform::Engine::EngineTime().RealtimeSinceStartup(); }

}  // namespace DBG
