/*
 * Serializes tooltip, window and tutorial records in a fixed field order. Tooltips and windows put
 * the base block first, tutorials put it last, so the place of the base call is part of each
 * layout.
 */
#include "meta/items/ConfigDescriptions.h"

namespace Shared::CommonData::Yal {

namespace Tooltips {

bool TooltipDescription::Serialize(Serializer::IBinarySerializer& dst) {
  DescriptionBase::Serialize(dst);
  dst.Add(icon);
  dst.Add(header);
  dst.Add(subtitle);
  dst.Add(text);
  return true;
}

}  // namespace Tooltips

namespace Windows {

bool WindowDescription::Serialize(Serializer::IBinarySerializer& dst) {
  DescriptionBase::Serialize(dst);
  dst.Add(windowId);
  dst.Add(title);
  return true;
}

}  // namespace Windows

bool TutorialConfigDescription::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(order);
  dst.Add(configAsset);
  // A failed requirement list ends the call before the base block.
  if (!dst.Add(startRequirements)) return false;
  if (!dst.Add(finishRequirements)) return false;
  return DescriptionBase::Serialize(dst);
}

}  // namespace Shared::CommonData::Yal
