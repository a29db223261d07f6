#pragma once

// Small records the screens and the tutorial read from the item database:
// tooltip texts, window titles by window id, configurable tutorials.

#include <cstdint>
#include <string>

#include "battle/common/descriptions/DescriptionBase.h"
#include "meta/database/Requirements.h"

namespace Shared::CommonData::Yal {

namespace Tooltips {

// A tooltip's texts (type id 485): the base block first.
class TooltipDescription final : public DescriptionBase {
 public:
  TooltipDescription() = default;
  std::string icon;
  std::string header;
  std::string subtitle;
  std::string text;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

}  // namespace Tooltips

namespace Windows {

// A window's title (type id 496): the base block first; kept by window id.
class WindowDescription final : public DescriptionBase {
 public:
  WindowDescription() = default;
  int32_t windowId = 0;
  std::string title;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

}  // namespace Windows

// A configurable tutorial (type id 494).
class TutorialConfigDescription final : public DescriptionBase {
 public:
  TutorialConfigDescription() = default;
  int32_t order = 0;
  std::string configAsset;
  RecordList<Requirement> startRequirements;
  RecordList<Requirement> finishRequirements;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

using Tooltips::TooltipDescription;
using Windows::WindowDescription;

}  // namespace Shared::CommonData::Yal
