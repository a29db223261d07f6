#pragma once

// Interfaces of a wrapper chain for the generated-wrapper tests
// (ChainWrappers.wrappers): a creature whose wrapper owns five streams and
// a troll that adds two, over cores that note every call they get.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "battle/common/geometry/Vector.h"
#include "core/time/Time.h"

namespace ChainTest {

enum class Mood : uint8_t { Calm = 0, Angry = 7 };

class ICreature {
 public:
  virtual ~ICreature() = default;
  virtual int32_t Health() const = 0;
  virtual void Hit(int32_t damage, Mood mood) = 0;
  virtual void Kill() = 0;
  virtual void Rename(const std::optional<std::string>& name) = 0;
  virtual void Teleport(Geom2d::Vector to, Shared::DeltaTime after) = 0;
  virtual void Wait(Shared::Time till) = 0;
  virtual void Forbidden() = 0;
};

class ITroll : public virtual ICreature {
 public:
  virtual bool TryRegrow(int32_t amount) = 0;
  virtual void Taunt() = 0;
};

class Troll final : public ITroll {
 public:
  int32_t Health() const override { return mHealth; }
  void Hit(int32_t damage, Mood mood) override {
    mHealth -= damage;
    Calls.push_back("Hit " + std::to_string(damage) + " " + std::to_string(int32_t(mood)));
  }
  void Kill() override { Calls.push_back("Kill"); }
  void Rename(const std::optional<std::string>& name) override { Calls.push_back("Rename " + name.value_or("-")); }
  void Teleport(Geom2d::Vector to, Shared::DeltaTime after) override {
    Calls.push_back("Teleport " + std::to_string(int32_t(to.x)) + "," + std::to_string(int32_t(to.y)) + " " +
                    std::to_string(after.MilliSeconds()));
  }
  void Wait(Shared::Time till) override { Calls.push_back("Wait " + std::to_string(till.MilliSeconds())); }
  void Forbidden() override { Calls.push_back("Forbidden"); }
  // Refuses on the peer whose troll is full, records all the same.
  bool TryRegrow(int32_t amount) override {
    Calls.push_back("TryRegrow " + std::to_string(amount));
    if (mHealth >= 100) return false;
    mHealth += amount;
    return true;
  }
  void Taunt() override { Calls.push_back("Taunt"); }

  std::vector<std::string> Calls;

 private:
  int32_t mHealth = 100;
};

}  // namespace ChainTest
