#pragma once

// The debug shapes of the trusted world's area tests, as the view keeps
// them: the world pushes new, changed and finished shapes after each tick
// (its logic-info presenter), this store copies their geometry and keeps a
// finished shape LINGER_TICKS more ticks so that a blow that lasts one tick
// is still seen. Shapes keep the order they came in.

#include <cstdint>
#include <vector>

#include "battle/common/debug/DebugChannel.h"
#include "battle/common/geometry/CircleSector.h"
#include "battle/common/geometry/Shapes2d.h"

namespace App::View {

class LogicShapes final : public Shared::Battle::ILogicInfoPresenter, public Shared::Battle::ILogicInfoPresenterProxy {
 public:
  static constexpr int32_t LINGER_TICKS = 20;
  static constexpr size_t MAX_SHAPES = 4096;

  struct Shape {
    Shared::Battle::LogicInfoId Id = Shared::Battle::LogicInfoId::Invalid;
    Shared::Battle::LogicInfoType Type = Shared::Battle::LogicInfoType::Unknown;
    Geom2d::Quad Outer;
    Geom2d::Quad Inner;
    Geom2d::Circle Circle;
    Geom2d::CircleSector Sector;
    float InnerRadius = 0.0f;
    // Ticks left after the world finished it; -1 while it lives.
    int32_t Linger = -1;
  };

  // ILogicInfoPresenterProxy
  Shared::Battle::ILogicInfoPresenter& Presenter() override { return *this; }
  bool IsEnabled() const override { return true; }

  // ILogicInfoPresenter: records of an unknown shape type, updates and
  // removals of unknown ids change nothing.
  void AddLogicVisualizer(const Shared::Battle::ILogicInfo& logic) override;
  void UpdateLogicVisualizer(const Shared::Battle::ILogicInfoUpdate& update) override;
  void RemoveLogicVisualizer(Shared::Battle::LogicInfoId id) override;

  // After each logic tick: finished shapes age and go.
  void OnTick();
  const std::vector<Shape>& Shapes() const { return mShapes; }

 private:
  Shape* Find(Shared::Battle::LogicInfoId id);
  static bool Read(const Shared::Battle::ILogicInfoUpdate& update, Shape& shape);

  std::vector<Shape> mShapes;
};

}  // namespace App::View
