#pragma once

// The engine's debug drawing of wire shapes (gizmos). Without an engine the
// headless form records what is drawn, so that debug views can be checked.

#include <mutex>
#include <vector>

#include "platform/engine/EngineMath.h"

namespace Platform::Engine {

class IDebugDraw {
 public:
  virtual ~IDebugDraw() = default;
  virtual void DrawWireCube(Vector3 center, Vector3 size) = 0;
  virtual void DrawWireSphere(Vector3 center, float radius) = 0;
};

class HeadlessDebugDraw final : public IDebugDraw {
 public:
  enum class Kind { WireCube, WireSphere };
  struct Entry {
    Kind What;
    Vector3 Center;
    Vector3 Size;  // the sphere's radius in x
  };

  void DrawWireCube(Vector3 center, Vector3 size) override;
  void DrawWireSphere(Vector3 center, float radius) override;

  std::vector<Entry> Entries() const;
  void Clear();

 private:
  mutable std::mutex mLock;
  std::vector<Entry> mEntries;
};

// Where drawing goes: a process-wide headless recorder until one is installed.
IDebugDraw& DebugDraw();
// Installs `draw` (not owned; null restores the headless one); returns the previous one.
IDebugDraw* SetDebugDraw(IDebugDraw* draw);

}  // namespace Platform::Engine
